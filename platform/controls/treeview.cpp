// The tree view control, "SysTreeView32": its record, kept on its window, and the window
// procedure that answers its messages. The record is in controls/treerecord.h, its geometry
// in controls/treegeometry.h, its painting in controls/treepaint.h, the items in
// controls/treeitems.h and the scroll bars in controls/scrollbar.h.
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
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "controls/imagelist.h"
#include "controls/scrollbar.h"
#include "controls/treegeometry.h"
#include "controls/treeitems.h"
#include "controls/treepaint.h"
#include "controls/treerecord.h"
#include "handheld/check.h"
#include "runtime/nomemory.h"
#include "user/wm.h"

namespace handheld::controls {

namespace {

using namespace treeitems;
using namespace treeview;

constexpr int kLineScrollPx = 8;  // a tap on a horizontal arrow

// The record of a live tree view that is not yet destroyed.
TreeView* TreeOf(HWND window) {
  // The record stays on the window after WM_DESTROY, so a pointer alone does not prove a usable
  // tree. Treating a destroyed record as absent sends late messages to the default procedure.
  TreeView* tv = user::ClassStateOf<TreeView>(window);
  return tv && !tv->destroyed ? tv : nullptr;
}

// The item behind a handle, if it is a live item of this tree (never the hidden root).
uint32_t Resolve(const TreeView& tv, HTREEITEM item) { return treeitems::Resolve(item, tv.window, tv.root); }

// A parent named in a message: TVI_ROOT or null means the top level.
uint32_t ResolveParent(const TreeView& tv, HTREEITEM item) {
  // Null is tested before the lookup, so an insert without a parent lands at the top level, while
  // a handle that does not resolve comes back as kNone for the caller to refuse.
  if (!item || item == TVI_ROOT) return tv.root;
  return Resolve(tv, item);
}

// Checking builds check the tree after each change (when there is the memory for it).
void CheckInvariants(const TreeView& tv) try {
  if (!HANDHELD_CHECKS_ON) return;
  const char* broken = BrokenInvariant(tv.window, tv.root, tv.itemCount, tv.selected);
  HANDHELD_CHECK(broken == nullptr, "tree view: %s", broken);
} catch (const std::bad_alloc&) {
}

// Releases an item and everything below it, each after what lies below it, telling `each`
// of every item first. It follows the links and allocates nothing, so that deleting and
// destroying never stop half-way.
template <class Each>
void ReleaseSubtree(uint32_t top, Each&& each) {
  for (uint32_t c = At(top).firstChild; c != kNone;) {
    const uint32_t next = At(c).next;
    ReleaseSubtree(c, each);
    c = next;
  }
  each(top);
  ReleaseItem(top);
}

// Pass `rows` as true when the list of shown rows or their widths may differ, as after an
// expansion, deletion or new text. Selection and scrolling only need the repaint. Callers that
// also clamp the scroll position after new rows do so after this call, once the rows are marked
// stale.
void Changed(TreeView& tv, bool rows) {
  if (rows) tv.rowsDirty = true;
  InvalidateRect(tv.window, nullptr, TRUE);
}

// Notifications.

void FillNotifyItem(TVITEMW& out, uint32_t index) {
  out = TVITEMW{};
  // "No item" is reported as an all-zero TVITEMW, so a handler sees a null hItem and an empty
  // mask.
  if (index == kNone) return;
  const TreeItem& item = At(index);
  // Text and images are not part of the notification; a handler that wants them has to ask with
  // TVM_GETITEMW.
  out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  out.hItem = HandleOf(index);
  out.state = item.state;
  out.stateMask = 0xFFFFFFFFu;
  out.lParam = item.lParam;
}

// The send is synchronous: the parent's handler has run to its end when this returns, and may have
// deleted items or destroyed the tree. Callers therefore take an item's generation before the call
// and test it with StillLive afterwards. Without a parent the answer is 0, which lets the change
// go ahead.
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
  // The destroyed flag comes first because Release has by then given the items back. The index
  // alone would not do, since it could meanwhile name another item; the generation tells them
  // apart.
  return !tv.destroyed && IsSameItem(index, generation, tv.window);
}

// Scrolling an item into view.
void ScrollIntoView(TreeView& tv, uint32_t index) {
  // A negative row means the item has no row, as under a closed ancestor, and then nothing
  // scrolls.
  const int row = RowOf(tv, index);
  if (row < 0) return;
  const ScrollBarLayout layout = Layout(tv);
  const int visible = VisibleRows(tv, layout);
  // Moves by the least amount that shows the row. With topRow 3 and 5 visible rows, row 9 gives
  // topRow 9 - 5 + 1 = 5, so rows 5 to 9 show; row 2 gives topRow 2.
  if (row < tv.topRow) tv.topRow = row;
  if (row >= tv.topRow + visible) tv.topRow = row - visible + 1;
  const int left = IconLeft(tv, At(index));
  const int right = LabelRight(tv, index);
  // The right edge is served first and the left edge last, so an item wider than the view ends
  // with its icon showing. With a view of 100 px and an item from 40 to 190, scrollX becomes 90,
  // and then 40.
  if (right - tv.scrollX > layout.viewWidth) tv.scrollX = right - layout.viewWidth;
  if (left - tv.scrollX < 0) tv.scrollX = left;
  ClampScroll(tv);
  InvalidateRect(tv.window, nullptr, TRUE);
}

// Declared early because the two call each other: a collapse may move the selection, and a
// selection opens the ancestors of its item. ExpandAncestors starts at the parent, so selecting
// the item being collapsed does not open it again.
BOOL Select(TreeView& tv, uint32_t index, UINT cause);

// Expands, collapses or toggles an item. FALSE when nothing changed.
BOOL Expand(TreeView& tv, uint32_t index, UINT action) {
  if (index == kNone) return FALSE;
  const uint32_t generation = At(index).generation;
  const bool expanded = (At(index).state & TVIS_EXPANDED) != 0;
  // TVE_COLLAPSE is 1, TVE_EXPAND is 2 and TVE_TOGGLE is 3, so the mask keeps the action and drops
  // modifier bits. TVE_TOGGLE is then turned into one of the other two, and the notifications
  // carry that resolved action.
  UINT what = action & TVE_TOGGLE;
  if (what == TVE_TOGGLE) what = expanded ? TVE_COLLAPSE : TVE_EXPAND;
  if (what == TVE_EXPAND) {
    if (expanded) return FALSE;
    // An item that claims children but holds none yet gets past this test, which gives the
    // TVN_ITEMEXPANDINGW handler its chance to fill it.
    if (!HasChildrenFlag(At(index)) && At(index).firstChild == kNone) return FALSE;
  } else if (what == TVE_COLLAPSE) {
    if (!expanded) return FALSE;
  } else {
    return FALSE;
  }
  if (Notify(tv, TVN_ITEMEXPANDINGW, what, kNone, index) != 0) return FALSE;
  // The handler may have deleted the item or destroyed the tree. Everything below reads the item
  // afresh through At(index), since children may also have been added.
  if (!StillLive(tv, index, generation)) return FALSE;
  if (what == TVE_EXPAND) {
    // A folder that turned out empty stays closed.
    if (At(index).firstChild != kNone) At(index).state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    At(index).state &= ~UINT(TVIS_EXPANDED);
    if (tv.selected != kNone && IsAncestor(index, tv.selected)) {
      Select(tv, index, TVC_UNKNOWN);
      // Select sends notifications of its own, so the item has to be tested a second time before
      // the collapse is finished.
      if (!StillLive(tv, index, generation)) return FALSE;
    }
  }
  // A collapse can leave topRow beyond the rows that remain, so the rows are marked stale first
  // and the scroll position is clamped after that.
  Changed(tv, true);
  ClampScroll(tv);
  Notify(tv, TVN_ITEMEXPANDEDW, what, kNone, index);
  // The last notification may have destroyed the tree, and its items are then gone. The record
  // itself can still be read, because it stays on the window.
  if (!tv.destroyed) CheckInvariants(tv);
  return TRUE;
}

// Makes every ancestor of the item expanded; FALSE when one of them refused.
bool ExpandAncestors(TreeView& tv, uint32_t index) {
  std::vector<uint32_t> chain;
  // Collected from the item upwards and walked in reverse below, so the outermost ancestor opens
  // first. The hidden root is left out, as it is not an item that opens or closes.
  for (uint32_t p = At(index).parent; p != kNone && p != tv.root; p = At(p).parent) chain.push_back(p);
  const uint32_t generation = At(index).generation;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!(At(*it).state & TVIS_EXPANDED)) Expand(tv, *it, TVE_EXPAND);
    // Each Expand can run a handler that deletes items. As DeleteSubtree takes whole branches, the
    // ancestors in the chain live as long as the item does, so testing the item covers the rest of
    // the chain.
    if (!StillLive(tv, index, generation)) return false;
  }
  return true;
}

