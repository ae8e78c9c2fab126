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

namespace zoom_detail {

// One run of screen pixels into output pixels, each repeated `zoom` times; kZoom is the zoom
// when it is known at compile time (0 when it is not), so that the common zooms get loops
// the compiler can unroll and vectorise.
template <int kZoom>
inline void WidenRun(const uint32_t* src, int width, int zoom, const PixelLayout& layout, uint32_t* dst) {
  const int z = kZoom > 0 ? kZoom : zoom;
  if (layout.redShift == 16 && layout.greenShift == 8 && layout.blueShift == 0) {
    // The usual X11 layout (0x00RRGGBB): red and blue trade places.
    for (int x = 0; x < width; ++x) {
      const uint32_t c = src[x];
      const uint32_t p = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
      for (int k = 0; k < z; ++k) dst[k] = p;
      dst += z;
    }
  } else {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = ToOutputPixel(src[x], layout);
      for (int k = 0; k < z; ++k) dst[k] = p;
      dst += z;
    }
  }
}

inline void WidenRun(const uint32_t* src, int width, int zoom, const PixelLayout& layout, uint32_t* dst) {
  switch (zoom) {
    case 1:
      WidenRun<1>(src, width, zoom, layout, dst);
      break;
    case 2:
      WidenRun<2>(src, width, zoom, layout, dst);
      break;
    case 3:
      WidenRun<3>(src, width, zoom, layout, dst);
      break;
    case 4:
      WidenRun<4>(src, width, zoom, layout, dst);
      break;
    default:
      WidenRun<0>(src, width, zoom, layout, dst);
      break;
  }
}

}  // namespace zoom_detail

// Draws the screen rectangle `rect` (screen pixels, within the screen) zoomed `zoom` times
// into `out`, whose pixel (0, 0) shows the screen's (0, 0) at output (originX, originY).
// Output pixels outside outWidth x outHeight are left alone. `row` is scratch memory, used
// only when the rectangle is cut at the left or right.
inline void ZoomRect(const uint32_t* screen, int screenWidth, const RECT& rect, int zoom, const PixelLayout& layout,
                     uint8_t* out, int outPitch, int outWidth, int outHeight, int originX, int originY,
                     std::vector<uint32_t>& row) {
  // The part of the rectangle that lands inside the output, in output pixels.
  long left = originX + long(rect.left) * zoom, right = originX + long(rect.right) * zoom;
  long top = originY + long(rect.top) * zoom, bottom = originY + long(rect.bottom) * zoom;
  const long clipLeft = left < 0 ? 0 : left, clipRight = right > outWidth ? outWidth : right;
  const long clipTop = top < 0 ? 0 : top, clipBottom = bottom > outHeight ? outHeight : bottom;
  if (clipLeft >= clipRight || clipTop >= clipBottom) return;
  // Uncut, a row is widened straight into the output and copied to the rows below it.
  const bool whole = clipLeft == left && clipRight == right;
  if (!whole) row.resize(size_t(right - left));
  const int width = rect.right - rect.left;
  const size_t bytes = size_t(clipRight - clipLeft) * 4;
  for (int y = rect.top; y < rect.bottom; ++y) {
    const long outTop = originY + long(y) * zoom;
    const long firstRow = outTop < clipTop ? clipTop : outTop;
    const long endRow = outTop + zoom > clipBottom ? clipBottom : outTop + zoom;
    if (firstRow >= endRow) continue;
    const uint32_t* src = screen + size_t(y) * size_t(screenWidth) + rect.left;
    uint8_t* first = out + size_t(firstRow) * size_t(outPitch) + size_t(clipLeft) * 4;
    if (whole) {
      // The output row may not be 4-byte aligned in a test's memory; the surface's is.
      if (reinterpret_cast<uintptr_t>(first) % alignof(uint32_t) == 0) {
        zoom_detail::WidenRun(src, width, zoom, layout, reinterpret_cast<uint32_t*>(first));
      } else {
        row.resize(size_t(right - left));
        zoom_detail::WidenRun(src, width, zoom, layout, row.data());
        std::memcpy(first, row.data(), bytes);
      }
    } else {
      zoom_detail::WidenRun(src, width, zoom, layout, row.data());
      std::memcpy(first, row.data() + (clipLeft - left), bytes);
    }
    for (long oy = firstRow + 1; oy < endRow; ++oy)
      std::memcpy(out + size_t(oy) * size_t(outPitch) + size_t(clipLeft) * 4, first, bytes);
  }
}

}  // namespace handheld::desktop
