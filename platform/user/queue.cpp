// The message queue and the one function that every loop asks for its next message.
//
// Order of retrieval: posted messages (stylus input is posted too), then the quit message,
// then WM_PAINT for the windows with an update region (in z-order, parents first), then
// due timers, and only when nothing at all is left, the device's next input event.
//
// Shutdown. When the device reports Shutdown (the headless script ran out) or a stop is
// asked for (Ctrl+C, SIGTERM, SIGHUP), every loop is to end and the program to unwind so that WinMain returns:
//  - GetMessageW returns 0 (WM_QUIT with wParam 0) at once, in every loop, from then on;
//    the modal loop of a dialog ends the same way, and DialogBoxIndirectParamW returns 0.
//  - PeekMessageW first hands out what is still posted for its filter. A loop that polls
//    for one window (as the exit screen does) then gets a WM_CLOSE for that window, once,
//    so that a loop that ends on its window's close request ends; after that, and for
//    loops without a window filter, it gets WM_QUIT each time.
//  - A program that asks on regardless would never end; after a very large number of
//    requests past the shutdown the platform reports that and aborts instead of hanging.
#include <algorithm>
#include <new>

#include "device/device.h"
#include "device/stop.h"
#include "handheld/check.h"
#include "handheld/runtime.h"
#include "runtime/nomemory.h"
#include "user/wm.h"

namespace handheld::user {
namespace {

constexpr long kShutdownPollLimit = 1000000;

bool InSubtreeOf(HWND hwnd, HWND root) {
  for (HWND h = hwnd; h;) {
    if (h == root) return true;
    Window* w = FromHandle(h, false);
    if (!w) return false;
    h = w->parent;
  }
  return false;
}

bool MatchesWindow(HWND hwnd, HWND filter) { return filter == nullptr || InSubtreeOf(hwnd, filter); }

bool InRange(UINT message, UINT filterMin, UINT filterMax) {
  if (filterMin == 0 && filterMax == 0) return true;
  return message >= filterMin && message <= filterMax;
}

bool OutOfProcess(const Window* w) {
  Window* top = FromHandle(TopLevelOf(w->handle), false);
  return top && top->cls->outOfProcess;
}

MSG QuitMessage(int code) {
  MSG m{};
  m.message = WM_QUIT;
  m.wParam = WPARAM(code);
  m.time = GetTickCount();
  m.pt = Queue().lastPos;
  return m;
}

void Stamp(const MSG& m) {
  QueueState& q = Queue();
  q.lastTime = m.time;
  q.lastPos = m.pt;
}

bool TakePosted(MSG& out, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
  QueueState& q = Queue();
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (filter && it->hwnd == nullptr) continue;
    if (!MatchesWindow(it->hwnd, filter) || !InRange(it->message, filterMin, filterMax)) continue;
    out = *it;
    if (remove) q.posted.erase(it);
    Stamp(out);
    return true;
  }
  return false;
}

// The shell's windows are painted at once, whatever the loop waits for.
void PaintOutOfProcess() {
  for (HWND hwnd : AllWindows()) {
    Window* w = FromHandle(hwnd, false);
    if (!w || !HasUpdate(w) || !OutOfProcess(w) || !IsShownChain(w)) continue;
    CallProc(hwnd, WM_PAINT, 0, 0);
    if ((w = FromHandle(hwnd, false)) != nullptr) ValidateRect(hwnd, nullptr);
  }
}

bool TakePaint(MSG& out, HWND filter) {
  for (HWND hwnd : AllWindows()) {
    Window* w = FromHandle(hwnd, false);
    if (!w || !HasUpdate(w) || OutOfProcess(w) || !IsShownChain(w) || !MatchesWindow(hwnd, filter)) continue;
    out = MSG{};
    out.hwnd = hwnd;
    out.message = WM_PAINT;
    out.time = GetTickCount();
    out.pt = Queue().lastPos;
    return true;
  }
  return false;
}

void HandleDeviceEvent(const DeviceEvent& ev) {
  switch (ev.kind) {
    case DeviceEventKind::StylusDown:
      DeliverStylus(StylusAction::Down, ev.x, ev.y);
      break;
    case DeviceEventKind::StylusMove:
      DeliverStylus(StylusAction::Move, ev.x, ev.y);
      break;
    case DeviceEventKind::StylusUp:
      DeliverStylus(StylusAction::Up, ev.x, ev.y);
      break;
    case DeviceEventKind::Wheel:
      DeliverWheel(ev.x, ev.y, ev.notches, ev.horizontal);
      break;
    case DeviceEventKind::Close:
      DeliverClose();
      break;
    case DeviceEventKind::Shutdown:
      Queue().shuttingDown = true;
      break;
  }
}

// Not an invariant check: a program stuck in this loop would hang, so the stop stays on in
// every build.
[[noreturn]] void AbortUnendingLoop() {
  InvariantFailed(__FILE__, __LINE__, "the program goes on asking for messages after the device shut down");
}

bool ShutdownPoll(MSG& out, HWND filter) {
  QueueState& q = Queue();
  if (filter && FromHandle(filter, false) &&
      std::find(q.shutdownClosed.begin(), q.shutdownClosed.end(), filter) == q.shutdownClosed.end()) {
    q.shutdownClosed.push_back(filter);
    out = QuitMessage(0);
    out.hwnd = filter;
    out.message = WM_CLOSE;
    out.wParam = 0;
    return true;
  }
  if (++q.shutdownPolls > kShutdownPollLimit) AbortUnendingLoop();
  out = QuitMessage(0);
  return true;
}

}  // namespace

