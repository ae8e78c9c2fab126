/*
 * Checks that the object counters follow GDI and local-memory calls. The first two tests take a
 * snapshot, make or fetch objects, and compare later snapshots with the first, so objects already
 * alive do not matter. The last test fills in a value by hand and checks its printed form.
 */
#include <gtest/gtest.h>

#include "handheld/handheld.h"
#include "handheld/testing.h"

namespace {

using handheld::testing::CountObjects;
using handheld::testing::Describe;
using handheld::testing::ObjectCounts;

TEST(ObjectCounts, SeeEachKindComeAndGo) {
  ObjectCounts before = CountObjects();
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HDC dc = CreateCompatibleDC(nullptr);
  HLOCAL block = LocalAlloc(LPTR, 4);
  ObjectCounts during = CountObjects();
  EXPECT_EQ(during.brushes, before.brushes + 1);
  EXPECT_EQ(during.dcs, before.dcs + 1);
  EXPECT_EQ(during.bitmaps, before.bitmaps + 1) << "a memory DC's default bitmap";
  EXPECT_EQ(during.localAllocations, before.localAllocations + 1);
  // The three are the brush, the DC and the DC's default bitmap; the LocalAlloc block is counted
  // apart.
  EXPECT_EQ(during.GdiObjects(), before.GdiObjects() + 3);
  DeleteObject(brush);
  DeleteDC(dc);
  LocalFree(block);
  EXPECT_EQ(CountObjects(), before) << Describe(CountObjects()) << " vs " << Describe(before);
}

TEST(ObjectCounts, StockObjectsDoNotLookLikeLeaks) {
  ObjectCounts before = CountObjects();
  GetStockObject(LTGRAY_BRUSH);
  GetStockObject(SYSTEM_FONT);
  EXPECT_EQ(CountObjects(), before);
}

TEST(ObjectCounts, DescribeNamesEveryCount) {
  // Only two counts are set below, so bitmaps=0 relies on the others starting at zero.
  ObjectCounts c;
  c.windows = 2;
  c.localAllocations = 5;
  std::string s = Describe(c);
  EXPECT_NE(s.find("windows=2"), std::string::npos) << s;
  EXPECT_NE(s.find("localAllocations=5"), std::string::npos) << s;
  EXPECT_NE(s.find("bitmaps=0"), std::string::npos) << s;
}

}  // namespace
