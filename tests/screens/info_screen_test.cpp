// The information screens, run in the whole game on the headless device. A screen is
// modal: the script's next actions run inside its loop, until a tap on OK ends it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "board/ecran.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"
#include "screens/info_screen.h"
#include "support/game_run.h"

namespace {

using handheld::testing::CountObjects;
using testsupport::kNavOkX;
using testsupport::kNavOkY;
using testsupport::Rgb;
using testsupport::ScreenCount;
using testsupport::ScreenMismatches;

const std::vector<int> kSolved = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const std::vector<int> kDealOfOnes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};

HWND OpenScreen() { return FindWindowW(u"Dialog", nullptr); }

std::u16string WindowText(HWND window) {
  WCHAR text[64] = {};
  GetWindowTextW(window, text, 64);
  return text;
}

// What the open screen shows, judged from the screen alone.
struct Seen {
  bool open = false;
  std::u16string title;
  InfoScreenKind kind = InfoScreenKind::None;
  bool background = false;  // the white strips and the orange panel, where nothing else is drawn
};

// Whether the screen shows the bitmap resource 1:1 at (x, y).
bool ShowsBitmap(WORD resource, int x, int y, int width, int height) {
  HBITMAP bitmap = LoadBitmapW(GetApp()->instance, MAKEINTRESOURCE(resource));
  const bool shown = ScreenMismatches(x, y, testsupport::BitmapPixels(bitmap, width, height), width, height) == 0;
  DeleteObject(bitmap);
  return shown;
}

Seen SeeScreen() {
  Seen seen;
  HWND dialog = OpenScreen();
  if (!dialog) return seen;
  seen.open = true;
  seen.title = WindowText(dialog);
  const POINT o = testsupport::ClientOrigin(dialog);
  if (testsupport::ShownTiles(o.y) == kSolved)
    seen.kind = InfoScreenKind::Original;
  else if (ShowsBitmap(kAboutTitleBitmap, o.x + 30, o.y + 20, 200, 20))
    seen.kind = InfoScreenKind::About;
  else if (ShowsBitmap(kLogoBitmap, o.x, o.y + 236, 144, 32))
    seen.kind = InfoScreenKind::Help;
  const RECT panel = {o.x + 20, o.y, o.x + 240, o.y + 255};
  const RECT leftStrip = {o.x, o.y, o.x + 20, o.y + 268};
  const RECT bottomStrip = {o.x + 20, o.y + 255, o.x + 240, o.y + 268};
  seen.background = ScreenCount(panel, kGameOrange) == 220 * 255 && ScreenCount(leftStrip, kGameWhite) == 20 * 268 &&
                    ScreenCount(bottomStrip, kGameWhite) == 220 * 13;
  return seen;
}

class InfoScreen : public testsupport::GameRunTest {};

// The window text decides the screen, compared case-sensitively and read back into 20
// characters; OK ends each of them.
TEST_F(InfoScreen, TheTitleDecidesWhatIsPainted) {
  struct TitleCase {
    std::u16string title;
    InfoScreenKind want;
  };
  const std::vector<TitleCase> cases = {
      {u"Help", InfoScreenKind::Help},
      {u"About", InfoScreenKind::About},
      {u"Original", InfoScreenKind::Original},
      {u"help", InfoScreenKind::None},
      {u"View original", InfoScreenKind::None},
      {u"", InfoScreenKind::None},
      {u"Original and more xx", InfoScreenKind::None},  // 20 characters
  };
  std::vector<Seen> seen(cases.size());
  std::vector<bool> returned(cases.size(), false);
  handheld::HeadlessScript script;
  for (size_t i = 0; i < cases.size(); ++i) {
    script.Call([&, i] {
      ShowInfoScreen(GetApp()->instance, cases[i].title.c_str(), 0, 0);
      returned[i] = true;
    });
    script.Call([&, i] { seen[i] = SeeScreen(); });
    script.Tap(kNavOkX, kNavOkY);
  }
  EXPECT_EQ(Run(script), 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string name(cases[i].title.begin(), cases[i].title.end());
    EXPECT_TRUE(seen[i].open) << '"' << name << '"';
    EXPECT_EQ(int(seen[i].kind), int(cases[i].want)) << '"' << name << '"';
    if (cases[i].want == InfoScreenKind::None) {
      EXPECT_TRUE(seen[i].background) << '"' << name << '"';
    }
    EXPECT_TRUE(returned[i]) << '"' << name << "\" did not end with OK";
  }
  EXPECT_EQ(seen[6].title, u"Original and more xx");
}

