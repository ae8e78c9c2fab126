// The menu bar: the bottom 26 pixels of the screen, made by SHCreateMenuBar from a
// menu-bar resource and the menu it names. Its buttons are text buttons labelled from the
// string table; a drop-down button opens its popup above the bar, and the chosen entry's
// command goes to the bar's parent as WM_COMMAND. The bar is owned by its parent, so it
// goes when the parent is destroyed; its record lives on the bar's window and goes with it.
#include <memory>

#include "resources/menus.h"
#include "runtime/nomemory.h"
#include "shell/shellwin.h"
#include "user/wm.h"

namespace handheld::shell {

namespace {

struct BarButton {
  std::u16string label;
  UINT command = 0;
  BYTE state = TBSTATE_ENABLED;
  BYTE style = TBSTYLE_BUTTON;
  int submenu = -1;  // index into the bar's popups, or -1
  RECT rect{};
};

struct MenuBarData : user::WindowState {
  HWND parent = nullptr;
  std::vector<BarButton> buttons;               // visible buttons, left to right
  std::vector<std::vector<PopupEntry>> popups;  // the menu's popups, in the menu's order
  int pressed = -1;
  int held = -1;  // a plain button held down, or -1
  COLORREF background = kMenuBarColour;
};

MenuBarData* DataOf(HWND bar) { return user::ClassStateOf<MenuBarData>(bar); }

bool Enabled(const BarButton& button) { return (button.state & TBSTATE_ENABLED) != 0; }
bool DropsDown(const MenuBarData& data, const BarButton& button) {
  return (button.style & TBSTYLE_DROPDOWN) && button.submenu >= 0 && size_t(button.submenu) < data.popups.size();
}

std::vector<PopupEntry> EntriesOf(const resources::MenuItem& popup) {
  std::vector<PopupEntry> entries;
  for (const resources::MenuItem& item : popup.children) {
    PopupEntry entry;
    entry.text = item.text;
    entry.command = item.id;
    entry.separator = item.separator;
    // A nested popup has no command to send; it shows, greyed.
    entry.enabled = !item.popup && !(item.flags & (resources::kMenuGrayed | resources::kMenuDisabled));
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The menu's popups, in order, and its top-level commands.
bool LoadMenuItems(HINSTANCE instance, UINT menuId, std::vector<resources::MenuItem>& items) {
  HMENU menu = LoadMenuW(instance, MAKEINTRESOURCE(menuId));
  if (!menu) return false;
  resources::MenuObject* object = resources::LookupMenu(menu);
  if (object) items = object->items;
  DestroyMenu(menu);
  return object != nullptr;
}

void AddPopups(MenuBarData& data, const std::vector<resources::MenuItem>& items) {
  for (const resources::MenuItem& item : items)
    if (item.popup) data.popups.push_back(EntriesOf(item));
}

std::u16string LoadLabel(HINSTANCE instance, UINT id) {
  if (id == 0) return {};
  char16_t buffer[128];
  const int length = LoadStringW(instance, id, buffer, int(std::size(buffer)));
  return length > 0 ? std::u16string(buffer, size_t(length)) : std::u16string();
}

void LayOut(MenuBarData& data) {
  std::vector<int> widths;
  for (const BarButton& button : data.buttons)
    widths.push_back(button.style & TBSTYLE_SEP ? 0 : MeasureShellText(button.label, false));
  const std::vector<RECT> rects = LayoutMenuBarButtons(widths);
  for (size_t i = 0; i < data.buttons.size(); ++i) data.buttons[i].rect = rects[i];
}

std::vector<RECT> ButtonRects(const MenuBarData& data) {
  std::vector<RECT> rects;
  for (const BarButton& button : data.buttons) rects.push_back(button.rect);
  return rects;
}

// Builds the bar's buttons from the menu-bar resource, or (SHCMBF_HMENU) from the menu's
// own top-level items. False with the last error set.
bool BuildButtons(const SHMENUBARINFO& info, MenuBarData& data) {
  if (info.dwFlags & SHCMBF_EMPTYBAR) return true;
  std::vector<resources::MenuItem> items;
  if (info.dwFlags & SHCMBF_HMENU) {
    if (!LoadMenuItems(info.hInstRes, info.nToolBarId, items)) return false;
    int popupIndex = 0;
    for (const resources::MenuItem& item : items) {
      BarButton button;
      button.label = item.text;
      button.command = item.id;
      if (item.popup) {
        button.style = TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE;
        button.submenu = popupIndex++;
      }
      data.buttons.push_back(std::move(button));
    }
    AddPopups(data, items);
    return true;
  }
  resources::MenuBarResource bar;
  if (!resources::LoadMenuBarResource(info.hInstRes, info.nToolBarId, bar)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  bool needsMenu = false;
  for (const resources::MenuBarButton& b : bar.buttons) needsMenu |= (b.style & TBSTYLE_DROPDOWN) != 0;
  if (needsMenu && !LoadMenuItems(info.hInstRes, bar.menuId, items)) return false;
  AddPopups(data, items);
  for (const resources::MenuBarButton& b : bar.buttons) {
    if (b.state & TBSTATE_HIDDEN) continue;
    BarButton button;
    button.label = LoadLabel(info.hInstRes, b.labelStringId);
    button.command = b.command;
    button.state = BYTE(b.state);
    button.style = BYTE(b.style);
    button.submenu = (b.style & TBSTYLE_DROPDOWN) ? int(b.submenuIndex) : -1;
    data.buttons.push_back(std::move(button));
  }
  return true;
}

void Repaint(HWND bar) {
  if (!IsWindow(bar)) return;
  InvalidateRect(bar, nullptr, FALSE);
  UpdateWindow(bar);
}

void SetPressed(HWND bar, MenuBarData& data, int pressed) {
  if (data.pressed == pressed) return;
  data.pressed = pressed;
  Repaint(bar);
}

// The command goes to the parent through its queue: the parent may destroy the bar (Exit)
// or open a modal screen, and should do neither from inside the bar's stylus handling.
void SendCommand(const MenuBarData& data, UINT command) {
  if (command && IsWindow(data.parent)) PostMessageW(data.parent, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

// Runs the popups from a press on a drop-down button, switching between the bar's
// drop-down buttons as the stylus goes down on them.
// The bar may be destroyed while a popup runs; the record stays valid until the bar's
// window procedure returns (see ClassStateOf).
void RunDropDowns(HWND bar, MenuBarData& data, int index) {
  while (index >= 0 && IsWindow(bar)) {
    const BarButton button = data.buttons[size_t(index)];
    SetPressed(bar, data, index);
    POINT anchor{button.rect.left, 0};
    ClientToScreen(bar, &anchor);
    const PopupOutcome outcome =
        TrackPopup(bar, data.popups[size_t(button.submenu)], anchor.x, ButtonRects(data), index);
    index = -1;
    if (outcome.command) {
      SetPressed(bar, data, -1);
      SendCommand(data, outcome.command);
      return;
    }
    if (outcome.switchTo >= 0 && size_t(outcome.switchTo) < data.buttons.size()) {
      const BarButton& next = data.buttons[size_t(outcome.switchTo)];
      if (Enabled(next) && DropsDown(data, next)) index = outcome.switchTo;
    }
  }
  if (IsWindow(bar)) SetPressed(bar, data, -1);
}

// While the parent is disabled (a modal screen it owns is open) the bar takes no input.
bool TakesInput(HWND bar, const MenuBarData& data) {
  return IsWindow(data.parent) && IsWindowEnabled(data.parent) && IsWindowEnabled(bar);
}

LRESULT OnStylusDown(HWND bar, POINT point) {
  MenuBarData* data = DataOf(bar);
  if (!data || !TakesInput(bar, *data)) return 0;
  const int index = HitRect(ButtonRects(*data), point);
  if (index < 0) return 0;
  const BarButton& button = data->buttons[size_t(index)];
  if (!Enabled(button) || (button.style & TBSTYLE_SEP)) return 0;
  if (DropsDown(*data, button)) {
    RunDropDowns(bar, *data, index);
    return 0;
  }
  data->held = index;
  SetPressed(bar, *data, index);
  return 0;
}

// A plain button shows pressed while the stylus is over it and fires on the release there.
LRESULT OnStylusMove(HWND bar, POINT point) {
  MenuBarData* data = DataOf(bar);
  if (!data || data->held < 0) return 0;
  const bool over = HitRect(ButtonRects(*data), point) == data->held;
  SetPressed(bar, *data, over ? data->held : -1);
  return 0;
}

LRESULT OnStylusUp(HWND bar, POINT point) {
  MenuBarData* data = DataOf(bar);
  if (!data || data->held < 0) return 0;
  const int held = data->held;
  data->held = -1;
  SetPressed(bar, *data, -1);
  if (HitRect(ButtonRects(*data), point) == held) SendCommand(*data, data->buttons[size_t(held)].command);
  return 0;
}

LRESULT OnPaint(HWND bar) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(bar, &paint);
  if (dc) {
    std::vector<BarButtonView> views;
    int pressed = -1;
    COLORREF background = kMenuBarColour;
    if (const MenuBarData* data = DataOf(bar)) {
      for (const BarButton& button : data->buttons) views.push_back({button.label, button.rect, Enabled(button)});
      pressed = data->pressed;
      background = data->background;
    }
    RECT client{};
    GetClientRect(bar, &client);
    DrawMenuBar(dc, client.right, views, pressed, background);
  }
  EndPaint(bar, &paint);
  return 0;
}

// A close request that lands on the bar goes on to the program's window.
LRESULT OnClose(HWND bar) {
  MenuBarData* data = DataOf(bar);
  if (data && IsWindow(data->parent)) PostMessageW(data->parent, WM_CLOSE, 0, 0);
  return 0;
}

POINT ClientPoint(LPARAM lParam) { return POINT{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))}; }

LRESULT CALLBACK MenuBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) try {
  switch (message) {
    case WM_PAINT:
      return OnPaint(bar);
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
      return OnStylusDown(bar, ClientPoint(lParam));
    case WM_MOUSEMOVE:
      return OnStylusMove(bar, ClientPoint(lParam));
    case WM_LBUTTONUP:
      return OnStylusUp(bar, ClientPoint(lParam));
    case WM_CLOSE:
      return OnClose(bar);
    default:
      return DefWindowProcW(bar, message, wParam, lParam);
  }
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(LRESULT(0));
}

}  // namespace

void RegisterMenuBarClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = MenuBarProc;
  wc.lpszClassName = kMenuBarClassName;
  user::SystemClassOptions options;
  options.shell = true;
  user::RegisterSystemClass(wc, options);
}

}  // namespace handheld::shell

