/*
 * Collects changed screen areas as a short list: a new rectangle is clipped to the screen, absorbs
 * those it meets, and joins the list, which collapses to one bounding box past kMaxRects.
 */
#include "device/dirty_rects.h"

#include <algorithm>

namespace handheld {
namespace {

// Inclusive comparisons: rectangles that only share an edge, one's right 10 and the other's left
// 10, meet too.
bool Meet(const RECT& a, const RECT& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

}  // namespace

void DirtyRects::Add(RECT r) {
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, kScreenWidth);
  r.bottom = std::min<LONG>(r.bottom, kScreenHeight);
  // Empty ones must go before Union, which would stretch to their corners.
  if (r.left >= r.right || r.top >= r.bottom) return;
  // A merge can make the rectangle meet others it did not meet before: merge until none.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rects_.size(); ++i) {
      if (Meet(rects_[i], r)) {
        r = Union(rects_[i], r);
        rects_.erase(rects_.begin() + long(i));
        merged = true;
        break;
      }
    }
  }
  rects_.push_back(r);
  if (rects_.size() > kMaxRects) {
    // The box may also cover unchanged pixels between the rectangles.
    RECT all = rects_[0];
    for (const RECT& each : rects_) all = Union(all, each);
    rects_.assign(1, all);
  }
}

}  // namespace handheld
