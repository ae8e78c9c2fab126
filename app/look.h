// What the game's screens share: the area each of them fills, which is the main window's
// client area below the navigation bar and which the board covers exactly, and the two
// colours the screens are painted in.
#pragma once

#include "handheld/handheld.h"

constexpr int kBoardWidth = 240;
constexpr int kBoardHeight = 268;
constexpr RECT kBoardRect = {0, 0, kBoardWidth, kBoardHeight};
static_assert(kBoardWidth == handheld::kWorkArea.right - handheld::kWorkArea.left &&
                  kBoardHeight == handheld::kWorkArea.bottom - handheld::kWorkArea.top,
              "the main window fills the work area");

constexpr COLORREF kGameOrange = RGB(255, 128, 64);
constexpr COLORREF kGameWhite = RGB(255, 255, 255);
