// Timers on the device clock. A due timer makes a WM_TIMER when the queue holds nothing
// else; on the headless device the clock moves only when the script or the program moves
// it, so timers fire reproducibly.
#include <algorithm>
#include <climits>

#include "handheld/runtime.h"
#include "runtime/nomemory.h"
#include "user/wm.h"

namespace handheld::user {
namespace {

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapseMs;
  DWORD dueMs;
};
std::vector<Timer>& Timers() {
  static auto* timers = new std::vector<Timer>();
  return *timers;
}

bool Due(const Timer& t, DWORD now) { return int32_t(now - t.dueMs) >= 0; }

}  // namespace

void KillTimersFor(HWND hwnd) {
  auto& t = Timers();
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

void ResetTimers() { Timers().clear(); }

bool TakeDueTimer(MSG& out, HWND filter) {
  DWORD now = GetTickCount();
  for (Timer& t : Timers()) {
    if (filter && t.hwnd != filter) continue;
    if (!Due(t, now)) continue;
    t.dueMs = now + t.elapseMs;
    out = MSG{};
    out.hwnd = t.hwnd;
    out.message = WM_TIMER;
    out.wParam = t.id;
    out.time = now;
    out.pt = Queue().lastPos;
    return true;
  }
  return false;
}

int MsUntilNextTimer() {
  if (Timers().empty()) return -1;
  DWORD now = GetTickCount();
  long best = LONG_MAX;
  for (const Timer& t : Timers()) best = std::min<long>(best, std::max<long>(0, int32_t(t.dueMs - now)));
  return int(std::min<long>(best, INT_MAX));
}

}  // namespace handheld::user

using namespace handheld::user;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, void* unusedTimerProc) try {
  (void)unusedTimerProc;
  if (!FromHandle(hwnd)) return 0;
  DWORD due = GetTickCount() + elapseMs;
  for (Timer& t : Timers()) {
    if (t.hwnd == hwnd && t.id == id) {
      t.elapseMs = elapseMs;
      t.dueMs = due;
      return id;
    }
  }
  Timers().push_back({hwnd, id, elapseMs, due});
  return id;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(UINT_PTR(0));
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& t = Timers();
  auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
  if (it == t.end()) {
    if (hwnd && !FromHandle(hwnd)) return FALSE;  // FromHandle set the error
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t.erase(it);
  return TRUE;
}
