// The tree view's item pool and the links between its items.
#include "controls/treeitems.h"

#include <algorithm>
#include <new>

namespace handheld::controls::treeitems {

namespace {

// An item handle packs the slot (plus one, so that no handle is null) below the generation.
// A 32-bit device (the web page) has room for 20 bits of slot and 10 of generation, which
// keeps every handle below the TVI_ values; generations wrap within those bits.
#if UINTPTR_MAX > 0xFFFFFFFFu
constexpr int kSlotBits = 32;
// A slot with generation g gets g + 1 when it is released, and goes back to 1 after this limit, so
// a stale handle could match again only after a full round of releases of one slot.
constexpr uint32_t kGenerationLimit = 0xFFFFFFFFu;
#else
constexpr int kSlotBits = 20;
// With these widths the largest handle is generation 1023 over slot value 0xFFFFE, which gives
// 0x3FFFFFFE.
constexpr uint32_t kGenerationLimit = (1u << 10) - 1;
#endif
constexpr uint64_t kSlotMask = (uint64_t(1) << kSlotBits) - 1;
// Slot values run from 1 to kMaxItems, so neither zero nor a slot field of all ones ever appears
// in a handle.
constexpr size_t kMaxItems = size_t(kSlotMask - 1);

// One pool serves every tree view; an item's tree field tells whose it is. Growing the vector may
// move the items, so no TreeItem reference may be held across NewItem.
std::vector<TreeItem>& Pool() {
  static std::vector<TreeItem> pool;
  return pool;
}
std::vector<uint32_t>& FreeSlots() {
  static std::vector<uint32_t> free;
  return free;
}

}  // namespace

// There is no range check: the index must be one from NewItem, never kNone.
TreeItem& At(uint32_t index) { return Pool()[index]; }
size_t PoolSize() { return Pool().size(); }

// Takes the most recently released slot first and grows the pool only when none is free. Returns
// kNone at the limit, while a failed growth throws std::bad_alloc. The caller still has to set
// parent and depth and call LinkAt.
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
  // The generation outlives the reset, otherwise handles to the slot's earlier item would match
  // the new one.
  const uint32_t generation = item.generation;
  item = TreeItem{};
  item.generation = generation;
  item.live = true;
  item.tree = tree;
  return index;
}

// Touches no other item, so the caller must first unlink it or be releasing its whole subtree.
void ReleaseItem(uint32_t index) {
  TreeItem& item = At(index);
  const uint32_t generation = item.generation == kGenerationLimit ? 0 : item.generation + 1;
  item = TreeItem{};
  // Generation 0 is never handed out, so that no handle of a live item is ever all zeros
  // in its upper half.
  item.generation = generation == 0 ? 1 : generation;
  // Releasing never fails: a slot that cannot be listed as free is only never used again.
  try {
    FreeSlots().push_back(index);
  } catch (const std::bad_alloc&) {
  }
}

// Slot 4 at generation 3 becomes 0x300000005 with 32 slot bits and 0x00300005 with 20.
HTREEITEM HandleOf(uint32_t index) {
  if (index == kNone) return nullptr;
  const uint64_t value = (uint64_t(At(index).generation) << kSlotBits) | uint64_t(index + 1);
  return reinterpret_cast<HTREEITEM>(uintptr_t(value));
}

bool IsSpecial(HTREEITEM item) { return item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST || item == TVI_SORT; }

// Handles arrive in messages and may hold any value, so the slot is range-checked before the pool
// is read. A stale generation, another window's item and the hidden root all give kNone.
uint32_t Resolve(HTREEITEM item, HWND tree, uint32_t root) {
  if (!item || IsSpecial(item)) return kNone;
  const uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(item));
  const uint32_t slot = uint32_t(value & kSlotMask);
  const uint32_t generation = uint32_t(value >> kSlotBits);
  if (slot == 0 || slot > Pool().size()) return kNone;
  const uint32_t index = slot - 1;
  const TreeItem& it = At(index);
  if (!it.live || it.generation != generation || it.tree != tree || index == root) return kNone;
  return index;
}

