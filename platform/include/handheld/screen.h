// The screen's fixed layout: a 240 x 320 screen with the navigation bar across the top and
// the menu bar across the bottom. Programs place their windows in the work area between
// the two bars.
#pragma once

#include "handheld/types.h"

#define SHELL_SCREEN_WIDTH 240
#define SHELL_SCREEN_HEIGHT 320
#define SHELL_NAVBAR_HEIGHT 26
#define SHELL_MENUBAR_HEIGHT 26

namespace handheld {

constexpr int kScreenWidth = SHELL_SCREEN_WIDTH;
constexpr int kScreenHeight = SHELL_SCREEN_HEIGHT;
constexpr int kNavBarHeight = SHELL_NAVBAR_HEIGHT;
constexpr int kMenuBarHeight = SHELL_MENUBAR_HEIGHT;
// The area below the navigation bar and above the menu bar, in screen coordinates:
// (0, 26)-(240, 294).
constexpr RECT kWorkArea{0, kNavBarHeight, kScreenWidth, kScreenHeight - kMenuBarHeight};

}  // namespace handheld
