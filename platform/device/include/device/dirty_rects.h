// What changed on the screen since a device last presented it: the one record that every
// device that shows the screen keeps (the desktop window, the page's canvas), filled from
// Device::ScreenChanged and emptied by the present.
#pragma once

#include <cstddef>
#include <vector>

#include "handheld/screen.h"
#include "handheld/types.h"

namespace handheld {

// The rectangles that changed, in screen pixels, clipped to the screen. Overlapping or
// touching rectangles merge, so that no pixel is sent twice; past kMaxRects the list
// becomes its bounding box, since many small uploads cost more than one larger one.
class DirtyRects {
 public:
  static constexpr size_t kMaxRects = 8;

  void Add(RECT rect);
  // The whole screen.
  void Everything() { rects_.assign(1, RECT{0, 0, kScreenWidth, kScreenHeight}); }
  bool Empty() const { return rects_.empty(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  void Clear() { rects_.clear(); }

 private:
  std::vector<RECT> rects_;
};

}  // namespace handheld
