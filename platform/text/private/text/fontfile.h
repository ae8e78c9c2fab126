// Internal to platform/text: a loaded font file as FreeType holds it, which the face
// choice (face.cpp) opens and the faces (glyphs.cpp) draw from.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstddef>
#include <string>

#include "text/face.h"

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

// The file of the fallback face ("DejaVu Sans"), regular or bold; empty when the device has
// none. Each device's build supplies it.
std::string FallbackFontPath(bool bold);

inline long RoundToLong(double v) { return static_cast<long>(std::lround(v)); }

// Decodes one code point from UTF-16; a lone surrogate becomes U+FFFD.
inline char32_t NextCodePoint(const char16_t* text, size_t length, size_t& i) {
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

}  // namespace handheld::text
