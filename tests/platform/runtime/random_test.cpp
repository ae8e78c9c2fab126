/*
 * Checks the random generator behind srand and rand, and the hooks that override it with one fixed
 * value or a list of values. Forced values take precedence over the generator, and reseeding does
 * not remove a fixed one. The override is shared state, so the fixture clears it after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "handheld/handheld.h"
#include "handheld/testing.h"

namespace {

using handheld::testing::ClearForcedRand;
using handheld::testing::ForceRandSequence;
using handheld::testing::ForceRandValue;

std::vector<int> Draw(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(rand());
  return v;
}

class Random : public ::testing::Test {
 protected:
  void TearDown() override { ClearForcedRand(); }
};

TEST_F(Random, SameSeedSameSequence) {
  srand(12345);
  std::vector<int> a = Draw(100);
  srand(12345);
  EXPECT_EQ(Draw(100), a);
  srand(12346);
  EXPECT_NE(Draw(100), a) << "a neighbouring seed gives another sequence";
  // The deal reseeds before every draw with the tick count: the first value after a seed
  // must depend on the seed, or every deal would be the same.
  std::set<int> firsts;
  // Only the first draw after each seed counts: 64 seeds must reach at least 12 of the 16
  // residues.
  for (unsigned seed = 0; seed < 64; ++seed) {
    srand(seed);
    firsts.insert(rand() % 16);
  }
  EXPECT_GE(firsts.size(), 12u) << "the first value after srand(t) spreads over the residues";
}

TEST_F(Random, ValuesStayInRangeAndSpread) {
  srand(1);
  int lowest = RAND_MAX, highest = 0;
  int buckets[16] = {};
  for (int v : Draw(20000)) {
    ASSERT_GE(v, 0);
    ASSERT_LE(v, RAND_MAX);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    buckets[v % 16]++;
  }
  EXPECT_LT(lowest, RAND_MAX / 100);
  EXPECT_GT(highest, RAND_MAX - RAND_MAX / 100);
  // 20000 draws over 16 buckets average 1250, so each count must lie within 1050 and 1450.
  for (int count : buckets) EXPECT_NEAR(count, 1250, 200);
}

TEST_F(Random, ForcedValueSurvivesReseeding) {
  ForceRandValue(15);
  for (unsigned seed : {0u, 1u, 99u}) {
    srand(seed);
    EXPECT_EQ(rand(), 15);
  }
  ClearForcedRand();
  srand(7);
  std::vector<int> expected = Draw(3);
  srand(7);
  EXPECT_EQ(Draw(3), expected) << "cleared: the generator again";
}

TEST_F(Random, ForcedSequenceRunsOutIntoTheGenerator) {
  srand(42);
  // Records what the seed yields first, so that after the three forced values the fourth and fifth
  // draws can be matched against it.
  std::vector<int> generated = Draw(2);
  srand(42);
  ForceRandSequence({3, 1, 4});
  EXPECT_EQ(Draw(5), (std::vector<int>{3, 1, 4, generated[0], generated[1]}))
      << "forced values leave the generator where it was";
}

}  // namespace
