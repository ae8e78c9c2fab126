// SHInitDialog's placing of a dialog, and the argument checks of the shell's calls.
#include <gtest/gtest.h>

#include "handheld/headless.h"
#include "handheld/testing.h"
#include "program.h"
#include "shell/shellwin.h"

namespace shelltest {
namespace {

// Resetting on both sides keeps windows left by an earlier test out of this one, and this one's
// out of the next, even when an assertion ends a test early.
class ShellCalls : public ::testing::Test {
 protected:
  void SetUp() override { handheld::ResetWindowSystem(); }
  void TearDown() override { handheld::ResetWindowSystem(); }
};

// GetClientRect gives a rectangle whose corner is 0,0, so the client origin is mapped to the
// screen and the rectangle moved by it. A window at 50,40 with a one-pixel border yields 51,41 as
// its corner.
RECT ClientOnScreen(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&client, origin.x, origin.y);
  return client;
}

std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

struct Placement {
  const char* name;
  DWORD style;
  DWORD flags;
  RECT client;  // on the screen afterwards
};

TEST_F(ShellCalls, InitDialogPlacesTheClientArea) {
  // The work area runs from 26 to 294 on a 240 by 320 screen. It is the client area that must fill
  // it, so the bordered and the frameless popup expect the same rectangle.
  const std::vector<Placement> cases = {
      {"bordered popup, SIZEDLG", WS_POPUP | WS_BORDER, SHIDIF_SIZEDLG, {0, 26, 240, 294}},
      {"frameless popup, SIZEDLG", WS_POPUP, SHIDIF_SIZEDLG, {0, 26, 240, 294}},
      {"the game's flags",
       WS_POPUP | WS_BORDER,
       SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG | SHIDIF_SIPDOWN,
       {0, 26, 240, 294}},
      {"full screen takes the menu bar's strip", WS_POPUP | WS_BORDER, SHIDIF_SIZEDLGFULLSCREEN, {0, 26, 240, 320}},
      {"without SIZEDLG it stays", WS_POPUP | WS_BORDER, SHIDIF_DONEBUTTON | SHIDIF_SIPDOWN, {51, 41, 149, 139}},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.name);
    HWND dialog =
        CreateWindowExW(0, u"Dialog", u"", c.style | WS_VISIBLE, 50, 40, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    SHINITDLGINFO info{SHIDIM_FLAGS, dialog, c.flags};
    EXPECT_TRUE(SHInitDialog(&info));
    const RECT got = ClientOnScreen(dialog);
    const RECT want = c.client;
    EXPECT_TRUE(EqualRect(&got, &want)) << Str(got);
    // Each row starts without the previous dialog on the screen.
    DestroyWindow(dialog);
  }
}

// A window placed in its parent's client area (no WS_CHILD, as the platform allows) still
// ends up with its client area at the screen's work area.
TEST_F(ShellCalls, InitDialogPlacesAWindowInsideAParent) {
  HWND parent =
      CreateWindowExW(0, u"Dialog", u"", WS_POPUP | WS_VISIBLE, 10, 60, 200, 200, nullptr, nullptr, nullptr, nullptr);
  // At 5,5 in a parent at 10,60, so it starts at 15,65 on the screen. If the work area's corner
  // were taken as parent coordinates, the result would land near 10,86 instead of 0,26.
  HWND inner =
      CreateWindowExW(0, u"Dialog", u"", WS_VISIBLE | WS_BORDER, 5, 5, 50, 50, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(inner, nullptr);
  SHINITDLGINFO info{SHIDIM_FLAGS, inner, SHIDIF_SIZEDLG};
  EXPECT_TRUE(SHInitDialog(&info));
  RECT got = ClientOnScreen(inner);
  RECT client{};
  GetClientRect(inner, &client);
  EXPECT_EQ(client.right, 240);
  // 294 less 26, the height between the navigation bar and the menu bar.
  EXPECT_EQ(client.bottom, 268);
  EXPECT_EQ(got.left, 0);
  EXPECT_EQ(got.top, 26);
}

TEST_F(ShellCalls, BadArgumentsFailWithTheirErrors) {
  HWND window = CreateWindowExW(0, u"Dialog", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Created and destroyed at once, which leaves a handle that was valid but no longer names a
  // window.
  HWND stale = CreateWindowExW(0, u"Dialog", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(stale);
  SHINITDLGINFO staleInfo{SHIDIM_FLAGS, stale, SHIDIF_SIZEDLG};
  struct Case {
    const char* name;
    // Stored as a function so that the call runs inside the loop, after the last error has been
    // cleared.
    std::function<BOOL()> call;
    BOOL result;
    DWORD error;
  };
  const std::vector<Case> cases = {
      {"SHInitDialog(null)", [] { return SHInitDialog(nullptr); }, FALSE, ERROR_INVALID_PARAMETER},
      {"SHInitDialog, stale window", [&] { return SHInitDialog(&staleInfo); }, FALSE, ERROR_INVALID_WINDOW_HANDLE},
      {"SHSipPreference, stale window", [&] { return SHSipPreference(stale, SIP_DOWN); }, FALSE,
       ERROR_INVALID_WINDOW_HANDLE},
      {"SHSipPreference, unknown state", [&] { return SHSipPreference(window, SIPSTATE(5)); }, FALSE,
       ERROR_INVALID_PARAMETER},
      {"SHSipPreference, SIP_DOWN", [&] { return SHSipPreference(window, SIP_DOWN); }, TRUE, 0},
      {"SHSipPreference, SIP_UP", [&] { return SHSipPreference(window, SIP_UP); }, TRUE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this an error from the previous row could pass for this one's. The successful rows
    // expect 0, so they also check that success sets no error.
    SetLastError(0);
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The input panel's preference changes nothing on the screen.
  RECT before{}, after{};
  GetWindowRect(window, &before);
  SHSipPreference(window, SIP_UP);
  GetWindowRect(window, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
}

}  // namespace
}  // namespace shelltest
