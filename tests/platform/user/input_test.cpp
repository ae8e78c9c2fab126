// Stylus input: hit testing, the implicit capture from press to release, 16-bit wrapping of
// client coordinates, disabled windows, and close requests.
#include <functional>
#include <string>

#include "support.h"

namespace handheld::usertest {
namespace {

// Feeds scripted stylus strokes and close requests to small window trees and checks which window
// receives each message and in what coordinates. A test builds its windows, hands its steps to
// Script and then runs a message loop, whose waits carry the steps out. The recorder logs what
// arrives, and Stylus picks out the messages to compare. The close tests go further: a handler on
// the recorder plays the program, destroying windows and running a nested loop from inside a
// message.
class InputTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    recorder.ignored.insert(WM_PAINT);
    recorder.ignored.insert(WM_ERASEBKGND);
  }
  // Runs a loop until the script runs out, dispatching everything.
  void Pump() {
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  }
  // WM_CLOSE is kept beside the three stylus messages, so the close tests compare against the same
  // list, in order of arrival.
  std::vector<Rec> Stylus() {
    std::vector<Rec> out;
    for (const Rec& r : recorder.log)
      if (r.message == WM_LBUTTONDOWN || r.message == WM_MOUSEMOVE || r.message == WM_LBUTTONUP ||
          r.message == WM_CLOSE)
        out.push_back(r);
    return out;
  }
};

// The mask folds a negative client coordinate into 16 bits: y = -16 and y = 65536 - 16 both give
// 0xFFF0.
LPARAM At(int x, int y) { return MAKELPARAM(x & 0xFFFF, y & 0xFFFF); }

// The board's client area starts at screen (0, 26), so the press at (70, 100) arrives as (70, 74).
// The move to y 10 is at client y -16 and the release at y 0 is at -26, and both wrap. They stay
// with the board although nav lies there.
TEST_F(InputTest, PressedWindowGetsTheWholeStrokeWithWrappedCoordinates) {
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
  MakeWindow(u"board", RGB(0, 0, 0), 0, 0, 240, 268, WS_VISIBLE, main);
  MakeWindow(u"nav", RGB(0, 0, 0), 0, 0, 240, 26, WS_VISIBLE, nullptr, WS_EX_TOPMOST);
  Script(HeadlessScript()
             .Press(70, 100)
             .Move(75, 30)
             .Move(80, 10)  // above the board, over another window
             .Move(250 - 20, 300)
             .Release(5, 0)
             .Move(80, 10));  // no stroke: the window under the stylus
  Pump();
  ExpectMessages({{"board", WM_LBUTTONDOWN, 1, At(70, 74), true},
                  {"board", WM_MOUSEMOVE, 1, At(75, 4), true},
                  {"board", WM_MOUSEMOVE, 1, At(80, 65536 - 16), true},
                  {"board", WM_MOUSEMOVE, 1, At(230, 274), true},
                  {"board", WM_LBUTTONUP, 0, At(5, 65536 - 26), true},
                  {"nav", WM_MOUSEMOVE, 0, At(80, 10), true}},
                 Stylus());
}

// The first tap falls on the board, which is disabled only through its parent. The chooser's
// border puts its client origin at (31, 91), so a tap at (100, 100) arrives as (69, 9).
TEST_F(InputTest, DisabledWindowsAndTheirChildrenGetNothing) {
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
  MakeWindow(u"board", RGB(0, 0, 0), 0, 0, 240, 268, WS_VISIBLE, main);
  HWND chooser = MakeWindow(u"chooser", RGB(0, 0, 0), 30, 90, 180, 120, WS_VISIBLE | WS_BORDER);
  EnableWindow(main, FALSE);
  // Enabling main has to be a script step: called directly before Pump, it would let the first tap
  // through.
  Script(HeadlessScript().Tap(10, 50).Tap(100, 100).Call([&] { EnableWindow(main, TRUE); }).Tap(10, 50));
  Pump();
  ExpectMessages({{"chooser", WM_LBUTTONDOWN, 1, At(69, 9), true},
                  {"chooser", WM_LBUTTONUP, 0, At(69, 9), true},
                  {"board", WM_LBUTTONDOWN, 1, At(10, 24), true},
                  {"board", WM_LBUTTONUP, 0, At(10, 24), true}},
                 Stylus());
  EXPECT_TRUE(IsWindowEnabled(chooser));
}

