// The navigation bar: the top 26 pixels of the screen. It speaks for one top-level window
// of the program (the claimant, see navrule.h), shows that window's text or the text that
// SHSetNavBarText gave it, and an OK button when the window asked for one.
//
// The bar is a window of an out-of-process class: on the handheld it belongs to the shell's
// own process, so a tap on it is handled whatever loop the program waits in (the exit
// screen polls for its own window's messages only, and still gets its OK).
//
// What a window asked of the bar (its text, its OK button) is kept on that window, so it
// goes with the window.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "handheld/check.h"
#include "runtime/nomemory.h"
#include "shell/shellwin.h"
#include "user/wm.h"

namespace handheld::shell {

namespace {

// What a window of the program asked the bar to show for it.
struct NavBarRequests : user::WindowState {
  std::optional<std::u16string> text;  // SHSetNavBarText
  bool doneButton = false;             // SHInitDialog with SHIDIF_DONEBUTTON
};

const NavBarRequests* RequestsOf(HWND window) {
  user::Window* w = user::FromHandle(window, false);
  return w ? dynamic_cast<const NavBarRequests*>(w->shellState.get()) : nullptr;
}

NavBarRequests* MakeRequests(HWND window) {
  user::Window* w = user::FromHandle(window, false);
  if (!w) return nullptr;
  if (!w->shellState) w->shellState = std::make_unique<NavBarRequests>();
  return dynamic_cast<NavBarRequests*>(w->shellState.get());
}

// Set while it lives, however the scope is left.
class Flag {
 public:
  explicit Flag(bool& flag) : flag_(flag) { flag_ = true; }
  ~Flag() { flag_ = false; }
  Flag(const Flag&) = delete;
  Flag& operator=(const Flag&) = delete;

 private:
  bool& flag_;
};

struct NavBarState {
  HWND window = nullptr;
  HWND claimant = nullptr;
  NavBarView shown;
  bool okTracking = false;  // the stylus went down on the OK button
  bool okPressed = false;   // ... and is over it now
  bool creating = false;
  bool refreshing = false;
};

NavBarState& Nav() {
  static NavBarState state;
  return state;
}

NavBarView ViewFor(HWND claimant) {
  NavBarView view;
  if (!claimant || !IsWindow(claimant)) return view;
  const NavBarRequests* requests = RequestsOf(claimant);
  view.text = requests && requests->text ? *requests->text : user::WindowText(claimant);
  const DWORD exStyle = DWORD(GetWindowLongW(claimant, GWL_EXSTYLE));
  view.okButton = (exStyle & WS_EX_CAPTIONOKBTN) != 0 || (requests && requests->doneButton);
  return view;
}

void ForgetDeadBar() {
  NavBarState& nav = Nav();
  if (nav.window && !IsWindow(nav.window)) nav.window = nullptr;
}

std::vector<TopLevelInfo> TopLevels() {
  std::vector<TopLevelInfo> infos;
  for (HWND hwnd : user::TopLevelWindows()) {
    user::Window* w = user::FromHandle(hwnd, false);
    if (!w || w->destroying) continue;
    TopLevelInfo info;
    info.window = hwnd;
    info.visible = user::IsShownChain(w);
    info.rect = user::ScreenWindowRect(w);
    info.shell = IsShellWindow(hwnd);
    infos.push_back(info);
  }
  return infos;
}

void Repaint() {
  NavBarState& nav = Nav();
  if (nav.window && IsWindow(nav.window)) {
    InvalidateRect(nav.window, nullptr, FALSE);
    // In the middle of a layout change the visible regions are not settled yet; the paint
    // then comes from the queue.
    if (user::State().layoutDepth == 0) UpdateWindow(nav.window);
  }
}

bool InOkButton(POINT point) { return PtInRect(&kNavOkRect, point) != FALSE; }

POINT ClientPoint(LPARAM lParam) { return POINT{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))}; }

LRESULT OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc) DrawNavBar(dc, Nav().shown, Nav().okPressed);
  EndPaint(window, &paint);
  return 0;
}

LRESULT OnStylusDown(POINT point) {
  CancelPopup();
  NavBarState& nav = Nav();
  if (nav.shown.okButton && InOkButton(point)) {
    nav.okTracking = true;
    nav.okPressed = true;
    Repaint();
  }
  return 0;
}

LRESULT OnStylusMove(POINT point) {
  NavBarState& nav = Nav();
  if (!nav.okTracking) return 0;
  const bool over = InOkButton(point);
  if (over != nav.okPressed) {
    nav.okPressed = over;
    Repaint();
  }
  return 0;
}

