// The web device's decisions that need no browser: the pixels a present sends and the
// clock. The device (web_device.cpp) applies them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "device/device.h"
#include "handheld/screen.h"
#include "handheld/types.h"

namespace handheld::web {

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
// clock (a test's URL asks for one) it is the headless device's clock, ClockDevice: it
// starts at the given value and moves only when the program sleeps or waits for a sound,
// so that a scripted sequence deals exactly as it does there.
class Clock {
 public:
  Clock(uint32_t offsetMs, bool fixed) : offsetMs_(offsetMs), fixed_(fixed) { fixedClock_.SetClock(offsetMs); }

  uint32_t Now(double pageMs) {
    return fixed_ ? fixedClock_.TickCountMs() : offsetMs_ + uint32_t(uint64_t(pageMs < 0 ? 0 : pageMs));
  }
  bool Fixed() const { return fixed_; }
  // A sleep or a waited sound; only the fixed clock counts it, the real one sees it pass.
  void Advance(uint32_t ms) {
    if (fixed_) fixedClock_.AdvanceClock(ms);
  }

 private:
  uint32_t offsetMs_;
  bool fixed_;
  ClockDevice fixedClock_;
};

}  // namespace handheld::web
