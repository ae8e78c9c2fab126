// The exit advertisement screen, run at the end of the whole game on the headless device.
// The screen polls for its own window's messages; the script's actions run while it waits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/resources.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"
#include "picture/picture.h"
#include "screens/reklama.h"
#include "support/canvas.h"
#include "support/device_root.h"
#include "support/game_run.h"
#include "support/pictures.h"

namespace {

using handheld::testing::CountObjects;
using testsupport::kNavOkX;
using testsupport::kNavOkY;

HWND ExitScreen() { return FindWindowW(u"ReklamaWndClass", nullptr); }

// The program's resources without the promotional picture.
class ResourcesWithoutPromo {
 public:
  ResourcesWithoutPromo() {
    const handheld::ResourceTable& all = TessarineResources();
    for (size_t i = 0; i < all.count; ++i) {
      const handheld::ResourceEntry& e = all.entries[i];
      const bool promo = e.typeName && std::u16string(e.typeName) == u"IMAGE" && e.nameId == kPromoImage;
      if (!promo) entries_.push_back(e);
    }
    table_ = {entries_.data(), entries_.size()};
  }
  const handheld::ResourceTable& table() const { return table_; }
  size_t removed() const { return TessarineResources().count - entries_.size(); }

 private:
  std::vector<handheld::ResourceEntry> entries_;
  handheld::ResourceTable table_{};
};

class ExitScreenRun : public testsupport::GameRunTest {
 protected:
  // The script up to the exit screen: the Exit command from the running game.
  static void Exit(handheld::HeadlessScript& script) {
    script.Call([] { PostMessageW(GetApp()->mainWindow, WM_COMMAND, kCommandExit, 0); });
  }
};

// OK in the navigation bar and a close request end the screen, and the program ends with
// exit code 0 without taking the rest of the script. Other commands and taps on the
// picture leave it waiting.
TEST_F(ExitScreenRun, OkAndCloseEndItOtherInputDoesNot) {
  using Act = std::function<void(handheld::HeadlessScript&)>;
  struct WayCase {
    const char* what;
    Act act;
    bool ends;
  };
  const std::vector<WayCase> cases = {
      {"OK in the navigation bar", [](auto& s) { s.Tap(kNavOkX, kNavOkY); }, true},
      {"a close request", [](auto& s) { s.Close(); }, true},
      {"a tap on the picture", [](auto& s) { s.Tap(120, 150); }, false},
      {"a drag over the picture", [](auto& s) { s.Drag(20, 60, 200, 250, 4); }, false},
      {"the cancel command", [](auto& s) { s.Call([] { PostMessageW(ExitScreen(), WM_COMMAND, IDCANCEL, 0); }); },
       false},
      {"another command", [](auto& s) { s.Call([] { PostMessageW(ExitScreen(), WM_COMMAND, kCommandExit, 0); }); },
       false},
  };
  for (const WayCase& c : cases) {
    bool shown = false, stillShown = false, ranOn = false;
    handheld::HeadlessScript script;
    Exit(script);
    script.Call([&] { shown = ExitScreen() != nullptr; });
    c.act(script);
    script.Call([&] {
      ranOn = true;
      stillShown = ExitScreen() != nullptr;
    });
    script.Tap(kNavOkX, kNavOkY);
    EXPECT_EQ(Run(script), 0) << c.what;
    EXPECT_TRUE(shown) << c.what;
    if (c.ends) {
      EXPECT_FALSE(ranOn) << c.what << ": the program went on after it";
    } else {
      EXPECT_TRUE(ranOn) << c.what;
      EXPECT_TRUE(stillShown) << c.what << " ended the screen";
    }
  }
}

// The window sits below the navigation bar with an OK button, and its client area shows the
// decoded picture 1:1, with no gray left from the fill underneath.
TEST_F(ExitScreenRun, ShowsThePictureBelowTheNavigationBar) {
  RECT rect{};
  DWORD exStyle = 0;
  std::u16string title;
  int mismatches = -1;
  handheld::HeadlessScript script;
  Exit(script);
  script.Call([&] {
    HWND window = ExitScreen();
    ASSERT_NE(window, nullptr);
    GetWindowRect(window, &rect);
    exStyle = DWORD(GetWindowLongW(window, GWL_EXSTYLE));
    WCHAR text[64] = {};
    GetWindowTextW(window, text, 64);
    title = text;
    testsupport::Canvas expected(kReklamaWidth, kReklamaHeight, RGB(1, 2, 3));
    Picture picture;
    ASSERT_EQ(
        picture.LoadFromResource(expected.dc(), MAKEINTRESOURCE(kPromoImage), kPromoImageType, GetApp()->instance), 1);
    picture.Draw(expected.dc(), 0, 0, kReklamaWidth, kReklamaHeight);
    mismatches = 0;
    for (int y = 0; y < kReklamaHeight; ++y)
      for (int x = 0; x < kReklamaWidth; ++x)
        if (handheld::ScreenPixel(x, 26 + y) != expected.At(x, y)) ++mismatches;
  });
  script.Tap(kNavOkX, kNavOkY);
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 26);
  EXPECT_EQ(rect.right, 240);
  EXPECT_EQ(rect.bottom, 294);
  EXPECT_EQ(exStyle & WS_EX_CAPTIONOKBTN, DWORD(WS_EX_CAPTIONOKBTN));
  EXPECT_EQ(title, u"Lanternworks Presents:");
  EXPECT_EQ(mismatches, 0);
}

