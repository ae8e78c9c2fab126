// Surfaces: fills and copies, clipped to both surfaces and to a region. Stretching is in
// stretch.cpp.
#include "gdi/surface.h"

#include <algorithm>
#include <cstring>

namespace handheld {

Surface::Surface(int w, int h, uint32_t fill)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(size_t(width) * size_t(height), fill) {}

namespace {

// Calls fn for every part of area (already within the destination) that the clip allows.
// A region's rectangles do not overlap, so every pixel is visited at most once.
template <class Fn>
void ForEachClipRect(const RECT& area, const Region* clip, Fn fn) {
  if (RectEmpty(area)) return;
  if (clip == nullptr) {
    fn(area);
    return;
  }
  for (const RECT& r : clip->Rects()) {
    RECT part = RectIntersection(area, r);
    if (!RectEmpty(part)) fn(part);
  }
}

}  // namespace

void SurfaceFill(Surface& dst, const RECT& rect, uint32_t colour, const Region* clip) {
  RECT area = RectIntersection(rect, dst.Bounds());
  ForEachClipRect(area, clip, [&](const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y) std::fill(dst.Row(y) + r.left, dst.Row(y) + r.right, colour);
  });
}

void SurfaceCopy(Surface& dst, int x, int y, int width, int height, const Surface& src, int srcX, int srcY,
                 const Region* clip) {
  if (width <= 0 || height <= 0) return;
  // Clip the source rectangle to the source, carry that over to the destination, and clip
  // to the destination.
  RECT source = RectIntersection(RECT{srcX, srcY, srcX + width, srcY + height}, src.Bounds());
  if (RectEmpty(source)) return;
  const int dx = x - srcX, dy = y - srcY;
  RECT area =
      RectIntersection(RECT{source.left + dx, source.top + dy, source.right + dx, source.bottom + dy}, dst.Bounds());
  if (RectEmpty(area)) return;
  if (&dst == &src) {
    // Copying a surface onto itself: with several clip rectangles, one part could read
    // pixels that an earlier part already overwrote, so read from a snapshot instead.
    RECT from{area.left - dx, area.top - dy, area.right - dx, area.bottom - dy};
    if (!RectEmpty(RectIntersection(from, area))) {
      Surface snapshot(from.right - from.left, from.bottom - from.top);
      for (int row = from.top; row < from.bottom; ++row) {
        std::memcpy(snapshot.Row(row - from.top), src.Row(row) + from.left, size_t(snapshot.width) * 4);
      }
      SurfaceCopy(dst, area.left, area.top, snapshot.width, snapshot.height, snapshot, 0, 0, clip);
      return;
    }
  }
  ForEachClipRect(area, clip, [&](const RECT& r) {
    size_t bytes = size_t(r.right - r.left) * 4;
    for (int row = r.top; row < r.bottom; ++row) {
      std::memcpy(dst.Row(row) + r.left, src.Row(row - dy) + (r.left - dx), bytes);
    }
  });
}

}  // namespace handheld
