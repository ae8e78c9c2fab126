// Where windows are: showing and hiding, moving, the z-order and the foreground window.
#include <algorithm>
#include <new>

#include "handheld/runtime.h"
#include "runtime/nomemory.h"
#include "user/focusrule.h"
#include "user/wm.h"

namespace handheld::user {
namespace {

bool IsTopmost(HWND hwnd) {
  Window* w = FromHandle(hwnd, false);
  return w && (w->exStyle & WS_EX_TOPMOST);
}

// Inserts hwnd into list at the top of its band.
void InsertAtBandTop(std::vector<HWND>& list, HWND hwnd) {
  auto pos = list.begin();
  if (!IsTopmost(hwnd))
    while (pos != list.end() && IsTopmost(*pos)) ++pos;
  list.insert(pos, hwnd);
}

void Move(Window* w, int x, int y, int width, int height) {
  RECT old = w->rect;
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  HWND hwnd = w->handle;
  bool sized = (old.right - old.left) != (w->rect.right - w->rect.left) ||
               (old.bottom - old.top) != (w->rect.bottom - w->rect.top);
  bool moved = old.left != w->rect.left || old.top != w->rect.top;
  if (sized) {
    RECT c = ClientInWindow(w);
    CallProc(hwnd, WM_SIZE, 0, MAKELPARAM(c.right - c.left, c.bottom - c.top));
  }
  if (moved && FromHandle(hwnd, false)) CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
}

// The shell follows where the top-level windows are (the navigation bar speaks for the
// window that covers the work area); it hears of a move once the layout has settled.
void NotifyMoved(HWND hwnd, const RECT& before) {
  Window* w = FromHandle(hwnd, false);
  if (!w || w->parent) return;
  const RECT& now = w->rect;
  if (now.left == before.left && now.top == before.top && now.right == before.right && now.bottom == before.bottom)
    return;
  Notify(WmEvent::Moved, hwnd);
}

}  // namespace

void BringToTop(HWND hwnd) {
  Window* w = FromHandle(hwnd, false);
  if (!w) return;
  auto& list = SiblingList(w);
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  InsertAtBandTop(list, hwnd);
  if (w->parent) return;
  // Owned windows stay above their owner, in their order.
  std::vector<HWND> owned;
  for (HWND t : list) {
    Window* tw = FromHandle(t, false);
    if (tw && tw->owner == hwnd) owned.push_back(t);
  }
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) BringToTop(*it);
}

// The foreground window went away or was hidden: the window that held the foreground
// before it takes it back when it can, else the owner, else the highest visible window of
// the program (see focusrule.h), and it comes to the top. The shell's windows never do: the
// menu bar lies above the program's windows, and taking the foreground would make it the
// window that close requests and the navigation bar follow.
//
// Without the memory to choose, no window has the foreground until one is given it.
void PassForeground(HWND gone, HWND owner) try {
  WmState& s = State();
  s.foreground = nullptr;
  std::vector<HWND>& history = s.foregroundHistory;
  // The window that held the foreground just before the one that went away, whether or
  // not it still exists; the windows that are gone are then forgotten.
  history.erase(std::remove(history.begin(), history.end(), gone), history.end());
  const HWND previous = history.empty() ? nullptr : history.back();
  history.erase(std::remove_if(history.begin(), history.end(),
                               [](HWND h) {
                                 Window* w = FromHandle(h, false);
                                 return !w || w->destroying;
                               }),
                history.end());
  std::vector<ForegroundCandidate> remaining;
  for (HWND t : s.topLevels) {
    Window* w = FromHandle(t, false);
    if (t == gone || !w || w->destroying) continue;
    remaining.push_back(ForegroundCandidate{t, (w->style & WS_VISIBLE) != 0, IsEnabledChain(w),
                                            w->cls->outOfProcess || IsShellClassWindow(w)});
  }
  const HWND next = ChooseNextForeground(remaining, previous, owner);
  s.foreground = next;
  if (next) {
    history.erase(std::remove(history.begin(), history.end(), next), history.end());
    history.push_back(next);
    {
      LayoutChange change;
      BringToTop(next);
    }
    Notify(WmEvent::ZOrder, next);
  }
  if (FromHandle(gone, false)) CallProc(gone, WM_ACTIVATE, WA_INACTIVE, 0);
  if (next && FromHandle(next, false)) CallProc(next, WM_ACTIVATE, WA_ACTIVE, 0);
  Notify(WmEvent::Foreground, next);
} catch (const std::bad_alloc&) {
}

