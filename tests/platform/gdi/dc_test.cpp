/*
 * Checks which objects a memory DC holds, what selecting and deleting do to them, and how its
 * colours, background mode and device values read back. The tests drive the public GDI calls and
 * compare returned handles, pixels and error codes. The leak test runs each scenario as a callback
 * between two object counts, then has the handle table and the GDI layer check their own
 * invariants. Order matters wherever a test selects a bitmap of its own: the bitmap has to leave
 * its DC, through another selection or through DeleteDC, before DeleteObject accepts it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/handles.h"
#include "gdi/dc.h"
#include "handheld/handheld.h"
#include "handheld/testing.h"
#include "support/canvas.h"

namespace {

using handheld::testing::CountObjects;
using handheld::testing::Describe;

// The structure starts zeroed, so if GetObjectW writes nothing the caller compares zeros instead
// of leftover stack contents. A wrong byte count is recorded as a failure but does not stop the
// test.
BITMAP InfoOf(HGDIOBJ bitmap) {
  BITMAP info{};
  EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), int(sizeof info));
  return info;
}

TEST(MemoryDC, HoldsADefaultOneByOneBitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HGDIOBJ initial = GetCurrentObject(dc, OBJ_BITMAP);
  ASSERT_NE(initial, nullptr);
  BITMAP info = InfoOf(initial);
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmHeight, 1);
  // In a 1 x 1 bitmap (0, 0) is the only pixel, so x = 1 is already past the right edge and reads
  // as CLR_INVALID.
  EXPECT_NE(GetPixel(dc, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, 1, 0), CLR_INVALID);
  EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));

  // Every DC gets a default bitmap of its own.
  HDC other = CreateCompatibleDC(dc);
  ASSERT_NE(other, nullptr);
  // Both DCs are alive here, so equal handles could only mean a shared bitmap, not a handle used
  // again.
  EXPECT_NE(GetCurrentObject(other, OBJ_BITMAP), initial);
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(MemoryDC, SelectObjectReturnsWhatItDisplaces) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP initial = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
  HBITMAP a = CreateCompatibleBitmap(dc, 60, 67);
  HBITMAP b = CreateCompatibleBitmap(dc, 240, 268);
  // Each selection returns the handle it pushes out, so the results run initial, a, b, b. The last
  // one takes b out of the DC again, which the DeleteObject calls below depend on.
  EXPECT_EQ(SelectObject(dc, a), initial);
  EXPECT_EQ(SelectObject(dc, b), a);
  EXPECT_EQ(SelectObject(dc, b), b) << "selecting the held bitmap again displaces nothing";
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), b);
  // (239, 267) is the last pixel of a 240 x 268 bitmap. It lies outside both the 60 x 67 bitmap
  // and the 1 x 1 default, so a valid colour proves that b is the one in use, and black that it
  // started out cleared.
  EXPECT_EQ(GetPixel(dc, 239, 267), RGB(0, 0, 0)) << "draws into the selected bitmap";
  EXPECT_EQ(SelectObject(dc, initial), b);

  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
  // Selecting the stock brush pushes the created one out of the DC, so it can be deleted before
  // the DC is.
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), brush);
  EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), GetStockObject(BLACK_PEN));

  EXPECT_TRUE(DeleteObject(a));
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(MemoryDC, ABitmapIsInOneDCAtATime) {
  HDC one = CreateCompatibleDC(nullptr);
  HDC two = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(one, 4, 4);
  HGDIOBJ saved = SelectObject(one, bitmap);
  SetLastError(0);
  EXPECT_EQ(SelectObject(two, bitmap), nullptr);
  EXPECT_NE(GetCurrentObject(two, OBJ_BITMAP), bitmap);
  // At this point saved is in no DC, because one holds bitmap instead. The refusal therefore comes
  // from its being the default bitmap of one, not from its being in use.
  EXPECT_EQ(SelectObject(two, saved), nullptr) << "nor can one DC's default bitmap go into another";
  EXPECT_EQ(GetCurrentObject(one, OBJ_BITMAP), bitmap);

  EXPECT_FALSE(DeleteObject(bitmap)) << "a bitmap still selected is not deleted";
  // The refused deletion must leave the handle alive, since the next selection still has to return
  // it.
  EXPECT_EQ(GetObjectType(bitmap), DWORD(OBJ_BITMAP));
  EXPECT_EQ(SelectObject(one, saved), bitmap);
  EXPECT_NE(SelectObject(two, bitmap), nullptr) << "free again once put back";
  // two still holds bitmap here. DeleteDC lets go of it without destroying it, so the final
  // DeleteObject succeeds.
  EXPECT_TRUE(DeleteDC(two));
  EXPECT_TRUE(DeleteDC(one));
  EXPECT_TRUE(DeleteObject(bitmap));
}

// Each scenario makes and releases objects; the platform's counts must come back.
struct LeakCase {
  const char* name;
  // Must release everything it creates before returning, since the objects are counted again right
  // after the call.
  std::function<void()> run;
};

TEST(MemoryDC, DeleteDCLeaksNothingWhicheverBitmapItHolds) {
  const LeakCase cases[] = {
      {"delete while holding the default bitmap",
       [] {
         HDC dc = CreateCompatibleDC(nullptr);
         EXPECT_TRUE(DeleteDC(dc));
       }},
      {"delete after putting the default back",
       [] {
         HDC dc = CreateCompatibleDC(nullptr);
         HBITMAP b = CreateCompatibleBitmap(dc, 8, 8);
         HGDIOBJ saved = SelectObject(dc, b);
         SelectObject(dc, saved);
         EXPECT_TRUE(DeleteDC(dc));
         EXPECT_TRUE(DeleteObject(b));
       }},
      {"delete while holding another bitmap, which survives deselected",
       [] {
         HDC dc = CreateCompatibleDC(nullptr);
         HBITMAP b = CreateCompatibleBitmap(dc, 8, 8);
         SelectObject(dc, b);
         // Marks one pixel inside the 8 x 8 bitmap, to be found again through another DC once this
         // one is gone.
         SetPixel(dc, 3, 3, RGB(9, 8, 7));
         EXPECT_TRUE(DeleteDC(dc));
         HDC again = CreateCompatibleDC(nullptr);
         HGDIOBJ saved = SelectObject(again, b);
         EXPECT_NE(saved, nullptr) << "the bitmap is free to be selected elsewhere";
         EXPECT_EQ(GetPixel(again, 3, 3), RGB(9, 8, 7)) << "with its pixels";
         SelectObject(again, saved);
         EXPECT_TRUE(DeleteDC(again));
         EXPECT_TRUE(DeleteObject(b));
       }},
      {"the default bitmap, handed out by SelectObject, is not the caller's to delete",
       [] {
         HDC dc = CreateCompatibleDC(nullptr);
         HBITMAP b = CreateCompatibleBitmap(dc, 8, 8);
         HGDIOBJ saved = SelectObject(dc, b);
         EXPECT_TRUE(DeleteObject(saved));  // succeeds, as for a stock object, and does nothing
         // Works only if saved is still a live bitmap, which shows that the deletion above left it
         // intact.
         EXPECT_EQ(SelectObject(dc, saved), b);
         EXPECT_TRUE(DeleteDC(dc));
         EXPECT_TRUE(DeleteObject(b));
       }},
      {"a DC holding a brush, a font and a pen",
       [] {
         HDC dc = CreateCompatibleDC(nullptr);
         HBRUSH brush = CreateSolidBrush(RGB(5, 5, 5));
         SelectObject(dc, brush);
         EXPECT_FALSE(DeleteObject(brush)) << "selected";
         EXPECT_TRUE(DeleteDC(dc));
         EXPECT_TRUE(DeleteObject(brush)) << "free once its DC is gone";
       }},
      {"the board's pattern: two DCs, a back buffer and sixteen tiles",
       [] {
         HDC screen = CreateCompatibleDC(nullptr);
         HDC back = CreateCompatibleDC(screen), tile = CreateCompatibleDC(screen);
         HBITMAP backBitmap = CreateCompatibleBitmap(screen, 240, 268);
         HBITMAP tiles[16];
         for (HBITMAP& t : tiles) t = CreateCompatibleBitmap(screen, 60, 67);
         // The DCs and bitmaps made from screen are used after it is gone: it served as a model
         // for them and need not outlive them.
         DeleteDC(screen);
         HGDIOBJ savedBack = SelectObject(back, backBitmap);
         HGDIOBJ savedTile = nullptr;
         for (HBITMAP t : tiles) {
           HGDIOBJ previous = SelectObject(tile, t);
           // Only the first selection displaces the DC's default bitmap; the other fifteen
           // displace the tile before. Keeping the first result is what lets the default go back
           // in, freeing the last tile.
           if (savedTile == nullptr) savedTile = previous;
           BitBlt(tile, 0, 0, 60, 67, back, 0, 0, SRCCOPY);
         }
         SelectObject(tile, savedTile);
         SelectObject(back, savedBack);
         // These results are not checked on the spot; a deletion that failed would show as a
         // higher count after the scenario.
         DeleteDC(back);
         DeleteObject(backBitmap);
         DeleteDC(tile);
         for (HBITMAP t : tiles) EXPECT_TRUE(DeleteObject(t));
       }},
  };
  for (const LeakCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Counted afresh for each scenario, so that a leak in one does not make the following ones
    // fail as well.
    auto before = CountObjects();
    k.run();
    auto after = CountObjects();
    EXPECT_EQ(after, before) << Describe(after) << "\n vs " << Describe(before);
    handheld::HandleTable::Get().CheckInvariants();
    handheld::gdi::CheckGdiInvariants();
  }
}

TEST(DCState, ColoursAndBackgroundModeReturnThePreviousValue) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  SetLastError(0);
  // 7 is neither of the two modes. The result 0 cannot be mistaken for a previous mode, since
  // TRANSPARENT is 1 and OPAQUE is 2, and the mode set before must stay in force.
  EXPECT_EQ(SetBkMode(dc, 7), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);

  // The values returned by these first calls are the defaults of a new DC: black text on a white
  // background.
  EXPECT_EQ(SetTextColor(dc, RGB(255, 128, 64)), RGB(0, 0, 0));
  EXPECT_EQ(GetTextColor(dc), RGB(255, 128, 64));
  EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
  EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
  DeleteDC(dc);
}

TEST(DCState, DeviceCaps) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A memory DC made from no other DC still answers for the screen: 240 x 320 pixels of 32 bits in
  // a single plane.
  const std::pair<int, int> caps[] = {{BITSPIXEL, 32}, {PLANES, 1},      {HORZRES, 240},
                                      {VERTRES, 320},  {LOGPIXELSX, 96}, {LOGPIXELSY, 96}};
  for (auto [index, value] : caps) EXPECT_EQ(GetDeviceCaps(dc, index), value) << index;
  DeleteDC(dc);
}

}  // namespace