bool IsSameItem(uint32_t index, uint32_t generation, HWND tree) {
  return index < Pool().size() && At(index).live && At(index).generation == generation && At(index).tree == tree;
}

// Case is ignored, so "Docs" and "docs" tie; the sorting code has to cope with equal texts.
int Compare(const std::u16string& a, const std::u16string& b) { return lstrcmpiW(a.c_str(), b.c_str()); }

// A flag set through TVIF_CHILDREN wins over the links, so a folder can show as expandable before
// its children are inserted.
bool HasChildrenFlag(const TreeItem& item) {
  return item.childrenFlagSet ? item.childrenFlag != 0 : item.firstChild != kNone;
}

// Tries both ends first, which makes deleting children from the front need no search. The item
// must have a parent; if it is not in the list, the result is the list's size.
size_t PositionInParent(uint32_t index) {
  const TreeItem& item = At(index);
  const std::vector<uint32_t>& siblings = At(item.parent).children;
  if (!siblings.empty() && siblings.front() == index) return 0;
  if (!siblings.empty() && siblings.back() == index) return siblings.size() - 1;
  if (At(item.parent).childrenSorted) {
    auto lower = std::lower_bound(siblings.begin(), siblings.end(), index,
                                  [&](uint32_t s, uint32_t) { return Compare(At(s).text, item.text) < 0; });
    // The binary search finds only the first equal text, so the run of ties is walked to find this
    // very item.
    for (auto it = lower; it != siblings.end() && Compare(At(*it).text, item.text) == 0; ++it)
      if (*it == index) return size_t(it - siblings.begin());
  }
  // Also reached when childrenSorted is out of date, as it is during TextChanged. If b in {a, b,
  // c, d, e} becomes z, the binary search ends past e, and this scan still finds position 1.
  return size_t(std::find(siblings.begin(), siblings.end(), index) - siblings.begin());
}

// Looks at the two neighbours only, which is enough when the list was in order before this one
// item was added or renamed.
bool InOrderAt(uint32_t parent, size_t position) {
  const std::vector<uint32_t>& siblings = At(parent).children;
  const std::u16string& text = At(siblings[position]).text;
  if (position > 0 && Compare(At(siblings[position - 1]).text, text) > 0) return false;
  if (position + 1 < siblings.size() && Compare(text, At(siblings[position + 1]).text) > 0) return false;
  return true;
}

size_t SortedPosition(uint32_t parent, const std::u16string& text) {
  const std::vector<uint32_t>& siblings = At(parent).children;
  // Items often come in order (a folder listing is sorted): one compare with the last.
  if (At(parent).childrenSorted && !siblings.empty() && Compare(At(siblings.back()).text, text) <= 0)
    return siblings.size();
  // upper_bound puts a new item after its equals: "b" into {a, b, b, d} goes to position 3.
  if (At(parent).childrenSorted)
    return size_t(std::upper_bound(siblings.begin(), siblings.end(), text,
                                   [](const std::u16string& t, uint32_t s) { return Compare(t, At(s).text) < 0; }) -
                  siblings.begin());
  // An unordered list has no right place, so the item goes before the first greater text: "b" into
  // {c, a} goes to 0.
  size_t position = 0;
  while (position < siblings.size() && Compare(At(siblings[position]).text, text) <= 0) ++position;
  return position;
}

// Expects item.parent to be set and position to be at most the number of children.
void LinkAt(uint32_t index, size_t position) {
  TreeItem& item = At(index);
  const uint32_t parentIndex = item.parent;
  std::vector<uint32_t>& siblings = At(parentIndex).children;
  const uint32_t before = position > 0 ? siblings[position - 1] : kNone;
  const uint32_t after = position < siblings.size() ? siblings[position] : kNone;
  // The insertion can throw, so it comes before any link is changed; OnInsertItem then only has to
  // release the item.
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
  if (At(parentIndex).childrenSorted && !InOrderAt(parentIndex, position)) At(parentIndex).childrenSorted = false;
}

