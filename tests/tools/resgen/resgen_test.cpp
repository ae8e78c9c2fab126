// Checks of the generated resources and standard pictures: their headers are parsed here,
// without the platform, and a few properties of their pixels are tested.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// TESS_BINARY_DIR has to be a string literal defined by the build. This path ends in a slash so
// that tests can append a bare file name.
const std::string kGenerated = std::string(TESS_BINARY_DIR) + "/res/generated/";
const std::string kPictures = std::string(TESS_BINARY_DIR) + "/Pictures";

// A file that cannot be opened comes back as an empty vector rather than an error, so callers find
// out through their own size checks.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian read without a bounds check: the caller must know that at + 1 lies inside the
// buffer. Bytes 28 00 (hex) give 40.
uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
// U16 returns an unsigned value, so shifting the upper half by 16 cannot overflow a signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }
// JPEG and PNG store numbers high byte first: bytes 01 0C (hex) give 268.
uint32_t BE16(const std::vector<uint8_t>& b, size_t at) { return (b[at] << 8) | b[at + 1]; }

// Channels are ints, so tests can add them up without wrapping at 255.
struct Colour {
  int r, g, b;
  bool operator==(const Colour&) const = default;
};

// A decoded uncompressed BMP: 4, 8 or 24 bits a pixel, bottom-up.
struct Bmp {
  // Set only after the last pixel is decoded. On an early return the other fields may be partly
  // filled, so check this first.
  bool ok = false;
  int width = 0, height = 0, bits = 0;
  // The count as the header gives it, where 0 stands for the full 2^bits; palette.size() is the
  // real number of entries.
  uint32_t paletteEntries = 0;
  std::vector<Colour> palette;
  std::vector<Colour> pixels;  // top row first
  std::vector<int> index;      // palette indices when indexed
  // There is no range check: an x equal to width silently reads the first pixel of the next row.
  Colour At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Checks the headers from the outside in and stops at the first mismatch, leaving the reason in
// why. On success why is left untouched.
Bmp ReadBmp(const std::string& path, std::string& why) {
  Bmp bmp;
  std::vector<uint8_t> f = ReadAll(path);
  // 54 bytes are the 14-byte file header plus the 40-byte info header. Testing the size first
  // keeps the fixed-offset reads below inside the buffer.
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') {
    why = "not a BMP";
    return bmp;
  }
  if (U32(f, 2) != f.size()) {
    why = "file size field " + std::to_string(U32(f, 2)) + " != " + std::to_string(f.size());
    return bmp;
  }
  uint32_t offset = U32(f, 10);
  if (U32(f, 14) != 40 || U16(f, 26) != 1 || U32(f, 30) != 0) {
    why = "not a plain BITMAPINFOHEADER BI_RGB bitmap";
    return bmp;
  }
  bmp.width = static_cast<int>(U32(f, 18));
  int32_t h = static_cast<int32_t>(U32(f, 22));
  // A negative height marks a top-down bitmap, whose rows the flip below would turn upside down.
  if (h <= 0) {
    why = "not bottom-up";
    return bmp;
  }
  bmp.height = h;
  bmp.bits = static_cast<int>(U16(f, 28));
  bmp.paletteEntries = U32(f, 46);
  if (bmp.bits <= 8) {
    // A 4-bit file with a zero count has 1 << 4 = 16 entries.
    uint32_t entries = bmp.paletteEntries ? bmp.paletteEntries : (1u << bmp.bits);
    for (uint32_t i = 0; i < entries; ++i) {
      // Each entry is four bytes in the order blue, green, red, reserved, hence the reversed
      // indices.
      size_t at = 54 + i * 4;
      bmp.palette.push_back({f[at + 2], f[at + 1], f[at]});
    }
    // With 256 entries the pixels must start at 54 + 1024 = 1078; a gap or an overlap is refused.
    if (offset != 54 + entries * 4) {
      why = "pixels do not follow the palette";
      return bmp;
    }
  }
  // Rows are rounded up to whole 32-bit words. Five pixels of 24 bits are 120 bits: (120 + 31) /
  // 32 = 4 words, so 16 bytes, the last of them padding.
  size_t row = ((static_cast<size_t>(bmp.width) * bmp.bits + 31) / 32) * 4;
  // Equality also refuses trailing bytes, and it guarantees that each row read below lies inside
  // the file.
  if (f.size() != offset + row * bmp.height) {
    why = "pixel data is not height rows padded to 4 bytes";
    return bmp;
  }
  for (int y = 0; y < bmp.height; ++y) {
    // The file holds the bottom row first: with a height of 20, y = 0 reads stored row 19.
    const uint8_t* line = &f[offset + row * (bmp.height - 1 - y)];
    for (int x = 0; x < bmp.width; ++x) {
      if (bmp.bits == 24) {
        bmp.pixels.push_back({line[x * 3 + 2], line[x * 3 + 1], line[x * 3]});
        continue;
      }
      // In a 4-bit row the high nibble is the left pixel of the pair: x = 4 takes the high half of
      // byte 2 and x = 5 the low half.
      int i = bmp.bits == 8 ? line[x] : (x % 2 == 0 ? line[x / 2] >> 4 : line[x / 2] & 15);
      // A palette may be shorter than the depth allows. With 10 entries, index 12 fits in four
      // bits but has no colour.
      if (i >= static_cast<int>(bmp.palette.size())) {
        why = "index beyond the palette";
        return bmp;
      }
      bmp.index.push_back(i);
      bmp.pixels.push_back(bmp.palette[i]);
    }
  }
  bmp.ok = true;
  return bmp;
}

