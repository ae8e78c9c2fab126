// What changed on the screen, as the devices that show it record it: rectangles that meet
// merge, the list stays short, and nothing off the screen is kept.
#include "device/dirty_rects.h"

#include <gtest/gtest.h>

#include <vector>

// Beside RECT, where the comparisons of vectors of rectangles find it.
static bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

using handheld::DirtyRects;

std::vector<RECT> After(const std::vector<RECT>& added) {
  DirtyRects dirty;
  for (const RECT& r : added) dirty.Add(r);
  return dirty.Rects();
}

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
  for (const Case& c : cases) EXPECT_EQ(After(c.added), c.sent) << c.what;
}

TEST(DirtyRects, TooManyBecomeTheirBoundingBox) {
  std::vector<RECT> added;
  for (int i = 0; i < int(DirtyRects::kMaxRects); ++i) added.push_back(RECT{i * 20, i * 30, i * 20 + 5, i * 30 + 5});
  EXPECT_EQ(After(added).size(), DirtyRects::kMaxRects);
  added.push_back(RECT{200, 300, 210, 310});
  EXPECT_EQ(After(added), (std::vector<RECT>{RECT{0, 0, 210, 310}}));
}

TEST(DirtyRects, EverythingIsTheWholeScreenAndClearEmpties) {
  DirtyRects dirty;
  dirty.Add(RECT{0, 0, 5, 5});
  dirty.Everything();
  EXPECT_EQ(dirty.Rects(), (std::vector<RECT>{RECT{0, 0, 240, 320}}));
  dirty.Clear();
  EXPECT_TRUE(dirty.Empty());
}

}  // namespace
