// The tree view control, "SysTreeView32".
//
// Items live in one pool shared by every tree view. An item handle carries the item's
// slot and the slot's generation, and every message checks both and the owning control, so
// a deleted item's handle, or one of another tree, is refused instead of touching a reused
// slot. Each item links to its parent, its first and last child and its siblings, and also
// keeps its children in a vector in sibling order: TVI_SORT finds its place in that vector
// by binary search while the children are known to be in order (the insertions that could
// break the order are noticed), and falls back to a scan from the first child otherwise.
//
// Sort order: texts compare as lstrcmpiW compares them, letter case ignored; an item whose
// text equals its neighbours' goes after them, so equal texts keep their insertion order.
//
// Notifications go to the parent window as WM_NOTIFY with an NMTREEVIEWW, in this order:
//   expansion:  TVN_ITEMEXPANDINGW (a non-zero answer stops it), the change, then
//               TVN_ITEMEXPANDEDW. Collapsing an item that holds the selection moves the
//               selection to it first (TVN_SELCHANGINGW, TVN_SELCHANGEDW).
//   selection:  TVN_SELCHANGINGW (a non-zero answer stops it), the change, TVN_SELCHANGEDW.
// A notification may change the tree (the directory browser fills a folder from inside
// TVN_ITEMEXPANDINGW), so every item is looked up again after one.
//
// Deleting the selected item leaves the tree without a selection and sends nothing.
#include "controls/treeview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/imagelist.h"
#include "user/wm.h"

