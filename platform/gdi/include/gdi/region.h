// A region as a list of non-overlapping rectangles. Window visibility, update regions and
// clipping are all regions; on a 240 x 320 screen a handful of rectangles is the norm, so a
// plain list beats anything cleverer.
#pragma once

#include <vector>

#include "handheld/types.h"

namespace handheld {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& rect);

  bool Empty() const { return rects_.empty(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  RECT Bounds() const;
  bool Contains(int x, int y) const;
  long Area() const;

  void Clear() { rects_.clear(); }
  void Add(const RECT& rect);  // union with a rectangle
  void Add(const Region& other);
  void Subtract(const RECT& rect);
  void Subtract(const Region& other);
  void Intersect(const RECT& rect);
  void Intersect(const Region& other);
  void Offset(int dx, int dy);

  friend bool operator==(const Region& a, const Region& b);

 private:
  std::vector<RECT> rects_;
};

bool RectEmpty(const RECT& r);
RECT RectIntersection(const RECT& a, const RECT& b);

}  // namespace handheld
