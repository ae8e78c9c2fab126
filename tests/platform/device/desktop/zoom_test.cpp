// Zooming changed screen rectangles into the window's surface: only the rectangle's output
// pixels are written, each screen pixel becomes a zoom x zoom block in the surface's
// channel layout, and what falls outside the surface is cut, not written past its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "device/desktop/zoom.h"

namespace {

using handheld::desktop::PixelLayout;
using handheld::desktop::ZoomRect;

constexpr uint32_t kUntouched = 0xDEADBEEF;

// A small screen whose every pixel tells its own position: red x, green y, blue 7.
std::vector<uint32_t> PositionScreen(int width, int height) {
  std::vector<uint32_t> pixels(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = uint32_t(x) | uint32_t(y) << 8 | 7u << 16;
  return pixels;
}

struct Output {
  Output(int w, int h, int padBytes) : width(w), height(h), pitch(w * 4 + padBytes) {
    bytes.resize(size_t(pitch) * h + 64);  // slack past the end, which must stay untouched
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) std::memcpy(&bytes[i], &kUntouched, 4);
  }
  uint32_t At(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, &bytes[size_t(y) * pitch + size_t(x) * 4], 4);
    return v;
  }
  int width, height, pitch;
  std::vector<uint8_t> bytes;
};

TEST(DesktopZoom, WritesExactlyTheZoomedRectangleInTheSurfacesLayout) {
  struct Case {
    const char* name;
    RECT rect;
    int zoom;
    int originX, originY;
    PixelLayout layout;
  };
  const std::vector<Case> cases = {
      {"a strip at zoom 2, X11 layout", {2, 1, 5, 3}, 2, 0, 0, PixelLayout{16, 8, 0}},
      {"a strip at zoom 3 with margins", {0, 0, 8, 6}, 3, 4, 5, PixelLayout{16, 8, 0}},
      {"the COLORREF layout itself", {1, 2, 7, 6}, 2, 2, 1, PixelLayout{0, 8, 16}},
      {"an unusual layout", {3, 0, 4, 6}, 1, 0, 0, PixelLayout{24, 16, 8}},
      {"zoom 4", {1, 1, 8, 6}, 4, 3, 0, PixelLayout{16, 8, 0}},
      {"zoom 5, no loop made for it", {0, 0, 6, 5}, 5, 1, 2, PixelLayout{0, 8, 16}},
  };
  const std::vector<uint32_t> screen = PositionScreen(8, 6);
  for (const Case& c : cases) {
    Output out(40, 30, 12);
    std::vector<uint32_t> row;
    ZoomRect(screen.data(), 8, c.rect, c.zoom, c.layout, out.bytes.data(), out.pitch, out.width, out.height, c.originX,
             c.originY, row);
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        const int sx = (x - c.originX) / c.zoom, sy = (y - c.originY) / c.zoom;
        const bool inside = x >= c.originX && y >= c.originY && sx >= c.rect.left && sx < c.rect.right &&
                            sy >= c.rect.top && sy < c.rect.bottom;
        const uint32_t want =
            inside
                ? (uint32_t(sx) << c.layout.redShift | uint32_t(sy) << c.layout.greenShift | 7u << c.layout.blueShift)
                : kUntouched;
        ASSERT_EQ(out.At(x, y), want) << c.name << " at output (" << x << ", " << y << ")";
      }
    }
    for (size_t i = size_t(out.pitch) * out.height; i + 4 <= out.bytes.size(); i += 4) {
      uint32_t v;
      std::memcpy(&v, &out.bytes[i], 4);
      ASSERT_EQ(v, kUntouched) << c.name << ": written past the surface";
    }
  }
}

TEST(DesktopZoom, CutsWhatFallsOutsideASmallOrShiftedSurface) {
  // A window smaller than the zoomed screen: the layout's origin is negative or the
  // surface ends inside the rectangle.
  const std::vector<uint32_t> screen = PositionScreen(8, 6);
  struct Case {
    int originX, originY, width, height;
  };
  for (const Case& c : std::vector<Case>{{-3, -2, 10, 9}, {0, 0, 5, 4}, {-20, 0, 10, 10}, {12, 12, 10, 10}}) {
    Output out(c.width, c.height, 0);
    std::vector<uint32_t> row;
    ZoomRect(screen.data(), 8, RECT{0, 0, 8, 6}, 2, PixelLayout{16, 8, 0}, out.bytes.data(), out.pitch, out.width,
             out.height, c.originX, c.originY, row);
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        const int ox = x - c.originX, oy = y - c.originY;
        const bool inside = ox >= 0 && oy >= 0 && ox < 16 && oy < 12;
        const uint32_t want = inside ? (uint32_t(ox / 2) << 16 | uint32_t(oy / 2) << 8 | 7u) : kUntouched;
        ASSERT_EQ(out.At(x, y), want) << "origin (" << c.originX << ", " << c.originY << ") at (" << x << ", " << y
                                      << ")";
      }
    }
    for (size_t i = size_t(out.pitch) * out.height; i + 4 <= out.bytes.size(); i += 4) {
      uint32_t v;
      std::memcpy(&v, &out.bytes[i], 4);
      ASSERT_EQ(v, kUntouched) << "written past the surface";
    }
  }
}

}  // namespace
