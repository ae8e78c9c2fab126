// Windows: creation, destruction and the window tree. A window's own properties are in
// properties.cpp, the listeners in listeners.cpp.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "handheld/check.h"
#include "handheld/runtime.h"
#include "handheld/screen.h"
#include "runtime/nomemory.h"
#include "user/wm.h"

namespace handheld::user {

// Made on first use and not deleted, so references to it stay valid until the process ends.
WmState& State() {
  static WmState* state = new WmState();
  return *state;
}

// The pointer belongs to the handle's slot. A window procedure may destroy the window, so callers
// look the handle up again after a call that can run one, or hold SharedFromHandle.
Window* FromHandle(HWND hwnd, bool setError) {
  auto* slot = HandleTable::Get().LookupAs<WindowSlot>(hwnd, ObjectKind::Window);
  if (slot == nullptr) {
    if (setError) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return slot->window.get();
}

std::shared_ptr<Window> SharedFromHandle(HWND hwnd) {
  auto* slot = HandleTable::Get().LookupAs<WindowSlot>(hwnd, ObjectKind::Window);
  return slot ? slot->window : nullptr;
}

LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> keep = SharedFromHandle(hwnd);
  if (!keep || keep->proc == nullptr) return 0;
  return ThroughDoor("a window procedure", [&] { return keep->proc(hwnd, message, wParam, lParam); });
}

// Gives the list itself, top of the z-order first, so callers can edit it in place. The reference
// into a parent's children lasts only as long as the parent's record.
std::vector<HWND>& SiblingList(const Window* w) {
  if (w->parent) {
    if (Window* p = FromHandle(w->parent, false)) return p->children;
  }
  return State().topLevels;
}

// Climbs to the last live ancestor; null only when the handle given is itself dead.
HWND TopLevelOf(HWND hwnd) {
  Window* w = FromHandle(hwnd, false);
  while (w && w->parent) {
    Window* p = FromHandle(w->parent, false);
    if (!p) break;
    hwnd = w->parent;
    w = p;
  }
  return w ? hwnd : nullptr;
}

std::vector<HWND> TopLevelWindows() { return State().topLevels; }

namespace {

void AddSubtree(HWND hwnd, std::vector<HWND>& out) {
  Window* w = FromHandle(hwnd, false);
  if (!w) return;
  out.push_back(hwnd);
  for (HWND c : w->children) AddSubtree(c, out);
}

}  // namespace

// Lists each parent before its children. The result is a copy, and a window that DestroyWindow has
// unlinked is not in it, nor is its subtree.
std::vector<HWND> AllWindows() {
  std::vector<HWND> out;
  for (HWND t : State().topLevels) AddSubtree(t, out);
  return out;
}

std::u16string WindowText(HWND hwnd) {
  Window* w = FromHandle(hwnd, false);
  return w ? w->text : std::u16string();
}

bool IsShellClassWindow(const Window* w) { return w && w->cls && w->cls->shell; }

bool IsDialog(HWND hwnd) {
  Window* w = FromHandle(hwnd, false);
  return w && w->dialog;
}

// Returns the replaced procedure, so that the new one can pass messages on through
// CallWindowProcW. A null procedure is refused and changes nothing.
WNDPROC SubclassWindow(HWND hwnd, WNDPROC proc) {
  Window* w = FromHandle(hwnd);
  if (!w || proc == nullptr) return nullptr;
  WNDPROC old = w->proc;
  w->proc = proc;
  return old;
}

// Without the memory for its walk the check is left out; it never fails a call.
void CheckInvariants() try {
#if HANDHELD_CHECKS_ON
  auto fail = [](const char* what) { InvariantFailed(__FILE__, __LINE__, "window manager: %s", what); };
  size_t linked = 0;
  std::function<void(HWND, HWND)> walk = [&](HWND hwnd, HWND parent) {
    Window* w = FromHandle(hwnd, false);
    if (!w) fail("a linked window is not live");
    if (w->parent != parent) fail("a child's parent does not list it");
    ++linked;
    for (HWND c : w->children) walk(c, hwnd);
  };
  bool seenPlain = false;
  for (HWND t : State().topLevels) {
    Window* w = FromHandle(t, false);
    if (!w) fail("a top-level window is not live");
    if (w->exStyle & WS_EX_TOPMOST) {
      if (seenPlain) fail("a topmost window lies below a plain one");
    } else {
      seenPlain = true;
    }
    walk(t, nullptr);
  }
  size_t live = HandleTable::Get().Count(ObjectKind::Window);
  size_t destroying = 0;
  HandleTable::Get().ForEach(ObjectKind::Window, [&](void*, Object* o) {
    if (static_cast<WindowSlot*>(o)->window->destroying) ++destroying;
  });
  if (linked + destroying < live) fail("a live window is in no list");
#endif
} catch (const std::bad_alloc&) {
}

namespace {

void Unlink(Window* w) {
  auto& list = SiblingList(w);
  list.erase(std::remove(list.begin(), list.end(), w->handle), list.end());
}

// Links a new window at the top of its band.
void LinkAtTop(Window* w) {
  auto& list = SiblingList(w);
  auto pos = list.begin();
  // A topmost window goes to the very front; a plain one goes behind the leading topmost ones.
  // Adding P2 to T1, T2, P1 gives T1, T2, P2, P1.
  if (!(w->exStyle & WS_EX_TOPMOST)) {
    while (pos != list.end()) {
      Window* s = FromHandle(*pos, false);
      if (!s || !(s->exStyle & WS_EX_TOPMOST)) break;
      ++pos;
    }
  }
  list.insert(pos, w->handle);
}

void RemoveHandle(HWND hwnd) { HandleTable::Get().Remove(hwnd, ObjectKind::Window); }

// Destroying allocates nothing, so that it cannot stop half-way for want of memory. The
// children are walked by index: a window being destroyed keeps its list of children (none
// can be added to it, and a child's own DestroyWindow returns at once) until it is freed.
HWND ChildAt(HWND hwnd, size_t i) {
  Window* w = FromHandle(hwnd, false);
  return w && i < w->children.size() ? w->children[i] : nullptr;
}

void SendDestroy(HWND hwnd) {
  CallProc(hwnd, WM_DESTROY, 0, 0);
  for (size_t i = 0; HWND c = ChildAt(hwnd, i); ++i) {
    if (Window* cw = FromHandle(c, false)) {
      cw->destroying = true;
      SendDestroy(c);
    }
  }
}

void SendNcDestroyAndFree(HWND hwnd) {
  Window* w = FromHandle(hwnd, false);
  if (!w) return;
  for (size_t i = 0; HWND c = ChildAt(hwnd, i); ++i) SendNcDestroyAndFree(c);
  CallProc(hwnd, WM_NCDESTROY, 0, 0);
  if ((w = FromHandle(hwnd, false)) != nullptr) {
    KillTimersFor(hwnd);
    PurgeMessagesFor(hwnd);
    ForgetDCsOf(hwnd);
    ForgetCapture(hwnd);
    WmState& s = State();
    if (s.focus == hwnd) s.focus = nullptr;
    RemoveHandle(hwnd);
  }
}

// Marks the whole subtree before any message goes out, so that a nested DestroyWindow on any of
// these windows returns at once.
void MarkDestroying(Window* w) {
  w->destroying = true;
  for (HWND c : w->children)
    if (Window* cw = FromHandle(c, false)) MarkDestroying(cw);
}

// Climbs from the candidate towards the root; the root counts as part of its own subtree. It needs
// the records in between to be live.
bool InSubtree(HWND candidate, HWND root) {
  for (HWND h = candidate; h;) {
    if (h == root) return true;
    Window* w = FromHandle(h, false);
    if (!w) return false;
    h = w->parent;
  }
  return false;
}

}  // namespace

namespace {

// The record of a new window, not yet registered. Its style lacks WS_VISIBLE, which it
// gets once WM_CREATE has succeeded.
std::shared_ptr<Window> NewWindowRecord(const std::shared_ptr<WindowClass>& cls, DWORD exStyle, LPCWSTR title,
                                        DWORD style, const RECT& rect, HWND parent, HWND owner, HMENU menu,
                                        HINSTANCE instance, std::unique_ptr<DialogState> dialog) {
  auto window = std::make_shared<Window>();
  window->cls = cls;
  window->proc = cls->wc.lpfnWndProc;
  window->style = style & ~WS_VISIBLE;
  window->exStyle = exStyle;
  window->text = title ? title : u"";
  window->parent = parent;
  // Only a window without a parent keeps an owner.
  window->owner = parent ? nullptr : owner;
  window->rect = rect;
  window->instance = instance;
  static uint64_t nextSerial = 1;
  window->serial = nextSerial++;
  // For a child the menu argument carries its id; a window without a parent gets 0.
  window->id = parent ? reinterpret_cast<UINT_PTR>(menu) : 0;
  window->extra.assign(size_t(cls->wc.cbWndExtra), 0);
  window->dialog = std::move(dialog);
  return window;
}

// Gives the record its handle and links it at the top of its band; null when no handle
// can be made.
HWND RegisterWindow(const std::shared_ptr<Window>& window) {
  auto slot = std::make_unique<WindowSlot>();
  slot->window = window;
  HWND hwnd = static_cast<HWND>(HandleTable::Get().Add(ObjectKind::Window, std::move(slot)));
  if (!hwnd) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  window->handle = hwnd;
  try {
    LinkAtTop(window.get());
  } catch (const std::bad_alloc&) {
    RemoveHandle(hwnd);
    throw;
  }
  return hwnd;
}

// The messages of a new window's creation, once it has its handle.
HWND CreateRegisteredWindow(Window* w, HWND hwnd, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                            int width, int height, HWND parent, HWND owner, HMENU menu, HINSTANCE instance,
                            LPVOID param) {
  const DWORD exStyle = w->exStyle;
  CREATESTRUCTW cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent ? parent : owner;
  cs.cy = height;
  cs.cx = width;
  cs.y = y;
  cs.x = x;
  cs.style = LONG(style);
  cs.lpszName = title;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  // The handheld sends no WM_NCCREATE: WM_CREATE alone decides, and -1 refuses the window.
  bool created = CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) != -1;
  if (!created || !FromHandle(hwnd, false)) {
    // The procedure refused the window: it goes as if destroyed, and the call fails.
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  RECT client = ClientInWindow(w);
  CallProc(hwnd, WM_SIZE, 0, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
  if (!FromHandle(hwnd, false)) return nullptr;
  if (!parent) Notify(WmEvent::Created, hwnd);
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOWNA);
  CheckInvariants();
  return FromHandle(hwnd, false) ? hwnd : nullptr;
}

}  // namespace

HWND CreateWindowInternal(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                          int height, HWND parent, HWND owner, HMENU menu, HINSTANCE instance, LPVOID param,
                          std::unique_ptr<DialogState> dialog) {
  auto cls = FindClass(className);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (parent && !FromHandle(parent)) return nullptr;
  if (owner) {
    if (!FromHandle(owner)) return nullptr;
    owner = TopLevelOf(owner);
  }
  if ((style & WS_CHILD) && !parent) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a child needs a parent
    return nullptr;
  }
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = kScreenWidth;
    height = kScreenHeight;
  }
  if (width < 0) width = 0;
  if (height < 0) height = 0;

  auto window = NewWindowRecord(cls, exStyle, title, style, RECT{x, y, x + width, y + height}, parent, owner, menu,
                                instance, std::move(dialog));
  HWND hwnd = RegisterWindow(window);
  if (!hwnd) return nullptr;
  try {
    return CreateRegisteredWindow(window.get(), hwnd, className, title, style, x, y, width, height, parent, owner, menu,
                                  instance, param);
  } catch (const std::bad_alloc&) {
    // What was made of the window goes with it.
    if (FromHandle(hwnd, false)) DestroyWindow(hwnd);
    throw;
  }
}

}  // namespace handheld::user

