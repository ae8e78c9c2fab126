// The PNG reader: every colour type and depth, interlacing, transparency by palette, key
// or alpha channel, and alpha composited on the colour transparent pixels take.
#include <random>

#include "hostile.h"
#include "imaging_test.h"
#include "probe.h"

namespace imaging_test {
namespace {

using encoders::PngColour;
using encoders::PngRecipe;
using handheld::imaging::DecodedImage;

int Channels(PngColour colour) { return encoders::PngChannels(colour); }

// A recipe whose every sample differs from its neighbours', over the depth's whole range.
PngRecipe Recipe(int width, int height, PngColour colour, int depth, bool interlace = false) {
  PngRecipe s;
  s.width = width;
  s.height = height;
  s.colour = colour;
  s.bitDepth = depth;
  s.interlace = interlace;
  const uint32_t top = (1u << depth) - 1;
  if (colour == PngColour::Palette) {
    const int entries = int(std::min<uint32_t>(top + 1, 37));
    for (int i = 0; i < entries; ++i)
      s.palette.push_back(Rgb((9 + 67 * i) % 256, (200 + 31 * i) % 256, (77 * i) % 256));
    for (int i = 0; i < width * height; ++i) s.samples.push_back(uint16_t((i * 7 + i / width) % entries));
  } else {
    const int n = width * height * Channels(colour);
    for (int i = 0; i < n; ++i) s.samples.push_back(uint16_t((uint64_t(i) * 2654435761u + 12345) % (top + 1)));
  }
  return s;
}

// 8 bits from a sample of the given depth: 1, 2 and 4 bits widen exactly, 16 bits round.
uint32_t To8(uint32_t v, int depth) {
  if (depth == 16) return (v * 255 + 32895) >> 16;
  return v * 255 / ((1u << depth) - 1);
}

// What the reader must give: COLORREF pixels and, where transparency is, opacities.
void Expected(const PngRecipe& s, std::vector<uint32_t>& pixels, std::vector<uint8_t>& alpha) {
  pixels.clear();
  alpha.clear();
  const int channels = Channels(s.colour);
  for (int i = 0; i < s.width * s.height; ++i) {
    const uint16_t* v = &s.samples[size_t(i) * size_t(channels)];
    uint32_t colour = 0;
    uint8_t a = 255;
    switch (s.colour) {
      case PngColour::Palette:
        colour = s.palette[v[0]];
        if (v[0] < s.paletteAlpha.size()) a = s.paletteAlpha[v[0]];
        break;
      case PngColour::Grey:
      case PngColour::GreyAlpha: {
        const uint32_t g = To8(v[0], s.bitDepth);
        colour = Rgb(int(g), int(g), int(g));
        if (s.colour == PngColour::GreyAlpha) a = uint8_t(To8(v[1], s.bitDepth));
        if (s.keyGrey >= 0 && v[0] == s.keyGrey) a = 0;
        break;
      }
      default:
        colour = Rgb(int(To8(v[0], s.bitDepth)), int(To8(v[1], s.bitDepth)), int(To8(v[2], s.bitDepth)));
        if (channels == 4) a = uint8_t(To8(v[3], s.bitDepth));
    }
    pixels.push_back(colour);
    alpha.push_back(a);
  }
  if (std::all_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a == 255; })) alpha.clear();
}

