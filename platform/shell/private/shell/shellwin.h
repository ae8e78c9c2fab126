// The shell's windows as the rest of platform/shell sees them: the class names, the
// navigation bar's state and the popup menu's tracking.
#pragma once

#include <string>
#include <vector>

#include "handheld/handheld.h"
#include "shell/look.h"
#include "shell/navrule.h"

namespace handheld::shell {

inline constexpr char16_t kNavBarClassName[] = u"NavigationBar";
inline constexpr char16_t kMenuBarClassName[] = u"MenuBar";
inline constexpr char16_t kPopupClassName[] = u"PopupMenu";

// Registers the shell's classes and starts following the window manager. Every shell call
// runs it; it is cheap after the first time.
void StartShell();
// Makes the navigation bar if it is not on the screen. Every shell call does, so a program
// that makes its menu bar before its first paint has the bar from that paint on.
void EnsureNavBar();
HWND NavBarWindow();
bool IsShellWindow(HWND window);

// The navigation bar's claimant and what it shows.
void RefreshNavBar();
HWND NavBarClaimant();
NavBarView CurrentNavBarView();
void SetNavBarTextFor(HWND window, const char16_t* text);  // null: back to the window text
void MarkDoneButton(HWND window);

// Class registration, one per window file.
void RegisterNavBarClass();
void RegisterMenuBarClass();
void RegisterPopupClass();

// A popup menu's entry.
struct PopupEntry {
  std::u16string text;
  UINT command = 0;
  bool separator = false;
  bool enabled = true;
};

// Runs a popup menu above the menu bar until an entry is chosen or the popup is dismissed.
// Returns the chosen command, or 0. When the stylus goes down on another drop-down button
// of the same bar, switchTo receives that button's index (otherwise -1). The caller's
// stylus press is the one that opened the popup: its release does not close it.
struct PopupOutcome {
  UINT command = 0;
  int switchTo = -1;
};
PopupOutcome TrackPopup(HWND bar, const std::vector<PopupEntry>& entries, int anchorX,
                        const std::vector<RECT>& barButtons, int openedBy);
// Closes the open popup, if any, choosing nothing (a tap on the navigation bar does so).
void CancelPopup();
HWND ActivePopupWindow();

// Decodes a stylus message's lParam (16-bit signed client coordinates) to the screen.
POINT StylusScreenPoint(HWND window, LPARAM lParam);

}  // namespace handheld::shell
