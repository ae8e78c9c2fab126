// Icon files: DIB entries with alpha or with an AND mask, PNG entries, and broken ones.
#include "imaging_test.h"

namespace imaging_test {
namespace {

using encoders::IcoEntry;
using handheld::imaging::DecodeIcoMemory;
using handheld::imaging::IconImage;

// Distinct colours, and an alpha that differs from pixel to pixel.
std::vector<uint32_t> Argb(int width, int height, bool binaryAlpha) {
  std::vector<uint32_t> px;
  for (int i = 0; i < width * height; ++i) {
    uint32_t a = binaryAlpha ? (i % 3 == 0 ? 0 : 255) : uint32_t(255 - i * 7 % 256);
    uint32_t r = (30 + 37 * i) % 256, g = (100 + 53 * i) % 256, b = (200 + 71 * i) % 256;
    px.push_back((a << 24) | (r << 16) | (g << 8) | b);
  }
  return px;
}

TEST(Ico, EveryKindOfEntryGivesItsPixels) {
  IcoEntry alpha{5, 4, Argb(5, 4, false), false, true};
  IcoEntry masked{6, 3, Argb(6, 3, true), false, false};
  IcoEntry png{7, 5, Argb(7, 5, false), true, true};
  Bytes file = encoders::EncodeIco({alpha, masked, png});
  std::vector<IconImage> icons;
  ASSERT_TRUE(DecodeIcoMemory(file.data(), file.size(), icons));
  ASSERT_EQ(icons.size(), 3u);

  EXPECT_EQ(icons[0].width, 5);
  EXPECT_EQ(icons[0].height, 4);
  EXPECT_EQ(icons[0].rgba, alpha.argb) << "32-bit DIB: colour and alpha as stored";

  // A 24-bit DIB has no alpha of its own: the AND mask makes pixels fully transparent.
  std::vector<uint32_t> want = masked.argb;
  for (uint32_t& p : want) p = (p >> 24) < 128 ? (p & 0x00FFFFFF) : (p | 0xFF000000);
  EXPECT_EQ(icons[1].width, 6);
  EXPECT_EQ(icons[1].height, 3);
  EXPECT_EQ(icons[1].rgba, want);

  EXPECT_EQ(icons[2].width, 7);
  EXPECT_EQ(icons[2].height, 5);
  EXPECT_EQ(icons[2].rgba, png.argb);
}

TEST(Ico, BrokenFilesAndEntries) {
  IcoEntry good{4, 4, Argb(4, 4, false), false, true};
  const Bytes file = encoders::EncodeIco({good, good});

  std::vector<IconImage> icons;
  // An entry whose offset lies past the end is left out; the other still decodes.
  Bytes badOffset = file;
  encoders::Set32(badOffset, 6 + 12, 0xFFFFFF00);
  ASSERT_TRUE(DecodeIcoMemory(badOffset.data(), badOffset.size(), icons));
  EXPECT_EQ(icons.size(), 1u);

  const Bytes cases[] = {
      {},
      Bytes(file.begin(), file.begin() + 5),
      {0, 0, 2, 0, 1, 0},                      // type 2 with no entry room
      {1, 0, 1, 0, 1, 0},                      // reserved word not 0
      {0, 0, 1, 0, 0, 0},                      // no entries
      Bytes(file.begin(), file.begin() + 40),  // entries cut off
  };
  for (const Bytes& b : cases) {
    EXPECT_FALSE(DecodeIcoMemory(b.data(), b.size(), icons));
    EXPECT_TRUE(icons.empty());
  }
}

}  // namespace
}  // namespace imaging_test