namespace handheld::controls {

namespace {

// An item handle packs the slot (plus one, so that no handle is null) below the generation.
// A 32-bit device (the web page) has room for 20 bits of slot and 10 of generation, which
// keeps every handle below the TVI_ values; generations wrap within those bits.
#if UINTPTR_MAX > 0xFFFFFFFFu
constexpr int kSlotBits = 32;
constexpr uint32_t kGenerationLimit = 0xFFFFFFFFu;
#else
constexpr int kSlotBits = 20;
constexpr uint32_t kGenerationLimit = (1u << 10) - 1;
#endif
constexpr uint64_t kSlotMask = (uint64_t(1) << kSlotBits) - 1;
constexpr size_t kMaxItems = size_t(kSlotMask - 1);

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr int kMinRowPx = 16;
constexpr int kLabelPadPx = 2;    // on either side of a label's text, inside its highlight
constexpr int kIconGapPx = 3;     // between an icon and its label
constexpr int kLineScrollPx = 8;  // a tap on a horizontal arrow

struct TreeItem {
  uint32_t generation = 1;
  bool live = false;
  HWND tree = nullptr;
  uint32_t parent = kNone;
  uint32_t firstChild = kNone;
  uint32_t lastChild = kNone;
  uint32_t prev = kNone;
  uint32_t next = kNone;
  int depth = 0;  // 0 for a top-level item; the hidden root is -1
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

std::vector<TreeItem>& Pool() {
  static std::vector<TreeItem> pool;
  return pool;
}
std::vector<uint32_t>& FreeSlots() {
  static std::vector<uint32_t> free;
  return free;
}
TreeItem& At(uint32_t index) { return Pool()[index]; }

HTREEITEM HandleOf(uint32_t index) {
  if (index == kNone) return nullptr;
  const uint64_t value = (uint64_t(At(index).generation) << kSlotBits) | uint64_t(index + 1);
  return reinterpret_cast<HTREEITEM>(uintptr_t(value));
}

bool IsSpecial(HTREEITEM item) {
  return item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST || item == TVI_SORT;
}

struct TreeView {
  HWND window = nullptr;
  uint32_t root = kNone;  // hidden: the parent of the top-level items
  uint32_t selected = kNone;
  HIMAGELIST imageList = nullptr;
  int imageWidth = 0;
  int imageHeight = 0;
  int rowHeight = kMinRowPx;
  size_t itemCount = 0;
  // The visible rows: every item whose ancestors are all expanded, in display order.
  std::vector<uint32_t> rows;
  bool rowsDirty = true;
  int contentWidth = 0;
  int topRow = 0;
  int scrollX = 0;
  HDC measureDC = nullptr;
  // The stylus.
  enum class Drag { None, VerticalThumb, HorizontalThumb } drag = Drag::None;
  int dragGrab = 0;  // where along the thumb the stylus took it
  uint32_t lastTapItem = kNone;
  uint32_t lastTapGeneration = 0;
  DWORD lastTapMs = 0;
  POINT lastTapPoint{0, 0};
  bool destroyed = false;
};

std::map<HWND, std::shared_ptr<TreeView>>& Trees() {
  static std::map<HWND, std::shared_ptr<TreeView>> trees;
  return trees;
}

std::shared_ptr<TreeView> TreeOf(HWND window) {
  auto it = Trees().find(window);
  return it == Trees().end() ? nullptr : it->second;
}

// The item behind a handle, if it is a live item of this tree (never the hidden root).
uint32_t Resolve(const TreeView& tv, HTREEITEM item) {
  if (!item || IsSpecial(item)) return kNone;
  const uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(item));
  const uint32_t slot = uint32_t(value & kSlotMask);
  const uint32_t generation = uint32_t(value >> kSlotBits);
  if (slot == 0 || slot > Pool().size()) return kNone;
  const uint32_t index = slot - 1;
  const TreeItem& it = At(index);
  if (!it.live || it.generation != generation || it.tree != tv.window || index == tv.root) return kNone;
  return index;
}

// A parent named in a message: TVI_ROOT or null means the top level.
uint32_t ResolveParent(const TreeView& tv, HTREEITEM item) {
  if (!item || item == TVI_ROOT) return tv.root;
  return Resolve(tv, item);
}

uint32_t NewItem(HWND tree) {
  uint32_t index;
  if (!FreeSlots().empty()) {
    index = FreeSlots().back();
    FreeSlots().pop_back();
  } else {
    if (Pool().size() >= kMaxItems) return kNone;
    Pool().emplace_back();
    index = uint32_t(Pool().size() - 1);
  }
  TreeItem& item = At(index);
  const uint32_t generation = item.generation;
  item = TreeItem{};
  item.generation = generation;
  item.live = true;
  item.tree = tree;
  return index;
}

void ReleaseItem(uint32_t index) {
  TreeItem& item = At(index);
  const uint32_t generation = item.generation == kGenerationLimit ? 0 : item.generation + 1;
  item = TreeItem{};
  // Generation 0 is never handed out, so that no handle of a live item is ever all zeros
  // in its upper half.
  item.generation = generation == 0 ? 1 : generation;
  FreeSlots().push_back(index);
}

int Compare(const std::u16string& a, const std::u16string& b) { return lstrcmpiW(a.c_str(), b.c_str()); }

bool HasChildrenFlag(const TreeItem& item) {
  return item.childrenFlagSet ? item.childrenFlag != 0 : item.firstChild != kNone;
}

// Where the item stands in its parent's vector.
size_t PositionInParent(uint32_t index) {
  const TreeItem& item = At(index);
  const std::vector<uint32_t>& siblings = At(item.parent).children;
  if (!siblings.empty() && siblings.front() == index) return 0;
  if (!siblings.empty() && siblings.back() == index) return siblings.size() - 1;
  if (At(item.parent).childrenSorted) {
    auto lower = std::lower_bound(siblings.begin(), siblings.end(), index, [&](uint32_t s, uint32_t) {
      return Compare(At(s).text, item.text) < 0;
    });
    for (auto it = lower; it != siblings.end() && Compare(At(*it).text, item.text) == 0; ++it)
      if (*it == index) return size_t(it - siblings.begin());
  }
  return size_t(std::find(siblings.begin(), siblings.end(), index) - siblings.begin());
}

// Whether the children stay in order with `index` at `position` of its parent's vector.
bool InOrderAt(uint32_t parent, size_t position) {
  const std::vector<uint32_t>& siblings = At(parent).children;
  const std::u16string& text = At(siblings[position]).text;
  if (position > 0 && Compare(At(siblings[position - 1]).text, text) > 0) return false;
  if (position + 1 < siblings.size() && Compare(text, At(siblings[position + 1]).text) > 0) return false;
  return true;
}

// Links `index` into its parent's children at `position` of the vector.
void LinkAt(uint32_t index, size_t position) {
  TreeItem& item = At(index);
  const uint32_t parentIndex = item.parent;
  std::vector<uint32_t>& siblings = At(parentIndex).children;
  const uint32_t before = position > 0 ? siblings[position - 1] : kNone;
  const uint32_t after = position < siblings.size() ? siblings[position] : kNone;
  siblings.insert(siblings.begin() + std::ptrdiff_t(position), index);
  item.prev = before;
  item.next = after;
  if (before != kNone)
    At(before).next = index;
  else
    At(parentIndex).firstChild = index;
  if (after != kNone)
    At(after).prev = index;
  else
    At(parentIndex).lastChild = index;
}

void Unlink(uint32_t index) {
  TreeItem& item = At(index);
  TreeItem& parent = At(item.parent);
  const size_t position = PositionInParent(index);
  if (position < parent.children.size()) parent.children.erase(parent.children.begin() + std::ptrdiff_t(position));
  if (item.prev != kNone)
    At(item.prev).next = item.next;
  else
    parent.firstChild = item.next;
  if (item.next != kNone)
    At(item.next).prev = item.prev;
  else
    parent.lastChild = item.prev;
  item.prev = item.next = kNone;
  // Order among the remaining children cannot break by a removal; an empty list is in order.
  if (parent.children.empty()) parent.childrenSorted = true;
}

// Every item of the subtree below and including `top`, parents before children.
std::vector<uint32_t> Subtree(uint32_t top) {
  std::vector<uint32_t> out{top};
  for (size_t i = 0; i < out.size(); ++i)
    for (uint32_t c = At(out[i]).firstChild; c != kNone; c = At(c).next) out.push_back(c);
  return out;
}

bool IsAncestor(uint32_t ancestor, uint32_t index) {
  for (uint32_t p = At(index).parent; p != kNone; p = At(p).parent)
    if (p == ancestor) return true;
  return false;
}

// Debug builds check the links against the vectors, the parents, the depths, the count and
// the order of every list that claims to be sorted.
void CheckInvariants(const TreeView& tv) {
#ifdef HANDHELD_CHECK_INVARIANTS
  auto fail = [](const char* what) {
    std::fprintf(stderr, "tree view: %s\n", what);
    std::abort();
  };
  size_t count = 0;
  std::vector<uint32_t> stack{tv.root};
  while (!stack.empty()) {
    const uint32_t index = stack.back();
    stack.pop_back();
    const TreeItem& item = At(index);
    if (!item.live || item.tree != tv.window) fail("a dead or foreign item is linked");
    uint32_t previous = kNone;
    size_t position = 0;
    for (uint32_t c = item.firstChild; c != kNone; c = At(c).next, ++position) {
      const TreeItem& child = At(c);
      if (child.parent != index) fail("a child names another parent");
      if (child.prev != previous) fail("sibling links disagree");
      if (child.depth != item.depth + 1) fail("a child's depth is wrong");
      if (position >= item.children.size() || item.children[position] != c) fail("links and vector disagree");
      if (item.childrenSorted && previous != kNone && Compare(At(previous).text, child.text) > 0)
        fail("a list that claims order is out of order");
      previous = c;
      stack.push_back(c);
      ++count;
    }
    if (position != item.children.size()) fail("the vector holds more than the links");
    if (item.lastChild != previous) fail("the last child is wrong");
  }
  if (count != tv.itemCount) fail("the item count is wrong");
  if (tv.selected != kNone && (!At(tv.selected).live || At(tv.selected).tree != tv.window))
    fail("the selection is not an item of the tree");
#else
  (void)tv;
#endif
}

// Geometry.

int ColumnOf(const TreeView& tv, const TreeItem& item) {
  const LONG style = GetWindowLongW(tv.window, GWL_STYLE);
  const bool rootColumn = (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS));
  return item.depth + (rootColumn ? 1 : 0);
}

bool HasButton(const TreeView& tv, const TreeItem& item) {
  const LONG style = GetWindowLongW(tv.window, GWL_STYLE);
  return (style & TVS_HASBUTTONS) && ColumnOf(tv, item) > 0 && HasChildrenFlag(item);
}

int TextWidth(TreeView& tv, uint32_t index) {
  TreeItem& item = At(index);
  if (item.textWidth < 0) {
    SIZE size{0, 0};
    if (!item.text.empty() && tv.measureDC)
      GetTextExtentPoint32W(tv.measureDC, item.text.c_str(), int(item.text.size()), &size);
    item.textWidth = int(size.cx);
  }
  return item.textWidth;
}

// In content coordinates (before scrolling).
int IconLeft(const TreeView& tv, const TreeItem& item) { return ColumnOf(tv, item) * kTreeIndentPx; }
int LabelLeft(const TreeView& tv, const TreeItem& item) {
  return IconLeft(tv, item) + (tv.imageList ? tv.imageWidth + kIconGapPx : 0);
}
int LabelRight(TreeView& tv, uint32_t index) {
  return LabelLeft(tv, At(index)) + TextWidth(tv, index) + 2 * kLabelPadPx;
}

void RebuildRows(TreeView& tv) {
  if (!tv.rowsDirty) return;
  tv.rows.clear();
  tv.contentWidth = 0;
  std::vector<uint32_t> stack;
  for (uint32_t c = At(tv.root).lastChild; c != kNone; c = At(c).prev) stack.push_back(c);
  while (!stack.empty()) {
    const uint32_t index = stack.back();
    stack.pop_back();
    tv.rows.push_back(index);
    tv.contentWidth = std::max(tv.contentWidth, LabelRight(tv, index));
    const TreeItem& item = At(index);
    if (item.state & TVIS_EXPANDED)
      for (uint32_t c = item.lastChild; c != kNone; c = At(c).prev) stack.push_back(c);
  }
  tv.rowsDirty = false;
}

int RowOf(TreeView& tv, uint32_t index) {
  RebuildRows(tv);
  auto it = std::find(tv.rows.begin(), tv.rows.end(), index);
  return it == tv.rows.end() ? -1 : int(it - tv.rows.begin());
}

RECT ClientRect(const TreeView& tv) {
  RECT client{0, 0, 0, 0};
  GetClientRect(tv.window, &client);
  return client;
}

TreeScrollLayout Layout(TreeView& tv) {
  RebuildRows(tv);
  const RECT client = ClientRect(tv);
  return LayoutTreeScrollBars(client.right, client.bottom, tv.contentWidth, int(tv.rows.size()) * tv.rowHeight);
}

int VisibleRows(const TreeView& tv, const TreeScrollLayout& layout) {
  return std::max(1, layout.viewHeight / tv.rowHeight);
}

// Keeps the scroll positions inside what the content allows.
void ClampScroll(TreeView& tv) {
  const TreeScrollLayout layout = Layout(tv);
  const int maxTop = std::max(0, int(tv.rows.size()) - VisibleRows(tv, layout));
  tv.topRow = std::clamp(tv.topRow, 0, maxTop);
  const int maxX = std::max(0, tv.contentWidth - layout.viewWidth);
  tv.scrollX = std::clamp(tv.scrollX, 0, maxX);
}

void Changed(TreeView& tv, bool rows) {
  if (rows) tv.rowsDirty = true;
  InvalidateRect(tv.window, nullptr, TRUE);
}

void MeasureRows(TreeView& tv) {
  int textHeight = 0;
  if (tv.measureDC) {
    SIZE size{0, 0};
    GetTextExtentPoint32W(tv.measureDC, u"Ag", 2, &size);
    textHeight = int(size.cy);
  }
  tv.rowHeight = std::max({kMinRowPx, textHeight + 2, tv.imageHeight + 1});
}

// Notifications.

void FillNotifyItem(TVITEMW& out, uint32_t index) {
  out = TVITEMW{};
  if (index == kNone) return;
  const TreeItem& item = At(index);
  out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  out.hItem = HandleOf(index);
  out.state = item.state;
  out.stateMask = 0xFFFFFFFFu;
  out.lParam = item.lParam;
}

LRESULT Notify(TreeView& tv, UINT code, UINT action, uint32_t oldItem, uint32_t newItem) {
  NMTREEVIEWW nm{};
  nm.hdr.hwndFrom = tv.window;
  nm.hdr.idFrom = UINT_PTR(GetWindowLongW(tv.window, GWL_ID));
  nm.hdr.code = code;
  nm.action = action;
  FillNotifyItem(nm.itemOld, oldItem);
  FillNotifyItem(nm.itemNew, newItem);
  HWND parent = GetParent(tv.window);
  if (!parent) return 0;
  return SendMessageW(parent, WM_NOTIFY, WPARAM(nm.hdr.idFrom), reinterpret_cast<LPARAM>(&nm));
}

// Whether `index` still names the same live item after a notification.
bool StillLive(const TreeView& tv, uint32_t index, uint32_t generation) {
  return !tv.destroyed && index < Pool().size() && At(index).live && At(index).generation == generation &&
         At(index).tree == tv.window;
}

// Scrolling an item into view.
void ScrollIntoView(TreeView& tv, uint32_t index) {
  const int row = RowOf(tv, index);
  if (row < 0) return;
  const TreeScrollLayout layout = Layout(tv);
  const int visible = VisibleRows(tv, layout);
  if (row < tv.topRow) tv.topRow = row;
  if (row >= tv.topRow + visible) tv.topRow = row - visible + 1;
  const int left = IconLeft(tv, At(index));
  const int right = LabelRight(tv, index);
  if (right - tv.scrollX > layout.viewWidth) tv.scrollX = right - layout.viewWidth;
  if (left - tv.scrollX < 0) tv.scrollX = left;
  ClampScroll(tv);
  InvalidateRect(tv.window, nullptr, TRUE);
}

BOOL Select(TreeView& tv, uint32_t index, UINT cause);

// Expands, collapses or toggles an item. FALSE when nothing changed.
BOOL Expand(TreeView& tv, uint32_t index, UINT action) {
  if (index == kNone) return FALSE;
  const uint32_t generation = At(index).generation;
  const bool expanded = (At(index).state & TVIS_EXPANDED) != 0;
  UINT what = action & TVE_TOGGLE;
  if (what == TVE_TOGGLE) what = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  if (what == TVE_EXPAND) {
    if (expanded) return FALSE;
    if (!HasChildrenFlag(At(index)) && At(index).firstChild == kNone) return FALSE;
  } else if (what == TVE_COLLAPSE) {
    if (!expanded) return FALSE;
  } else {
    return FALSE;
  }
  if (Notify(tv, TVN_ITEMEXPANDINGW, what, kNone, index) != 0) return FALSE;
  if (!StillLive(tv, index, generation)) return FALSE;
  if (what == TVE_EXPAND) {
    // A folder that turned out empty stays closed.
    if (At(index).firstChild != kNone) At(index).state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    At(index).state &= ~UINT(TVIS_EXPANDED);
    if (tv.selected != kNone && IsAncestor(index, tv.selected)) {
      Select(tv, index, TVC_UNKNOWN);
      if (!StillLive(tv, index, generation)) return FALSE;
    }
  }
  Changed(tv, true);
  ClampScroll(tv);
  Notify(tv, TVN_ITEMEXPANDEDW, what, kNone, index);
  if (!tv.destroyed) CheckInvariants(tv);
  return TRUE;
}

// Makes every ancestor of the item expanded; FALSE when one of them refused.
bool ExpandAncestors(TreeView& tv, uint32_t index) {
  std::vector<uint32_t> chain;
  for (uint32_t p = At(index).parent; p != kNone && p != tv.root; p = At(p).parent) chain.push_back(p);
  const uint32_t generation = At(index).generation;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!(At(*it).state & TVIS_EXPANDED)) Expand(tv, *it, TVE_EXPAND);
    if (!StillLive(tv, index, generation)) return false;
  }
  return true;
}

