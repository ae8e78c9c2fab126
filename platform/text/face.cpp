// FreeType behind the platform's fonts. Each font file is opened once; each face at a size
// is a FreeType size object on that file, with its own glyph cache. The library and the
// files live until the process ends.
#include "text/face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

#include "runtime/debug.h"

namespace handheld::text {

struct FontFile {
  FT_Face face = nullptr;
  std::string path;
  bool bold = false;          // the file says its design is bold
  bool boldOutlines = false;  // and its outlines are heavier than the regular file's
  FileMetrics metrics;

  FontFile() = default;
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;
  ~FontFile() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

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

// Asks fontconfig for the fallback face. Its answer depends on the machine's fonts, which is
// why it is only the fallback.
std::string FallbackPath(bool bold) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return {};
  std::string path;
  FcPattern* pattern = FcPatternCreate();
  if (pattern != nullptr) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
        path = reinterpret_cast<const char*>(file);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return path;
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
      fallback = FallbackPath(false);
      regular = OpenFontFile(fallback);
      regularIsFallback = regular != nullptr;
    }
    bold = OpenFontFile(boldPath);
    // A fallback bold goes only with a fallback regular; Tahoma without its bold file is
    // emboldened instead of mixing two families.
    if (bold == nullptr && useFallback && (regularIsFallback || regular == nullptr))
      bold = OpenFontFile(FallbackPath(true));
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

long RoundToLong(double v) { return static_cast<long>(std::lround(v)); }

// Decodes one code point from UTF-16; a lone surrogate becomes U+FFFD.
char32_t NextCodePoint(const char16_t* text, size_t length, size_t& i) {
  char16_t unit = text[i++];
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (i < length && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
      char32_t low = text[i++];
      return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
    return 0xFFFD;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) return 0xFFFD;
  return unit;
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

namespace handheld::gdi {

std::shared_ptr<FontFace> MakeFontFace(std::shared_ptr<text::FontFile> file, const text::FaceParams& params) {
  auto face = std::make_shared<FontFace>();
  face->params_ = params;
  const int em = params.emPixels;
  const text::FileMetrics metrics = file != nullptr ? file->metrics : text::FileMetrics{};
  face->ascent_ = static_cast<int>(std::lround(double(metrics.cellAscent) * em / metrics.unitsPerEm));
  face->descent_ = static_cast<int>(std::lround(double(metrics.cellDescent) * em / metrics.unitsPerEm));
  if (face->ascent_ + face->descent_ <= 0) face->ascent_ = em;
  if (file == nullptr || file->face == nullptr) return face;

  FT_Size size = nullptr;
  if (FT_New_Size(file->face, &size) != 0) return face;
  FT_Activate_Size(size);
  const long widthUnits = text::RoundToLong(params.widthPixels * 64);
  if (FT_Set_Char_Size(file->face, widthUnits, FT_F26Dot6(em) * 64, 72, 72) != 0) {
    FT_Done_Size(size);
    return face;
  }
  face->file_ = std::move(file);
  face->size_ = size;
  const text::FontFile& f = *face->file_;
  bool strike = false;
  if (widthUnits == FT_Pos(em) * 64) {
    for (int i = 0; i < f.face->num_fixed_sizes; ++i) {
      if (f.face->available_sizes[i].y_ppem == FT_Pos(em) * 64 && f.face->available_sizes[i].x_ppem == FT_Pos(em) * 64)
        strike = true;
    }
  }
  // A size with a bitmap strike draws the strike's crisp pixels whatever quality was asked,
  // unless bold is asked of a file whose strikes are regular.
  const bool useStrike = strike && (!params.bold || f.bold);
  face->embolden_ = params.bold && !useStrike && !(f.bold && f.boldOutlines);
  face->renderMono_ = params.mono || useStrike;
  return face;
}

FontFace::~FontFace() {
  if (size_ != nullptr) FT_Done_Size(static_cast<FT_Size>(size_));
}

const FontFace::Glyph& FontFace::GlyphFor(char32_t code) {
  auto found = glyphs_.find(code);
  if (found != glyphs_.end()) return found->second;
  Glyph& glyph = glyphs_[code];
  if (file_ == nullptr || size_ == nullptr) return glyph;

  FT_Face ft = file_->face;
  FT_Activate_Size(static_cast<FT_Size>(size_));
  FT_UInt index = FT_Get_Char_Index(ft, code);
  FT_Int32 flags = FT_LOAD_DEFAULT;
  if (params_.mono) flags |= FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
  if (embolden_) flags |= FT_LOAD_NO_BITMAP;
  if (FT_Load_Glyph(ft, index, flags) != 0) return glyph;
  FT_GlyphSlot slot = ft->glyph;
  FT_Pos extra = 0;
  if (embolden_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Bold designs thicken their stems far more than their bars: about a sixteenth of the
    // em across, a quarter of that up and down, keeps small counters open.
    const FT_Pos across = std::max<FT_Pos>(32, FT_Pos(params_.emPixels) * 64 / 16);
    FT_Outline_EmboldenXY(&slot->outline, across, across / 4);
    // A bold file's advances are bold already; a regular file's grow with the stems.
    if (!file_->bold) extra = across;
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, params_.mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
    return glyph;
  glyph.advance = static_cast<int>((slot->advance.x + extra + 32) >> 6);

  const FT_Bitmap& bitmap = slot->bitmap;
  const int width = static_cast<int>(bitmap.width);
  const int rows = static_cast<int>(bitmap.rows);
  if (width <= 0 || rows <= 0 || bitmap.buffer == nullptr) return glyph;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return glyph;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = width;
  glyph.rows = rows;
  glyph.coverage.assign(size_t(width) * rows, 0);
  const int pitch = std::abs(bitmap.pitch);
  const int grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
  for (int y = 0; y < rows; ++y) {
    // An upward flow (negative pitch) stores the bottom row first.
    const uint8_t* row = bitmap.buffer + size_t(bitmap.pitch >= 0 ? y : rows - 1 - y) * pitch;
    uint8_t* out = glyph.coverage.data() + size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        out[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
      else
        out[x] = static_cast<uint8_t>(std::min(255, row[x] * 255 / grays));
    }
  }
#if defined(HANDHELD_CHECK_INVARIANTS)
  // Drawing trusts the coverage map to match the glyph's box.
  if (glyph.coverage.size() != size_t(glyph.width) * size_t(glyph.rows)) std::abort();
#endif
  return glyph;
}

int FontFace::Measure(const char16_t* text, size_t length) {
  int width = 0;
  for (size_t i = 0; i < length;) width += GlyphFor(text::NextCodePoint(text, length, i)).advance;
  return width;
}

namespace {

inline uint32_t Blend(uint32_t dst, uint32_t src, unsigned alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = (dst >> shift) & 0xFF;
    int s = (src >> shift) & 0xFF;
    int v = d + ((s - d) * int(alpha) + (s >= d ? 127 : -127)) / 255;
    out |= uint32_t(v & 0xFF) << shift;
  }
  return out;
}

}  // namespace

void FontFace::Draw(Surface& dst, int x, int baselineY, const char16_t* text, size_t length, COLORREF colour,
                    const Region& clip) {
  const uint32_t src = colour & 0x00FFFFFF;
  Region area = clip;
  area.Intersect(dst.Bounds());
  if (area.Empty()) return;
  int pen = x;
  for (size_t i = 0; i < length;) {
    const Glyph& glyph = GlyphFor(text::NextCodePoint(text, length, i));
    const RECT box{pen + glyph.left, baselineY - glyph.top, pen + glyph.left + glyph.width,
                   baselineY - glyph.top + glyph.rows};
    pen += glyph.advance;
    if (glyph.coverage.empty()) continue;
    for (const RECT& r : area.Rects()) {
      const RECT part = RectIntersection(r, box);
      if (RectEmpty(part)) continue;
      for (int py = part.top; py < part.bottom; ++py) {
        const uint8_t* cover = glyph.coverage.data() + size_t(py - box.top) * glyph.width;
        uint32_t* row = dst.Row(py);
        for (int px = part.left; px < part.right; ++px) {
          const unsigned a = cover[px - box.left];
          if (a == 0) continue;
          row[px] = a == 255 ? src : Blend(row[px], src, a);
        }
      }
    }
  }
}

}  // namespace handheld::gdi
