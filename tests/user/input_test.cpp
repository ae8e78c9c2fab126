// Stylus input: hit testing, the implicit capture from press to release, 16-bit wrapping of
// client coordinates, disabled windows, and close requests.
#include "support.h"

namespace handheld::usertest {
namespace {

// Tests queue stylus actions with Script, run them with Pump and compare what Stylus picks out of
// the recorder's log.
class InputTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // The base SetUp clears the log but leaves the ignored set alone, so these add to the
    // recorder's defaults.
    recorder.ignored.insert(WM_PAINT);
    recorder.ignored.insert(WM_ERASEBKGND);
  }
  // Runs a loop until the script runs out, dispatching everything.
  void Pump() {
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  }
  // Keeps the order of arrival. WM_CLOSE is let through as well, so that the close tests can use
  // the same filter.
  std::vector<Rec> Stylus() {
    std::vector<Rec> out;
    for (const Rec& r : recorder.log)
      if (r.message == WM_LBUTTONDOWN || r.message == WM_MOUSEMOVE || r.message == WM_LBUTTONUP ||
          r.message == WM_CLOSE)
        out.push_back(r);
    return out;
  }
};

// The mask keeps the low 16 bits, so a negative coordinate and its wrapped form compare equal: -16
// and 65536 - 16 both give 0xFFF0.
LPARAM At(int x, int y) { return MAKELPARAM(x & 0xFFFF, y & 0xFFFF); }

TEST_F(InputTest, PressedWindowGetsTheWholeStrokeWithWrappedCoordinates) {
  // The top edge at 26 shifts every client y: a press at screen (70, 100) reaches the board as
  // (70, 74), and a move to y = 10 as -16.
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
  MakeWindow(u"board", RGB(0, 0, 0), 0, 0, 240, 268, WS_VISIBLE, main);
  MakeWindow(u"nav", RGB(0, 0, 0), 0, 0, 240, 26, WS_VISIBLE, nullptr, WS_EX_TOPMOST);
  Script(HeadlessScript()
             .Press(70, 100)
             .Move(75, 30)
             .Move(80, 10)    // above the board, over another window
             .Move(250 - 20, 300)
             .Release(5, 0)
             .Move(80, 10));  // no stroke: the window under the stylus
  Pump();
  // wParam is 1 while the stylus is down (MK_LBUTTON) and 0 on release. The last move comes after
  // the stroke, so it goes to nav by position and in nav's own coordinates.
  ExpectMessages({{"board", WM_LBUTTONDOWN, 1, At(70, 74), true},
                  {"board", WM_MOUSEMOVE, 1, At(75, 4), true},
                  {"board", WM_MOUSEMOVE, 1, At(80, 65536 - 16), true},
                  {"board", WM_MOUSEMOVE, 1, At(230, 274), true},
                  {"board", WM_LBUTTONUP, 0, At(5, 65536 - 26), true},
                  {"nav", WM_MOUSEMOVE, 0, At(80, 10), true}},
                 Stylus());
}

TEST_F(InputTest, DisabledWindowsAndTheirChildrenGetNothing) {
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
  MakeWindow(u"board", RGB(0, 0, 0), 0, 0, 240, 268, WS_VISIBLE, main);
  // The border takes one pixel on each side, so screen (100, 100) becomes client (100 - 30 - 1,
  // 100 - 90 - 1) = (69, 9).
  HWND chooser = MakeWindow(u"chooser", RGB(0, 0, 0), 30, 90, 180, 120, WS_VISIBLE | WS_BORDER);
  EnableWindow(main, FALSE);
  // The first tap falls on the board, whose parent is disabled, and leaves no record. The same tap
  // is repeated after main is enabled and must then arrive.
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
  // Covers the same area and is created later, so it would take the tap if it were still visible.
  HWND over = MakeWindow(u"over", RGB(0, 0, 0), 0, 0, 100, 100);
  ShowWindow(over, SW_HIDE);
  Script(HeadlessScript().Tap(50, 50));
  Pump();
  // These records leave params false, so only window and message are compared.
  ExpectMessages({{"under", WM_LBUTTONDOWN}, {"under", WM_LBUTTONUP}}, Stylus());
}

TEST_F(InputTest, ExplicitCaptureTakesEverythingUntilReleased) {
  HWND a = MakeWindow(u"a", RGB(0, 0, 0), 0, 0, 100, 100);
  MakeWindow(u"b", RGB(0, 0, 0), 100, 0, 100, 100);
  Script(HeadlessScript()
             .Call([&] { EXPECT_EQ(SetCapture(a), nullptr); })
             .Tap(150, 50)
             .Call([&] { ReleaseCapture(); })
             .Tap(150, 50));
  Pump();
  // While a holds the capture it gets (150, 50), outside its own 100-pixel width. After the
  // release the same tap reaches b, whose left edge is at 100, as (50, 50).
  ExpectMessages({{"a", WM_LBUTTONDOWN, 1, At(150, 50), true},
                  {"a", WM_LBUTTONUP, 0, At(150, 50), true},
                  {"b", WM_LBUTTONDOWN, 1, At(50, 50), true},
                  {"b", WM_LBUTTONUP, 0, At(50, 50), true}},
                 Stylus());
}

TEST_F(InputTest, PressedWindowDestroyedMidStrokeEndsTheCapture) {
  HWND a = MakeWindow(u"a", RGB(0, 0, 0), 0, 0, 100, 100);
  MakeWindow(u"b", RGB(0, 0, 0), 0, 100, 100, 100);
  // The window goes away between press and move, so the rest of the stroke must be routed by
  // position, to b.
  Script(HeadlessScript().Press(50, 50).Call([&] { DestroyWindow(a); }).Move(50, 150).Release(50, 150));
  Pump();
  ExpectMessages({{"a", WM_LBUTTONDOWN}, {"b", WM_MOUSEMOVE}, {"b", WM_LBUTTONUP}}, Stylus());
}

TEST_F(InputTest, CloseRequestGoesToTheForegroundTopLevelWindow) {
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
  HWND board = MakeWindow(u"board", RGB(0, 0, 0), 0, 0, 240, 268, WS_VISIBLE, main);
  HWND chooser = MakeWindow(u"chooser", RGB(0, 0, 0), 30, 90, 180, 120);
  // The board asks for the foreground, which its top-level window takes.
  SetForegroundWindow(board);
  EXPECT_EQ(GetForegroundWindow(), main);
  // Returning 0 keeps WM_CLOSE from DefWindowProcW, which would destroy main; the message is
  // logged before this handler runs.
  recorder.handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CLOSE) return 0;  // the game decides; here nothing closes
    return std::nullopt;
  };
  // The foreground changes inside the script, so it happens between the two close requests and not
  // before the loop starts.
  Script(HeadlessScript().Close().Call([&] { SetForegroundWindow(chooser); }).Close());
  Pump();
  ExpectMessages({{"main", WM_CLOSE}, {"chooser", WM_CLOSE}}, Stylus());
}

TEST_F(InputTest, DefaultHandlingOfCloseDestroysTheWindow) {
  HWND w = MakeWindow(u"w", RGB(0, 0, 0), 0, 0, 100, 100);
  SetForegroundWindow(w);
  Script(HeadlessScript().Close());
  // No handler is set, so RecordingProc passes WM_CLOSE on to DefWindowProcW.
  Pump();
  EXPECT_FALSE(IsWindow(w));
}

}  // namespace
}  // namespace handheld::usertest
