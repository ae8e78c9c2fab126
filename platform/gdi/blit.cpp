// Drawing through DCs: block transfers, stretches, fills and single pixels. Coordinates
// are the DC's; a display DC adds its origin and clips to its region, and every change it
// makes is reported to the device.
#include <algorithm>
#include <initializer_list>

#include "gdi/objects.h"
#include "handheld/runtime.h"
#include "runtime/nomemory.h"

using namespace handheld;
using namespace handheld::gdi;

namespace {

bool Resolve(HDC dc, DrawTarget& target) {
  if (!ResolveDC(dc, target)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

// Reports the part of a surface rectangle that a display DC may have changed.
void NoteDrawn(const DrawTarget& target, const RECT& rect) {
  if (target.dc->kind != DCKind::Display || target.clip == nullptr) return;
  RECT changed = RectIntersection(rect, target.clip->Bounds());
  if (!RectEmpty(changed)) NoteScreenChanged(changed);
}

// Coordinates beyond this are refused: no surface is anywhere near that large, and keeping
// every sum well inside an int keeps the arithmetic defined for any input.
constexpr int kMaxCoordinate = 1 << 28;

bool InRange(std::initializer_list<int> values) {
  for (int v : values) {
    if (v < -kMaxCoordinate || v > kMaxCoordinate) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  return true;
}

int Clamp(LONG v) { return std::clamp<LONG>(v, -kMaxCoordinate, kMaxCoordinate); }

// The surface position of a DC position, or false when it lies outside the surface.
bool SurfacePoint(const DrawTarget& target, int x, int y, int& px, int& py) {
  int64_t sx = int64_t(x) + target.offsetX, sy = int64_t(y) + target.offsetY;
  if (sx < 0 || sy < 0 || sx >= target.surface->width || sy >= target.surface->height) return false;
  px = int(sx);
  py = int(sy);
  return target.clip == nullptr || target.clip->Contains(px, py);
}

RECT SurfaceRect(const DrawTarget& target, int x, int y, int width, int height) {
  return RECT{x + target.offsetX, y + target.offsetY, x + target.offsetX + width, y + target.offsetY + height};
}

// BLACKNESS and WHITENESS need no source; the answer is the fill colour, or -1 for a
// raster operation that is not one of them.
int64_t FillColourOf(DWORD rop) {
  if (rop == BLACKNESS) return RGB(0, 0, 0);
  if (rop == WHITENESS) return RGB(255, 255, 255);
  return -1;
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) try {
  DrawTarget d;
  if (!Resolve(dst, d)) return FALSE;
  if (!InRange({x, y, width, height, srcX, srcY})) return FALSE;
  // A negative size names the rectangle that ends at the given corner, in both DCs alike.
  if (width < 0) x += width, srcX += width, width = -width;
  if (height < 0) y += height, srcY += height, height = -height;
  RECT rect = SurfaceRect(d, x, y, width, height);
  int64_t fill = FillColourOf(rop);
  if (fill >= 0) {
    SurfaceFill(*d.surface, rect, uint32_t(fill), d.clip);
  } else if (rop == SRCCOPY) {
    DrawTarget s;
    if (!Resolve(src, s)) return FALSE;
    SurfaceCopy(*d.surface, rect.left, rect.top, width, height, *s.surface, srcX + s.offsetX, srcY + s.offsetY, d.clip);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  NoteDrawn(d, rect);
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD rop) try {
  DrawTarget d;
  if (!Resolve(dst, d)) return FALSE;
  if (!InRange({x, y, width, height, srcX, srcY, srcWidth, srcHeight})) return FALSE;
  // The rectangle that the operation can touch, whatever the signs of the sizes.
  RECT touched{std::min(x, x + width) + d.offsetX, std::min(y, y + height) + d.offsetY,
               std::max(x, x + width) + d.offsetX, std::max(y, y + height) + d.offsetY};
  int64_t fill = FillColourOf(rop);
  if (fill >= 0) {
    SurfaceFill(*d.surface, touched, uint32_t(fill), d.clip);
  } else if (rop == SRCCOPY) {
    DrawTarget s;
    if (!Resolve(src, s)) return FALSE;
    SurfaceStretch(*d.surface, x + d.offsetX, y + d.offsetY, width, height, *s.surface, srcX + s.offsetX,
                   srcY + s.offsetY, srcWidth, srcHeight, d.clip);
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  NoteDrawn(d, touched);
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) try {
  DrawTarget d;
  if (!Resolve(dc, d)) return 0;
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto* b = HandleTable::Get().LookupAs<BrushObject>(brush, ObjectKind::Brush);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (b->hollow) return 1;
  // Right and bottom edges are exclusive. Clamping changes nothing that a surface holds.
  const int left = Clamp(rect->left), top = Clamp(rect->top);
  RECT r = SurfaceRect(d, left, top, Clamp(rect->right) - left, Clamp(rect->bottom) - top);
  SurfaceFill(*d.surface, r, StoredColour(b->colour), d.clip);
  NoteDrawn(d, r);
  return 1;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(0);
}

COLORREF GetPixel(HDC dc, int x, int y) try {
  DrawTarget d;
  if (!Resolve(dc, d)) return CLR_INVALID;
  int px, py;
  if (!SurfacePoint(d, x, y, px, py)) return CLR_INVALID;
  return d.surface->Row(py)[px];
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(COLORREF(CLR_INVALID));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) try {
  DrawTarget d;
  if (!Resolve(dc, d)) return CLR_INVALID;
  int px, py;
  if (!SurfacePoint(d, x, y, px, py)) return CLR_INVALID;
  uint32_t stored = StoredColour(colour);
  d.surface->Row(py)[px] = stored;
  NoteDrawn(d, RECT{px, py, px + 1, py + 1});
  return stored;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(COLORREF(CLR_INVALID));
}