using namespace handheld;
using namespace handheld::user;

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) try {
  return CreateWindowInternal(exStyle, className, title, style, x, y, width, height, parent, nullptr, menu, instance,
                              param);
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(HWND(nullptr));
}

// The order is the platform's: the windows it owns go first, whole; then the window is
// taken off the screen; WM_DESTROY goes to the window and then down to its children; then
// WM_NCDESTROY comes back up, children first, and each handle dies after its WM_NCDESTROY.
// A procedure still running for one of these windows keeps its Window alive (CallProc
// holds it), so DestroyWindow from inside a window's own procedure is safe.
BOOL DestroyWindow(HWND hwnd) try {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  if (w->destroying) return TRUE;
  WmState& s = State();

  // Owned windows first, one at a time (each leaves the list as it goes).
  for (;;) {
    auto owned = std::find_if(s.topLevels.begin(), s.topLevels.end(), [&](HWND t) {
      Window* tw = FromHandle(t, false);
      return tw && tw->owner == hwnd && !tw->destroying;
    });
    if (owned == s.topLevels.end()) break;
    DestroyWindow(*owned);
  }
  if ((w = FromHandle(hwnd, false)) == nullptr || w->destroying) return TRUE;

  bool topLevel = w->parent == nullptr;
  HWND owner = w->owner;
  bool wasForeground = s.foreground && InSubtree(s.foreground, hwnd);
  {
    LayoutChange change;
    MarkDestroying(w);
    Unlink(w);
  }
  if (s.focus && InSubtree(s.focus, hwnd)) s.focus = nullptr;
  if (s.capture && InSubtree(s.capture, hwnd)) ForgetCapture(s.capture);

  SendDestroy(hwnd);
  SendNcDestroyAndFree(hwnd);
  if (topLevel) Notify(WmEvent::Destroyed, hwnd);
  if (wasForeground) PassForeground(hwnd, owner);
  CheckInvariants();
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

BOOL IsWindow(HWND hwnd) { return FromHandle(hwnd, false) != nullptr; }

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = FromHandle(hwnd, false);
  return w && IsShownChain(w);
}

