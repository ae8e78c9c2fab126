// Where the tree view's rows, icons, labels and buttons go, in content coordinates (before
// scrolling) unless a name says otherwise; the visible rows; the scroll positions the
// content allows and the scroll bars that show them; and what a tap on a row meets.
#pragma once

#include <cstdint>

#include "controls/scrollbar.h"
#include "controls/treeitems.h"
#include "controls/treerecord.h"
#include "handheld/handheld.h"

namespace handheld::controls::treeview {

using treeitems::TreeItem;

constexpr int kLabelPadPx = 2;  // on either side of a label's text, inside its highlight
constexpr int kIconGapPx = 3;   // between an icon and its label

// The column an item's button sits in, counted in indents; its icon starts one further.
int ColumnOf(const TreeView& tv, const TreeItem& item);
bool HasButton(const TreeView& tv, const TreeItem& item);
// The width of an item's text, measured once and kept on the item.
int TextWidth(TreeView& tv, uint32_t index);
int IconLeft(const TreeView& tv, const TreeItem& item);
int LabelLeft(const TreeView& tv, const TreeItem& item);
int LabelRight(TreeView& tv, uint32_t index);

// Lists the visible rows and the content's width again when they are out of date.
void RebuildRows(TreeView& tv);
// The item's visible row, -1 when one of its ancestors is collapsed.
int RowOf(TreeView& tv, uint32_t index);
// Sets the row height from the font and the image list's images.
void MeasureRows(TreeView& tv);

RECT ClientRect(const TreeView& tv);
ScrollBarLayout Layout(TreeView& tv);
int VisibleRows(const TreeView& tv, const ScrollBarLayout& layout);
// Keeps the scroll positions inside what the content allows, and the window's scroll bar
// styles in step with the bars it shows.
void ClampScroll(TreeView& tv);
ScrollBarGeometry VerticalBar(TreeView& tv, const ScrollBarLayout& layout);
ScrollBarGeometry HorizontalBar(TreeView& tv, const ScrollBarLayout& layout);

// What a tap at client x meets on an item's row.
enum class RowPart { None, Button, Label };
RowPart HitRow(TreeView& tv, uint32_t index, int x);

}  // namespace handheld::controls::treeview
