// Null, stale and foreign handles: every call fails as the platform would and touches
// nothing.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "handheld/handheld.h"
#include "handheld/testing.h"
#include "support/canvas.h"

namespace {

// The deleted members keep their old handle values, which makes them stale rather than null. Only
// brush is still alive, so it is the only one the destructor deletes.
struct BadHandles {
  HDC deletedDC;
  HBITMAP deletedBitmap;
  HBRUSH deletedBrush;
  HBRUSH brush;  // live, to be passed where another kind is expected
  BadHandles() {
    deletedDC = CreateCompatibleDC(nullptr);
    DeleteDC(deletedDC);
    // The temporary Canvas lives until the end of the full expression, long enough for its DC to
    // serve the call.
    deletedBitmap = CreateCompatibleBitmap(testsupport::Canvas(1, 1).dc(), 2, 2);
    DeleteObject(deletedBitmap);
    deletedBrush = CreateSolidBrush(0);
    DeleteObject(deletedBrush);
    brush = CreateSolidBrush(RGB(7, 7, 7));
  }
  ~BadHandles() { DeleteObject(brush); }
};

TEST(Misuse, BadDCsAreRefused) {
  BadHandles bad;
  testsupport::Canvas good(2, 2);
  // The casts give live objects of another kind the static type of a DC, so the calls must check a
  // handle's kind as well as whether it is alive.
  const std::pair<const char*, HDC> dcs[] = {
      {"null", nullptr},
      {"deleted", bad.deletedDC},
      {"a brush", reinterpret_cast<HDC>(bad.brush)},
      {"a bitmap", reinterpret_cast<HDC>(good.bitmap())},
      {"garbage", reinterpret_cast<HDC>(uintptr_t(0x1234))},
      {"INVALID_HANDLE_VALUE", static_cast<HDC>(INVALID_HANDLE_VALUE)},
  };
  RECT r{0, 0, 1, 1};
  for (auto [name, dc] : dcs) {
    SCOPED_TRACE(name);
    // Clears the code after checking it, so each call has to set the error itself and cannot pass
    // on what the previous one left.
    auto expectError = [](const char* call) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << call;
      SetLastError(0);
    };
    SetLastError(0);
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, good.dc(), 0, 0, SRCCOPY));
    expectError("BitBlt to");
    // Here the destination is valid and only the source is bad; the picture compared after the
    // loop shows that it stayed untouched.
    EXPECT_FALSE(BitBlt(good.dc(), 0, 0, 1, 1, dc, 0, 0, SRCCOPY));
    expectError("BitBlt from");
    EXPECT_FALSE(StretchBlt(good.dc(), 0, 0, 2, 2, dc, 0, 0, 1, 1, SRCCOPY));
    expectError("StretchBlt from");
    // The brush and the rectangle are both valid, so only the DC can be the reason for the
    // failure.
    EXPECT_EQ(FillRect(dc, &r, bad.brush), 0);
    expectError("FillRect");
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    expectError("GetPixel");
    EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID);
    expectError("SetPixel");
    EXPECT_EQ(SelectObject(dc, bad.brush), nullptr);
    expectError("SelectObject");
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), nullptr);
    expectError("GetCurrentObject");
    EXPECT_FALSE(DeleteDC(dc));
    expectError("DeleteDC");
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 0);
    expectError("GetDeviceCaps");
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    expectError("SetTextColor");
    EXPECT_EQ(GetBkMode(dc), 0);
    expectError("GetBkMode");
    EXPECT_EQ(CreateCompatibleBitmap(dc, 4, 4), nullptr);
    expectError("CreateCompatibleBitmap");
    // Null is a valid argument for CreateCompatibleDC, where it asks for a DC matching the screen,
    // so that case is left out.
    if (dc != nullptr) {
      EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
      expectError("CreateCompatibleDC");
    }
  }
  EXPECT_PICTURE(testsupport::Read(good), {"..", ".."}) << "nothing was drawn";
}

