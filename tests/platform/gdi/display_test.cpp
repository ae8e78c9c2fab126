// Display DCs: drawing on the screen through an origin and a clip region, and telling the
// device what changed.
#include <gtest/gtest.h>

#include <vector>

#include "device/device.h"
#include "gdi/dc.h"
#include "handheld/handheld.h"
#include "support/canvas.h"

namespace {

using handheld::Region;
using handheld::gdi::CreateDisplayDC;
using handheld::gdi::DeleteDisplayDC;
using handheld::gdi::Screen;

// Takes the device's place so that tests can see which parts of the screen are reported as
// changed. The other calls return fixed answers at once: no events, time zero, no sound.
class RecordingDevice : public handheld::Device {
 public:
  bool WaitEvent(handheld::DeviceEvent&, int) override { return false; }
  uint32_t TickCountMs() override { return 0; }
  void SleepMs(uint32_t) override {}
  bool PlaySound(const handheld::WaveSound&, bool, bool) override { return false; }
  void ScreenChanged(const RECT& rect) override { changes.push_back(rect); }
  // Rectangles in screen coordinates, in the order they were reported. Nothing clears the list
  // during a test, so an index counts from the test's first report.
  std::vector<RECT> changes;
};

// Gives each test a display DC whose point (x, y) lands on the screen at (10 + x, 20 + y) and
// whose clip leaves DC columns 0 to 3 and rows 0 to 5 visible.
class DisplayDC : public ::testing::Test {
 protected:
  void SetUp() override {
    handheld::SetCurrentDevice(&device_);
    // The screen is shared by the whole process: start from black.
    RECT all = Screen().Bounds();
    // Fills the surface directly instead of through a DC. This must not add a report, since the
    // first test expects exactly one after its single FillRect.
    handheld::SurfaceFill(Screen(), all, 0, nullptr);
    // A window's client area at (10, 20), 8 x 6, with its right half covered.
    Region visible(RECT{10, 20, 14, 26});
    dc_ = CreateDisplayDC(nullptr, POINT{10, 20}, visible);
  }
  void TearDown() override {
    DeleteDisplayDC(dc_);
    // The device is a member of the fixture, so it has to be withdrawn before the fixture is
    // destroyed.
    handheld::SetCurrentDevice(nullptr);
  }
  // Takes screen coordinates and reads the surface itself, past the DC's origin and clip, so it
  // also shows pixels that GetPixel refuses.
  uint32_t ScreenPixel(int x, int y) { return Screen().Row(y)[x]; }
  RecordingDevice device_;
  HDC dc_ = nullptr;
};

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

TEST_F(DisplayDC, DrawsAtTheOriginWithinTheClip) {
  EXPECT_EQ(GetObjectType(dc_), DWORD(OBJ_DC));
  RECT r{0, 0, 8, 6};
  FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(ScreenPixel(10, 20), RGB(255, 255, 255));
  // (13, 25) is the last visible pixel, as the clip's right edge 14 and bottom edge 26 are
  // exclusive.
  EXPECT_EQ(ScreenPixel(13, 25), RGB(255, 255, 255));
  EXPECT_EQ(ScreenPixel(14, 20), 0u) << "the covered half is left alone";
  EXPECT_EQ(ScreenPixel(9, 20), 0u);
  ASSERT_EQ(device_.changes.size(), 1u);
  EXPECT_TRUE(Same(device_.changes[0], RECT{10, 20, 14, 26})) << "only the visible part is reported";

  EXPECT_EQ(GetPixel(dc_, 3, 5), RGB(255, 255, 255));
  // DC column 4 is screen column 10 + 4 = 14, the first one outside the clip, so both reading and
  // writing it fail.
  EXPECT_EQ(GetPixel(dc_, 4, 0), CLR_INVALID) << "outside the clip";
  EXPECT_EQ(SetPixel(dc_, 4, 0, RGB(1, 1, 1)), CLR_INVALID);
  EXPECT_EQ(ScreenPixel(14, 20), 0u);
}

TEST_F(DisplayDC, BlitsAndStretchesClipAndReport) {
  testsupport::Canvas src(2, 1);
  testsupport::Paint(src.dc(), {"ab"});
  // Two source pixels over 8 columns give 4 columns each: 'a' takes screen columns 10 to 13 and
  // 'b' columns 14 to 17, all of them covered.
  EXPECT_TRUE(StretchBlt(dc_, 0, 0, 8, 2, src.dc(), 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(ScreenPixel(10, 20), testsupport::Colour('a'));
  EXPECT_EQ(ScreenPixel(13, 21), testsupport::Colour('a'));
  EXPECT_EQ(ScreenPixel(14, 20), 0u) << "'b' would land in the covered half";
  EXPECT_TRUE(BitBlt(dc_, 2, 4, 2, 1, src.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(ScreenPixel(12, 24), testsupport::Colour('a'));
  EXPECT_EQ(ScreenPixel(13, 24), testsupport::Colour('b'));
  ASSERT_EQ(device_.changes.size(), 2u);
  // DC position (2, 4) plus the origin is (12, 24), and a size of 2 x 1 ends it at (14, 25). Index
  // 0 belongs to the StretchBlt.
  EXPECT_TRUE(Same(device_.changes[1], RECT{12, 24, 14, 25}));

  // Reading the screen back into a bitmap.
  testsupport::Canvas copy(2, 1);
  EXPECT_TRUE(BitBlt(copy.dc(), 0, 0, 2, 1, dc_, 2, 4, SRCCOPY));
  EXPECT_PICTURE(testsupport::Read(copy), {"ab"});
}

TEST_F(DisplayDC, MemoryDrawingReportsNothingAndDisplayDCsAreNotDeleteDCs) {
  testsupport::Canvas c(2, 2);
  RECT r{0, 0, 2, 2};
  FillRect(c.dc(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetPixel(c.dc(), 0, 0, 0);
  EXPECT_TRUE(device_.changes.empty());
  SetLastError(0);
  // The refusal must leave the DC alive, because TearDown still has to release it.
  EXPECT_FALSE(DeleteDC(dc_)) << "a display DC goes back with ReleaseDC";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(SelectObject(dc_, c.bitmap()), nullptr) << "bitmaps go only into memory DCs";
  EXPECT_FALSE(DeleteDisplayDC(c.dc())) << "and a memory DC is no display DC";
}

TEST_F(DisplayDC, ClipOfSeveralRectangles) {
  // An L-shaped visible region, as a window partly covered at its top right.
  Region visible(RECT{0, 100, 4, 104});
  // Leaves columns 0 and 1 in the upper two rows and columns 0 to 3 in the lower two, a shape no
  // single clip rectangle can describe.
  visible.Subtract(RECT{2, 100, 4, 102});
  HDC dc = CreateDisplayDC(nullptr, POINT{0, 100}, visible);
  // Joins the 4 x 4 screen area row by row into sixteen letters without separators, as the
  // adjacent string literals below are joined too.
  auto screen = [this] {
    std::string s;
    for (int y = 100; y < 104; ++y) {
      for (int x = 0; x < 4; ++x) s += testsupport::Letter(ScreenPixel(x, y));
    }
    return s;
  };
  testsupport::Canvas src(4, 4);
  testsupport::Paint(src.dc(), {"abcd", "efgh", "ijkl", "mnop"});
  EXPECT_TRUE(StretchBlt(dc, 0, 0, 4, 4, src.dc(), 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(screen(),
            "ab.."
            "ef.."
            "ijkl"
            "mnop");
  // The averaging path clips the same way.
  testsupport::Canvas flat(8, 8);
  RECT all{0, 0, 8, 8};
  HBRUSH z = CreateSolidBrush(testsupport::Colour('z'));
  FillRect(flat.dc(), &all, z);
  // FillRect takes the brush as an argument without leaving it selected, so it can be deleted
  // straight away.
  DeleteObject(z);
  // From 8 x 8 to 4 x 4, each destination pixel averages 2 x 2 source pixels. With one colour
  // throughout, the average is that colour, so only the clip can change the picture.
  EXPECT_TRUE(StretchBlt(dc, 0, 0, 4, 4, flat.dc(), 0, 0, 8, 8, SRCCOPY));
  EXPECT_EQ(screen(),
            "zz.."
            "zz.."
            "zzzz"
            "zzzz");
  DeleteDisplayDC(dc);
}

}  // namespace