TEST_F(InputTest, HiddenWindowsAreNotHit) {
  MakeWindow(u"under", RGB(0, 0, 0), 0, 0, 100, 100);
  HWND over = MakeWindow(u"over", RGB(0, 0, 0), 0, 0, 100, 100);
  ShowWindow(over, SW_HIDE);
  Script(HeadlessScript().Tap(50, 50));
  Pump();
  ExpectMessages({{"under", WM_LBUTTONDOWN}, {"under", WM_LBUTTONUP}}, Stylus());
}

// The tap at (150, 50) lies over b, yet a gets both halves in its own coordinates. Once the
// capture is released, the same point reaches b as x = 150 - 100 = 50.
TEST_F(InputTest, ExplicitCaptureTakesEverythingUntilReleased) {
  HWND a = MakeWindow(u"a", RGB(0, 0, 0), 0, 0, 100, 100);
  MakeWindow(u"b", RGB(0, 0, 0), 100, 0, 100, 100);
  Script(HeadlessScript()
             .Call([&] { EXPECT_EQ(SetCapture(a), nullptr); })
             .Tap(150, 50)
             .Call([&] { ReleaseCapture(); })
             .Tap(150, 50));
  Pump();
  ExpectMessages({{"a", WM_LBUTTONDOWN, 1, At(150, 50), true},
                  {"a", WM_LBUTTONUP, 0, At(150, 50), true},
                  {"b", WM_LBUTTONDOWN, 1, At(50, 50), true},
                  {"b", WM_LBUTTONUP, 0, At(50, 50), true}},
                 Stylus());
}

// b never saw the press but gets the move and the release, because without a capture they go to
// the window under the stylus.
TEST_F(InputTest, PressedWindowDestroyedMidStrokeEndsTheCapture) {
  HWND a = MakeWindow(u"a", RGB(0, 0, 0), 0, 0, 100, 100);
  MakeWindow(u"b", RGB(0, 0, 0), 0, 100, 100, 100);
  Script(HeadlessScript().Press(50, 50).Call([&] { DestroyWindow(a); }).Move(50, 150).Release(50, 150));
  Pump();
  ExpectMessages({{"a", WM_LBUTTONDOWN}, {"b", WM_MOUSEMOVE}, {"b", WM_LBUTTONUP}}, Stylus());
}

// The last request shows that the choice is not simply the next covering window down: later lies
// in front of main by then, yet with the chooser in the foreground main is asked.
TEST_F(InputTest, CloseRequestGoesToTheCoveringWindowNotTheSmallOneInFront) {
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
  HWND board = MakeWindow(u"board", RGB(0, 0, 0), 0, 0, 240, 268, WS_VISIBLE, main);
  HWND chooser = MakeWindow(u"chooser", RGB(0, 0, 0), 30, 90, 180, 120, WS_VISIBLE | WS_BORDER);
  HWND later = nullptr;
  // The board asks for the foreground, which its top-level window takes.
  SetForegroundWindow(board);
  EXPECT_EQ(GetForegroundWindow(), main);
  // Default handling would destroy main at the first request, and the later steps still need it.
  recorder.handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CLOSE) return 0;  // the program decides; here nothing closes
    return std::nullopt;
  };
  Script(HeadlessScript()
             .Close()
             .Call([&] { SetForegroundWindow(chooser); })
             .Close()
             .Call([&] {
               // A second covering window in front takes the request itself.
               later = MakeWindow(u"later", RGB(0, 0, 0), 0, 26, 240, 268);
               SetForegroundWindow(later);
             })
             .Close()
             .Call([&] { SetForegroundWindow(chooser); })
             .Close());
  Pump();
  ExpectMessages({{"main", WM_CLOSE}, {"main", WM_CLOSE}, {"later", WM_CLOSE}, {"main", WM_CLOSE}}, Stylus());
  EXPECT_TRUE(IsWindow(chooser)) << "the chooser is not closed behind the program's back";
}

