// The rectangle helpers. Like the platform's, they refuse null pointers with FALSE.
#include <algorithm>

#include "gdi/region.h"
#include "handheld/gdi.h"

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

// A null pointer counts as empty and gives TRUE, the one helper here where null does not give
// FALSE. The null test must come first, since the right side dereferences the pointer.
BOOL IsRectEmpty(const RECT* rect) { return rect == nullptr || handheld::RectEmpty(*rect); }

BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL InflateRect(RECT* rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (out == nullptr || a == nullptr || b == nullptr) return FALSE;
  // An empty intersection is reported as the empty rectangle at the origin.
  *out = handheld::RectIntersection(*a, *b);
  return !handheld::RectEmpty(*out);
}

BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
  if (out == nullptr || a == nullptr || b == nullptr) return FALSE;
  // Both tests run before out is written, and the union below is built in full before it is
  // assigned, so out may point to a or b.
  bool emptyA = handheld::RectEmpty(*a), emptyB = handheld::RectEmpty(*b);
  if (emptyA && emptyB) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  // An empty rectangle adds nothing, wherever it lies.
  if (emptyA) {
    *out = *b;
  } else if (emptyB) {
    *out = *a;
  } else {
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT point) {
  if (rect == nullptr) return FALSE;
  // Right and bottom are exclusive: 0..10 holds 0 and 9 but not 10, so adjoining rectangles never
  // share a point.
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  if (a == nullptr || b == nullptr) return FALSE;
  // Edges are compared as stored, so two empty rectangles at different places are unequal.
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