// The menus open the three screens by their titles; "View original" opens "Original".
TEST_F(InfoScreen, MenuCommandsOpenTheThreeScreens) {
  struct MenuCase {
    int buttonX, entryX, entryY;
    std::u16string title;
    InfoScreenKind kind;
  };
  const std::vector<MenuCase> cases = {
      {65, 75, 264, u"Help", InfoScreenKind::Help},
      {65, 75, 284, u"About", InfoScreenKind::About},
      {20, 30, 284, u"Original", InfoScreenKind::Original},
  };
  std::vector<Seen> seen(cases.size());
  handheld::HeadlessScript script;
  for (size_t i = 0; i < cases.size(); ++i) {
    script.Tap(cases[i].buttonX, 307).Tap(cases[i].entryX, cases[i].entryY);
    script.Call([&, i] { seen[i] = SeeScreen(); });
    script.Tap(kNavOkX, kNavOkY);
  }
  EXPECT_EQ(Run(script), 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(seen[i].open) << i;
    EXPECT_EQ(seen[i].title, cases[i].title) << i;
    EXPECT_EQ(int(seen[i].kind), int(cases[i].kind)) << i;
  }
}

// The screen's style comes from the template, its size from the shell: the client area
// is the 240 x 268 between the bars, and the owner is disabled while it runs.
TEST_F(InfoScreen, OpensModallyBetweenTheBars) {
  DWORD style = 0;
  RECT client{};
  POINT origin{};
  bool ownerEnabled = true, ownerEnabledAfter = false;
  handheld::HeadlessScript script;
  script.Call([&] {
    SendCommand(kCommandHelp);
    ownerEnabledAfter = IsWindowEnabled(GetApp()->mainWindow);
  });
  script.Call([&] {
    HWND dialog = OpenScreen();
    style = DWORD(GetWindowLongW(dialog, GWL_STYLE));
    GetClientRect(dialog, &client);
    origin = testsupport::ClientOrigin(dialog);
    ownerEnabled = IsWindowEnabled(GetApp()->mainWindow);
  });
  script.Tap(kNavOkX, kNavOkY);
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(style & (WS_POPUP | WS_BORDER), DWORD(WS_POPUP | WS_BORDER));
  EXPECT_EQ(client.right - client.left, 240);
  EXPECT_EQ(client.bottom - client.top, 268);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 26);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(ownerEnabledAfter);
}

// The six bitmaps live exactly as long as the screen: OK deletes them, a screen opened
// again loads them again, and a screen that ends without OK (its window destroyed under
// it, or the device shutting down) releases them too.
TEST_F(InfoScreen, TheSixBitmapsLiveAsLongAsTheScreen) {
  size_t before = 0, duringHelp = 0, afterOk = 0, duringAbout = 0, afterDestroy = 0, duringOriginal = 0;
  handheld::HeadlessScript script;
  script.Call([&] {
    before = CountObjects().bitmaps;
    SendCommand(kCommandHelp);
    afterOk = CountObjects().bitmaps;
  });
  script.Call([&] { duringHelp = CountObjects().bitmaps; });
  script.Tap(kNavOkX, kNavOkY);
  script.Call([&] {
    SendCommand(kCommandAbout);
    afterDestroy = CountObjects().bitmaps;
  });
  script.Call([&] { duringAbout = CountObjects().bitmaps; });
  script.Call([&] { DestroyWindow(OpenScreen()); });
  script.Call([&] { SendCommand(kCommandViewOriginal); });
  script.Call([&] { duringOriginal = CountObjects().bitmaps; });
  // The script ends here, with the screen open.
  EXPECT_EQ(Run(script), 0);
  const size_t afterShutdown = CountObjects().bitmaps;
  EXPECT_EQ(duringHelp, before + 6);
  EXPECT_EQ(afterOk, before);
  EXPECT_EQ(duringAbout, before + 6);
  EXPECT_EQ(afterDestroy, before);
  EXPECT_EQ(duringOriginal, before + 6);
  EXPECT_EQ(afterShutdown, before);
}

