// Stylus input and close requests: device events become messages for the program's
// windows.
//
// A press goes to the deepest visible window under the stylus, unless that window or one
// of its ancestors is disabled (a window under a running modal dialog has a disabled
// owner), in which case the event is dropped. From the press to the release the pressed
// window holds an implicit capture and receives every move and the release, wherever the
// stylus is. Positions are in the target's client coordinates, each wrapped to 16 bits:
// a point above the window arrives with a y near 65535.
//
// A press on a window of the program outside the foreground window first makes that
// window's top-level window the foreground window (BringForward), the navigation bar
// following it, and changes no z-order: a window comes to the top only when the program
// raises it, or by the platform's own rules for dialogs and menus. So the chooser, say,
// stays drawn over the board while the board under it is played.
//
// The desktop's mouse wheel becomes scroll line messages for the window that
// ChooseWheelScroll picks under the pointer; nothing is activated or captured by it.
//
// A close request goes to the program's main screen, chosen by ChooseCloseTarget.
#include "device/device.h"
#include "handheld/runtime.h"
#include "user/closerule.h"
#include "user/wheelrule.h"
#include "user/wm.h"

namespace handheld::user {
namespace {

constexpr WPARAM kLeftButton = 0x0001;  // MK_LBUTTON

bool OutOfProcess(HWND hwnd) {
  Window* top = FromHandle(TopLevelOf(hwnd), false);
  return top && top->cls->outOfProcess;
}

void Deliver(HWND target, UINT message, WPARAM wParam, LPARAM lParam, int x, int y) {
  if (OutOfProcess(target)) {
    // The shell handles its own input at once (see SystemClassOptions).
    CallProc(target, message, wParam, lParam);
    return;
  }
  MSG m{};
  m.hwnd = target;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = POINT{x, y};
  Queue().posted.push_back(m);
}

// A press on a top-level window of the program that is not the foreground window makes it
// the foreground window, where it stands in the z-order, before the press arrives. False
// when the window went away meanwhile (its activation may have destroyed it).
bool BringForward(HWND target) {
  const HWND top = TopLevelOf(target);
  Window* w = FromHandle(top, false);
  if (!w || top == State().foreground || w->cls->outOfProcess || IsShellClassWindow(w)) return true;
  Activate(top, false);
  return FromHandle(target, false) != nullptr;
}

}  // namespace

void DeliverStylus(StylusAction action, int x, int y) {
  WmState& s = State();
  Queue().lastPos = POINT{x, y};
  if (action == StylusAction::Down) s.stylusDown = true;
  if (action == StylusAction::Up) s.stylusDown = false;
  if (action == StylusAction::Down && s.implicitCapture) {
    // A press without a release before it: the old stroke is over.
    s.capture = nullptr;
    s.implicitCapture = false;
  }
  HWND target = s.capture;
  Window* w = FromHandle(target, false);
  if (!w) {
    target = HitTest(x, y);
    w = FromHandle(target, false);
    if (!w || !IsEnabledChain(w)) return;
  }
  if (action == StylusAction::Down && !s.capture && !BringForward(target)) return;
  if (action == StylusAction::Down && !s.capture) {
    s.capture = target;
    s.implicitCapture = true;
  }
  if (action == StylusAction::Up && s.implicitCapture) {
    s.capture = nullptr;
    s.implicitCapture = false;
  }
  RECT client = ScreenClientRect(w);
  LPARAM lParam = MAKELPARAM((x - client.left) & 0xFFFF, (y - client.top) & 0xFFFF);
  UINT message = action == StylusAction::Down   ? WM_LBUTTONDOWN
                 : action == StylusAction::Move ? WM_MOUSEMOVE
                                                : WM_LBUTTONUP;
  Deliver(target, message, s.stylusDown ? kLeftButton : 0, lParam, x, y);
}

void DeliverWheel(int x, int y, int notches, bool horizontal) {
  std::vector<WheelCandidate> underFirst;
  for (Window* w = FromHandle(HitTest(x, y), false); w; w = FromHandle(w->parent, false))
    underFirst.push_back(WheelCandidate{w->handle, w->style});
  const WheelScroll scroll = ChooseWheelScroll(underFirst, notches, horizontal);
  if (!scroll.target) return;
  Queue().lastPos = POINT{x, y};
  for (int i = 0; i < scroll.lines; ++i) Deliver(scroll.target, scroll.message, MAKEWPARAM(scroll.code, 0), 0, x, y);
}

// The close request goes to the program's main screen (see closerule.h), as WM_CLOSE
// through the queue, so that whatever loop the program waits in dispatches it.
void DeliverClose() {
  std::vector<CloseWindowInfo> windows;
  for (HWND t : State().topLevels) {
    Window* w = FromHandle(t, false);
    if (!w || w->destroying) continue;
    CloseWindowInfo info;
    info.window = t;
    info.visible = (w->style & WS_VISIBLE) != 0;
    info.owned = w->owner != nullptr;
    info.dialog = w->dialog != nullptr;
    info.shell = IsShellClassWindow(w) || w->cls->outOfProcess;
    info.rect = ScreenWindowRect(w);
    info.createdSerial = w->serial;
    windows.push_back(info);
  }
  const CloseDecision decision = ChooseCloseTarget(windows, TopLevelOf(State().foreground));
  if (decision.target) {
    PostMessageW(decision.target, WM_CLOSE, 0, 0);
  } else if (decision.shutdown) {
    // Nothing of the program is left to ask: the request ends the run as the device's own
    // shutdown does.
    Queue().shuttingDown = true;
  }
}

void ForgetCapture(HWND hwnd) {
  WmState& s = State();
  if (s.capture == hwnd) {
    s.capture = nullptr;
    s.implicitCapture = false;
  }
}

void ResetInput() {
  WmState& s = State();
  s.capture = nullptr;
  s.implicitCapture = false;
  s.stylusDown = false;
  s.foreground = nullptr;
  s.foregroundHistory.clear();
  s.focus = nullptr;
}

}  // namespace handheld::user

using namespace handheld::user;

HWND SetCapture(HWND hwnd) {
  WmState& s = State();
  HWND old = s.capture;
  if (!FromHandle(hwnd)) return nullptr;
  s.capture = hwnd;
  s.implicitCapture = false;
  if (old && old != hwnd) CallProc(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  WmState& s = State();
  HWND old = s.capture;
  s.capture = nullptr;
  s.implicitCapture = false;
  if (old) CallProc(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return State().capture; }
