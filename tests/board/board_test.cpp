// The board record with its window and images: cutting a picture into tiles, the paint,
// and releasing everything again.
#include <gtest/gtest.h>

#include <vector>

#include "app/app.h"
#include "board/ecran.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"
#include "picture/picture.h"
#include "support/canvas.h"
#include "support/device_root.h"
#include "support/pictures.h"

namespace {

using testsupport::Canvas;
using testsupport::DeviceFolder;
using testsupport::MakeBmp;
using testsupport::Rgb;

// The colour of the 4 x 4 picture's pixel for cell i.
COLORREF CellColour(int cell) { return RGB(20 + cell * 14, 240 - cell * 13, 60 + (cell % 3) * 50); }

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = *GetApp();
    *GetApp() = App{};
    handheld::ResetWindowSystem();
    // Each pixel of a 4 x 4 picture becomes one whole cell when stretched over the board.
    device_.WriteFile("cells.bmp", MakeBmp(4, 4, [](int x, int y) { return CellColour(y * 4 + x); }));
    before_ = handheld::testing::CountObjects();
    hadPictureDC_ = PictureDC != nullptr;
    ecran_ = new Ecran;
    GetApp()->board = ecran_;
    ASSERT_EQ(Ecran::Create(ecran_), 1);
  }
  void TearDown() override {
    HWND window = ecran_->window;
    Ecran::Destroy(ecran_);
    EXPECT_FALSE(IsWindow(window));
    delete ecran_;
    handheld::testing::ClearForcedRand();
    const handheld::testing::ObjectCounts after = handheld::testing::CountObjects();
    // The Pictures' shared DC (with the bitmap a new memory DC holds), if this test made the
    // first load, is all that stays.
    const size_t kept = PictureDC && !hadPictureDC_ ? 1u : 0u;
    EXPECT_EQ(after.dcs - before_.dcs, kept) << handheld::testing::Describe(after);
    EXPECT_EQ(after.bitmaps - before_.bitmaps, kept) << handheld::testing::Describe(after);
    *GetApp() = saved_;
  }

  // The pixel (x, y) of tile image t.
  COLORREF TilePixel(int tile, int x, int y) {
    HGDIOBJ previous = SelectObject(ecran_->tileDC, ecran_->tiles[tile]);
    const COLORREF c = GetPixel(ecran_->tileDC, x, y);
    SelectObject(ecran_->tileDC, previous);
    return c;
  }

  App saved_;
  DeviceFolder device_;
  handheld::testing::ObjectCounts before_;
  bool hadPictureDC_ = false;
  Ecran* ecran_ = nullptr;
};

TEST_F(BoardTest, CreateSetsTheSizeAndWaitsForADeal) {
  EXPECT_EQ(ecran_->width, 240);
  EXPECT_EQ(ecran_->height, 268);
  EXPECT_EQ(ecran_->ready, 0);
  EXPECT_NE(ecran_->window, nullptr);
  RECT r;
  GetClientRect(ecran_->window, &r);
  EXPECT_EQ(r.right - r.left, 240);
  EXPECT_EQ(r.bottom - r.top, 268);
  // Before the first deal a press does nothing.
  Ecran::Press(ecran_, 10, 10);
  EXPECT_EQ(ecran_->selected, -1);
}

