// The new-game chooser, run in the whole game on the headless device: the command, the
// hit test, the press animation, the two captions and the window's lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "board/ecran.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"
#include "newgame/newgame.h"
#include "shell/shellwin.h"
#include "support/game_run.h"
#include "user/wm.h"

namespace {

using handheld::testing::CountObjects;
using handheld::testing::ObjectCounts;
using testsupport::BoardCells;
using testsupport::CellX;
using testsupport::CellY;
using testsupport::ClientOrigin;
using testsupport::NavBarText;
using testsupport::PressAt;
using testsupport::Rgb;
using testsupport::ShownTiles;

// The deal that a forced draw of 1 gives: every draw takes the second of the tiles left.
const std::vector<int> kDealOfOnes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};

class Chooser : public testsupport::GameRunTest {};

// A tap at each point, through the chooser's window procedure. The standard caption closes
// the chooser; the custom caption plays its animation (the device clock moves 100 ms) and,
// with no picture chosen, leaves it open; anything else does nothing at all.
TEST_F(Chooser, HitTestHasStrictEdgesAndAGap) {
  struct HitCase {
    int x, y;
    ChooserHit want;
    const char* where;
  };
  const HitCase cases[] = {
      {11, 31, ChooserHit::Standard, "standard, first point inside"},
      {169, 49, ChooserHit::Standard, "standard, last point inside"},
      {10, 40, ChooserHit::None, "standard, left edge"},
      {170, 40, ChooserHit::None, "standard, right edge"},
      {90, 30, ChooserHit::None, "standard, top edge"},
      {90, 50, ChooserHit::None, "standard, bottom edge"},
      {90, 60, ChooserHit::None, "between the captions"},
      {90, 70, ChooserHit::None, "custom, top edge"},
      {11, 71, ChooserHit::Custom, "custom, first point inside"},
      {169, 89, ChooserHit::Custom, "custom, last point inside"},
      {90, 90, ChooserHit::None, "custom, bottom edge"},
      {5, 80, ChooserHit::None, "left of the custom caption"},
      {175, 80, ChooserHit::None, "right of the custom caption"},
      {100, 10, ChooserHit::None, "the orange band above"},
  };
  std::vector<ChooserHit> got;
  handheld::HeadlessScript script;
  script.Call([&] {
    for (const HitCase& c : cases) {
      if (!GetApp()->chooser) SendCommand(kCommandNewGame);
      NewGame* before = GetApp()->chooser;
      const DWORD tick = GetTickCount();
      // The selection dialog cannot be made, so a custom tap returns with nothing chosen.
      handheld::testing::FailAllocation(0);
      PressAt(before->window, c.x, c.y);
      handheld::testing::FailAllocation(-1);
      if (!GetApp()->chooser)
        got.push_back(ChooserHit::Standard);
      else if (GetTickCount() - tick == kPressDelayMs && GetApp()->chooser == before)
        got.push_back(ChooserHit::Custom);
      else
        got.push_back(GetTickCount() == tick ? ChooserHit::None : ChooserHit(-1));
    }
  });
  EXPECT_EQ(Run(script), 0);
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(int(got[i]), int(cases[i].want)) << cases[i].where << " (" << cases[i].x << ", " << cases[i].y << ")";
}

TEST_F(Chooser, PaintsBandsAndOpaqueCaptions) {
  struct Sample {
    int x, y;
    COLORREF want;
  };
  const Sample samples[] = {
      {20, 10, kGameWhite},  {100, 10, kGameOrange}, {176, 40, kGameOrange},
      {100, 47, kGameWhite}, {30, 100, kGameOrange}, {100, 100, kGameWhite},
  };
  std::vector<COLORREF> seen;
  int standardMismatches = -1, customMismatches = -1;
  handheld::HeadlessScript script;
  script.Call([&] { SendCommand(kCommandNewGame); });
  script.Call([&] {
    NewGame* chooser = GetApp()->chooser;
    ASSERT_NE(chooser, nullptr);
    const POINT o = ClientOrigin(chooser->window);
    for (const Sample& s : samples) seen.push_back(handheld::ScreenPixel(o.x + s.x, o.y + s.y));
    standardMismatches = testsupport::ScreenMismatches(
        o.x + 10, o.y + 30, testsupport::BitmapPixels(chooser->standardBitmap, 160, 20), 160, 20);
    customMismatches = testsupport::ScreenMismatches(
        o.x + 10, o.y + 70, testsupport::BitmapPixels(chooser->customBitmap, 160, 20), 160, 20);
  });
  EXPECT_EQ(Run(script), 0);
  ASSERT_EQ(seen.size(), std::size(samples));
  for (size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i], samples[i].want) << "(" << samples[i].x << ", " << samples[i].y << ") is " << Rgb(seen[i]);
  EXPECT_EQ(standardMismatches, 0);
  EXPECT_EQ(customMismatches, 0);
}