using namespace handheld;
using namespace handheld::shell;

// The handheld's record is 32 bytes: the fields up to hwndMB, without clrBk.
constexpr DWORD kHandheldMenuBarInfoSize = 32;

BOOL SHCreateMenuBar(SHMENUBARINFO* info) try {
  if (!info || (info->cbSize != kHandheldMenuBarInfoSize && info->cbSize != sizeof(SHMENUBARINFO))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(info->hwndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  StartShell();
  EnsureNavBar();
  auto data = std::make_unique<MenuBarData>();
  data->parent = info->hwndParent;
  // Only the full record has the background colour.
  if (info->cbSize == sizeof(SHMENUBARINFO) && (info->dwFlags & SHCMBF_COLORBK)) data->background = info->clrBk;
  SetLastError(ERROR_SUCCESS);
  if (!BuildButtons(*info, *data)) return FALSE;
  LayOut(*data);
  HWND bar = user::CreateWindowInternal(0, kMenuBarClassName, u"", WS_POPUP, 0, kMenuBarTop, SHELL_SCREEN_WIDTH,
                                        kMenuBarHeight, nullptr, info->hwndParent, nullptr, nullptr, nullptr);
  if (!bar) return FALSE;
  user::FromHandle(bar, false)->classState = std::move(data);
  if (!(info->dwFlags & SHCMBF_HIDDEN)) ShowWindow(bar, SW_SHOWNA);
  info->hwndMB = bar;
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}
