// Decoding at the size the picture will be drawn at: the extended record lets a JPEG come
// out by libjpeg's DCT scaling, never below the size asked for, and a board shrunk from it
// looks as the board shrunk from the full decode does (measured as PSNR on photograph-like
// pictures); an uncompressed BMP is shrunk as its rows arrive. GIF, RLE bitmaps and the
// documented record decode at full size.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imaging_test.h"

namespace imaging_test {
namespace {

using handheld::imaging::ScaleDenominator;

TEST(ReducedDecode, TheSmallestDctScaleThatStillCoversTheNeed) {
  struct Case {
    int width, height, needWidth, needHeight, denominator;
  };
  const std::vector<Case> cases = {
      {4000, 3000, 240, 268, 8},                             // 500 x 375
      {4000, 3000, 140, 140, 8}, {1600, 1200, 240, 268, 4},  // 200 x 150 is too small, 400 x 300 is not
      {1024, 768, 240, 268, 2},                              // 256 x 192 is too low
      {480, 536, 240, 268, 2},                               // exactly half
      {479, 535, 240, 268, 2},                               // libjpeg rounds a side up: 240 x 268
      {478, 534, 240, 268, 1},                               // ... 239 x 267 is not enough
      {300, 300, 240, 268, 1},   {240, 268, 240, 268, 1},   {3000, 4000, 268, 240, 8},  // stored on its side
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleDenominator(c.width, c.height, c.needWidth, c.needHeight), c.denominator)
        << c.width << " x " << c.height << " for " << c.needWidth << " x " << c.needHeight;
}

Bytes Photo(int width, int height, int orientation = 0) {
  encoders::JpegRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.pixels = encoders::PhotoLike(width, height);
  recipe.quality = 90;
  recipe.fullChroma = false;  // 4:2:0, as cameras write
  recipe.orientation = orientation;
  return encoders::EncodeJpeg(recipe);
}

TEST(ReducedDecode, TheBitmapComesAtTheScaleChosenAndUpright) {
  struct Case {
    const char* name;
    int width, height, orientation, minWidth, minHeight, wantWidth, wantHeight;
  };
  const std::vector<Case> cases = {
      {"the board", 1600, 1200, 0, 240, 268, 400, 300},
      {"the preview", 1600, 1200, 0, 140, 140, 200, 150},
      {"turned by EXIF: the need turns too", 1600, 1200, 6, 240, 268, 300, 400},
      {"smaller than the need: full size", 200, 150, 0, 240, 268, 200, 150},
      {"no need: full size", 640, 480, 0, 0, 0, 640, 480},
  };
  for (const Case& c : cases) {
    Options options;
    options.minWidth = c.minWidth;
    options.minHeight = c.minHeight;
    const Result r = Decompress(Photo(c.width, c.height, c.orientation), options);
    ASSERT_EQ(r.hr, S_OK) << c.name;
    EXPECT_EQ(r.width, c.wantWidth) << c.name;
    EXPECT_EQ(r.height, c.wantHeight) << c.name;
  }
}

TEST(ReducedDecode, GifRleAndTheDocumentedRecordDecodeAtFullSize) {
  encoders::GifRecipe gif;
  gif.screenWidth = gif.width = 600;
  gif.screenHeight = gif.height = 500;
  gif.indices.assign(600 * 500, 3);
  gif.palette = {Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)};
  encoders::BmpRecipe rle;
  rle.width = 600;
  rle.height = 500;
  rle.bitCount = 8;
  rle.compression = 1;
  rle.palette = {Rgb(10, 20, 30)};
  for (int y = 0; y < 500; ++y) {
    for (int run = 0; run < 600; run += 200) rle.rle.insert(rle.rle.end(), {200, 0});
    rle.rle.insert(rle.rle.end(), {0, 0});
  }
  rle.rle.insert(rle.rle.end(), {0, 1});
  Options sized;
  sized.minWidth = 100;
  sized.minHeight = 100;
  for (const Bytes& data : {encoders::EncodeGif(gif), encoders::EncodeBmp(rle)}) {
    const Result r = Decompress(data, sized);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.width, 600);
    EXPECT_EQ(r.height, 500);
  }
  const Result documented = Decompress(Photo(800, 600));
  ASSERT_EQ(documented.hr, S_OK);
  EXPECT_EQ(documented.width, 800);
  EXPECT_EQ(documented.height, 600);
}

// The mean of each factor x factor block of the full decode, rounded, the blocks at the
// right and bottom edges as far as the picture goes.
std::vector<uint32_t> BlockMeans(const Result& full, int factor, int& width, int& height) {
  width = (full.width + factor - 1) / factor;
  height = (full.height + factor - 1) / factor;
  std::vector<uint32_t> out(size_t(width) * height);
  for (int by = 0; by < height; ++by)
    for (int bx = 0; bx < width; ++bx) {
      uint32_t sums[3] = {0, 0, 0}, count = 0;
      for (int y = by * factor; y < std::min(full.height, (by + 1) * factor); ++y)
        for (int x = bx * factor; x < std::min(full.width, (bx + 1) * factor); ++x, ++count)
          for (int c = 0; c < 3; ++c) sums[c] += (full.pixels[size_t(y) * full.width + x] >> (8 * c)) & 0xFF;
      uint32_t p = 0;
      for (int c = 0; c < 3; ++c) p |= ((sums[c] + count / 2) / count) << (8 * c);
      out[size_t(by) * width + bx] = p;
    }
  return out;
}

