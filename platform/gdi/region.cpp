/*
 * Keeps an area as a list of rectangles and offers set operations on it. Right and bottom edges
 * are exclusive, and no two rectangles overlap. Adding and subtracting both rest on one helper
 * that cuts a rectangle into the pieces outside another; intersecting collects pairwise overlaps.
 * Since the list stays disjoint, the area is a plain sum, and equality needs only the areas and
 * one subtraction. How an area is split depends on the order of operations, so callers should not
 * rely on it.
 */
#include "gdi/region.h"

#include <algorithm>

namespace handheld {

bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT RectIntersection(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet would give inverted edges; every empty result becomes the same
  // zero rectangle.
  if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

namespace {

// Appends the parts of r that lie outside cut (up to four rectangles).
void AppendDifference(const RECT& r, const RECT& cut, std::vector<RECT>& out) {
  RECT i = RectIntersection(r, cut);
  if (RectEmpty(i)) {
    out.push_back(r);
    return;
  }
  // Full-width strips above and below come first, then the sides between them, so no pieces
  // overlap. Cutting {2, 3, 5, 6} from {0, 0, 10, 10} leaves areas 30, 40, 6 and 15, which is 100
  // - 9.
  if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
  if (i.bottom < r.bottom) out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
  if (r.left < i.left) out.push_back(RECT{r.left, i.top, i.left, i.bottom});
  if (i.right < r.right) out.push_back(RECT{i.right, i.top, r.right, i.bottom});
}

}  // namespace

Region::Region(const RECT& rect) {
  if (!RectEmpty(rect)) rects_.push_back(rect);
}

RECT Region::Bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects_[0];
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : rects_) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

long Region::Area() const {
  long area = 0;
  for (const RECT& r : rects_) area += long(r.right - r.left) * (r.bottom - r.top);
  return area;
}

void Region::Add(const RECT& rect) {
  if (RectEmpty(rect)) return;
  // Keep the list disjoint: add only the parts of rect that no existing rectangle covers.
  std::vector<RECT> pieces{rect};
  for (const RECT& existing : rects_) {
    std::vector<RECT> next;
    for (const RECT& p : pieces) AppendDifference(p, existing, next);
    pieces.swap(next);
    // Everything is already covered, so the list stays as it was.
    if (pieces.empty()) return;
  }
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::Add(const Region& other) {
  for (const RECT& r : other.rects_) Add(r);
}

void Region::Subtract(const RECT& rect) {
  if (RectEmpty(rect) || rects_.empty()) return;
  std::vector<RECT> next;
  for (const RECT& r : rects_) AppendDifference(r, rect, next);
  rects_.swap(next);
}

void Region::Subtract(const Region& other) {
  for (const RECT& r : other.rects_) Subtract(r);
}

void Region::Intersect(const RECT& rect) {
  std::vector<RECT> next;
  for (const RECT& r : rects_) {
    RECT i = RectIntersection(r, rect);
    if (!RectEmpty(i)) next.push_back(i);
  }
  rects_.swap(next);
}

void Region::Intersect(const Region& other) {
  std::vector<RECT> next;
  // Both lists are disjoint, so the overlaps of different pairs are too.
  for (const RECT& a : rects_) {
    for (const RECT& b : other.rects_) {
      RECT i = RectIntersection(a, b);
      if (!RectEmpty(i)) next.push_back(i);
    }
  }
  rects_.swap(next);
}

void Region::Offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

bool operator==(const Region& a, const Region& b) {
  // Same coverage, whatever the split into rectangles.
  if (a.Area() != b.Area()) return false;
  // With equal areas, nothing of a left outside b means nothing of b lies outside a.
  Region d = a;
  d.Subtract(b);
  return d.Empty();
}

}  // namespace handheld
