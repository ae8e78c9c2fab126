// The GIF reader: versions, palettes, interlacing, frames that do not fill the screen,
// transparency, and only the first frame.
#include "imaging_test.h"

namespace imaging_test {
namespace {

using encoders::GifRecipe;
using handheld::imaging::DecodedImage;
using handheld::imaging::kFillColour;

std::vector<uint32_t> Palette(int count) {
  std::vector<uint32_t> p;
  for (int i = 0; i < count; ++i) p.push_back(Rgb((5 + 61 * i) % 256, (130 + 23 * i) % 256, (250 + 239 * i) % 256));
  return p;
}

GifRecipe Frame(int width, int height, int colours) {
  GifRecipe s;
  s.screenWidth = s.width = width;
  s.screenHeight = s.height = height;
  s.palette = Palette(colours);
  for (int i = 0; i < width * height; ++i) s.indices.push_back(uint8_t((i * 5 + i / width) % colours));
  return s;
}

std::vector<uint32_t> Expected(const GifRecipe& s) {
  std::vector<uint32_t> want;
  for (uint8_t i : s.indices) want.push_back(int(i) == s.transparentIndex ? kFillColour : s.palette[i]);
  return want;
}

TEST(Gif, VariantsGiveTheirPixels) {
  struct Case {
    const char* name;
    GifRecipe recipe;
  };
  std::vector<Case> cases;
  cases.push_back({"89a, global palette", Frame(7, 5, 8)});
  GifRecipe v87 = Frame(7, 5, 4);
  v87.gif89 = false;
  cases.push_back({"87a", v87});
  GifRecipe local = Frame(6, 4, 16);
  local.localPalette = true;
  cases.push_back({"local palette only", local});
  // Eleven rows visit every interlace pass, with passes that end early.
  GifRecipe interlaced = Frame(3, 11, 8);
  interlaced.interlace = true;
  cases.push_back({"interlaced", interlaced});
  GifRecipe two = Frame(4, 3, 4);
  two.secondFrame = true;
  cases.push_back({"two frames: the first is kept", two});
  GifRecipe big = Frame(40, 3, 256);
  cases.push_back({"256 colours", big});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = encoders::EncodeGif(c.recipe);
    DecodedImage image;
    ASSERT_TRUE(DecodeBytes(file, image));
    EXPECT_EQ(image.width, c.recipe.width);
    EXPECT_EQ(image.height, c.recipe.height);
    std::vector<uint32_t> want = Expected(c.recipe);
    EXPECT_EQ(image.pixels, want) << DescribeMismatch(c.recipe.width, c.recipe.height, image.pixels, want, 0);
    EXPECT_TRUE(image.transparent.empty());
  }
}

TEST(Gif, TransparentIndexTakesTheFillAndIsMarked) {
  GifRecipe s = Frame(4, 2, 4);
  s.indices = {0, 1, 2, 3, 3, 2, 1, 0};
  s.transparentIndex = 2;
  Bytes file = encoders::EncodeGif(s);
  DecodedImage image;
  ASSERT_TRUE(DecodeBytes(file, image));
  EXPECT_EQ(image.pixels, Expected(s));
  EXPECT_EQ(image.transparent, (std::vector<uint8_t>{0, 0, 1, 0, 0, 1, 0, 0}));
}

// A frame smaller than the logical screen: the picture is the frame alone, wherever it
// stands on the screen; the screen's size never makes the picture larger.
TEST(Gif, FrameInsideALargerScreenIsThePicture) {
  GifRecipe s;
  s.screenWidth = 5;
  s.screenHeight = 4;
  s.left = 1;
  s.top = 2;
  s.width = 3;
  s.height = 2;
  s.palette = Palette(8);
  s.indices = {1, 2, 3, 4, 5, 6};
  Bytes file = encoders::EncodeGif(s);
  DecodedImage image;
  ASSERT_TRUE(DecodeBytes(file, image));
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  std::vector<uint32_t> want;
  for (uint8_t i : s.indices) want.push_back(s.palette[i]);
  EXPECT_EQ(image.pixels, want) << DescribeMismatch(3, 2, image.pixels, want, 0);
  EXPECT_TRUE(image.transparent.empty());
}

// A frame at an offset that hangs over the screen's right and bottom edges keeps only its
// part on the screen; one wholly off the screen shows nothing.
TEST(Gif, OffsetFrameIsClippedToTheScreen) {
  GifRecipe s = Frame(4, 4, 8);
  s.screenWidth = 3;
  s.screenHeight = 4;
  s.left = 1;
  s.top = 1;
  DecodedImage image;
  ASSERT_TRUE(DecodeBytes(encoders::EncodeGif(s), image));
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 3);
  std::vector<uint32_t> want;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) want.push_back(s.palette[s.indices[size_t(y) * 4 + x]]);
  EXPECT_EQ(image.pixels, want) << DescribeMismatch(2, 3, image.pixels, want, 0);

  s.left = 3;
  EXPECT_FALSE(DecodeBytes(encoders::EncodeGif(s), image));
}

// A frame that hangs over the screen's edge is clipped to it.
TEST(Gif, FramePastTheScreenIsClipped) {
  GifRecipe s = Frame(4, 4, 8);
  s.screenWidth = 3;
  s.screenHeight = 2;
  Bytes file = encoders::EncodeGif(s);
  DecodedImage image;
  ASSERT_TRUE(DecodeBytes(file, image));
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  std::vector<uint32_t> want;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) want.push_back(s.palette[s.indices[size_t(y) * 4 + x]]);
  EXPECT_EQ(image.pixels, want);
}

TEST(Gif, TruncatedLzwKeepsTheRowsThatDecoded) {
  GifRecipe s = Frame(64, 64, 256);
  for (size_t i = 0; i < s.indices.size(); ++i) s.indices[i] = uint8_t((i * 2654435761u) >> 24);  // hard to compress
  Bytes file = encoders::EncodeGif(s);
  Bytes cut(file.begin(), file.begin() + long(file.size() / 2));
  DecodedImage image;
  ASSERT_TRUE(DecodeBytes(cut, image));
  EXPECT_TRUE(image.truncated);
  std::vector<uint32_t> want = Expected(s);
  EXPECT_EQ(image.pixels[0], want[0]);
  EXPECT_EQ(image.pixels[64 * 10 + 5], want[64 * 10 + 5]);
  EXPECT_EQ(image.pixels.back(), kFillColour);
}

}  // namespace
}  // namespace imaging_test
