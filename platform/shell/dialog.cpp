// SHInitDialog: the shell's part in a dialog's start. SHIDIF_DONEBUTTON gives the dialog
// the OK button in the navigation bar; SHIDIF_SIZEDLG places it so that its client area is
// exactly the area between the two bars, whatever frame it has (the full-screen forms take
// the menu bar's strip too); SHIDIF_SIPDOWN asks for the input panel down, which the device
// does not have.
#include "runtime/nomemory.h"
#include "shell/shellwin.h"

namespace handheld::shell {

namespace {

RECT ClientOnScreen(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&client, origin.x, origin.y);
  return client;
}

// Moves and sizes the window so that its client area covers target on the screen. The
// frame is measured rather than assumed, and the move is checked and corrected once, since
// a window with a parent is placed in the parent's coordinates.
void FitClientTo(HWND window, const RECT& target) {
  RECT frame{};
  GetWindowRect(window, &frame);
  const RECT client = ClientOnScreen(window);
  const int left = client.left - frame.left, top = client.top - frame.top;
  const int right = frame.right - client.right, bottom = frame.bottom - client.bottom;
  const int width = target.right - target.left + left + right;
  const int height = target.bottom - target.top + top + bottom;
  int x = target.left - left, y = target.top - top;
  MoveWindow(window, x, y, width, height, TRUE);
  const RECT placed = ClientOnScreen(window);
  if (placed.left != target.left || placed.top != target.top)
    MoveWindow(window, x + target.left - placed.left, y + target.top - placed.top, width, height, TRUE);
}

}  // namespace

}  // namespace handheld::shell

using namespace handheld;
using namespace handheld::shell;

BOOL SHInitDialog(SHINITDLGINFO* info) try {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(info->hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  EnsureNavBar();
  if (!(info->dwMask & SHIDIM_FLAGS)) return TRUE;
  const DWORD flags = info->dwFlags;
  if (flags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR))
    FitClientTo(info->hDlg, RECT{0, SHELL_NAVBAR_HEIGHT, SHELL_SCREEN_WIDTH, SHELL_SCREEN_HEIGHT});
  else if (flags & SHIDIF_SIZEDLG)
    FitClientTo(info->hDlg, kWorkArea);
  if (flags & SHIDIF_DONEBUTTON) MarkDoneButton(info->hDlg);
  RefreshNavBar();
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}