// Moves the selection to `index`, or clears it for kNone. Selecting the current item succeeds
// without any notification. The new item is made visible only after TVN_SELCHANGEDW, so the
// selection stands even if its ancestors cannot be opened.
BOOL Select(TreeView& tv, uint32_t index, UINT cause) {
  if (index == tv.selected) return TRUE;
  const uint32_t old = tv.selected;
  // The 0 for "no item" is a filler; it is not compared, because both StillLive tests are guarded
  // by a check for kNone.
  const uint32_t generation = index == kNone ? 0 : At(index).generation;
  const uint32_t oldGeneration = old == kNone ? 0 : At(old).generation;
  if (Notify(tv, TVN_SELCHANGINGW, cause, old, index) != 0) return FALSE;
  if (tv.destroyed) return FALSE;
  if (index != kNone && !StillLive(tv, index, generation)) return FALSE;
  // If the handler deleted the old item, TVN_SELCHANGEDW reports no old item instead of an index
  // that no longer belongs to it.
  const uint32_t oldNow = (old != kNone && StillLive(tv, old, oldGeneration)) ? old : kNone;
  // A deletion during the notifications clears tv.selected, so what it names is live.
  if (tv.selected != kNone) At(tv.selected).state &= ~UINT(TVIS_SELECTED);
  // The field and the TVIS_SELECTED bit move together with no notification in between. The bit was
  // taken from tv.selected and not from `old`, because a handler may have selected something else
  // in the meantime.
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
  ReleaseSubtree(top, [&](uint32_t index) {
    if (index == tv.selected) tv.selected = kNone;
    if (index == tv.lastTapItem) tv.lastTapItem = kNone;
    --tv.itemCount;
  });
  // An item that lost its last child can no longer be expanded.
  if (parent != tv.root && At(parent).firstChild == kNone) At(parent).state &= ~UINT(TVIS_EXPANDED);
}