// Without the picture nothing is shown, Run reports 0 and releases what it made, and the
// exit goes on to exit code 0 at once.
TEST_F(ExitScreenRun, WithoutThePictureTheExitGoesOn) {
  ResourcesWithoutPromo resources;
  ASSERT_EQ(resources.removed(), 1u);
  int result = -1;
  HWND window = reinterpret_cast<HWND>(1);
  handheld::testing::ObjectCounts before, after;
  bool ranOn = false;
  handheld::HeadlessScript script;
  script.Call([&] {
    Reklama record = {};
    record.instance = GetApp()->instance;
    before = CountObjects();
    result = Reklama::Run(&record);
    after = CountObjects();
    window = record.window;
  });
  Exit(script);
  script.Call([&] { ranOn = true; });
  EXPECT_EQ(Run(script, resources.table()), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(after, before) << handheld::testing::Describe(before) << " / " << handheld::testing::Describe(after);
  EXPECT_FALSE(ranOn) << "the exit waited for something";
}

// Without memory for its record the screen is skipped.
TEST_F(ExitScreenRun, WithoutMemoryForTheRecordTheScreenIsSkipped) {
  bool ranOn = false;
  handheld::HeadlessScript script;
  script.Call([] {
    PostMessageW(GetApp()->mainWindow, WM_COMMAND, kCommandExit, 0);
    // The board is freed first; the next allocation is the screen's record.
    handheld::testing::FailAllocation(0);
  });
  script.Call([&] { ranOn = true; });
  EXPECT_EQ(Run(script), 0);
  EXPECT_FALSE(ranOn);
}

// The done flag is cleared for every showing: a second exit in the same process waits
// for its own OK again, and each run leaves no memory block behind.
TEST_F(ExitScreenRun, EachShowingWaitsAgain) {
  const size_t blocksBefore = handheld::testing::LiveLocalAllocations();
  for (int run = 0; run < 2; ++run) {
    bool stillShown = false;
    handheld::HeadlessScript script;
    Exit(script);
    script.Tap(120, 150);
    script.Call([&] { stillShown = ExitScreen() != nullptr; });
    script.Tap(kNavOkX, kNavOkY);
    EXPECT_EQ(Run(script), 0);
    EXPECT_TRUE(stillShown) << "run " << run;
    EXPECT_EQ(handheld::testing::LiveLocalAllocations(), blocksBefore) << "run " << run;
  }
}

// The script running out while the screen waits (the device shutting down) ends the
// screen and the program, which releases everything as after OK.
TEST_F(ExitScreenRun, ADeviceShutdownEndsTheWait) {
  const size_t blocksBefore = handheld::testing::LiveLocalAllocations();
  bool shown = false;
  handheld::HeadlessScript script;
  Exit(script);
  script.Call([&] { shown = ExitScreen() != nullptr; });
  EXPECT_EQ(Run(script), 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(handheld::testing::LiveLocalAllocations(), blocksBefore);
  EXPECT_EQ(GetApp()->board, nullptr);
}

// A long wait on the device clock costs the host almost nothing: the poll asks the device
// once for each script action instead of spinning.
TEST_F(ExitScreenRun, ALongWaitPollsOncePerScriptStep) {
  constexpr int kWaits = 100;
  constexpr uint32_t kWaitMs = 60000;
  testsupport::WatchingDevice watch;
  DWORD tickStart = 0, tickEnd = 0;
  long polls = -1;
  bool shown = false;
  handheld::HeadlessScript script;
  Exit(script);
  script.Call([&] {
    shown = ExitScreen() != nullptr;
    tickStart = GetTickCount();
    watch.Install();
  });
  for (int i = 0; i < kWaits; ++i) script.Wait(kWaitMs);
  script.Call([&] {
    tickEnd = GetTickCount();
    polls = watch.waits;
    watch.Remove();
  });
  script.Tap(kNavOkX, kNavOkY);
  EXPECT_EQ(Run(script), 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(tickEnd - tickStart, DWORD(kWaits) * kWaitMs);
  EXPECT_LE(polls, kWaits + 1) << "device waits during " << kWaits << " script waits";
}

}  // namespace
