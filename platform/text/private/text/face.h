// The text engine behind the platform's fonts: a narrow layer over FreeType. A FontFace is
// one font file at one size, weight and rendering mode, with its glyphs cached as coverage
// maps. Nothing outside platform/text/ sees a FreeType type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi/region.h"
#include "gdi/surface.h"
#include "handheld/gdi.h"

namespace handheld::text {

struct FontFile;  // one loaded font file (fontfile.h)

// What a LOGFONT asks of the engine, once its numbers have been interpreted.
struct FaceParams {
  int emPixels = 0;        // the em square in pixels (FreeType's ppem)
  double widthPixels = 0;  // horizontal ppem; equal to emPixels unless lfWidth asks otherwise
  bool bold = false;
  bool mono = false;  // monochrome rendering was asked for (draft or non-antialiased quality)
};

// The few numbers of a font file that turn a LOGFONT into a size.
struct FileMetrics {
  int unitsPerEm = 2048;
  int cellAscent = 2049;    // the file's ascent for the platform's cell height (OS/2 usWinAscent)
  int cellDescent = 423;    // likewise the descent (OS/2 usWinDescent)
  int averageWidth = 1226;  // the average character width in font units (OS/2 xAvgCharWidth)
};

// The size of the default font, which a DC uses until a font is selected: the handheld's
// dialogs used 8 point Tahoma at 96 dpi, an em of 11 pixels (13-pixel lines).
constexpr int kDefaultEmPixels = 11;

// Interprets a LOGFONT the way the platform does: a negative lfHeight is the character
// height (the em) in pixels, a positive one the cell height (ascent plus descent), zero the
// default size; a non-zero lfWidth is the wanted average character width, which scales the
// glyphs horizontally; a weight of FW_SEMIBOLD or more is bold.
FaceParams ParamsForLogFont(const LOGFONTW& log, const FileMetrics& metrics);

}  // namespace handheld::text

namespace handheld::gdi {

// One face at one size, ready to measure and draw. Made through text::FaceForLogFont; the
// FontObject of a font handle keeps it once it has been used.
struct FontFace {
  struct Glyph {
    int advance = 0;  // pixels to the next pen position
    int left = 0;     // from the pen position to the bitmap's left edge
    int top = 0;      // from the baseline up to the bitmap's top row
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // width * rows values, 0 (none) to 255 (full)
  };

  FontFace() = default;
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int Height() const { return ascent_ + descent_; }  // the line height
  bool Monochrome() const { return renderMono_; }
  bool HasFile() const { return file_ != nullptr; }

  // The width of a run in pixels: the sum of its glyphs' advances (no kerning, as the
  // handheld's text drawing applied none).
  int Measure(const char16_t* text, size_t length);
  // Draws a run with its pen starting at x on the baseline y, in colour, clipped to the
  // region (in the surface's coordinates) and the surface.
  void Draw(Surface& dst, int x, int baselineY, const char16_t* text, size_t length, COLORREF colour,
            const Region& clip);

  const Glyph& GlyphFor(char32_t code);

 private:
  friend std::shared_ptr<FontFace> MakeFontFace(std::shared_ptr<text::FontFile> file, const text::FaceParams& params);

  std::shared_ptr<text::FontFile> file_;
  void* size_ = nullptr;  // the FreeType size object of this face
  text::FaceParams params_;
  bool embolden_ = false;  // bold asked of a file that has no bold of its own
  bool renderMono_ = false;
  int ascent_ = 0;
  int descent_ = 0;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

std::shared_ptr<FontFace> MakeFontFace(std::shared_ptr<text::FontFile> file, const text::FaceParams& params);

}  // namespace handheld::gdi

namespace handheld::text {

// The face for a LOGFONT, from the cache of faces. Never null: when no font file can be
// found at all the face measures zero widths and draws nothing.
std::shared_ptr<gdi::FontFace> FaceForLogFont(const LOGFONTW& log);

// Replaces the font files (the default and its bold) and clears the face cache. A file that
// cannot be opened is looked for through fontconfig ("DejaVu Sans") when useFallback is set;
// without a bold file the regular one is emboldened. For tests; the platform uses the files
// that its build names. Fonts made before the call keep their faces.
void SetFontFiles(const std::string& regularPath, const std::string& boldPath, bool useFallback);
// Which files the engine uses now (after any fallback search); empty when there is none.
std::string RegularFontPath();
std::string BoldFontPath();

}  // namespace handheld::text
