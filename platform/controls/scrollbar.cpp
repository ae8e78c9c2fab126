// Scroll bars drawn by a control inside its client area. The decisions (which bars, where
// the thumb is, what a tap hits) are pure functions of sizes and positions, so that the
// stylus and the drawing cannot disagree.
#include "controls/scrollbar.h"

#include <algorithm>
#include <cstdint>

namespace handheld::controls {

namespace {

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

enum class ArrowPoints { Up, Down, Left, Right };

void DrawArrow(HDC dc, const RECT& box, ArrowPoints direction) {
  Fill(dc, box, kScrollFrame);
  Fill(dc, RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, kScrollFace);
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  for (int i = 0; i < 3; ++i) {
    switch (direction) {
      case ArrowPoints::Up:
        Fill(dc, RECT{cx - i, cy - 1 + i, cx + i + 1, cy + i}, kScrollArrow);
        break;
      case ArrowPoints::Down:
        Fill(dc, RECT{cx - i, cy + 1 - i, cx + i + 1, cy + 2 - i}, kScrollArrow);
        break;
      case ArrowPoints::Left:
        Fill(dc, RECT{cx - 1 + i, cy - i, cx + i, cy + i + 1}, kScrollArrow);
        break;
      case ArrowPoints::Right:
        Fill(dc, RECT{cx + 1 - i, cy - i, cx + 2 - i, cy + i + 1}, kScrollArrow);
        break;
    }
  }
}

}  // namespace

ScrollBarLayout LayoutScrollBars(int clientWidth, int clientHeight, int contentWidth, int contentHeight) {
  ScrollBarLayout layout;
  layout.viewWidth = clientWidth;
  layout.viewHeight = clientHeight;
  // Each bar takes room from the other direction, so the decision is made twice.
  for (int pass = 0; pass < 2; ++pass) {
    layout.vertical = contentHeight > layout.viewHeight;
    layout.viewWidth = clientWidth - (layout.vertical ? kScrollBarPx : 0);
    layout.horizontal = contentWidth > layout.viewWidth;
    layout.viewHeight = clientHeight - (layout.horizontal ? kScrollBarPx : 0);
  }
  layout.vertical = contentHeight > layout.viewHeight;
  layout.viewWidth = std::max(0, clientWidth - (layout.vertical ? kScrollBarPx : 0));
  layout.viewHeight = std::max(0, layout.viewHeight);
  return layout;
}

ScrollBarPoint HitScrollBars(const ScrollBarLayout& layout, POINT point) {
  if (layout.vertical && point.x >= layout.viewWidth && point.y < layout.viewHeight)
    return {ScrollBarSide::Vertical, int(point.y)};
  if (layout.horizontal && point.y >= layout.viewHeight && point.x < layout.viewWidth)
    return {ScrollBarSide::Horizontal, int(point.x)};
  return {};
}

ScrollBarGeometry MeasureScrollBar(int length, int total, int visible, int position) {
  ScrollBarGeometry bar;
  bar.length = length;
  const int track = length - 2 * kScrollBarPx;
  const int range = total - visible;
  if (track <= 0 || range <= 0 || total <= 0) return bar;
  bar.thumbLength = std::min(track, std::max(kMinScrollThumbPx, int(int64_t(track) * visible / total)));
  const int travel = track - bar.thumbLength;
  const int clamped = std::clamp(position, 0, range);
  bar.thumbStart = kScrollBarPx + int(int64_t(travel) * clamped / range);
  return bar;
}

ScrollPart HitScrollBar(const ScrollBarGeometry& bar, int along) {
  if (along < 0 || along >= bar.length) return ScrollPart::None;
  if (along < kScrollBarPx) return ScrollPart::LineBack;
  if (along >= bar.length - kScrollBarPx) return ScrollPart::LineForward;
  if (bar.thumbLength <= 0) return ScrollPart::None;
  if (along < bar.thumbStart) return ScrollPart::PageBack;
  if (along >= bar.thumbStart + bar.thumbLength) return ScrollPart::PageForward;
  return ScrollPart::Thumb;
}

int ScrollStep(ScrollPart part, int line, int page) {
  switch (part) {
    case ScrollPart::LineBack:
      return -line;
    case ScrollPart::LineForward:
      return line;
    case ScrollPart::PageBack:
      return -page;
    case ScrollPart::PageForward:
      return page;
    case ScrollPart::Thumb:
    case ScrollPart::None:
      break;
  }
  return 0;
}

int ScrollPositionForThumb(const ScrollBarGeometry& bar, int total, int visible, int thumbStart) {
  const int range = total - visible;
  const int travel = bar.length - 2 * kScrollBarPx - bar.thumbLength;
  if (range <= 0 || travel <= 0) return 0;
  const int offset = std::clamp(thumbStart - kScrollBarPx, 0, travel);
  // MeasureScrollBar draws a position's thumb at the pixel below its exact place. Of the
  // two positions either side of the stylus, the one whose thumb is drawn nearer to where
  // the stylus put it wins (the later one on a tie), so that with more positions than
  // pixels the thumb lands exactly there, and with fewer it snaps to the nearest.
  const int64_t below = int64_t(offset) * range / travel;
  if (below >= range) return range;
  auto drawnAt = [&](int64_t position) { return int64_t(travel) * position / range; };
  const int64_t back = offset - drawnAt(below);
  const int64_t forward = drawnAt(below + 1) - offset;
  return back == 0 || back < forward ? int(below) : int(below + 1);
}

void DrawScrollBar(HDC dc, const RECT& rect, bool vertical, const ScrollBarGeometry& bar) {
  Fill(dc, rect, kScrollTrack);
  RECT back = rect, forward = rect, thumb = rect;
  if (vertical) {
    back.bottom = rect.top + kScrollBarPx;
    forward.top = rect.bottom - kScrollBarPx;
    thumb.top = rect.top + bar.thumbStart;
    thumb.bottom = thumb.top + bar.thumbLength;
  } else {
    back.right = rect.left + kScrollBarPx;
    forward.left = rect.right - kScrollBarPx;
    thumb.left = rect.left + bar.thumbStart;
    thumb.right = thumb.left + bar.thumbLength;
  }
  DrawArrow(dc, back, vertical ? ArrowPoints::Up : ArrowPoints::Left);
  DrawArrow(dc, forward, vertical ? ArrowPoints::Down : ArrowPoints::Right);
  if (bar.thumbLength > 0) {
    Fill(dc, thumb, kScrollFrame);
    Fill(dc, RECT{thumb.left + 1, thumb.top + 1, thumb.right - 1, thumb.bottom - 1}, kScrollFace);
  }
}

void DrawScrollBars(HDC dc, int clientWidth, int clientHeight, const ScrollBarLayout& layout,
                    const ScrollBarGeometry& verticalBar, const ScrollBarGeometry& horizontalBar) {
  if (layout.vertical) DrawScrollBar(dc, RECT{layout.viewWidth, 0, clientWidth, layout.viewHeight}, true, verticalBar);
  if (layout.horizontal)
    DrawScrollBar(dc, RECT{0, layout.viewHeight, layout.viewWidth, clientHeight}, false, horizontalBar);
  if (layout.vertical && layout.horizontal)
    Fill(dc, RECT{layout.viewWidth, layout.viewHeight, clientWidth, clientHeight}, kScrollFace);
}

}  // namespace handheld::controls
