// The desktop's mouse wheel: which window its notches scroll, as a pure rule and through
// the device's events.
#include "support.h"
#include "user/wheelrule.h"

namespace handheld::usertest {
namespace {

HWND H(int n) { return reinterpret_cast<HWND>(uintptr_t(n)); }

TEST(WheelRule, TheNearestWindowWithThatBarTakesThreeLinesANotch) {
  using user::WheelCandidate;
  const WheelCandidate plain{H(1), WS_VISIBLE};
  const WheelCandidate list{H(2), WS_VISIBLE | WS_VSCROLL};
  const WheelCandidate wide{H(3), WS_VISIBLE | WS_HSCROLL};
  const WheelCandidate both{H(4), WS_VISIBLE | WS_VSCROLL | WS_HSCROLL};
  const WheelCandidate off{H(5), WS_VISIBLE | WS_DISABLED};
  const WheelCandidate offList{H(6), WS_VISIBLE | WS_VSCROLL | WS_DISABLED};
  struct Case {
    const char* what;
    std::vector<WheelCandidate> underFirst;
    int notches;
    bool horizontal;
    HWND target;
    UINT message;
    WPARAM code;
    int lines;
  } cases[] = {
      {"down over the list", {list, plain}, 1, false, H(2), WM_VSCROLL, SB_LINEDOWN, 3},
      {"two up over the list", {list, plain}, -2, false, H(2), WM_VSCROLL, SB_LINEUP, 6},
      {"over a child of the list: the list", {plain, list}, 1, false, H(2), WM_VSCROLL, SB_LINEDOWN, 3},
      {"the nearest of two", {both, list}, 1, false, H(4), WM_VSCROLL, SB_LINEDOWN, 3},
      {"sideways takes the horizontal bar, not the nearer vertical one",
       {list, wide},
       1,
       true,
       H(3),
       WM_HSCROLL,
       SB_LINERIGHT,
       3},
      {"sideways left", {both}, -1, true, H(4), WM_HSCROLL, SB_LINELEFT, 3},
      {"no window with that bar", {plain, list}, 1, true, nullptr, 0, 0, 0},
      {"no bar at all", {plain}, 1, false, nullptr, 0, 0, 0},
      {"nothing under the pointer", {}, 1, false, nullptr, 0, 0, 0},
      {"no notches", {list}, 0, false, nullptr, 0, 0, 0},
      {"a disabled list", {offList, plain}, 1, false, nullptr, 0, 0, 0},
      {"a list in a disabled window", {list, off}, 1, false, nullptr, 0, 0, 0},
      {"a disabled child over the list does not stop it", {off, list}, 1, false, H(2), WM_VSCROLL, SB_LINEDOWN, 3},
  };
  for (const Case& c : cases) {
    const user::WheelScroll s = user::ChooseWheelScroll(c.underFirst, c.notches, c.horizontal);
    EXPECT_EQ(s.target, c.target) << c.what;
    if (!c.target) continue;
    EXPECT_EQ(s.message, c.message) << c.what;
    EXPECT_EQ(s.code, c.code) << c.what;
    EXPECT_EQ(s.lines, c.lines) << c.what;
  }
}

using WheelTest = UserTest;

// The notches arrive as posted line messages for the window with the bar, whatever loop
// the program waits in; the window under the pointer is not activated by them.
TEST_F(WheelTest, NotchesArriveAsLineMessagesForTheWindowWithTheBar) {
  HWND back = MakeWindow(u"back", RGB(0, 0, 0), 0, 26, 240, 268);
  HWND list = MakeWindow(u"list", RGB(0, 0, 0), 0, 0, 200, 200, WS_VISIBLE | WS_CHILD | WS_VSCROLL, back);
  MakeWindow(u"item", RGB(0, 0, 0), 10, 10, 50, 50, WS_VISIBLE | WS_CHILD, list);
  HWND front = MakeWindow(u"front", RGB(0, 0, 0), 0, 250, 240, 40);
  SetForegroundWindow(front);
  recorder.log.clear();
  Script(HeadlessScript()
             .Wheel(20, 46, 1)        // over the item, inside the list
             .Wheel(150, 100, -1)     // over the list itself
             .Wheel(20, 46, 1, true)  // sideways: the list has no horizontal bar
             .Wheel(120, 260, 1));    // over a window without a bar
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
  std::vector<Rec> scrolls;
  for (const Rec& r : recorder.log)
    if (r.message == WM_VSCROLL || r.message == WM_HSCROLL) scrolls.push_back(r);
  const Rec down{"list", WM_VSCROLL, SB_LINEDOWN, 0, true};
  const Rec up{"list", WM_VSCROLL, SB_LINEUP, 0, true};
  ExpectMessages({down, down, down, up, up, up}, scrolls);
  EXPECT_EQ(GetForegroundWindow(), front) << "the wheel activated a window";
}

}  // namespace
}  // namespace handheld::usertest