// Message handlers.

LRESULT OnCreate(HWND window) {
  user::Window* w = user::FromHandle(window, false);
  // Answering WM_CREATE with -1 makes the window's creation fail.
  if (!w) return -1;
  auto tv = std::make_unique<TreeView>();
  tv->window = window;
  // The hidden root is the parent of all top-level items, so they need no separate list. It is not
  // added to itemCount.
  tv->root = NewItem(window);
  if (tv->root == kNone) return -1;  // no item left for the hidden root: creation fails
  // Children get their parent's depth plus one, so -1 here puts top-level items at depth 0.
  At(tv->root).depth = -1;
  // Owned by the record; Release deletes it.
  tv->measureDC = CreateCompatibleDC(nullptr);
  MeasureRows(*tv);
  // From here the window owns the record and TreeOf can find it. On the earlier failure paths the
  // unique_ptr frees it.
  w->classState = std::move(tv);
  return 0;
}

// The record stays on the window until the window goes: a call still running for the
// tree (a notification's handler destroyed it) goes on reading it, and finds it destroyed.
LRESULT OnDestroy(TreeView& tv) {
  // Has to come before Release, which empties the tree being checked.
  CheckInvariants(tv);
  tv.Release();
  // ReleaseCapture sends WM_CAPTURECHANGED to this window. Release has already set the destroyed
  // flag, so TreeOf finds no tree and that message goes to the default procedure.
  if (GetCapture() == tv.window) ReleaseCapture();
  return 0;
}

LRESULT OnSize(TreeView& tv) {
  // A larger view shows more at once, so a scroll position that was valid before may now lie too
  // far along. The rows themselves do not depend on the window's size.
  ClampScroll(tv);
  Changed(tv, false);
  return 0;
}

