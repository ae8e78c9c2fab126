/*
 * Turns MENU and menu-bar resource bytes into item trees and button lists, and manages menu
 * handles. Both parsers read through one bounds-checked little-endian reader and build their
 * result in a local, so a half-read menu never reaches the caller. LoadMenuW finds the bytes,
 * parses them and hands the tree to the handle table, which owns it until DestroyMenu removes it.
 */
#include "resources/menus.h"

#include <memory>

#include "handheld/resources.h"
#include "handheld/runtime.h"
#include "resources/table.h"
#include "runtime/nomemory.h"

namespace handheld::resources {
namespace {

constexpr DWORD kErrorInvalidData = 13;

// Keeps pos_ <= size_, so size_ - pos_ cannot wrap below zero; each read compares the remaining
// length before it moves pos_.
class WordReader {
 public:
  WordReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Word(uint16_t& value) {
    if (size_ - pos_ < 2) return false;
    value = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool Text(std::u16string& text) {
    text.clear();
    for (;;) {
      uint16_t c;
      if (!Word(c)) return false;
      if (c == 0) return true;
      text += char16_t(c);
    }
  }
  bool Skip(size_t bytes) {
    if (size_ - pos_ < bytes) return false;
    pos_ += bytes;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Reads one level and recurses for each popup, whose children precede its next sibling in the
// data. The top level is depth 1, so 16 nested levels parse and a 17th fails.
bool ParseLevel(WordReader& reader, int depth, std::vector<MenuItem>& items) {
  if (depth > kMaxMenuDepth) return false;
  for (;;) {
    uint16_t flags;
    if (!reader.Word(flags)) return false;
    MenuItem item;
    item.flags = flags & ~UINT(kMenuEnd);
    item.popup = (flags & kMenuPopup) != 0;
    if (!item.popup) {
      uint16_t id;
      if (!reader.Word(id)) return false;
      item.id = id;
    }
    if (!reader.Text(item.text)) return false;
    if (item.popup) {
      if (!ParseLevel(reader, depth + 1, item.children)) return false;
    } else {
      item.separator = (flags & kMenuSeparator) != 0 || (item.id == 0 && item.text.empty());
    }
    items.push_back(std::move(item));
    // Tested only after a popup's children are read, because the flag belongs to this level: flags
    // 0x0090 mean a popup that is also the last item here.
    if (flags & kMenuEnd) return true;
  }
}

}  // namespace

// On failure items is left empty, not with its former content. Bytes after the last top-level item
// are ignored.
bool ParseMenuResource(const uint8_t* data, size_t size, std::vector<MenuItem>& items) {
  items.clear();
  if (data == nullptr) return false;
  WordReader reader(data, size);
  uint16_t version, headerSize;
  if (!reader.Word(version) || !reader.Word(headerSize) || version != kMenuVersion || !reader.Skip(headerSize))
    return false;
  std::vector<MenuItem> parsed;
  if (!ParseLevel(reader, 1, parsed)) return false;
  items = std::move(parsed);
  return true;
}

HMENU CreateMenuFromItems(std::vector<MenuItem> items) {
  auto menu = std::make_unique<MenuObject>();
  menu->items = std::move(items);
  return static_cast<HMENU>(HandleTable::Get().Add(ObjectKind::Menu, std::move(menu)));
}

MenuObject* LookupMenu(HMENU menu) { return HandleTable::Get().LookupAs<MenuObject>(menu, ObjectKind::Menu); }

bool ParseMenuBarResource(const uint8_t* data, size_t size, MenuBarResource& out) {
  if (data == nullptr) return false;
  WordReader reader(data, size);
  MenuBarResource parsed;
  uint16_t count = 0;
  if (!reader.Word(parsed.menuId) || !reader.Word(count)) return false;
  // Check the declared count against the data before reserving anything for it.
  if ((size - 4) / 14 < count) return false;
  parsed.buttons.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    MenuBarButton button;
    uint16_t image = 0;
    // The results of these reads can be ignored because the size check covers all the buttons.
    reader.Word(image);
    // The cast restores the sign: 0xFFFE becomes -2.
    button.image = int16_t(image);
    reader.Word(button.command);
    reader.Word(button.state);
    reader.Word(button.style);
    reader.Word(button.labelStringId);
    reader.Word(button.reserved);
    reader.Word(button.submenuIndex);
    parsed.buttons.push_back(button);
  }
  out = std::move(parsed);
  return true;
}

bool LoadMenuBarResource(HINSTANCE instance, UINT id, MenuBarResource& out) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  // A failed lookup has already set the last error, so only a parse failure sets it here.
  if (!FindResourceBytes(instance, MAKEINTRESOURCE(id), RT_RCDATA, data, size)) return false;
  if (!ParseMenuBarResource(data, size, out)) {
    SetLastError(kErrorInvalidData);
    return false;
  }
  return true;
}

}  // namespace handheld::resources

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) try {
  using namespace handheld::resources;
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!FindResourceBytes(instance, name, RT_MENU, data, size)) return nullptr;
  std::vector<MenuItem> items;
  if (!ParseMenuResource(data, size, items)) {
    SetLastError(kErrorInvalidData);
    return nullptr;
  }
  HMENU menu = CreateMenuFromItems(std::move(items));
  if (menu == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return menu;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(HMENU(nullptr));
}

BOOL DestroyMenu(HMENU menu) {
  if (!handheld::HandleTable::Get().Remove(menu, handheld::ObjectKind::Menu)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
