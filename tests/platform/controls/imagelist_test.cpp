// Image lists: cutting a strip bitmap into images, the mask colour, drawing within a DC's
// bounds, and refusing what is not a live list.
#include <gtest/gtest.h>

#include <vector>

#include "gdi/dc.h"
#include "handheld/handheld.h"
#include "handheld/testing.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kPaper = RGB(10, 20, 30);

// A strip of `images` images of 4 x 3: image i is filled with colour i, except that its
// top-left pixel is the mask green.
HBITMAP MakeStrip(int images, int width = 4, int height = 3) {
  std::vector<uint32_t> pixels(size_t(images * width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < images * width; ++x)
      pixels[size_t(y * images * width + x)] = (x % width == 0 && y == 0) ? kGreen : RGB(50 * (x / width + 1), 7, 9);
  return handheld::gdi::CreateBitmapFromPixels(images * width, height, pixels.data());
}

struct Canvas {
  Canvas() {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, 12, 8);
    previous = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(kPaper);
    RECT all{0, 0, 12, 8};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
};

TEST(ImageList, CutsAStripIntoImagesOfTheListsWidth) {
  HIMAGELIST list = ImageList_Create(4, 3, ILC_MASK, 3, 0);
  ASSERT_NE(list, nullptr);
  HBITMAP strip = MakeStrip(5);
  EXPECT_EQ(ImageList_AddMasked(list, strip, kGreen), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 5);
  // A second strip follows the first; a bitmap of 2.5 images adds two.
  HBITMAP partial = handheld::gdi::CreateBitmapFromPixels(10, 3, std::vector<uint32_t>(30, RGB(1, 2, 3)).data());
  EXPECT_EQ(ImageList_AddMasked(list, partial, kGreen), 5);
  EXPECT_EQ(ImageList_GetImageCount(list), 7);
  DeleteObject(partial);
  DeleteObject(strip);
  EXPECT_TRUE(ImageList_Destroy(list));
}

TEST(ImageList, DrawsOnlyThePixelsThatAreNotTheMaskColour) {
  HIMAGELIST list = ImageList_Create(4, 3, ILC_MASK, 3, 0);
  HBITMAP strip = MakeStrip(3);
  ASSERT_EQ(ImageList_AddMasked(list, strip, kGreen), 0);
  // The bitmap is the caller's to delete; the list keeps its own copy.
  DeleteObject(strip);
  Canvas canvas;
  ASSERT_TRUE(ImageList_Draw(list, 2, canvas.dc, 5, 2, ILD_NORMAL));
  EXPECT_EQ(GetPixel(canvas.dc, 5, 2), kPaper) << "the masked corner stays transparent";
  EXPECT_EQ(GetPixel(canvas.dc, 6, 2), RGB(150, 7, 9));
  EXPECT_EQ(GetPixel(canvas.dc, 8, 4), RGB(150, 7, 9));
  EXPECT_EQ(GetPixel(canvas.dc, 9, 2), kPaper) << "nothing right of the image";
  EXPECT_EQ(GetPixel(canvas.dc, 5, 5), kPaper) << "nothing below the image";
  // Partly outside the bitmap: clipped, not written past the edge.
  EXPECT_TRUE(ImageList_Draw(list, 0, canvas.dc, 10, 6, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(canvas.dc, 11, 7), RGB(50, 7, 9));
  EXPECT_TRUE(ImageList_Draw(list, 0, canvas.dc, -100, -100, ILD_NORMAL));
  ImageList_Destroy(list);
}

TEST(ImageList, WithoutIlcMaskEveryPixelIsOpaque) {
  HIMAGELIST list = ImageList_Create(4, 3, ILC_COLOR, 1, 0);
  HBITMAP strip = MakeStrip(1);
  ImageList_AddMasked(list, strip, kGreen);
  DeleteObject(strip);
  Canvas canvas;
  ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_NORMAL);
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), kGreen);
  ImageList_Destroy(list);
}

TEST(ImageList, RefusesBadArgumentsAndDeadHandles) {
  EXPECT_EQ(ImageList_Create(0, 15, ILC_MASK, 1, 0), nullptr);
  EXPECT_EQ(ImageList_Create(16, -1, ILC_MASK, 1, 0), nullptr);
  HIMAGELIST list = ImageList_Create(16, 15, ILC_MASK, 3, 0);
  HBITMAP narrow = MakeStrip(3);  // 12 pixels: not one 16-pixel image
  EXPECT_EQ(ImageList_AddMasked(list, narrow, kGreen), -1);
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_EQ(ImageList_AddMasked(list, nullptr, kGreen), -1);
  // A brush is not a bitmap.
  HBRUSH brush = CreateSolidBrush(kGreen);
  EXPECT_EQ(ImageList_AddMasked(list, reinterpret_cast<HBITMAP>(brush), kGreen), -1);
  DeleteObject(brush);
  Canvas canvas;
  EXPECT_FALSE(ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_NORMAL)) << "no image 0 yet";
  EXPECT_FALSE(ImageList_Draw(list, -1, canvas.dc, 0, 0, ILD_NORMAL));
  EXPECT_TRUE(ImageList_Destroy(list));
  // The dead handle, and a bitmap passed as a list.
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_EQ(ImageList_AddMasked(list, narrow, kGreen), -1);
  EXPECT_FALSE(ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Destroy(reinterpret_cast<HIMAGELIST>(narrow)));
  DeleteObject(narrow);
  EXPECT_EQ(handheld::testing::CountObjects().imageLists, 0u);
}

}  // namespace