BOOL Activate(HWND hwnd, bool raise) {
  if (!FromHandle(hwnd)) return FALSE;
  HWND top = TopLevelOf(hwnd);
  WmState& s = State();
  if (raise) {
    {
      LayoutChange change;
      BringToTop(top);
    }
    Notify(WmEvent::ZOrder, top);
  }
  HWND old = s.foreground;
  if (old != top) {
    s.foreground = top;
    // The history keeps only live windows other than this one, so it never outgrows the
    // windows that exist.
    s.foregroundHistory.erase(std::remove_if(s.foregroundHistory.begin(), s.foregroundHistory.end(),
                                             [&](HWND h) { return h == top || !FromHandle(h, false); }),
                              s.foregroundHistory.end());
    s.foregroundHistory.push_back(top);
    if (old) CallProc(old, WM_ACTIVATE, WA_INACTIVE, 0);
    CallProc(top, WM_ACTIVATE, WA_ACTIVE, 0);
    Notify(WmEvent::Foreground, top);
  }
  if (FromHandle(hwnd, false)) SetFocus(hwnd);
  CheckInvariants();
  return TRUE;
}

}  // namespace handheld::user

using namespace handheld::user;

BOOL ShowWindow(HWND hwnd, int command) try {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE && command != SW_MINIMIZE;
  if (show == bool(wasVisible)) return wasVisible;
  CallProc(hwnd, WM_SHOWWINDOW, show, 0);
  if ((w = FromHandle(hwnd, false)) == nullptr) return wasVisible;
  {
    LayoutChange change;
    if (show)
      w->style |= WS_VISIBLE;
    else
      w->style &= ~WS_VISIBLE;
  }
  if (!w->parent) Notify(show ? WmEvent::Shown : WmEvent::Hidden, hwnd);
  if (!show && State().foreground == hwnd) PassForeground(hwnd, w->owner);
  CheckInvariants();
  return wasVisible;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) try {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  const RECT before = w->rect;
  {
    LayoutChange change;
    Move(w, x, y, width, height);
  }
  NotifyMoved(hwnd, before);
  if ((w = FromHandle(hwnd, false)) == nullptr) return TRUE;
  if (repaint) {
    // The window and everything in it are drawn again.
    std::vector<HWND> subtree{hwnd};
    for (size_t i = 0; i < subtree.size(); ++i)
      if (Window* sw = FromHandle(subtree[i], false))
        for (HWND c : sw->children) subtree.push_back(c);
    for (HWND h : subtree)
      if (Window* sw = FromHandle(h, false)) AddUpdate(sw, nullptr, true);
  }
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) try {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  const bool special = insertAfter == HWND_TOP || insertAfter == HWND_BOTTOM || insertAfter == HWND_TOPMOST ||
                       insertAfter == HWND_NOTOPMOST;
  if (!(flags & SWP_NOZORDER) && !special && !FromHandle(insertAfter)) return FALSE;
  const RECT before = w->rect;
  {
    LayoutChange change;
    if (!(flags & SWP_NOZORDER)) {
      auto& list = SiblingList(w);
      if (insertAfter == HWND_TOPMOST) {
        w->exStyle |= WS_EX_TOPMOST;
        BringToTop(hwnd);
      } else if (insertAfter == HWND_NOTOPMOST) {
        w->exStyle &= ~WS_EX_TOPMOST;
        BringToTop(hwnd);
      } else if (insertAfter == HWND_TOP) {
        BringToTop(hwnd);
      } else if (insertAfter == HWND_BOTTOM) {
        list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
        if (IsTopmost(hwnd)) {
          auto pos = list.begin();
          while (pos != list.end() && IsTopmost(*pos)) ++pos;
          list.insert(pos, hwnd);
        } else {
          list.push_back(hwnd);
        }
      } else if (FromHandle(insertAfter, false) && insertAfter != hwnd &&
                 std::find(list.begin(), list.end(), insertAfter) != list.end() &&
                 IsTopmost(insertAfter) == IsTopmost(hwnd)) {
        list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
        list.insert(std::find(list.begin(), list.end(), insertAfter) + 1, hwnd);
      }
    }
    RECT r = w->rect;
    int nx = (flags & SWP_NOMOVE) ? r.left : x;
    int ny = (flags & SWP_NOMOVE) ? r.top : y;
    int nw = (flags & SWP_NOSIZE) ? r.right - r.left : cx;
    int nh = (flags & SWP_NOSIZE) ? r.bottom - r.top : cy;
    Move(w, nx, ny, nw, nh);
  }
  if (!FromHandle(hwnd, false)) return FALSE;
  NotifyMoved(hwnd, before);
  if (!FromHandle(hwnd, false)) return FALSE;
  if (!w->parent && !(flags & SWP_NOZORDER)) Notify(WmEvent::ZOrder, hwnd);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (!(flags & SWP_NOACTIVATE) && !(flags & SWP_NOZORDER) && !w->parent && insertAfter != HWND_BOTTOM)
    SetForegroundWindow(hwnd);
  CheckInvariants();
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

// The foreground window is always a top-level window: a child given here brings its
// top-level window forward. The window (with the windows it owns) goes to the top of its
// band, and the focus goes to the window given.
BOOL SetForegroundWindow(HWND hwnd) try { return handheld::user::Activate(hwnd, true); } catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

HWND GetForegroundWindow() { return State().foreground; }
