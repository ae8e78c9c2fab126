// What the window manager offers the rest of the platform: the listener that the shell's
// navigation bar follows, and out-of-process (shell) windows that get their input and
// paints whatever loop the program is in.
#include "support.h"

namespace handheld::usertest {
namespace {

using WmTest = UserTest;

std::vector<std::pair<user::WmEvent, HWND>> g_events;
int g_shellPaints = 0;
std::vector<UINT> g_shellInput;

LRESULT CALLBACK ShellProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) ++g_shellPaints;
  if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) {
    g_shellInput.push_back(m);
    // The OK button: the shell tells the program's foreground window.
    if (m == WM_LBUTTONUP) SendMessageW(GetForegroundWindow(), WM_COMMAND, IDOK, 0);
  }
  return DefWindowProcW(hwnd, m, w, l);
}

HWND MakeShellWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ShellProc;
  wc.lpszClassName = u"TestShellBar";
  if (!user::FindClass(wc.lpszClassName)) {
    user::SystemClassOptions options;
    options.outOfProcess = true;
    user::RegisterSystemClass(wc, options);
  }
  return user::CreateWindowInternal(WS_EX_TOPMOST, u"TestShellBar", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 26, nullptr,
                                    nullptr, nullptr, nullptr, nullptr);
}

TEST_F(WmTest, ListenersHearOfTopLevelChanges) {
  g_events.clear();
  int id = user::AddListener([](user::WmEvent e, HWND h) { g_events.push_back({e, h}); });
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
  HWND board = MakeWindow(u"board", RGB(0, 0, 0), 0, 0, 240, 268, WS_VISIBLE, main);
  SetWindowTextW(board, u"not top-level");
  SetForegroundWindow(main);
  SetWindowTextW(main, u"Help");
  SetWindowLongW(main, GWL_EXSTYLE, LONG(WS_EX_CAPTIONOKBTN));
  MoveWindow(main, 0, 26, 240, 269, TRUE);
  MoveWindow(main, 0, 26, 240, 269, TRUE);  // where it is already: nothing to hear
  MoveWindow(board, 5, 5, 10, 10, TRUE);    // a child: not heard
  SetWindowPos(main, nullptr, 0, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);  // moved only
  DestroyWindow(main);
  user::RemoveListener(id);
  MakeWindow(u"unheard", RGB(0, 0, 0), 0, 0, 1, 1);
  using E = user::WmEvent;
  std::vector<std::pair<E, HWND>> expected = {
      {E::Created, main}, {E::Shown, main}, {E::ZOrder, main}, {E::Foreground, main}, {E::Text, main},
      {E::Style, main},   {E::Moved, main}, {E::Moved, main},  {E::Destroyed, main},  {E::Foreground, nullptr}};
  EXPECT_EQ(g_events, expected);
}

// The shell's bars lie above the program's windows; when the foreground window goes, the
// foreground passes to the program's window below them, never to a bar.
TEST_F(WmTest, ForegroundPassesOverTheShellsWindows) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"TestMenuBar";
  if (!user::FindClass(wc.lpszClassName)) {
    user::SystemClassOptions options;
    options.shell = true;
    user::RegisterSystemClass(wc, options);
  }
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
  HWND bar = user::CreateWindowInternal(0, u"TestMenuBar", u"", WS_POPUP | WS_VISIBLE, 0, 294, 240, 26, nullptr, main,
                                        nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  HWND chooser = MakeWindow(u"chooser", RGB(0, 0, 0), 30, 90, 180, 120);
  SetForegroundWindow(bar);  // the bar asked for itself, as a tap on it may
  SetForegroundWindow(chooser);
  ASSERT_EQ(user::TopLevelWindows(), (std::vector<HWND>{chooser, bar, main}));
  DestroyWindow(chooser);
  EXPECT_EQ(GetForegroundWindow(), main);
  HWND small = MakeWindow(u"small", RGB(0, 0, 0), 30, 90, 180, 120);
  SetForegroundWindow(small);
  ShowWindow(small, SW_HIDE);
  EXPECT_EQ(GetForegroundWindow(), main) << "hiding passes the foreground on the same way";
}

TEST_F(WmTest, TopLevelWindowsAreListedInZOrder) {
  HWND a = MakeWindow(u"a", RGB(0, 0, 0), 0, 0, 1, 1);
  HWND b = MakeWindow(u"b", RGB(0, 0, 0), 0, 0, 1, 1);
  HWND top = MakeWindow(u"top", RGB(0, 0, 0), 0, 0, 1, 1, WS_VISIBLE, nullptr, WS_EX_TOPMOST);
  EXPECT_EQ(user::TopLevelWindows(), (std::vector<HWND>{top, b, a}));
  SetForegroundWindow(a);
  EXPECT_EQ(user::TopLevelWindows(), (std::vector<HWND>{top, a, b}));
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  EXPECT_EQ(user::TopLevelWindows(), (std::vector<HWND>{top, b, a}));
}

TEST_F(WmTest, ShellWindowsTakeInputAndPaintsWhateverWindowTheLoopFiltersOn) {
  g_shellPaints = 0;
  g_shellInput.clear();
  bool ok = false;
  recorder.handler = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_COMMAND && w == IDOK) ok = true;
    return std::nullopt;
  };
  HWND screen = MakeWindow(u"screen", RGB(0, 0, 0), 0, 26, 240, 268);
  SetForegroundWindow(screen);
  HWND bar = MakeShellWindow();
  ASSERT_NE(bar, nullptr);
  Script(HeadlessScript().Tap(220, 10));
  // The exit screen's loop: PeekMessageW for its own window only.
  for (int i = 0; i < 10 && !ok; ++i) {
    MSG m;
    if (PeekMessageW(&m, screen, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  EXPECT_TRUE(ok) << "the bar's OK reached the polling window";
  EXPECT_EQ(g_shellInput, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_GE(g_shellPaints, 1) << "the bar painted although the loop filters on another window";
  EXPECT_EQ(GetForegroundWindow(), screen) << "a shell window does not take the foreground";
}

}  // namespace
}  // namespace handheld::usertest
