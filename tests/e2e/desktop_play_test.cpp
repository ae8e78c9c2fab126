// The desktop game played as a player plays it, with the mouse: a tile next to the blank is
// dragged into it, the screenshots must show the tile in the blank's old cell and the move
// count in the navigation bar, and the game must leave through its own Game menu and exit
// screen with exit code 0. Launches a moment apart deal differently.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/resources.h"
#include "board/ecran.h"
#include "desktop_session.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"

namespace e2e {
namespace {

using testsupport::TempFolder;

// What the navigation bar shows before the first move and after it, from the same game run
// in this process on the headless device.
struct NavBars {
  Screen before;
  Screen after;
};

NavBars HeadlessNavBars() {
  NavBars bars;
  auto keep = [](Screen& into) {
    for (int y = 0; y < kNavBarHeight; ++y)
      for (int x = 0; x < 240; ++x) into.pixels[size_t(y) * 240 + size_t(x)] = handheld::ScreenPixel(x, y);
  };
  TempFolder root("e2e");
  *GetApp() = App{};
  // Every draw 0 deals the solved board: tile 14 slides right into the blank.
  handheld::testing::ForceRandValue(0);
  const int x = CellLeft(14) + 30, y = CellTop(14) + 33;
  handheld::HeadlessScript script;
  script.Call([&] { keep(bars.before); }).Drag(x, y, x + 50, y, 5).Release(x + 50, y).Call([&] { keep(bars.after); });
  handheld::HeadlessOptions options;
  options.rootDir = root.path();
  handheld::RunHeadless(WinMain, TessarineResources(), options, script.Actions());
  handheld::testing::ClearForcedRand();
  *GetApp() = App{};
  return bars;
}

class DesktopPlay : public DesktopSession {};

TEST_F(DesktopPlay, ADraggedTileMovesIntoTheBlankAndTheBarCountsIt) {
  const NavBars expected = HeadlessNavBars();
  ASSERT_TRUE(StartGame()) << "cannot start " << kExecutable;
  ASSERT_TRUE(FindWindow());

  // The first paint: a dealt board with one blank, and the title in the bar.
  std::optional<Screen> before = WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; });
  if (!before) Keep("first-paint");
  ASSERT_TRUE(before) << "no dealt board with one blank cell appeared";
  Keep("before");
  EXPECT_EQ(Differences(*before, 0, 0, expected.before, 0, 0, 240, kNavBarHeight), 0)
      << "the bar does not show the title as the headless device draws it";

  // A neighbour of the blank slides into it, most of a cell's length.
  const int blank = BlackCells(*before)[0];
  const int tile = blank % kColumns < kColumns - 1 ? blank + 1 : blank - 1;
  const int fromX = CellLeft(tile) + kCellWidth / 2, fromY = CellTop(tile) + kCellHeight / 2;
  const int toX = fromX + (CellLeft(blank) - CellLeft(tile)) * 5 / 6;
  const int toY = fromY + (CellTop(blank) - CellTop(tile)) * 5 / 6;
  ASSERT_EQ(DragMouse(fromX, fromY, toX, toY, 10), 0) << "xdotool failed";

  std::optional<Screen> after = WaitForScreen([&](const Screen& s) {
    return CellIsBlack(s, tile) && !CellIsBlack(s, blank) &&
           Differences(s, 0, 0, expected.after, 0, 0, 240, kNavBarHeight) == 0;
  });
  Keep("after");
  if (!after) after = Shot();
  ASSERT_TRUE(after) << "the window is gone after the drag";
  EXPECT_EQ(BlackCells(*after), std::vector<int>{tile}) << "the blank is not where the tile was";
  EXPECT_EQ(CellDifferences(*after, blank, *before, tile), 0) << "the blank's old cell does not show the tile";
  for (int c = 0; c < kCellCount; ++c) {
    if (c != tile && c != blank) {
      EXPECT_EQ(CellDifferences(*after, c, *before, c), 0) << "cell " << c << " changed";
    }
  }
  EXPECT_GT(Differences(*after, 0, 0, *before, 0, 0, 240, kNavBarHeight), 0) << "the bar did not change";
  EXPECT_EQ(Differences(*after, 0, 0, expected.after, 0, 0, 240, kNavBarHeight), 0)
      << "the bar does not show \"1 moves\" as the headless device draws it";

