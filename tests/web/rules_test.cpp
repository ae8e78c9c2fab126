// The web device's decisions that need no browser: the rectangles a present sends and the
// page's clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/web/web_rules.h"

// Beside RECT, where the comparisons of vectors of rectangles find it.
static bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

using handheld::web::Clock;
using handheld::web::DirtyRects;

// Each call starts with a fresh DirtyRects, so no case sees another's rectangles. They are added
// in the order given.
std::vector<RECT> After(const std::vector<RECT>& added) {
  DirtyRects dirty;
  for (const RECT& r : added) dirty.Add(r);
  return dirty.Rects();
}

// Merging has to repeat until nothing meets. In the growing case the third rectangle joins the
// second as 0, 0, 30, 40, and only that union reaches the first, giving 0, 0, 35, 40.
TEST(DirtyRects, MergesWhatMeetsAndKeepsApartWhatDoesNot) {
  struct Case {
    const char* what;
    std::vector<RECT> added;
    std::vector<RECT> sent;
  };
  const std::vector<Case> cases = {
      {"apart", {{0, 0, 10, 10}, {20, 20, 30, 30}}, {{0, 0, 10, 10}, {20, 20, 30, 30}}},
      {"overlapping", {{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 15, 15}}},
      {"touching edges", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
      {"a bridge joins two", {{0, 0, 10, 10}, {30, 0, 40, 10}, {5, 0, 35, 5}}, {{0, 0, 40, 10}}},
      // The union of the first two reaches the third, which neither met alone.
      {"a merge that grows into another", {{25, 30, 35, 35}, {0, 0, 30, 10}, {0, 5, 10, 40}}, {{0, 0, 35, 40}}},
      {"clipped to the screen", {{-5, -5, 10, 400}}, {{0, 0, 10, 320}}},
      {"off the screen", {{240, 0, 300, 10}, {0, -20, 10, 0}}, {}},
      {"empty", {{10, 10, 10, 20}, {30, 30, 20, 40}}, {}},
  };
  // The vectors compare element by element, so the order of the rectangles sent counts as well as
  // their extents.
  for (const Case& c : cases) EXPECT_EQ(After(c.added), c.sent) << c.what;
}

TEST(DirtyRects, TooManyBecomeTheirBoundingBox) {
  std::vector<RECT> added;
  // Steps of 20 across and 30 down with sides of 5 leave gaps of 15 and 25, so no two of these
  // meet and the count stays exact.
  for (int i = 0; i < int(DirtyRects::kMaxRects); ++i) added.push_back(RECT{i * 20, i * 30, i * 20 + 5, i * 30 + 5});
  EXPECT_EQ(After(added).size(), DirtyRects::kMaxRects);
  // One more than the limit, and apart from the rest. Its right and bottom edges give the box its
  // 210 and 310; the first rectangle gives it 0, 0.
  added.push_back(RECT{200, 300, 210, 310});
  EXPECT_EQ(After(added), (std::vector<RECT>{RECT{0, 0, 210, 310}}));
}

TEST(DirtyRects, EverythingIsTheWholeScreenAndClearEmpties) {
  DirtyRects dirty;
  dirty.Add(RECT{0, 0, 5, 5});
  dirty.Everything();
  EXPECT_EQ(dirty.Rects(), (std::vector<RECT>{RECT{0, 0, 240, 320}}));
  // Clearing must also undo Everything, not just drop the single rectangle added before it.
  dirty.Clear();
  EXPECT_TRUE(dirty.Empty());
}

TEST(CanvasPixels, TheRectangleBecomesOpaqueRgbaAndNothingElseIsTouched) {
  std::vector<uint32_t> screen(240 * 320, RGB(4, 5, 6));
  // A pixel's index is y * 240 + x, so this is x 10, y 20, the rectangle's first pixel. Its colour
  // differs from the background to show a misplaced copy.
  screen[20 * 240 + 10] = RGB(1, 2, 3);
  std::vector<uint32_t> canvas(240 * 320, 0);
  handheld::web::ToCanvasPixels(screen.data(), canvas.data(), RECT{10, 20, 12, 22});
  uint8_t bytes[4];
  // Copying the bytes out checks their order in memory, which a comparison of whole integers would
  // not show.
  std::memcpy(bytes, &canvas[20 * 240 + 10], 4);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{1, 2, 3, 255})) << "R, G, B, A in memory";
  EXPECT_EQ(canvas[21 * 240 + 11], RGB(4, 5, 6) | 0xFF000000u) << "the rectangle's last pixel";
  // The neighbours just right of, below, above and left of the rectangle: right and bottom are
  // exclusive, so column 12 and row 22 stay zero.
  for (const int at : {20 * 240 + 12, 22 * 240 + 10, 19 * 240 + 10, 20 * 240 + 9})
    EXPECT_EQ(canvas[size_t(at)], 0u) << "outside the rectangle, at " << at % 240 << ", " << at / 240;
}

TEST(Clock, TheRealClockIsPageTimePlusTheOffset) {
  Clock clock(5000, false);
  EXPECT_EQ(clock.Now(0), 5000u);
  // The fraction is dropped, not rounded: 5000 + 1234.9 gives 6234.
  EXPECT_EQ(clock.Now(1234.9), 6234u);
  EXPECT_EQ(clock.Now(-3), 5000u) << "a page time before the start counts as the start";
  clock.Advance(100);  // a sleep passes on the real clock by itself
  // Were the sleep added as well, this would be 6100.
  EXPECT_EQ(clock.Now(1000), 6000u);
  // GetTickCount wraps, as the handheld's does after 49.7 days.
  EXPECT_EQ(Clock(0xFFFFFF00u, false).Now(0x200), 0x100u);
}

TEST(Clock, AFixedClockMovesOnlyBySleepsAndWaitedSounds) {
  Clock clock(1000, true);
  EXPECT_EQ(clock.Now(0), 1000u);
  EXPECT_EQ(clock.Now(98765), 1000u) << "page time does not move a fixed clock";
  clock.Advance(150);
  clock.Advance(50);
  EXPECT_EQ(clock.Now(5), 1200u);
}

}  // namespace
