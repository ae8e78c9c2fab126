/*
 * Checks the rectangle functions, which count the left and top edges as inside a rectangle and the
 * right and bottom edges as outside.
 */
#include <gtest/gtest.h>

#include "handheld/handheld.h"

namespace {

struct RectPairCase {
  RECT a, b;
  BOOL intersects;
  RECT intersection;
  RECT united;
};

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

TEST(Rectangles, IntersectAndUnion) {
  const RectPairCase cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}},  // edges touch only
      {{0, 0, 10, 10}, {2, 2, 3, 3}, TRUE, {2, 2, 3, 3}, {0, 0, 10, 10}},
      {{0, 0, 10, 10}, {50, 50, 50, 60}, FALSE, {0, 0, 0, 0}, {0, 0, 10, 10}},  // empty b adds nothing
  };
  for (const RectPairCase& k : cases) {
    // Starts at -1 so that a call finding no intersection must still write the zero rectangle.
    RECT out{-1, -1, -1, -1};
    EXPECT_EQ(IntersectRect(&out, &k.a, &k.b), k.intersects);
    EXPECT_TRUE(Same(out, k.intersection)) << out.left << "," << out.top << "," << out.right << "," << out.bottom;
    EXPECT_TRUE(UnionRect(&out, &k.a, &k.b));
    EXPECT_TRUE(Same(out, k.united)) << out.left << "," << out.top << "," << out.right << "," << out.bottom;
  }
  RECT empty{3, 3, 3, 3}, out{};
  // With no area in either input there is nothing to enclose, so the result is false and out is
  // empty.
  EXPECT_FALSE(UnionRect(&out, &empty, &empty));
  EXPECT_TRUE(IsRectEmpty(&out));
}

TEST(Rectangles, EditAndTest) {
  RECT r;
  EXPECT_TRUE(SetRect(&r, 0, 26, 240, 294));
  // Moves rows 26 to 294 up to 0 to 268; the height stays 268.
  EXPECT_TRUE(OffsetRect(&r, 0, -26));
  EXPECT_TRUE(Same(r, RECT{0, 0, 240, 268}));
  // A negative amount shrinks and a positive one grows, on both sides: columns 0 to 240 become 1
  // to 239, rows 0 to 268 become -2 to 270.
  EXPECT_TRUE(InflateRect(&r, -1, 2));
  EXPECT_TRUE(Same(r, RECT{1, -2, 239, 270}));
  EXPECT_TRUE(PtInRect(&r, POINT{1, -2}));
  EXPECT_FALSE(PtInRect(&r, POINT{239, 0})) << "the right edge is outside";
  EXPECT_FALSE(PtInRect(&r, POINT{5, 270})) << "so is the bottom edge";
  EXPECT_FALSE(IsRectEmpty(&r));
  EXPECT_TRUE(SetRectEmpty(&r));
  EXPECT_TRUE(IsRectEmpty(&r));
  // The right edge 1 lies left of the left edge 5, which makes it empty despite its height of 4.
  RECT inverted{5, 5, 1, 9};
  EXPECT_TRUE(IsRectEmpty(&inverted));
  EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
  EXPECT_FALSE(IntersectRect(&r, nullptr, &inverted));
  EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

}  // namespace
