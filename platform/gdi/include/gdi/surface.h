// A 32-bit pixel surface. Pixels are stored as COLORREF values (0x00BBGGRR), so GetPixel
// returns exactly what SetPixel or a fill wrote. Everything that draws ends here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "gdi/region.h"
#include "handheld/types.h"

namespace handheld {

// An allocator whose containers leave new elements uninitialised when no value is given
// (resize(n), vector(n)), while resize(n, value) and vector(n, value) still fill. A decoded
// photograph is tens of megabytes that the decoder writes in full; clearing them first
// would be a whole pass over that memory for nothing.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Pixels of surfaces and decoded images: a resize without a value leaves the new pixels
// undefined, so whoever grows one writes every new pixel.
using PixelVector = std::vector<uint32_t, UninitialisedAllocator<uint32_t>>;

inline bool operator==(const PixelVector& a, const std::vector<uint32_t>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

struct Surface {
  int width = 0;
  int height = 0;
  PixelVector pixels;  // row-major, top row first, width * height entries

  Surface() = default;
  Surface(int w, int h, uint32_t fill = 0);

  uint32_t* Row(int y) { return pixels.data() + size_t(y) * width; }
  const uint32_t* Row(int y) const { return pixels.data() + size_t(y) * width; }
  RECT Bounds() const { return RECT{0, 0, width, height}; }
};

// All operations clip to both surfaces and to the clip region (in the destination's
// coordinates); a null clip means the whole destination.
void SurfaceFill(Surface& dst, const RECT& rect, uint32_t colour, const Region* clip);
// A 1:1 copy. src and dst may be the same surface (overlap is handled).
void SurfaceCopy(Surface& dst, int x, int y, int width, int height, const Surface& src, int srcX, int srcY,
                 const Region* clip);
// Stretches the source rectangle onto the destination rectangle. Negative sizes mirror.
// Shrinking averages the source pixels that fall into each destination pixel (a box
// filter), so the cost grows linearly with the source's pixels; enlarging picks the nearest
// pixel; a 1:1 stretch is an exact copy.
void SurfaceStretch(Surface& dst, int x, int y, int width, int height, const Surface& src, int srcX, int srcY,
                    int srcWidth, int srcHeight, const Region* clip);
// The stretch's loops come compiled for the processor family's baseline and, on x86-64,
// again for AVX2, which the processor chooses. Tests keep to the baseline to try it too.
void SetStretchBaselineOnly(bool baselineOnly);

}  // namespace handheld