  // Game, then its first entry, Exit: the popup rises from the menu bar, its margin white
  // inside a black frame.
  ASSERT_EQ(Click(20, kMenuBarTop + 13), 0);
  int popupTop = -1;
  std::optional<Screen> menu = WaitForScreen([&](const Screen& s) {
    int y = kMenuBarTop - 2;
    if (s.At(4, kMenuBarTop - 1) != kBlack) return false;
    while (y > kNavBarHeight && s.At(4, y) == kWhite) --y;
    if (s.At(4, y) != kBlack || y > kMenuBarTop - 40) return false;
    popupTop = y;
    return true;
  });
  if (!menu) Keep("menu");
  ASSERT_TRUE(menu) << "the Game menu did not open";
  ASSERT_EQ(Click(20, popupTop + 12), 0);

  // The exit screen comes up with an OK button in the bar; OK, or a second one if the first
  // came too early, ends the program. A loaded machine may take seconds to unwind the game,
  // so the rounds go on until a deadline, not for a fixed count.
  int code = -1;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenTimeoutMs);
  for (int attempt = 0; !ended && std::chrono::steady_clock::now() < deadline; ++attempt) {
    if (game_.Wait(1500, code)) {
      ended = true;
      break;
    }
    WaitForScreen([&](const Screen& s) { return Differences(s, 0, 0, *after, 0, 0, 240, kNavBarHeight) > 0; });
    if (attempt == 0) Keep("exit-screen");
    Click(219, 13);
    ended = game_.Wait(3000, code);
  }
  ASSERT_TRUE(ended) << "the game is still running after Exit and OK";
  EXPECT_EQ(code, 0);
}

// The first deal comes from the device's tick count, which counts from the host's boot:
// launches a moment apart deal differently.
TEST_F(DesktopPlay, LaunchesDealDifferentFirstBoards) {
  const std::string home = folder_.path() + "/home";
  std::filesystem::create_directories(home);
  constexpr int kLaunches = 6;
  std::set<std::string> boards;
  for (int launch = 0; launch < kLaunches; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch + 1));
    ASSERT_TRUE(StartDesktopTree(home));
    ASSERT_TRUE(FindWindow());
    std::optional<Screen> board = WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; });
    ASSERT_TRUE(board) << "no first deal";
    boards.insert(std::string(reinterpret_cast<const char*>(board->pixels.data()) + 240 * kNavBarHeight * 4,
                              size_t(kCellHeight * kCellCount / kColumns) * 240 * 4));
    game_.Stop();
    window_.clear();
  }
  EXPECT_GE(boards.size(), 5u) << "of " << kLaunches << " launches";
}

constexpr RECT kChooserOnScreen{30, 90, 210, 210};

bool InChooser(int x, int y) {
  return x >= kChooserOnScreen.left - 2 && x < kChooserOnScreen.right + 2 && y >= kChooserOnScreen.top - 2 &&
         y < kChooserOnScreen.bottom + 2;
}

int ChooserDifferences(const Screen& a, const Screen& b) {
  return Differences(a, kChooserOnScreen.left, kChooserOnScreen.top, b, kChooserOnScreen.left, kChooserOnScreen.top,
                     kChooserOnScreen.right - kChooserOnScreen.left, kChooserOnScreen.bottom - kChooserOnScreen.top);
}

// The headless device's screens for the same play: the chooser just opened by New Game,
// and the navigation bar after 0, 1 and 2 moves made under it.
struct ChooserScreens {
  Screen opened;
  std::array<Screen, 3> bars;
};

ChooserScreens HeadlessChooserScreens() {
  ChooserScreens screens;
  TempFolder root("e2e");
  *GetApp() = App{};
  handheld::testing::ForceRandValue(0);  // the solved board: tile 14 slides right and back
  const int x = CellLeft(14) + 30, y = CellTop(14) + 33;
  handheld::HeadlessScript script;
  script.Tap(20, kMenuBarTop + 13).Tap(30, 264);  // Game, New Game
  script.Call([&] { screens.opened = screens.bars[0] = HeadlessScreen(); });
  script.Drag(x, y, x + 50, y, 5).Call([&] { screens.bars[1] = HeadlessScreen(); });
  script.Drag(x + 60, y, x + 10, y, 5).Call([&] { screens.bars[2] = HeadlessScreen(); });
  handheld::HeadlessOptions options;
  options.rootDir = root.path();
  handheld::RunHeadless(WinMain, TessarineResources(), options, script.Actions());
  handheld::testing::ClearForcedRand();
  *GetApp() = App{};
  return screens;
}

