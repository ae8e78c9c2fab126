// Decoding at the size the picture will be drawn at: the extended record lets a JPEG come
// out by libjpeg's DCT scaling, never below the size asked for, and a board shrunk from it
// looks as the board shrunk from the full decode does (measured as PSNR on photograph-like
// pictures). Other formats and the documented record decode at full size.
#include <cmath>
#include <cstdio>

#include "imaging_test.h"

namespace imaging_test {
namespace {

using handheld::imaging::JpegScaleDenominator;

TEST(ReducedDecode, TheSmallestDctScaleThatStillCoversTheNeed) {
  struct Case {
    int width, height, needWidth, needHeight, denominator;
  };
  const std::vector<Case> cases = {
      {4000, 3000, 240, 268, 8},  // 500 x 375
      {4000, 3000, 140, 140, 8},
      {1600, 1200, 240, 268, 4},  // 200 x 150 is too small, 400 x 300 is not
      {1024, 768, 240, 268, 2},   // 256 x 192 is too low
      {480, 536, 240, 268, 2},    // exactly half
      {479, 535, 240, 268, 2},    // libjpeg rounds a side up: 240 x 268
      {478, 534, 240, 268, 1},    // ... 239 x 267 is not enough
      {300, 300, 240, 268, 1},
      {240, 268, 240, 268, 1},
      {3000, 4000, 268, 240, 8},  // stored on its side
  };
  for (const Case& c : cases)
    EXPECT_EQ(JpegScaleDenominator(c.width, c.height, c.needWidth, c.needHeight), c.denominator)
        << c.width << " x " << c.height << " for " << c.needWidth << " x " << c.needHeight;
}

Bytes Photo(int width, int height, int orientation = 0) {
  imagegen::JpegRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.pixels = imagegen::PhotoLike(width, height);
  recipe.quality = 90;
  recipe.fullChroma = false;  // 4:2:0, as cameras write
  recipe.orientation = orientation;
  return imagegen::EncodeJpeg(recipe);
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

TEST(ReducedDecode, OtherFormatsAndTheDocumentedRecordDecodeAtFullSize) {
  imagegen::BmpRecipe bmp;
  bmp.width = 600;
  bmp.height = 500;
  bmp.bitCount = 24;
  bmp.pixels = imagegen::PhotoLike(600, 500);
  imagegen::GifRecipe gif;
  gif.screenWidth = gif.width = 600;
  gif.screenHeight = gif.height = 500;
  gif.indices.assign(600 * 500, 3);
  gif.palette = {Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)};
  Options sized;
  sized.minWidth = 100;
  sized.minHeight = 100;
  for (const Bytes& data : {imagegen::EncodeBmp(bmp), imagegen::EncodeGif(gif)}) {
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
