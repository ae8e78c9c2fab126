// The shell's start: its classes, and the listener through which it follows the program's
// top-level windows. The navigation bar appears with the program's first shell call (the
// game's is SHCreateMenuBar, made before its first paint) and stays until the window
// system is reset.
//
// The listener is there from the process's start, before any window, and every event makes
// the bar choose its claimant again from the windows as they stand: nothing depends on
// having heard a window's creation, so windows made before the first shell call are
// followed like any other.
#include <cstring>

#include "shell/shellwin.h"
#include "user/wm.h"

namespace handheld::shell {

namespace {

bool g_started = false;

bool SameName(const std::u16string& a, const char16_t* b) {
  const size_t n = std::char_traits<char16_t>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - u'a' + u'A');
    if (y >= u'a' && y <= u'z') y = char16_t(y - u'a' + u'A');
    if (x != y) return false;
  }
  return true;
}

void OnWindowEvent(user::WmEvent, HWND) { RefreshNavBar(); }

// Registered while the process starts; the window system's listener list is made on first
// use, so the order of static initialisation does not matter.
[[maybe_unused]] const int g_listener = user::AddListener(OnWindowEvent);

}  // namespace

// Started once every class is registered: a start that ran out of memory is tried again
// (a class already registered is refused and stays as it is).
void StartShell() {
  if (g_started) return;
  RegisterNavBarClass();
  RegisterMenuBarClass();
  RegisterPopupClass();
  g_started = true;
}

bool IsShellWindow(HWND window) {
  user::Window* w = user::FromHandle(window, false);
  if (!w || !w->cls) return false;
  const std::u16string& name = w->cls->name;
  return w->cls->system &&
         (SameName(name, kNavBarClassName) || SameName(name, kMenuBarClassName) || SameName(name, kPopupClassName));
}

POINT StylusScreenPoint(HWND window, LPARAM lParam) {
  POINT point{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))};
  ClientToScreen(window, &point);
  return point;
}

}  // namespace handheld::shell
