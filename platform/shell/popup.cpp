// A popup menu above the menu bar. It runs its own loop, pulling the program's messages
// until an entry is chosen or the popup is dismissed: stylus messages are the popup's,
// whatever window they were addressed to, and everything else is dispatched as usual. The
// loop also ends when the bar goes away (a close request ran the program's exit sequence
// meanwhile) and when the quit message arrives, which it posts again for the loop outside.
#include <optional>

#include "runtime/nomemory.h"
#include "shell/shellwin.h"
#include "user/wm.h"

namespace handheld::shell {

namespace {

struct PopupState {
  HWND window = nullptr;
  PopupLayout layout;
  std::vector<PopupEntryView> views;
  int highlight = -1;
  bool cancelled = false;
};

// One popup is open at a time.
PopupState* g_active = nullptr;

LRESULT OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc && g_active && g_active->window == window)
    DrawPopup(dc, g_active->layout, g_active->views, g_active->highlight);
  EndPaint(window, &paint);
  return 0;
}

LRESULT OnClose(HWND window) {
  HWND bar = GetWindow(window, GW_OWNER);
  HWND program = bar ? GetWindow(bar, GW_OWNER) : nullptr;
  CancelPopup();
  if (program) PostMessageW(program, WM_CLOSE, 0, 0);
  return 0;
}

LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  switch (message) {
    case WM_PAINT:
      return OnPaint(window);
    case WM_ERASEBKGND:
      return 1;
    case WM_CLOSE:
      return OnClose(window);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(LRESULT(0));
}

bool IsStylusMessage(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK;
}

void SetHighlight(PopupState& state, int highlight) {
  if (state.highlight == highlight) return;
  state.highlight = highlight;
  if (IsWindow(state.window)) {
    InvalidateRect(state.window, nullptr, FALSE);
    UpdateWindow(state.window);
  }
}

enum class Next { Continue, End, EndAfterStroke };

// What a stylus message does to the open popup.
Next OnStylus(PopupState& state, HWND bar, const std::vector<PopupEntry>& entries, const std::vector<RECT>& barButtons,
              int openedBy, const MSG& msg, bool& stylusDown, PopupOutcome& outcome) {
  const POINT screen = StylusScreenPoint(msg.hwnd, msg.lParam);
  const RECT& frame = state.layout.screenRect;
  const bool inside = PtInRect(&frame, screen) != FALSE;
  const POINT local{screen.x - frame.left, screen.y - frame.top};
  const int entry = inside ? ChoosableEntryAt(state.layout, state.views, local) : -1;
  switch (msg.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      stylusDown = true;
      if (inside) {
        SetHighlight(state, entry);
        return Next::Continue;
      }
      // Outside: the popup closes and the tap goes nowhere else. On another drop-down
      // button of the bar, that button's popup opens instead and takes over the stroke.
      POINT inBar = screen;
      ScreenToClient(bar, &inBar);
      const int button = HitRect(barButtons, inBar);
      if (button >= 0 && button != openedBy) {
        outcome.switchTo = button;
        return Next::End;
      }
      return Next::EndAfterStroke;
    }
    case WM_MOUSEMOVE:
      if (stylusDown) SetHighlight(state, entry);
      return Next::Continue;
    case WM_LBUTTONUP:
      stylusDown = false;
      if (entry >= 0) {
        outcome.command = entries[size_t(entry)].command;
        return Next::End;
      }
      SetHighlight(state, -1);
      return Next::Continue;
    default:
      return Next::Continue;
  }
}

// The next message for the popup's loop; false when the loop is to end on the quit message,
// which then goes back on the queue for the loop outside.
bool NextMessage(MSG& msg) {
  const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  if (got == 0) PostQuitMessage(int(msg.wParam));
  return got > 0;
}

void Dispatch(const MSG& msg) {
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace

void RegisterPopupClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PopupProc;
  wc.lpszClassName = kPopupClassName;
  user::SystemClassOptions options;
  options.shell = true;
  user::RegisterSystemClass(wc, options);
}

PopupOutcome TrackPopup(HWND bar, const std::vector<PopupEntry>& entries, int anchorX,
                        const std::vector<RECT>& barButtons, int openedBy) {
  PopupOutcome outcome;
  if (g_active || !IsWindow(bar)) return outcome;
  PopupState state;
  std::vector<int> widths;
  for (const PopupEntry& entry : entries) {
    state.views.push_back({entry.text, entry.separator, entry.enabled});
    widths.push_back(entry.separator ? 0 : MeasureShellText(entry.text, false));
  }
  state.layout = LayoutPopup(state.views, widths, anchorX);
  const RECT& r = state.layout.screenRect;
  state.window =
      user::CreateWindowInternal(WS_EX_TOPMOST, kPopupClassName, u"", WS_POPUP, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, nullptr, bar, nullptr, nullptr, nullptr);
  if (!state.window) return outcome;
  // However the tracking ends (running out of memory included), the popup goes.
  struct Active {
    PopupState& state;
    explicit Active(PopupState& s) : state(s) { g_active = &s; }
    ~Active() {
      g_active = nullptr;
      if (IsWindow(state.window)) DestroyWindow(state.window);
    }
    Active(const Active&) = delete;
    Active& operator=(const Active&) = delete;
  };
  std::optional<Active> active;
  active.emplace(state);
  ShowWindow(state.window, SW_SHOWNA);
  UpdateWindow(state.window);

  bool stylusDown = true;  // the press that opened the popup
  bool drainStroke = false;
  MSG msg{};
  while (IsWindow(state.window) && IsWindow(bar) && !state.cancelled) {
    if (!NextMessage(msg)) break;
    if (!IsStylusMessage(msg.message)) {
      Dispatch(msg);
      continue;
    }
    const Next next = OnStylus(state, bar, entries, barButtons, openedBy, msg, stylusDown, outcome);
    if (next == Next::Continue) continue;
    drainStroke = next == Next::EndAfterStroke;
    break;
  }
  active.reset();
  if (state.cancelled) outcome = PopupOutcome{};
  // The tap that closed the popup is the popup's to the end: its moves and its release
  // reach no window under it.
  while (drainStroke && IsWindow(bar) && NextMessage(msg)) {
    if (!IsStylusMessage(msg.message))
      Dispatch(msg);
    else if (msg.message == WM_LBUTTONUP)
      break;
  }
  return outcome;
}

void CancelPopup() {
  if (!g_active) return;
  g_active->cancelled = true;
  // Wakes the popup's loop if it is waiting.
  if (IsWindow(g_active->window)) PostMessageW(g_active->window, WM_NULL, 0, 0);
}

HWND ActivePopupWindow() { return g_active ? g_active->window : nullptr; }

}  // namespace handheld::shell
