// The web device's decisions that need no browser: the pixels a present sends and the
// page's clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/web/web_rules.h"

namespace {

using handheld::web::Clock;

TEST(CanvasPixels, TheRectangleBecomesOpaqueRgbaAndNothingElseIsTouched) {
  std::vector<uint32_t> screen(240 * 320, RGB(4, 5, 6));
  screen[20 * 240 + 10] = RGB(1, 2, 3);
  std::vector<uint32_t> canvas(240 * 320, 0);
  handheld::web::ToCanvasPixels(screen.data(), canvas.data(), RECT{10, 20, 12, 22});
  uint8_t bytes[4];
  std::memcpy(bytes, &canvas[20 * 240 + 10], 4);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{1, 2, 3, 255})) << "R, G, B, A in memory";
  EXPECT_EQ(canvas[21 * 240 + 11], RGB(4, 5, 6) | 0xFF000000u) << "the rectangle's last pixel";
  for (const int at : {20 * 240 + 12, 22 * 240 + 10, 19 * 240 + 10, 20 * 240 + 9})
    EXPECT_EQ(canvas[size_t(at)], 0u) << "outside the rectangle, at " << at % 240 << ", " << at / 240;
}

TEST(Clock, TheRealClockIsPageTimePlusTheOffset) {
  Clock clock(5000, false);
  EXPECT_EQ(clock.Now(0), 5000u);
  EXPECT_EQ(clock.Now(1234.9), 6234u);
  EXPECT_EQ(clock.Now(-3), 5000u) << "a page time before the start counts as the start";
  clock.Advance(100);  // a sleep passes on the real clock by itself
  EXPECT_EQ(clock.Now(1000), 6000u);
  // GetTickCount wraps, as the handheld's does after 49.7 days.
  EXPECT_EQ(Clock(0xFFFFFF00u, false).Now(0x200), 0x100u);
}

TEST(Clock, AFixedClockMovesOnlyBySleepsAndWaitedSounds) {
  Clock clock(1000, true);
  EXPECT_EQ(clock.Now(0), 1000u);
  EXPECT_EQ(clock.Now(98765), 1000u) << "page time does not move a fixed clock";
  clock.Advance(150);
  clock.Advance(50);
  EXPECT_EQ(clock.Now(5), 1200u);
}

}  // namespace
