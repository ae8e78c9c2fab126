// The scroll bars a control draws in its client area: which bars a view needs, where a tap
// lands, where the thumb sits and where a dragged thumb puts the content, and the drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "controls/scrollbar.h"
#include "handheld/handheld.h"

namespace {

using namespace handheld::controls;

constexpr int kBar = kScrollBarPx;

TEST(ScrollBarLayout, BarsAppearOnlyWhenTheContentDoesNotFit) {
  struct Case {
    int contentWidth, contentHeight;
    bool vertical, horizontal;
  } cases[] = {
      {100, 50, false, false},  {100, 101, true, false},
      {201, 50, false, true},   {190, 101, true, true},  // the vertical bar takes the room the rows needed
      {201, 90, true, true},                             // and the horizontal one makes the rows overflow
      {200, 100, false, false},                          // exactly fitting
  };
  for (const Case& c : cases) {
    const ScrollBarLayout layout = LayoutScrollBars(200, 100, c.contentWidth, c.contentHeight);
    SCOPED_TRACE(std::to_string(c.contentWidth) + "x" + std::to_string(c.contentHeight));
    EXPECT_EQ(layout.vertical, c.vertical);
    EXPECT_EQ(layout.horizontal, c.horizontal);
    EXPECT_EQ(layout.viewWidth, 200 - (c.vertical ? kBar : 0));
    EXPECT_EQ(layout.viewHeight, 100 - (c.horizontal ? kBar : 0));
  }
  // A client narrower than a bar leaves no room, never a negative one.
  const ScrollBarLayout tiny = LayoutScrollBars(5, 5, 50, 50);
  EXPECT_EQ(tiny.viewWidth, 0);
  EXPECT_EQ(tiny.viewHeight, 0);
}

TEST(ScrollBarLayout, APointFallsOnTheBarItIsOnAndTheCornerOnNeither) {
  const ScrollBarLayout both{true, true, 200 - kBar, 100 - kBar};
  const ScrollBarLayout verticalOnly{true, false, 200 - kBar, 100};
  struct Case {
    const char* name;
    ScrollBarLayout layout;
    POINT point;
    ScrollBarPoint expected;
  } cases[] = {
      {"vertical bar", both, {200 - kBar, 10}, {ScrollBarSide::Vertical, 10}},
      {"vertical bar's last pixel", both, {199, 100 - kBar - 1}, {ScrollBarSide::Vertical, 100 - kBar - 1}},
      {"horizontal bar", both, {30, 100 - kBar}, {ScrollBarSide::Horizontal, 30}},
      {"the corner", both, {200 - kBar, 100 - kBar}, {}},
      {"the content", both, {200 - kBar - 1, 100 - kBar - 1}, {}},
      {"where no horizontal bar is", verticalOnly, {30, 99}, {}},
      {"above the vertical bar, under capture", both, {195, -4}, {ScrollBarSide::Vertical, -4}},
  };
  for (const Case& c : cases) EXPECT_EQ(HitScrollBars(c.layout, c.point), c.expected) << c.name;
  EXPECT_EQ(HitScrollBars(ScrollBarLayout{false, false, 200, 100}, POINT{199, 99}), ScrollBarPoint{});
}

TEST(ScrollBar, ATapHitsTheArrowsTheTrackOrTheThumb) {
  // 100 rows, 10 visible, on a 126-pixel bar: a 100-pixel track and a 10-pixel thumb that
  // starts at 13 + position.
  const ScrollBarGeometry middle = MeasureScrollBar(126, 100, 10, 45);
  ASSERT_EQ(middle.thumbStart, 58);
  ASSERT_EQ(middle.thumbLength, 10);
  const ScrollBarGeometry noThumb = MeasureScrollBar(126, 5, 10, 0);    // nothing to scroll
  const ScrollBarGeometry shortBar = MeasureScrollBar(20, 100, 10, 0);  // shorter than its arrows
  struct Case {
    const char* bar;
    ScrollBarGeometry geometry;
    int along;
    ScrollPart part;
  } cases[] = {
      {"middle", middle, -1, ScrollPart::None},
      {"middle", middle, 0, ScrollPart::LineBack},
      {"middle", middle, kBar - 1, ScrollPart::LineBack},
      {"middle", middle, kBar, ScrollPart::PageBack},
      {"middle", middle, 57, ScrollPart::PageBack},
      {"middle", middle, 58, ScrollPart::Thumb},
      {"middle", middle, 67, ScrollPart::Thumb},
      {"middle", middle, 68, ScrollPart::PageForward},
      {"middle", middle, 126 - kBar - 1, ScrollPart::PageForward},
      {"middle", middle, 126 - kBar, ScrollPart::LineForward},
      {"middle", middle, 125, ScrollPart::LineForward},
      {"middle", middle, 126, ScrollPart::None},
      {"no thumb", noThumb, 5, ScrollPart::LineBack},
      {"no thumb", noThumb, 60, ScrollPart::None},
      {"no thumb", noThumb, 120, ScrollPart::LineForward},
      {"short", shortBar, kBar - 1, ScrollPart::LineBack},
      {"short", shortBar, kBar, ScrollPart::LineForward},
  };
  for (const Case& c : cases) EXPECT_EQ(HitScrollBar(c.geometry, c.along), c.part) << c.bar << " at " << c.along;
  EXPECT_EQ(noThumb.thumbLength, 0);
  EXPECT_EQ(shortBar.thumbLength, 0);
}

TEST(ScrollBar, TheThumbGrowsWithTheVisiblePartButNeverBelowItsMinimum) {
  struct Case {
    int total, visible, position;
    int thumbStart, thumbLength;
  } cases[] = {
      {100, 10, 0, kBar, 10},        {100, 10, 90, kBar + 90, 10},
      {100, 10, 500, kBar + 90, 10},  // past the end: at the end
      {100, 10, -7, kBar, 10},        // before the start: at the start
      {200, 100, 50, kBar + 25, 50}, {100000, 6, 0, kBar, kMinScrollThumbPx},
  };
  for (const Case& c : cases) {
    const ScrollBarGeometry bar = MeasureScrollBar(126, c.total, c.visible, c.position);
    SCOPED_TRACE(std::to_string(c.total) + " " + std::to_string(c.visible) + " " + std::to_string(c.position));
    EXPECT_EQ(bar.thumbStart, c.thumbStart);
    EXPECT_EQ(bar.thumbLength, c.thumbLength);
  }
}

TEST(ScrollBar, ADraggedThumbPutsTheContentWhereTheThumbWasLeft) {
  // 1000 rows, 10 visible: an 8-pixel thumb over 92 pixels of travel for 990 positions.
  const ScrollBarGeometry bar = MeasureScrollBar(126, 1000, 10, 0);
  ASSERT_EQ(bar.thumbLength, kMinScrollThumbPx);
  struct Case {
    int thumbStart, position;
  } cases[] = {
      {kBar, 0},        {kBar - 40, 0},     // dragged beyond the start
      {kBar + 1, 11},                       // the first position drawn at that pixel (10.76 up)
      {kBar + 3, 33},                       // likewise 32.28 up: 32 is drawn a pixel short
      {kBar + 46, 495},                     // half way
      {kBar + 92, 990}, {kBar + 300, 990},  // dragged beyond the end
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScrollPositionForThumb(bar, 1000, 10, c.thumbStart), c.position) << c.thumbStart;
  // Wherever the stylus leaves the thumb, the content's position draws it there again.
  for (int start = kBar; start <= kBar + 92; ++start) {
    const int position = ScrollPositionForThumb(bar, 1000, 10, start);
    EXPECT_EQ(MeasureScrollBar(126, 1000, 10, position).thumbStart, start) << start;
  }
  // With fewer positions than pixels (5 positions over 72 pixels) the thumb snaps to the
  // position drawn nearest to where the stylus left it.
  const ScrollBarGeometry few = MeasureScrollBar(126, 30, 25, 0);
  const int travel = 126 - 2 * kBar - few.thumbLength;
  ASSERT_GT(travel, 5);
  for (int start = kBar; start <= kBar + travel; ++start) {
    const int drawn = MeasureScrollBar(126, 30, 25, ScrollPositionForThumb(few, 30, 25, start)).thumbStart;
    for (int other = 0; other <= 5; ++other)
      EXPECT_LE(std::abs(drawn - start), std::abs(MeasureScrollBar(126, 30, 25, other).thumbStart - start))
          << "stylus at " << start << ", position " << other << " is drawn nearer";
  }
  // Nothing to scroll: the content stays at its start.
  EXPECT_EQ(ScrollPositionForThumb(MeasureScrollBar(126, 5, 10, 0), 5, 10, 60), 0);
}

TEST(ScrollBar, ArrowsScrollALineAndTheTrackAPage) {
  struct Case {
    ScrollPart part;
    int step;
  } cases[] = {
      {ScrollPart::LineBack, -8},    {ScrollPart::LineForward, 8}, {ScrollPart::PageBack, -40},
      {ScrollPart::PageForward, 40}, {ScrollPart::Thumb, 0},       {ScrollPart::None, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ScrollStep(c.part, 8, 40), c.step) << int(c.part);
}

// A 60 x 60 memory bitmap, white.
struct Canvas {
  Canvas() {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, 60, 60);
    previous = SelectObject(dc, bitmap);
    RECT all{0, 0, 60, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
};

TEST(ScrollBarDrawing, ArrowsPointOutwardAndTheThumbSitsOnTheTrack) {
  {
    Canvas canvas;
    // 60 pixels, 100 rows, 10 visible, at the start: an 8-pixel thumb right after the arrow.
    DrawScrollBar(canvas.dc, RECT{0, 0, kBar, 60}, true, MeasureScrollBar(60, 100, 10, 0));
    struct Pixel {
      int x, y;
      COLORREF colour;
    } pixels[] = {
        {0, 0, kScrollFrame},  {2, 2, kScrollFace},             // the up arrow's box
        {6, 5, kScrollArrow},  {5, 5, kScrollFace},             // its point is at the top
        {5, 6, kScrollArrow},  {0, 13, kScrollFrame},           // and widens below; the thumb's frame
        {6, 16, kScrollFace},  {6, 30, kScrollTrack},           // the thumb, the track below it
        {6, 54, kScrollArrow}, {5, 54, kScrollFace},            // the down arrow's point is at the bottom
        {0, 59, kScrollFrame}, {kBar, 30, RGB(255, 255, 255)},  // nothing drawn outside the bar
    };
    for (const Pixel& p : pixels) EXPECT_EQ(canvas.At(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  {
    Canvas canvas;
    // Horizontal, scrolled to the end: the thumb touches the right arrow.
    DrawScrollBar(canvas.dc, RECT{0, 0, 60, kBar}, false, MeasureScrollBar(60, 100, 10, 90));
    struct Pixel {
      int x, y;
      COLORREF colour;
    } pixels[] = {
        {5, 6, kScrollArrow},  {5, 5, kScrollFace},   // the left arrow points left
        {54, 6, kScrollArrow}, {54, 5, kScrollFace},  // the right arrow points right
        {39, 6, kScrollFrame}, {42, 6, kScrollFace},  // the thumb at 39..46
        {20, 6, kScrollTrack},
    };
    for (const Pixel& p : pixels) EXPECT_EQ(canvas.At(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  {
    Canvas canvas;
    const ScrollBarLayout layout = LayoutScrollBars(60, 60, 100, 100);
    DrawScrollBars(canvas.dc, 60, 60, layout, MeasureScrollBar(layout.viewHeight, 100, 47, 0),
                   MeasureScrollBar(layout.viewWidth, 100, 47, 0));
    EXPECT_EQ(canvas.At(55, 55), kScrollFace) << "the corner";
    EXPECT_EQ(canvas.At(47, 0), kScrollFrame) << "the vertical bar's up arrow";
    EXPECT_EQ(canvas.At(0, 47), kScrollFrame) << "the horizontal bar's left arrow";
    EXPECT_EQ(canvas.At(20, 20), RGB(255, 255, 255)) << "the content is the control's";
  }
}

}  // namespace
