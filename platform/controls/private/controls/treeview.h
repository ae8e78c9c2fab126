// The tree view ("SysTreeView32") as the rest of the platform sees it: the class that
// InitCommonControls registers, and what tests and benchmarks read of a control.
#pragma once

#include <cstddef>

#include "handheld/handheld.h"

namespace handheld::controls {

// Registers the tree view's class once; later calls do nothing.
void RegisterTreeViewClass();

// The heap the control holds for its items (records, texts, child indexes, the visible
// rows): what a folder of N entries costs while it is open. 0 for anything but a tree view.
size_t TreeViewHeldBytes(HWND tree);

// The stylus and the drawing agree on these.
constexpr int kTreeIndentPx = 19;
constexpr int kTreeScrollBarPx = 13;
constexpr int kTreeButtonPx = 9;
constexpr DWORD kTreeDoubleTapMs = 500;
constexpr int kTreeDoubleTapSlopPx = 6;
constexpr COLORREF kTreeBackground = RGB(255, 255, 255);
constexpr COLORREF kTreeText = RGB(0, 0, 0);
constexpr COLORREF kTreeHighlight = RGB(0, 0, 128);
constexpr COLORREF kTreeHighlightText = RGB(255, 255, 255);
constexpr COLORREF kTreeLine = RGB(128, 128, 128);
constexpr COLORREF kTreeButtonFrame = RGB(128, 128, 128);
constexpr COLORREF kTreeButtonSign = RGB(0, 0, 0);
constexpr COLORREF kScrollTrack = RGB(224, 224, 224);
constexpr COLORREF kScrollFace = RGB(192, 192, 192);
constexpr COLORREF kScrollFrame = RGB(128, 128, 128);
constexpr COLORREF kScrollArrow = RGB(0, 0, 0);

// Which scroll bars a view of clientWidth x clientHeight needs for content of the given
// size, and the area left for the items.
struct TreeScrollLayout {
  bool vertical = false;
  bool horizontal = false;
  int viewWidth = 0;
  int viewHeight = 0;
};
TreeScrollLayout LayoutTreeScrollBars(int clientWidth, int clientHeight, int contentWidth, int contentHeight);

// A scroll bar's parts along its length: the two arrows, the track on either side of the
// thumb, and the thumb.
enum class ScrollPart { None, LineBack, PageBack, Thumb, PageForward, LineForward };
struct ScrollBarGeometry {
  int length = 0;      // the bar's length in pixels, arrows included
  int thumbStart = 0;  // from the bar's start
  int thumbLength = 0;
};
// position runs from 0 to total - visible (both in the bar's units: rows or pixels).
ScrollBarGeometry MeasureScrollBar(int length, int total, int visible, int position);
ScrollPart HitScrollBar(const ScrollBarGeometry& bar, int along);
// The position that puts the thumb's start at thumbStart.
int ScrollPositionForThumb(const ScrollBarGeometry& bar, int total, int visible, int thumbStart);

}  // namespace handheld::controls