// Width and height from a JPEG's frame header, and whether that frame is baseline (SOF0).
struct JpegFrame {
  // ok means that a frame header was found, of whatever kind; a progressive file gives ok without
  // baseline.
  bool ok = false, baseline = false;
  int width = 0, height = 0, precision = 0, components = 0;
};

// Walks the marker segments that follow the two-byte start marker until it meets a frame header.
// Anything that breaks the chain returns with ok still false.
JpegFrame ReadJpegFrame(const std::vector<uint8_t>& f) {
  JpegFrame j;
  if (f.size() < 4 || f[0] != 0xFF || f[1] != 0xD8) return j;
  size_t at = 2;
  while (at + 4 <= f.size()) {
    if (f[at] != 0xFF) return j;
    uint8_t marker = f[at + 1];
    uint32_t length = BE16(f, at + 2);
    // C0 to CF are frame headers except for three: C4 holds Huffman tables, C8 is reserved and CC
    // holds arithmetic-coding conditioning.
    bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      // The component count at at + 9 is the last byte read, so ten bytes must be present.
      if (at + 10 > f.size()) return j;
      j.baseline = marker == 0xC0;
      j.precision = f[at + 4];
      // The frame header stores height before width.
      j.height = static_cast<int>(BE16(f, at + 5));
      j.width = static_cast<int>(BE16(f, at + 7));
      j.components = f[at + 9];
      j.ok = true;
      return j;
    }
    if (marker == 0xDA) return j;  // scan data before any frame header
    // The length counts its own two bytes but not the two of the marker. A segment at 2 with
    // length 16 is followed by one at 20.
    at += 2 + length;
  }
  return j;
}

TEST(ResourceBitmaps, HaveTheirSizesAndDepths) {
  struct Case {
    const char* file;
    int width, height, bits;
  };
  const Case cases[] = {
      {"standard.bmp", 160, 20, 8},      {"custom.bmp", 160, 20, 8},       {"treeicons.bmp", 80, 15, 4},
      {"logo.bmp", 144, 32, 24},         {"about_title.bmp", 200, 20, 24}, {"about_version.bmp", 200, 20, 24},
      {"about_rights.bmp", 200, 20, 24}, {"about_maker.bmp", 200, 20, 24}, {"about_credit.bmp", 200, 20, 24},
  };
  for (const Case& c : cases) {
    std::string why;
    Bmp bmp = ReadBmp(kGenerated + c.file, why);
    // An unreadable file ends the whole test, as its fields mean nothing; the size checks below
    // let the remaining files run on.
    ASSERT_TRUE(bmp.ok) << c.file << ": " << why;
    EXPECT_EQ(bmp.width, c.width) << c.file;
    EXPECT_EQ(bmp.height, c.height) << c.file;
    EXPECT_EQ(bmp.bits, c.bits) << c.file;
  }
}