// Detaches the item from its siblings but leaves its own children linked, so that DeleteSubtree
// can then release them by following the links.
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

// Must run after the new text is stored. The item is not moved; the list only stops claiming
// order, and later searches in it become linear.
void TextChanged(uint32_t index) {
  const uint32_t parent = At(index).parent;
  if (At(parent).childrenSorted && !InOrderAt(parent, PositionInParent(index))) At(parent).childrenSorted = false;
}

// The list is its own queue: children are appended while it is being walked, so every parent
// precedes its children. The loop uses an index because push_back may reallocate.
std::vector<uint32_t> Subtree(uint32_t top) {
  std::vector<uint32_t> out{top};
  for (size_t i = 0; i < out.size(); ++i)
    for (uint32_t c = At(out[i]).firstChild; c != kNone; c = At(c).next) out.push_back(c);
  return out;
}

// An item does not count as its own ancestor.
bool IsAncestor(uint32_t ancestor, uint32_t index) {
  for (uint32_t p = At(index).parent; p != kNone; p = At(p).parent)
    if (p == ancestor) return true;
  return false;
}

// Leaves out sizeof(TreeItem), which the callers add. Capacities are counted rather than sizes,
// since that is what the heap holds.
size_t HeldBytes(const TreeItem& item) {
  size_t bytes = item.children.capacity() * sizeof(uint32_t);
  // Texts longer than the string's own small buffer live on the heap.
  if (item.text.capacity() > std::u16string().capacity()) bytes += (item.text.capacity() + 1) * sizeof(char16_t);
  return bytes;
}

// Covers the items of every tree view, hidden roots included.
size_t LiveItemBytes() {
  size_t bytes = 0;
  for (const TreeItem& item : Pool())
    if (item.live) bytes += sizeof(TreeItem) + HeldBytes(item);
  return bytes;
}

// Returns a description of the first broken rule, or null when all hold. The stack allocates, so
// this may throw std::bad_alloc, which CheckInvariants catches.
const char* BrokenInvariant(HWND tree, uint32_t root, size_t itemCount, uint32_t selected) {
  size_t count = 0;
  std::vector<uint32_t> stack{root};
  while (!stack.empty()) {
    const uint32_t index = stack.back();
    stack.pop_back();
    const TreeItem& item = At(index);
    if (!item.live || item.tree != tree) return "a dead or foreign item is linked";
    uint32_t previous = kNone;
    size_t position = 0;
    // The sibling links and the children vector are walked in step, because both record the same
    // order and must agree at each position.
    for (uint32_t c = item.firstChild; c != kNone; c = At(c).next, ++position) {
      const TreeItem& child = At(c);
      if (child.parent != index) return "a child names another parent";
      if (child.prev != previous) return "sibling links disagree";
      if (child.depth != item.depth + 1) return "a child's depth is wrong";
      if (position >= item.children.size() || item.children[position] != c) return "links and vector disagree";
      if (item.childrenSorted && previous != kNone && Compare(At(previous).text, child.text) > 0)
        return "a list that claims order is out of order";
      previous = c;
      stack.push_back(c);
      ++count;
    }
    if (position != item.children.size()) return "the vector holds more than the links";
    if (item.lastChild != previous) return "the last child is wrong";
  }
  // The hidden root is not counted, just as OnInsertItem never counts it: two top-level items, one
  // with three children, make 5.
  if (count != itemCount) return "the item count is wrong";
  if (selected != kNone && (!At(selected).live || At(selected).tree != tree))
    return "the selection is not an item of the tree";
  return nullptr;
}

}  // namespace handheld::controls::treeitems