// Looks at the window's own flag only; IsEnabledChain also asks the ancestors.
BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = FromHandle(hwnd, false);
  return w && !(w->style & WS_DISABLED);
}

// Returns whether the window was disabled before. WM_ENABLE goes out only on a real change, after
// the style is updated.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    CallProc(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    w->style |= WS_DISABLED;
    // A disabled window, or a child inside it, must not go on holding the capture.
    if (State().capture && InSubtree(State().capture, hwnd)) ForgetCapture(State().capture);
    CallProc(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

HWND GetParent(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  if (!w) return nullptr;
  // A window without a parent reports its owner, which may be null.
  return w->parent ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  Window* w = FromHandle(hwnd);
  if (!w) return nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_OWNER) return w->owner;
  auto& list = SiblingList(w);
  auto it = std::find(list.begin(), list.end(), hwnd);
  // A window that DestroyWindow has already unlinked has no neighbours to report.
  if (it == list.end()) return nullptr;
  switch (relation) {
    case GW_HWNDFIRST:
      return list.front();
    case GW_HWNDLAST:
      return list.back();
    case GW_HWNDNEXT:
      // Towards the back of the list is lower in the z-order.
      return (it + 1) == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return it == list.begin() ? nullptr : *(it - 1);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  std::shared_ptr<Window> keep = SharedFromHandle(hwnd);
  return ThroughDoor("a window procedure", [&] { return proc(hwnd, message, wParam, lParam); });
}

// Null clears the focus; a dead handle leaves it unchanged. The new focus is stored before the
// messages go out, so GetFocus inside WM_KILLFOCUS already gives the new window.
HWND SetFocus(HWND hwnd) {
  WmState& s = State();
  HWND old = s.focus;
  if (hwnd && !FromHandle(hwnd)) return nullptr;
  s.focus = hwnd;
  if (old && old != hwnd) CallProc(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
  if (hwnd && old != hwnd) CallProc(hwnd, WM_SETFOCUS, WPARAM(old), 0);
  return old;
}

HWND GetFocus() { return State().focus; }
// The active window and the foreground window are one and the same here.
HWND GetActiveWindow() { return State().foreground; }