// The caption's text must sit on its background with a margin: a clipped caption shows
// ink in the outer columns or rows.
void ExpectFramedBy(const Bmp& bmp, Colour background, const char* name, bool checkTopRow) {
  // The bitmap must not be empty, since column 0 and column width - 1 are read without a check.
  for (int y = 0; y < bmp.height; ++y) {
    EXPECT_EQ(bmp.At(0, y), background) << name << " left column, row " << y;
    EXPECT_EQ(bmp.At(bmp.width - 1, y), background) << name << " right column, row " << y;
  }
  for (int x = 0; x < bmp.width; ++x) {
    if (checkTopRow) {
      EXPECT_EQ(bmp.At(x, 0), background) << name << " top row, column " << x;
    }
    EXPECT_EQ(bmp.At(x, bmp.height - 1), background) << name << " bottom row, column " << x;
  }
}

// Counts exact matches only, so edge pixels blended between text and background do not add to any
// colour's total.
int CountColour(const Bmp& bmp, Colour c) {
  return static_cast<int>(std::count(bmp.pixels.begin(), bmp.pixels.end(), c));
}

TEST(ChooserCaptions, OrangeTextWithOliveShadeOnWhite) {
  const Colour white{255, 255, 255}, orange{224, 128, 64}, shade{128, 128, 64};
  for (const char* file : {"standard.bmp", "custom.bmp"}) {
    std::string why;
    Bmp bmp = ReadBmp(kGenerated + file, why);
    ASSERT_TRUE(bmp.ok) << file << ": " << why;
    ExpectFramedBy(bmp, white, file, true);
    // Mostly white, with plenty of pure orange letters and some pure shade.
    EXPECT_GT(CountColour(bmp, white), 160 * 20 / 2) << file;
    EXPECT_GT(CountColour(bmp, orange), 150) << file;
    EXPECT_GT(CountColour(bmp, shade), 40) << file;
    // The triangle at the left edge is solid orange.
    EXPECT_EQ(bmp.At(4, 10), orange) << file;
  }
}

TEST(AboutCaptions, LightTextInsideTheOrange) {
  const Colour orange{255, 128, 64};
  for (const char* file :
       {"about_title.bmp", "about_version.bmp", "about_rights.bmp", "about_maker.bmp", "about_credit.bmp"}) {
    std::string why;
    Bmp bmp = ReadBmp(kGenerated + file, why);
    ASSERT_TRUE(bmp.ok) << file << ": " << why;
    ExpectFramedBy(bmp, orange, file, true);
    int light = 0;
    // Each comparison adds 0 or 1. The background has red 255 but green 128, so it never counts,
    // while nearly white edge pixels do.
    for (const Colour& c : bmp.pixels) light += c.r > 240 && c.g > 240 && c.b > 240;
    EXPECT_GT(light, 60) << file << ": too little legible text";
    // At least 2001 of the 4000 pixels must be untouched background.
    EXPECT_GT(CountColour(bmp, orange), 200 * 20 / 2) << file;
  }
}

TEST(Logo, OnWhiteWithTheNameInside) {
  std::string why;
  Bmp bmp = ReadBmp(kGenerated + "logo.bmp", why);
  ASSERT_TRUE(bmp.ok) << why;
  // The lantern's handle may touch the top row; the sides and foot must be clear.
  ExpectFramedBy(bmp, {255, 255, 255}, "logo.bmp", false);
  int dark = 0;
  // The comparison binds looser than the sums, so this adds 0 or 1 per pixel. Grey (100, 100, 100)
  // sums to exactly 300 and is not counted.
  for (const Colour& c : bmp.pixels) dark += c.r + c.g + c.b < 300;
  EXPECT_GT(dark, 150);
}

