// The device's close request (the desktop window's close button) from every state of the
// game: the program leaves through its own exit sequence, the exit screen shows, a second
// close (or its OK) ends the run with exit code 0, and nothing hangs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/resources.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"
#include "newgame/newgame.h"
#include "newgame/select_picture.h"
#include "picture/picture.h"
#include "shell/shellwin.h"
#include "support/canvas.h"
#include "support/device_root.h"
#include "support/pictures.h"
#include "user/wm.h"

namespace {

using testsupport::DeviceFolder;
using testsupport::MakeBmp;

constexpr int kNavOkX = 219, kNavOkY = 13;
constexpr int kGameButtonX = 20, kGameButtonY = 307;
constexpr int kScreenTop = SHELL_NAVBAR_HEIGHT;
constexpr int kPromoWidth = 240, kPromoHeight = 268;

// How the run ended, seen from inside WinMain's caller.
struct Ending {
  bool returned = false;
  int result = -1;
  bool byShutdown = false;  // the device ended it because the script ran out
};
Ending g_ending;

int WINAPI WatchedWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
  g_ending.result = WinMain(instance, previous, commandLine, showCommand);
  g_ending.returned = true;
  g_ending.byShutdown = handheld::user::ShuttingDown();
  return g_ending.result;
}

// The exit screen's picture as the screen must show it: resource 119 decoded 1:1.
std::vector<COLORREF> PromoPixels() {
  std::vector<COLORREF> pixels;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, kPromoWidth, kPromoHeight);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  {
    Picture picture;
    if (picture.LoadFromResource(dc, MAKEINTRESOURCE(119), u"IMAGE", GetApp()->instance))
      picture.Draw(dc, 0, 0, kPromoWidth, kPromoHeight);
  }
  for (int y = 0; y < kPromoHeight; ++y)
    for (int x = 0; x < kPromoWidth; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

// What the program shows after the first close.
struct ExitSeen {
  bool exitScreen = false;  // the exit screen's window is there
  bool mainGone = false;
  bool boardGone = false;
  int promoMismatches = -1;  // screen pixels below the navigation bar that differ from the picture
  std::u16string navText;
};

ExitSeen SeeExit() {
  ExitSeen seen;
  seen.exitScreen = FindWindowW(u"ReklamaWndClass", u"Lanternworks Presents:") != nullptr;
  seen.mainGone = !IsWindow(GetApp()->mainWindow);
  seen.boardGone = GetApp()->board == nullptr;
  const std::vector<COLORREF> promo = PromoPixels();
  seen.promoMismatches = 0;
  for (int y = 0; y < kPromoHeight; ++y)
    for (int x = 0; x < kPromoWidth; ++x)
      if (handheld::ScreenPixel(x, kScreenTop + y) != promo[size_t(y) * kPromoWidth + x]) ++seen.promoMismatches;
  seen.navText = handheld::shell::CurrentNavBarView().text;
  return seen;
}

class ClosingRun : public ::testing::Test {
 protected:
  void SetUp() override {
    *GetApp() = App{};
    g_ending = Ending{};
    device_.WriteFile("Pictures/cells.bmp", MakeBmp(4, 4, [](int x, int y) { return RGB(x * 60, y * 60, 90); }));
    handheld::testing::ForceRandValue(0);
    options_.rootDir = device_.host();
  }
  void TearDown() override {
    handheld::testing::ClearForcedRand();
    *GetApp() = App{};
  }
  int Run(const handheld::HeadlessScript& script) {
    return handheld::RunHeadless(WatchedWinMain, TessarineResources(), options_, script.Actions());
  }

  DeviceFolder device_;
  handheld::HeadlessOptions options_;
};

void Post(WORD command) { PostMessageW(GetApp()->mainWindow, WM_COMMAND, command, 0); }

// A state of the game, reached by script actions, and a check that the program is in it.
struct GameState {
  const char* name;
  std::function<void(handheld::HeadlessScript&)> reach;
  std::function<bool()> isIn;
};

std::vector<GameState> States() {
  // The chooser's client area starts inside its one-pixel border.
  static constexpr int customX = kChooserX + 1 + (kCustomCaptionRect.left + kCustomCaptionRect.right) / 2;
  static constexpr int customY = kChooserY + 1 + (kCustomCaptionRect.top + kCustomCaptionRect.bottom) / 2;
  return {
      {"during play", [](handheld::HeadlessScript&) {}, [] { return IsWindow(GetApp()->mainWindow) != FALSE; }},
      {"with the Game popup open", [](handheld::HeadlessScript& s) { s.Tap(kGameButtonX, kGameButtonY); },
       [] { return handheld::shell::ActivePopupWindow() != nullptr; }},
      {"with the chooser open", [](handheld::HeadlessScript& s) { s.Call([] { Post(kCommandNewGame); }); },
       [] { return GetApp()->chooser != nullptr && IsWindow(GetApp()->chooser->window); }},
      {"with the Help screen open", [](handheld::HeadlessScript& s) { s.Call([] { Post(kCommandHelp); }); },
       [] { return FindWindowW(u"Dialog", u"Help") != nullptr; }},
      {"with the selection dialog open",
       [](handheld::HeadlessScript& s) {
         s.Call([] { Post(kCommandNewGame); });
         s.Tap(customX, customY);
       },
       [] { return GetApp()->selectPicture != nullptr && IsWindow(GetApp()->selectPicture->dialog); }},
      // The exit sequence destroys the board while the dialog still runs; the chosen picture
      // must then begin no game on the board that is gone.
      {"with the selection dialog open and a picture chosen",
       [](handheld::HeadlessScript& s) {
         s.Call([] { Post(kCommandNewGame); });
         s.Tap(customX, customY);
         s.Call([] {
           if (SelectPicture* record = GetApp()->selectPicture)
             SelectPicture::ShowPicture(record, u"\\Pictures\\cells.bmp");
         });
       },
       [] {
         const SelectPicture* record = GetApp()->selectPicture;
         return record != nullptr && IsWindow(record->dialog) && record->chosenPath[0] != 0;
       }},
  };
}

TEST_F(ClosingRun, ACloseFromEveryStateShowsTheExitScreenAndASecondCloseEndsTheRun) {
  for (const GameState& state : States()) {
    SCOPED_TRACE(state.name);
    TearDown();
    SetUp();
    bool inState = false, ranOn = false;
    ExitSeen seen;
    handheld::HeadlessScript script;
    state.reach(script);
    script.Call([&] { inState = state.isIn(); });
    script.Close();
    script.Call([&] { seen = SeeExit(); });
    script.Close();
    script.Call([&] { ranOn = true; });
    EXPECT_EQ(Run(script), 0);
    EXPECT_TRUE(inState) << "the script did not reach the state";
    EXPECT_TRUE(seen.exitScreen);
    EXPECT_TRUE(seen.mainGone);
    EXPECT_TRUE(seen.boardGone);
    EXPECT_EQ(seen.promoMismatches, 0) << "the screen does not show the exit picture";
    EXPECT_EQ(seen.navText, u"Lanternworks Presents:");
    EXPECT_TRUE(g_ending.returned);
    EXPECT_EQ(g_ending.result, 0);
    EXPECT_FALSE(g_ending.byShutdown) << "WinMain returned because the script ran out, not because of the closes";
    EXPECT_FALSE(ranOn) << "the program went on waiting after the second close";
  }
}

// The exit screen's own ways out: OK after a close, and a close after Exit.
TEST_F(ClosingRun, TheExitScreenEndsOnItsOkOrOnAClose) {
  struct Way {
    const char* name;
    std::function<void(handheld::HeadlessScript&)> toExitScreen;
    std::function<void(handheld::HeadlessScript&)> end;
  };
  const std::vector<Way> ways = {
      {"a close, then OK", [](handheld::HeadlessScript& s) { s.Close(); },
       [](handheld::HeadlessScript& s) { s.Tap(kNavOkX, kNavOkY); }},
      {"Exit, then a close", [](handheld::HeadlessScript& s) { s.Call([] { Post(kCommandExit); }); },
       [](handheld::HeadlessScript& s) { s.Close(); }},
      {"Exit from the chooser's state, then a close",
       [](handheld::HeadlessScript& s) {
         s.Call([] { Post(kCommandNewGame); });
         s.Call([] { Post(kCommandExit); });
       },
       [](handheld::HeadlessScript& s) { s.Close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TearDown();
    SetUp();
    bool ranOn = false;
    ExitSeen seen;
    handheld::HeadlessScript script;
    way.toExitScreen(script);
    script.Call([&] { seen = SeeExit(); });
    way.end(script);
    script.Call([&] { ranOn = true; });
    EXPECT_EQ(Run(script), 0);
    EXPECT_TRUE(seen.exitScreen);
    EXPECT_EQ(seen.promoMismatches, 0);
    EXPECT_TRUE(g_ending.returned);
    EXPECT_EQ(g_ending.result, 0);
    EXPECT_FALSE(g_ending.byShutdown);
    EXPECT_FALSE(ranOn);
  }
}

// Closes that arrive one after another, before the program has drawn anything between
// them, still end the run through the exit sequence.
TEST_F(ClosingRun, CloseRequestsInARowEndTheRun) {
  bool ranOn = false;
  handheld::HeadlessScript script;
  script.Close().Close().Close();
  script.Call([&] { ranOn = true; });
  EXPECT_EQ(Run(script), 0);
  EXPECT_TRUE(g_ending.returned);
  EXPECT_FALSE(g_ending.byShutdown);
  EXPECT_FALSE(ranOn);
}

}  // namespace
