// Where the desktop window puts the 240 x 320 screen: the zoom it opens with, the layout
// after a resize, and the mouse positions it turns into stylus positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/desktop/layout.h"

namespace {

using handheld::desktop::DefaultZoom;
using handheld::desktop::kMaxZoom;
using handheld::desktop::LayoutFor;
using handheld::desktop::OnScreen;
using handheld::desktop::OutputToScreen;
using handheld::desktop::ScreenLayout;
using handheld::desktop::WheelTurnFor;

TEST(DesktopLayout, DefaultZoomTakesAtMost85PercentOfTheUsableArea) {
  struct Case {
    int width, height, zoom;
  };
  const std::vector<Case> cases = {
      {1920, 1050, 2},  // a full-HD desktop less its panel: 3 x 320 = 960 is 91 % of the height
      {1920, 1130, 3},  // 960 <= 85 % of 1130 (960.5)
      {1920, 1129, 2},  // ... and not of 1129 (959.65)
      {3840, 2100, 5},  // 4K: the height decides
      {5000, 753, 2},   // the exact edge in height: 640 * 100 <= 753 * 85 = 64005
      {5000, 752, 1},   // 64000 > 752 * 85 = 63920
      {565, 5000, 2},   // and in width: 480 * 100 <= 565 * 85 = 48025
      {564, 5000, 1},   // 48000 > 564 * 85 = 47940
      {800, 600, 1},    // a small display
      {200, 200, 1},    // smaller than the screen itself: never below 1
      {0, 0, 1},        // no usable area reported
      {-5, -5, 1},     {100000, 100000, kMaxZoom},  // a wall of pixels: capped
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultZoom(c.width, c.height), c.zoom) << c.width << " x " << c.height;
}

TEST(DesktopLayout, AResizedWindowShowsTheLargestWholeZoomCentred) {
  struct Case {
    int width, height;
    ScreenLayout expected;
  };
  const std::vector<Case> cases = {
      {240, 320, {1, 0, 0}},     {480, 640, {2, 0, 0}},     {500, 700, {2, 10, 30}},
      {501, 701, {2, 10, 30}},    // odd margins round down: the extra pixel goes right and below
      {479, 640, {1, 119, 160}},  // one pixel short of zoom 2 in width
      {2000, 640, {2, 760, 0}},   // the smaller of the two directions decides
      {480, 2000, {2, 0, 680}},  {200, 300, {1, -20, -10}},  // smaller than the screen: zoom 1, cut evenly at the edges
      {0, 0, {1, -120, -160}},
  };
  for (const Case& c : cases) {
    const ScreenLayout got = LayoutFor(c.width, c.height);
    EXPECT_EQ(got.zoom, c.expected.zoom) << c.width << " x " << c.height;
    EXPECT_EQ(got.x, c.expected.x) << c.width << " x " << c.height;
    EXPECT_EQ(got.y, c.expected.y) << c.width << " x " << c.height;
  }
}

TEST(DesktopLayout, MousePositionsMapToScreenPixelsAndTheMarginsLieOutside) {
  const ScreenLayout layout{2, 10, 30};  // a 500 x 700 window
  struct Case {
    double outputX, outputY;
    int screenX, screenY;
    bool onScreen;
  };
  const std::vector<Case> cases = {
      {10, 30, 0, 0, true},      // the screen's top-left output pixel
      {11.9, 31.9, 0, 0, true},  // still the first screen pixel at zoom 2
      {12, 32, 1, 1, true},
      {489.5, 669.5, 239, 319, true},   // the last output pixel's centre
      {490, 670, 240, 320, false},      // just past the bottom-right corner
      {9.5, 100, -1, 35, false},        // the left margin: floor, not truncation toward 0
      {100, 29.5, 45, -1, false},       // the top margin
      {0, 0, -5, -15, false},           // the window's own corner
      {499.5, 699.5, 244, 334, false},  // the far corner of the window
      {-40, 900, -25, 435, false},      // outside the window, as a drag in progress reports
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    OutputToScreen(layout, c.outputX, c.outputY, x, y);
    EXPECT_EQ(x, c.screenX) << "output (" << c.outputX << ", " << c.outputY << ")";
    EXPECT_EQ(y, c.screenY) << "output (" << c.outputX << ", " << c.outputY << ")";
    EXPECT_EQ(OnScreen(x, y), c.onScreen) << "output (" << c.outputX << ", " << c.outputY << ")";
  }
}

// Every output pixel of the shown screen belongs to the screen pixel drawn there, whatever
// the window's size: a click lands on what it appears to hit.
TEST(DesktopLayout, EveryShownOutputPixelMapsBackToTheScreenPixelDrawnThere) {
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{240, 320}, {481, 655}, {1000, 968}}) {
    const ScreenLayout layout = LayoutFor(width, height);
    int wrong = 0;
    for (int sy = 0; sy < 320; ++sy)
      for (int sx = 0; sx < 240; ++sx)
        for (int ky = 0; ky < layout.zoom; ++ky)
          for (int kx = 0; kx < layout.zoom; ++kx) {
            int x = -1, y = -1;
            OutputToScreen(layout, layout.x + sx * layout.zoom + kx + 0.5, layout.y + sy * layout.zoom + ky + 0.5, x,
                           y);
            if (x != sx || y != sy) ++wrong;
          }
    EXPECT_EQ(wrong, 0) << width << " x " << height << " at zoom " << layout.zoom;
  }
}

// The wheel's axes as the device hands them on: down and right positive, Shift sideways.
TEST(DesktopLayout, AWheelTurnGoesDownUpOrSideways) {
  struct Case {
    const char* what;
    int down, right;
    bool shift;
    int notches;
    bool horizontal;
  } cases[] = {
      {"one notch down", 1, 0, false, 1, false},
      {"two notches up", -2, 0, false, -2, false},
      {"Shift and down: right", 1, 0, true, 1, true},
      {"Shift and up: left", -1, 0, true, -1, true},
      {"a tilt right", 0, 1, false, 1, true},
      {"a tilt left with Shift stays left", 0, -1, true, -1, true},
      {"both axes: the larger wins", 1, -3, false, -3, true},
      {"both axes equal: vertical", 2, 2, false, 2, false},
      {"no turn", 0, 0, true, 0, true},
  };
  for (const Case& c : cases) {
    const auto turn = WheelTurnFor(c.down, c.right, c.shift);
    EXPECT_EQ(turn.notches, c.notches) << c.what;
    if (c.notches != 0) {
      EXPECT_EQ(turn.horizontal, c.horizontal) << c.what;
    }
  }
}

}  // namespace
