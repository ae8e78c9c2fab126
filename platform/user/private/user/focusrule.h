// Where the foreground goes when the foreground window goes away (destroyed or hidden): a
// pure decision over the remaining top-level windows, kept apart from the window system so
// that it can be checked as a table.
#pragma once

#include <vector>

#include "handheld/types.h"

namespace handheld::user {

// A remaining top-level window as the rule sees it.
struct ForegroundCandidate {
  HWND window = nullptr;
  bool visible = false;
  bool enabled = false;
  bool shell = false;  // one of the shell's windows (the bars, their popups): never chosen
};

// topFirst: the remaining top-level windows, topmost first; previous: the window that held
// the foreground before the one that went away; owner: that window's owner.
//  1. The previous holder, when it is still there, visible and enabled.
//  2. Otherwise the owner, when it is still there and visible.
//  3. Otherwise the topmost visible window of the program, or nobody.
HWND ChooseNextForeground(const std::vector<ForegroundCandidate>& topFirst, HWND previous, HWND owner);

}  // namespace handheld::user