// While the device sleeps, the caption stands 2 pixels higher; afterwards it is back, and
// the two rows above it are white where the orange block was.
TEST_F(Chooser, PressAnimationLiftsTheCaptionFor100Ms) {
  int liftedMismatches = -1, restoredMismatches = -1;
  int whiteAbove = -1, orangeBeside = -1;
  DWORD elapsedMs = 0;
  std::vector<uint32_t> sleeps;
  handheld::HeadlessScript script;
  script.Call([&] { SendCommand(kCommandNewGame); });
  script.Call([&] {
    NewGame* chooser = GetApp()->chooser;
    ASSERT_NE(chooser, nullptr);
    const POINT o = ClientOrigin(chooser->window);
    const std::vector<COLORREF> caption = testsupport::BitmapPixels(chooser->customBitmap, 160, 20);
    testsupport::WatchingDevice watch;
    watch.onSleep = [&](uint32_t) {
      liftedMismatches = testsupport::ScreenMismatches(o.x + 10, o.y + 68, caption, 160, 20);
    };
    const DWORD before = GetTickCount();
    watch.Install();
    PressCaption(&chooser->customRect, chooser->customBitmap);
    watch.Remove();
    elapsedMs = GetTickCount() - before;
    sleeps = watch.sleeps;
    restoredMismatches = testsupport::ScreenMismatches(o.x + 10, o.y + 70, caption, 160, 20);
    whiteAbove = testsupport::ScreenCount(RECT{o.x + 10, o.y + 68, o.x + 70, o.y + 70}, kGameWhite);
    orangeBeside = testsupport::ScreenCount(RECT{o.x, o.y + 68, o.x + 10, o.y + 70}, kGameOrange);
    EXPECT_EQ(chooser->customRect.top, kCustomCaptionRect.top);
    EXPECT_EQ(chooser->customRect.bottom, kCustomCaptionRect.bottom);
  });
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(sleeps, std::vector<uint32_t>{100});
  EXPECT_EQ(elapsedMs, 100u);
  EXPECT_EQ(liftedMismatches, 0) << "the caption 2 pixels up during the sleep";
  EXPECT_EQ(restoredMismatches, 0) << "the caption back in its place";
  EXPECT_EQ(whiteAbove, 60 * 2);
  EXPECT_EQ(orangeBeside, 10 * 2) << "outside the caption's rectangle nothing is erased";
}

// "Standart picture": the chooser is gone before the game starts (every clock read inside
// Ecran::BeginGame sees no chooser), and the new deal is on the screen as soon as the tap
// has been handled, without another message.
TEST_F(Chooser, StandardPictureClosesFirstAndPaintsTheNewDealAtOnce) {
  int readsInBeginGame = 0;
  bool chooserSeenInBeginGame = false;
  bool windowAlive = true;
  NewGame* chooserAfter = nullptr;
  std::vector<int> cells, shown;
  handheld::HeadlessScript script;
  script.Call([&] { SendCommand(kCommandNewGame); });
  script.Call([&] {
    HWND window = GetApp()->chooser->window;
    handheld::testing::ForceRandValue(1);
    testsupport::WatchingDevice watch;
    watch.onTick = [&] {
      if (GetApp()->board->ready) return;
      ++readsInBeginGame;
      if (GetApp()->chooser) chooserSeenInBeginGame = true;
    };
    watch.Install();
    PressAt(window, 90, 40);
    watch.Remove();
    cells = BoardCells();
    shown = ShownTiles();
    chooserAfter = GetApp()->chooser;
    windowAlive = IsWindow(window);
  });
  EXPECT_EQ(Run(script), 0);
  EXPECT_GT(readsInBeginGame, 0);
  EXPECT_FALSE(chooserSeenInBeginGame);
  EXPECT_EQ(chooserAfter, nullptr);
  EXPECT_FALSE(windowAlive);
  EXPECT_EQ(cells, kDealOfOnes);
  EXPECT_EQ(shown, kDealOfOnes);
}

