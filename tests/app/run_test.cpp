// The whole game run in-process on the headless device: the first paint, a move, a snap
// back, and the two ways out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/resources.h"
#include "board/ecran.h"
#include "encoders.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"
#include "hostile.h"
#include "probe.h"
#include "support/canvas.h"
#include "support/device_root.h"
#include "support/game_run.h"

namespace {

using testsupport::BoardCells;
using testsupport::CellColour;
using testsupport::CellX;
using testsupport::CellY;
using testsupport::Clicks;
using testsupport::DeviceFolder;
using testsupport::kBoardTop;
using testsupport::NavBarText;
using testsupport::Rgb;
using testsupport::ShownTiles;

class GameRun : public testsupport::GameRunTest {};

const std::vector<int> kSolved = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

TEST_F(GameRun, FirstPaintShowsTheDealtBoard) {
  std::vector<int> shown, cells;
  std::u16string folder, nav;
  handheld::HeadlessScript script;
  script.Call([&] {
    shown = ShownTiles();
    cells = BoardCells();
    folder = GetApp()->pictureFolder;
    nav = NavBarText();
  });
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(folder, u"\\Pictures");
  EXPECT_EQ(cells, kSolved);
  EXPECT_EQ(shown, kSolved);
  EXPECT_EQ(nav.find(u"moves"), std::u16string::npos) << "no count before the first move";
  EXPECT_EQ(Clicks(), 0u);
}

TEST_F(GameRun, ADragMovesATileIntoTheBlank) {
  std::vector<int> shown, cells;
  std::u16string nav;
  int32_t moves = -1;
  size_t clicks = 0;
  int selected = -2, dragX = -1;
  handheld::HeadlessScript script;
  // Tile 14 slides right into the blank, in steps, and is let go there.
  script.Press(CellX(14), CellY(14)).Drag(CellX(14), CellY(14), CellX(14) + 45, CellY(14), 5);
  script.Release(CellX(14) + 45, CellY(14));
  script.Call([&] {
    shown = ShownTiles();
    cells = BoardCells();
    nav = NavBarText();
    moves = GetApp()->moveCount;
    clicks = Clicks();
    selected = GetApp()->board->selected;
    dragX = GetApp()->board->dragX;
  });
  EXPECT_EQ(Run(script), 0);
  std::vector<int> expected = kSolved;
  expected[14] = kBlankTile;
  expected[15] = 14;
  EXPECT_EQ(cells, expected);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(nav, u"1 moves");
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(clicks, 1u);
  // The stroke's state stays until the next press: the selection names the cell that now
  // holds the blank.
  EXPECT_EQ(selected, 14);
  EXPECT_EQ(dragX, 45);
}

TEST_F(GameRun, MovesAreCountedOneByOne) {
  std::u16string nav;
  std::vector<int> cells;
  handheld::HeadlessScript script;
  // Right into the blank, then back left, then tile 11 down into cell 15.
  script.Drag(CellX(14), CellY(14), CellX(14) + 50, CellY(14), 5).Release(CellX(14) + 50, CellY(14));
  script.Drag(CellX(15), CellY(15), CellX(15) - 50, CellY(15), 5).Release(CellX(15) - 50, CellY(15));
  script.Drag(CellX(11), CellY(11), CellX(11), CellY(11) + 50, 5).Release(CellX(11), CellY(11) + 50);
  script.Call([&] {
    nav = NavBarText();
    cells = BoardCells();
  });
  EXPECT_EQ(Run(script), 0);
  std::vector<int> expected = kSolved;
  expected[11] = kBlankTile;
  expected[15] = 11;
  EXPECT_EQ(cells, expected);
  EXPECT_EQ(nav, u"3 moves");
  EXPECT_EQ(Clicks(), 3u);
}

TEST_F(GameRun, TapsSnapBackOrDoNothing) {
  size_t afterMovable = 0, afterImmovable = 0;
  std::vector<int> shown;
  handheld::HeadlessScript script;
  script.Tap(CellX(14), CellY(14));
  script.Call([&] { afterMovable = Clicks(); });
  script.Tap(CellX(0), CellY(0)).Tap(CellX(15), CellY(15));
  script.Call([&] {
    afterImmovable = Clicks();
    shown = ShownTiles();
  });
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(afterMovable, 1u);
  EXPECT_EQ(afterImmovable, 1u);
  EXPECT_EQ(shown, kSolved);
  EXPECT_EQ(GetApp()->moveCount, 0);
}

TEST_F(GameRun, ACancelledStrokeClicksOnce) {
  handheld::HeadlessScript script;
  // Down into the menu bar and back: the stroke ends at the cancel band.
  script.Press(CellX(14), CellY(14)).Move(CellX(14) + 20, CellY(14)).Move(CellX(14) + 25, kBoardTop + 266);
  script.Move(CellX(14) + 40, CellY(14)).Release(CellX(14) + 40, CellY(14));
  std::vector<int> cells;
  script.Call([&] { cells = BoardCells(); });
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(Clicks(), 1u);
  EXPECT_EQ(cells, kSolved);
}

// While a tile is dragged the screen shows it in its two-cell strip on black; the rest
// of the board is untouched, and a paint puts every tile back in its cell.
TEST_F(GameRun, DragDrawsTheStripAndAPaintShowsTheCells) {
  struct Sample {
    int x, y;
    COLORREF expected;
  };
  std::vector<Sample> samples;
  std::vector<int> shownAfterPaint;
  auto sample = [&](const std::vector<Sample>& want) {
    for (Sample s : want) samples.push_back({s.x, s.y, handheld::ScreenPixel(s.x, s.y)});
  };
  const COLORREF black = RGB(0, 0, 0);
  // Tile 14 (cells x 120..179) 20 px to the right: black at 120..139, the tile at
  // 140..199, black again at 200..239.
  const int rowMid = CellY(14);
  const std::vector<Sample> horizontal = {
      {121, rowMid, black}, {139, rowMid, black}, {145, rowMid, CellColour(14)},         {198, rowMid, CellColour(14)},
      {205, rowMid, black}, {239, rowMid, black}, {CellX(10), CellY(10), CellColour(10)}};
  // Tile 11 (cells y 160..226 on the screen) 30 px down into the blank below it.
  const int colMid = CellX(11);
  const int top = kBoardTop + 2 * kCellHeight;
  const std::vector<Sample> vertical = {{colMid, top + 1, black},
                                        {colMid, top + 29, black},
                                        {colMid, top + 35, CellColour(11)},
                                        {colMid, top + 95, CellColour(11)},
                                        {colMid, top + 98, black},
                                        {colMid, top + 133, black},
                                        {CellX(13), CellY(13), CellColour(13)}};
  handheld::HeadlessScript script;
  script.Press(CellX(14), rowMid).Move(CellX(14) + 20, rowMid);
  script.Call([&] { sample(horizontal); });
  script.Call([&] {
    InvalidateRect(GetApp()->board->window, nullptr, FALSE);
    UpdateWindow(GetApp()->board->window);
    shownAfterPaint = ShownTiles();
  });
  script.Release(CellX(14) + 20, rowMid);  // 20 px: snaps back
  script.Press(colMid, CellY(11)).Move(colMid, CellY(11) + 30);
  script.Call([&] { sample(vertical); });
  script.Release(colMid, CellY(11) + 30);
  EXPECT_EQ(Run(script), 0);
  std::vector<Sample> want = horizontal;
  want.insert(want.end(), vertical.begin(), vertical.end());
  ASSERT_EQ(samples.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(samples[i].expected, want[i].expected) << "(" << want[i].x << ", " << want[i].y << ") got "
                                                     << Rgb(samples[i].expected) << ", want " << Rgb(want[i].expected);
  EXPECT_EQ(shownAfterPaint, kSolved);
  EXPECT_EQ(Clicks(), 2u) << "both strokes snap back";
}

// The ways out: the exit screen waits for its OK in the navigation bar, and after the quit
// the rest of the script must not run.
constexpr int kNavOkX = 219, kNavOkY = 13;

TEST_F(GameRun, ExitCommandEndsWithCodeZero) {
  bool ranOn = false;
  HWND mainWindow = nullptr;
  handheld::HeadlessScript script;
  script.Call([&] {
    mainWindow = GetApp()->mainWindow;
    PostMessageW(mainWindow, WM_COMMAND, kCommandExit, 0);
  });
  script.Tap(kNavOkX, kNavOkY);
  script.Call([&] { ranOn = true; });
  script.Tap(CellX(14), CellY(14));
  EXPECT_EQ(Run(script), 0);
  EXPECT_FALSE(ranOn);
  EXPECT_EQ(GetApp()->board, nullptr);
  EXPECT_FALSE(IsWindow(mainWindow));
}

// The Game menu drops down above the menu bar with "Exit", "New Game" and "View original",
// one 20-pixel entry each.
constexpr int kGameButtonX = 20, kGameButtonY = 307;
constexpr int kMenuEntryX = 30;
int MenuEntryY(int entry) { return SHELL_SCREEN_HEIGHT - SHELL_MENUBAR_HEIGHT - 3 * 20 + 10 + entry * 20; }

TEST_F(GameRun, ExitFromTheGameMenuEndsWithCodeZero) {
  bool ranOn = false;
  handheld::HeadlessScript script;
  script.Tap(kGameButtonX, kGameButtonY).Tap(kMenuEntryX, MenuEntryY(0)).Tap(kNavOkX, kNavOkY);
  script.Call([&] { ranOn = true; });
  EXPECT_EQ(Run(script), 0);
  EXPECT_FALSE(ranOn);
  EXPECT_EQ(GetApp()->board, nullptr);
}

TEST_F(GameRun, NewGameFromTheMenuResetsTheCount) {
  std::u16string afterMove, afterNewGame;
  int32_t moves = -1;
  handheld::HeadlessScript script;
  script.Drag(CellX(14), CellY(14), CellX(14) + 50, CellY(14), 5).Release(CellX(14) + 50, CellY(14));
  script.Call([&] { afterMove = NavBarText(); });
  script.Tap(kGameButtonX, kGameButtonY).Tap(kMenuEntryX, MenuEntryY(1));
  script.Call([&] {
    afterNewGame = NavBarText();
    moves = GetApp()->moveCount;
  });
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(afterMove, u"1 moves");
  EXPECT_EQ(afterNewGame, u"0 moves");
  EXPECT_EQ(moves, 0);
}

TEST_F(GameRun, CloseRequestEndsWithCodeZero) {
  bool ranOn = false;
  handheld::HeadlessScript script;
  script.Close().Tap(kNavOkX, kNavOkY);
  script.Call([&] { ranOn = true; });
  EXPECT_EQ(Run(script), 0);
  EXPECT_FALSE(ranOn);
  EXPECT_EQ(GetApp()->board, nullptr);
}

TEST_F(GameRun, MenuBarButtonsAndUnknownCommandsChangeNothing) {
  std::vector<int> cells;
  bool alive = false;
  handheld::HeadlessScript script;
  script.Call([&] {
    for (WPARAM id : {40003, 57670, 12345}) SendMessageW(GetApp()->mainWindow, WM_COMMAND, id, 0);
  });
  script.Call([&] {
    cells = BoardCells();
    alive = IsWindow(GetApp()->mainWindow);
  });
  EXPECT_EQ(Run(script), 0);
  EXPECT_TRUE(alive);
  EXPECT_EQ(cells, kSolved);
  EXPECT_EQ(Clicks(), 0u);
}

TEST_F(GameRun, WithoutAPictureTheNumberedBoardIsDealt) {
  DeviceFolder empty;
  options_.rootDir = empty.host();
  std::vector<int> cells;
  COLORREF blank = 0;
  handheld::HeadlessScript script;
  script.Call([&] {
    cells = BoardCells();
    blank = handheld::ScreenPixel(CellX(15), CellY(15));
  });
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(cells, kSolved);
  EXPECT_EQ(blank, RGB(0, 0, 0)) << Rgb(blank);
}

// Pictures of every kind as the board deals them: one four times the board's size comes
// from the block means of its pixels, and shows its cells as they are (a GIF and an
// interlaced PNG of flat cells); one refused for what it would cost deals the numbered board,
// as any picture that fails (a flat PNG whose pixels would take seconds, a CMYK JPEG whose
// coefficients would take half a gigabyte).
TEST_F(GameRun, LargePicturesAreDealtSmallAndCostlyOnesGiveTheNumberedBoard) {
  const int width = 4 * kCellWidth * 4, height = 4 * kCellHeight * 4;  // four times the board
  const auto cellAt = [&](int x, int y) { return (y / (height / 4)) * 4 + x / (width / 4); };
  encoders::GifRecipe gif;
  gif.screenWidth = gif.width = width;
  gif.screenHeight = gif.height = height;
  for (int cell = 0; cell < 16; ++cell) gif.palette.push_back(CellColour(cell));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) gif.indices.push_back(uint8_t(cellAt(x, y)));
  std::vector<uint32_t> argb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = CellColour(cellAt(x, y));
      argb.push_back(uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c));
    }
  encoders::PngRecipe png;
  png.width = width;
  png.height = height;
  png.interlace = true;
  for (uint32_t p : argb)
    for (int shift : {16, 8, 0}) png.samples.push_back(uint16_t((p >> shift) & 0xFF));
  struct Case {
    std::string name;
    encoders::Bytes bytes;
    bool numbered;
  } cases[] = {
      {"cells.gif", encoders::EncodeGif(gif), false},
      {"cells.png", encoders::EncodePng(png), false},
      {"flat.png", encoders::FlatPng(16384, 4096, 0, 1), true},
      {"cmyk.jpg", encoders::FlatCmykJpeg(16384, 4096, true), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceFolder folder;
    folder.WriteFile("Pictures/" + c.name, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    options_.rootDir = folder.host();
    // Each tile's middle, its light corner, and how many of its pixels are dark (a number's
    // strokes across its middle).
    std::vector<COLORREF> middles, corners;
    std::vector<int> dark;
    handheld::HeadlessScript script;
    script.Call([&] {
      for (int cell = 0; cell < 15; ++cell) {
        const int left = CellX(cell) - kCellWidth / 2, top = CellY(cell) - kCellHeight / 2;
        middles.push_back(handheld::ScreenPixel(CellX(cell), CellY(cell)));
        corners.push_back(handheld::ScreenPixel(left + 3, top + 3));
        int count = 0;
        for (int y = top + 15; y < top + 52; ++y)
          for (int x = left + 8; x < left + 52; ++x) {
            const COLORREF p = handheld::ScreenPixel(x, y);
            count += GetRValue(p) + GetGValue(p) + GetBValue(p) < 300;
          }
        dark.push_back(count);
      }
    });
    EXPECT_EQ(Run(script), 0);
    ASSERT_EQ(middles.size(), 15u);
    for (int cell = 0; cell < 15; ++cell) {
      if (c.numbered) {
        const COLORREF ground = corners[size_t(cell)];
        EXPECT_GT(GetRValue(ground) + GetGValue(ground) + GetBValue(ground), 500) << cell << " " << Rgb(ground);
        EXPECT_GT(dark[size_t(cell)], 40) << cell;
      } else {
        EXPECT_EQ(middles[size_t(cell)], CellColour(cell)) << cell << " " << Rgb(middles[size_t(cell)]);
      }
    }
  }
}

// Start-up without memory for the board: the program starts with an empty main window,
// ignores the stylus and still exits cleanly.
int WINAPI WinMainWithoutBoard(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
  handheld::testing::FailAllocation(0);
  return WinMain(instance, previous, commandLine, showCommand);
}

TEST_F(GameRun, StartsWithoutABoardWhenItCannotBeAllocated) {
  bool noBoard = false, ranOn = false;
  handheld::HeadlessScript script;
  script.Call([&] { noBoard = GetApp()->board == nullptr && IsWindow(GetApp()->mainWindow); });
  script.Tap(CellX(14), CellY(14)).Drag(CellX(14), CellY(14), CellX(15), CellY(15));
  script.Close().Tap(kNavOkX, kNavOkY);
  script.Call([&] { ranOn = true; });
  EXPECT_EQ(handheld::RunHeadless(WinMainWithoutBoard, TessarineResources(), options_, script.Actions()), 0);
  EXPECT_TRUE(noBoard);
  EXPECT_FALSE(ranOn);
  EXPECT_EQ(Clicks(), 0u);
}

}  // namespace