// Shared by insertion and TVM_SETITEMW. Only the fields named in the mask are touched, so a
// partial update leaves the others as they were.
void ApplyItem(uint32_t index, const TVITEMW& in) {
  TreeItem& item = At(index);
  if (in.mask & TVIF_TEXT) {
    // A text given as the callback marker (-1) is not kept: this control has no callbacks.
    const bool usable = in.pszText && reinterpret_cast<intptr_t>(in.pszText) != -1;
    item.text = usable ? std::u16string(in.pszText) : std::u16string();
    // The width measured for the old text no longer applies; -1 marks it as unknown.
    item.textWidth = -1;
  }
  if (in.mask & TVIF_IMAGE) item.image = in.iImage;
  if (in.mask & TVIF_SELECTEDIMAGE) item.selectedImage = in.iSelectedImage;
  if (in.mask & TVIF_PARAM) item.lParam = in.lParam;
  if (in.mask & TVIF_CHILDREN) {
    item.childrenFlag = in.cChildren;
    // Tells an explicit count of 0 from one that was not given. OnGetItem returns the given value
    // only when this is set.
    item.childrenFlagSet = true;
  }
  if (in.mask & TVIF_STATE) {
    // The selection is the control's own; TVM_SELECTITEM changes it.
    const UINT mask = in.stateMask & ~UINT(TVIS_SELECTED);
    // Only bits in the mask change. A selected item (0x02) given state 0x10 under stateMask 0x12
    // works with mask 0x10 and ends as 0x12: bold is added and the selection bit is left alone.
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
  size_t position;
  if (after == TVI_FIRST)
    position = 0;
  else if (after == TVI_SORT)
    position = SortedPosition(parent, At(index).text);
  else if (afterItem != kNone)
    position = PositionInParent(afterItem) + 1;
  else
    position = At(parent).children.size();
  try {
    LinkAt(index, position);
  } catch (const std::bad_alloc&) {
    ReleaseItem(index);
    throw;
  }
  ++tv.itemCount;
  const bool shown = parent == tv.root || (At(parent).state & TVIS_EXPANDED);
  // Even under a closed parent the parent's button may have just appeared.
  Changed(tv, shown);
  return reinterpret_cast<LRESULT>(HandleOf(index));
}

// A handle that does not resolve becomes kNone, which Expand answers with FALSE.
LRESULT OnExpand(TreeView& tv, UINT action, HTREEITEM item) { return Expand(tv, Resolve(tv, item), action); }

LRESULT OnGetCount(const TreeView& tv) { return LRESULT(tv.itemCount); }

LRESULT OnDeleteItem(TreeView& tv, HTREEITEM item) {
  // Null or TVI_ROOT empties the tree. Each pass unlinks the first top-level item, so the next one
  // takes its place until none is left; the hidden root stays.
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
    // With no buffer or no room the text is skipped, but the other requested fields are still
    // filled and the call succeeds.
    if (out->pszText && out->cchTextMax > 0) {
      // One place is kept for the terminator: with cchTextMax 5, an 8-character label is cut to 4
      // characters and a null.
      const size_t n = std::min(item.text.size(), size_t(out->cchTextMax - 1));
      std::memcpy(out->pszText, item.text.data(), n * sizeof(WCHAR));
      out->pszText[n] = 0;
    }
  }
  if (out->mask & TVIF_IMAGE) out->iImage = item.image;
  if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = item.selectedImage;
  if (out->mask & TVIF_PARAM) out->lParam = item.lParam;
  // A stateMask of 0 is taken to mean all state bits, not none.
  if (out->mask & TVIF_STATE) out->state = item.state & (out->stateMask ? out->stateMask : 0xFFFFFFFFu);
  if (out->mask & TVIF_CHILDREN)
    out->cChildren = HasChildrenFlag(item) ? (item.childrenFlagSet ? item.childrenFlag : 1) : 0;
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
  if (in->mask & TVIF_TEXT) TextChanged(index);
  // New state bits can open or close an item and new text can widen its row, so the rows are
  // marked stale whatever the mask says.
  Changed(tv, true);
  ClampScroll(tv);
  return TRUE;
}