TEST(Png, EveryColourTypeAndDepthGivesItsPixels) {
  struct Case {
    const char* name;
    PngRecipe recipe;
  };
  std::vector<Case> cases;
  for (int depth : {1, 2, 4, 8}) cases.push_back({"palette", Recipe(13, 5, PngColour::Palette, depth)});
  for (int depth : {1, 2, 4, 8, 16}) cases.push_back({"grey", Recipe(11, 4, PngColour::Grey, depth)});
  for (int depth : {8, 16}) {
    cases.push_back({"grey and alpha", Recipe(6, 5, PngColour::GreyAlpha, depth)});
    cases.push_back({"RGB", Recipe(7, 3, PngColour::Rgb, depth)});
    cases.push_back({"RGBA", Recipe(5, 6, PngColour::Rgba, depth)});
  }
  // Eleven rows and nine columns visit every Adam7 pass, some of them with one pixel; a
  // 1 x 1 image has only the first pass.
  cases.push_back({"interlaced RGB", Recipe(9, 11, PngColour::Rgb, 8, true)});
  cases.push_back({"interlaced palette", Recipe(9, 11, PngColour::Palette, 4, true)});
  cases.push_back({"interlaced RGBA 16", Recipe(3, 7, PngColour::Rgba, 16, true)});
  cases.push_back({"interlaced 1 x 1", Recipe(1, 1, PngColour::Rgb, 8, true)});
  PngRecipe keyed = Recipe(8, 3, PngColour::Palette, 8);
  keyed.paletteAlpha = {0, 128, 255, 10};
  cases.push_back({"palette with transparency", keyed});
  PngRecipe grey = Recipe(8, 3, PngColour::Grey, 4);
  grey.keyGrey = int(grey.samples[2]);
  cases.push_back({"grey with a transparent key", grey});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", depth " + std::to_string(c.recipe.bitDepth));
    DecodedImage image;
    ASSERT_TRUE(DecodeBytes(encoders::EncodePng(c.recipe), image));
    EXPECT_EQ(image.width, c.recipe.width);
    EXPECT_EQ(image.height, c.recipe.height);
    EXPECT_FALSE(image.truncated);
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> alpha;
    Expected(c.recipe, pixels, alpha);
    // Where a pixel is wholly transparent its colour does not matter.
    for (size_t i = 0; i < alpha.size(); ++i)
      if (alpha[i] == 0 && i < image.pixels.size()) pixels[i] = image.pixels[i];
    EXPECT_EQ(image.pixels, pixels) << DescribeMismatch(c.recipe.width, c.recipe.height, image.pixels, pixels, 0);
    EXPECT_EQ(image.alpha, alpha);
  }
}

// Alpha is composited on white, where a transparent GIF's pixels are white, or on the
// record's transparent colour when it sets one; the result is a bitmap without alpha.
TEST(Png, AlphaIsCompositedOnTheTransparentColour) {
  PngRecipe s;
  s.width = 4;
  s.height = 1;
  s.colour = PngColour::Rgba;
  s.samples = {200, 100, 0, 255,  // opaque
               200, 100, 0, 0,    // transparent
               200, 100, 0, 128,  // half
               0,   0,   0, 51};  // a fifth of black
  const Bytes file = encoders::EncodePng(s);
  struct Case {
    const char* name;
    COLORREF override;
    std::vector<uint32_t> want;
  } cases[] = {
      {"on white", 0xFFFFFFFF, {Rgb(200, 100, 0), Rgb(255, 255, 255), Rgb(227, 177, 127), Rgb(204, 204, 204)}},
      {"on the record's colour", RGB(0, 0, 255), {Rgb(200, 100, 0), Rgb(0, 0, 255), Rgb(100, 50, 127), Rgb(0, 0, 204)}},
  };
  for (const Case& c : cases) {
    Result r = Decompress(file, Options{.transparentOverride = c.override});
    ASSERT_EQ(r.hr, S_OK) << c.name;
    EXPECT_TRUE(SamePixels(r.pixels, c.want, 1)) << c.name << "\n" << DescribeMismatch(4, 1, r.pixels, c.want, 1);
  }
}

// A file that ends inside its image data keeps the rows that arrived; the rest is fill.
TEST(Png, TruncatedDataKeepsTheRowsThatDecoded) {
  PngRecipe s = Recipe(40, 40, PngColour::Rgb, 8);
  std::mt19937 noise(7);  // samples that do not compress, so half the file is half the rows
  for (uint16_t& v : s.samples) v = uint16_t(noise() & 0xFF);
  const Bytes file = encoders::EncodePng(s);
  DecodedImage whole;
  ASSERT_TRUE(DecodeBytes(file, whole));
  DecodedImage cut;
  ASSERT_TRUE(DecodeBytes(Bytes(file.begin(), file.begin() + long(file.size() / 2)), cut));
  EXPECT_TRUE(cut.truncated);
  ASSERT_EQ(cut.pixels.size(), whole.pixels.size());
  EXPECT_EQ(cut.pixels[0], whole.pixels[0]) << "the first row arrived";
  EXPECT_EQ(cut.pixels.back(), handheld::imaging::kFillColour) << "the last row did not";
}