TEST(Misuse, BadObjectsAreRefused) {
  BadHandles bad;
  testsupport::Canvas c(2, 2);
  const std::pair<const char*, HGDIOBJ> objects[] = {
      {"null", nullptr},
      {"deleted bitmap", bad.deletedBitmap},
      {"deleted brush", bad.deletedBrush},
      {"a DC", c.dc()},
      {"garbage", reinterpret_cast<HGDIOBJ>(uintptr_t(0xdeadbeef))},
  };
  for (auto [name, object] : objects) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_FALSE(DeleteObject(object));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    BITMAP info;
    EXPECT_EQ(GetObjectW(object, sizeof info, &info), 0);
    EXPECT_EQ(SelectObject(c.dc(), object), nullptr);
    // The DC in the list is no object for DeleteObject or SelectObject, but it is alive and so has
    // a type. The other entries must report 0.
    if (object != c.dc()) {
      EXPECT_EQ(GetObjectType(object), 0u);
    }
  }
  EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_BITMAP), c.bitmap()) << "the DC kept its bitmap";

  RECT r{0, 0, 2, 2};
  SetLastError(0);
  EXPECT_EQ(FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>(c.bitmap())), 0) << "a bitmap is no brush";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // These three calls have one bad argument each: a stale brush, a null rectangle and a null
  // brush. The picture afterwards shows that none of them painted.
  EXPECT_EQ(FillRect(c.dc(), &r, bad.deletedBrush), 0);
  EXPECT_EQ(FillRect(c.dc(), nullptr, bad.brush), 0);
  EXPECT_EQ(FillRect(c.dc(), &r, nullptr), 0);
  EXPECT_PICTURE(testsupport::Read(c), {"..", ".."});

  HDC other = CreateCompatibleDC(nullptr);
  // The refusal must not release the DC, or the DeleteDC after it would fail. Once that has
  // succeeded the handle is stale, and a second DeleteDC is refused.
  EXPECT_FALSE(DeleteObject(other)) << "a DC goes with DeleteDC";
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_FALSE(DeleteDC(other)) << "and only once";
}

TEST(Misuse, DeleteDCOfADeletedDCDoesNotFreeItsSuccessor) {
  // The slot of a deleted DC is reused; the old handle must not reach the new DC.
  HDC first = CreateCompatibleDC(nullptr);
  DeleteDC(first);
  std::vector<HDC> later;
  // Several new DCs make it likely that one of them lands in the freed slot. If the old handle
  // reached it, DeleteDC(first) would succeed and one of the deletions in the last loop would
  // fail.
  for (int i = 0; i < 8; ++i) later.push_back(CreateCompatibleDC(nullptr));
  EXPECT_FALSE(DeleteDC(first));
  for (HDC dc : later) EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace

namespace {

TEST(Misuse, ExtremeCoordinatesAreHandledWithoutOverflow) {
  testsupport::Canvas c(2, 2);
  const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
  // The width of this rectangle, big minus small, is 4294967295 and does not fit in a 32-bit int,
  // so the edges have to be clipped to the bitmap before any size is computed from them.
  RECT everything{small, small, big, big};
  EXPECT_EQ(FillRect(c.dc(), &everything, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
  EXPECT_PICTURE(testsupport::Read(c), {"##", "##"}) << "a huge rectangle covers the whole bitmap";
  EXPECT_EQ(GetPixel(c.dc(), big, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(c.dc(), small, small, 0), CLR_INVALID);
  // The right edge of this destination would be big + big, beyond the range of int. The call has
  // to fail without relying on that sum.
  EXPECT_FALSE(BitBlt(c.dc(), big, 0, big, 1, c.dc(), small, 0, SRCCOPY));
  // A negative width means mirroring, but the smallest int has no positive counterpart: 2147483648
  // is one more than the largest int, so plain negation would overflow.
  EXPECT_FALSE(StretchBlt(c.dc(), 0, 0, small, 1, c.dc(), 0, 0, big, 1, SRCCOPY));
  EXPECT_PICTURE(testsupport::Read(c), {"##", "##"});
}

}  // namespace
