/*
 * Walks a tree view by sending it messages: one helper moves a single step from item to item, and
 * the child listing and the path lookup loop over it, reading texts as they go. Nothing is cached,
 * so each call sees the items the control holds at that moment.
 */
#include "support/tree_view.h"

#include <cstring>

namespace testsupport {

HTREEITEM TreeNext(HWND tree, UINT flag, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, flag, reinterpret_cast<LPARAM>(item)));
}

std::u16string TreeText(HWND tree, HTREEITEM item) {
  if (!item) return u"";
  WCHAR buffer[MAX_PATH] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buffer;
  tv.cchTextMax = MAX_PATH;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return u"<invalid>";
  return buffer;
}

std::vector<std::u16string> TreeChildren(HWND tree, HTREEITEM item) {
  std::vector<std::u16string> out;
  for (HTREEITEM c = TreeNext(tree, TVGN_CHILD, item ? item : TVI_ROOT); c; c = TreeNext(tree, TVGN_NEXT, c))
    out.push_back(TreeText(tree, c));
  return out;
}

HTREEITEM TreeItemAt(HWND tree, const std::vector<std::u16string>& path) {
  // An empty path never enters the loop and so gives null, the same answer as an absent one.
  HTREEITEM item = nullptr;
  for (const std::u16string& name : path) {
    HTREEITEM c = TreeNext(tree, TVGN_CHILD, item ? item : TVI_ROOT);
    while (c && TreeText(tree, c) != name) c = TreeNext(tree, TVGN_NEXT, c);
    if (!c) return nullptr;
    item = c;
  }
  return item;
}

RECT TreeItemRect(HWND tree, HTREEITEM item, bool labelOnly) {
  // The message takes the item in the rectangle it fills.
  RECT rect{};
  // Copying the handle's bytes avoids writing through a cast RECT pointer, which the aliasing
  // rules forbid.
  std::memcpy(&rect, &item, sizeof item);
  if (!SendMessageW(tree, TVM_GETITEMRECT, labelOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(&rect)))
    return RECT{-1, -1, -1, -1};
  return rect;
}

}  // namespace testsupport
