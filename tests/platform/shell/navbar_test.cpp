// The navigation bar on the headless device: which window it speaks for as windows come
// and go, its text and OK button (from its state and on the screen), and where OK goes.
#include <gtest/gtest.h>

#include <sstream>

#include "handheld/testing.h"
#include "program.h"
#include "shell/shellwin.h"

namespace shelltest {
namespace {

using handheld::HeadlessScript;
using handheld::shell::kNavOkRect;

// Integer midpoint of the button's rectangle in screen coordinates, which is what the script's
// taps and presses take.
constexpr POINT kOkCentre{(kNavOkRect.left + kNavOkRect.right) / 2, (kNavOkRect.top + kNavOkRect.bottom) / 2};

// Takes a screen rectangle with exclusive right and bottom edges and converts it to the position
// and size that CreateWindowExW wants: {30, 90, 210, 210} becomes a 180 by 120 window at (30, 90).
HWND MakeWindow(DWORD exStyle, const char16_t* title, DWORD style, RECT r) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = Program().instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = u"ShellTestWindow";
  RegisterClassW(&wc);  // fails harmlessly from the second time on
  return CreateWindowExW(exStyle, u"ShellTestWindow", title, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         nullptr, nullptr, Program().instance, nullptr);
}

// One state of the program's windows, reached by an action (and taps), and what the bar
// must show in it.
struct NavStep {
  const char* name;
  std::function<void()> action;
  // Stylus taps made after the action and before the bar is looked at; empty when the action alone
  // reaches the state.
  std::vector<POINT> taps;
  const char16_t* text;
  bool ok;
};

// All steps share one run of the program, so each starts from the windows, titles and override
// left by the one before. Inserting or reordering a step changes what the later ones must expect.
TEST(NavigationBar, FollowsTheWindowsAsTheyComeAndGo) {
  // The lambdas below capture these by reference, because a window made in one step is closed,
  // moved or hidden in a later one. They must outlive RunTestProgram, which is where the lambdas
  // run.
  HWND chooser = nullptr, exitScreen = nullptr, later = nullptr, quiet = nullptr, grows = nullptr;
  const std::vector<NavStep> steps = {
      {"start-up: the main window's text", [] {}, {}, u"Tessarine", false},
      {"after a move", [] { SHSetNavBarText(Program().main, u"1 moves"); }, {}, u"1 moves", false},
      {"New Game shows 0 moves", [] { SHSetNavBarText(Program().main, u"0 moves"); }, {}, u"0 moves", false},
      {"the chooser opens: smaller, so the claim stays",
       [&] {
         // 180 by 120 pixels cannot cover the work area {0, 26, 240, 294}, so being in front is
         // not enough to take the bar.
         chooser = MakeWindow(0, u"NewGame", WS_VISIBLE | WS_BORDER, RECT{30, 90, 210, 210});
         SetForegroundWindow(chooser);
       },
       {},
       u"0 moves",
       false},
      {"the chooser closes", [&] { DestroyWindow(chooser); }, {}, u"0 moves", false},
      {"an information screen opens with its title and OK",
       [] { PostMessageW(Program().main, WM_COMMAND, kOpenInfoScreen, 0); },
       {},
       u"Help",
       true},
      {"its OK closes it and the main window's text is back", [] {}, {kOkCentre}, u"0 moves", false},
      {"a window with WS_EX_CAPTIONOKBTN over the work area",
       [&] {
         // Exactly the work area, the smallest rectangle that still covers it.
         exitScreen = MakeWindow(WS_EX_CAPTIONOKBTN, u"Lanternworks Presents:", WS_VISIBLE, RECT{0, 26, 240, 294});
         SetForegroundWindow(exitScreen);
       },
       {},
       u"Lanternworks Presents:",
       true},
      {"it goes", [&] { DestroyWindow(exitScreen); }, {}, u"0 moves", false},
      {"a covering window without OK",
       [&] {
         // The bottom edge is one pixel past the work area; covering needs only that the area lies
         // inside the window.
         later = MakeWindow(0, u"Select", WS_VISIBLE | WS_BORDER, RECT{0, 26, 240, 295});
         SetForegroundWindow(later);
       },
       {},
       u"Select",
       false},
      {"OK set later with SetWindowLongW",
       [&] { SetWindowLongW(later, GWL_EXSTYLE, LONG(WS_EX_CAPTIONOKBTN)); },
       {},
       u"Select",
       true},
      {"its own text is read live", [&] { SetWindowTextW(later, u"Select picture"); }, {}, u"Select picture", true},
      {"hidden: the claim passes down", [&] { ShowWindow(later, SW_HIDE); }, {}, u"0 moves", false},
      {"a covering window shown without activation leaves the claim",
       [&] {
         // Created without WS_VISIBLE and shown with SW_SHOWNA, so it covers the work area without
         // becoming the foreground window. It stays open, and the last step relies on it as the
         // topmost covering window once "Grows" shrinks, since "Select picture" is hidden by then.
         quiet = MakeWindow(0, u"Quiet", 0, RECT{0, 26, 240, 294});
         ShowWindow(quiet, SW_SHOWNA);
       },
       {},
       u"0 moves",
       false},
      {"the override wins over the window text",
       [] { SetWindowTextW(Program().main, u"Renamed"); },
       {},
       u"0 moves",
       false},
      {"a null text gives the window text back",
       [] { SHSetNavBarText(Program().main, nullptr); },
       {},
       u"Renamed",
       false},
      {"a small window in front leaves the claim",
       [&] {
         // Starts at the chooser's size. The next step makes it 240 by 268 at (0, 26), so its
         // bottom becomes 26 + 268 = 294 and it covers the work area.
         grows = MakeWindow(0, u"Grows", WS_VISIBLE, RECT{30, 90, 210, 210});
         SetForegroundWindow(grows);
       },
       {},
       u"Renamed",
       false},
      {"moved over the work area, it claims", [&] { MoveWindow(grows, 0, 26, 240, 268, TRUE); }, {}, u"Grows", false},
      {"moved off again, the claim passes to the topmost covering window",
       [&] { SetWindowPos(grows, nullptr, 30, 90, 180, 120, SWP_NOZORDER | SWP_NOACTIVATE); },
       {},
       u"Quiet",
       false},
  };

  // Given its full size before the script is built, so each look writes to its own slot by index
  // and nothing is reallocated while the closures hold a reference to it.
  std::vector<NavBarSeen> seen(steps.size());
  HeadlessScript script;
  // This only queues the work: for each step the action, then its taps, then the look at the bar.
  // Nothing runs until RunTestProgram.
  for (size_t i = 0; i < steps.size(); ++i) {
    script.Call(steps[i].action);
    for (POINT tap : steps[i].taps) script.Tap(tap.x, tap.y);
    const handheld::shell::NavBarView want{steps[i].text, steps[i].ok};
    // The index and the wanted view are captured by value because both are gone or changed by the
    // time the look is made.
    script.Call([&seen, i, want] { seen[i] = SeeNavBar(want); });
  }
  RunTestProgram(script);

  // Every step goes into the report, with "!!" on those that differ, because a wrong claim often
  // starts in an earlier step than the one where it is noticed.
  std::ostringstream dump;
  bool same = true;
  for (size_t i = 0; i < steps.size(); ++i) {
    // The final true demands that the pixels on the screen match the wanted view too, not just the
    // bar's state.
    const NavBarSeen want{steps[i].text, steps[i].ok, true};
    const bool match = seen[i] == want;
    same &= match;
    dump << (match ? "   " : "!! ") << steps[i].name << "\n      want " << Describe(want) << "\n      got  "
         << Describe(seen[i]) << "\n";
  }
  EXPECT_TRUE(same) << dump.str();
  // Only one step opens an information screen, and the tap on OK in the next step closes it.
  EXPECT_EQ(Program().infoScreensClosed, 1);
}

// The information screen's client area is exactly the work area, whatever its frame.
TEST(NavigationBar, SizedDialogCoversTheWorkAreaExactly) {
  HeadlessScript script;
  script.Call([] { PostMessageW(Program().main, WM_COMMAND, kOpenInfoScreen, 0); });
  // The rectangle was already recorded when the dialog was initialised; the tap only ends the
  // dialog through its OK.
  script.Tap(kOkCentre.x, kOkCentre.y);
  RunTestProgram(script);
  // The strip between the two bars: 240 wide, from y = 26 to y = 294. The dialog has a border, so
  // its window rectangle has to be larger than this for the client area to match.
  const RECT want{0, 26, 240, 294};
  EXPECT_TRUE(EqualRect(&Program().infoClientOnScreen, &want))
      << Program().infoClientOnScreen.left << "," << Program().infoClientOnScreen.top << ","
      << Program().infoClientOnScreen.right << "," << Program().infoClientOnScreen.bottom;
  EXPECT_EQ(Program().infoScreensClosed, 1);
}

// A dialog initialised without SHIDIF_DONEBUTTON has no OK: a tap there does nothing.
TEST(NavigationBar, NoOkButtonWithoutDoneButton) {
  NavBarSeen during;
  HeadlessScript script;
  // The flags have to be set from inside the script: RunTestProgram replaces the whole TestProgram
  // before it starts, so a value set before that call would be lost.
  script.Call([] {
    // Set before the command is posted, because the dialog procedure reads the flags while it
    // handles WM_INITDIALOG.
    Program().infoFlags = SHIDIF_SIZEDLG;
    PostMessageW(Program().main, WM_COMMAND, kOpenInfoScreen, 0);
  });
  script.Tap(kOkCentre.x, kOkCentre.y);
  // Looked at after the tap: the title is still "Help", which shows that the dialog stayed open.
  script.Call([&] { during = SeeNavBar({u"Help", false}); });
  RunTestProgram(script);
  // Comparing the descriptions instead of the structs makes a failure print readable text.
  EXPECT_EQ(Describe(during), Describe(NavBarSeen{u"Help", false, true}));
  // Closed only by the script's end, not by the tap.
  EXPECT_EQ(Program().infoScreensClosed, 1);
}

// A program whose windows were made, retitled, moved and brought forward before its first
// shell call: the bar speaks for them from its first paint.
int WINAPI LateShellWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  // Small and without OK at first, so title, style and position each have to be picked up from
  // changes made before the bar exists.
  HWND early = MakeWindow(0, u"Early", WS_VISIBLE, RECT{30, 90, 210, 210});
  SetForegroundWindow(early);
  SetWindowTextW(early, u"Early bird");
  SetWindowLongW(early, GWL_EXSTYLE, LONG(WS_EX_CAPTIONOKBTN));
  MoveWindow(early, 0, 26, 240, 268, TRUE);
  SHSipPreference(early, SIP_DOWN);  // the first shell call
  (void)instance;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
  return 0;
}