// New Game shows "0 moves" at once; the game under the chooser stays playable; New Game
// while the chooser is open resets the count again and brings the same chooser forward; a
// New Game after it closed opens a new one though the class exists; and a closed chooser
// leaves no object behind.
TEST_F(Chooser, OpensOnceAtATimeAndAgainAfterClosing) {
  std::u16string navAtOpen, navAfterMove, navAgain;
  int32_t movesAfterMove = -1, movesAgain = -1;
  NewGame* first = nullptr;
  NewGame* again = nullptr;
  bool visibleAgain = false, foregroundAgain = false, secondWindowAlive = false;
  COLORREF secondBand = 0;
  size_t windowsBefore = 0, windowsAgain = 0;
  ObjectCounts beforeOpen, afterClose;
  handheld::HeadlessScript script;
  script.Call([&] {
    beforeOpen = CountObjects();
    SendCommand(kCommandNewGame);
    first = GetApp()->chooser;
    navAtOpen = NavBarText();
  });
  // Tile 14 into the blank, below the chooser.
  script.Drag(CellX(14), CellY(14), CellX(14) + 50, CellY(14), 5).Release(CellX(14) + 50, CellY(14));
  script.Call([&] {
    navAfterMove = NavBarText();
    movesAfterMove = GetApp()->moveCount;
    ShowWindow(first->window, SW_HIDE);
    windowsBefore = CountObjects().windows;
    SendCommand(kCommandNewGame);
    again = GetApp()->chooser;
    windowsAgain = CountObjects().windows;
    navAgain = NavBarText();
    movesAgain = GetApp()->moveCount;
    visibleAgain = IsWindowVisible(first->window);
    foregroundAgain = GetForegroundWindow() == first->window;
    PressAt(first->window, 90, 40);
    afterClose = CountObjects();
    SendCommand(kCommandNewGame);
  });
  script.Call([&] {
    NewGame* second = GetApp()->chooser;
    ASSERT_NE(second, nullptr);
    secondWindowAlive = IsWindow(second->window) && IsWindowVisible(second->window);
    const POINT o = ClientOrigin(second->window);
    secondBand = handheld::ScreenPixel(o.x + 100, o.y + 10);
  });
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(navAtOpen, u"0 moves");
  EXPECT_EQ(navAfterMove, u"1 moves");
  EXPECT_EQ(movesAfterMove, 1);
  EXPECT_EQ(navAgain, u"0 moves");
  EXPECT_EQ(movesAgain, 0);
  EXPECT_EQ(again, first);
  EXPECT_EQ(windowsAgain, windowsBefore);
  EXPECT_TRUE(visibleAgain);
  EXPECT_TRUE(foregroundAgain);
  EXPECT_EQ(afterClose, beforeOpen) << "before " << handheld::testing::Describe(beforeOpen) << ", after "
                                    << handheld::testing::Describe(afterClose);
  EXPECT_TRUE(secondWindowAlive);
  EXPECT_EQ(secondBand, kGameOrange) << Rgb(secondBand);
}

// New Game while the chooser's selection dialog runs resets the count and keeps the one
// chooser; the dialog closed without a choice leaves that chooser open and answering.
TEST_F(Chooser, NewGameDuringTheSelectionDialogKeepsTheOneChooser) {
  NewGame* first = nullptr;
  NewGame* during = nullptr;
  NewGame* after = nullptr;
  bool dialogOpen = false, selectionRunning = false;
  int32_t movesDuring = -1;
  std::u16string navAfter;
  size_t windowsBefore = 0, windowsDuring = 0;
  handheld::HeadlessScript script;
  script.Call([&] {
    SendCommand(kCommandNewGame);
    first = GetApp()->chooser;
  });
  script.Drag(CellX(14), CellY(14), CellX(14) + 50, CellY(14), 5).Release(CellX(14) + 50, CellY(14));
  // "Custom picture" on the screen, over the board just played: the dialog's loop takes
  // the next actions.
  script.Tap(31 + 90, 91 + 80);
  script.Call([&] {
    dialogOpen = FindWindowW(u"Dialog", nullptr) != nullptr;
    selectionRunning = GetApp()->selectPicture != nullptr;
    windowsBefore = CountObjects().windows;
    SendCommand(kCommandNewGame);
    windowsDuring = CountObjects().windows;
    during = GetApp()->chooser;
    movesDuring = GetApp()->moveCount;
  });
  script.Tap(testsupport::kNavOkX, testsupport::kNavOkY);
  script.Call([&] {
    after = GetApp()->chooser;
    navAfter = NavBarText();
  });
  EXPECT_EQ(Run(script), 0);
  EXPECT_TRUE(dialogOpen);
  EXPECT_TRUE(selectionRunning);
  EXPECT_EQ(during, first);
  EXPECT_EQ(windowsDuring, windowsBefore);
  EXPECT_EQ(movesDuring, 0);
  EXPECT_EQ(navAfter, u"0 moves");
  EXPECT_EQ(after, first) << "nothing chosen: the chooser stays open";
}

