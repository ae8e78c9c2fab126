// The tree view's geometry: where a row's parts go, the visible rows, the scroll bounds.
#include "controls/treegeometry.h"

#include <algorithm>
#include <vector>

#include "controls/treeview.h"

namespace handheld::controls::treeview {

using namespace treeitems;

// A top-level item has depth 0. With TVS_LINESATROOT plus lines or buttons it moves to column 1,
// so its icon starts at 19 px and the indent to its left is free for the button. Otherwise it
// stays in column 0, where HasButton refuses a button.
int ColumnOf(const TreeView& tv, const TreeItem& item) {
  const LONG style = GetWindowLongW(tv.window, GWL_STYLE);
  const bool rootColumn = (style & TVS_LINESATROOT) && (style & (TVS_HASLINES | TVS_HASBUTTONS));
  return item.depth + (rootColumn ? 1 : 0);
}

bool HasButton(const TreeView& tv, const TreeItem& item) {
  const LONG style = GetWindowLongW(tv.window, GWL_STYLE);
  return (style & TVS_HASBUTTONS) && ColumnOf(tv, item) > 0 && HasChildrenFlag(item);
}

// A negative width means not measured yet. An empty text, or a call while there is no measureDC,
// stores 0, and that is kept until textWidth is made negative again.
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

int IconLeft(const TreeView& tv, const TreeItem& item) { return ColumnOf(tv, item) * kTreeIndentPx; }
int LabelLeft(const TreeView& tv, const TreeItem& item) {
  return IconLeft(tv, item) + (tv.imageList ? tv.imageWidth + kIconGapPx : 0);
}
// The first pixel past the label, padding included: in column 1, with no image list and a text 40
// px wide, 19 + 40 + 4 = 63.
int LabelRight(TreeView& tv, uint32_t index) {
  return LabelLeft(tv, At(index)) + TextWidth(tv, index) + 2 * kLabelPadPx;
}

// Walks the tree depth first with its own stack. Siblings are pushed last to first so that the
// first is popped next: for an expanded A holding A1 and A2, followed by B, the rows come out A,
// A1, A2, B. The hidden root is never listed.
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

ScrollBarLayout Layout(TreeView& tv) {
  RebuildRows(tv);
  const RECT client = ClientRect(tv);
  return LayoutScrollBars(client.right, client.bottom, tv.contentWidth, int(tv.rows.size()) * tv.rowHeight);
}

// Counts whole rows only: a view 100 px high with 16 px rows gives 6. It is at least 1, even in a
// view lower than one row.
int VisibleRows(const TreeView& tv, const ScrollBarLayout& layout) {
  return std::max(1, layout.viewHeight / tv.rowHeight);
}

namespace {

// The window's scroll bar styles say which bars it shows, so that the desktop's wheel finds
// the tree by them.
void SyncScrollStyles(const TreeView& tv, const ScrollBarLayout& layout) {
  const DWORD style = DWORD(GetWindowLongW(tv.window, GWL_STYLE));
  DWORD bars = 0;
  if (layout.vertical) bars |= WS_VSCROLL;
  if (layout.horizontal) bars |= WS_HSCROLL;
  if ((style & (WS_VSCROLL | WS_HSCROLL)) != bars)
    SetWindowLongW(tv.window, GWL_STYLE, LONG((style & ~DWORD(WS_VSCROLL | WS_HSCROLL)) | bars));
}

}  // namespace

// With 20 rows and 6 visible, topRow can reach 14. Content that fits puts its scroll position back
// to 0.
void ClampScroll(TreeView& tv) {
  const ScrollBarLayout layout = Layout(tv);
  SyncScrollStyles(tv, layout);
  const int maxTop = std::max(0, int(tv.rows.size()) - VisibleRows(tv, layout));
  tv.topRow = std::clamp(tv.topRow, 0, maxTop);
  const int maxX = std::max(0, tv.contentWidth - layout.viewWidth);
  tv.scrollX = std::clamp(tv.scrollX, 0, maxX);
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

// Counted in rows, with topRow as the position, while the horizontal bar counts in pixels.
ScrollBarGeometry VerticalBar(TreeView& tv, const ScrollBarLayout& layout) {
  return MeasureScrollBar(layout.viewHeight, int(tv.rows.size()), VisibleRows(tv, layout), tv.topRow);
}
ScrollBarGeometry HorizontalBar(TreeView& tv, const ScrollBarLayout& layout) {
  return MeasureScrollBar(layout.viewWidth, tv.contentWidth, layout.viewWidth, tv.scrollX);
}

// The whole 19 px column left of the icon answers for the button, not just the drawn box, and the
// icon counts as part of the label. In column 1, content x 0 to 18 is the button and 19 starts the
// label.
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

}  // namespace handheld::controls::treeview
