// The input panel. The device has no soft keyboard, so every preference is granted and
// nothing changes.
#include "handheld/handheld.h"
#include "runtime/nomemory.h"
#include "shell/shellwin.h"

BOOL SHSipPreference(HWND window, SIPSTATE state) try {
  if (window && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (int(state) < int(SIP_UP) || int(state) > int(SIP_INPUTDIALOG)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  handheld::shell::EnsureNavBar();
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}
