/*
 * Turns one line of UTF-8 text into a coverage mask with FreeType. RenderText takes an open face
 * from OpenFace, walks the characters with a pen in 1/64 pixel, and keeps a copy of every rendered
 * glyph until the full extent is known; then it sizes the mask and adds the glyphs into it. The
 * library handle and the two faces live in function statics that all calls share.
 */
#include "text.h"

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "utf8.h"

namespace resgen {
namespace {

std::string g_fontFiles[2] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      std::fprintf(stderr, "resgen: FreeType cannot start\n");
      std::exit(1);
    }
    return l;
  }();
  return lib;
}

// The installed Tahoma Bold carries the regular outlines on bold spacing, so its strokes
// are thickened here. There is no fallback face: resources painted from another font would
// differ from machine to machine, so a missing file stops the tool (the build checks for
// the files when it is configured).
FT_Face OpenFace(Face face, bool& embolden) {
  static FT_Face faces[2] = {nullptr, nullptr};
  int slot = face == Face::Bold ? 1 : 0;
  if (!faces[slot]) {
    const std::string& path = g_fontFiles[slot];
    if (access(path.c_str(), R_OK) != 0 || FT_New_Face(Library(), path.c_str(), 0, &faces[slot]) != 0) {
      std::fprintf(stderr, "resgen: cannot open the font %s (Debian package fonts-wine)\n", path.c_str());
      std::exit(1);
    }
  }
  embolden = face == Face::Bold;
  return faces[slot];
}

}  // namespace

// Must run before the first text in a face: OpenFace keeps an opened face and does not look at its
// name again.
void SetFontFiles(const std::string& regular, const std::string& bold) {
  if (!regular.empty()) g_fontFiles[0] = regular;
  if (!bold.empty()) g_fontFiles[1] = bold;
}

TextMask RenderText(const std::string& text, Face which, float pixelSize, bool hinted, int levels, float extraSpacing) {
  bool embolden = false;
  FT_Face face = OpenFace(which, embolden);
  // At 72 dpi a point is a pixel, so size 11 is passed as 704. The face is shared between calls,
  // so the size is set every time.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72);
  FT_Int32 flags = FT_LOAD_NO_BITMAP | (hinted ? FT_LOAD_TARGET_NORMAL : FT_LOAD_NO_HINTING);
  std::u32string chars;
  handheld::DecodeUtf8(text, handheld::Utf8Errors::Replace, chars);

  struct Placed {
    int left, top, w, h;
    // A copy is needed because the next FT_Load_Glyph reuses the face's glyph slot.
    std::vector<unsigned char> bits;
  };
  std::vector<Placed> glyphs;
  long pen = 0;  // 26.6
  FT_UInt previous = 0;
  int minX = 0, maxX = 0;
  for (char32_t ch : chars) {
    FT_UInt index = FT_Get_Char_Index(face, ch);
    if (previous && index && FT_HAS_KERNING(face)) {
      FT_Vector k;
      FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
      pen += k.x;
    }
    if (FT_Load_Glyph(face, index, flags) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    // Has to come before rendering, while the glyph is still an outline. At 20 pixels the strokes
    // gain about 1.5 pixels across and 0.6 down; the advance is left as it was.
    if (embolden && g->format == FT_GLYPH_FORMAT_OUTLINE)
      FT_Outline_EmboldenXY(&g->outline, static_cast<FT_Pos>(pixelSize * 0.075f * 64),
                            static_cast<FT_Pos>(pixelSize * 0.03f * 64));
    if (FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) != 0) continue;
    Placed p;
    // Rounds the pen to the nearest pixel: 100/64 gives 132 >> 6 = 2.
    p.left = static_cast<int>((pen + 32) >> 6) + g->bitmap_left;
    p.top = g->bitmap_top;
    p.w = static_cast<int>(g->bitmap.width);
    p.h = static_cast<int>(g->bitmap.rows);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) p.bits.push_back(g->bitmap.buffer[y * g->bitmap.pitch + x]);
    minX = std::min(minX, p.left);
    maxX = std::max(maxX, p.left + p.w);
    glyphs.push_back(std::move(p));
    pen += g->advance.x + static_cast<long>(extraSpacing * 64);
    previous = index;
  }
  // The pen's end counts too, so trailing spaces widen the mask.
  maxX = std::max(maxX, static_cast<int>((pen + 63) >> 6));
  int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  TextMask m;
  m.width = maxX - minX;
  m.height = ascent + descent;
  m.baseline = ascent;
  m.cover.assign(static_cast<size_t>(m.width) * m.height, 0.0f);
  for (const Placed& p : glyphs) {
    for (int y = 0; y < p.h; ++y) {
      int my = ascent - p.top + y;
      // Height comes from the font, not the text, so rows outside it are cropped. Columns need no
      // test, since minX and maxX span all glyphs.
      if (my < 0 || my >= m.height) continue;
      for (int x = 0; x < p.w; ++x) {
        int mx = p.left - minX + x;
        float& c = m.cover[static_cast<size_t>(my) * m.width + mx];
        c = std::min(1.0f, c + p.bits[static_cast<size_t>(y) * p.w + x] / 255.0f);
      }
    }
  }
  // With 4 levels a coverage of 0.3 becomes round(1.2) / 4 = 0.25.
  if (levels > 0)
    for (float& c : m.cover) c = std::round(c * levels) / levels;
  return m;
}

}  // namespace resgen