TEST(TreeIcons, FiveIconsOnPureGreen) {
  std::string why;
  Bmp bmp = ReadBmp(kGenerated + "treeicons.bmp", why);
  ASSERT_TRUE(bmp.ok) << why;
  ASSERT_EQ(bmp.palette.size(), 16u);
  const Colour green{0, 255, 0};
  // Only the transparent key may look like pure green, or the image list would punch
  // holes into the icons.
  for (size_t i = 0; i < bmp.palette.size(); ++i) {
    const Colour& c = bmp.palette[i];
    // The exact key colour is allowed, even in several entries; only its near neighbours, such as
    // (40, 210, 40), are refused.
    if (c == green) continue;
    EXPECT_FALSE(c.g > 200 && c.r < 60 && c.b < 60) << "palette entry " << i << " is nearly the key colour";
  }
  // The 80-pixel strip is five cells of 16 x 15. Ink and background add up to 240 per cell, so
  // more than 60 ink pixels means over a quarter of it.
  for (int icon = 0; icon < 5; ++icon) {
    int background = 0, ink = 0;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 16; ++x) (bmp.At(icon * 16 + x, y) == green ? background : ink)++;
    EXPECT_EQ(bmp.At(icon * 16, 0), green) << "icon " << icon << " top-left corner";
    EXPECT_GT(background, 10) << "icon " << icon;
    EXPECT_GT(ink, 60) << "icon " << icon;
  }
}

TEST(ClickSound, IsPcmMono16Bit22000HzOf1888Frames) {
  std::vector<uint8_t> f = ReadAll(kGenerated + "click.wav");
  // 44 header bytes and 3776 of samples make 3820. This has to be an ASSERT because the reads
  // below use fixed offsets.
  ASSERT_EQ(f.size(), 44u + 1888 * 2);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
  // The RIFF size leaves out the tag and the size field itself: 3820 - 8 = 3812.
  EXPECT_EQ(U32(f, 4), f.size() - 8);
  EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32(f, 16), 16u);
  EXPECT_EQ(U16(f, 20), 1u) << "PCM";
  EXPECT_EQ(U16(f, 22), 1u) << "mono";
  EXPECT_EQ(U32(f, 24), 22000u);
  // 22000 frames of one channel and two bytes each.
  EXPECT_EQ(U32(f, 28), 44000u) << "bytes a second";
  EXPECT_EQ(U16(f, 32), 2u) << "block align";
  EXPECT_EQ(U16(f, 34), 16u);
  EXPECT_EQ(std::string(f.begin() + 36, f.begin() + 40), "data");
  EXPECT_EQ(U32(f, 40), 1888u * 2);
}

TEST(ClickSound, SoundsLikeAClick) {
  std::vector<uint8_t> f = ReadAll(kGenerated + "click.wav");
  ASSERT_EQ(f.size(), 44u + 1888 * 2);
  std::vector<int> s;
  // The cast restores the sign that U16 drops: 0xFF38 reads as 65336 and becomes -200.
  for (size_t i = 44; i + 1 < f.size(); i += 2) s.push_back(static_cast<int16_t>(U16(f, i)));
  int peak = 0, peakAt = 0;
  double sum = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    sum += s[i];
    // The strict comparison keeps the first of several equal peaks, so peakAt is the earliest
    // moment of full loudness.
    if (std::abs(s[i]) > peak) {
      peak = std::abs(s[i]);
      peakAt = static_cast<int>(i);
    }
  }
  // A sample at either limit fails, as abs turns -32768 into 32768 in an int.
  EXPECT_LT(peak, 32767) << "clipped";
  EXPECT_GT(peak, 12000) << "too quiet";
  // 22000 * 5 / 1000 = 110 samples, which is 5 ms.
  EXPECT_LT(peakAt, 22000 * 5 / 1000) << "the attack must be fast";
  EXPECT_LT(std::fabs(sum / s.size()), 100.0) << "DC offset";
  double tail = 0;
  // The size check above guarantees 1888 samples, so the subtraction cannot wrap. The last 100
  // cover about 4.5 ms.
  for (size_t i = s.size() - 100; i < s.size(); ++i) tail = std::max(tail, std::fabs(s[i]));
  EXPECT_LT(tail, peak * 0.01) << "must end near silence";
}

