/*
 * Checks what GDI objects report about themselves and which of them can be created or deleted.
 * Bitmaps, brushes and fonts are read back through GetObjectW, handles are asked for their type,
 * and stock objects are put through DeleteObject. Bitmaps built from a pixel array are read by
 * selecting them into a memory DC, then taken out again so that they can be deleted.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gdi/dc.h"
#include "handheld/handheld.h"
#include "handheld/testing.h"
#include "support/canvas.h"

namespace {

TEST(Objects, GetObjectDescribesABitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 60, 67);
  EXPECT_EQ(GetObjectW(bitmap, 0, nullptr), int(sizeof(BITMAP))) << "a null buffer asks for the size";
  BITMAP info;
  // Fills the structure with a nonzero pattern, so that a field GetObjectW fails to write cannot
  // pass for the expected 0 in bmType or null in bmBits.
  std::memset(&info, 0xCC, sizeof info);
  EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmType, 0);
  EXPECT_EQ(info.bmWidth, 60);
  EXPECT_EQ(info.bmHeight, 67);
  // Each pixel takes 4 bytes, so a row of 60 takes 60 * 4 = 240.
  EXPECT_EQ(info.bmWidthBytes, 240);
  EXPECT_EQ(info.bmPlanes, 1);
  EXPECT_EQ(info.bmBitsPixel, 32);
  EXPECT_EQ(info.bmBits, nullptr);

  // Callers that pass the handheld's 24-byte size get everything but the bits pointer.
  BITMAP shortInfo{};
  // Four 4-byte and two 2-byte fields come before the pointer, 20 bytes in all, so they fit in 24.
  // The return value is the size asked for, not that of the full structure.
  EXPECT_EQ(GetObjectW(bitmap, 24, &shortInfo), 24);
  EXPECT_EQ(shortInfo.bmHeight, 67);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(Objects, GetObjectDescribesBrushesAndFonts) {
  HBRUSH brush = CreateSolidBrush(RGB(255, 128, 64));
  LOGBRUSH log{};
  EXPECT_EQ(GetObjectW(brush, sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lbStyle, UINT(BS_SOLID));
  EXPECT_EQ(log.lbColor, RGB(255, 128, 64));
  // log still holds BS_SOLID from the call before, so reading BS_NULL shows that the structure was
  // written again.
  EXPECT_EQ(GetObjectW(GetStockObject(NULL_BRUSH), sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lbStyle, UINT(BS_NULL));
  DeleteObject(brush);

  LOGFONTW font;
  std::memset(&font, 0xCC, sizeof font);
  EXPECT_EQ(GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font), int(sizeof font));
  EXPECT_EQ(font.lfFaceName[0], 0) << "the system font names no face";
}

TEST(Objects, ObjectTypes) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 1, 1);
  const std::pair<HGDIOBJ, DWORD> cases[] = {
      {bitmap, OBJ_BITMAP},
      {GetStockObject(GRAY_BRUSH), OBJ_BRUSH},
      {GetStockObject(WHITE_PEN), OBJ_PEN},
      {GetStockObject(SYSTEM_FONT), OBJ_FONT},
      {dc, OBJ_MEMDC},
  };
  for (auto [object, type] : cases) EXPECT_EQ(GetObjectType(object), type);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(Objects, StockObjectsSurviveDeleteObject) {
  for (int index : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN,
                    NULL_PEN, SYSTEM_FONT}) {
    HGDIOBJ stock = GetStockObject(index);
    ASSERT_NE(stock, nullptr) << index;
    // Deleting a stock object reports success but must change nothing, so callers may pass one to
    // DeleteObject like any other brush or pen.
    EXPECT_TRUE(DeleteObject(stock)) << index;
    EXPECT_EQ(GetStockObject(index), stock) << "the same object, still alive";
    EXPECT_NE(GetObjectType(stock), 0u) << index;
  }
  testsupport::Canvas c(1, 1);
  RECT all{0, 0, 1, 1};
  // Uses a brush that the loop above has already passed to DeleteObject, so it must still paint
  // its own colour.
  EXPECT_EQ(FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH))), 1);
  EXPECT_EQ(GetPixel(c.dc(), 0, 0), RGB(192, 192, 192));
  EXPECT_EQ(GetStockObject(DEFAULT_PALETTE), nullptr) << "no palettes on this device";
  EXPECT_EQ(GetStockObject(-1), nullptr);
}

TEST(Objects, CreateBitmapFromPixelsKeepsEveryPixel) {
  const uint32_t pixels[] = {RGB(1, 2, 3),   RGB(4, 5, 6),   RGB(7, 8, 9),
                             RGB(255, 0, 0), RGB(0, 255, 0), 0xFF0000FF /* the flag byte is dropped */};
  HBITMAP bitmap = handheld::gdi::CreateBitmapFromPixels(3, 2, pixels);
  ASSERT_NE(bitmap, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ saved = SelectObject(dc, bitmap);
  // The array runs row by row from the top: index 4 is read at (4 % 3, 4 / 3) = (1, 1). The mask
  // removes the top byte, which only the last pixel has set.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetPixel(dc, i % 3, i / 3), pixels[i] & 0xFFFFFF) << i;
  SelectObject(dc, saved);
  DeleteDC(dc);
  handheld::Surface* surface = handheld::gdi::BitmapSurface(bitmap);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->width, 3);
  DeleteObject(bitmap);
  EXPECT_EQ(handheld::gdi::BitmapSurface(bitmap), nullptr) << "stale";
}

TEST(Objects, ImpossibleBitmapsAreRefused) {
  HDC dc = CreateCompatibleDC(nullptr);
  auto before = handheld::testing::CountObjects();
  // Covers a zero and a negative side, one side that is too long, and an area that is too large:
  // 20000 x 20000 pixels of 4 bytes are 1.6 billion bytes.
  const std::pair<int, int> sizes[] = {{0, 5}, {5, 0}, {-1, 5}, {100000, 1}, {20000, 20000}};
  for (auto [w, h] : sizes) {
    SetLastError(0);
    EXPECT_EQ(CreateCompatibleBitmap(dc, w, h), nullptr) << w << "x" << h;
    EXPECT_NE(GetLastError(), DWORD(0));
    // The pixel pointer is null, so the size has to be refused before any pixel is read.
    EXPECT_EQ(handheld::gdi::CreateBitmapFromPixels(w, h, nullptr), nullptr);
  }
  // dc was already there at the first count, so the counts are compared before it is deleted.
  EXPECT_EQ(handheld::testing::CountObjects(), before);
  DeleteDC(dc);
}

}  // namespace
