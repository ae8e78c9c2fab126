// The menu bar and its popups on the headless device: strokes and the commands they send
// to the parent, the popup's place and look, no input while the parent is disabled, the
// bar's end with its parent, and SHCreateMenuBar's argument checks.
#include <gtest/gtest.h>

#include <sstream>

#include "handheld/testing.h"
#include "program.h"
#include "shell/shellwin.h"

namespace shelltest {
namespace {

using handheld::HeadlessScript;
using handheld::shell::ActivePopupWindow;

// Turns the ids into one string, such as "[1 2]" or "[]", so that a failed comparison prints both
// whole lists.
std::string Str(const std::vector<UINT>& values) {
  std::string out = "[";
  for (UINT v : values) {
    if (out.size() > 1) out += ' ';
    out += std::to_string(v);
  }
  return out + "]";
}

// Strokes are kept as data and replayed into a script. Tap stands for a whole touch, while the
// other three spell out a drag step by step.
enum class Op { Tap, Press, Move, Release };
struct Touch {
  Op op;
  POINT at;
};

// One row: what the stylus does, which command ids must arrive in order, and whether a popup is
// still up once the last touch has been handled.
struct Stroke {
  const char* name;
  std::vector<Touch> touches;
  std::vector<UINT> commands;  // WM_COMMANDs the main window receives
  bool popupOpenAtEnd;
};

// Each row builds a new script and runs the test program from the start, then compares what the
// program recorded. A popup left open by one row therefore cannot affect the next.
TEST(MenuBar, StrokesAndTheirCommands) {
  const POINT game = MenuButtonCentre(0), help = MenuButtonCentre(1);
  const POINT exitEntry = PopupEntryCentre(0, 0), newGame = PopupEntryCentre(0, 1),
              viewOriginal = PopupEntryCentre(0, 2), helpEntry = PopupEntryCentre(1, 0), about = PopupEntryCentre(1, 1);
  // Three places outside the menus' entries: the board lies in the main window between 26 and 294,
  // emptyBar on the menu bar to the right of its buttons, and navBar in the strip above 26.
  const POINT board{120, 150}, emptyBar{220, 307}, navBar{100, 13};
  // The rows cover choosing by two taps and by one drag, closing without a choice, and switching
  // menus. With a popup open, a second tap on its own button closes it and does not open it again,
  // while a tap on the other button replaces it. A drag that starts on an entry and ends on the
  // board sends nothing and leaves the popup open.
  const std::vector<Stroke> strokes = {
      {"Game, Exit", {{Op::Tap, game}, {Op::Tap, exitEntry}}, {kExit}, false},
      {"Game, New Game", {{Op::Tap, game}, {Op::Tap, newGame}}, {kNewGame}, false},
      {"Game, View original", {{Op::Tap, game}, {Op::Tap, viewOriginal}}, {kViewOriginal}, false},
      {"Help, Help", {{Op::Tap, help}, {Op::Tap, helpEntry}}, {kHelp}, false},
      {"Help, About", {{Op::Tap, help}, {Op::Tap, about}}, {kAbout}, false},
      {"Game, a tap on the board closes it", {{Op::Tap, game}, {Op::Tap, board}}, {}, false},
      {"Game, a tap on the navigation bar closes it", {{Op::Tap, game}, {Op::Tap, navBar}}, {}, false},
      {"Game twice closes it", {{Op::Tap, game}, {Op::Tap, game}}, {}, false},
      {"Game, then Help switches", {{Op::Tap, game}, {Op::Tap, help}, {Op::Tap, about}}, {kAbout}, false},
      {"Game opened stays open", {{Op::Tap, game}}, {}, true},
      {"press Game, slide up to View original, release",
       {{Op::Press, game}, {Op::Move, exitEntry}, {Op::Move, viewOriginal}, {Op::Release, viewOriginal}},
       {kViewOriginal},
       false},
      {"an entry left before the release is not chosen",
       {{Op::Tap, game}, {Op::Press, exitEntry}, {Op::Move, board}, {Op::Release, board}},
       {},
       true},
      {"the bar's empty part does nothing", {{Op::Tap, emptyBar}}, {}, false},
      {"the popup's frame chooses nothing",
       {{Op::Tap, game}, {Op::Tap, POINT{exitEntry.x, exitEntry.y - 11}}},
       {},
       true},
  };
  for (const Stroke& stroke : strokes) {
    SCOPED_TRACE(stroke.name);
    HeadlessScript script;
    for (const Touch& t : stroke.touches) {
      switch (t.op) {
        case Op::Tap:
          script.Tap(t.at.x, t.at.y);
          break;
        case Op::Press:
          script.Press(t.at.x, t.at.y);
          break;
        case Op::Move:
          script.Move(t.at.x, t.at.y);
          break;
        case Op::Release:
          script.Release(t.at.x, t.at.y);
          break;
      }
    }
    bool popupOpen = false;
    // Queued after the touches, so it looks at the popup while the program is still running. Once
    // RunTestProgram has returned, that state could no longer be observed.
    script.Call([&] { popupOpen = ActivePopupWindow() != nullptr; });
    RunTestProgram(script);
    // Rows that expect no commands would pass without any bar at all, so its creation is checked
    // first.
    ASSERT_TRUE(Program().menuBarMade);
    EXPECT_EQ(Str(Program().Commands()), Str(stroke.commands));
    EXPECT_EQ(popupOpen, stroke.popupOpenAtEnd);
    // The menu's strokes are the menu's: none reaches the window under them.
    EXPECT_EQ(Program().StylusMessages(), 0);
  }
}

// A plain button fires on a release over itself; a disabled one never does.
TEST(MenuBar, PlainButtons) {
  // The labels of the bar requested below with 103. They are handed to MenuButtonCentre because
  // this bar differs from the one the other tests use.
  const std::vector<std::u16string> labels = {u"Game", u"Go", u"No"};
  const POINT go = MenuButtonCentre(1, labels), no = MenuButtonCentre(2, labels);
  struct Case {
    const char* name;
    std::vector<Touch> touches;
    std::vector<UINT> commands;
  };
  // Height 200 is well above the bar, which starts at 294, so those drags leave the button.
  // Sliding back before the release makes it fire again. In the last row the tap on Go is spent on
  // closing the popup, so no command follows.
  const std::vector<Case> cases = {
      {"tap Go", {{Op::Tap, go}}, {kGo}},
      {"press Go, slide off, release",
       {{Op::Press, go}, {Op::Move, POINT{go.x, 200}}, {Op::Release, POINT{go.x, 200}}},
       {}},
      {"press Go, off and back, release",
       {{Op::Press, go}, {Op::Move, POINT{go.x, 200}}, {Op::Move, go}, {Op::Release, go}},
       {kGo}},
      {"press Go, release on No", {{Op::Press, go}, {Op::Move, no}, {Op::Release, no}}, {}},
      {"tap the disabled No", {{Op::Tap, no}}, {}},
      {"Game's popup, then Go closes it and sends nothing",
       {{Op::Tap, MenuButtonCentre(0, labels)}, {Op::Tap, go}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessScript script;
    for (const Touch& t : c.touches) {
      if (t.op == Op::Tap) script.Tap(t.at.x, t.at.y);
      if (t.op == Op::Press) script.Press(t.at.x, t.at.y);
      if (t.op == Op::Move) script.Move(t.at.x, t.at.y);
      if (t.op == Op::Release) script.Release(t.at.x, t.at.y);
    }
    RunTestProgram(script, 103);
    ASSERT_TRUE(Program().menuBarMade);
    EXPECT_EQ(Str(Program().Commands()), Str(c.commands));
  }
}

// The command arrives as WM_COMMAND with the id in the low word and 0 in the high word.
TEST(MenuBar, CommandMessageLayout) {
  HeadlessScript script;
  script.Tap(MenuButtonCentre(0).x, MenuButtonCentre(0).y);
  script.Tap(PopupEntryCentre(0, 1).x, PopupEntryCentre(0, 1).y);
  RunTestProgram(script);
  // Exactly one recorded message, so nothing else was delivered along with the command.
  ASSERT_EQ(Program().received.size(), 1u);
  EXPECT_EQ(Program().received[0].message, UINT(WM_COMMAND));
  EXPECT_EQ(Program().received[0].wParam, MAKEWPARAM(kNewGame, 0));
}

TEST(MenuBar, PopupSitsOnTheBarUnderItsButton) {
  // The script's calls capture these by reference and fill them while the program runs. The checks
  // wait until it has ended, when the windows themselves can no longer be asked.
  RECT gameRect{}, helpRect{}, barRect{};
  COLORREF highlighted = 0, plain = 0;
  HeadlessScript script;
  script.Call([&] { GetWindowRect(Program().menuBar, &barRect); });
  script.Tap(MenuButtonCentre(0).x, MenuButtonCentre(0).y);
  script.Call([&] { GetWindowRect(ActivePopupWindow(), &gameRect); });
  // The Game popup is still open here, so this tap switches menus and the next call measures the
  // Help popup.
  script.Tap(MenuButtonCentre(1).x, MenuButtonCentre(1).y);
  script.Call([&] { GetWindowRect(ActivePopupWindow(), &helpRect); });
  // Held on "About": that entry is highlighted, "Help" is not.
  script.Press(PopupEntryCentre(1, 1).x, PopupEntryCentre(1, 1).y);
  // Runs between the press and the release, because the highlight is there only while the stylus
  // is held down. It uses helpRect, which the earlier call has filled by then. Both pixels lie
  // three in from the popup's left edge, each at the middle height of its entry.
  script.Call([&] {
    highlighted = handheld::ScreenPixel(helpRect.left + 3, PopupEntryCentre(1, 1).y);
    plain = handheld::ScreenPixel(helpRect.left + 3, PopupEntryCentre(1, 0).y);
  });
  // Letting go over the entry chooses it, which is why kAbout is expected at the end.
  script.Release(PopupEntryCentre(1, 1).x, PopupEntryCentre(1, 1).y);
  RunTestProgram(script);
  const RECT wantBar{0, 294, 240, 320};
  EXPECT_TRUE(EqualRect(&barRect, &wantBar));
  // The popup's bottom edge equals the bar's top, so the two touch without overlapping.
  EXPECT_EQ(gameRect.bottom, 294);
  EXPECT_EQ(gameRect.left, MenuButtonOnScreen(0).left);
  EXPECT_EQ(helpRect.bottom, 294);
  EXPECT_EQ(helpRect.left, MenuButtonOnScreen(1).left);
  EXPECT_GT(gameRect.bottom - gameRect.top, helpRect.bottom - helpRect.top);  // three entries, two
  EXPECT_EQ(highlighted, handheld::shell::kPopupHighlightColour);
  EXPECT_EQ(plain, handheld::shell::kPopupColour);
  EXPECT_EQ(Str(Program().Commands()), Str({kAbout}));
}

// While a modal screen owned by the parent is open, the parent is disabled and the bar
// takes no input; it works again once the screen has closed.
TEST(MenuBar, NoInputWhileTheParentIsDisabled) {
  // Starts as true, so the test also fails if the call that should clear it is never reached.
  bool popupWhileModal = true;
  const POINT game = MenuButtonCentre(0), exitEntry = PopupEntryCentre(0, 0);
  // The middle of the OK button across, and 13 down, half the height of the 26-pixel navigation
  // bar.
  const POINT ok{(handheld::shell::kNavOkRect.left + handheld::shell::kNavOkRect.right) / 2, 13};
  HeadlessScript script;
  // Posted, not sent: posting returns at once, so the script can go on tapping while the modal
  // screen is open. A sent message would hold this step until the screen had closed.
  script.Call([] { PostMessageW(Program().main, WM_COMMAND, kOpenInfoScreen, 0); });
  script.Tap(game.x, game.y);
  script.Call([&] { popupWhileModal = ActivePopupWindow() != nullptr; });
  // Taps where the Exit entry would be if the popup had wrongly opened. Together with the repeat
  // below this place is tapped twice, yet only one kExit may arrive.
  script.Tap(exitEntry.x, exitEntry.y);
  script.Tap(ok.x, ok.y);  // the screen closes
  script.Tap(game.x, game.y);
  script.Tap(exitEntry.x, exitEntry.y);
  RunTestProgram(script);
  EXPECT_FALSE(popupWhileModal);
  // Shows that the modal screen really opened and was closed by the OK tap. Without it, the
  // absence of a popup would prove little.
  EXPECT_EQ(Program().infoScreensClosed, 1);
  EXPECT_EQ(Str(Program().Commands()), Str({kExit}));
}

TEST(MenuBar, DisabledParentDirectly) {
  bool popupOpen = true;
  HeadlessScript script;
  // The same rule without a modal screen: disabling the parent is enough to keep the bar from
  // reacting.
  script.Call([] { EnableWindow(Program().main, FALSE); });
  script.Tap(MenuButtonCentre(1).x, MenuButtonCentre(1).y);
  script.Call([&] { popupOpen = ActivePopupWindow() != nullptr; });
  script.Tap(PopupEntryCentre(1, 1).x, PopupEntryCentre(1, 1).y);
  RunTestProgram(script);
  EXPECT_FALSE(popupOpen);
  EXPECT_TRUE(Program().Commands().empty());
}

// A close request while a popup is open goes on to the program, whose exit sequence ends
// it; the popup's loop lets go and the program returns.
TEST(MenuBar, CloseRequestWhileThePopupIsOpen) {
  bool scriptRanOut = false;
  HeadlessScript script;
  script.Tap(MenuButtonCentre(0).x, MenuButtonCentre(0).y);
  script.Close();
  // Placed after the close request, so it runs only if the program outlives that request. The flag
  // staying false means the program ended on its own.
  script.Call([&] { scriptRanOut = true; });
  EXPECT_EQ(RunTestProgram(script), 0);
  // The program ended through its own sequence, before the script ran out.
  EXPECT_FALSE(scriptRanOut);
  // Guards the call to back() below, which needs at least one message.
  ASSERT_FALSE(Program().received.empty());
  EXPECT_EQ(Program().received.back().message, UINT(WM_CLOSE));
  EXPECT_FALSE(Program().barAliveAfterClose);
  EXPECT_FALSE(Program().popupAliveAfterClose);
  EXPECT_TRUE(Program().Commands().empty());
}

// After a small window of the program closes, the foreground passes to the main window,
// never to the menu bar above it; a close request reaches the program.
TEST(MenuBar, CloseRequestAfterASmallWindowClosed) {
  bool scriptRanOut = false;
  HWND foreground = nullptr;
  HeadlessScript script;
  // The bar is made the foreground window just before the chooser, so a rule that simply returned
  // to the previous foreground window would pick the bar. Destroying the chooser must give the
  // main window instead, and the result is read at once, before the close request ends the
  // program.
  script.Call([&] {
    HWND chooser = CreateWindowExW(0, u"Dialog", u"NewGame", WS_POPUP | WS_VISIBLE | WS_BORDER, 30, 90, 180, 120,
                                   nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(Program().menuBar);
    SetForegroundWindow(chooser);
    DestroyWindow(chooser);
    foreground = GetForegroundWindow();
  });
  script.Close();
  script.Call([&] { scriptRanOut = true; });
  EXPECT_EQ(RunTestProgram(script), 0);
  EXPECT_FALSE(scriptRanOut);
  EXPECT_EQ(foreground, Program().main);
  ASSERT_FALSE(Program().received.empty());
  EXPECT_EQ(Program().received.back().message, UINT(WM_CLOSE));
}

// The bar is the parent's: it goes when the parent goes, and leaves nothing behind.
TEST(MenuBar, GoesWithItsParent) {
  // Two snapshots of the live objects, one with the bar standing and one right after the parent is
  // destroyed.
  handheld::testing::ObjectCounts withBar, afterParent;
  bool barAlive = false;
  HeadlessScript script;
  script.Call([&] { withBar = handheld::testing::CountObjects(); });
  // A popup comes and goes between the two counts, so anything it failed to release would show in
  // the second.
  script.Tap(MenuButtonCentre(0).x, MenuButtonCentre(0).y);  // a popup opened and closed
  script.Tap(120, 150);
  script.Call([&] {
    DestroyWindow(Program().main);
    barAlive = IsWindow(Program().menuBar) != FALSE;
    afterParent = handheld::testing::CountObjects();
  });
  RunTestProgram(script);
  EXPECT_FALSE(barAlive);
  // The two windows gone are the main window and its bar. A popup left behind would make the
  // difference one.
  EXPECT_EQ(afterParent.windows, withBar.windows - 2) << handheld::testing::Describe(afterParent);
  EXPECT_EQ(afterParent.GdiObjects(), withBar.GdiObjects()) << handheld::testing::Describe(afterParent);
  EXPECT_EQ(afterParent.menus, withBar.menus);
}

// Calls SHCreateMenuBar directly, without the test program or a script. Each test gets a fresh
// window system, a registered module with the test resources and a visible parent that covers the
// work area.
class MenuBarCreation : public ::testing::Test {
 protected:
  void SetUp() override {
    handheld::ResetWindowSystem();
    instance_ = handheld::RegisterModule(TestResources(), u"\\Shell Test\\creation.exe");
    parent_ = CreateWindowExW(0, u"Dialog", u"Main", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr,
                              nullptr);
  }
  void TearDown() override {
    // The windows are reset while the module is still registered, and only then is the module
    // removed.
    handheld::ResetWindowSystem();
    handheld::UnregisterModule(instance_);
  }
  // Starts from an all-zero record, so hwndMB is null unless the call sets it, which the failing
  // rows rely on. The size is a parameter because it decides which form of the record the call
  // sees.
  SHMENUBARINFO Info(DWORD cbSize, UINT id) {
    SHMENUBARINFO info{};
    info.cbSize = cbSize;
    info.hwndParent = parent_;
    info.nToolBarId = id;
    info.hInstRes = instance_;
    return info;
  }
  HINSTANCE instance_ = nullptr;
  HWND parent_ = nullptr;
};

TEST_F(MenuBarCreation, RecordsAndResources) {
  HWND stale = CreateWindowExW(0, u"Dialog", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(stale);
  struct Case {
    const char* name;
    DWORD cbSize;
    UINT id;
    DWORD flags;
    HWND parent;  // null: the fixture's
    BOOL result;
    DWORD error;
  };
  // The size must be 32 or that of the full structure; 28 and 0 are refused. The id 999 fails as a
  // missing resource, but is accepted with SHCMBF_EMPTYBAR, which shows that the lookup is skipped
  // for an empty bar.
  const std::vector<Case> cases = {
      {"the handheld's 32-byte record", 32, 102, 0, nullptr, TRUE, 0},
      {"the full record", DWORD(sizeof(SHMENUBARINFO)), 102, 0, nullptr, TRUE, 0},
      {"another size", 28, 102, 0, nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {"a zero size", 0, 102, 0, nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {"a stale parent", 32, 102, 0, stale, FALSE, ERROR_INVALID_WINDOW_HANDLE},
      {"no such menu-bar resource", 32, 999, 0, nullptr, FALSE, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"an empty bar needs no resource", 32, 999, SHCMBF_EMPTYBAR, nullptr, TRUE, 0},
      {"from the menu itself", 32, 102, SHCMBF_HMENU, nullptr, TRUE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SHMENUBARINFO info = Info(c.cbSize, c.id);
    info.dwFlags = c.flags;
    // The stale handle is not null, though its window is gone, so it does replace the fixture's
    // parent here.
    if (c.parent) info.hwndParent = c.parent;
    const size_t windowsBefore = handheld::testing::CountObjects().windows;
    SetLastError(0);
    EXPECT_EQ(SHCreateMenuBar(&info), c.result);
    if (c.result) {
      EXPECT_TRUE(IsWindow(info.hwndMB));
      // Removes the bar so that the next row's window count and creation start without it.
      DestroyWindow(info.hwndMB);
    } else {
      // The error is compared only for failures; the 0 in the successful rows is not checked.
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(info.hwndMB, nullptr);
      EXPECT_LE(handheld::testing::CountObjects().windows, windowsBefore + 1);  // at most the navigation bar
    }
  }
  SetLastError(0);
  EXPECT_FALSE(SHCreateMenuBar(nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(MenuBarCreation, HiddenBarIsNotShown) {
  SHMENUBARINFO info = Info(32, 102);
  info.dwFlags = SHCMBF_HIDDEN;
  // The test stops here on failure, since the visibility of a null handle would say nothing about
  // the flag.
  ASSERT_TRUE(SHCreateMenuBar(&info));
  EXPECT_FALSE(IsWindowVisible(info.hwndMB));
}

// Only the full record carries a background colour; the handheld's 32-byte record ends
// before it, so whatever lies there is not read.
TEST_F(MenuBarCreation, BackgroundColourOnlyFromTheFullRecord) {
  const COLORREF pink = RGB(250, 10, 200);
  // Both passes set the same flag and the same colour. Only the declared size differs, so a
  // difference in the painted bar can come from nothing else.
  for (DWORD size : {DWORD(sizeof(SHMENUBARINFO)), DWORD(32)}) {
    SCOPED_TRACE(size);
    SHMENUBARINFO info = Info(size, 102);
    info.dwFlags = SHCMBF_COLORBK;
    info.clrBk = pink;
    ASSERT_TRUE(SHCreateMenuBar(&info));
    // Paints the bar now instead of waiting for a message loop, which this test does not run, so
    // the pixel read next shows the bar's own colour.
    UpdateWindow(info.hwndMB);
    const COLORREF want = size == 32 ? handheld::shell::kMenuBarColour : pink;
    // The point 230,310 lies inside the bar, which spans 0 to 240 across and 294 to 320 down, and
    // to the right of its buttons.
    EXPECT_EQ(handheld::ScreenPixel(230, 310), want);
    DestroyWindow(info.hwndMB);
  }
}

// A menu-bar resource that names a menu the module does not have.
TEST(MenuBarResources, MissingMenuFails) {
  handheld::ResetWindowSystem();
  static const uint8_t bar[] = {0x67, 0, 1, 0, 0xFE, 0xFF, 0x53, 0x9C, 4, 0, 0x18, 0, 0x45, 0x9C, 0, 0, 0, 0};
  // The module's only entry is the bar itself, number 102, so the menu it refers to cannot be
  // found. The data is static and stays valid as long as the module is registered.
  static const handheld::ResourceEntry entries[] = {{nullptr, 10, nullptr, 102, bar, sizeof bar}};
  HINSTANCE module = handheld::RegisterModule({entries, 1}, u"\\Shell Test\\nomenu.exe");
  HWND parent = CreateWindowExW(0, u"Dialog", u"", WS_POPUP, 0, 26, 240, 268, nullptr, nullptr, nullptr, nullptr);
  SHMENUBARINFO info{};
  info.cbSize = 32;
  info.hwndParent = parent;
  info.nToolBarId = 102;
  info.hInstRes = module;
  EXPECT_FALSE(SHCreateMenuBar(&info));
  // Any error will do here: the test requires that a failure is reported, not which code it
  // carries.
  EXPECT_NE(GetLastError(), DWORD(0));
  // A truncated resource: two buttons declared, one given.
  static const uint8_t truncated[] = {0x66, 0, 2, 0, 0xFE, 0xFF, 0x53, 0x9C, 4, 0, 0x18, 0, 0x45, 0x9C, 0, 0, 0, 0};
  static const handheld::ResourceEntry entries2[] = {{nullptr, 10, nullptr, 102, truncated, sizeof truncated}};
  HINSTANCE module2 = handheld::RegisterModule({entries2, 1}, u"\\Shell Test\\truncated.exe");
  // The same record and parent are used again, so only the resource data differs from the first
  // attempt.
  info.hInstRes = module2;
  // The first failure has left an error behind, which would satisfy the check below if it were not
  // cleared.
  SetLastError(0);
  EXPECT_FALSE(SHCreateMenuBar(&info));
  EXPECT_NE(GetLastError(), DWORD(0));
  // The same order as in the fixture above: windows first, then both modules.
  handheld::ResetWindowSystem();
  handheld::UnregisterModule(module);
  handheld::UnregisterModule(module2);
}

}  // namespace
}  // namespace shelltest
