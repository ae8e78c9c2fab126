// The desktop device's tick count: milliseconds since the host booted, wrapping in 32 bits.
#include <gtest/gtest.h>

#include "device/desktop/clock.h"

namespace {

using handheld::desktop::TickCountFromTime;

TEST(DesktopClock, TicksAreMillisecondsSinceBootModulo32Bits) {
  struct Case {
    time_t seconds;
    long nanoseconds;
    uint32_t ticks;
  } cases[] = {
      {0, 0, 0},
      {0, 999999, 0},  // whole milliseconds only
      {12, 345678901, 12345},
      {4294967, 295000000, 4294967295u},  // the last tick before the count wraps
      {4294967, 296000000, 0},
      {4294967 + 3600, 296000000, 3600000},  // an hour after the wrap
  };
  for (const Case& c : cases)
    EXPECT_EQ(TickCountFromTime(timespec{c.seconds, c.nanoseconds}), c.ticks) << c.seconds << "." << c.nanoseconds;
}

}  // namespace
