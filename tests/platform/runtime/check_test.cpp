#include <gtest/gtest.h>

#include "handheld/check.h"

namespace {

// The suite is built with the checks on; a build that turned them off would let broken
// invariants through every test below unnoticed.
TEST(InvariantCheck, AFailedCheckNamesItsPlaceAndMessageAndAborts) {
  ASSERT_TRUE(HANDHELD_CHECKS_ON) << "the suite must run with the invariant checks on";
  const int slot = 7;
  EXPECT_DEATH(HANDHELD_CHECK(slot < 4, "slot %d of %d", slot, 4),
               "check_test\\.cpp:[0-9]+: invariant broken: slot 7 of 4");
}

TEST(InvariantCheck, AHoldingCheckEvaluatesItsConditionOnce) {
  int evaluations = 0;
  HANDHELD_CHECK(++evaluations > 0, "never printed");
  EXPECT_EQ(evaluations, 1);
}

}  // namespace