// The device's close request means leaving the program: with a screen open it reaches the
// main window, whose exit sequence takes the screen down with it. The screen's bitmaps go
// too: the exit screen then holds as many bitmaps as after a plain Exit.
TEST_F(InfoScreen, ACloseRequestLeavesTheProgramFromAnOpenScreen) {
  size_t plainExit = 0, exitFromScreen = 0;
  bool screenGone = false, exitScreenShown = false, ranOn = false;
  {
    handheld::HeadlessScript script;
    script.Call([] { PostMessageW(GetApp()->mainWindow, WM_COMMAND, kCommandExit, 0); });
    script.Call([&] { plainExit = CountObjects().bitmaps; });
    script.Tap(kNavOkX, kNavOkY);
    EXPECT_EQ(Run(script), 0);
  }
  handheld::HeadlessScript script;
  script.Call([&] { SendCommand(kCommandAbout); });
  script.Close();
  script.Call([&] {
    exitFromScreen = CountObjects().bitmaps;
    screenGone = OpenScreen() == nullptr;
    exitScreenShown = FindWindowW(u"ReklamaWndClass", nullptr) != nullptr;
  });
  script.Tap(kNavOkX, kNavOkY);
  script.Call([&] { ranOn = true; });
  EXPECT_EQ(Run(script), 0);
  EXPECT_TRUE(screenGone);
  EXPECT_TRUE(exitScreenShown);
  EXPECT_EQ(exitFromScreen, plainExit);
  EXPECT_FALSE(ranOn) << "the program went on after the exit screen";
}

// View original shows the board's tiles in solved order whatever the deal, with the black
// blank at the bottom right.
TEST_F(InfoScreen, ViewOriginalShowsTheSolvedOrderAfterANewDeal) {
  std::vector<int> cells, shown;
  handheld::HeadlessScript script;
  script.Call([&] {
    handheld::testing::ForceRandValue(1);
    StartGame(GetApp(), kStartStandard);
    handheld::testing::ForceRandValue(0);
    cells = std::vector<int>(GetApp()->board->cells, GetApp()->board->cells + kCellCount);
    SendCommand(kCommandViewOriginal);
  });
  script.Call([&] { shown = testsupport::ShownTiles(testsupport::ClientOrigin(OpenScreen()).y); });
  script.Tap(kNavOkX, kNavOkY);
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(cells, kDealOfOnes);
  EXPECT_EQ(shown, kSolved);
}

// A screen that is already open is brought to the front instead of opening twice; once it
// has closed, the same title opens a new one.
TEST_F(InfoScreen, AnOpenScreenIsBroughtToTheFront) {
  bool returnedAtOnce = false, visibleAgain = false, foregroundAgain = false, reopened = false;
  size_t windowsBefore = 0, windowsAfter = 0;
  HWND first = nullptr;
  handheld::HeadlessScript script;
  script.Call([&] { SendCommand(kCommandHelp); });
  script.Call([&] {
    first = OpenScreen();
    ShowWindow(first, SW_HIDE);
    windowsBefore = CountObjects().windows;
    ShowInfoScreen(GetApp()->instance, u"Help", 0, 0);
    returnedAtOnce = true;
    windowsAfter = CountObjects().windows;
    visibleAgain = IsWindowVisible(first);
    foregroundAgain = GetForegroundWindow() == first;
  });
  script.Tap(kNavOkX, kNavOkY);
  script.Call([&] { SendCommand(kCommandHelp); });
  script.Call([&] { reopened = OpenScreen() != nullptr && OpenScreen() != first; });
  script.Tap(kNavOkX, kNavOkY);
  EXPECT_EQ(Run(script), 0);
  EXPECT_TRUE(returnedAtOnce);
  EXPECT_EQ(windowsAfter, windowsBefore);
  EXPECT_TRUE(visibleAgain);
  EXPECT_TRUE(foregroundAgain);
  EXPECT_TRUE(reopened);
}

