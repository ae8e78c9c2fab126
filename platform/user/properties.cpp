// A window's own properties as programs read and change them: its longs, its text, its
// rectangles and its id, and finding windows by them.
#include <algorithm>
#include <cstring>

#include "handheld/runtime.h"
#include "runtime/nomemory.h"
#include "user/wm.h"

using namespace handheld;
using namespace handheld::user;

namespace {
// Set by both window long functions when the index is neither a known long nor the start of a
// whole LONG inside the window's extra bytes.
constexpr DWORD kErrorInvalidIndex = 1413;
}

// A result of 0 is ambiguous: it may be the stored value or a failure.
LONG GetWindowLongW(HWND hwnd, int index) {
  Window* w = FromHandle(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      return LONG(w->style);
    case GWL_EXSTYLE:
      return LONG(w->exStyle);
    case GWL_USERDATA:
      return w->userData;
    case GWL_ID:
      return LONG(w->id);
    case GWL_WNDPROC:
      // A 32-bit value cannot hold a procedure's address on the host; SubclassWindow in the
      // platform replaces procedures instead.
      SetLastError(ERROR_NOT_SUPPORTED);
      return 0;
    default:
      break;
  }
  // Tested ahead of the extra bytes, so on a dialog this index means the message result; on any
  // other window the same index falls through to the range check below.
  if (w->dialog && index == DWL_MSGRESULT) return LONG(w->dialog->msgResult);
  // The sign is tested before the cast, which would turn a negative index into a huge offset. The
  // whole LONG must fit: with 8 extra bytes, index 4 passes (4 + 4 = 8) and index 5 fails (9).
  if (index >= 0 && size_t(index) + sizeof(LONG) <= w->extra.size()) {
    LONG v;
    // Copied bytewise because the index need not be a multiple of the size of a LONG.
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  SetLastError(kErrorInvalidIndex);
  return 0;
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) try {
  Window* w = FromHandle(hwnd);
  if (!w) return 0;
  LONG old = 0;
  switch (index) {
    case GWL_STYLE: {
      old = LONG(w->style);
      // Visibility and the enabled state change through ShowWindow and EnableWindow.
      DWORD keep = WS_VISIBLE | WS_DISABLED;
      // The two kept bits come from the current style, whatever the caller passes: writing 0 to a
      // visible, enabled window leaves just WS_VISIBLE set.
      w->style = (DWORD(value) & ~keep) | (w->style & keep);
      // Listeners hear of top-level windows only. The new style is already stored and the old one
      // saved, so nothing reads the window after a listener has run.
      if (!w->parent) Notify(WmEvent::Style, hwnd);
      return old;
    }
    case GWL_EXSTYLE:
      old = LONG(w->exStyle);
      w->exStyle = DWORD(value);
      if (!w->parent) Notify(WmEvent::Style, hwnd);
      return old;
    case GWL_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    case GWL_ID:
      old = LONG(w->id);
      w->id = UINT_PTR(DWORD(value));
      return old;
    case GWL_WNDPROC:
      SetLastError(ERROR_NOT_SUPPORTED);
      return 0;
    default:
      break;
  }
  if (w->dialog && index == DWL_MSGRESULT) {
    old = LONG(w->dialog->msgResult);
    w->dialog->msgResult = value;
    return old;
  }
  if (index >= 0 && size_t(index) + sizeof(LONG) <= w->extra.size()) {
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  SetLastError(kErrorInvalidIndex);
  return 0;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(0);
}

int GetWindowTextW(HWND hwnd, LPWSTR out, int maxCount) {
  if (out == nullptr || maxCount <= 0) return 0;
  // Ends the buffer first, so the caller has a valid empty string even when the handle is refused.
  out[0] = 0;
  if (!FromHandle(hwnd)) return 0;
  // Asked by message, so a window procedure that keeps its own text can answer.
  return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(maxCount), reinterpret_cast<LPARAM>(out)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!FromHandle(hwnd)) return 0;
  return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!FromHandle(hwnd)) return FALSE;
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) != 0;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = FromHandle(hwnd);
  if (!w || rect == nullptr) return FALSE;
  // Only the size survives: a client area from (2, 20) to (102, 70) inside the window gives (0, 0,
  // 100, 50).
  RECT c = ClientInWindow(w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = FromHandle(hwnd);
  if (!w || rect == nullptr) return FALSE;
  *rect = ScreenWindowRect(w);
  return TRUE;
}

// With the client corner at (10, 40) on the screen, (5, 5) becomes (15, 45). ScreenToClient undoes
// this; neither clips, so points outside the client area convert too.
BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = FromHandle(hwnd);
  if (!w || point == nullptr) return FALSE;
  RECT c = ScreenClientRect(w);
  point->x += c.left;
  point->y += c.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Window* w = FromHandle(hwnd);
  if (!w || point == nullptr) return FALSE;
  RECT c = ScreenClientRect(w);
  point->x -= c.left;
  point->y -= c.top;
  return TRUE;
}

// Top-level windows only, in z-order; the title must match exactly, the class name without
// regard to letter case.
HWND FindWindowW(LPCWSTR className, LPCWSTR title) {
  std::shared_ptr<WindowClass> cls;
  if (className) {
    cls = FindClass(className);
    // An unknown class name ends the search; going on with an empty class would match every class.
    if (!cls) return nullptr;
  }
  for (HWND t : State().topLevels) {
    Window* w = FromHandle(t, false);
    if (!w || w->destroying) continue;
    if (cls && w->cls != cls) continue;
    // Compares the text stored in the window, without sending WM_GETTEXT, so no window procedure
    // runs during the walk.
    if (title && w->text != title) continue;
    return t;
  }
  return nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
  Window* w = FromHandle(dialog);
  if (!w) return nullptr;
  // Looks at direct children only; when several share an id, the first in the list is returned.
  for (HWND c : w->children) {
    Window* cw = FromHandle(c, false);
    if (cw && cw->id == UINT_PTR(id)) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  return w ? int(w->id) : 0;
}