BOOL Select(TreeView& tv, uint32_t index, UINT cause) {
  if (index == tv.selected) return TRUE;
  const uint32_t old = tv.selected;
  const uint32_t generation = index == kNone ? 0 : At(index).generation;
  const uint32_t oldGeneration = old == kNone ? 0 : At(old).generation;
  if (Notify(tv, TVN_SELCHANGINGW, cause, old, index) != 0) return FALSE;
  if (tv.destroyed) return FALSE;
  if (index != kNone && !StillLive(tv, index, generation)) return FALSE;
  const uint32_t oldNow = (old != kNone && StillLive(tv, old, oldGeneration)) ? old : kNone;
  // A deletion during the notifications clears tv.selected, so what it names is live.
  if (tv.selected != kNone) At(tv.selected).state &= ~UINT(TVIS_SELECTED);
  tv.selected = index;
  if (index != kNone) At(index).state |= TVIS_SELECTED;
  Changed(tv, false);
  Notify(tv, TVN_SELCHANGEDW, cause, oldNow, index);
  if (tv.destroyed) return TRUE;
  if (index != kNone && StillLive(tv, index, generation) && ExpandAncestors(tv, index)) ScrollIntoView(tv, index);
  return TRUE;
}

void DeleteSubtree(TreeView& tv, uint32_t top) {
  const uint32_t parent = At(top).parent;
  Unlink(top);
  for (uint32_t index : Subtree(top)) {
    if (index == tv.selected) tv.selected = kNone;
    if (index == tv.lastTapItem) tv.lastTapItem = kNone;
    ReleaseItem(index);
    --tv.itemCount;
  }
  // An item that lost its last child can no longer be expanded.
  if (parent != tv.root && At(parent).firstChild == kNone) At(parent).state &= ~UINT(TVIS_EXPANDED);
}

