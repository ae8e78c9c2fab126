// The BMP reader: every header, depth and compression it accepts, each with the pixels it
// must give.
#include "imaging_test.h"

namespace imaging_test {
namespace {

using encoders::BmpRecipe;
using handheld::imaging::DecodedImage;
using handheld::imaging::kFillColour;

constexpr int kW = 5;  // odd, so that every depth pads its rows
constexpr int kH = 3;

std::vector<uint32_t> Palette(int count) {
  std::vector<uint32_t> p;
  for (int i = 0; i < count; ++i) p.push_back(Rgb((13 + 29 * i) % 256, (200 + 41 * i) % 256, (77 + 97 * i) % 256));
  return p;
}

std::vector<uint8_t> Indices(int count) {
  std::vector<uint8_t> idx(kW * kH);
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = uint8_t((i * 7 + 3) % count);
  return idx;
}

struct Variant {
  const char* name;
  int bitCount;
  uint32_t compression;
  uint32_t headerSize;
  bool topDown;
  int paletteSize;  // 0: true colour
  uint32_t masks[4];
  int tolerance;  // 16-bit pixels keep 5 or 6 bits a channel
  bool fileHeader = true;
};

const Variant kVariants[] = {
    {"24-bit bottom-up", 24, 0, 40, false, 0, {}, 0},
    {"24-bit top-down", 24, 0, 40, true, 0, {}, 0},
    {"24-bit V4 header", 24, 0, 108, false, 0, {}, 0},
    {"24-bit V5 header", 24, 0, 124, true, 0, {}, 0},
    {"24-bit OS/2 1.x", 24, 0, 12, false, 0, {}, 0},
    {"32-bit BI_RGB", 32, 0, 40, false, 0, {}, 0},
    {"16-bit BI_RGB 5-5-5", 16, 0, 40, false, 0, {}, 8},
    {"16-bit bitfields 5-6-5", 16, 3, 40, false, 0, {0xF800, 0x07E0, 0x001F, 0}, 8},
    {"16-bit bitfields in a V3 header", 16, 3, 56, true, 0, {0x7C00, 0x03E0, 0x001F, 0}, 8},
    {"32-bit bitfields, red in the low byte", 32, 3, 40, false, 0, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, 0},
    {"32-bit bitfields in a V5 header", 32, 3, 124, false, 0, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, 0},
    {"1-bit", 1, 0, 40, false, 2, {}, 0},
    {"2-bit", 2, 0, 40, false, 4, {}, 0},
    {"4-bit", 4, 0, 40, false, 16, {}, 0},
    {"4-bit, 6 colours used", 4, 0, 40, true, 6, {}, 0},
    {"8-bit", 8, 0, 40, false, 256, {}, 0},
    {"8-bit, 9 colours used", 8, 0, 40, false, 9, {}, 0},
    {"8-bit OS/2 1.x", 8, 0, 12, false, 256, {}, 0},
    {"8-bit OS/2 2.x", 8, 0, 64, false, 256, {}, 0},
    {"8-bit short OS/2 2.x", 8, 0, 16, false, 256, {}, 0},
    {"8-bit packed DIB", 8, 0, 40, false, 256, {}, 0, false},
    {"24-bit packed DIB", 24, 0, 40, true, 0, {}, 0, false},
};

TEST(Bmp, EveryVariantGivesItsPixels) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    BmpRecipe recipe;
    recipe.width = kW;
    recipe.height = kH;
    recipe.bitCount = v.bitCount;
    recipe.compression = v.compression;
    recipe.headerSize = v.headerSize;
    recipe.topDown = v.topDown;
    recipe.fileHeader = v.fileHeader;
    std::copy(std::begin(v.masks), std::end(v.masks), recipe.masks);
    std::vector<uint32_t> want;
    if (v.paletteSize > 0) {
      recipe.palette = Palette(v.paletteSize);
      recipe.indices = Indices(v.paletteSize);
      for (uint8_t i : recipe.indices) want.push_back(recipe.palette[i]);
    } else {
      recipe.pixels = DistinctPixels(kW, kH);
      want = recipe.pixels;
    }
    Bytes file = encoders::EncodeBmp(recipe);
    DecodedImage image;
    ASSERT_TRUE(handheld::imaging::DecodeBmpMemory(file.data(), file.size(), image));
    EXPECT_EQ(image.width, kW);
    EXPECT_EQ(image.height, kH);
    EXPECT_FALSE(image.truncated);
    EXPECT_TRUE(SamePixels(image.pixels, want, v.tolerance))
        << DescribeMismatch(kW, kH, image.pixels, want, v.tolerance);
  }
}

// Written out by hand, so that the reader is not only checked against our own writer.
TEST(Bmp, HandWrittenFileGivesItsPixels) {
  const Bytes file = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,    // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,  // 2 x 2, 24 bits, bottom-up
      0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0,
      0,                                         // bottom row: red, green (B, G,
                                                 // R order)
      0xFF, 0x00, 0x00, 0x33, 0x22, 0x11, 0, 0,  // top row: blue, RGB(0x11, 0x22, 0x33)
  };
  DecodedImage image;
  ASSERT_TRUE(DecodeBytes(file, image));
  const std::vector<uint32_t> want = {Rgb(0, 0, 255), Rgb(0x11, 0x22, 0x33), Rgb(255, 0, 0), Rgb(0, 255, 0)};
  EXPECT_EQ(image.pixels, want) << DescribeMismatch(2, 2, image.pixels, want, 0);
}

