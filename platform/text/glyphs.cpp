// The faces: one font file at one size, its glyphs rendered on first use and cached as
// coverage maps, then measured and blended into surfaces.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>

#include "handheld/check.h"
#include "text/face.h"
#include "text/fontfile.h"

namespace handheld::gdi {

// A face comes back whatever fails. Without a file or a FreeType size it has its metrics but no
// `file_` or `size_`, and GlyphFor then yields blank glyphs of no width.
std::shared_ptr<FontFace> MakeFontFace(std::shared_ptr<text::FontFile> file, const text::FaceParams& params) {
  auto face = std::make_shared<FontFace>();
  face->params_ = params;
  const int em = params.emPixels;
  const text::FileMetrics metrics = file != nullptr ? file->metrics : text::FileMetrics{};
  // Font units are scaled to pixels: an ascent of 2000 in an em of 2048 units, at 16 pixels, is
  // 15.6 and rounds to 16.
  face->ascent_ = static_cast<int>(std::lround(double(metrics.cellAscent) * em / metrics.unitsPerEm));
  face->descent_ = static_cast<int>(std::lround(double(metrics.cellDescent) * em / metrics.unitsPerEm));
  if (face->ascent_ + face->descent_ <= 0) face->ascent_ = em;
  if (file == nullptr || file->face == nullptr) return face;

  FT_Size size = nullptr;
  if (FT_New_Size(file->face, &size) != 0) return face;
  // FT_Set_Char_Size changes the file's active size, so the new one must be activated first, or
  // another face's size would be altered.
  FT_Activate_Size(size);
  const long widthUnits = text::RoundToLong(params.widthPixels * 64);
  // At 72 dpi a point is a pixel, so an em of 16 is passed as 16 * 64 = 1024 in 26.6 units.
  if (FT_Set_Char_Size(file->face, widthUnits, FT_F26Dot6(em) * 64, 72, 72) != 0) {
    FT_Done_Size(size);
    return face;
  }
  face->file_ = std::move(file);
  face->size_ = size;
  const text::FontFile& f = *face->file_;
  bool strike = false;
  // Strikes are considered only for unstretched faces, and one must match the em exactly both
  // ways.
  if (widthUnits == FT_Pos(em) * 64) {
    for (int i = 0; i < f.face->num_fixed_sizes; ++i) {
      if (f.face->available_sizes[i].y_ppem == FT_Pos(em) * 64 && f.face->available_sizes[i].x_ppem == FT_Pos(em) * 64)
        strike = true;
    }
  }
  // A size with a bitmap strike draws the strike's crisp pixels whatever quality was asked,
  // unless bold is asked of a file whose strikes are regular.
  const bool useStrike = strike && (!params.bold || f.bold);
  // Stems are thickened only when bold is wanted and neither a strike nor the file's own outlines
  // supply it.
  face->embolden_ = params.bold && !useStrike && !(f.bold && f.boldOutlines);
  face->renderMono_ = params.mono || useStrike;
  return face;
}

FontFace::~FontFace() {
  // This runs before the members are destroyed, so `file_` is still held while its size is
  // released.
  if (size_ != nullptr) FT_Done_Size(static_cast<FT_Size>(size_));
}

const FontFace::Glyph& FontFace::GlyphFor(char32_t code) {
  auto found = glyphs_.find(code);
  if (found != glyphs_.end()) return found->second;
  // The entry is made before rendering, so a glyph that fails stays cached as a blank and is not
  // tried again.
  Glyph& glyph = glyphs_[code];
  if (file_ == nullptr || size_ == nullptr) return glyph;

  FT_Face ft = file_->face;
  // Faces of one file share its FT_Face, and another may have been used since, so this face's size
  // is made active before each load.
  FT_Activate_Size(static_cast<FT_Size>(size_));
  // A character the font lacks gives index 0, and the font's missing-glyph shape is loaded for it.
  FT_UInt index = FT_Get_Char_Index(ft, code);
  FT_Int32 flags = FT_LOAD_DEFAULT;
  if (params_.mono) flags |= FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;
  // Emboldening works on outlines, so a bitmap strike must not be loaded in their place.
  if (embolden_) flags |= FT_LOAD_NO_BITMAP;
  if (FT_Load_Glyph(ft, index, flags) != 0) return glyph;
  FT_GlyphSlot slot = ft->glyph;
  FT_Pos extra = 0;
  if (embolden_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Bold designs thicken their stems far more than their bars: about a sixteenth of the
    // em across, a quarter of that up and down, keeps small counters open.
    const FT_Pos across = std::max<FT_Pos>(32, FT_Pos(params_.emPixels) * 64 / 16);
    // At an em of 16 this adds 64 units across, one pixel, and 16 up and down, a quarter. The
    // floor of 32 is half a pixel.
    FT_Outline_EmboldenXY(&slot->outline, across, across / 4);
    // A bold file's advances are bold already; a regular file's grow with the stems.
    if (!file_->bold) extra = across;
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, params_.mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
    return glyph;
  // Adding 32 rounds 26.6 units to the nearest pixel: 500 becomes 532 >> 6 = 8. It is set before
  // the bitmap is examined, so a space, which has none, still moves the pen.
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
  // The highest level must map to 255: with 16 levels the divisor is 15, and a value of 5 becomes
  // 85.
  const int grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
  for (int y = 0; y < rows; ++y) {
    // An upward flow (negative pitch) stores the bottom row first.
    const uint8_t* row = bitmap.buffer + size_t(bitmap.pitch >= 0 ? y : rows - 1 - y) * pitch;
    uint8_t* out = glyph.coverage.data() + size_t(y) * width;
    // One-bit rows keep their leftmost pixel in the highest bit: x = 10 reads bit 5 of byte 1.
    for (int x = 0; x < width; ++x) {
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        out[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
      else
        out[x] = static_cast<uint8_t>(std::min(255, row[x] * 255 / grays));
    }
  }
  // Drawing trusts the coverage map to match the glyph's box.
  HANDHELD_CHECK(glyph.coverage.size() == size_t(glyph.width) * size_t(glyph.rows), "glyph coverage %zu for %d x %d",
                 glyph.coverage.size(), glyph.width, glyph.rows);
  return glyph;
}

int FontFace::Measure(const char16_t* text, size_t length) {
  int width = 0;
  // NextCodePoint moves `i` on, so the loop has no step of its own. Draw walks the text the same
  // way, which keeps measured and drawn widths equal.
  for (size_t i = 0; i < length;) width += GlyphFor(text::NextCodePoint(text, length, i)).advance;
  return width;
}

namespace {

inline uint32_t Blend(uint32_t dst, uint32_t src, unsigned alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = (dst >> shift) & 0xFF;
    int s = (src >> shift) & 0xFF;
    // Integer division drops the fraction towards zero, so the 127 takes the sign of the
    // difference to round both ways alike. From 200 to 100 at alpha 128: (-12800 - 127) / 255 =
    // -50, giving 150.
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
  // Rows and pixels are written below without further checks, so this is what keeps them inside
  // the surface.
  area.Intersect(dst.Bounds());
  if (area.Empty()) return;
  int pen = x;
  for (size_t i = 0; i < length;) {
    const Glyph& glyph = GlyphFor(text::NextCodePoint(text, length, i));
    // A glyph's top is counted upwards from the baseline: a baseline of 20 and a top of 12 start
    // the box at 8.
    const RECT box{pen + glyph.left, baselineY - glyph.top, pen + glyph.left + glyph.width,
                   baselineY - glyph.top + glyph.rows};
    // The pen moves before blank glyphs are skipped, or spaces would take no room.
    pen += glyph.advance;
    if (glyph.coverage.empty()) continue;
    for (const RECT& r : area.Rects()) {
      const RECT part = RectIntersection(r, box);
      if (RectEmpty(part)) continue;
      for (int py = part.top; py < part.bottom; ++py) {
        // Coverage is indexed from the box's corner, not the clipped part's, so a half-hidden
        // glyph shows the right half.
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