TEST_F(BoardTest, BeginGameCutsShadedTilesAndABlackBlank) {
  handheld::testing::ForceRandValue(0);
  ASSERT_EQ(Ecran::BeginGame(ecran_, u"\\cells.bmp"), 1);
  EXPECT_EQ(ecran_->ready, 1);
  for (int t = 0; t < kBlankTile; ++t) {
    const COLORREF c = CellColour(t);
    EXPECT_EQ(TilePixel(t, 1, 1), c) << "tile " << t;
    EXPECT_EQ(TilePixel(t, 30, 33), c) << "tile " << t;
    EXPECT_EQ(TilePixel(t, 58, 65), c) << "tile " << t;
    EXPECT_EQ(TilePixel(t, 30, 0), TintColour(c)) << "tile " << t;
    EXPECT_EQ(TilePixel(t, 0, 30), TintColour(c)) << "tile " << t;
    EXPECT_EQ(TilePixel(t, 30, 66), DarkenColour(c)) << "tile " << t;
    EXPECT_EQ(TilePixel(t, 59, 30), DarkenColour(c)) << "tile " << t;
    EXPECT_EQ(TilePixel(t, 0, 0), TintColour(TintColour(c))) << "tile " << t;
    EXPECT_EQ(TilePixel(t, 59, 0), DarkenColour(TintColour(c))) << "tile " << t;
    EXPECT_EQ(TilePixel(t, 0, 66), TintColour(DarkenColour(c))) << "tile " << t;
    EXPECT_EQ(TilePixel(t, 59, 66), DarkenColour(DarkenColour(c))) << "tile " << t;
  }
  for (int y = 0; y < kCellHeight; ++y)
    for (int x = 0; x < kCellWidth; ++x) ASSERT_EQ(TilePixel(kBlankTile, x, y), RGB(0, 0, 0)) << x << "," << y;
  // The tile DC is left holding what it was created with.
  for (int t = 0; t < kCellCount; ++t)
    EXPECT_NE(GetCurrentObject(ecran_->tileDC, OBJ_BITMAP), static_cast<HGDIOBJ>(ecran_->tiles[t]));
}

TEST_F(BoardTest, PaintPutsEachCellsTileInItsPlace) {
  handheld::testing::ForceRandValue(1);  // cells 1, 2, ..., 15, 0
  Ecran::BeginGame(ecran_, u"\\cells.bmp");
  Canvas target(kBoardWidth, kBoardHeight, RGB(1, 2, 3));
  Ecran::RedrawAll(ecran_, target.dc());
  for (int i = 0; i < kCellCount; ++i) {
    const int tile = ecran_->cells[i];
    const int x = (i % 4) * 60 + 30, y = (i / 4) * 67 + 33;
    const COLORREF want = tile == kBlankTile ? RGB(0, 0, 0) : CellColour(tile);
    EXPECT_EQ(target.At(x, y), want) << "cell " << i << " got " << Rgb(target.At(x, y));
  }
  EXPECT_EQ(ecran_->cells[0], 1);
  EXPECT_EQ(ecran_->cells[15], 0);
}

TEST_F(BoardTest, WithoutAPictureTheTilesShowNumbers) {
  handheld::testing::ForceRandValue(0);
  Ecran::BeginGame(ecran_, u"\\no picture here.jpg");
  EXPECT_EQ(ecran_->ready, 1);
  // Each numbered tile has a light ground and a dark number across its middle, and no two
  // tiles look the same.
  std::vector<std::vector<COLORREF>> middles;
  for (int t = 0; t < kBlankTile; ++t) {
    const COLORREF ground = TilePixel(t, 3, 3);
    EXPECT_GT(GetRValue(ground) + GetGValue(ground) + GetBValue(ground), 500) << "tile " << t << " " << Rgb(ground);
    int dark = 0;
    std::vector<COLORREF> middle;
    for (int y = 15; y < 52; ++y)
      for (int x = 8; x < 52; ++x) {
        const COLORREF c = TilePixel(t, x, y);
        middle.push_back(c);
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 300) ++dark;
      }
    EXPECT_GT(dark, 40) << "tile " << t;
    for (size_t other = 0; other < middles.size(); ++other) EXPECT_NE(middles[other], middle) << t << " " << other;
    middles.push_back(middle);
  }
}

