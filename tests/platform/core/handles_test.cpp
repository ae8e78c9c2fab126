/*
 * Checks that a handle resolves only while its object lives and only under its own kind, and that
 * region arithmetic counts each covered pixel once. The handle tests work on the table returned by
 * Get(), so they measure counts against a starting value and remove what they add.
 */
#include "core/handles.h"

#include <gtest/gtest.h>

#include "gdi/region.h"

namespace handheld {
namespace {

struct Probe : Object {
  explicit Probe(int* counter) : destroyed(counter) {}
  ~Probe() override { ++*destroyed; }
  // Points at a local of the test, so the probe must be removed from the table before that test
  // returns.
  int* destroyed;
};

TEST(HandleTable, StaleAndForeignHandlesAreRefused) {
  HandleTable& table = HandleTable::Get();
  int destroyed = 0;
  size_t bitmaps = table.Count(ObjectKind::Bitmap);
  void* h = table.Add(ObjectKind::Bitmap, std::make_unique<Probe>(&destroyed));
  ASSERT_NE(h, nullptr);
  EXPECT_NE(table.Lookup(h, ObjectKind::Bitmap), nullptr);
  EXPECT_EQ(table.Lookup(h, ObjectKind::Window), nullptr) << "a bitmap is not a window";
  EXPECT_EQ(table.Count(ObjectKind::Bitmap), bitmaps + 1);

  EXPECT_TRUE(table.Remove(h, ObjectKind::Bitmap));
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(table.Lookup(h, ObjectKind::Bitmap), nullptr) << "stale";
  EXPECT_FALSE(table.Remove(h, ObjectKind::Bitmap)) << "double delete";
  EXPECT_EQ(table.Count(ObjectKind::Bitmap), bitmaps);

  // A new object in the reused slot does not answer to the old handle.
  void* again = table.Add(ObjectKind::Bitmap, std::make_unique<Probe>(&destroyed));
  // The first handle is still held here, so equal values would let it reach the second probe.
  EXPECT_NE(again, h);
  EXPECT_EQ(table.Lookup(h, ObjectKind::Bitmap), nullptr);
  table.Remove(again, ObjectKind::Bitmap);
  table.CheckInvariants();
}

TEST(HandleTable, GarbageValuesAreRefused) {
  HandleTable& table = HandleTable::Get();
  // The shifts by 44 need a 64-bit uintptr_t.
  for (uintptr_t v : {uintptr_t(0), uintptr_t(1), uintptr_t(102), ~uintptr_t(0), uintptr_t(0xdeadbeef),
                      uintptr_t(1) << 44, (uintptr_t(1) << 44) | 0xfffff}) {
    EXPECT_EQ(table.KindOf(reinterpret_cast<void*>(v)), ObjectKind::None) << v;
  }
  int local = 0;
  EXPECT_EQ(table.KindOf(&local), ObjectKind::None) << "a real address is never a handle";
}

TEST(Region, SubtractAndAddKeepCoverage) {
  Region r(RECT{0, 0, 10, 10});
  r.Subtract(RECT{2, 2, 5, 5});
  EXPECT_EQ(r.Area(), 100 - 9);
  EXPECT_FALSE(r.Contains(3, 3));
  EXPECT_TRUE(r.Contains(1, 3));
  // Overlaps the 91 pixels still covered; only the 9 in the hole are new.
  r.Add(RECT{0, 0, 10, 10});
  EXPECT_EQ(r.Area(), 100);
  EXPECT_TRUE(r == Region(RECT{0, 0, 10, 10}));
  // Overlap runs from 5 to 10 both ways: 5 x 5 = 25.
  r.Intersect(RECT{5, 5, 20, 20});
  EXPECT_EQ(r.Area(), 25);
  // Left equals right, so the height of 6 covers nothing.
  EXPECT_TRUE(Region(RECT{3, 3, 3, 9}).Empty());
}

}  // namespace
}  // namespace handheld