// Calls RunHeadless directly since this program has its own entry point; RunTestProgram would
// start TestWinMain, which makes shell calls of its own during start-up.
TEST(NavigationBar, FollowsWindowsMadeBeforeTheFirstShellCall) {
  NavBarSeen seen;
  HeadlessScript script;
  script.Call([&] { seen = SeeNavBar({u"Early bird", true}); });
  handheld::RunHeadless(LateShellWinMain, TestResources(), handheld::HeadlessOptions{}, script.Actions());
  EXPECT_EQ(Describe(seen), Describe(NavBarSeen{u"Early bird", true, true}));
}

// The exit screen's loop polls for its own window only; OK reaches it all the same.
struct PollingScreen {
  HWND window = nullptr;
  // Ends the polling loop; set by IDOK and by WM_CLOSE alike.
  bool done = false;
  // Whole wParam values, so the comparison covers the high word as well as the command id.
  std::vector<WPARAM> commands;
  // Set by WM_CLOSE alone, which tells a run ended by shutdown from one ended by OK.
  bool closed = false;
};
// Shared by the window procedure, the entry point and the tests. Each test assigns a fresh
// PollingScreen before a run, or the done flag of the previous run would end the loop at once.
PollingScreen g_screen;

// Both handled messages only set flags. The window is left alive for PollingWinMain to destroy
// after its loop, so WM_CLOSE must not reach DefWindowProcW, which would destroy it here.
LRESULT CALLBACK PollingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      g_screen.commands.push_back(wParam);
      if (LOWORD(wParam) == IDOK) g_screen.done = true;
      return 1;
    case WM_CLOSE:
      g_screen.closed = g_screen.done = true;
      return 1;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