// A point of the cell that the chooser does not cover and the board's cancel bands leave
// alone, or (-1, -1) when the chooser covers the whole cell.
POINT PressPointOutsideTheChooser(int cell) {
  for (int dy : {33, 8, 59})
    for (int dx : {30, 8, 52}) {
      const int x = CellLeft(cell) + dx, y = std::clamp(CellTop(cell) + dy, kNavBarHeight + 8, kMenuBarTop - 8);
      if (!InChooser(x, y)) return POINT{x, y};
    }
  return POINT{-1, -1};
}

// New Game from the menu, then two whole moves on the board beside the chooser: the
// chooser stays drawn over the board as the headless device draws it, unchanged, and the
// bar counts the moves from 0; then "Standart picture" deals a new board.
TEST_F(DesktopPlay, TheChooserStaysOverTheBoardWhileTheBoardIsPlayed) {
  const ChooserScreens expected = HeadlessChooserScreens();
  ASSERT_TRUE(StartGame()) << "cannot start " << kExecutable;
  ASSERT_TRUE(FindWindow());
  std::optional<Screen> board = WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; });
  ASSERT_TRUE(board) << "no dealt board appeared";
  int blank = BlackCells(*board)[0];

  ASSERT_EQ(Click(20, kMenuBarTop + 13), 0);
  ASSERT_TRUE(WaitForScreen([](const Screen& s) { return s.At(4, kMenuBarTop - 1) == kBlack; }))
      << "the Game menu did not open";
  ASSERT_EQ(Click(30, 264), 0);
  const auto barIs = [&](const Screen& s, int moves) {
    return Differences(s, 0, 0, expected.bars[size_t(moves)], 0, 0, 240, kNavBarHeight) == 0;
  };
  std::optional<Screen> opened =
      WaitForScreen([&](const Screen& s) { return ChooserDifferences(s, expected.opened) == 0 && barIs(s, 0); });
  if (!opened) Keep("chooser-opened");
  ASSERT_TRUE(opened) << "the chooser and \"0 moves\" are not shown as the headless device shows them";

  for (int moves = 1; moves <= 2; ++moves) {
    SCOPED_TRACE("move " + std::to_string(moves));
    // A neighbour of the blank that can be pressed beside the chooser.
    int tile = -1;
    POINT from{-1, -1};
    const int neighbours[] = {blank % kColumns < kColumns - 1 ? blank + 1 : -1, blank - kColumns,
                              blank % kColumns > 0 ? blank - 1 : -1, blank + kColumns};
    for (int n : neighbours) {
      if (n < 0 || n >= kCellCount || tile >= 0) continue;
      from = PressPointOutsideTheChooser(n);
      if (from.x >= 0) tile = n;
    }
    ASSERT_GE(tile, 0) << "no neighbour of the blank in cell " << blank << " lies beside the chooser";
    const int toX = int(from.x) + (CellLeft(blank) - CellLeft(tile)) * 5 / 6;
    const int toY = int(from.y) + (CellTop(blank) - CellTop(tile)) * 5 / 6;
    ASSERT_EQ(DragMouse(int(from.x), int(from.y), toX, toY, 10), 0) << "xdotool failed";
    std::optional<Screen> after = WaitForScreen([&](const Screen& s) { return barIs(s, moves); });
    if (!after) Keep("chooser-move-" + std::to_string(moves));
    ASSERT_TRUE(after) << "the bar does not count the move from 0";
    EXPECT_EQ(ChooserDifferences(*after, *opened), 0) << "the chooser changed or went under the board";
    blank = tile;
  }

  // "Standart picture": the chooser closes and a board is dealt where it was. The caption
  // tap's release reaches the board once the chooser has gone, and moves nothing there,
  // whatever the move before it.
  ASSERT_EQ(Click(kChooserOnScreen.left + 1 + 90, kChooserOnScreen.top + 1 + 40), 0);
  std::optional<Screen> dealt = WaitForScreen(
      [&](const Screen& s) { return ChooserDifferences(s, *opened) > 0 && BlackCells(s).size() == 1 && barIs(s, 2); });
  if (!dealt) Keep("chooser-dealt");
  ASSERT_TRUE(dealt) << "the caption did not start a new game";
}

}  // namespace
}  // namespace e2e
