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

}  // namespace
}  // namespace e2e
