// The allocation-failure sweep (allocation_sweep.h), taking every k-th allocation so that
// the suite stays short; tests/platform/sweep_main.cpp runs every one (`make sweep`).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "allocation_sweep.h"

namespace {

// About this many runs in the suite, spread over the whole run.
constexpr long kSuiteRuns = 250;

TEST(AllocationFailure, EveryRunEndsWithExitZeroOrOneLineAndLeavesNothingBehind) {
  misuse::AllocationSweep sweep;
  const long total = sweep.CountRun();
  ASSERT_GT(total, 0) << "the run that fails nothing did not end well";
  const long step = std::max<long>(1, total / kSuiteRuns);
  // TESS_SWEEP_ONLY=N runs allocation N alone, to look at it in a debugger.
  if (const char* only = std::getenv("TESS_SWEEP_ONLY")) {
    EXPECT_EQ(sweep.Run(std::atol(only)), "");
    return;
  }
  int failures = 0;
  // The first allocations are the host's, where one failure a step would miss most.
  for (long n = 1; n <= total; n += (n < 200 ? 1 : step)) {
    const std::string wrong = sweep.Run(n);
    if (wrong.empty()) continue;
    ADD_FAILURE() << wrong;
    if (++failures >= 20) break;
  }
  std::printf("%ld allocations in the run\n", total);
}

}  // namespace