// Message handlers.

LRESULT OnCreate(HWND window) {
  auto tv = std::make_shared<TreeView>();
  tv->window = window;
  tv->root = NewItem(window);
  if (tv->root == kNone) return -1;  // no item left for the hidden root: creation fails
  At(tv->root).depth = -1;
  tv->measureDC = CreateCompatibleDC(nullptr);
  MeasureRows(*tv);
  Trees()[window] = tv;
  return 0;
}

void OnDestroy(HWND window) {
  auto tv = TreeOf(window);
  if (!tv) return;
  CheckInvariants(*tv);
  for (uint32_t index : Subtree(tv->root)) ReleaseItem(index);
  tv->itemCount = 0;
  if (tv->measureDC) DeleteDC(tv->measureDC);
  tv->measureDC = nullptr;
  tv->destroyed = true;
  if (GetCapture() == window) ReleaseCapture();
  Trees().erase(window);
}

void ApplyItem(uint32_t index, const TVITEMW& in) {
  TreeItem& item = At(index);
  if (in.mask & TVIF_TEXT) {
    // A text given as the callback marker (-1) is not kept: this control has no callbacks.
    const bool usable = in.pszText && reinterpret_cast<intptr_t>(in.pszText) != -1;
    item.text = usable ? std::u16string(in.pszText) : std::u16string();
    item.textWidth = -1;
  }
  if (in.mask & TVIF_IMAGE) item.image = in.iImage;
  if (in.mask & TVIF_SELECTEDIMAGE) item.selectedImage = in.iSelectedImage;
  if (in.mask & TVIF_PARAM) item.lParam = in.lParam;
  if (in.mask & TVIF_CHILDREN) {
    item.childrenFlag = in.cChildren;
    item.childrenFlagSet = true;
  }
  if (in.mask & TVIF_STATE) {
    // The selection is the control's own; TVM_SELECTITEM changes it.
    const UINT mask = in.stateMask & ~UINT(TVIS_SELECTED);
    item.state = (item.state & ~mask) | (in.state & mask);
  }
}

