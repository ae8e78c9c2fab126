// The tiles' shaded edges, painted into small in-memory bitmaps.
#include <gtest/gtest.h>

#include "board/ecran.h"
#include "handheld/handheld.h"
#include "support/canvas.h"
#include "support/device_root.h"
#include "support/pictures.h"

namespace {

struct Pixel {
  int x;
  int y;
  COLORREF expected;
};

void ExpectPixels(HDC dc, const Pixel* pixels, size_t count, const char* what) {
  for (size_t i = 0; i < count; ++i) {
    const COLORREF got = GetPixel(dc, pixels[i].x, pixels[i].y);
    EXPECT_EQ(got, pixels[i].expected) << what << " at (" << pixels[i].x << ", " << pixels[i].y << "): got "
                                       << testsupport::Rgb(got);
  }
}

// Both rules take three fifths of each channel, 255 * 3 / 5 = 153, and the tint then adds 60 to
// blue, giving 213. Black isolates that added 60.
TEST(Bevel, ColourRules) {
  EXPECT_EQ(TintColour(RGB(255, 255, 255)), RGB(153, 153, 213));
  EXPECT_EQ(DarkenColour(RGB(255, 255, 255)), RGB(153, 153, 153));
  EXPECT_EQ(TintColour(RGB(0, 0, 0)), RGB(0, 0, 60));
  EXPECT_EQ(DarkenColour(RGB(0, 0, 0)), RGB(0, 0, 0));
  // Truncating divisions on each channel separately.
  EXPECT_EQ(TintColour(RGB(9, 1, 255)), RGB(5, 0, 213));
  // Multiplying comes before dividing: 9 * 3 / 5 is 5, where 9 / 5 * 3 would be 3.
  EXPECT_EQ(DarkenColour(RGB(9, 1, 17)), RGB(5, 0, 10));
}

TEST(Bevel, WhiteTile) {
  testsupport::Canvas tile(kCellWidth, kCellHeight, RGB(255, 255, 255));
  Ecran::BevelTile(tile.dc());
  // A corner lies on two edges and is shaded twice, so the order shows. At (59, 0) the tint comes
  // first and blue goes 255, 213, 127; at (0, 66) the darkening comes first and blue goes 255,
  // 153, 151.
  const Pixel pixels[] = {
      {30, 0, RGB(153, 153, 213)},  {30, 66, RGB(153, 153, 153)}, {0, 30, RGB(153, 153, 213)},
      {59, 30, RGB(153, 153, 153)}, {0, 0, RGB(91, 91, 187)},     {59, 0, RGB(91, 91, 127)},
      {0, 66, RGB(91, 91, 151)},    {59, 66, RGB(91, 91, 91)},    {1, 1, RGB(255, 255, 255)},
      {58, 65, RGB(255, 255, 255)}, {30, 33, RGB(255, 255, 255)}, {1, 65, RGB(255, 255, 255)},
  };
  ExpectPixels(tile.dc(), pixels, sizeof pixels / sizeof pixels[0], "white");
}

TEST(Bevel, BlackTile) {
  testsupport::Canvas tile(kCellWidth, kCellHeight, RGB(0, 0, 0));
  Ecran::BevelTile(tile.dc());
  // On black only blue can change. The top-left corner is tinted twice, 0 to 60 to 36 + 60 = 96,
  // and the top-right is tinted, then darkened, ending at 36.
  const Pixel pixels[] = {
      {30, 0, RGB(0, 0, 60)}, {30, 66, RGB(0, 0, 0)}, {0, 30, RGB(0, 0, 60)}, {59, 30, RGB(0, 0, 0)},
      {0, 0, RGB(0, 0, 96)},  {59, 0, RGB(0, 0, 36)}, {0, 66, RGB(0, 0, 60)}, {59, 66, RGB(0, 0, 0)},
      {1, 1, RGB(0, 0, 0)},   {58, 1, RGB(0, 0, 0)},
  };
  ExpectPixels(tile.dc(), pixels, sizeof pixels / sizeof pixels[0], "black");
}

TEST(Bevel, TouchesOnlyTheEdges) {
  testsupport::Canvas tile(kCellWidth, kCellHeight, RGB(200, 100, 50));
  Ecran::BevelTile(tile.dc());
  int changedInside = 0;
  for (int y = 1; y < kCellHeight - 1; ++y)
    for (int x = 1; x < kCellWidth - 1; ++x)
      if (GetPixel(tile.dc(), x, y) != RGB(200, 100, 50)) ++changedInside;
  EXPECT_EQ(changedInside, 0);
  // The corners are left out because they are shaded twice. Blue 50 scales to 30 in both rows, and
  // the tint on the top row raises it to 90.
  for (int x = 1; x < kCellWidth - 1; ++x) {
    EXPECT_EQ(GetPixel(tile.dc(), x, 0), RGB(120, 60, 90)) << x;
    EXPECT_EQ(GetPixel(tile.dc(), x, kCellHeight - 1), RGB(120, 60, 30)) << x;
  }
}

}  // namespace