// A close request from each state runs the program's exit sequence in small: the main
// window's WM_CLOSE destroys it and polls a covering exit screen for its own messages
// until that screen's WM_CLOSE; then the quit message. The run must end through that
// sequence, not through the script running out.
class CloseFromStateTest : public InputTest {
 public:
  struct Program {
    HWND main = nullptr;
    HWND chooser = nullptr;
    HWND exitScreen = nullptr;
    // The only way out of the polling loop in ExitSequence; set when the exit screen gets
    // WM_CLOSE.
    bool exitDone = false;
    std::vector<std::string> closes;    // windows that received WM_CLOSE, in order
    std::vector<std::string> commands;  // what the dialogs received as WM_COMMAND
    bool dialogReturned = false;
  };
  // DialogProc is a plain callback without a fixture pointer, so it reaches the running test's
  // record through this. SetUp points it at p and TearDown clears it.
  static Program* program;

  static BOOL CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
      // Grows the template's small box over rows 26 to 294, which hides main completely.
      MoveWindow(dialog, 0, 26, 240, 269, TRUE);
      return FALSE;
    }
    if (message == WM_COMMAND) {
      program->commands.push_back(LOWORD(wParam) == IDCANCEL ? "IDCANCEL" : LOWORD(wParam) == IDOK ? "IDOK" : "?");
      // Only IDOK ends the dialog. A cancel is just recorded, so a close request turned into
      // IDCANCEL would show up in commands.
      if (LOWORD(wParam) == IDOK) EndDialog(dialog, 0);
      return TRUE;
    }
    return FALSE;
  }

  void SetUp() override {
    InputTest::SetUp();
    // The test over all states calls SetUp repeatedly on one fixture, so handles and lists from
    // the previous state must be dropped here.
    p = Program{};
    ranOn = endedByShutdown = false;
    program = &p;
    tmpl = DialogTemplate(WS_POPUP | WS_BORDER, 50, 50, 50, 50);
    p.main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
    MakeWindow(u"board", RGB(0, 0, 0), 0, 0, 240, 268, WS_VISIBLE, p.main);
    SetForegroundWindow(p.main);
    recorder.handler = [this](HWND hwnd, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_CLOSE) {
        // Noted before ExitSequence runs, since that call returns only after the exit screen's own
        // close. Noting it afterwards would give "exit", "main".
        p.closes.push_back(Narrow(user::WindowText(hwnd)));
        if (hwnd == p.main) ExitSequence();
        if (hwnd == p.exitScreen) p.exitDone = true;
        return 0;
      }
      if (m == WM_USER && hwnd == p.main) {
        // w: 1 an owned information screen, 2 an ownerless selection dialog over a chooser.
        if (w == 2) OpenChooser();
        // Modal: the call stays inside this handler while the dialog's own loop carries the script
        // on, so the closes arrive with this message still unfinished.
        DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), w == 1 ? p.main : nullptr,
                                DialogProc, 0);
        p.dialogReturned = true;
        return 0;
      }
      return std::nullopt;
    };
  }
  void TearDown() override {
    program = nullptr;
    InputTest::TearDown();
  }
  void OpenChooser() {
    p.chooser = MakeWindow(u"chooser", RGB(0, 0, 0), 30, 90, 180, 120, WS_VISIBLE | WS_BORDER);
    SetForegroundWindow(p.chooser);
  }
  void ExitSequence() {
    DestroyWindow(p.main);
    p.exitScreen = MakeWindow(u"exit", RGB(0, 0, 0), 0, 26, 240, 268, WS_VISIBLE, nullptr, WS_EX_CAPTIONOKBTN);
    SetForegroundWindow(p.exitScreen);
    MSG m;
    // Runs nested in main's WM_CLOSE. The waits of this poll move the script on to the second
    // close, whose handler sets exitDone.
    while (!p.exitDone)
      if (PeekMessageW(&m, p.exitScreen, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    DestroyWindow(p.exitScreen);
    // Ends the loops still running further out, which is how the caller's GetMessageW loop stops
    // without the script running dry.
    PostQuitMessage(0);
  }
  // Runs the program's loop on the script, with two closes and a marker after them.
  void RunWithTwoCloses(HeadlessScript script) {
    // The marker step runs only if some loop still waits after the second close.
    script.Close().Close().Call([this] { ranOn = true; });
    Script(script);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
    // GetMessageW returns zero both for a posted quit and for a shutdown, so this flag is what
    // tells the two endings apart.
    endedByShutdown = user::ShuttingDown();
  }

  Program p;
  std::vector<uint8_t> tmpl;
  bool ranOn = false;
  bool endedByShutdown = false;
};
CloseFromStateTest::Program* CloseFromStateTest::program = nullptr;

TEST_F(CloseFromStateTest, EveryStateEndsThroughTheExitSequence) {
  struct State {
    const char* name;
    // Called from a script step, so a message it posts is picked up by the loop already running.
    std::function<void(CloseFromStateTest&)> reach;
    std::vector<std::string> commands;  // what a dialog of the state received
  };
  const std::vector<State> states = {
      {"play", [](CloseFromStateTest&) {}, {}},
      {"the chooser in front", [](CloseFromStateTest& t) { t.OpenChooser(); }, {}},
      {"an owned information screen", [](CloseFromStateTest& t) { PostMessageW(t.p.main, WM_USER, 1, 0); }, {}},
      {"the ownerless selection dialog over the chooser",
       [](CloseFromStateTest& t) { PostMessageW(t.p.main, WM_USER, 2, 0); },
       {}},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    // The framework has already called SetUp once and will call TearDown once more at the end, so
    // each pass tears down first and leaves a fixture standing.
    TearDown();
    SetUp();
    HeadlessScript script;
    script.Call([&] { state.reach(*this); });
    script.Call([&] {
      // The state's windows stand; a chooser that took the foreground keeps it.
      if (p.chooser) {
        EXPECT_TRUE(IsWindow(p.chooser));
      }
    });
    RunWithTwoCloses(script);
    EXPECT_EQ(p.closes, (std::vector<std::string>{"main", "exit"}));
    EXPECT_EQ(p.commands, state.commands) << "a dialog's default handling made no cancel";
    EXPECT_FALSE(ranOn) << "the script went on after the second close";
    EXPECT_FALSE(endedByShutdown) << "the run ended by the script running out";
    EXPECT_FALSE(IsWindow(p.main));
  }
}

// The chooser is in front at both closes. The first still goes to main, the second to the exit
// screen that replaced it.
TEST_F(CloseFromStateTest, DuringTheExitScreenACloseReachesItWhateverIsInFront) {
  HeadlessScript script;
  script.Call([&] { OpenChooser(); });
  script.Close();
  // The chooser is brought forward again while the exit screen polls.
  script.Call([&] {
    // A failed ASSERT leaves only this lambda; the script and the test go on.
    ASSERT_TRUE(IsWindow(p.exitScreen));
    SetForegroundWindow(p.chooser);
  });
  script.Close().Call([&] { ranOn = true; });
  Script(script);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  EXPECT_EQ(p.closes, (std::vector<std::string>{"main", "exit"}));
  EXPECT_FALSE(ranOn);
  EXPECT_FALSE(user::ShuttingDown());
}

TEST_F(InputTest, CloseRequestWithNoWindowOfTheProgramEndsTheRun) {
  bool ranOn = false;
  Script(HeadlessScript().Close().Call([&] { ranOn = true; }));
  MSG m;
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_TRUE(user::ShuttingDown());
  EXPECT_FALSE(ranOn) << "the close itself ended the loop";
}

// No handler is installed, so WM_CLOSE gets its default treatment. The window is small, but as the
// only one it still receives the request.
TEST_F(InputTest, DefaultHandlingOfCloseDestroysTheWindow) {
  HWND w = MakeWindow(u"w", RGB(0, 0, 0), 0, 0, 100, 100);
  SetForegroundWindow(w);
  Script(HeadlessScript().Close());
  Pump();
  EXPECT_FALSE(IsWindow(w));
}

}  // namespace
}  // namespace handheld::usertest
