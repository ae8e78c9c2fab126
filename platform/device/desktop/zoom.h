// Zooming screen pixels into the window's surface: whole-number nearest neighbour, one
// rectangle at a time, converting COLORREF (0x00BBGGRR) to the surface's 32-bit layout on
// the way. No window system is needed, so the tests run it on plain memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "handheld/types.h"

namespace handheld::desktop {

// Where each channel goes in a 32-bit output pixel.
struct PixelLayout {
  int redShift = 16;
  int greenShift = 8;
  int blueShift = 0;
};

inline uint32_t ToOutputPixel(uint32_t colour, const PixelLayout& layout) {
  return ((colour & 0xFFu) << layout.redShift) | (((colour >> 8) & 0xFFu) << layout.greenShift) |
         (((colour >> 16) & 0xFFu) << layout.blueShift);
}

// Draws the screen rectangle `rect` (screen pixels, within the screen) zoomed `zoom` times
// into `out`, whose pixel (0, 0) shows the screen's (0, 0) at output (originX, originY).
// Output pixels outside outWidth x outHeight are left alone. `row` is scratch memory.
inline void ZoomRect(const uint32_t* screen, int screenWidth, const RECT& rect, int zoom, const PixelLayout& layout,
                     uint8_t* out, int outPitch, int outWidth, int outHeight, int originX, int originY,
                     std::vector<uint32_t>& row) {
  // The part of the rectangle that lands inside the output, in output pixels.
  long left = originX + long(rect.left) * zoom, right = originX + long(rect.right) * zoom;
  long top = originY + long(rect.top) * zoom, bottom = originY + long(rect.bottom) * zoom;
  const long clipLeft = left < 0 ? 0 : left, clipRight = right > outWidth ? outWidth : right;
  const long clipTop = top < 0 ? 0 : top, clipBottom = bottom > outHeight ? outHeight : bottom;
  if (clipLeft >= clipRight || clipTop >= clipBottom) return;
  row.resize(size_t(right - left));
  const bool swapped = layout.redShift == 16 && layout.greenShift == 8 && layout.blueShift == 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    const long outTop = originY + long(y) * zoom;
    if (outTop + zoom <= clipTop || outTop >= clipBottom) continue;
    const uint32_t* src = screen + size_t(y) * size_t(screenWidth) + rect.left;
    uint32_t* dst = row.data();
    const int width = rect.right - rect.left;
    if (swapped) {
      // The usual X11 layout (0x00RRGGBB): red and blue trade places.
      for (int x = 0; x < width; ++x) {
        const uint32_t c = src[x];
        const uint32_t p = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
        for (int z = 0; z < zoom; ++z) *dst++ = p;
      }
    } else {
      for (int x = 0; x < width; ++x) {
        const uint32_t p = ToOutputPixel(src[x], layout);
        for (int z = 0; z < zoom; ++z) *dst++ = p;
      }
    }
    const uint32_t* from = row.data() + (clipLeft - left);
    const size_t bytes = size_t(clipRight - clipLeft) * 4;
    for (long oy = outTop; oy < outTop + zoom; ++oy) {
      if (oy < clipTop || oy >= clipBottom) continue;
      std::memcpy(out + size_t(oy) * size_t(outPitch) + size_t(clipLeft) * 4, from, bytes);
    }
  }
}

// The smallest rectangle holding both; an empty one adds nothing.
inline RECT UnionOf(const RECT& a, const RECT& b) {
  const bool aEmpty = a.left >= a.right || a.top >= a.bottom;
  const bool bEmpty = b.left >= b.right || b.top >= b.bottom;
  if (aEmpty) return bEmpty ? RECT{0, 0, 0, 0} : b;
  if (bEmpty) return a;
  return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
              a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

}  // namespace handheld::desktop