LRESULT OnGetNextItem(TreeView& tv, UINT flag, HTREEITEM item) {
  uint32_t result = kNone;
  // Resolves the item for the flags that need one. A bad handle and a missing neighbour both leave
  // the result at kNone; only the bad handle sets the last error.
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
      // The parent of a top-level item is the hidden root, which must not reach callers, so it is
      // reported as no parent.
      if (need(index)) result = At(index).parent == tv.root ? kNone : At(index).parent;
      break;
    case TVGN_CHILD:
      if (!item || item == TVI_ROOT)
        result = At(tv.root).firstChild;
      else if (need(index))
        result = At(index).firstChild;
      break;
    case TVGN_FIRSTVISIBLE:
      // topRow is an index into the row list, so the list has to be current before it is used. The
      // bound check below covers an empty tree.
      RebuildRows(tv);
      if (tv.topRow < int(tv.rows.size())) result = tv.rows[size_t(tv.topRow)];
      break;
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE:
      if (need(index)) {
        // "Visible" here means having a row, not being on the screen. From row 0 the previous row
        // is -1, which gives no item.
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
  // Null passes through as kNone: with TVGN_CARET it clears the selection, while TVGN_FIRSTVISIBLE
  // needs an item and ends in the parameter error.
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
    // Only a wish: near the end of the list the clamp may pull topRow back, so the item can end up
    // below the top of the view.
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
  // The caller passes the item's handle in the first bytes of the rectangle, so it has to be
  // copied out before the result overwrites it.
  std::memcpy(&item, rect, sizeof item);
  const uint32_t index = Resolve(tv, item);
  if (index == kNone) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const int row = RowOf(tv, index);
  if (row < 0) return FALSE;
  const ScrollBarLayout layout = Layout(tv);
  // Relative to the view, so items scrolled off still get a rectangle: with topRow 5 and rows of
  // 16 px, row 7 starts at 32 and row 3 at -32.
  const int top = (row - tv.topRow) * tv.rowHeight;
  if (labelOnly)
    *rect = RECT{LabelLeft(tv, At(index)) - tv.scrollX, top, LabelRight(tv, index) - tv.scrollX, top + tv.rowHeight};
  else
    *rect = RECT{0, top, layout.viewWidth, top + tv.rowHeight};
  return TRUE;
}

LRESULT OnGetImageList(const TreeView& tv, WPARAM which) {
  return which == TVSIL_NORMAL ? reinterpret_cast<LRESULT>(tv.imageList) : 0;
}

LRESULT OnSetImageList(TreeView& tv, WPARAM which, HIMAGELIST list) {
  if (which != TVSIL_NORMAL) return 0;
  int width = 0, height = 0;
  // Tested before anything is stored, so a bad list leaves the current one in use. A null list is
  // accepted and sets the image size to 0 by 0.
  if (list && !ImageListImageSize(list, width, height)) return 0;
  HIMAGELIST previous = tv.imageList;
  tv.imageList = list;
  tv.imageWidth = width;
  tv.imageHeight = height;
  MeasureRows(tv);
  Changed(tv, true);
  ClampScroll(tv);
  // The previous list goes back to the caller undeleted, and Release does not delete the current
  // one either, so the lists remain the caller's to free.
  return reinterpret_cast<LRESULT>(previous);
}

LRESULT OnPaint(TreeView& tv) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(tv.window, &paint);
  if (dc) Paint(tv, dc);
  EndPaint(tv.window, &paint);
  return 0;
}

// The stylus.

void ScrollRows(TreeView& tv, int rows) {
  // May leave the valid range for a moment; the clamp brings it back before the repaint is
  // requested.
  tv.topRow += rows;
  ClampScroll(tv);
  Changed(tv, false);
}

void ScrollPixels(TreeView& tv, int pixels) {
  tv.scrollX += pixels;
  ClampScroll(tv);
  Changed(tv, false);
}