// The data arrives through the record's reader in pieces of any size.
TEST(Png, ReadsThroughTheReaderInAnyPieces) {
  const PngRecipe s = Recipe(9, 11, PngColour::Rgba, 8, true);
  const Bytes file = encoders::EncodePng(s);
  Result whole = Decompress(file);
  ASSERT_EQ(whole.hr, S_OK);
  for (size_t chunk : {size_t(1), size_t(7), size_t(100)}) {
    Result r = Decompress(file, Options{.chunk = chunk});
    ASSERT_EQ(r.hr, S_OK) << chunk;
    EXPECT_EQ(r.pixels, whole.pixels) << chunk;
  }
}

// The file's chunks, with `extra` put in before its image data.
Bytes WithChunks(const Bytes& png, const std::vector<std::pair<const char*, Bytes>>& extra) {
  const size_t idat = 8 + 25;  // the signature and the header chunk
  Bytes b(png.begin(), png.begin() + long(idat));
  for (const auto& [type, data] : extra) encoders::PutPngChunk(b, type, data);
  b.insert(b.end(), png.begin() + long(idat), png.end());
  return b;
}

// The chunks a picture does not need cost nothing: large text and unknown chunks, palette
// suggestions, profiles and compressed text that would inflate to hundreds of megabytes are
// skipped unread (so never inflated or kept), wherever the reads cut them, and the picture
// comes out as it does without them. The transparency chunk is still honoured.
TEST(Png, ChunksThePictureDoesNotNeedAreSkipped) {
  PngRecipe s = Recipe(37, 23, PngColour::Palette, 8);
  s.paletteAlpha = {0, 128, 255, 10};
  const Bytes plain = encoders::EncodePng(s);
  const Bytes big(size_t(3) << 20, 'a');
  const Bytes bomb = encoders::CompressedText(false, size_t(8) << 20);
  std::vector<std::pair<const char*, Bytes>> chunks = {
      {"quIt", big}, {"tEXt", big}, {"sPLT", Bytes(600006, 0x40)}, {"iCCP", Bytes(100000, 1)}, {"eXIf", big}};
  for (int i = 0; i < 60; ++i) chunks.push_back({"zTXt", bomb});  // 500 MB of text inflated
  const Bytes crowded = WithChunks(plain, chunks);
  const Result want = Decompress(plain);
  ASSERT_EQ(want.hr, S_OK);
  // Reads of a byte or a few cut every chunk everywhere; the reader's record of so many
  // reads would cost more than the decode, so they go through a smaller file.
  const Bytes small = WithChunks(plain, {{"tEXt", Bytes(3000, 'a')}, {"zTXt", bomb}, {"quIt", Bytes(70000, 'b')}});
  for (size_t chunk : {size_t(1), size_t(7), size_t(1024), SIZE_MAX}) {
    SCOPED_TRACE(chunk);
    const Bytes& file = chunk < 1024 ? small : crowded;
    Result r;
    const int64_t peak = PeakBytesDuring([&] { r = Decompress(file, Options{.chunk = chunk}); });
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.pixels, want.pixels);
    if (peak >= 0) {
      EXPECT_LT(peak, 8 << 20) << "a decode of " << file.size() << " bytes held " << peak;
    }
  }
}

// libpng still sees the chunks that decide whether the file can be read at all: an unknown
// critical chunk refuses the picture, and data after the end is not read.
TEST(Png, CriticalChunksStillDecideAndTheEndIsTheEnd) {
  const Bytes plain = encoders::EncodePng(Recipe(9, 7, PngColour::Rgb, 8));
  EXPECT_EQ(Decompress(WithChunks(plain, {{"CRIt", Bytes(10, 0)}})).hr, E_FAIL);
  Bytes trailing = plain;
  trailing.resize(plain.size() + (1 << 20), 0x55);
  const Result r = Decompress(trailing);
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_LT(r.reader.pos, plain.size() + 4096);
}

}  // namespace
}  // namespace imaging_test