TEST_F(InfoScreen, WithoutMemoryForTheTemplateNothingIsShown) {
  bool shown = true;
  handheld::testing::ObjectCounts before, after;
  handheld::HeadlessScript script;
  script.Call([&] {
    before = CountObjects();
    handheld::testing::FailAllocation(0);
    SendCommand(kCommandAbout);
    handheld::testing::FailAllocation(-1);
    after = CountObjects();
    shown = OpenScreen() != nullptr;
  });
  EXPECT_EQ(Run(script), 0);
  EXPECT_FALSE(shown);
  EXPECT_EQ(after, before) << handheld::testing::Describe(before) << " / " << handheld::testing::Describe(after);
}

// The About screen copies its five captions and the logo 1:1 and writes the web address in
// white inside its rectangle; the Help screen writes its text in white on the panel.
TEST_F(InfoScreen, AboutAndHelpDrawTheirImagesAndText) {
  struct Placed {
    WORD bitmap;
    int x, y, width, height;
  };
  const Placed about[] = {{117, 30, 20, 200, 20},  {114, 30, 60, 200, 20},  {118, 30, 100, 200, 20},
                          {115, 30, 140, 200, 20}, {116, 30, 180, 200, 20}, {111, 0, 236, 144, 32}};
  std::vector<int> mismatches;
  int webWhite = -1, whiteAboveWeb = -1, helpLogoMismatches = -1, helpWhite = -1, helpWhiteOutside = -1;
  handheld::HeadlessScript script;
  script.Call([&] { SendCommand(kCommandAbout); });
  script.Call([&] {
    const POINT o = testsupport::ClientOrigin(OpenScreen());
    for (const Placed& p : about) {
      HBITMAP bitmap = LoadBitmapW(GetApp()->instance, MAKEINTRESOURCE(p.bitmap));
      mismatches.push_back(ScreenMismatches(o.x + p.x, o.y + p.y, testsupport::BitmapPixels(bitmap, p.width, p.height),
                                            p.width, p.height));
      DeleteObject(bitmap);
    }
    webWhite = ScreenCount(RECT{o.x + 50, o.y + 210, o.x + 210, o.y + 225}, kGameWhite);
    whiteAboveWeb = ScreenCount(RECT{o.x + 20, o.y + 200, o.x + 240, o.y + 210}, kGameWhite);
  });
  script.Tap(kNavOkX, kNavOkY);
  script.Call([&] { SendCommand(kCommandHelp); });
  script.Call([&] {
    const POINT o = testsupport::ClientOrigin(OpenScreen());
    HBITMAP logo = LoadBitmapW(GetApp()->instance, MAKEINTRESOURCE(111));
    helpLogoMismatches = ScreenMismatches(o.x, o.y + 236, testsupport::BitmapPixels(logo, 144, 32), 144, 32);
    DeleteObject(logo);
    helpWhite = ScreenCount(RECT{o.x + 20, o.y, o.x + 240, o.y + 236}, kGameWhite);
    helpWhiteOutside = 20 * 236 - ScreenCount(RECT{o.x, o.y, o.x + 20, o.y + 236}, kGameWhite);
  });
  script.Tap(kNavOkX, kNavOkY);
  EXPECT_EQ(Run(script), 0);
  ASSERT_EQ(mismatches.size(), std::size(about));
  for (size_t i = 0; i < mismatches.size(); ++i) EXPECT_EQ(mismatches[i], 0) << "bitmap " << about[i].bitmap;
  EXPECT_GT(webWhite, 100) << "the web address";
  EXPECT_EQ(whiteAboveWeb, 0);
  EXPECT_EQ(helpLogoMismatches, 0);
  EXPECT_GT(helpWhite, 500) << "the help text";
  EXPECT_EQ(helpWhiteOutside, 0) << "the white strip stays plain";
}

TEST(InfoScreenText, WebAddressIsTheMakersOwn) {
  EXPECT_EQ(std::u16string(kMakerWebAddress).size(), size_t(kMakerWebAddressLength));
  std::FILE* f = std::fopen(TESS_SOURCE_DIR "/tools/resgen/assets/web_address.txt", "rb");
  ASSERT_NE(f, nullptr);
  char line[64] = {};
  const size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  std::string text(line, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  EXPECT_EQ(std::u16string(text.begin(), text.end()), std::u16string(kMakerWebAddress));
}

}  // namespace
