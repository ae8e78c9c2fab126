// Menus as the platform keeps them, for the shell's menu bar and popups: the tree that
// LoadMenuW parses from a MENU resource, and the menu-bar resource that SHCreateMenuBar
// reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/handles.h"
#include "handheld/types.h"
#include "resources/menuformat.h"

namespace handheld::resources {

struct MenuItem {
  std::u16string text;
  UINT id = 0;         // the command; 0 for popups and separators
  bool popup = false;  // children hold the popup's items
  bool separator = false;
  UINT flags = 0;  // as in the resource, kMenuEnd cleared
  std::vector<MenuItem> children;
};

struct MenuObject : Object {
  std::vector<MenuItem> items;
};

// Parses the MENU resource layout (resources/menuformat.h); the header data is skipped.
// A popup's items follow it
// directly; kMenuEnd marks the last item of each level. Separators are items with id 0 and
// an empty text (or kMenuSeparator). False for anything truncated, an unknown version, or
// nesting deeper than kMaxMenuDepth.
constexpr int kMaxMenuDepth = 16;
bool ParseMenuResource(const uint8_t* data, size_t size, std::vector<MenuItem>& items);

// A menu object from items (LoadMenuW's result; the shell can make one for a popup).
HMENU CreateMenuFromItems(std::vector<MenuItem> items);
// The menu behind a handle, or null for a null, stale or foreign handle.
MenuObject* LookupMenu(HMENU menu);

// The menu-bar resource: little-endian 16-bit values: the menu's id, the number of
// buttons, then seven values for each button.
struct MenuBarButton {
  int image = 0;  // signed: I_IMAGENONE is -2
  uint16_t command = 0;
  uint16_t state = 0;
  uint16_t style = 0;
  uint16_t labelStringId = 0;
  uint16_t reserved = 0;
  uint16_t submenuIndex = 0;  // which popup of the menu the button drops down
};
struct MenuBarResource {
  uint16_t menuId = 0;
  std::vector<MenuBarButton> buttons;
};
// False when the data is too short for the count it declares (trailing bytes are ignored).
bool ParseMenuBarResource(const uint8_t* data, size_t size, MenuBarResource& out);
// Reads the menu-bar resource id (an RCDATA resource) of a module.
bool LoadMenuBarResource(HINSTANCE instance, UINT id, MenuBarResource& out);

}  // namespace handheld::resources