void PressScrollBar(TreeView& tv, bool vertical, int along, const ScrollBarLayout& layout) {
  const ScrollBarGeometry bar = vertical ? VerticalBar(tv, layout) : HorizontalBar(tv, layout);
  const int visible = vertical ? VisibleRows(tv, layout) : layout.viewWidth;
  // Vertical scrolling counts in rows and horizontal scrolling in pixels, so the line and page
  // sizes passed to ScrollStep differ in unit.
  const int line = vertical ? 1 : kLineScrollPx;
  const ScrollPart part = HitScrollBar(bar, along);
  switch (part) {
    case ScrollPart::Thumb:
      tv.drag = vertical ? TreeView::Drag::VerticalThumb : TreeView::Drag::HorizontalThumb;
      // Remembers where on the thumb the press fell, so the thumb does not jump. A press at 40 on
      // a thumb starting at 30 stores 10, and a move to 55 then asks for a thumb start of 45.
      tv.dragGrab = along - bar.thumbStart;
      // Keeps the moves coming while the stylus is outside the window. OnStylusUp gives the
      // capture back.
      SetCapture(tv.window);
      break;
    case ScrollPart::None:
      break;
    default:
      if (vertical)
        ScrollRows(tv, ScrollStep(part, line, visible));
      else
        ScrollPixels(tv, ScrollStep(part, line, visible));
      break;
  }
}

// A scroll request as a scroll bar sends it: lines and pages back and forward. The tree's own
// bars are handled on the press; these come from elsewhere (the desktop's wheel).
LRESULT OnScrollRequest(TreeView& tv, bool vertical, WORD code) {
  const ScrollBarLayout layout = Layout(tv);
  const int line = vertical ? 1 : kLineScrollPx;
  const int page = vertical ? VisibleRows(tv, layout) : layout.viewWidth;
  ScrollPart part = ScrollPart::None;
  // The horizontal codes SB_LINELEFT, SB_LINERIGHT, SB_PAGELEFT and SB_PAGERIGHT have the same
  // values as these four, so one switch serves both directions. Other codes move nothing.
  switch (code) {
    case SB_LINEUP:
      part = ScrollPart::LineBack;
      break;
    case SB_LINEDOWN:
      part = ScrollPart::LineForward;
      break;
    case SB_PAGEUP:
      part = ScrollPart::PageBack;
      break;
    case SB_PAGEDOWN:
      part = ScrollPart::PageForward;
      break;
    default:
      return 0;
  }
  vertical ? ScrollRows(tv, ScrollStep(part, line, page)) : ScrollPixels(tv, ScrollStep(part, line, page));
  return 0;
}

LRESULT OnStylusDown(TreeView& tv, POINT point) {
  const ScrollBarLayout layout = Layout(tv);
  // The bars are tested before the rows, so a press on a bar does not also reach an item.
  const ScrollBarPoint onBar = HitScrollBars(layout, point);
  if (onBar.side != ScrollBarSide::None) {
    PressScrollBar(tv, onBar.side == ScrollBarSide::Vertical, onBar.along, layout);
    return 0;
  }
  if (point.x < 0 || point.y < 0 || point.x >= layout.viewWidth || point.y >= layout.viewHeight) return 0;
  // With topRow 4 and rows of 16 px, a press at y 35 falls on row 4 + 2 = 6. A press below the
  // last row is ignored.
  const int row = tv.topRow + point.y / tv.rowHeight;
  if (row >= int(tv.rows.size())) return 0;
  const uint32_t index = tv.rows[size_t(row)];
  const uint32_t generation = At(index).generation;
  const DWORD now = GetTickCount();
  switch (HitRow(tv, index, point.x)) {
    case RowPart::Button:
      // A tap on the button ends any pending double tap, so the next tap on the label counts as a
      // first one.
      tv.lastTapItem = kNone;
      Expand(tv, index, TVE_TOGGLE);
      break;
    case RowPart::Label: {
      // The generation keeps a new item with a reused index from completing the old item's double
      // tap. The time difference is unsigned, so it survives the tick counter's wrap: from
      // 0xFFFFFFF0 to 0x10 is 32 ms.
      const bool doubleTap = tv.lastTapItem == index && tv.lastTapGeneration == generation &&
                             now - tv.lastTapMs <= kTreeDoubleTapMs &&
                             std::abs(point.x - tv.lastTapPoint.x) <= kTreeDoubleTapSlopPx &&
                             std::abs(point.y - tv.lastTapPoint.y) <= kTreeDoubleTapSlopPx;
      if (doubleTap) {
        // Forgotten before the toggle, so a quick third tap starts a new pair instead of toggling
        // again.
        tv.lastTapItem = kNone;
        Expand(tv, index, TVE_TOGGLE);
      } else {
        // Stored before Select, whose notifications may delete the item; DeleteSubtree then clears
        // the memory of this tap. Storing it afterwards would bring back an item that is gone.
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
  // Layout and bar are worked out anew on each move, because the rows or the window's size may
  // have changed since the press.
  const ScrollBarLayout layout = Layout(tv);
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
    // Ended before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window while the
    // call is still running.
    tv.drag = TreeView::Drag::None;
    if (GetCapture() == tv.window) ReleaseCapture();
  }
  return 0;
}

// Another window may take the capture in the middle of a drag, and the stylus-up then does not
// arrive here. Ending the drag keeps later moves from scrolling; the position reached so far
// stays.
LRESULT OnCaptureChanged(TreeView& tv) {
  tv.drag = TreeView::Drag::None;
  return 0;
}

// The casts to SHORT keep the sign. During a captured drag the stylus may be left of or above the
// window, and 0xFFFB has to read as -5, not 65531.
POINT StylusPoint(LPARAM lParam) { return POINT{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))}; }