int WINAPI PollingWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PollingProc;
  wc.hInstance = instance;
  wc.lpszClassName = u"PollingClass";
  RegisterClassW(&wc);
  g_screen.window = CreateWindowExW(WS_EX_CAPTIONOKBTN, u"PollingClass", u"Lanternworks Presents:", WS_VISIBLE, 0, 26,
                                    240, 268, nullptr, nullptr, instance, nullptr);
  SHSipPreference(g_screen.window, SIP_DOWN);
  SetForegroundWindow(g_screen.window);
  MSG msg;
  while (!g_screen.done) {
    // The window filter means messages for other windows, such as the bar's own, are not fetched
    // by this loop. The OK press therefore has to arrive as a message for this window.
    if (PeekMessageW(&msg, g_screen.window, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  DestroyWindow(g_screen.window);
  // A value other than 0, so the test can tell a normal return from a run that the script's end
  // cut short.
  return 7;
}

struct OkStroke {
  const char* name;
  std::vector<handheld::ScriptAction> actions;
  std::vector<WPARAM> commands;  // what the screen receives
  // True when no OK arrives, so that the script's end closes the screen and the run's result is 0.
  bool closedByShutdown;
};

handheld::ScriptAction Action(handheld::ScriptActionKind kind, int x, int y) {
  handheld::ScriptAction a;
  a.kind = kind;
  a.x = x;
  a.y = y;
  return a;
}

// Each stroke gets its own run. Only where the stylus goes down and where it comes up decide the
// outcome: both must be on OK, while leaving and returning in between does no harm.
TEST(NavigationBar, OkReachesAPollingScreen) {
  using K = handheld::ScriptActionKind;
  const std::vector<OkStroke> strokes = {
      {"tap on OK", {Action(K::Tap, kOkCentre.x, kOkCentre.y)}, {MAKEWPARAM(IDOK, 0)}, false},
      {"press on OK, release beside it",
       {Action(K::Press, kOkCentre.x, kOkCentre.y), Action(K::Move, 150, 13), Action(K::Release, 150, 13)},
       {},
       true},
      {"press beside OK, release on it",
       {Action(K::Press, 150, 13), Action(K::Move, kOkCentre.x, kOkCentre.y),
        Action(K::Release, kOkCentre.x, kOkCentre.y)},
       {},
       true},
      {"out and back onto OK before the release",
       {Action(K::Press, kOkCentre.x, kOkCentre.y), Action(K::Move, 100, 100),
        Action(K::Move, kOkCentre.x, kOkCentre.y), Action(K::Release, kOkCentre.x, kOkCentre.y)},
       {MAKEWPARAM(IDOK, 0)},
       false},
      {"a tap on the screen itself", {Action(K::Tap, 120, 150)}, {}, true},
  };
  for (const OkStroke& stroke : strokes) {
    SCOPED_TRACE(stroke.name);
    // Clears the commands and flags of the previous stroke.
    g_screen = PollingScreen();
    handheld::HeadlessOptions options;
    // The run's result is the program's, or 0 when the script ran out first.
    EXPECT_EQ(handheld::RunHeadless(PollingWinMain, TestResources(), options, stroke.actions),
              stroke.closedByShutdown ? 0 : 7);
    EXPECT_EQ(g_screen.commands, stroke.commands);
    EXPECT_EQ(g_screen.closed, stroke.closedByShutdown);
  }
}

TEST(NavigationBar, PressedOkIsDrawnPressed) {
  COLORREF inside = 0, released = 0;
  g_screen = PollingScreen();
  handheld::HeadlessScript script;
  // Press, move and release are separate actions, so the pixel can be read while the stylus is
  // still down.
  script.Press(kOkCentre.x, kOkCentre.y);
  // Three pixels in from the button's top left corner, where the pressed button shows the text
  // colour as its fill.
  script.Call([&] { inside = handheld::ScreenPixel(kNavOkRect.left + 3, kNavOkRect.top + 3); });
  // Still held down but off the button, so it must be drawn unpressed again.
  script.Move(100, 13);
  script.Call([&] { released = handheld::ScreenPixel(kNavOkRect.left + 3, kNavOkRect.top + 3); });
  script.Release(100, 13);
  handheld::RunHeadless(PollingWinMain, TestResources(), handheld::HeadlessOptions{}, script.Actions());
  EXPECT_EQ(inside, handheld::shell::kNavTextColour);
  EXPECT_NE(released, handheld::shell::kNavTextColour);
}

TEST(NavigationBar, SetNavBarTextNeedsAWindow) {
  // No program runs here; the window system is used directly and is reset before and after, so no
  // window passes between this test and others.
  handheld::ResetWindowSystem();
  // Cleared before each call, so the code checked afterwards can only come from that call.
  SetLastError(0);
  EXPECT_FALSE(SHSetNavBarText(nullptr, u"x"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  HWND window = CreateWindowExW(0, u"Dialog", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // The handle is now non-null but no longer names a window, the second way a handle can be
  // invalid.
  DestroyWindow(window);
  SetLastError(0);
  EXPECT_FALSE(SHSetNavBarText(window, u"stale"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  handheld::ResetWindowSystem();
}

}  // namespace
}  // namespace shelltest
