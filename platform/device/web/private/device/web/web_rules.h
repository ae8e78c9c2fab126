// The web device's decisions that need no browser: which rectangles a present sends and
// their pixels, and the clock. The device (web_device.cpp) applies them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "handheld/types.h"

namespace handheld::web {

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;

// The rectangles that changed since the last present. Overlapping or touching rectangles
// merge, so that no pixel is sent twice; past kMaxRects the list becomes its bounding box,
// since many small uploads cost more than one larger one.
class DirtyRects {
 public:
  static constexpr size_t kMaxRects = 8;

  void Add(RECT r) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, kScreenWidth);
    r.bottom = std::min<LONG>(r.bottom, kScreenHeight);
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
      RECT all = rects_[0];
      for (const RECT& each : rects_) all = Union(all, each);
      rects_.assign(1, all);
    }
  }
  void Everything() { rects_.assign(1, RECT{0, 0, kScreenWidth, kScreenHeight}); }
  bool Empty() const { return rects_.empty(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  void Clear() { rects_.clear(); }

 private:
  static bool Meet(const RECT& a, const RECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
  }
  static RECT Union(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
  }
  std::vector<RECT> rects_;
};

// The canvas's pixels for a rectangle of the screen: COLORREF 0x00BBGGRR is R, G, B, 0 in
// memory, the canvas's order with a clear alpha, which becomes opaque. Both are 240 x 320.
inline void ToCanvasPixels(const uint32_t* screen, uint32_t* canvas, const RECT& r) {
  for (LONG y = r.top; y < r.bottom; ++y) {
    const uint32_t* from = screen + y * kScreenWidth;
    uint32_t* to = canvas + y * kScreenWidth;
    for (LONG x = r.left; x < r.right; ++x) to[x] = from[x] | 0xFF000000u;
  }
}

// GetTickCount on the page. Played normally it is the milliseconds since the page started
// plus an offset drawn at random, so that the first deal differs per visit. With a fixed
// clock (a test's URL asks for one) it behaves as the headless device's clock does: it
// starts at the given value and moves only when the program sleeps or waits for a sound,
// so that a scripted sequence deals exactly as it does there.
class Clock {
 public:
  Clock(uint32_t offsetMs, bool fixed) : offsetMs_(offsetMs), fixed_(fixed) {}

  uint32_t Now(double pageMs) const {
    return fixed_ ? offsetMs_ + advancedMs_ : offsetMs_ + uint32_t(uint64_t(pageMs < 0 ? 0 : pageMs));
  }
  bool Fixed() const { return fixed_; }
  // A sleep or a waited sound; only the fixed clock counts it, the real one sees it pass.
  void Advance(uint32_t ms) {
    if (fixed_) advancedMs_ += ms;
  }

 private:
  uint32_t offsetMs_;
  bool fixed_;
  uint32_t advancedMs_ = 0;
};

}  // namespace handheld::web
