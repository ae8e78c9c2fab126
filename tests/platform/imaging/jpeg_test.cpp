// The JPEG reader: colour spaces, progressive and restart-marked data, truncation, and the
// EXIF orientation end to end.
#include "hostile.h"
#include "imaging_test.h"

namespace imaging_test {
namespace {

using encoders::JpegColour;
using encoders::JpegRecipe;
using handheld::imaging::DecodedImage;
using handheld::imaging::kFillColour;

// Flat 8 x 8 blocks survive JPEG almost unchanged, so each block's colour can be checked
// with a small tolerance.
const uint32_t kBlocks[6] = {Rgb(200, 40, 90),  Rgb(30, 180, 120), Rgb(90, 60, 220),
                             Rgb(240, 230, 30), Rgb(20, 20, 20),   Rgb(130, 200, 250)};

// 3 x 2 blocks of 8 x 8 pixels, A B C over D E F.
std::vector<uint32_t> BlockImage() {
  std::vector<uint32_t> px(24 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) px[size_t(y) * 24 + x] = kBlocks[(y / 8) * 3 + x / 8];
  return px;
}

uint32_t Grey(uint32_t c) { return Rgb(encoders::Red(c), encoders::Red(c), encoders::Red(c)); }

TEST(Jpeg, VariantsGiveTheirPixels) {
  struct Case {
    const char* name;
    JpegColour colour;
    bool progressive;
    int restartRows;
    bool fullChroma;
    int tolerance;
  };
  const Case cases[] = {
      {"baseline YCbCr 4:4:4", JpegColour::Rgb, false, 0, true, 6},
      {"baseline YCbCr 4:2:0", JpegColour::Rgb, false, 0, false, 12},
      {"progressive", JpegColour::Rgb, true, 0, true, 6},
      {"restart marker every MCU row", JpegColour::Rgb, false, 1, true, 6},
      {"progressive with restart markers", JpegColour::Rgb, true, 1, true, 6},
      {"greyscale", JpegColour::Grey, false, 0, true, 3},
      {"progressive greyscale", JpegColour::Grey, true, 0, true, 3},
      {"Adobe CMYK", JpegColour::Cmyk, false, 0, true, 8},
      {"Adobe YCCK", JpegColour::Ycck, false, 0, true, 8},
      {"progressive YCCK", JpegColour::Ycck, true, 0, true, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegRecipe recipe;
    recipe.width = 24;
    recipe.height = 16;
    recipe.pixels = BlockImage();
    recipe.colour = c.colour;
    recipe.progressive = c.progressive;
    recipe.restartRows = c.restartRows;
    recipe.fullChroma = c.fullChroma;
    Bytes file = encoders::EncodeJpeg(recipe);
    DecodedImage image;
    ASSERT_TRUE(DecodeBytes(file, image));
    ASSERT_EQ(image.width, 24);
    ASSERT_EQ(image.height, 16);
    EXPECT_FALSE(image.truncated);
    std::vector<uint32_t> want = recipe.pixels;
    if (c.colour == JpegColour::Grey)
      for (uint32_t& p : want) p = Grey(p);
    if (!c.fullChroma) {
      // Subsampled chroma bleeds across the blocks' edges; their insides must hold.
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
          if (x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5)
            want[size_t(y) * 24 + x] = image.pixels[size_t(y) * 24 + x];
    }
    EXPECT_TRUE(SamePixels(image.pixels, want, c.tolerance))
        << DescribeMismatch(24, 16, image.pixels, want, c.tolerance);
  }
}

// A baseline file cut inside its scan: the rows that decoded, the rest fill.
TEST(Jpeg, TruncatedScanKeepsTheRowsThatDecoded) {
  JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 64;
  recipe.pixels = encoders::PhotoLike(64, 64);
  recipe.quality = 90;
  Bytes file = encoders::EncodeJpeg(recipe);
  Bytes cut(file.begin(), file.begin() + long(file.size() * 6 / 10));
  DecodedImage image;
  ASSERT_TRUE(DecodeBytes(cut, image));
  EXPECT_TRUE(image.truncated);
  ASSERT_EQ(image.pixels.size(), recipe.pixels.size());
  std::vector<uint32_t> top(image.pixels.begin(), image.pixels.begin() + 64 * 8);
  std::vector<uint32_t> wantTop(recipe.pixels.begin(), recipe.pixels.begin() + 64 * 8);
  EXPECT_TRUE(SamePixels(top, wantTop, 40)) << DescribeMismatch(64, 8, top, wantTop, 40);
  EXPECT_EQ(image.pixels.back(), kFillColour);
}

// Cut right after the headers: no row decoded, so no image.
TEST(Jpeg, CutBeforeAnyRowGivesNothing) {
  JpegRecipe recipe;
  recipe.width = 32;
  recipe.height = 32;
  recipe.pixels = encoders::PhotoLike(32, 32);
  Bytes file = encoders::EncodeJpeg(recipe);
  size_t sos = 0;
  for (size_t i = 0; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xDA) sos = i;
  ASSERT_GT(sos, 0u);
  const size_t sosLength = size_t(file[sos + 2]) * 256 + file[sos + 3];
  Bytes cut(file.begin(), file.begin() + long(sos + 2 + sosLength));
  DecodedImage image;
  EXPECT_FALSE(DecodeBytes(cut, image));
  EXPECT_TRUE(image.pixels.empty());
}

TEST(Exif, OrientationIsFoundInEitherByteOrder) {
  for (bool big : {false, true})
    for (int o = 1; o <= 8; ++o) {
      Bytes app1 = encoders::ExifPayload(o, big);
      EXPECT_EQ(handheld::imaging::ParseExifOrientation(app1.data(), app1.size()), o) << o << (big ? " MM" : " II");
    }
}

TEST(Exif, MalformedPayloadsMeanNoOrientation) {
  Bytes good = encoders::ExifPayload(6, false);
  struct Case {
    const char* name;
    Bytes payload;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"no Exif signature", Bytes(good.begin() + 1, good.end())},
      {"cut inside the entries", Bytes(good.begin(), good.begin() + 30)},
      {"bad byte order mark", good},
      {"IFD offset past the end", good},
      {"orientation 9", encoders::ExifPayload(9, false)},
      {"orientation 0", encoders::ExifPayload(0, false)},
  };
  cases[3].payload[6] = 'X';
  encoders::Set32(cases[4].payload, 10, 0xFFFFFFF0);
  for (const Case& c : cases)
    EXPECT_EQ(handheld::imaging::ParseExifOrientation(c.payload.data(), c.payload.size()), 1) << c.name;
}

// One small asymmetric JPEG with each EXIF orientation comes out upright. The source's
// blocks are A B C over D E F; each row is the grid of blocks that must show.
TEST(Exif, EveryOrientationComesOutUpright) {
  struct Case {
    int orientation;
    int columns, rows;
    const char* grid;
  };
  const Case cases[] = {
      {1, 3, 2, "ABCDEF"}, {2, 3, 2, "CBAFED"}, {3, 3, 2, "FEDCBA"}, {4, 3, 2, "DEFABC"},
      {5, 2, 3, "ADBECF"}, {6, 2, 3, "DAEBFC"}, {7, 2, 3, "FCEBDA"}, {8, 2, 3, "CFBEAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    JpegRecipe recipe;
    recipe.width = 24;
    recipe.height = 16;
    recipe.pixels = BlockImage();
    recipe.orientation = c.orientation;
    recipe.bigEndianExif = c.orientation % 2 == 0;
    Result r = Decompress(encoders::EncodeJpeg(recipe));
    ASSERT_EQ(r.hr, S_OK);
    ASSERT_EQ(r.width, c.columns * 8);
    ASSERT_EQ(r.height, c.rows * 8);
    for (int by = 0; by < c.rows; ++by)
      for (int bx = 0; bx < c.columns; ++bx) {
        const uint32_t want = kBlocks[c.grid[by * c.columns + bx] - 'A'];
        const uint32_t got = r.At(bx * 8 + 4, by * 8 + 4);
        EXPECT_TRUE(SamePixels({&got, 1}, {&want, 1}, 6))
            << "block " << bx << "," << by << " should be " << c.grid[by * c.columns + bx];
      }
  }
}

// A JPEG of the block image turned by `orientation` (0: no EXIF), with APP1 markers inserted
// after its start: `before` ahead of its own EXIF marker and `after` behind it.
Bytes JpegWithApp1s(int orientation, const std::vector<Bytes>& before, const std::vector<Bytes>& after) {
  JpegRecipe recipe;
  recipe.width = 24;
  recipe.height = 16;
  recipe.pixels = BlockImage();
  recipe.orientation = orientation;
  const Bytes plain = encoders::EncodeJpeg(recipe);
  // The encoder writes SOI, APP0 (JFIF), then the EXIF APP1 when there is one.
  const size_t app0End = 4 + (size_t(plain[4]) << 8 | plain[5]);
  const size_t exifEnd =
      orientation > 0 ? app0End + 2 + (size_t(plain[app0End + 2]) << 8 | plain[app0End + 3]) : app0End;
  Bytes out(plain.begin(), plain.begin() + long(app0End));
  for (const Bytes& payload : before) encoders::PutMarker(out, 0xE1, payload);
  out.insert(out.end(), plain.begin() + long(app0End), plain.begin() + long(exifEnd));
  for (const Bytes& payload : after) encoders::PutMarker(out, 0xE1, payload);
  out.insert(out.end(), plain.begin() + long(exifEnd), plain.end());
  return out;
}

// Only the first APP1 marker is read, and only as far as its orientation: the markers after
// it cost nothing to hold, and an EXIF block in a later one is not looked at. An IFD0 deep
// inside the first is still found.
TEST(Exif, OnlyTheFirstApp1MarkerIsRead) {
  const Bytes junk(65533, 0x5A);
  Bytes deep = encoders::ExifPayload(6, false);
  encoders::Set32(deep, 10, 60000);  // IFD0 at 60000 in the TIFF data, the entries moved there
  const Bytes entries(deep.begin() + 14, deep.end());
  deep.resize(6 + 60000, 0);
  deep.insert(deep.end(), entries.begin(), entries.end());
  struct Case {
    const char* name;
    Bytes file;
    bool turned;
  };
  const Case cases[] = {
      {"EXIF first, then 200 large APP1 markers", JpegWithApp1s(6, {}, std::vector<Bytes>(200, junk)), true},
      {"EXIF after another APP1", JpegWithApp1s(6, {junk}, {}), false},
      {"EXIF whose IFD0 lies 60000 bytes in", JpegWithApp1s(0, {deep}, {}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r;
    const int64_t peak = PeakBytesDuring([&] { r = Decompress(c.file); });
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.width, c.turned ? 16 : 24);
    if (peak >= 0) {
      EXPECT_LT(peak, 4 << 20) << "a decode of " << c.file.size() << " bytes held " << peak;
    }
  }
}

}  // namespace
}  // namespace imaging_test
