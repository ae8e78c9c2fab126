// The foreground window: where it goes when the foreground window goes away, as a pure
// rule and as sequences of windows made, activated, disabled, hidden and destroyed; and
// the press that brings a window forward before it arrives.
#include "support.h"
#include "user/focusrule.h"

namespace handheld::usertest {
namespace {

// Made-up handles will do, because the rule only compares them and looks at the flags in the
// candidate list.
HWND H(int n) { return reinterpret_cast<HWND>(uintptr_t(n)); }

// The previous holder must be in the list, visible, enabled and not the shell's. The owner needs
// no enabled flag: H(3) is turned down as previous holder but accepted as owner. Failing both, the
// topmost visible window that is not the shell's is chosen, or null if there is none.
TEST(ForegroundRule, ThePreviousHolderThenTheOwnerThenTheTopmost) {
  using user::ForegroundCandidate;
  // After the handle, the flags are visible, enabled and shell, in that order, as the differing
  // rows below show.
  const ForegroundCandidate a{H(1), true, true, false};
  const ForegroundCandidate b{H(2), true, true, false};
  const ForegroundCandidate disabled{H(3), true, false, false};
  const ForegroundCandidate hidden{H(4), false, true, false};
  const ForegroundCandidate bar{H(5), true, true, true};
  struct Case {
    const char* what;
    std::vector<ForegroundCandidate> topFirst;
    HWND previous, owner, expected;
  } cases[] = {
      {"the previous holder", {a, b}, H(2), H(1), H(2)},
      {"a disabled previous holder: the owner", {a, disabled}, H(3), H(1), H(1)},
      {"a hidden previous holder: the owner", {a, hidden}, H(4), H(1), H(1)},
      {"a gone previous holder: the owner", {a, b}, H(9), H(2), H(2)},
      {"the shell's window never", {bar, a, b}, H(5), nullptr, H(1)},
      {"no previous, no owner: the topmost", {b, a}, nullptr, nullptr, H(2)},
      {"a disabled owner still takes it", {a, disabled}, nullptr, H(3), H(3)},
      {"a hidden owner: the topmost visible", {hidden, b}, nullptr, H(4), H(2)},
      {"nothing visible: nobody", {hidden, bar}, H(4), H(4), nullptr},
      {"no windows at all", {}, H(1), H(2), nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(user::ChooseNextForeground(c.topFirst, c.previous, c.owner), c.expected) << c.what;
}

using FocusTest = UserTest;

// Each step acts on a named window; after it the foreground window is checked.
TEST_F(FocusTest, SequencesOfWindowsHandTheForegroundBack) {
  // Steps build on each other within a sequence, so a row's expected window depends on all the
  // rows above it. In the first sequence the screen is owned by main but opened over the dialog;
  // destroying it returns to the dialog, because the previous holder comes before the owner.
  enum class Op { Make, MakeOwned, Activate, Disable, Hide, Destroy };
  struct Step {
    Op op;
    const char16_t* window;
    const char16_t* other;     // MakeOwned: the owner
    const char16_t* expected;  // the foreground window after the step; null for none
  };
  struct Sequence {
    const char* what;
    std::vector<Step> steps;
  };
  const Sequence sequences[] = {
      {"a screen over an unowned dialog: back to the dialog, then to the main window",
       {{Op::Make, u"main", nullptr, u"main"},
        {Op::Make, u"dialog", nullptr, u"dialog"},
        {Op::MakeOwned, u"screen", u"main", u"screen"},
        {Op::Destroy, u"screen", nullptr, u"dialog"},
        {Op::Destroy, u"dialog", nullptr, u"main"}}},
      {"a disabled previous holder: the owner",
       {{Op::Make, u"main", nullptr, u"main"},
        {Op::Make, u"other", nullptr, u"other"},
        {Op::MakeOwned, u"screen", u"main", u"screen"},
        {Op::Disable, u"other", nullptr, u"screen"},
        {Op::Destroy, u"screen", nullptr, u"main"}}},
      {"the previous holder gone: the owner, not the topmost",
       {{Op::Make, u"main", nullptr, u"main"},
        {Op::Make, u"top", nullptr, u"top"},
        {Op::Make, u"previous", nullptr, u"previous"},
        {Op::MakeOwned, u"screen", u"main", u"screen"},
        {Op::Destroy, u"previous", nullptr, u"screen"},
        {Op::Destroy, u"screen", nullptr, u"main"}}},
      {"no owner and the previous holder gone: the topmost",
       {{Op::Make, u"low", nullptr, u"low"},
        {Op::Make, u"previous", nullptr, u"previous"},
        {Op::Make, u"high", nullptr, u"high"},
        {Op::Activate, u"low", nullptr, u"low"},
        {Op::Activate, u"previous", nullptr, u"previous"},
        {Op::Activate, u"high", nullptr, u"high"},
        {Op::Destroy, u"previous", nullptr, u"high"},
        {Op::Destroy, u"high", nullptr, u"low"}}},
      {"hiding hands it back the same way, and a chain unwinds in order",
       {{Op::Make, u"a", nullptr, u"a"},
        {Op::Make, u"b", nullptr, u"b"},
        {Op::Make, u"c", nullptr, u"c"},
        {Op::Hide, u"c", nullptr, u"b"},
        {Op::Hide, u"b", nullptr, u"a"},
        {Op::Hide, u"a", nullptr, nullptr}}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.what);
    // Every sequence starts without windows, so leftovers cannot be picked as previous holder or
    // topmost.
    ResetWindowSystem();
    std::map<std::u16string, HWND> windows;
    auto name = [&](HWND h) -> std::string {
      for (const auto& [n, w] : windows)
        if (w == h) return Narrow(n);
      return h ? "?" : "(none)";
    };
    for (size_t i = 0; i < sequence.steps.size(); ++i) {
      const Step& step = sequence.steps[i];
      // The reference stays valid while other names are added, since std::map does not move its
      // elements. For a Make step this creates the entry that the step then fills.
      HWND& w = windows[step.window];
      switch (step.op) {
        case Op::Make:
          w = MakeWindow(step.window, RGB(0, 0, 0), 0, 26, 240, 268);
          // Activated explicitly, so that the order of foreground holders follows the steps and
          // does not rest on what creation itself does.
          SetForegroundWindow(w);
          break;
        case Op::MakeOwned:
          // The owner must have been made by an earlier step. An unknown name would insert a null
          // handle, and the window would have no owner to fall back on.
          w = user::CreateWindowInternal(0, RecordingClass(RGB(0, 0, 0)).c_str(), step.window, WS_VISIBLE | WS_POPUP, 0,
                                         26, 240, 268, nullptr, windows[step.other], nullptr, nullptr, nullptr);
          SetForegroundWindow(w);
          break;
        case Op::Activate:
          SetForegroundWindow(w);
          break;
        case Op::Disable:
          EnableWindow(w, FALSE);
          break;
        case Op::Hide:
          ShowWindow(w, SW_HIDE);
          break;
        case Op::Destroy:
          DestroyWindow(w);
          break;
      }
      const HWND expected = step.expected ? windows[step.expected] : nullptr;
      // Names are compared instead of handles, so a failure says which window was in front;
      // "(none)" stands for null.
      EXPECT_EQ(name(GetForegroundWindow()), name(expected)) << "after step " << i + 1;
      // Handing the foreground back also raises the window that gets it. With no foreground window
      // there is nothing to compare.
      if (expected) {
        EXPECT_EQ(user::TopLevelWindows().front(), expected) << "the foreground window is on top, step " << i + 1;
      }
    }
  }
}

// A press on a window that is not the foreground window activates it before the press
// arrives, without raising it; a press on the foreground window activates nothing.
TEST_F(FocusTest, APressActivatesItsTopLevelWindowFirst) {
  HWND back = MakeWindow(u"back", RGB(0, 0, 0), 0, 26, 240, 268);
  // The child's position is relative to its parent's client area at y 26, so it covers x 10 to 60
  // and y 36 to 86 on the screen. The tap at (20, 46) hits it and misses `front`, which starts at
  // (100, 100).
  HWND child = MakeWindow(u"child", RGB(0, 0, 0), 10, 10, 50, 50, WS_VISIBLE | WS_CHILD, back);
  HWND front = MakeWindow(u"front", RGB(0, 0, 0), 100, 100, 100, 100);
  SetForegroundWindow(front);
  // Drops the messages from creation and from the activation of `front`, so the log starts with
  // the first tap.
  recorder.log.clear();
  recorder.ignored = {WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_PAINT, WM_ERASEBKGND, WM_SETFOCUS, WM_KILLFOCUS};
  Script(HeadlessScript().Tap(20, 46).Tap(20, 46));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
  // The child gets the press, but its top-level parent is activated: `front` loses the activation,
  // `back` gains it, and only then does the button message arrive. The second tap finds `back` in
  // front already and adds just its down and up.
  ExpectMessages({{"front", WM_ACTIVATE, 0, 0, true},
                  {"back", WM_ACTIVATE, 1, 0, true},
                  {"child", WM_LBUTTONDOWN},
                  {"child", WM_LBUTTONUP},
                  {"child", WM_LBUTTONDOWN},
                  {"child", WM_LBUTTONUP}},
                 recorder.log);
  EXPECT_EQ(GetForegroundWindow(), back);
  // Foreground and z-order are separate here: `back` is active while `front` still lies on top.
  EXPECT_EQ(user::TopLevelWindows().front(), front) << "the press raised its window";
  (void)child;
}

// Taps and the program's own calls on three overlapping windows: a full-screen main window,
// a small window over its middle (as the chooser lies over the board) and a full-screen
// dialog. After each step, the foreground window and the z-order of the visible ones. A
// tap activates; only the program's calls and the platform's own hand-back raise.
TEST_F(FocusTest, ATapActivatesWhereTheWindowStandsAndOnlyTheProgramRaises) {
  // Show and SetWindowPosNoActivate are there to change visibility or z-order without moving the
  // foreground, while Tap does the reverse.
  enum class Op { Tap, SetForeground, SetWindowPosTop, SetWindowPosNoActivate, Show, Destroy };
  struct Step {
    Op op;
    const char* window;  // Tap: the window the point is meant to hit, for the message
    POINT at;            // Tap: a screen point
    const char* foreground;
    const char* order;  // top first
  };
  struct Sequence {
    const char* what;
    std::vector<Step> steps;
  };
  // The small window spans x 30 to 210 and y 90 to 210. kBoard lies left of it and reaches the
  // full-screen window below; kMiddle lies inside it and hits whichever of the overlapping windows
  // is on top.
  constexpr POINT kBoard{10, 60}, kMiddle{120, 150};
  const Sequence sequences[] = {
      {"the board played under the small window, which stays on top; a tap on it activates it",
       {{Op::Tap, "main", kBoard, "main", "small main"},
        {Op::Tap, "main", kBoard, "main", "small main"},
        {Op::Tap, "small", kMiddle, "small", "small main"},
        {Op::Tap, "main", POINT{230, 280}, "main", "small main"}}},
      {"the program raises what it asks for: SetForegroundWindow, SetWindowPos",
       {{Op::Tap, "main", kBoard, "main", "small main"},
        {Op::SetForeground, "main", {}, "main", "main small"},
        {Op::Tap, "main", kMiddle, "main", "main small"},
        {Op::SetWindowPosNoActivate, "small", {}, "main", "small main"},
        {Op::SetWindowPosTop, "main", {}, "main", "main small"}}},
      {"a dialog over both: a tap on it takes the bar back, the small window still over it",
       {{Op::Show, "dialog", {}, "small", "small dialog main"},
        {Op::Tap, "dialog", POINT{10, 200}, "dialog", "small dialog main"},
        {Op::Tap, "small", kMiddle, "small", "small dialog main"},
        {Op::Tap, "dialog", POINT{230, 40}, "dialog", "small dialog main"},
        {Op::Destroy, "small", {}, "dialog", "dialog main"},
        {Op::Destroy, "dialog", {}, "main", "main"}}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.what);
    ResetWindowSystem();
    std::map<std::string, HWND> windows;
    windows["main"] = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
    // Made without WS_VISIBLE, so it stays out of the order until a Show step. As it is created
    // before the small window, it appears beneath that one: "small dialog main".
    windows["dialog"] = MakeWindow(u"dialog", RGB(0, 0, 0), 0, 26, 240, 268, WS_POPUP);
    windows["small"] = MakeWindow(u"small", RGB(0, 0, 0), 30, 90, 180, 120);
    SetForegroundWindow(windows["small"]);
    const auto name = [&](HWND h) -> std::string {
      for (const auto& [n, w] : windows)
        if (w == h) return n;
      return h ? "?" : "(none)";
    };
    for (size_t i = 0; i < sequence.steps.size(); ++i) {
      const Step& step = sequence.steps[i];
      HWND w = windows[step.window];
      switch (step.op) {
        case Op::Tap:
          // Checks the row itself before tapping. What a point hits depends on the z-order left by
          // earlier steps: kMiddle belongs to the small window at first, but to main once main has
          // been raised. An assertion stops the test, since the later steps would make no sense
          // after a wrong hit.
          ASSERT_EQ(name(user::TopLevelOf(WindowFromPoint(step.at))), step.window) << "step " << i + 1;
          Script(HeadlessScript().Tap(int(step.at.x), int(step.at.y)));
          // Runs the tap through a full message loop, which ends when GetMessageW returns zero for
          // a quit. The queue is reset afterwards so that the next Tap step can run a loop of its
          // own.
          for (MSG msg; GetMessageW(&msg, nullptr, 0, 0);) DispatchMessageW(&msg);
          user::ResetQueue();
          break;
        case Op::SetForeground:
          SetForegroundWindow(w);
          break;
        case Op::SetWindowPosTop:
          // With SWP_NOMOVE and SWP_NOSIZE the four zeros are ignored and only the z-order
          // changes. The NoActivate case adds the flag that keeps the foreground where it is.
          SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
          break;
        case Op::SetWindowPosNoActivate:
          SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
          break;
        case Op::Show:
          ShowWindow(w, SW_SHOW);
          break;
        case Op::Destroy:
          DestroyWindow(w);
          // Removes the old handle, so it can no longer be matched to a name in this step's checks
          // or in later ones.
          windows.erase(step.window);
          break;
      }
      std::string order;
      for (HWND t : user::TopLevelWindows()) {
        const std::string n = name(t);
        // Leaves out hidden windows and those the sequence did not make, so the expected strings
        // need to name only the visible test windows, top first.
        if (n == "?" || !IsWindowVisible(t)) continue;
        order += (order.empty() ? "" : " ") + n;
      }
      EXPECT_EQ(name(GetForegroundWindow()), step.foreground) << "step " << i + 1;
      EXPECT_EQ(order, step.order) << "step " << i + 1;
    }
  }
}

}  // namespace
}  // namespace handheld::usertest
