/*
 * Tests local allocation and freeing together with the last-error value they report. Two test
 * hooks support this: a count of live blocks, which shows that frees balance allocations, and a
 * countdown that makes one chosen allocation fail. Both are state outside any single test, so
 * counts are compared with a value taken beforehand and the countdown is cleared afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "handheld/handheld.h"
#include "handheld/testing.h"

namespace {

using handheld::testing::FailAllocation;
using handheld::testing::LiveLocalAllocations;

class LocalMemory : public ::testing::Test {
 protected:
  // A failure still armed when a test ends early would otherwise hit an allocation in a later
  // test.
  void TearDown() override { FailAllocation(-1); }
};

TEST_F(LocalMemory, ZeroInitAndCounting) {
  size_t before = LiveLocalAllocations();
  auto* block = static_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, 1024));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(LiveLocalAllocations(), before + 1);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(block[i], 0) << i;
  std::memset(block, 0xAB, 1024);  // the whole block is usable
  HLOCAL empty = LocalAlloc(LPTR, 0);
  EXPECT_NE(empty, nullptr) << "a zero-byte block is still a block";
  EXPECT_NE(empty, block);
  EXPECT_EQ(LocalFree(block), nullptr);
  EXPECT_EQ(LocalFree(empty), nullptr);
  EXPECT_EQ(LiveLocalAllocations(), before);
}

TEST_F(LocalMemory, FailAllocationFailsTheChosenOneOnce) {
  // The index counts from zero: with 3, three allocations succeed, the fourth fails and the fifth
  // succeeds again, since the failure is used up.
  for (int nth : {0, 1, 3}) {
    SCOPED_TRACE(nth);
    FailAllocation(nth);
    std::vector<HLOCAL> blocks;
    for (int i = 0; i < 5; ++i) {
      SetLastError(0);
      HLOCAL p = LocalAlloc(LPTR, 16);
      if (i == nth) {
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
      } else {
        EXPECT_NE(p, nullptr) << i;
      }
      blocks.push_back(p);
    }
    // The list includes the null from the failed allocation, which LocalFree accepts.
    for (HLOCAL p : blocks) LocalFree(p);
  }
  FailAllocation(0);
  FailAllocation(-1);
  HLOCAL p = LocalAlloc(LPTR, 16);
  EXPECT_NE(p, nullptr) << "a negative value clears the seam";
  LocalFree(p);
}

TEST_F(LocalMemory, FreeingWhatLocalAllocDidNotReturnFailsCleanly) {
  int onStack = 0;
  HLOCAL freed = LocalAlloc(LPTR, 8);
  ASSERT_NE(freed, nullptr);
  ASSERT_EQ(LocalFree(freed), nullptr);
  HLOCAL live = LocalAlloc(LPTR, 8);
  // Taken while one block is live, so a refused free that still dropped the count would show up
  // below.
  size_t before = LiveLocalAllocations();
  // The freed block's address may have been reused by `live`; only test it when it was not.
  std::vector<HLOCAL> foreign = {&onStack, static_cast<char*>(live) + 1};
  if (freed != live) foreign.push_back(freed);
  for (HLOCAL p : foreign) {
    SetLastError(0);
    EXPECT_EQ(LocalFree(p), p) << "the pointer comes back";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  }
  EXPECT_EQ(LiveLocalAllocations(), before);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  EXPECT_EQ(LocalFree(live), nullptr);
}

TEST_F(LocalMemory, UnsupportedFlagsAndHugeRequestsFail) {
  SetLastError(0);
  EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 16), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  // A request of 2^40 bytes, one tebibyte, must be refused as lack of memory, not as a bad
  // parameter.
  EXPECT_EQ(LocalAlloc(LPTR, size_t(1) << 40), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
}

TEST(LastError, IsKeptUntilSetAgain) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND)) << "reading does not clear it";
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
}

}  // namespace
