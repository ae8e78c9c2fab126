// The scroll bars that a control draws inside its own client area: a vertical bar along the
// right edge, a horizontal one along the bottom, each with an arrow at either end and a
// thumb between them. The control keeps its scroll positions; these functions decide where
// the bars go, what a tap on them means, and draw them.
#pragma once

#include "handheld/handheld.h"

namespace handheld::controls {

// The bars' thickness, which is also each arrow's length.
constexpr int kScrollBarPx = 13;
// The thumb never gets shorter than this, however long the content.
constexpr int kMinScrollThumbPx = 8;

constexpr COLORREF kScrollTrack = RGB(224, 224, 224);
constexpr COLORREF kScrollFace = RGB(192, 192, 192);
constexpr COLORREF kScrollFrame = RGB(128, 128, 128);
constexpr COLORREF kScrollArrow = RGB(0, 0, 0);

// Which scroll bars a view of clientWidth x clientHeight needs for content of the given
// size, and the area left for the content.
struct ScrollBarLayout {
  bool vertical = false;
  bool horizontal = false;
  int viewWidth = 0;
  int viewHeight = 0;
};
ScrollBarLayout LayoutScrollBars(int clientWidth, int clientHeight, int contentWidth, int contentHeight);

// A point of the client area on one of the layout's bars, and how far along that bar.
// The corner between two bars belongs to neither.
enum class ScrollBarSide { None, Vertical, Horizontal };
struct ScrollBarPoint {
  ScrollBarSide side = ScrollBarSide::None;
  int along = 0;
  bool operator==(const ScrollBarPoint&) const = default;
};
ScrollBarPoint HitScrollBars(const ScrollBarLayout& layout, POINT point);

// A scroll bar's parts along its length: the two arrows, the track on either side of the
// thumb, and the thumb.
enum class ScrollPart { None, LineBack, PageBack, Thumb, PageForward, LineForward };
struct ScrollBarGeometry {
  int length = 0;       // the bar's length in pixels, arrows included
  int thumbStart = 0;   // from the bar's start
  int thumbLength = 0;  // 0: nothing to scroll, no thumb
};
// position runs from 0 to total - visible (all three in the bar's units: rows or pixels).
ScrollBarGeometry MeasureScrollBar(int length, int total, int visible, int position);
ScrollPart HitScrollBar(const ScrollBarGeometry& bar, int along);
// How far a tap on an arrow or on the track scrolls: a line or a page, back or forward.
// 0 for the thumb (which is dragged) and for nothing.
int ScrollStep(ScrollPart part, int line, int page);
// The position whose thumb MeasureScrollBar draws nearest to thumbStart: exactly there
// when the bar has more positions than pixels of travel.
int ScrollPositionForThumb(const ScrollBarGeometry& bar, int total, int visible, int thumbStart);

// Draws a bar along rect (its whole length and thickness), vertical or horizontal.
void DrawScrollBar(HDC dc, const RECT& rect, bool vertical, const ScrollBarGeometry& bar);
// Draws the layout's bars in a client area of clientWidth x clientHeight, and the corner
// between them when there are two.
void DrawScrollBars(HDC dc, int clientWidth, int clientHeight, const ScrollBarLayout& layout,
                    const ScrollBarGeometry& verticalBar, const ScrollBarGeometry& horizontalBar);

}  // namespace handheld::controls