QueueState& Queue() {
  static auto* queue = new QueueState();
  return *queue;
}

bool ShuttingDown() { return Queue().shuttingDown; }

void PurgeMessagesFor(HWND hwnd) {
  auto& posted = Queue().posted;
  posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
               posted.end());
}

void ResetQueue() { Queue() = QueueState(); }

int PollWaitMs(int idleWaitMs, int msUntilNextTimer) {
  if (msUntilNextTimer >= 0 && msUntilNextTimer < idleWaitMs) return msUntilNextTimer;
  return idleWaitMs;
}

int NextIdleWaitMs(int idleWaitMs) { return std::clamp(idleWaitMs * 2, kPollWaitMs, kMaxPollWaitMs); }

// Every loop asks here, so a failed allocation on the way (an input event taken from the
// device but not delivered, a paint not handed out) ends here too: a waiting loop gets an
// empty message (WM_NULL, no window) and asks again, a polling one finds nothing.
bool NextMessage(MSG& out, HWND filter, UINT filterMin, UINT filterMax, bool remove, bool wait) try {
  RepaintScreenIfLost();
  QueueState& q = Queue();
  // A stop request (device/stop.h) ends every loop as the device's shutdown does.
  if (StopRequested()) q.shuttingDown = true;
  bool waited = false;
  for (;;) {
    if (q.shuttingDown && wait) {
      if (++q.shutdownPolls > kShutdownPollLimit) AbortUnendingLoop();
      out = QuitMessage(0);
      return true;
    }
    if (TakePosted(out, filter, filterMin, filterMax, remove)) return true;
    if (q.shuttingDown) return ShutdownPoll(out, filter);
    if (q.quitPosted) {
      out = QuitMessage(q.quitCode);
      if (remove) q.quitPosted = false;
      return true;
    }
    PaintOutOfProcess();
    if (InRange(WM_PAINT, filterMin, filterMax) && TakePaint(out, filter)) return true;
    if (InRange(WM_TIMER, filterMin, filterMax) && TakeDueTimer(out, filter)) {
      Stamp(out);
      return true;
    }
    if (waited && !wait) {
      // Nothing again: a loop that keeps polling waits longer each time.
      q.idleWaitMs = NextIdleWaitMs(q.idleWaitMs);
      return false;
    }
    int timeoutMs = wait ? MsUntilNextTimer() : PollWaitMs(q.idleWaitMs, MsUntilNextTimer());
    DeviceEvent ev;
    bool got;
    if (!q.arrived.empty()) {
      ev = q.arrived.front();
      q.arrived.pop_front();
      got = true;
    } else {
      got = CurrentDevice().WaitEvent(ev, timeoutMs);
    }
    waited = true;
    if (got) {
      q.idleWaitMs = kPollWaitMs;  // input: the loop is busy again
      HandleDeviceEvent(ev);
    }
  }
} catch (const std::bad_alloc&) {
  out = MSG{};
  out.time = GetTickCount();
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return wait;
}

}  // namespace handheld::user

