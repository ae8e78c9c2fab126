// Where the device's close request goes: a pure decision over the top-level windows, kept
// apart from the window system so that it can be checked as a table.
//
// The close request means "leave the program". On the handheld the program's main screen is
// the window that covers the area between the navigation bar and the menu bar, and the
// program's exit sequence runs from that window's WM_CLOSE; a small window in front (a
// chooser), a dialog (which turns WM_CLOSE into IDCANCEL) or a shell window must not take
// it. So the request goes to a covering window of the program.
#pragma once

#include <cstdint>
#include <vector>

#include "handheld/screen.h"
#include "handheld/types.h"

namespace handheld::user {

// A top-level window as the rule sees it.
struct CloseWindowInfo {
  HWND window = nullptr;
  bool visible = false;
  bool owned = false;          // it has an owner window
  bool dialog = false;         // a dialog made by DialogBoxIndirectParamW
  bool shell = false;          // one of the shell's windows: never the target
  RECT rect{};                 // on the screen, frame included
  uint64_t createdSerial = 0;  // creation order: the smaller, the older
};

struct CloseDecision {
  HWND target = nullptr;  // the window that is posted WM_CLOSE
  bool shutdown = false;  // no window of the program is left: the request ends the run
  bool operator==(const CloseDecision&) const = default;
};

// A window that may take the close request on its own merits: the program's, visible,
// unowned, not a dialog, covering the work area.
bool IsCloseCandidate(const CloseWindowInfo& info);

// topFirst: the top-level windows in z-order, topmost first; foreground: the foreground
// window (a top-level window, or null).
//  1. The foreground window, when it is a candidate.
//  2. Otherwise the oldest candidate.
//  3. With no candidate, the foreground window when it is the program's.
//  4. Otherwise the topmost visible window of the program, then the topmost of any.
//  5. With no window of the program at all, a shutdown.
CloseDecision ChooseCloseTarget(const std::vector<CloseWindowInfo>& topFirst, HWND foreground);

}  // namespace handheld::user
