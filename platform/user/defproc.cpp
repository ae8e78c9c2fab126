// The default handling of the messages a window procedure passes on.
#include <algorithm>

#include "handheld/gdi.h"
#include "handheld/runtime.h"
#include "runtime/nomemory.h"
#include "user/wm.h"

namespace handheld::user {
namespace {

// Supplies the fallback result for messages that a window procedure does not handle itself.
// DefWindowProcW resolves the handle first, giving 0 when there is no live window, then answers
// directly or through a helper such as this one. Messages without a case there also yield 0.
LRESULT OnClose(HWND hwnd) {
  DestroyWindow(hwnd);
  return 0;
}

LRESULT OnEraseBackground(Window* w, HDC dc) {
  HBRUSH brush = w->cls->wc.hbrBackground;
  // Zero tells the sender that the background was not erased.
  if (brush == nullptr || dc == nullptr) return 0;
  RECT client;
  GetClientRect(w->handle, &client);
  FillRect(dc, &client, brush);
  return 1;
}

// The empty paint matters: BeginPaint clears the update region, and without that WM_PAINT would
// keep coming.
LRESULT OnPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
  return 0;
}

LRESULT OnSetText(Window* w, LPCWSTR text) {
  w->text = text ? text : u"";
  if (!w->parent) Notify(WmEvent::Text, w->handle);
  return TRUE;
}

// Copies at most maxCount - 1 characters and the terminator; returns the characters copied.
LRESULT OnGetText(Window* w, int maxCount, LPWSTR out) {
  // With room for 4, "Hello" gives "Hel" and returns 3; room for 1 stores just the terminator.
  if (out == nullptr || maxCount <= 0) return 0;
  size_t n = std::min(w->text.size(), size_t(maxCount - 1));
  std::copy_n(w->text.data(), n, out);
  out[n] = 0;
  return LRESULT(n);
}

}  // namespace
}  // namespace handheld::user

using namespace handheld::user;

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) try {
  Window* w = FromHandle(hwnd);
  if (!w) return 0;
  switch (message) {
    // Zero here would make window creation fail.
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      return OnClose(hwnd);
    case WM_ERASEBKGND:
      return OnEraseBackground(w, reinterpret_cast<HDC>(wParam));
    case WM_PAINT:
      return OnPaint(hwnd);
    case WM_SETTEXT:
      return OnSetText(w, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return OnGetText(w, int(wParam), reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    default:
      return 0;
  }
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(LRESULT(0));
}
