// FreeType behind the platform's fonts. Each font file is opened once; each face at a size
// is a FreeType size object on that file, with its own glyph cache. The library and the
// files live until the process ends. The faces themselves are in glyphs.cpp.
#include "text/face.h"
#include "text/fontfile.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

#include "runtime/debug.h"

namespace handheld::text {

namespace {

// Sizes beyond this are refused as nonsense rather than rendered into huge glyph maps.
constexpr int kMaxEmPixels = 512;

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

std::shared_ptr<FontFile> OpenFontFile(const std::string& path) {
  FT_Library library = Library();
  if (library == nullptr || path.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto file = std::make_shared<FontFile>();
  file->face = face;
  file->path = path;
  file->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  FileMetrics& m = file->metrics;
  m.unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  m.cellAscent = face->ascender;
  m.cellDescent = -face->descender;
  m.averageWidth = 0;
  if (auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      m.cellAscent = os2->usWinAscent;
      m.cellDescent = os2->usWinDescent;
    }
    m.averageWidth = os2->xAvgCharWidth;
  }
  if (m.cellAscent + m.cellDescent <= 0) {
    m.cellAscent = m.unitsPerEm;
    m.cellDescent = 0;
  }
  if (m.averageWidth <= 0) {
    // Without an OS/2 average, the advance of 'x' in font units stands in.
    FT_UInt index = FT_Get_Char_Index(face, 'x');
    if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) == 0)
      m.averageWidth = static_cast<int>(face->glyph->advance.x);
    if (m.averageWidth <= 0) m.averageWidth = m.unitsPerEm / 2;
  }
  return file;
}

// The area that a glyph's outline encloses, in font units, with its control points taken as
// polygon corners: close enough to compare the weight of two designs.
double OutlineArea(FT_Face face, char32_t code) {
  FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return 0;
  const FT_Outline& outline = face->glyph->outline;
  double area = 0;
  int first = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    const int last = outline.contours[c];
    for (int i = first; i <= last; ++i) {
      const FT_Vector& a = outline.points[i];
      const FT_Vector& b = outline.points[i == last ? first : i + 1];
      area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    first = last + 1;
  }
  return std::fabs(area) / 2;
}

struct Engine {
  std::string regularPath = HANDHELD_DEFAULT_FONT;
  std::string boldPath = HANDHELD_DEFAULT_BOLD_FONT;
  bool useFallback = true;
  bool resolved = false;
  std::shared_ptr<FontFile> regular;
  std::shared_ptr<FontFile> bold;
  // Key: em pixels, horizontal ppem in 26.6, bold, mono.
  std::map<std::tuple<int, long, bool, bool>, std::shared_ptr<gdi::FontFace>> faces;

  void Resolve() {
    if (resolved) return;
    resolved = true;
    regular = OpenFontFile(regularPath);
    bool regularIsFallback = false;
    std::string fallback;
    if (regular == nullptr && useFallback) {
      fallback = FallbackFontPath(false);
      regular = OpenFontFile(fallback);
      regularIsFallback = regular != nullptr;
    }
    bold = OpenFontFile(boldPath);
    // A fallback bold goes only with a fallback regular; Tahoma without its bold file is
    // emboldened instead of mixing two families.
    if (bold == nullptr && useFallback && (regularIsFallback || regular == nullptr))
      bold = OpenFontFile(FallbackFontPath(true));
    // The text then looks different from the handheld's; say so to whoever debugs it.
    if (regularIsFallback && handheld::DebugToStderr())
      std::fprintf(stderr, "tessarine: the font %s is missing (Debian package fonts-wine); drawing text with %s\n",
                   regularPath.c_str(), fallback.c_str());
    if (bold != nullptr && !bold->bold) bold = nullptr;
    // Some bold files carry bold bitmap strikes over the regular outlines (the Wine Tahoma
    // does); their outlines are emboldened like a regular file's.
    if (bold != nullptr) {
      const double regularArea = regular != nullptr ? OutlineArea(regular->face, 'o') : 0;
      bold->boldOutlines = regularArea <= 0 || OutlineArea(bold->face, 'o') > regularArea * 1.1;
    }
  }
};

// Never destroyed, so that font objects released during the process's exit still find the
// library and their files alive.
Engine& TheEngine() {
  static Engine* engine = new Engine;
  return *engine;
}

}  // namespace

FaceParams ParamsForLogFont(const LOGFONTW& log, const FileMetrics& metrics) {
  FaceParams params;
  const double unitsPerEm = metrics.unitsPerEm > 0 ? metrics.unitsPerEm : 2048;
  const double cellUnits =
      metrics.cellAscent + metrics.cellDescent > 0 ? metrics.cellAscent + metrics.cellDescent : unitsPerEm;
  long long height = log.lfHeight;
  long long em = kDefaultEmPixels;
  if (height < 0) {
    em = -height;
  } else if (height > 0) {
    em = std::llround(double(height) * unitsPerEm / cellUnits);
  }
  params.emPixels = static_cast<int>(std::clamp<long long>(em, 1, kMaxEmPixels));
  params.widthPixels = params.emPixels;
  if (log.lfWidth != 0) {
    const double averageUnits = metrics.averageWidth > 0 ? metrics.averageWidth : unitsPerEm / 2;
    double wanted = std::llabs(static_cast<long long>(log.lfWidth));
    double widthPixels = std::clamp(wanted * unitsPerEm / averageUnits, 1.0, 4.0 * kMaxEmPixels);
    // A width within half a pixel of the natural one keeps the face square, and with it any
    // bitmap strike the file has at that size.
    if (std::fabs(widthPixels - params.emPixels) >= 0.5) params.widthPixels = widthPixels;
  }
  params.bold = log.lfWeight >= FW_SEMIBOLD;
  params.mono = log.lfQuality == DRAFT_QUALITY || log.lfQuality == NONANTIALIASED_QUALITY;
  return params;
}

std::shared_ptr<gdi::FontFace> FaceForLogFont(const LOGFONTW& log) {
  Engine& engine = TheEngine();
  engine.Resolve();
  const bool wantsBold = log.lfWeight >= FW_SEMIBOLD;
  std::shared_ptr<FontFile> file = wantsBold && engine.bold != nullptr ? engine.bold : engine.regular;
  FaceParams params = ParamsForLogFont(log, file != nullptr ? file->metrics : FileMetrics{});
  auto key = std::make_tuple(params.emPixels, RoundToLong(params.widthPixels * 64), params.bold, params.mono);
  auto found = engine.faces.find(key);
  if (found != engine.faces.end()) return found->second;
  auto face = gdi::MakeFontFace(file, params);
  engine.faces.emplace(key, face);
  return face;
}

void SetFontFiles(const std::string& regularPath, const std::string& boldPath, bool useFallback) {
  Engine& engine = TheEngine();
  engine.faces.clear();
  engine.regular.reset();
  engine.bold.reset();
  engine.regularPath = regularPath;
  engine.boldPath = boldPath;
  engine.useFallback = useFallback;
  engine.resolved = false;
}

std::string RegularFontPath() {
  Engine& engine = TheEngine();
  engine.Resolve();
  return engine.regular != nullptr ? engine.regular->path : std::string();
}

std::string BoldFontPath() {
  Engine& engine = TheEngine();
  engine.Resolve();
  return engine.bold != nullptr ? engine.bold->path : std::string();
}

}  // namespace handheld::text
