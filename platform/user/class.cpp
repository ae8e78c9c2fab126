// Window classes: the program's, registered with RegisterClassW, and the platform's own,
// which outlive any one program run. Names are compared without regard to letter case.
#include <algorithm>

#include "handheld/runtime.h"
#include "runtime/nomemory.h"
#include "user/wm.h"

namespace handheld::user {
namespace {

// Keeps the window classes in one list in the shared window manager state, for programs and the
// platform alike. Both kinds register through the same checks and differ in a system flag, which
// shields a class from unregistering and from the reset that drops a program's classes. Lookups
// take either a name or an atom, and new atoms come from this counter, which starts at 0xC000.
WORD g_nextAtom = 0xC000;
constexpr DWORD kErrorClassHasWindows = 1412;

// Folds only a to z, so "Dialog" matches "DIALOG" but accented letters must match exactly. The
// final length test rejects a mere prefix: "Dia" stops at 3, not 6.
bool SameName(const std::u16string& a, LPCWSTR b) {
  size_t i = 0;
  for (; b[i] != 0; ++i) {
    if (i >= a.size()) return false;
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return i == a.size();
}

std::shared_ptr<WindowClass> Find(LPCWSTR name) {
  if (name == nullptr) return nullptr;
  for (auto& cls : State().classes) {
    if (IS_INTRESOURCE(name) ? cls->atom == LOWORD(reinterpret_cast<uintptr_t>(name)) : SameName(cls->name, name))
      return cls;
  }
  return nullptr;
}

WORD Register(const WNDCLASSW& wc, bool system, SystemClassOptions options) {
  // The atom test must come before the first character is read, since an atom passed as a name is
  // not a readable address.
  if (wc.lpszClassName == nullptr || IS_INTRESOURCE(wc.lpszClassName) || wc.lpszClassName[0] == 0 ||
      wc.lpfnWndProc == nullptr || wc.cbWndExtra < 0 || wc.cbClsExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (Find(wc.lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc.lpszClassName;
  cls->wc = wc;
  // The caller's string may not outlive this call, so the stored pointer is moved to the class's
  // own copy.
  cls->wc.lpszClassName = cls->name.c_str();
  cls->wc.lpszMenuName = nullptr;
  cls->atom = g_nextAtom++;
  // After 0xFFFF the counter wraps to 0, the value that reports failure, so it restarts at 0xC000.
  if (g_nextAtom == 0) g_nextAtom = 0xC000;
  cls->system = system;
  cls->outOfProcess = options.outOfProcess;
  cls->shell = options.shell;
  State().classes.push_back(cls);
  return cls->atom;
}

}  // namespace

std::shared_ptr<WindowClass> FindClass(LPCWSTR name) { return Find(name); }

WORD RegisterProgramClass(const WNDCLASSW& wc) { return Register(wc, false, SystemClassOptions{}); }

WORD RegisterSystemClass(const WNDCLASSW& wc, SystemClassOptions options) { return Register(wc, true, options); }

void ResetClasses() {
  auto& classes = State().classes;
  classes.erase(std::remove_if(classes.begin(), classes.end(), [](auto& c) { return !c->system; }), classes.end());
}

}  // namespace handheld::user

using namespace handheld::user;

WORD RegisterClassW(const WNDCLASSW* wc) try {
  if (wc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A program's class: forgotten when the program's run ends.
  return RegisterProgramClass(*wc);
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(WORD(0));
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) try {
  (void)instance;
  auto cls = FindClass(className);
  if (!cls || cls->system) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  // The platform refuses to unregister a class that windows still use.
  for (HWND hwnd : AllWindows()) {
    Window* w = FromHandle(hwnd, false);
    if (w && w->cls == cls) {
      SetLastError(kErrorClassHasWindows);
      return FALSE;
    }
  }
  auto& classes = State().classes;
  classes.erase(std::find(classes.begin(), classes.end(), cls));
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

// The copied lpszClassName still points into the registered class, so it is valid only while that
// class exists.
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* out) {
  (void)instance;
  auto cls = FindClass(className);
  if (!cls || out == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  *out = cls->wc;
  return TRUE;
}