// OK fires on the release over the button. The command is posted, not sent: the receiver
// usually ends itself (EndDialog, the exit screen's done flag), and it must do so from its
// own loop rather than from inside the shell's handling of the stylus.
LRESULT OnStylusUp(POINT point) {
  NavBarState& nav = Nav();
  if (!nav.okTracking) return 0;
  nav.okTracking = false;
  nav.okPressed = false;
  Repaint();
  if (InOkButton(point) && nav.shown.okButton && nav.claimant && IsWindow(nav.claimant))
    PostMessageW(nav.claimant, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  return 0;
}

// A close request that lands on the bar is meant for the program: it goes to the window the
// bar speaks for.
LRESULT OnClose() {
  HWND claimant = Nav().claimant;
  if (claimant && IsWindow(claimant)) PostMessageW(claimant, WM_CLOSE, 0, 0);
  return 0;
}

LRESULT OnDestroy(HWND window) {
  if (Nav().window == window) Nav().window = nullptr;
  return 0;
}

// Debug builds check after every refresh that the bar is unique and that it speaks for a
// live window of the program that covers the work area.
// Without the memory for its list of windows the check is left out.
void CheckInvariants() try {
#if HANDHELD_CHECKS_ON
  auto fail = [](const char* what) { InvariantFailed(__FILE__, __LINE__, "shell: %s", what); };
  int bars = 0;
  for (HWND hwnd : user::TopLevelWindows()) {
    user::Window* w = user::FromHandle(hwnd, false);
    if (w && !w->destroying && IsShellWindow(hwnd) && w->cls->outOfProcess) ++bars;
  }
  if (bars > 1) fail("more than one navigation bar");
  const HWND claimant = Nav().claimant;
  if (claimant) {
    user::Window* w = user::FromHandle(claimant, false);
    if (!w) fail("the navigation bar speaks for a dead window");
    if (IsShellWindow(claimant)) fail("the navigation bar speaks for a shell window");
    if (!CoversWorkArea(user::ScreenWindowRect(w))) fail("the navigation bar speaks for a small window");
  }
#endif
} catch (const std::bad_alloc&) {
}

LRESULT CALLBACK NavBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  switch (message) {
    case WM_PAINT:
      return OnPaint(window);
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
      return OnStylusDown(ClientPoint(lParam));
    case WM_MOUSEMOVE:
      return OnStylusMove(ClientPoint(lParam));
    case WM_LBUTTONUP:
      return OnStylusUp(ClientPoint(lParam));
    case WM_CLOSE:
      return OnClose();
    case WM_DESTROY:
      return OnDestroy(window);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(LRESULT(0));
}

}  // namespace

void RegisterNavBarClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = NavBarProc;
  wc.lpszClassName = kNavBarClassName;
  user::SystemClassOptions options;
  options.outOfProcess = true;
  options.shell = true;
  user::RegisterSystemClass(wc, options);
}

void EnsureNavBar() {
  StartShell();
  NavBarState& nav = Nav();
  if ((nav.window && IsWindow(nav.window)) || nav.creating) return;
  {
    Flag creating(nav.creating);
    nav.window = user::CreateWindowInternal(WS_EX_TOPMOST, kNavBarClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0,
                                            kNavBarWidth, kNavBarHeight, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  nav.okTracking = nav.okPressed = false;
  RefreshNavBar();
  Repaint();
}

HWND NavBarWindow() {
  HWND window = Nav().window;
  return window && IsWindow(window) ? window : nullptr;
}

void RefreshNavBar() {
  NavBarState& nav = Nav();
  if (nav.refreshing) return;
  Flag refreshing(nav.refreshing);
  ForgetDeadBar();
  const HWND claimant = ChooseNavBarClaimant(TopLevels(), GetForegroundWindow(), nav.claimant);
  if (claimant != nav.claimant) {
    nav.claimant = claimant;
    nav.okTracking = nav.okPressed = false;
  }
  const NavBarView view = ViewFor(claimant);
  if (!(view == nav.shown)) {
    nav.shown = view;
    Repaint();
  }
  CheckInvariants();
}

HWND NavBarClaimant() {
  RefreshNavBar();
  return Nav().claimant;
}

NavBarView CurrentNavBarView() {
  RefreshNavBar();
  return Nav().shown;
}

void SetNavBarTextFor(HWND window, const char16_t* text) {
  if (NavBarRequests* requests = MakeRequests(window)) {
    if (text)
      requests->text = std::u16string(text);
    else
      requests->text.reset();
  }
  RefreshNavBar();
}

void MarkDoneButton(HWND window) {
  if (NavBarRequests* requests = MakeRequests(window)) requests->doneButton = true;
  RefreshNavBar();
}

}  // namespace handheld::shell

using namespace handheld;
using namespace handheld::shell;

BOOL SHSetNavBarText(HWND window, LPCWSTR text) try {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  EnsureNavBar();
  SetNavBarTextFor(window, text);
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}