TEST(AppIcon, HoldsDibEntriesAndA256Png) {
  std::vector<uint8_t> f = ReadAll(kGenerated + "tessarine.ico");
  ASSERT_GE(f.size(), 6u);
  EXPECT_EQ(U16(f, 0), 0u);
  EXPECT_EQ(U16(f, 2), 1u) << "an icon, not a cursor";
  // The order counts: directory entry i is compared with sizes[i], so the generator must write
  // them in ascending order.
  const int sizes[] = {16, 24, 32, 48, 64, 256};
  ASSERT_EQ(U16(f, 4), 6u);
  for (int i = 0; i < 6; ++i) {
    // A 6-byte header is followed by 16-byte entries, which puts entry 5 at 86.
    size_t e = 6 + 16 * i;
    int size = sizes[i];
    // Width and height take one byte each, so 256 cannot be stored and is written as 0.
    EXPECT_EQ(f[e], size == 256 ? 0 : size) << "entry " << i;
    EXPECT_EQ(f[e + 1], size == 256 ? 0 : size) << "entry " << i;
    EXPECT_EQ(U16(f, e + 6), 32u) << "entry " << i;
    uint32_t bytes = U32(f, e + 8), at = U32(f, e + 12);
    ASSERT_LE(static_cast<size_t>(at) + bytes, f.size()) << "entry " << i;
    if (size == 256) {
      const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
      EXPECT_TRUE(std::equal(png, png + 8, f.begin() + at)) << "the 256 entry is a PNG";
      // Eight signature bytes, the chunk length and the chunk type put the big-endian width at
      // bytes 16 to 19; its low half is read here.
      EXPECT_EQ(BE16(f, at + 18), 256u);
      continue;
    }
    EXPECT_EQ(U32(f, at), 40u) << "entry " << i;
    EXPECT_EQ(U32(f, at + 4), static_cast<uint32_t>(size));
    EXPECT_EQ(U32(f, at + 8), static_cast<uint32_t>(size * 2)) << "XOR and AND halves";
    EXPECT_EQ(U16(f, at + 14), 32u);
    // The AND mask has one bit a pixel in rows padded to 32 bits: 4 bytes for size 16, 8 for size
    // 48.
    uint32_t maskRow = ((size + 31) / 32) * 4;
    // For size 16 that is 40 + 1024 + 4 * 16 = 1128 bytes.
    EXPECT_EQ(bytes, 40u + size * size * 4 + maskRow * size) << "entry " << i;
    // The corners are transparent (rounded tray), the middle opaque.
    auto alpha = [&](int x, int y) { return f[at + 40 + ((size - 1 - y) * size + x) * 4 + 3]; };
    // alpha reads the fourth byte of a bottom-up pixel. For size 16 the top-left corner is stored
    // pixel 15 * 16 = 240, so its alpha is at + 40 + 963.
    EXPECT_EQ(alpha(0, 0), 0) << "entry " << i;
    EXPECT_EQ(alpha(size / 2, size / 2), 255) << "entry " << i;
  }
}

TEST(PromoImage, IsABaseline240x268Jpeg) {
  JpegFrame j = ReadJpegFrame(ReadAll(kGenerated + "promo.jpg"));
  ASSERT_TRUE(j.ok);
  EXPECT_TRUE(j.baseline) << "not SOF0";
  EXPECT_EQ(j.precision, 8);
  EXPECT_EQ(j.width, 240);
  EXPECT_EQ(j.height, 268);
  EXPECT_EQ(j.components, 3);
}

TEST(WebAddress, IsTwentyCharacters) {
  std::vector<uint8_t> f = ReadAll(std::string(TESS_SOURCE_DIR) + "/tools/resgen/assets/web_address.txt");
  std::string text(f.begin(), f.end());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Line ends were stripped above, so a final newline does not count. A missing file reads as
  // empty and fails here with 0.
  EXPECT_EQ(text.size(), 20u) << '"' << text << '"';
}

// What the checks across the whole set need from each picture; the sizes come from the file's
// header, whatever its format.
struct PictureFile {
  std::string name, ext;
  int width = 0, height = 0;
};

