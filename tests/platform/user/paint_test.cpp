// Painting: z-order and clipping checked on the screen's pixels, update regions, what an
// uncovering invalidates, BeginPaint's clip, and the window DCs.
#include "support.h"

namespace handheld::usertest {
namespace {

// Checks painting by giving each window a colour of its own and reading pixels back from the
// screen. Make registers the colour under the window's title, and the handler set in SetUp fills
// with it on WM_PAINT, far past the window's edges, so a wrong clip shows up as a wrong pixel.
// Tests usually build windows, call PaintAll to settle them, change something, and then look at
// update rectangles, the message log or pixels. Pixel positions are screen coordinates, while
// update rectangles are in client coordinates.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kOrange = RGB(255, 128, 64);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class PaintTest : public UserTest {
 protected:
  // Paints each window by filling its whole client area (and more) with the colour its
  // title names, as the game's paints do: the clip must keep it in its place.
  void SetUp() override {
    UserTest::SetUp();
    recorder.handler = [this](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      lastPaint = ps.rcPaint;
      lastErase = ps.fErase;
      // A window without a registered colour draws nothing here but is still validated by
      // BeginPaint, so it does not ask to be painted again.
      auto it = colours.find(user::WindowText(hwnd));
      if (it != colours.end()) {
        HBRUSH brush = CreateSolidBrush(it->second);
        RECT all{-50, -50, 400, 400};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
      }
      EndPaint(hwnd, &ps);
      return 0;
    };
  }
  HWND Make(const char16_t* title, COLORREF colour, int x, int y, int w, int h, DWORD style = WS_VISIBLE,
            HWND parent = nullptr, DWORD exStyle = 0) {
    // Registered before the window exists, so even its first paint finds the colour. The grey
    // below matches no pixel the tests expect.
    colours[title] = colour;
    return MakeWindow(title, RGB(200, 200, 200), x, y, w, h, style, parent, exStyle);
  }
  std::map<std::u16string, COLORREF> colours;
  // Overwritten by each WM_PAINT of whichever window, so it is meaningful only when the window in
  // question painted last.
  RECT lastPaint{};
  BOOL lastErase = FALSE;
};

struct PixelCase {
  int x, y;
  COLORREF colour;
};

void ExpectPixels(const std::vector<PixelCase>& cases) {
  for (const PixelCase& c : cases) EXPECT_EQ(ScreenPixel(c.x, c.y), c.colour) << "at (" << c.x << ", " << c.y << ")";
}

// a covers 0 to 99 and b 50 to 149 on both axes. Once a is in front, (99, 99) is red and (100,
// 100) blue: right and bottom edges are exclusive.
TEST_F(PaintTest, LaterWindowsLieOnTopAndForegroundBringsOneForward) {
  HWND a = Make(u"a", kRed, 0, 0, 100, 100);
  Make(u"b", kBlue, 50, 50, 100, 100);
  PaintAll();
  ExpectPixels({{25, 25, kRed}, {75, 75, kBlue}, {120, 120, kBlue}, {99, 99, kBlue}});
  SetForegroundWindow(a);
  PaintAll();
  ExpectPixels({{75, 75, kRed}, {99, 99, kRed}, {100, 100, kBlue}, {120, 120, kBlue}});
}

// The plain window has two claims to the front, being newer and made foreground, and still loses
// the overlap at (75, 75).
TEST_F(PaintTest, TopmostWindowStaysAboveLaterWindows) {
  HWND top = Make(u"top", kGreen, 0, 0, 100, 100, WS_VISIBLE, nullptr, WS_EX_TOPMOST);
  HWND plain = Make(u"plain", kRed, 50, 50, 100, 100);
  SetForegroundWindow(plain);
  PaintAll();
  ExpectPixels({{75, 75, kGreen}, {120, 120, kRed}});
  EXPECT_EQ(user::TopLevelWindows().front(), top);
}

// The dialog's border puts its client origin at screen (1, 27), hence the offsets below. In client
// coordinates the lower child spans 10 to 59 and the upper 30 to 79, so 35 and 59 lie in both.
TEST_F(PaintTest, ParentIsClippedByItsChildrenAndChildrenByTheirSiblings) {
  HWND dialog = Make(u"dialog", kOrange, 0, 26, 240, 269, WS_VISIBLE | WS_BORDER);
  HWND lower = Make(u"lower", kRed, 10, 10, 50, 50, WS_VISIBLE, dialog);
  Make(u"upper", kBlue, 30, 30, 50, 50, WS_VISIBLE | WS_CHILD, dialog);
  // The parent paints last, over everything it could reach.
  PaintAll();
  // Repainting the parent alone puts its oversized fill after the children's, so only clipping can
  // keep them visible.
  InvalidateRect(dialog, nullptr, FALSE);
  UpdateWindow(dialog);
  ExpectPixels({
      {0, 26, kBlack},  // the dialog's frame
      {239, 100, kBlack},
      {5, 100, kOrange},         // the dialog's own client area
      {1 + 10, 27 + 10, kRed},   // the lower child, in the dialog's client coordinates
      {1 + 35, 27 + 35, kBlue},  // the overlap belongs to the child above
      {1 + 59, 27 + 59, kBlue},
      {1 + 79, 27 + 79, kBlue},
      {1 + 81, 27 + 81, kOrange},
  });
  // The lower child painting last does not reach the upper child either.
  InvalidateRect(lower, nullptr, FALSE);
  UpdateWindow(lower);
  ExpectPixels({{1 + 35, 27 + 35, kBlue}, {1 + 25, 27 + 25, kRed}});
}

// The child would reach from x 131 to 330 on screen, but the chooser's client area ends at 208.
// Column 209 keeps the border and 215 the white desktop.
TEST_F(PaintTest, ChildIsClippedToItsParentsClientArea) {
  HWND chooser = Make(u"chooser", kOrange, 30, 90, 180, 120, WS_VISIBLE | WS_BORDER);
  Make(u"wide", kBlue, 100, 50, 200, 200, WS_VISIBLE | WS_CHILD, chooser);
  PaintAll();
  ExpectPixels({{31 + 150, 91 + 100, kBlue}, {209, 150, kBlack}, {215, 150, RGB(255, 255, 255)}});
}

TEST_F(PaintTest, UncoveringInvalidatesExactlyTheCoveredPart) {
  HWND board = Make(u"board", kRed, 0, 26, 240, 268);
  HWND chooser = Make(u"chooser", kBlue, 30, 90, 180, 120, WS_VISIBLE | WS_BORDER);
  PaintAll();
  RECT update;
  EXPECT_FALSE(GetUpdateRect(board, &update, FALSE));
  DestroyWindow(chooser);
  ASSERT_TRUE(GetUpdateRect(board, &update, FALSE));
  // The chooser's whole rectangle, border included, in the board's client coordinates: screen rows
  // 90 to 210 become 64 to 184.
  EXPECT_EQ(update.left, 30);
  EXPECT_EQ(update.top, 90 - 26);
  EXPECT_EQ(update.right, 210);
  EXPECT_EQ(update.bottom, 210 - 26);
  ExpectPixels({{100, 150, kBlue}});  // nothing is restored until the board paints
  PaintAll();
  EXPECT_TRUE(lastErase == FALSE) << "the background was erased by the class brush";
  ExpectPixels({{100, 150, kRed}, {30, 90, kRed}});
}

TEST_F(PaintTest, MovingAWindowUncoversWhatItCoveredAndRepaintsItself) {
  HWND under = Make(u"under", kRed, 0, 0, 200, 200);
  HWND over = Make(u"over", kBlue, 0, 0, 50, 50);
  PaintAll();
  MoveWindow(over, 100, 100, 50, 50, TRUE);
  RECT update;
  // Only the old place is invalid in the window below; the new one is covered again by the moved
  // window.
  ASSERT_TRUE(GetUpdateRect(under, &update, FALSE));
  EXPECT_EQ(update.left, 0);
  EXPECT_EQ(update.top, 0);
  EXPECT_EQ(update.right, 50);
  EXPECT_EQ(update.bottom, 50);
  PaintAll();
  ExpectPixels({{10, 10, kRed}, {110, 110, kBlue}, {160, 160, kRed}});
  // Hiding works the same way, and showing again repaints the window.
  ShowWindow(over, SW_HIDE);
  PaintAll();
  ExpectPixels({{110, 110, kRed}});
  ShowWindow(over, SW_SHOW);
  PaintAll();
  ExpectPixels({{110, 110, kBlue}});
}

TEST_F(PaintTest, UncoveredDesktopIsPainted) {
  HWND w = Make(u"w", kRed, 0, 0, 50, 50);
  PaintAll();
  ExpectPixels({{10, 10, kRed}});
  DestroyWindow(w);
  // Read without PaintAll: no window is left to paint here, so the desktop has to be restored by
  // the destruction itself.
  ExpectPixels({{10, 10, RGB(255, 255, 255)}});
}

TEST_F(PaintTest, PaintDrawsOnlyInsideTheUpdateRegion) {
  HWND board = Make(u"board", kRed, 0, 26, 240, 268);
  PaintAll();
  // A new colour tells this paint from the first. The handler still fills everything, so red left
  // at x 59 and 120 shows the clip at work.
  colours[u"board"] = kGreen;
  RECT r{60, 67, 120, 134};
  InvalidateRect(board, &r, FALSE);
  recorder.log.clear();
  PaintAll();
  ExpectMessages({{"board", WM_PAINT}}, recorder.log);
  EXPECT_EQ(lastPaint.left, 60);
  EXPECT_EQ(lastPaint.bottom, 134);
  ExpectPixels({{60, 26 + 67, kGreen}, {119, 26 + 133, kGreen}, {59, 26 + 67, kRed}, {120, 26 + 100, kRed}});
}

// WM_ERASEBKGND is logged after WM_PAINT because BeginPaint sends it from within the paint
// handler.
TEST_F(PaintTest, EraseOnlyWhenAskedFor) {
  HWND w = Make(u"w", kRed, 0, 0, 50, 50);
  PaintAll();
  struct Case {
    BOOL erase;
    std::vector<Rec> expected;
  } cases[] = {
      {FALSE, {{"w", WM_PAINT}}},
      {TRUE, {{"w", WM_PAINT}, {"w", WM_ERASEBKGND}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.erase);
    InvalidateRect(w, nullptr, c.erase);
    recorder.log.clear();
    PaintAll();
    ExpectMessages(c.expected, recorder.log);
  }
}

// UpdateWindow paints without a message loop, so the log can be checked right after the call.
TEST_F(PaintTest, UpdateWindowPaintsAtOnceOnlyWhenSomethingIsInvalid) {
  HWND w = Make(u"w", kRed, 0, 0, 50, 50);
  PaintAll();
  recorder.log.clear();
  UpdateWindow(w);
  EXPECT_TRUE(recorder.log.empty());
  InvalidateRect(w, nullptr, TRUE);
  UpdateWindow(w);
  ExpectMessages({{"w", WM_PAINT}, {"w", WM_ERASEBKGND}}, recorder.log);
  recorder.log.clear();
  UpdateWindow(w);
  EXPECT_TRUE(recorder.log.empty()) << "BeginPaint validated the window";
}

// The whole window is invalidated, but its upper half lies under the other one, so the update
// rectangle starts at row 50.
TEST_F(PaintTest, CoveredPartsAreNotInvalidated) {
  HWND under = Make(u"under", kRed, 0, 0, 100, 100);
  Make(u"over", kBlue, 0, 0, 100, 50);
  PaintAll();
  InvalidateRect(under, nullptr, FALSE);
  RECT update;
  ASSERT_TRUE(GetUpdateRect(under, &update, FALSE));
  EXPECT_EQ(update.top, 50);
}

TEST_F(PaintTest, WindowDCsDrawIntoTheVisibleClientArea) {
  HWND under = Make(u"under", kRed, 0, 0, 100, 100, WS_VISIBLE | WS_BORDER);
  Make(u"over", kBlue, 50, 0, 100, 100);
  PaintAll();
  HDC dc = GetDC(under);
  ASSERT_NE(dc, nullptr);
  // The client area of a bordered 100 by 100 window is 98 by 98. Nothing is invalid after
  // PaintAll, so this drawing does not depend on an update region.
  RECT all{0, 0, 98, 98};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(ReleaseDC(under, dc), 1);
  ExpectPixels({{1, 1, kBlack}, {49, 50, kBlack}, {50, 50, kBlue}, {0, 0, kBlack}});
  EXPECT_EQ(ReleaseDC(under, dc), 0) << "already released";
  // A window handle passed as a DC must be refused, not released.
  EXPECT_EQ(ReleaseDC(nullptr, reinterpret_cast<HDC>(under)), 0);

  HDC screen = GetDC(nullptr);
  EXPECT_EQ(SetPixel(screen, 239, 319, kGreen), kGreen);
  ReleaseDC(nullptr, screen);
  ExpectPixels({{239, 319, kGreen}});
  // Both DCs were given back, and the refused releases must not have upset the count.
  EXPECT_EQ(testing::CountObjects().dcs, 0u);
}

}  // namespace
}  // namespace handheld::usertest