// An uncompressed BMP shrinks as its rows arrive: each pixel exactly the mean of its block
// of the full decode, whichever way the rows are stored, at sides that are no multiple of
// the factor, and where the file ends early (the missing rows count as the fill they are in
// the full decode).
TEST(ReducedDecode, AnUncompressedBmpComesAsTheBlockMeansOfTheFullDecode) {
  struct Case {
    const char* name;
    int width, height, bitCount;
    bool topDown;
    size_t cutBytes;  // taken off the end of the file
    int minWidth, minHeight, factor;
  };
  const std::vector<Case> cases = {
      {"24-bit, bottom-up, by 4", 1000, 1100, 24, false, 0, 240, 268, 4},
      {"24-bit, top-down, odd sides, by 2", 607, 541, 24, true, 0, 240, 268, 2},
      {"8-bit palette, by 8", 2000, 2200, 8, false, 0, 240, 268, 8},
      {"16-bit, the preview's need, by 4", 703, 565, 16, false, 0, 140, 140, 4},
      {"cut short inside a block, bottom-up", 1000, 1100, 24, false, 1000 * 3 * 150 + 7, 240, 268, 4},
      {"cut short inside a block, top-down", 1000, 1100, 24, true, 1000 * 3 * 301, 240, 268, 4},
      {"too small to shrink", 400, 300, 24, false, 0, 240, 268, 1},
  };
  for (const Case& c : cases) {
    encoders::BmpRecipe bmp;
    bmp.width = c.width;
    bmp.height = c.height;
    bmp.bitCount = c.bitCount;
    bmp.topDown = c.topDown;
    const std::vector<uint32_t> photo = encoders::PhotoLike(c.width, c.height);
    if (c.bitCount == 8) {
      for (int i = 0; i < 256; ++i) bmp.palette.push_back(Rgb(i, 255 - i, (i * 7) & 0xFF));
      for (uint32_t p : photo) bmp.indices.push_back(uint8_t(encoders::Red(p)));
    } else {
      bmp.pixels = photo;
    }
    Bytes data = encoders::EncodeBmp(bmp);
    data.resize(data.size() - c.cutBytes);
    const Result full = Decompress(data);
    Options sized;
    sized.minWidth = c.minWidth;
    sized.minHeight = c.minHeight;
    const Result reduced = Decompress(data, sized);
    ASSERT_EQ(full.hr, S_OK) << c.name;
    ASSERT_EQ(reduced.hr, S_OK) << c.name;
    int width = 0, height = 0;
    const std::vector<uint32_t> want = BlockMeans(full, c.factor, width, height);
    ASSERT_EQ(reduced.width, width) << c.name;
    ASSERT_EQ(reduced.height, height) << c.name;
    size_t wrong = 0;
    for (size_t i = 0; i < want.size(); ++i) wrong += reduced.pixels[i] != want[i];
    EXPECT_EQ(wrong, 0u) << c.name << ": pixels differ from the block means";
  }
}

// The picture shrunk to width x height by the box filter, as the board draws it.
std::vector<uint32_t> Shrunk(const Result& r, int width, int height) {
  handheld::Surface picture(r.width, r.height);
  picture.pixels.assign(r.pixels.begin(), r.pixels.end());
  handheld::Surface out(width, height);
  handheld::SurfaceStretch(out, 0, 0, width, height, picture, 0, 0, r.width, r.height, nullptr);
  return std::vector<uint32_t>(out.pixels.begin(), out.pixels.end());
}

double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      const double d = double((a[i] >> shift) & 0xFF) - double((b[i] >> shift) & 0xFF);
      squares += d * d;
    }
  const double mse = squares / (3.0 * double(a.size()));
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The board must look as the full decode makes it: at least 45 dB. The preview, a sixth of
// the board's area, is held to 43 dB: from a picture decoded at 1/8 (each pixel the mean of
// an 8 x 8 block) to a size not much smaller, the box filter's edges cut across the blocks.
TEST(ReducedDecode, TheBoardShrunkFromTheReducedDecodeLooksAsFromTheFullOne) {
  struct Case {
    int width, height, drawWidth, drawHeight;
    double minimumDb;
  };
  const std::vector<Case> cases = {
      {2592, 1944, 240, 268, 45},  // 1/4
      {2400, 1800, 240, 268, 45},  // 1/4
      {1600, 1200, 240, 268, 45},  // 1/4, the least margin over the board
      {1200, 1600, 240, 268, 45},  // portrait, 1/4
      {1024, 768, 240, 268, 45},   // 1/2
      {2048, 1536, 140, 140, 43},  // the preview, 1/8
      {1600, 1200, 140, 140, 43},  // 1/8, the least margin over the preview
  };
  for (const Case& c : cases) {
    const Bytes photo = Photo(c.width, c.height);
    const Result full = Decompress(photo);
    Options sized;
    sized.minWidth = c.drawWidth;
    sized.minHeight = c.drawHeight;
    const Result reduced = Decompress(photo, sized);
    ASSERT_EQ(full.hr, S_OK);
    ASSERT_EQ(reduced.hr, S_OK);
    ASSERT_LT(reduced.width, full.width) << "the decode was not reduced";
    const double psnr = Psnr(Shrunk(full, c.drawWidth, c.drawHeight), Shrunk(reduced, c.drawWidth, c.drawHeight));
    std::printf("  %d x %d decoded at %d x %d, drawn at %d x %d: PSNR %.1f dB\n", c.width, c.height, reduced.width,
                reduced.height, c.drawWidth, c.drawHeight, psnr);
    EXPECT_GE(psnr, c.minimumDb) << c.width << " x " << c.height << " at " << c.drawWidth << " x " << c.drawHeight;
  }
}

}  // namespace
}  // namespace imaging_test