TEST(StandardPictures, SixOrMoreOfVariedFormatsAndShapes) {
  std::vector<PictureFile> pictures;
  // Must stop the test: directory_iterator throws when the directory does not exist.
  ASSERT_TRUE(fs::is_directory(kPictures)) << kPictures;
  for (const auto& entry : fs::directory_iterator(kPictures)) {
    if (!entry.is_regular_file()) continue;
    PictureFile p;
    p.name = entry.path().filename().string();
    // Includes the dot and keeps its case, so a name ending in .JPG lands in the failure branch.
    p.ext = entry.path().extension().string();
    std::vector<uint8_t> f = ReadAll(entry.path().string());
    if (p.ext == ".jpg") {
      JpegFrame j = ReadJpegFrame(f);
      ASSERT_TRUE(j.ok) << p.name;
      p.width = j.width;
      p.height = j.height;
    } else if (p.ext == ".gif") {
      // A 6-byte signature and a 7-byte screen descriptor, which opens with width and height in
      // little-endian order.
      ASSERT_GE(f.size(), 13u) << p.name;
      std::string sig(f.begin(), f.begin() + 6);
      ASSERT_TRUE(sig == "GIF87a" || sig == "GIF89a") << p.name;
      p.width = static_cast<int>(U16(f, 6));
      p.height = static_cast<int>(U16(f, 8));
    } else if (p.ext == ".bmp") {
      std::string why;
      Bmp bmp = ReadBmp(entry.path().string(), why);
      ASSERT_TRUE(bmp.ok) << p.name << ": " << why;
      p.width = bmp.width;
      p.height = bmp.height;
    } else {
      ADD_FAILURE() << p.name << ": not a picture the game lists";
      // A stray file is reported but not added, so it cannot help to reach the six.
      continue;
    }
    pictures.push_back(p);
  }
  EXPECT_GE(pictures.size(), 6u);
  // The generic parameter lets one helper take lambdas of different types.
  auto any = [&](auto pred) { return std::any_of(pictures.begin(), pictures.end(), pred); };
  for (const char* ext : {".jpg", ".gif", ".bmp"})
    EXPECT_TRUE(any([&](const PictureFile& p) { return p.ext == ext; })) << "no " << ext;
  EXPECT_TRUE(any([](const PictureFile& p) { return p.width == 240 && p.height == 268; })) << "none exactly 240x268";
  // Integer arithmetic: a width of 240 needs a height above 300, so the 240x268 picture does not
  // pass as a portrait.
  EXPECT_TRUE(any([](const PictureFile& p) { return p.height > p.width * 5 / 4; })) << "no portrait";
  EXPECT_TRUE(any([](const PictureFile& p) { return p.width > 1600 && p.height > 1200; })) << "none over 1600x1200";
  // Starting k at i + 1 compares each pair once and no picture with itself.
  for (size_t i = 0; i < pictures.size(); ++i)
    for (size_t k = i + 1; k < pictures.size(); ++k)
      EXPECT_FALSE(pictures[i].width == pictures[k].width && pictures[i].height == pictures[k].height)
          << pictures[i].name << " and " << pictures[k].name << " share a size";
}

// Every tile of a dealt board must carry detail of its own: a tile that is one flat colour
// cannot be placed. The BMP pictures are checked, as they need no decoder here.
TEST(StandardPictures, EveryTileOfTheBitmapPicturesHasDetail) {
  // Without this count a folder that holds no BMP would pass with nothing tested.
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(kPictures)) {
    if (entry.path().extension() != ".bmp") continue;
    std::string name = entry.path().filename().string(), why;
    Bmp bmp = ReadBmp(entry.path().string(), why);
    ASSERT_TRUE(bmp.ok) << name << ": " << why;
    ++checked;
    // Tiles 0 to 14 of a 4 x 4 grid, row by row; the bottom-right cell is left out.
    for (int t = 0; t < 15; ++t) {
      // Multiplying before dividing spreads the remainder, so neighbours share an edge: a width of
      // 250 splits at 0, 62, 125, 187 and 250.
      int x0 = (t % 4) * bmp.width / 4, x1 = (t % 4 + 1) * bmp.width / 4;
      int y0 = (t / 4) * bmp.height / 4, y1 = (t / 4 + 1) * bmp.height / 4;
      double sum = 0, sum2 = 0;
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          Colour c = bmp.At(x, y);
          // The weights add up to 1, so brightness stays within 0 to 255.
          double v = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
          sum += v;
          sum2 += v * v;
          ++n;
        }
      // Rounding can push the variance of a flat tile just below zero, where sqrt would give NaN;
      // max prevents that. Half a tile at 100 and half at 120 gives 10 and passes, while 100 and
      // 110 gives 5 and fails.
      double sd = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
      EXPECT_GT(sd, 8.0) << name << " tile " << t << " is nearly flat";
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
