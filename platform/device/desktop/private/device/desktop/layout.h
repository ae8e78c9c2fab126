// Where the 240 x 320 screen goes in the desktop window: the decisions of the desktop device
// that need no window system.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "device/options.h"
#include "handheld/screen.h"

namespace handheld::desktop {

using handheld::kMaxZoom;
using handheld::kScreenHeight;
using handheld::kScreenWidth;

// The zoom a window opens with: the largest whole number at which the screen takes at most
// 85% of the display's usable area in both directions, and never less than 1.
inline int DefaultZoom(int usableWidth, int usableHeight) {
  int zoom = 1;
  while (zoom < kMaxZoom && (zoom + 1) * kScreenHeight * 100 <= usableHeight * 85 &&
         (zoom + 1) * kScreenWidth * 100 <= usableWidth * 85)
    ++zoom;
  return zoom;
}

// The screen scaled by the largest whole number that fits the output, centred. A window
// smaller than the screen still shows it at zoom 1, cut at the edges.
struct ScreenLayout {
  int zoom = 1;
  int x = 0;  // the screen's top-left corner in output pixels
  int y = 0;
};

inline ScreenLayout LayoutFor(int outputWidth, int outputHeight) {
  ScreenLayout layout;
  layout.zoom = std::max(1, std::min(outputWidth / kScreenWidth, outputHeight / kScreenHeight));
  layout.x = (outputWidth - kScreenWidth * layout.zoom) / 2;
  layout.y = (outputHeight - kScreenHeight * layout.zoom) / 2;
  return layout;
}

// An output position in screen pixels. The result lies outside the screen for a position
// in the margins or outside the window, which a drag in progress still reports.
inline void OutputToScreen(const ScreenLayout& layout, double outputX, double outputY, int& screenX, int& screenY) {
  screenX = static_cast<int>(std::floor((outputX - layout.x) / layout.zoom));
  screenY = static_cast<int>(std::floor((outputY - layout.y) / layout.zoom));
}

inline bool OnScreen(int screenX, int screenY) {
  return screenX >= 0 && screenY >= 0 && screenX < kScreenWidth && screenY < kScreenHeight;
}

// A turn of the mouse wheel as the device hands it on: notches down (negative: up), or
// sideways, right positive. verticalDown and right are the wheel's two axes with down and
// right positive; Shift turns the vertical axis sideways. A turn on both axes at once (a
// trackpad) goes the way it went further.
struct WheelTurn {
  int notches = 0;
  bool horizontal = false;
};

inline WheelTurn WheelTurnFor(int verticalDown, int right, bool shift) {
  if (std::abs(right) > std::abs(verticalDown)) return WheelTurn{right, true};
  return WheelTurn{verticalDown, shift};
}

}  // namespace handheld::desktop