LRESULT OnInsertItem(TreeView& tv, const TVINSERTSTRUCTW* insert) {
  if (!insert) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const uint32_t parent = ResolveParent(tv, insert->hParent);
  if (parent == kNone) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  HTREEITEM after = insert->hInsertAfter;
  uint32_t afterItem = kNone;
  if (!after) after = TVI_LAST;
  if (!IsSpecial(after) || after == TVI_ROOT) {
    afterItem = Resolve(tv, after);
    if (afterItem == kNone || At(afterItem).parent != parent) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  const uint32_t index = NewItem(tv.window);
  if (index == kNone) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  ApplyItem(index, insert->item);
  At(index).state &= ~UINT(TVIS_EXPANDED);
  At(index).parent = parent;
  At(index).depth = At(parent).depth + 1;
  const std::vector<uint32_t>& siblings = At(parent).children;
  size_t position;
  if (after == TVI_FIRST) {
    position = 0;
  } else if (after == TVI_SORT) {
    const std::u16string& text = At(index).text;
    if (At(parent).childrenSorted) {
      position = size_t(std::upper_bound(siblings.begin(), siblings.end(), index,
                                         [&](uint32_t, uint32_t s) { return Compare(text, At(s).text) < 0; }) -
                        siblings.begin());
    } else {
      // Out of order already: before the first sibling that sorts after the new text.
      position = 0;
      while (position < siblings.size() && Compare(At(siblings[position]).text, text) <= 0) ++position;
    }
  } else if (afterItem != kNone) {
    position = PositionInParent(afterItem) + 1;
  } else {
    position = siblings.size();
  }
  LinkAt(index, position);
  if (At(parent).childrenSorted && !InOrderAt(parent, position)) At(parent).childrenSorted = false;
  ++tv.itemCount;
  const bool shown = parent == tv.root || (At(parent).state & TVIS_EXPANDED);
  // Even under a closed parent the parent's button may have just appeared.
  Changed(tv, shown);
  return reinterpret_cast<LRESULT>(HandleOf(index));
}

LRESULT OnDeleteItem(TreeView& tv, HTREEITEM item) {
  if (!item || item == TVI_ROOT) {
    while (At(tv.root).firstChild != kNone) DeleteSubtree(tv, At(tv.root).firstChild);
  } else {
    const uint32_t index = Resolve(tv, item);
    if (index == kNone) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    DeleteSubtree(tv, index);
  }
  Changed(tv, true);
  ClampScroll(tv);
  return TRUE;
}

LRESULT OnGetItem(TreeView& tv, TVITEMW* out) {
  if (!out) return FALSE;
  const uint32_t index = Resolve(tv, out->hItem);
  if (index == kNone) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const TreeItem& item = At(index);
  if (out->mask & TVIF_TEXT) {
    if (out->pszText && out->cchTextMax > 0) {
      const size_t n = std::min(item.text.size(), size_t(out->cchTextMax - 1));
      std::memcpy(out->pszText, item.text.data(), n * sizeof(WCHAR));
      out->pszText[n] = 0;
    }
  }
  if (out->mask & TVIF_IMAGE) out->iImage = item.image;
  if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = item.selectedImage;
  if (out->mask & TVIF_PARAM) out->lParam = item.lParam;
  if (out->mask & TVIF_STATE) out->state = item.state & (out->stateMask ? out->stateMask : 0xFFFFFFFFu);
  if (out->mask & TVIF_CHILDREN) out->cChildren = HasChildrenFlag(item) ? (item.childrenFlagSet ? item.childrenFlag : 1) : 0;
  return TRUE;
}

LRESULT OnSetItem(TreeView& tv, const TVITEMW* in) {
  if (!in) return FALSE;
  const uint32_t index = Resolve(tv, in->hItem);
  if (index == kNone) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ApplyItem(index, *in);
  if (in->mask & TVIF_TEXT) {
    const uint32_t parent = At(index).parent;
    if (At(parent).childrenSorted && !InOrderAt(parent, PositionInParent(index))) At(parent).childrenSorted = false;
  }
  Changed(tv, true);
  ClampScroll(tv);
  return TRUE;
}

LRESULT OnGetNextItem(TreeView& tv, UINT flag, HTREEITEM item) {
  uint32_t result = kNone;
  auto need = [&](uint32_t& index) {
    index = Resolve(tv, item);
    if (index == kNone) SetLastError(ERROR_INVALID_HANDLE);
    return index != kNone;
  };
  uint32_t index = kNone;
  switch (flag) {
    case TVGN_ROOT:
      result = At(tv.root).firstChild;
      break;
    case TVGN_CARET:
      result = tv.selected;
      break;
    case TVGN_NEXT:
      if (need(index)) result = At(index).next;
      break;
    case TVGN_PREVIOUS:
      if (need(index)) result = At(index).prev;
      break;
    case TVGN_PARENT:
      if (need(index)) result = At(index).parent == tv.root ? kNone : At(index).parent;
      break;
    case TVGN_CHILD:
      if (!item || item == TVI_ROOT)
        result = At(tv.root).firstChild;
      else if (need(index))
        result = At(index).firstChild;
      break;
    case TVGN_FIRSTVISIBLE:
      RebuildRows(tv);
      if (tv.topRow < int(tv.rows.size())) result = tv.rows[size_t(tv.topRow)];
      break;
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE:
      if (need(index)) {
        const int row = RowOf(tv, index);
        const int other = row < 0 ? -1 : row + (flag == TVGN_NEXTVISIBLE ? 1 : -1);
        if (other >= 0 && other < int(tv.rows.size())) result = tv.rows[size_t(other)];
      }
      break;
    default:
      break;
  }
  return reinterpret_cast<LRESULT>(HandleOf(result));
}

LRESULT OnSelectItem(TreeView& tv, UINT flag, HTREEITEM item) {
  uint32_t index = kNone;
  if (item) {
    index = Resolve(tv, item);
    if (index == kNone) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  if (flag == TVGN_CARET) return Select(tv, index, TVC_UNKNOWN);
  if (flag == TVGN_FIRSTVISIBLE && index != kNone) {
    if (!ExpandAncestors(tv, index)) return FALSE;
    const int row = RowOf(tv, index);
    if (row >= 0) tv.topRow = row;
    ClampScroll(tv);
    Changed(tv, false);
    return TRUE;
  }
  if (flag == TVGN_DROPHILITE) return TRUE;  // no drag and drop here
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

LRESULT OnEnsureVisible(TreeView& tv, HTREEITEM item) {
  const uint32_t index = Resolve(tv, item);
  if (index == kNone) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!ExpandAncestors(tv, index)) return FALSE;
  ScrollIntoView(tv, index);
  return TRUE;
}

LRESULT OnGetItemRect(TreeView& tv, BOOL labelOnly, RECT* rect) {
  if (!rect) return FALSE;
  HTREEITEM item;
  std::memcpy(&item, rect, sizeof item);
  const uint32_t index = Resolve(tv, item);
  if (index == kNone) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const int row = RowOf(tv, index);
  if (row < 0) return FALSE;
  const TreeScrollLayout layout = Layout(tv);
  const int top = (row - tv.topRow) * tv.rowHeight;
  if (labelOnly)
    *rect = RECT{LabelLeft(tv, At(index)) - tv.scrollX, top, LabelRight(tv, index) - tv.scrollX, top + tv.rowHeight};
  else
    *rect = RECT{0, top, layout.viewWidth, top + tv.rowHeight};
  return TRUE;
}

LRESULT OnSetImageList(TreeView& tv, WPARAM which, HIMAGELIST list) {
  if (which != TVSIL_NORMAL) return 0;
  int width = 0, height = 0;
  if (list && !ImageListImageSize(list, width, height)) return 0;
  HIMAGELIST previous = tv.imageList;
  tv.imageList = list;
  tv.imageWidth = width;
  tv.imageHeight = height;
  MeasureRows(tv);
  Changed(tv, true);
  ClampScroll(tv);
  return reinterpret_cast<LRESULT>(previous);
}

// Drawing.

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// Dots on the pixels whose coordinates add up to an even number, so the lines of
// neighbouring rows join into one dotted line.
void DottedVertical(HDC dc, int x, int top, int bottom, int scrollX, int scrollY) {
  for (int y = top; y < bottom; ++y)
    if (((x + scrollX) + (y + scrollY)) % 2 == 0) SetPixel(dc, x, y, kTreeLine);
}
void DottedHorizontal(HDC dc, int left, int right, int y, int scrollX, int scrollY) {
  for (int x = left; x < right; ++x)
    if (((x + scrollX) + (y + scrollY)) % 2 == 0) SetPixel(dc, x, y, kTreeLine);
}

void DrawButton(HDC dc, int centreX, int centreY, bool expanded) {
  const int half = kTreeButtonPx / 2;
  const RECT box{centreX - half, centreY - half, centreX + half + 1, centreY + half + 1};
  Fill(dc, box, kTreeButtonFrame);
  Fill(dc, RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, kTreeBackground);
  Fill(dc, RECT{centreX - 2, centreY, centreX + 3, centreY + 1}, kTreeButtonSign);
  if (!expanded) Fill(dc, RECT{centreX, centreY - 2, centreX + 1, centreY + 3}, kTreeButtonSign);
}

void DrawRow(TreeView& tv, HDC dc, uint32_t index, int top) {
  const LONG style = GetWindowLongW(tv.window, GWL_STYLE);
  const TreeItem& item = At(index);
  const int column = ColumnOf(tv, item);
  const int middle = top + tv.rowHeight / 2;
  const int bottom = top + tv.rowHeight;
  const int scrollY = tv.topRow * tv.rowHeight;
  if ((style & TVS_HASLINES) && column > 0) {
    const int x = (column - 1) * kTreeIndentPx + kTreeIndentPx / 2 - tv.scrollX;
    const bool first = item.prev == kNone && item.parent == tv.root;
    DottedVertical(dc, x, first ? middle : top, item.next != kNone ? bottom : middle + 1, tv.scrollX, scrollY);
    DottedHorizontal(dc, x + 1, column * kTreeIndentPx - 1 - tv.scrollX, middle, tv.scrollX, scrollY);
    // The lines of the ancestors that have siblings below.
    int level = column - 2;
    for (uint32_t a = item.parent; a != kNone && a != tv.root && level >= 0; a = At(a).parent, --level)
      if (At(a).next != kNone) {
        const int ax = level * kTreeIndentPx + kTreeIndentPx / 2 - tv.scrollX;
        DottedVertical(dc, ax, top, bottom, tv.scrollX, scrollY);
      }
  }
  if (HasButton(tv, item)) {
    const int x = (column - 1) * kTreeIndentPx + kTreeIndentPx / 2 - tv.scrollX;
    DrawButton(dc, x, middle, (item.state & TVIS_EXPANDED) != 0);
  }
  const bool selected = index == tv.selected;
  if (tv.imageList) {
    const int image = selected ? item.selectedImage : item.image;
    ImageList_Draw(tv.imageList, image, dc, IconLeft(tv, item) - tv.scrollX, top + (tv.rowHeight - tv.imageHeight) / 2,
                   ILD_NORMAL);
  }
  const int labelLeft = LabelLeft(tv, item) - tv.scrollX;
  RECT label{labelLeft, top, LabelRight(tv, index) - tv.scrollX, bottom};
  if (selected) Fill(dc, label, kTreeHighlight);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, selected ? kTreeHighlightText : kTreeText);
  RECT text{label.left + kLabelPadPx, top, label.right, bottom};
  DrawTextW(dc, item.text.c_str(), int(item.text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void DrawArrow(HDC dc, const RECT& box, int direction) {  // 0 up, 1 down, 2 left, 3 right
  Fill(dc, box, kScrollFrame);
  Fill(dc, RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, kScrollFace);
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  for (int i = 0; i < 3; ++i) {
    switch (direction) {
      case 0:
        Fill(dc, RECT{cx - i, cy - 1 + i, cx + i + 1, cy + i}, kScrollArrow);
        break;
      case 1:
        Fill(dc, RECT{cx - i, cy + 1 - i, cx + i + 1, cy + 2 - i}, kScrollArrow);
        break;
      case 2:
        Fill(dc, RECT{cx - 1 + i, cy - i, cx + i, cy + i + 1}, kScrollArrow);
        break;
      default:
        Fill(dc, RECT{cx + 1 - i, cy - i, cx + 2 - i, cy + i + 1}, kScrollArrow);
        break;
    }
  }
}

// A bar along `rect`, vertical or horizontal.
void DrawScrollBar(HDC dc, const RECT& rect, bool vertical, const ScrollBarGeometry& bar) {
  Fill(dc, rect, kScrollTrack);
  RECT back = rect, forward = rect, thumb = rect;
  if (vertical) {
    back.bottom = rect.top + kTreeScrollBarPx;
    forward.top = rect.bottom - kTreeScrollBarPx;
    thumb.top = rect.top + bar.thumbStart;
    thumb.bottom = thumb.top + bar.thumbLength;
  } else {
    back.right = rect.left + kTreeScrollBarPx;
    forward.left = rect.right - kTreeScrollBarPx;
    thumb.left = rect.left + bar.thumbStart;
    thumb.right = thumb.left + bar.thumbLength;
  }
  DrawArrow(dc, back, vertical ? 0 : 2);
  DrawArrow(dc, forward, vertical ? 1 : 3);
  if (bar.thumbLength > 0) {
    Fill(dc, thumb, kScrollFrame);
    Fill(dc, RECT{thumb.left + 1, thumb.top + 1, thumb.right - 1, thumb.bottom - 1}, kScrollFace);
  }
}

ScrollBarGeometry VerticalBar(TreeView& tv, const TreeScrollLayout& layout) {
  return MeasureScrollBar(layout.viewHeight, int(tv.rows.size()), VisibleRows(tv, layout), tv.topRow);
}
ScrollBarGeometry HorizontalBar(TreeView& tv, const TreeScrollLayout& layout) {
  return MeasureScrollBar(layout.viewWidth, tv.contentWidth, layout.viewWidth, tv.scrollX);
}

void Paint(TreeView& tv, HDC target) {
  const RECT client = ClientRect(tv);
  if (client.right <= 0 || client.bottom <= 0) return;
  ClampScroll(tv);
  const TreeScrollLayout layout = Layout(tv);
  // Drawn off screen and copied in one go, so that the rows never show half drawn.
  HDC dc = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  Fill(dc, client, kTreeBackground);
  for (int row = tv.topRow, y = 0; row < int(tv.rows.size()) && y < layout.viewHeight; ++row, y += tv.rowHeight)
    DrawRow(tv, dc, tv.rows[size_t(row)], y);
  if (layout.vertical)
    DrawScrollBar(dc, RECT{layout.viewWidth, 0, client.right, layout.viewHeight}, true, VerticalBar(tv, layout));
  if (layout.horizontal)
    DrawScrollBar(dc, RECT{0, layout.viewHeight, layout.viewWidth, client.bottom}, false, HorizontalBar(tv, layout));
  if (layout.vertical && layout.horizontal)
    Fill(dc, RECT{layout.viewWidth, layout.viewHeight, client.right, client.bottom}, kScrollFace);
  BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

LRESULT OnPaint(TreeView& tv) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(tv.window, &paint);
  if (dc) Paint(tv, dc);
  EndPaint(tv.window, &paint);
  return 0;
}

// The stylus.

enum class RowPart { None, Button, Label };

RowPart HitRow(TreeView& tv, uint32_t index, int x) {
  const TreeItem& item = At(index);
  const int column = ColumnOf(tv, item);
  const int contentX = x + tv.scrollX;
  if (column > 0 && HasButton(tv, item) && contentX >= (column - 1) * kTreeIndentPx &&
      contentX < column * kTreeIndentPx)
    return RowPart::Button;
  if (contentX >= IconLeft(tv, item) && contentX < LabelRight(tv, index)) return RowPart::Label;
  return RowPart::None;
}

void ScrollRows(TreeView& tv, int rows) {
  tv.topRow += rows;
  ClampScroll(tv);
  Changed(tv, false);
}

void ScrollPixels(TreeView& tv, int pixels) {
  tv.scrollX += pixels;
  ClampScroll(tv);
  Changed(tv, false);
}

void PressScrollBar(TreeView& tv, bool vertical, int along, const TreeScrollLayout& layout) {
  const ScrollBarGeometry bar = vertical ? VerticalBar(tv, layout) : HorizontalBar(tv, layout);
  const int visible = vertical ? VisibleRows(tv, layout) : layout.viewWidth;
  const int line = vertical ? 1 : kLineScrollPx;
  auto scroll = [&](int by) { vertical ? ScrollRows(tv, by) : ScrollPixels(tv, by); };
  switch (HitScrollBar(bar, along)) {
    case ScrollPart::LineBack:
      scroll(-line);
      break;
    case ScrollPart::LineForward:
      scroll(line);
      break;
    case ScrollPart::PageBack:
      scroll(-visible);
      break;
    case ScrollPart::PageForward:
      scroll(visible);
      break;
    case ScrollPart::Thumb:
      tv.drag = vertical ? TreeView::Drag::VerticalThumb : TreeView::Drag::HorizontalThumb;
      tv.dragGrab = along - bar.thumbStart;
      SetCapture(tv.window);
      break;
    case ScrollPart::None:
      break;
  }
}

LRESULT OnStylusDown(TreeView& tv, POINT point) {
  const TreeScrollLayout layout = Layout(tv);
  if (layout.vertical && point.x >= layout.viewWidth && point.y < layout.viewHeight) {
    PressScrollBar(tv, true, point.y, layout);
    return 0;
  }
  if (layout.horizontal && point.y >= layout.viewHeight && point.x < layout.viewWidth) {
    PressScrollBar(tv, false, point.x, layout);
    return 0;
  }
  if (point.x < 0 || point.y < 0 || point.x >= layout.viewWidth || point.y >= layout.viewHeight) return 0;
  const int row = tv.topRow + point.y / tv.rowHeight;
  if (row >= int(tv.rows.size())) return 0;
  const uint32_t index = tv.rows[size_t(row)];
  const uint32_t generation = At(index).generation;
  const DWORD now = GetTickCount();
  switch (HitRow(tv, index, point.x)) {
    case RowPart::Button:
      tv.lastTapItem = kNone;
      Expand(tv, index, TVE_TOGGLE);
      break;
    case RowPart::Label: {
      const bool doubleTap = tv.lastTapItem == index && tv.lastTapGeneration == generation &&
                             now - tv.lastTapMs <= kTreeDoubleTapMs &&
                             std::abs(point.x - tv.lastTapPoint.x) <= kTreeDoubleTapSlopPx &&
                             std::abs(point.y - tv.lastTapPoint.y) <= kTreeDoubleTapSlopPx;
      if (doubleTap) {
        tv.lastTapItem = kNone;
        Expand(tv, index, TVE_TOGGLE);
      } else {
        tv.lastTapItem = index;
        tv.lastTapGeneration = generation;
        tv.lastTapMs = now;
        tv.lastTapPoint = point;
        Select(tv, index, TVC_BYMOUSE);
      }
      break;
    }
    case RowPart::None:
      break;
  }
  return 0;
}

LRESULT OnStylusMove(TreeView& tv, POINT point) {
  if (tv.drag == TreeView::Drag::None) return 0;
  const TreeScrollLayout layout = Layout(tv);
  if (tv.drag == TreeView::Drag::VerticalThumb) {
    const ScrollBarGeometry bar = VerticalBar(tv, layout);
    tv.topRow = ScrollPositionForThumb(bar, int(tv.rows.size()), VisibleRows(tv, layout), point.y - tv.dragGrab);
  } else {
    const ScrollBarGeometry bar = HorizontalBar(tv, layout);
    tv.scrollX = ScrollPositionForThumb(bar, tv.contentWidth, layout.viewWidth, point.x - tv.dragGrab);
  }
  ClampScroll(tv);
  Changed(tv, false);
  return 0;
}

LRESULT OnStylusUp(TreeView& tv) {
  if (tv.drag != TreeView::Drag::None) {
    tv.drag = TreeView::Drag::None;
    if (GetCapture() == tv.window) ReleaseCapture();
  }
  return 0;
}

POINT StylusPoint(LPARAM lParam) { return POINT{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))}; }

LRESULT CALLBACK TreeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) return OnCreate(window);
  std::shared_ptr<TreeView> keep = TreeOf(window);
  if (!keep) return DefWindowProcW(window, message, wParam, lParam);
  TreeView& tv = *keep;
  switch (message) {
    case WM_DESTROY:
      OnDestroy(window);
      return 0;
    case WM_PAINT:
      return OnPaint(tv);
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole client area
    case WM_SIZE:
      ClampScroll(tv);
      Changed(tv, false);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return OnStylusDown(tv, StylusPoint(lParam));
    case WM_MOUSEMOVE:
      return OnStylusMove(tv, StylusPoint(lParam));
    case WM_LBUTTONUP:
      return OnStylusUp(tv);
    case WM_CAPTURECHANGED:
      tv.drag = TreeView::Drag::None;
      return 0;
    case TVM_INSERTITEMW:
      return OnInsertItem(tv, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
    case TVM_DELETEITEM:
      return OnDeleteItem(tv, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND:
      return Expand(tv, Resolve(tv, reinterpret_cast<HTREEITEM>(lParam)), UINT(wParam));
    case TVM_GETITEMRECT:
      return OnGetItemRect(tv, BOOL(wParam), reinterpret_cast<RECT*>(lParam));
    case TVM_GETCOUNT:
      return LRESULT(tv.itemCount);
    case TVM_GETIMAGELIST:
      return wParam == TVSIL_NORMAL ? reinterpret_cast<LRESULT>(tv.imageList) : 0;
    case TVM_SETIMAGELIST:
      return OnSetImageList(tv, wParam, reinterpret_cast<HIMAGELIST>(lParam));
    case TVM_GETNEXTITEM:
      return OnGetNextItem(tv, UINT(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_SELECTITEM:
      return OnSelectItem(tv, UINT(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_ENSUREVISIBLE:
      return OnEnsureVisible(tv, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETITEMW:
      return OnGetItem(tv, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW:
      return OnSetItem(tv, reinterpret_cast<const TVITEMW*>(lParam));
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

TreeScrollLayout LayoutTreeScrollBars(int clientWidth, int clientHeight, int contentWidth, int contentHeight) {
  TreeScrollLayout layout;
  layout.viewWidth = clientWidth;
  layout.viewHeight = clientHeight;
  // Each bar takes room from the other direction, so the decision is made twice.
  for (int pass = 0; pass < 2; ++pass) {
    layout.vertical = contentHeight > layout.viewHeight;
    layout.viewWidth = clientWidth - (layout.vertical ? kTreeScrollBarPx : 0);
    layout.horizontal = contentWidth > layout.viewWidth;
    layout.viewHeight = clientHeight - (layout.horizontal ? kTreeScrollBarPx : 0);
  }
  layout.vertical = contentHeight > layout.viewHeight;
  layout.viewWidth = std::max(0, clientWidth - (layout.vertical ? kTreeScrollBarPx : 0));
  layout.viewHeight = std::max(0, layout.viewHeight);
  return layout;
}

ScrollBarGeometry MeasureScrollBar(int length, int total, int visible, int position) {
  ScrollBarGeometry bar;
  bar.length = length;
  const int track = length - 2 * kTreeScrollBarPx;
  const int range = total - visible;
  if (track <= 0 || range <= 0 || total <= 0) return bar;
  constexpr int kMinThumbPx = 8;
  bar.thumbLength = std::min(track, std::max(kMinThumbPx, int(int64_t(track) * visible / total)));
  const int travel = track - bar.thumbLength;
  const int clamped = std::clamp(position, 0, range);
  bar.thumbStart = kTreeScrollBarPx + int(int64_t(travel) * clamped / range);
  return bar;
}

ScrollPart HitScrollBar(const ScrollBarGeometry& bar, int along) {
  if (along < 0 || along >= bar.length) return ScrollPart::None;
  if (along < kTreeScrollBarPx) return ScrollPart::LineBack;
  if (along >= bar.length - kTreeScrollBarPx) return ScrollPart::LineForward;
  if (bar.thumbLength <= 0) return ScrollPart::None;
  if (along < bar.thumbStart) return ScrollPart::PageBack;
  if (along >= bar.thumbStart + bar.thumbLength) return ScrollPart::PageForward;
  return ScrollPart::Thumb;
}

int ScrollPositionForThumb(const ScrollBarGeometry& bar, int total, int visible, int thumbStart) {
  const int range = total - visible;
  const int travel = bar.length - 2 * kTreeScrollBarPx - bar.thumbLength;
  if (range <= 0 || travel <= 0) return 0;
  const int offset = std::clamp(thumbStart - kTreeScrollBarPx, 0, travel);
  // Rounded to the nearest position, so the thumb lands where the stylus put it.
  return int((int64_t(offset) * range + travel / 2) / travel);
}

void RegisterTreeViewClass() {
  if (user::FindClass(WC_TREEVIEWW)) return;
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = TreeViewProc;
  wc.lpszClassName = WC_TREEVIEWW;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  user::RegisterSystemClass(wc);
}

size_t TreeViewHeldBytes(HWND window) {
  auto tv = TreeOf(window);
  if (!tv) return 0;
  size_t bytes = sizeof(TreeView) + tv->rows.capacity() * sizeof(uint32_t);
  for (uint32_t index : Subtree(tv->root)) {
    const TreeItem& item = At(index);
    bytes += sizeof(TreeItem) + item.children.capacity() * sizeof(uint32_t);
    // Texts longer than the string's own small buffer live on the heap.
    if (item.text.capacity() > std::u16string().capacity()) bytes += (item.text.capacity() + 1) * sizeof(char16_t);
  }
  return bytes;
}

}  // namespace handheld::controls
