// Update regions, painting and the window device contexts.
#include <algorithm>

#include "gdi/dc.h"
#include "handheld/runtime.h"
#include "runtime/nomemory.h"
#include "user/wm.h"

namespace handheld::user {
namespace {

struct HandedDC {
  HDC dc;
  HWND window;  // null: the whole screen
  bool paint;   // from BeginPaint
};
std::vector<HandedDC>& DCs() {
  static auto* dcs = new std::vector<HandedDC>();
  return *dcs;
}

POINT ClientOrigin(const Window* w) {
  RECT c = ScreenClientRect(w);
  return POINT{c.left, c.top};
}

void InvalidateAll(bool erase) {
  for (HWND hwnd : AllWindows())
    if (Window* w = FromHandle(hwnd, false)) AddUpdate(w, nullptr, erase);
}

}  // namespace

void ForgetDCsOf(HWND hwnd) {
  // A DC that outlives its window draws nowhere until it is released.
  for (HandedDC& d : DCs())
    if (d.window == hwnd) gdi::SetDisplayDCClip(d.dc, POINT{0, 0}, Region());
}

void ResetDCs() {
  for (HandedDC& d : DCs()) gdi::DeleteDisplayDC(d.dc);
  DCs().clear();
}

}  // namespace handheld::user

using namespace handheld;
using namespace handheld::user;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) try {
  if (hwnd == nullptr) {
    InvalidateAll(erase != FALSE);
    return TRUE;
  }
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  AddUpdate(w, rect, erase != FALSE);
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) try {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  if (rect == nullptr) {
    w->update.Clear();
  } else {
    w->update.Subtract(*rect);
  }
  if (w->update.Empty()) w->erase = false;
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  (void)erase;
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  RECT bounds = w->update.Empty() ? RECT{0, 0, 0, 0} : w->update.Bounds();
  if (rect) *rect = bounds;
  return !w->update.Empty();
}

BOOL UpdateWindow(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  if (!w->update.Empty()) CallProc(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

// The paint DC draws only where the update region and the visible part of the client area
// meet. BeginPaint validates the update region, and erases first when that was asked for.
// It changes nothing until the DC is made: a paint that fails for want of memory leaves
// the update region, to be painted again.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) try {
  Window* w = FromHandle(hwnd);
  if (!w || paint == nullptr) return nullptr;
  Region update = w->update;
  const bool erase = w->erase;
  POINT origin = ClientOrigin(w);
  RECT bounds = update.Empty() ? RECT{0, 0, 0, 0} : update.Bounds();
  update.Offset(origin.x, origin.y);
  update.Intersect(VisibleClientRegion(w));
  DCs().reserve(DCs().size() + 1);
  HDC dc = gdi::CreateDisplayDC(hwnd, origin, update);
  if (!dc) return nullptr;
  DCs().push_back({dc, hwnd, true});
  w->update.Clear();
  w->erase = false;
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  paint->rcPaint = bounds;
  paint->fErase = FALSE;
  if (erase) paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
} catch (const std::bad_alloc&) {
  return OutOfMemory(HDC(nullptr));
}

// The paint's DC is released even when its window went meanwhile (a procedure that
// destroyed its own window while painting still ends the paint).
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (paint == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& dcs = DCs();
  auto it = std::find_if(dcs.begin(), dcs.end(), [&](const HandedDC& d) { return d.dc == paint->hdc && d.paint; });
  if (it == dcs.end()) {
    if (FromHandle(hwnd)) SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  gdi::DeleteDisplayDC(it->dc);
  dcs.erase(it);
  return TRUE;
}

HDC GetDC(HWND hwnd) try {
  DCs().reserve(DCs().size() + 1);
  HDC dc;
  if (hwnd == nullptr) {
    dc = gdi::CreateDisplayDC(nullptr, POINT{0, 0}, Region(RECT{0, 0, gdi::kScreenWidth, gdi::kScreenHeight}));
  } else {
    Window* w = FromHandle(hwnd);
    if (!w) return nullptr;
    dc = gdi::CreateDisplayDC(hwnd, ClientOrigin(w), VisibleClientRegion(w));
  }
  if (dc) DCs().push_back({dc, hwnd, false});
  return dc;
} catch (const std::bad_alloc&) {
  return OutOfMemory(HDC(nullptr));
}

int ReleaseDC(HWND hwnd, HDC dc) {
  (void)hwnd;
  auto& dcs = DCs();
  auto it = std::find_if(dcs.begin(), dcs.end(), [&](const HandedDC& d) { return d.dc == dc && !d.paint; });
  if (it == dcs.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  gdi::DeleteDisplayDC(it->dc);
  dcs.erase(it);
  return 1;
}
