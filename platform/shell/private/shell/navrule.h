// Which window the navigation bar speaks for, and what it then shows. Pure decisions, kept
// apart from the windows so that they can be checked as tables.
#pragma once

#include <string>
#include <vector>

#include "handheld/screen.h"
#include "handheld/types.h"

namespace handheld::shell {

// The work area (handheld/screen.h) is the area below the navigation bar and above the
// menu bar.
using handheld::kWorkArea;

// A top-level window as the rule sees it.
struct TopLevelInfo {
  HWND window = nullptr;
  bool visible = false;
  RECT rect{};         // the window's rectangle on the screen, frame included
  bool shell = false;  // one of the shell's own windows: never a claimant
};

bool CoversWorkArea(const RECT& rect);

// The new claimant, given the top-level windows topmost first, the foreground window and
// the current claimant. The foreground window claims the bar when it covers the work area;
// a smaller foreground window leaves the claim where it was, as long as that window is
// still there, visible and covering. Otherwise the claim passes to the topmost visible
// window that covers the area, or to nobody.
HWND ChooseNavBarClaimant(const std::vector<TopLevelInfo>& topFirst, HWND foreground, HWND current);

// What the bar shows for its claimant.
struct NavBarView {
  std::u16string text;
  bool okButton = false;
  bool operator==(const NavBarView&) const = default;
};

}  // namespace handheld::shell
