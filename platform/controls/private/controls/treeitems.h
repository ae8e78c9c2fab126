// The tree view's items: one pool shared by every tree view, the handles that name them,
// and the links that make each tree.
//
// An item handle carries the item's slot and the slot's generation, and resolving it checks
// both and the owning control, so a deleted item's handle, or one of another tree, is
// refused instead of touching a reused slot.
//
// Each item links to its parent, its first and last child and its siblings, and also keeps
// its children in a vector in sibling order: sorted insertion finds its place in that
// vector by binary search while the children are known to be in order (the insertions that
// could break the order are noticed), and falls back to a scan from the first child
// otherwise. Texts compare as lstrcmpiW compares them, letter case ignored; an item whose
// text equals its neighbours' goes after them, so equal texts keep their insertion order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "handheld/handheld.h"

namespace handheld::controls::treeitems {

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct TreeItem {
  uint32_t generation = 1;
  bool live = false;
  HWND tree = nullptr;
  uint32_t parent = kNone;
  uint32_t firstChild = kNone;
  uint32_t lastChild = kNone;
  uint32_t prev = kNone;
  uint32_t next = kNone;
  int depth = 0;                   // 0 for a top-level item; a tree's hidden root is -1
  std::vector<uint32_t> children;  // sibling order
  bool childrenSorted = true;
  std::u16string text;
  int textWidth = -1;  // measured when first needed
  int image = 0;
  int selectedImage = 0;
  int childrenFlag = 0;
  bool childrenFlagSet = false;
  UINT state = 0;
  LPARAM lParam = 0;
};

// The item in a slot. index must be a slot of the pool (kNone is not).
TreeItem& At(uint32_t index);
size_t PoolSize();

// A fresh live item of the tree, unlinked; its slot may be one that an item left.
uint32_t NewItem(HWND tree);
// Gives the slot back: every handle of the item goes stale.
void ReleaseItem(uint32_t index);

// The handle of an item (null for kNone).
HTREEITEM HandleOf(uint32_t index);
// TVI_ROOT, TVI_FIRST, TVI_LAST and TVI_SORT: places and the root, never items.
bool IsSpecial(HTREEITEM item);
// The item behind a handle, if it is a live item of the tree other than its hidden root;
// kNone for anything else.
uint32_t Resolve(HTREEITEM item, HWND tree, uint32_t root);
// Whether the slot still holds the same live item of the tree (the item may have gone
// while a notification ran).
bool IsSameItem(uint32_t index, uint32_t generation, HWND tree);

int Compare(const std::u16string& a, const std::u16string& b);
// Whether the item shows as having children: the flag it was given, or else real children.
bool HasChildrenFlag(const TreeItem& item);

// Where the item stands in its parent's vector.
size_t PositionInParent(uint32_t index);
// Whether the parent's children stay in order with the child at `position` where it is.
bool InOrderAt(uint32_t parent, size_t position);
// Where an item with this text goes among the parent's children (TVI_SORT): after the
// equal texts. In a list that is out of order already, before the first sibling that sorts
// after the text.
size_t SortedPosition(uint32_t parent, const std::u16string& text);
// Links an unlinked item (its parent set) into its parent's children at `position` of the
// vector, and notes when that breaks the parent's order.
void LinkAt(uint32_t index, size_t position);
void Unlink(uint32_t index);
// Notes that the item's text changed: its parent's children may be out of order now.
void TextChanged(uint32_t index);

// Every item of the subtree below and including `top`, parents before children.
std::vector<uint32_t> Subtree(uint32_t top);
bool IsAncestor(uint32_t ancestor, uint32_t index);

// The heap an item holds beyond its record: its child index and a long text.
size_t HeldBytes(const TreeItem& item);
// What the live items of every tree hold together, records included: a tree that went
// without giving its items back shows here after its window is gone.
size_t LiveItemBytes();

// What is wrong with a tree (the links against the vectors, the parents, the depths, the
// count, the order of every list that claims to be sorted, the selection), or null when
// nothing is. Debug builds check it after each change.
const char* BrokenInvariant(HWND tree, uint32_t root, size_t itemCount, uint32_t selected);

}  // namespace handheld::controls::treeitems
