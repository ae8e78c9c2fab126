/*
 * Exercises the debug output, which gathers in a buffer shared by the whole process and can be
 * copied to stderr, and the tick count that tests set and advance by hand. Tests that write output
 * clear the buffer when done, so that no text leaks into a later test.
 */
#include <gtest/gtest.h>

#include "handheld/handheld.h"
#include "handheld/testing.h"
#include "runtime/debug.h"

namespace {

using handheld::testing::ClearDebugOutput;
using handheld::testing::DebugOutput;

TEST(DebugOutput, CollectsUntilCleared) {
  ClearDebugOutput();
  OutputDebugStringW(u"Item expanding\r\n");
  OutputDebugStringW(nullptr);
  OutputDebugStringW(u"");
  OutputDebugStringW(u"\u00e9\r\n");
  EXPECT_EQ(DebugOutput(), u"Item expanding\r\n\u00e9\r\n");
  ClearDebugOutput();
  EXPECT_EQ(DebugOutput(), u"");
}

TEST(DebugOutput, CopiesToStderrAsUtf8OnRequest) {
  // The setting outlives the test, so it is saved here and put back before the expectations run.
  bool was = handheld::DebugToStderr();
  handheld::SetDebugToStderr(true);
  ::testing::internal::CaptureStderr();
  OutputDebugStringW(u"caf\u00e9\r\n");
  std::string copied = ::testing::internal::GetCapturedStderr();
  handheld::SetDebugToStderr(false);
  ::testing::internal::CaptureStderr();
  OutputDebugStringW(u"quiet");
  std::string silent = ::testing::internal::GetCapturedStderr();
  handheld::SetDebugToStderr(was);
  EXPECT_EQ(copied, "caf\xC3\xA9\r\n");
  EXPECT_EQ(silent, "");
  ClearDebugOutput();
}

TEST(Clock, GetTickCountFollowsTheDeviceClock) {
  handheld::testing::SetTickCount(1000);
  EXPECT_EQ(GetTickCount(), 1000u);
  handheld::testing::AdvanceTickCount(67);
  EXPECT_EQ(GetTickCount(), 1067u);
  Sleep(5);
  // At least, not equal: the check holds whether or not Sleep moves the clock.
  EXPECT_GE(GetTickCount(), 1067u) << "sleeping never turns the clock back";
}

}  // namespace
