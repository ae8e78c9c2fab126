// The foreground window: where it goes when the foreground window goes away, as a pure
// rule and as sequences of windows made, activated, disabled, hidden and destroyed; and
// the press that brings a window forward before it arrives.
#include "support.h"
#include "user/focusrule.h"

namespace handheld::usertest {
namespace {

HWND H(int n) { return reinterpret_cast<HWND>(uintptr_t(n)); }

TEST(ForegroundRule, ThePreviousHolderThenTheOwnerThenTheTopmost) {
  using user::ForegroundCandidate;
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
    ResetWindowSystem();
    std::map<std::u16string, HWND> windows;
    auto name = [&](HWND h) -> std::string {
      for (const auto& [n, w] : windows)
        if (w == h) return Narrow(n);
      return h ? "?" : "(none)";
    };
    for (size_t i = 0; i < sequence.steps.size(); ++i) {
      const Step& step = sequence.steps[i];
      HWND& w = windows[step.window];
      switch (step.op) {
        case Op::Make:
          w = MakeWindow(step.window, RGB(0, 0, 0), 0, 26, 240, 268);
          SetForegroundWindow(w);
          break;
        case Op::MakeOwned:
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
      EXPECT_EQ(name(GetForegroundWindow()), name(expected)) << "after step " << i + 1;
      if (expected) {
        EXPECT_EQ(user::TopLevelWindows().front(), expected) << "the foreground window is on top, step " << i + 1;
      }
    }
  }
}

// A press on a window that is not the foreground window activates (and raises) it before
// the press arrives; a press on the foreground window activates nothing.
TEST_F(FocusTest, APressBringsItsTopLevelWindowForwardFirst) {
  HWND back = MakeWindow(u"back", RGB(0, 0, 0), 0, 26, 240, 268);
  HWND child = MakeWindow(u"child", RGB(0, 0, 0), 10, 10, 50, 50, WS_VISIBLE | WS_CHILD, back);
  HWND front = MakeWindow(u"front", RGB(0, 0, 0), 100, 100, 100, 100);
  SetForegroundWindow(front);
  recorder.log.clear();
  recorder.ignored = {WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_PAINT, WM_ERASEBKGND, WM_SETFOCUS, WM_KILLFOCUS};
  Script(HeadlessScript().Tap(20, 46).Tap(20, 46));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
  ExpectMessages({{"front", WM_ACTIVATE, 0, 0, true},
                  {"back", WM_ACTIVATE, 1, 0, true},
                  {"child", WM_LBUTTONDOWN},
                  {"child", WM_LBUTTONUP},
                  {"child", WM_LBUTTONDOWN},
                  {"child", WM_LBUTTONUP}},
                 recorder.log);
  EXPECT_EQ(GetForegroundWindow(), back);
  EXPECT_EQ(user::TopLevelWindows().front(), back);
  (void)child;
}

}  // namespace
}  // namespace handheld::usertest
