// The tree view's painting, off screen and copied in one go.
#include "controls/treepaint.h"

#include "controls/scrollbar.h"
#include "controls/treegeometry.h"
#include "controls/treeitems.h"
#include "controls/treeview.h"

namespace handheld::controls::treeview {

using namespace treeitems;

namespace {

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// Dots on the pixels whose coordinates add up to an even number, so the lines of
// neighbouring rows join into one dotted line.
void DottedVertical(HDC dc, int x, int top, int bottom, int scrollX, int scrollY) {
  // Adding the scroll offsets back ties the dots to the content, so they move with the rows. At x
  // 28, unscrolled, the dots fall on y 0, 2, 4; scrolled down by one 17 px row they fall on 1, 3,
  // 5.
  for (int y = top; y < bottom; ++y)
    if (((x + scrollX) + (y + scrollY)) % 2 == 0) SetPixel(dc, x, y, kTreeLine);
}
void DottedHorizontal(HDC dc, int left, int right, int y, int scrollX, int scrollY) {
  for (int x = left; x < right; ++x)
    if (((x + scrollX) + (y + scrollY)) % 2 == 0) SetPixel(dc, x, y, kTreeLine);
}

// Half is 4, so the box runs from 4 px before the centre to 4 px after it, with one added because
// a RECT's right and bottom edges are exclusive. The sign is a 5 px bar, and a collapsed item gets
// an upright one too, which makes it a plus.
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
    // The middle of the column left of the icon: 9 px for column 1, before scrolling.
    const int x = (column - 1) * kTreeIndentPx + kTreeIndentPx / 2 - tv.scrollX;
    const bool first = item.prev == kNone && item.parent == tv.root;
    // The tree's first item has nothing above to join, so its line starts at the middle. A last
    // sibling's line ends there, with one added so that the corner pixel is drawn.
    DottedVertical(dc, x, first ? middle : top, item.next != kNone ? bottom : middle + 1, tv.scrollX, scrollY);
    DottedHorizontal(dc, x + 1, column * kTreeIndentPx - 1 - tv.scrollX, middle, tv.scrollX, scrollY);
    // The lines of the ancestors that have siblings below.
    int level = column - 2;
    // The parent's line is one column left of the item's own, and each further ancestor's one
    // more. In column 3 the item's own line is at level 2, its parent's at 1 and its grandparent's
    // at 0. An ancestor without a column of its own would be at level -1, which ends the loop.
    for (uint32_t a = item.parent; a != kNone && a != tv.root && level >= 0; a = At(a).parent, --level)
      if (At(a).next != kNone) {
        const int ax = level * kTreeIndentPx + kTreeIndentPx / 2 - tv.scrollX;
        DottedVertical(dc, ax, top, bottom, tv.scrollX, scrollY);
      }
  }
  // Drawn after the lines, so that the box covers the part that runs behind it.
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
  // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
  DrawTextW(dc, item.text.c_str(), int(item.text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

void Paint(TreeView& tv, HDC target) {
  const RECT client = ClientRect(tv);
  if (client.right <= 0 || client.bottom <= 0) return;
  // Rows may have gone or the window may have changed size since the last paint, so the positions
  // are brought into range before topRow picks the first row.
  ClampScroll(tv);
  const ScrollBarLayout layout = Layout(tv);
  // Drawn off screen and copied in one go, so that the rows never show half drawn.
  HDC dc = CreateCompatibleDC(target);
  // Made from the target because a new memory DC holds a monochrome bitmap, and one compatible
  // with that would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  Fill(dc, client, kTreeBackground);
  // The last row may reach below the view, and long labels past its right edge. The scroll bars
  // are drawn afterwards and cover both.
  for (int row = tv.topRow, y = 0; row < int(tv.rows.size()) && y < layout.viewHeight; ++row, y += tv.rowHeight)
    DrawRow(tv, dc, tv.rows[size_t(row)], y);
  DrawScrollBars(dc, client.right, client.bottom, layout, VerticalBar(tv, layout), HorizontalBar(tv, layout));
  BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected into a DC, so the previous one goes back
  // first.
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace handheld::controls::treeview