// New Game from the menu, then the board played under the chooser: whole moves beside it
// and under its edge, and a tap on a tile that cannot move. The chooser stays drawn over
// the board, pixel for pixel, and above the main window, which takes the foreground and
// the navigation bar; the moves count from 0; and a caption tap afterwards starts the game
// without resetting the count again.
TEST_F(Chooser, TheBoardIsPlayedUnderTheChooserWhichStaysOverIt) {
  constexpr RECT kChooserOnScreen{30, 90, 210, 210};
  struct Stroke {
    const char* what;
    int x1, y1, x2, y2;  // a tap when both ends are the same
    int moves;
    std::vector<int> cells;  // the board after it
  };
  // The solved deal, blank in cell 15. Cell 11 lies partly under the chooser.
  const std::vector<int> solved = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const std::vector<int> elevenDown = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 12, 13, 14, 11};
  const std::vector<int> fourteenRight = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14};
  const Stroke strokes[] = {
      {"tile 11 down, from beside the chooser", 225, 200, 225, 245, 1, elevenDown},
      {"a tap on tile 0, which cannot move", 15, 40, 15, 40, 1, elevenDown},
      {"tile 11 back up", 225, 265, 225, 220, 2, solved},
      {"tile 14 right, below the chooser", 150, 260, 200, 260, 3, fourteenRight},
      {"a tap on tile 0 again", 15, 40, 15, 40, 3, fourteenRight},
  };
  std::vector<COLORREF> chooserPixels;
  std::vector<std::string> problems;
  NewGame* opened = nullptr;
  bool started = false;
  int32_t movesAfterStart = -1;
  std::u16string navAfterStart;
  const auto chooserShot = [&] {
    std::vector<COLORREF> pixels;
    for (int y = kChooserOnScreen.top; y < kChooserOnScreen.bottom; ++y)
      for (int x = kChooserOnScreen.left; x < kChooserOnScreen.right; ++x)
        pixels.push_back(handheld::ScreenPixel(x, y));
    return pixels;
  };
  handheld::HeadlessScript script;
  script.Tap(20, 307).Tap(30, 264);  // Game, New Game
  script.Call([&] {
    opened = GetApp()->chooser;
    ASSERT_NE(opened, nullptr);
    chooserPixels = chooserShot();
  });
  for (const Stroke& s : strokes) {
    if (s.x1 == s.x2 && s.y1 == s.y2)
      script.Tap(s.x1, s.y1);
    else
      script.Drag(s.x1, s.y1, s.x2, s.y2, 5);
    script.Call([&, s] {
      const auto problem = [&](const std::string& what) { problems.push_back(std::string(s.what) + ": " + what); };
      if (GetApp()->chooser != opened) problem("the chooser changed");
      if (GetApp()->moveCount != s.moves) problem("count " + std::to_string(GetApp()->moveCount));
      if (NavBarText() != std::u16string(1, char16_t(u'0' + s.moves)) + u" moves") problem("the bar's text");
      if (BoardCells() != s.cells) problem("the cells");
      if (GetForegroundWindow() != GetApp()->mainWindow) problem("the main window is not the foreground");
      const std::vector<HWND> order = handheld::user::TopLevelWindows();
      const auto at = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
      if (at(opened->window) > at(GetApp()->mainWindow)) problem("the chooser is below the main window");
      if (chooserShot() != chooserPixels) problem("the chooser's pixels changed");
    });
  }
  script.Tap(31 + 90, 91 + 40);  // "Standart picture"
  script.Call([&] {
    started = GetApp()->chooser == nullptr && GetApp()->board && GetApp()->board->ready;
    movesAfterStart = GetApp()->moveCount;
    navAfterStart = NavBarText();
  });
  EXPECT_EQ(Run(script), 0);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_TRUE(started) << "the caption did not start the game";
  EXPECT_EQ(movesAfterStart, 3);
  EXPECT_EQ(navAfterStart, u"3 moves");
}

