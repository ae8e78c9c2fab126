// Text on the screen: a display DC draws into the screen surface and tells the device which
// part changed, so that the device presents it.
#include <gtest/gtest.h>

#include <vector>

#include "device/device.h"
#include "fonts.h"

namespace {

using namespace texttest;

class ChangeRecorder : public handheld::Device {
 public:
  std::vector<RECT> changes;
  bool WaitEvent(handheld::DeviceEvent&, int) override { return false; }
  uint32_t TickCountMs() override { return 0; }
  void SleepMs(uint32_t) override {}
  bool PlaySound(const handheld::WaveSound&, bool, bool) override { return false; }
  void ScreenChanged(const RECT& rect) override { changes.push_back(rect); }
};

TEST(ScreenText, ADisplayDcReportsTheChangedArea) {
  ChangeRecorder device;
  handheld::SetCurrentDevice(&device);
  handheld::Surface& screen = handheld::gdi::Screen();
  std::fill(screen.pixels.begin(), screen.pixels.end(), kPaper);
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kInk);
  device.changes.clear();
  RECT rect{20, 100, 240, 140};
  DrawTextW(dc, u"12 moves\nsecond line", -1, &rect, DT_CENTER);
  ReleaseDC(nullptr, dc);
  handheld::SetCurrentDevice(nullptr);

  // Where the ink went on the screen...
  RECT ink{240, 320, 0, 0};
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x)
      if (screen.Row(y)[x] != kPaper) {
        ink.left = std::min<LONG>(ink.left, x);
        ink.top = std::min<LONG>(ink.top, y);
        ink.right = std::max<LONG>(ink.right, x + 1);
        ink.bottom = std::max<LONG>(ink.bottom, y + 1);
      }
  ASSERT_LT(ink.left, ink.right) << "nothing was drawn on the screen";
  EXPECT_GE(ink.top, 100);
  EXPECT_GE(ink.left, 20);
  // ...lies inside what the device was told, which stays inside the rectangle.
  ASSERT_FALSE(device.changes.empty());
  RECT told = device.changes[0];
  for (const RECT& r : device.changes) UnionRect(&told, &told, &r);
  EXPECT_LE(told.left, ink.left);
  EXPECT_LE(told.top, ink.top);
  EXPECT_GE(told.right, ink.right);
  EXPECT_GE(told.bottom, ink.bottom);
  EXPECT_GE(told.left, 20);
  EXPECT_LE(told.right, 240);
  EXPECT_GE(told.top, 100);
  EXPECT_LE(told.bottom, 140);
}

}  // namespace
