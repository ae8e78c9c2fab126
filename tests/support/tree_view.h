// Reading a tree view's items through its own messages, as a program would: the one reader
// for the tests that look into a tree (the control's own, the picture choice's, the
// desktop's end to end).
#pragma once

#include <string>
#include <vector>

#include "handheld/handheld.h"

namespace testsupport {

// TVM_GETNEXTITEM: the item that flag (TVGN_CHILD, TVGN_NEXT, TVGN_CARET...) names from item.
HTREEITEM TreeNext(HWND tree, UINT flag, HTREEITEM item);
// An item's text: empty for a null item, "<invalid>" for one the tree refuses.
std::u16string TreeText(HWND tree, HTREEITEM item);
// The texts of an item's children, in order; a null item gives the top level.
std::vector<std::u16string> TreeChildren(HWND tree, HTREEITEM item);
// The item at a path of texts from the top, {u"\\", u"Folder", u"a.jpg"}; null if absent.
HTREEITEM TreeItemAt(HWND tree, const std::vector<std::u16string>& path);
// TVM_GETITEMRECT: the item's label, or its whole row, in the tree's client coordinates;
// (-1, -1, -1, -1) for an item the tree refuses.
RECT TreeItemRect(HWND tree, HTREEITEM item, bool labelOnly = true);

}  // namespace testsupport