struct RleCase {
  const char* name;
  int bitCount;
  uint32_t compression;
  int width, height;
  Bytes rle;
  std::vector<int> want;  // palette indices top-down; -1 for a pixel the data skips
};

TEST(Bmp, RunLengthEncodedBitmaps) {
  const RleCase cases[] = {
      {"RLE8: runs, absolute run, line ends, delta",
       8,
       1,
       4,
       3,
       {3, 1, 1, 2, 0, 0,               // bottom row: 1 1 1 2
        0, 4, 3, 4, 5, 6, 0, 0,         // middle row, absolute: 3 4 5 6
        1, 7, 0, 2, 2, 0, 1, 5, 0, 1},  // top row: 7, skip two, 5; end of bitmap
       {7, -1, -1, 5, 3, 4, 5, 6, 1, 1, 1, 2}},
      {"RLE8: absolute run padded to a word", 8, 1, 3, 1, {0, 3, 9, 8, 7, 0, 0, 1}, {9, 8, 7}},
      {"RLE4: alternating run and absolute nibbles",
       4,
       2,
       5,
       2,
       {5, 0x12, 0, 0,                     // bottom row: 1 2 1 2 1
        0, 3, 0x34, 0x50, 2, 0x66, 0, 1},  // top row: 3 4 5, then 6 6
       {3, 4, 5, 6, 6, 1, 2, 1, 2, 1}},
      {"RLE8: end of bitmap early leaves the rest unset", 8, 1, 2, 2, {2, 4, 0, 1}, {-1, -1, 4, 4}},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.name);
    BmpRecipe recipe;
    recipe.width = c.width;
    recipe.height = c.height;
    recipe.bitCount = c.bitCount;
    recipe.compression = c.compression;
    recipe.palette = Palette(16);
    recipe.rle = c.rle;
    Bytes file = encoders::EncodeBmp(recipe);
    DecodedImage image;
    ASSERT_TRUE(DecodeBytes(file, image));
    std::vector<uint32_t> want;
    for (int i : c.want) want.push_back(i < 0 ? kFillColour : recipe.palette[size_t(i)]);
    EXPECT_EQ(image.pixels, want) << DescribeMismatch(c.width, c.height, image.pixels, want, 0);
  }
}

TEST(Bmp, PaletteIndexPastThePaletteIsBlack) {
  BmpRecipe recipe;
  recipe.width = 2;
  recipe.height = 1;
  recipe.bitCount = 8;
  recipe.palette = Palette(3);
  recipe.indices = {2, 200};
  Bytes file = encoders::EncodeBmp(recipe);
  DecodedImage image;
  ASSERT_TRUE(DecodeBytes(file, image));
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{recipe.palette[2], 0}));
}

// A pixel offset past the palette: the gap is skipped, not read as pixels.
TEST(Bmp, PixelOffsetPastTheHeadersIsHonoured) {
  BmpRecipe recipe;
  recipe.width = 3;
  recipe.height = 2;
  recipe.pixels = DistinctPixels(3, 2);
  Bytes file = encoders::EncodeBmp(recipe);
  file.insert(file.begin() + 54, 10, 0xEE);
  encoders::Set32(file, 10, 64);
  DecodedImage image;
  ASSERT_TRUE(DecodeBytes(file, image));
  EXPECT_EQ(image.pixels, recipe.pixels);
}

// The resource helper's entry point gives the same pixels for a file and a packed DIB.
TEST(Bmp, MemoryDecoderTakesFilesAndPackedDibs) {
  BmpRecipe recipe;
  recipe.width = 4;
  recipe.height = 2;
  recipe.bitCount = 4;
  recipe.palette = Palette(16);
  recipe.indices = {0, 1, 2, 3, 15, 14, 13, 12};
  Bytes file = encoders::EncodeBmp(recipe);
  recipe.fileHeader = false;
  Bytes dib = encoders::EncodeBmp(recipe);
  DecodedImage a, b;
  ASSERT_TRUE(handheld::imaging::DecodeBmpMemory(file.data(), file.size(), a));
  ASSERT_TRUE(handheld::imaging::DecodeBmpMemory(dib.data(), dib.size(), b));
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_EQ(a.pixels[4], recipe.palette[15]);
  DecodedImage none;
  EXPECT_FALSE(handheld::imaging::DecodeBmpMemory(nullptr, 0, none));
  EXPECT_FALSE(handheld::imaging::DecodeBmpMemory(dib.data(), 3, none));
}

// Cut inside the pixels: the rows that arrived (the bottom ones, as stored first) decode and
// the rest is fill; cut before the first whole row: nothing.
TEST(Bmp, TruncatedPixelsKeepTheRowsThatArrived) {
  BmpRecipe recipe;
  recipe.width = 2;
  recipe.height = 3;
  recipe.pixels = DistinctPixels(2, 3);
  Bytes file = encoders::EncodeBmp(recipe);
  const size_t stride = 8;
  Bytes cut(file.begin(), file.begin() + 54 + stride + 3);  // one row and a bit
  DecodedImage image;
  ASSERT_TRUE(DecodeBytes(cut, image));
  EXPECT_TRUE(image.truncated);
  std::vector<uint32_t> want = {kFillColour, kFillColour, kFillColour, kFillColour, recipe.pixels[4], recipe.pixels[5]};
  EXPECT_EQ(image.pixels, want) << DescribeMismatch(2, 3, image.pixels, want, 0);

  Bytes tooShort(file.begin(), file.begin() + 54 + 5);
  EXPECT_FALSE(DecodeBytes(tooShort, image));
  EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
}  // namespace imaging_test