TEST_F(Chooser, WithoutMemoryNothingOpensButTheCountIsReset) {
  std::u16string nav;
  int32_t moves = -1;
  bool opened = true;
  size_t windowsBefore = 0, windowsAfter = 0;
  handheld::HeadlessScript script;
  script.Drag(CellX(14), CellY(14), CellX(14) + 50, CellY(14), 5).Release(CellX(14) + 50, CellY(14));
  script.Call([&] {
    windowsBefore = CountObjects().windows;
    handheld::testing::FailAllocation(0);
    SendCommand(kCommandNewGame);
    handheld::testing::FailAllocation(-1);
    windowsAfter = CountObjects().windows;
    opened = GetApp()->chooser != nullptr;
    nav = NavBarText();
    moves = GetApp()->moveCount;
  });
  EXPECT_EQ(Run(script), 0);
  EXPECT_FALSE(opened);
  EXPECT_EQ(windowsAfter, windowsBefore);
  EXPECT_EQ(nav, u"0 moves");
  EXPECT_EQ(moves, 0);
}

// The menu's "New Game" entry reaches the chooser, and its captions answer the stylus as
// the player taps them on the screen.
TEST_F(Chooser, FromTheMenuToANewDeal) {
  constexpr int kGameButtonX = 20, kGameButtonY = 307, kEntryX = 30, kNewGameEntryY = 264;
  bool opened = false, closed = false;
  std::vector<int> shown;
  handheld::HeadlessScript script;
  script.Tap(kGameButtonX, kGameButtonY).Tap(kEntryX, kNewGameEntryY);
  script.Call([&] {
    opened = GetApp()->chooser != nullptr;
    handheld::testing::ForceRandValue(1);
  });
  // "Standart picture" on the screen: the chooser's client origin is (31, 91).
  script.Tap(31 + 90, 91 + 40);
  script.Call([&] {
    closed = GetApp()->chooser == nullptr;
    shown = ShownTiles();
  });
  EXPECT_EQ(Run(script), 0);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(closed);
  EXPECT_EQ(shown, kDealOfOnes);
}

// A tap on "Standart picture" deals the new game on its press, and its release then reaches
// the board, which has seen no press of its own since. Whatever the stroke before it (a
// committed move keeps its selection and its offsets), the new board is as dealt: the
// release moves nothing, counts nothing and plays no click.
TEST_F(Chooser, StandardPictureShowsTheDealWhateverTheStrokeBefore) {
  struct Stroke {
    int x1, y1, x2, y2;  // a tap when both ends are the same
  };
  struct Case {
    const char* what;
    std::vector<Stroke> strokes;
  };
  // Every deal is the solved order, blank in cell 15: tile 14 beside it on the left and
  // tile 11 above it.
  const Case cases[] = {
      {"tile 14 right", {{CellX(14), CellY(14), CellX(14) + 50, CellY(14)}}},
      {"tile 11 down", {{CellX(11), CellY(11), CellX(11), CellY(11) + 50}}},
      {"tile 14 right and back",
       {{CellX(14), CellY(14), CellX(14) + 50, CellY(14)}, {CellX(15), CellY(15), CellX(15) - 50, CellY(15)}}},
      {"a snap back", {{CellX(14), CellY(14), CellX(14), CellY(14)}}},
      {"no stroke", {}},
  };
  const std::vector<int> solved = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (const Case& c : cases) {
    *GetApp() = App{};
    std::vector<int> cells, shown;
    std::u16string nav;
    int32_t moves = -1;
    size_t clicksBefore = 0, clicksAfter = 0;
    handheld::HeadlessScript script;
    for (const Stroke& s : c.strokes) {
      if (s.x1 == s.x2 && s.y1 == s.y2)
        script.Tap(s.x1, s.y1);
      else
        script.Drag(s.x1, s.y1, s.x2, s.y2, 5);
    }
    script.Tap(20, 307).Tap(30, 264);  // Game, New Game
    script.Call([&] { clicksBefore = testsupport::Clicks(); });
    script.Tap(31 + 90, 91 + 40);  // "Standart picture"
    script.Call([&] {
      cells = BoardCells();
      shown = ShownTiles();
      nav = NavBarText();
      moves = GetApp()->moveCount;
      clicksAfter = testsupport::Clicks();
    });
    EXPECT_EQ(Run(script), 0) << c.what;
    EXPECT_EQ(cells, solved) << c.what;
    EXPECT_EQ(shown, solved) << c.what;
    EXPECT_EQ(nav, u"0 moves") << c.what;
    EXPECT_EQ(moves, 0) << c.what;
    EXPECT_EQ(clicksAfter, clicksBefore) << c.what;
  }
}

}  // namespace
