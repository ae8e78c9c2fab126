// Decoding at the size the picture will be drawn at: the extended record lets a JPEG come
// out by libjpeg's DCT scaling, never below the size asked for, and a board shrunk from it
// looks as the board shrunk from the full decode does (measured as PSNR on photograph-like
// pictures); every other format is shrunk as its pixels arrive, to the means of its blocks.
// The documented record decodes at full size.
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

TEST(ReducedDecode, TheDocumentedRecordDecodesAtFullSize) {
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

// A flat-ish picture with detail everywhere, so that a block summed wrongly shows.
std::vector<uint32_t> Detailed(int width, int height) { return encoders::PhotoLike(width, height, 99); }

Bytes StoredBmp(int width, int height, int bitCount, bool topDown) {
  encoders::BmpRecipe bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitCount = bitCount;
  bmp.topDown = topDown;
  const std::vector<uint32_t> photo = Detailed(width, height);
  if (bitCount == 8) {
    for (int i = 0; i < 256; ++i) bmp.palette.push_back(Rgb(i, 255 - i, (i * 7) & 0xFF));
    for (uint32_t p : photo) bmp.indices.push_back(uint8_t(encoders::Red(p)));
  } else {
    bmp.pixels = photo;
  }
  return encoders::EncodeBmp(bmp);
}

// Run-length rows of `runs` pixels each, of indices that change from run to run, with a
// delta that skips part of every seventh row and, with `early`, an end of bitmap that leaves
// the top rows out.
Bytes RleBmp(int width, int height, bool four, bool early) {
  encoders::BmpRecipe bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitCount = four ? 4 : 8;
  bmp.compression = four ? 2 : 1;
  for (int i = 0; i < (four ? 16 : 256); ++i) bmp.palette.push_back(Rgb(i * 13 % 256, 255 - i, i * 29 % 256));
  for (int y = 0; y < height; ++y) {
    if (early && y == height - 5) break;
    int x = 0;
    if (y % 7 == 3) {
      encoders::Append(bmp.rle, {0, 2, 9, 0});  // a delta nine pixels on
      x = 9;
    }
    for (int i = 0; x < width; ++i) {
      const int run = std::min(width - x, 5 + (y + i) % 11);
      encoders::Append(bmp.rle, {uint8_t(run), uint8_t((y * 3 + i * 17) % 256)});
      x += run;
    }
    encoders::Append(bmp.rle, {0, 0});
  }
  encoders::Append(bmp.rle, {0, 1});
  return encoders::EncodeBmp(bmp);
}

// Run-length data of nothing but line ends: a picture that is all fill.
Bytes EmptyRleBmp(int width, int height) {
  encoders::BmpRecipe bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitCount = 8;
  bmp.compression = 1;
  bmp.palette = {Rgb(1, 2, 3)};
  for (int y = 0; y < height; ++y) encoders::Append(bmp.rle, {0, 0});
  encoders::Append(bmp.rle, {0, 1});
  return encoders::EncodeBmp(bmp);
}

Bytes Gif(int width, int height, bool interlace, int transparentIndex, int screenWidth = 0) {
  encoders::GifRecipe gif;
  gif.screenWidth = screenWidth > 0 ? screenWidth : width;
  gif.screenHeight = height;
  gif.width = width;
  gif.height = height;
  gif.interlace = interlace;
  gif.transparentIndex = transparentIndex;
  for (int i = 0; i < 64; ++i) gif.palette.push_back(Rgb(i * 4, 250 - i * 3, (i * 37) % 256));
  for (uint32_t p : Detailed(width, height)) gif.indices.push_back(uint8_t(encoders::Green(p) % 64));
  return encoders::EncodeGif(gif);
}

Bytes Png(int width, int height, encoders::PngColour colour, int depth, bool interlace) {
  encoders::PngRecipe png;
  png.width = width;
  png.height = height;
  png.colour = colour;
  png.bitDepth = depth;
  png.interlace = interlace;
  const uint32_t top = (1u << depth) - 1;
  if (colour == encoders::PngColour::Palette) {
    for (uint32_t i = 0; i <= std::min(top, 255u); ++i) png.palette.push_back(Rgb(int(i * 71 % 256), int(i), 90));
    png.paletteAlpha = {0, 128, 255, 60};
  }
  const std::vector<uint32_t> photo = Detailed(width, height);
  const int channels = encoders::PngChannels(colour);
  for (size_t i = 0; i < photo.size(); ++i)
    for (int c = 0; c < channels; ++c) {
      const uint32_t v = c == 3 ? uint32_t(i * 7 % 256) : (photo[i] >> (8 * (c % 3))) & 0xFF;
      png.samples.push_back(
          uint16_t(colour == encoders::PngColour::Palette ? v % (std::min(top, 255u) + 1) : v * top / 255));
    }
  return encoders::EncodePng(png);
}

Bytes Cut(Bytes b, size_t bytes) {
  b.resize(b.size() - bytes);
  return b;
}

// Every format shrinks as its pixels arrive: each pixel exactly the mean of its block of the
// full decode (transparent and translucent pixels composited on the same colour first), in
// whatever order the rows come (stored bottom-up or top-down, interlace passes), at sides
// that are no multiple of the factor, and where the file ends early (the missing pixels
// count as the fill they are in the full decode). Palette pictures (GIF, palette PNG) keep
// twice the least size.
TEST(ReducedDecode, EveryFormatComesAsTheBlockMeansOfItsFullDecode) {
  using encoders::PngColour;
  struct Case {
    std::string name;
    Bytes data;
    int minWidth, minHeight, factor;
    COLORREF transparent = 0xFFFFFFFF;
  };
  const Bytes rgbPng = Png(611, 541, PngColour::Rgb, 8, false);
  // Small least sizes keep the pictures small (the factors are what is tested, not the
  // board's); palette pictures keep twice the least size.
  const std::vector<Case> cases = {
      {"stored BMP, 24-bit, bottom-up, by 4", StoredBmp(701, 653, 24, false), 120, 134, 4},
      {"stored BMP, 24-bit, top-down, odd sides, by 2", StoredBmp(607, 541, 24, true), 240, 268, 2},
      {"stored BMP, 8-bit palette, by 8", StoredBmp(1000, 1100, 8, false), 60, 67, 8},
      {"stored BMP, 16-bit, the preview's need, by 4", StoredBmp(703, 565, 16, false), 140, 140, 4},
      {"stored BMP cut short inside a block, bottom-up", Cut(StoredBmp(701, 653, 24, false), 2104 * 150 + 7), 120, 134,
       4},
      {"stored BMP cut short inside a block, top-down", Cut(StoredBmp(701, 653, 24, true), 2104 * 301), 120, 134, 4},
      {"stored BMP too small to shrink", StoredBmp(400, 300, 24, false), 240, 268, 1},
      {"RLE8 BMP with deltas, by 4", RleBmp(701, 653, false, false), 120, 134, 4},
      {"RLE4 BMP with an early end of bitmap, by 2", RleBmp(599, 601, true, true), 240, 268, 2},
      {"RLE8 BMP cut short", Cut(RleBmp(701, 653, false, false), 30000), 120, 134, 4},
      {"RLE8 BMP of nothing but line ends", EmptyRleBmp(99, 41), 20, 10, 4},
      {"GIF, by 4", Gif(701, 653, false, -1), 60, 67, 4},
      {"interlaced GIF, by 8", Gif(1130, 1150, true, -1), 70, 70, 8},
      {"interlaced GIF with a transparent colour", Gif(601, 555, true, 5), 120, 134, 2, RGB(0, 0, 255)},
      {"GIF frame wider than its screen", Gif(800, 700, false, 7, 701), 60, 67, 4},
      {"GIF cut short", Cut(Gif(701, 653, false, -1), 20000), 60, 67, 4},
      {"interlaced GIF cut short", Cut(Gif(1130, 1150, true, -1), 300000), 70, 70, 8},
      {"PNG, RGB, by 2", rgbPng, 240, 268, 2},
      {"PNG, RGBA on white, by 4", Png(703, 565, PngColour::Rgba, 8, false), 140, 140, 4},
      {"PNG, RGBA on the record's colour", Png(703, 565, PngColour::Rgba, 16, false), 140, 140, 4, RGB(200, 0, 100)},
      {"PNG, transparent palette, by 4", Png(701, 653, PngColour::Palette, 4, false), 60, 67, 4},
      {"PNG, one-bit grey, by 8", Png(1000, 1100, PngColour::Grey, 1, false), 60, 67, 8},
      {"interlaced PNG, RGB, by 4", Png(703, 565, PngColour::Rgb, 8, true), 140, 140, 4},
      {"interlaced PNG, grey and alpha, by 2", Png(601, 555, PngColour::GreyAlpha, 8, true), 240, 268, 2,
       RGB(0, 90, 0)},
      {"PNG cut short", Cut(rgbPng, rgbPng.size() / 3), 240, 268, 2},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result full = Decompress(c.data, Options{.transparentOverride = c.transparent});
    Options sized{.transparentOverride = c.transparent};
    sized.minWidth = c.minWidth;
    sized.minHeight = c.minHeight;
    const Result reduced = Decompress(c.data, sized);
    EXPECT_EQ(full.hr, S_OK);
    EXPECT_EQ(reduced.hr, S_OK);
    int width = 0, height = 0;
    const std::vector<uint32_t> want = BlockMeans(full, c.factor, width, height);
    EXPECT_EQ(reduced.width, width);
    EXPECT_EQ(reduced.height, height);
    EXPECT_TRUE(SamePixels(reduced.pixels, want, 0)) << DescribeMismatch(width, height, reduced.pixels, want, 0);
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