// Running out of memory fails the message: its result is 0 (no item, nothing done), and a
// creation is refused.
LRESULT CALLBACK TreeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  if (message == WM_CREATE) return OnCreate(window);
  TreeView* found = TreeOf(window);
  if (!found) return DefWindowProcW(window, message, wParam, lParam);
  TreeView& tv = *found;
  switch (message) {
    case WM_DESTROY:
      return OnDestroy(tv);
    case WM_PAINT:
      return OnPaint(tv);
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole client area
    case WM_SIZE:
      return OnSize(tv);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return OnStylusDown(tv, StylusPoint(lParam));
    case WM_MOUSEMOVE:
      return OnStylusMove(tv, StylusPoint(lParam));
    case WM_LBUTTONUP:
      return OnStylusUp(tv);
    case WM_CAPTURECHANGED:
      return OnCaptureChanged(tv);
    case WM_VSCROLL:
    case WM_HSCROLL:
      return OnScrollRequest(tv, message == WM_VSCROLL, LOWORD(wParam));
    case TVM_INSERTITEMW:
      return OnInsertItem(tv, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
    case TVM_DELETEITEM:
      return OnDeleteItem(tv, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND:
      return OnExpand(tv, UINT(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETITEMRECT:
      return OnGetItemRect(tv, BOOL(wParam), reinterpret_cast<RECT*>(lParam));
    case TVM_GETCOUNT:
      return OnGetCount(tv);
    case TVM_GETIMAGELIST:
      return OnGetImageList(tv, wParam);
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
} catch (const std::bad_alloc&) {
  return OutOfMemory(LRESULT(message == WM_CREATE ? -1 : 0));
}

}  // namespace

namespace treeview {

void TreeView::Release() {
  if (destroyed) return;
  destroyed = true;
  ReleaseSubtree(root, [](uint32_t) {});
  itemCount = 0;
  if (measureDC) DeleteDC(measureDC);
  measureDC = nullptr;
}

// Covers a record that is dropped without having seen WM_DESTROY.
TreeView::~TreeView() { Release(); }

}  // namespace treeview

void RegisterTreeViewClass() {
  // Makes repeated calls harmless: a class that is already registered is left as it is.
  if (user::FindClass(WC_TREEVIEWW)) return;
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = TreeViewProc;
  wc.lpszClassName = WC_TREEVIEWW;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  user::RegisterSystemClass(wc);
}

size_t TreeViewHeldBytes(HWND window) {
  const TreeView* tv = TreeOf(window);
  if (!tv) return 0;
  // Counts the row list by capacity, not size, because that is the memory it holds. The loop below
  // includes the hidden root, so even an empty tree reports one item.
  size_t bytes = sizeof(TreeView) + tv->rows.capacity() * sizeof(uint32_t);
  for (uint32_t index : Subtree(tv->root)) bytes += sizeof(TreeItem) + HeldBytes(At(index));
  return bytes;
}

}  // namespace handheld::controls
