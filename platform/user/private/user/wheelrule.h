// Where the desktop's mouse wheel scrolls, and with what: a pure decision over the window
// under the pointer and its ancestors, kept apart from the window system so that it can be
// checked as a table. The handheld had no wheel; the desktop device turns each notch into
// the line messages that a tap on a scroll bar's arrow gives.
#pragma once

#include <vector>

#include "handheld/user.h"

namespace handheld::user {

constexpr int kWheelLinesPerNotch = 3;

// A window on the way from the one under the pointer up to its top-level window.
struct WheelCandidate {
  HWND window = nullptr;
  DWORD style = 0;
};

// What the wheel does: `lines` messages `message` with the request `code` for `target`;
// no target when nothing scrolls.
struct WheelScroll {
  HWND target = nullptr;
  UINT message = 0;
  WPARAM code = 0;
  int lines = 0;
};

// underFirst: the window under the pointer, then each parent in turn. notches: positive
// down (or right), negative up (or left). horizontal: the wheel scrolls sideways (Shift).
// The target is the nearest window that has the scroll bar of that direction, provided
// neither it nor any window above it is disabled.
WheelScroll ChooseWheelScroll(const std::vector<WheelCandidate>& underFirst, int notches, bool horizontal);

}  // namespace handheld::user