// A later game whose picture fails cuts its tiles from the numbered board, as the first
// game does, never from the last game's scrambled board (which holds the black blank).
TEST_F(BoardTest, ALaterGameWithoutAPictureStartsAgainFromTheNumberedBoard) {
  device_.WriteFile("empty.jpg", {});
  device_.WriteFile("corrupt.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3});
  device_.WriteFile("text.bmp", {'h', 'e', 'l', 'l', 'o'});
  handheld::testing::ForceRandValue(0);
  Ecran::BeginGame(ecran_, u"\\never there.jpg");
  std::vector<std::vector<COLORREF>> numbered(kCellCount);
  for (int t = 0; t < kCellCount; ++t)
    for (int y = 0; y < kCellHeight; ++y)
      for (int x = 0; x < kCellWidth; ++x) numbered[size_t(t)].push_back(TilePixel(t, x, y));

  for (const char16_t* failing : {u"\\missing.bmp", u"\\empty.jpg", u"\\corrupt.gif", u"\\text.bmp", u"\\"}) {
    SCOPED_TRACE(std::string(failing, failing + std::char_traits<char16_t>::length(failing)));
    // A scrambled game from a picture, painted, with a drag strip put together in the
    // corner of the back buffer.
    handheld::testing::ForceRandValue(7);
    Ecran::BeginGame(ecran_, u"\\cells.bmp");
    Ecran::RedrawAll(ecran_, ecran_->backDC);
    BitBlt(ecran_->backDC, 0, 0, kCellWidth, kCellHeight, ecran_->tileDC, 0, 0, BLACKNESS);
    Ecran::BeginGame(ecran_, failing);
    EXPECT_EQ(ecran_->ready, 1);
    for (int t = 0; t < kCellCount; ++t) {
      std::vector<COLORREF> tile;
      for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x) tile.push_back(TilePixel(t, x, y));
      EXPECT_EQ(tile, numbered[size_t(t)]) << "tile " << t << " is not the numbered board's";
    }
  }
}

// A committed move keeps its selection and offsets until the next press; a deal ends the
// stroke, so that a release that follows it without a press of its own does nothing. The
// deal itself paints nothing.
TEST_F(BoardTest, BeginGameEndsTheStrokeAndDoesNotPaint) {
  handheld::testing::ForceRandValue(0);  // the solved order, blank in cell 15
  Ecran::BeginGame(ecran_, u"\\cells.bmp");
  // Tile 14 (cell 14's top-left pixel is (120, 201)) dragged right into the blank.
  Ecran::Press(ecran_, 150, 230);
  Ecran::Drag(ecran_, 200, 230);
  Ecran::Release(ecran_);
  ASSERT_EQ(GetApp()->moveCount, 1);
  ASSERT_EQ(ecran_->selected, 14);
  ASSERT_EQ(ecran_->dragX, 50);

  handheld::testing::ClearSoundRequests();
  ValidateRect(ecran_->window, nullptr);
  Ecran::BeginGame(ecran_, u"\\cells.bmp");
  EXPECT_EQ(ecran_->selected, -1);
  EXPECT_EQ(ecran_->dragX, 0);
  EXPECT_EQ(ecran_->dragY, 0);
  RECT update;
  EXPECT_FALSE(GetUpdateRect(ecran_->window, &update, FALSE));

  const std::vector<int32_t> dealt(ecran_->cells, ecran_->cells + kCellCount);
  Ecran::Release(ecran_);
  EXPECT_EQ(std::vector<int32_t>(ecran_->cells, ecran_->cells + kCellCount), dealt);
  EXPECT_EQ(GetApp()->moveCount, 1);
  EXPECT_TRUE(handheld::testing::SoundRequests().empty());
}

TEST(BoardCreate, AFailedWindowLeavesWhatDestroyReleases) {
  const App saved = *GetApp();
  *GetApp() = App{};
  const handheld::testing::ObjectCounts before = handheld::testing::CountObjects();
  // A parent that is no window makes the window fail.
  GetApp()->mainWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5a5a5a));
  Ecran* ecran = new Ecran;
  GetApp()->board = ecran;
  EXPECT_EQ(Ecran::Create(ecran), 0);
  EXPECT_EQ(ecran->window, nullptr);
  EXPECT_NE(ecran->backDC, nullptr);
  Ecran::Destroy(ecran);
  delete ecran;
  const handheld::testing::ObjectCounts after = handheld::testing::CountObjects();
  EXPECT_EQ(after.bitmaps, before.bitmaps);
  EXPECT_EQ(after.dcs, before.dcs);
  EXPECT_EQ(after.windows, before.windows);
  *GetApp() = saved;
}

}  // namespace