using namespace handheld;
using namespace handheld::user;

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) try {
  if (hwnd != nullptr && !FromHandle(hwnd)) return FALSE;
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  m.pt = Queue().lastPos;
  Queue().posted.push_back(m);
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!FromHandle(hwnd)) return 0;
  return CallProc(hwnd, message, wParam, lParam);
}

BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (window && !FromHandle(window)) return -1;
  NextMessage(*msg, window, filterMin, filterMax, true, true);
  return msg->message != WM_QUIT;
}

DWORD GetQueueStatus(UINT flags) try {
  QueueState& q = Queue();
  // Everything that has arrived, so that a press behind the release and the moves of the
  // stroke in progress is seen; a long computation asks often, so the pull is bounded.
  DeviceEvent ev;
  while (!q.shuttingDown && q.arrived.size() < kArrivedLimit && CurrentDevice().PollInput(ev)) q.arrived.push_back(ev);
  DWORD kinds = 0;
  for (const DeviceEvent& arrived : q.arrived) {
    if (arrived.kind == DeviceEventKind::StylusMove)
      kinds |= QS_MOUSEMOVE;
    else if (arrived.kind == DeviceEventKind::StylusDown)
      kinds |= QS_MOUSEBUTTON | QS_STYLUSDOWN;
    else if (arrived.kind == DeviceEventKind::StylusUp || arrived.kind == DeviceEventKind::Wheel)
      kinds |= QS_MOUSEBUTTON;
    else if (arrived.kind == DeviceEventKind::Close)
      kinds |= QS_POSTMESSAGE;
  }
  for (const MSG& m : q.posted) {
    if (m.message >= WM_KEYDOWN && m.message <= WM_CHAR)
      kinds |= QS_KEY;
    else if (m.message == WM_MOUSEMOVE)
      kinds |= QS_MOUSEMOVE;
    else if (m.message == WM_LBUTTONDOWN)
      kinds |= QS_MOUSEBUTTON | QS_STYLUSDOWN;
    else if (m.message >= WM_LBUTTONDOWN && m.message <= WM_LBUTTONDBLCLK)
      kinds |= QS_MOUSEBUTTON;
    else
      kinds |= QS_POSTMESSAGE;
  }
  kinds &= flags;
  return (kinds << 16) | kinds;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(DWORD(0));
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (window && !FromHandle(window)) return FALSE;
  const bool found = NextMessage(*msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false);
  if (found) Queue().idleWaitMs = kPollWaitMs;
  return found;
}

// The handheld's stylus makes no keyboard messages; there is nothing to translate.
BOOL TranslateMessage(const MSG* msg) {
  (void)msg;
  return FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  if (!FromHandle(msg->hwnd)) return 0;
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
  QueueState& q = Queue();
  q.quitPosted = true;
  q.quitCode = exitCode;
}

DWORD GetMessagePos() {
  POINT p = Queue().lastPos;
  return DWORD(MAKELONG(p.x, p.y));
}

DWORD GetMessageTime() { return Queue().lastTime; }
