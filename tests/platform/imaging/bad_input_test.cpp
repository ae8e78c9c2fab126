// Untrusted files: lying headers, broken streams and absurd sizes give no bitmap, leak
// nothing, and never crash. Truncated files give either nothing or the whole-sized image
// with what decoded.
#include <cstring>
#include <random>

#include "hostile.h"
#include "imaging_test.h"

namespace imaging_test {
namespace {

using handheld::testing::CountObjects;
using handheld::testing::Describe;
using handheld::testing::ObjectCounts;

// A good 4 x 3 bitmap for the cases to spoil. At 24 bits it has the 54 bytes of headers that "BMP
// header only" cuts at, then three rows of 12 bytes. At 8 bits or fewer it gets a full palette of
// 2^bitCount colours, and all twelve pixels use index 1.
Bytes Bmp(int bitCount = 24, uint32_t compression = 0) {
  encoders::BmpRecipe recipe;
  recipe.width = 4;
  recipe.height = 3;
  recipe.bitCount = bitCount;
  recipe.compression = compression;
  if (bitCount <= 8) {
    for (int i = 0; i < (1 << bitCount); ++i) recipe.palette.push_back(Rgb(i, 255 - i, i / 2));
    recipe.indices.assign(12, 1);
  } else {
    recipe.pixels = DistinctPixels(4, 3);
  }
  // One run of four pixels for each of the three rows, the first two closed by an end of line (0,
  // 0) and the last by an end of bitmap (0, 1). BadCases patches this data by its distance from
  // the end of the file, so a change in its length of twelve bytes must be carried over there.
  if (compression == 1) recipe.rle = {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1};
  return encoders::EncodeBmp(recipe);
}

// The frame stays 4 x 3 whatever screen size is asked for, so a caller can declare a huge screen
// around a tiny image. The four colours take the 12 palette bytes that BadCases counts when it
// cuts the file before its frame.
Bytes Gif(int screenWidth = 4, int screenHeight = 3) {
  encoders::GifRecipe s;
  s.screenWidth = screenWidth;
  s.screenHeight = screenHeight;
  s.width = 4;
  s.height = 3;
  s.palette = {Rgb(1, 2, 3), Rgb(4, 5, 6), Rgb(7, 8, 9), Rgb(10, 11, 12)};
  s.indices = {0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3};
  return encoders::EncodeGif(s);
}

Bytes Jpeg(bool progressive = false) {
  encoders::JpegRecipe recipe;
  recipe.width = 32;
  recipe.height = 24;
  recipe.pixels = encoders::PhotoLike(32, 24);
  recipe.progressive = progressive;
  return encoders::EncodeJpeg(recipe);
}

// Overwrites bytes in a copy and never changes the length, so offsets found beforehand stay right.
// A patch that would run past the end throws from at() instead of writing outside the buffer.
Bytes With(Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t v : bytes) b.at(at++) = v;
  return b;
}
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes With32(Bytes b, size_t at, uint32_t v) {
  encoders::Set32(b, at, v);
  return b;
}

// Gives the offset of the first match. A missing pattern fails the test but still returns 0, so
// the caller goes on to patch the start of the file; the failure recorded here is then the one to
// look at first. The bound adds to i rather than subtracting from the size, which would wrap round
// for a buffer shorter than the pattern.
size_t Find(const Bytes& b, std::initializer_list<uint8_t> pattern, size_t from = 0) {
  for (size_t i = from; i + pattern.size() <= b.size(); ++i)
    if (std::equal(pattern.begin(), pattern.end(), b.begin() + long(i))) return i;
  ADD_FAILURE() << "pattern not found";
  return 0;
}

// The SOF marker's height and width fields.
Bytes JpegSize(Bytes b, uint16_t width, uint16_t height, bool progressive = false) {
  // C0 marks a baseline frame and C2 a progressive one, so the flag must match the way the file
  // was encoded or the marker is not found.
  size_t sof = Find(b, {0xFF, uint8_t(progressive ? 0xC2 : 0xC0)});
  // Five bytes in: two of marker, two of segment length and one of sample precision. Height comes
  // before width, both with the high byte first.
  return With(b, sof + 5, {uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width)});
}

// The GIF frame's LZW data, all ones: a code that the table does not hold yet.
Bytes BrokenLzw() {
  Bytes b = Gif();
  // The separator 0x2C, then left 0, top 0, width 4 and height 3 as little-endian pairs. The
  // longer pattern keeps a stray 0x2C elsewhere in the file from matching.
  size_t desc = Find(b, {0x2C, 0, 0, 0, 0, 4, 0, 3, 0});
  // The descriptor takes 10 bytes, the minimum code size and the sub-block length one each, so the
  // codes start at 12. The last two bytes, the block terminator and the trailer, are kept so that
  // only the codes are wrong. With four colours the first code has three bits and reads 7, while a
  // fresh table ends at 5.
  for (size_t i = desc + 12; i + 2 < b.size(); ++i) b[i] = 0xFF;
  return b;
}

// The prefix counts towards the size. The generator's sequence is fixed by the standard, so a seed
// gives the same bytes on each run and a failure can be repeated.
Bytes Random(size_t size, uint32_t seed, Bytes prefix = {}) {
  std::mt19937 rng(seed);
  Bytes b = prefix;
  while (b.size() < size) b.push_back(uint8_t(rng()));
  return b;
}

// A progressive file whose last scan repeats a thousand times: each repeat is a pass over
// the whole image, cheap on a small one.
Bytes ScanBomb() {
  Bytes b = Jpeg(true);
  size_t last = 0;
  // Keeps the last start-of-scan marker. Inside coded data an 0xFF is followed by a stuffed zero
  // or a restart marker, so this pair does not turn up there by chance.
  for (size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xDA) last = i;
  // From the last scan's header up to, but not including, the two-byte end marker. That marker has
  // to be left out of both copies and added once at the end, or a decoder would stop before the
  // repeats.
  Bytes scan(b.begin() + long(last), b.end() - 2);
  Bytes out(b.begin(), b.end() - 2);
  for (int i = 0; i < 1000; ++i) out.insert(out.end(), scan.begin(), scan.end());
  encoders::Append(out, {0xFF, 0xD9});
  return out;
}

Bytes Png(bool interlace = false) {
  encoders::PngRecipe s;
  s.width = 5;
  s.height = 4;
  s.colour = encoders::PngColour::Rgba;
  s.interlace = interlace;
  // 37 is odd, so the 80 samples are all different modulo 256 (11, 48, 85, 122 for the first
  // pixel), and a swapped channel or pixel would show.
  for (int i = 0; i < 5 * 4 * 4; ++i) s.samples.push_back(uint16_t((i * 37 + 11) % 256));
  return encoders::EncodePng(s);
}

Bytes Prefix(const Bytes& b, size_t size) { return Bytes(b.begin(), b.begin() + long(std::min(size, b.size()))); }

// The CRC-32 that PNG chunks carry, worked out bit by bit: it starts from all ones and is inverted
// at the end.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // Subtracting the low bit from zero gives a mask of all ones when the bit is 1 and of zero
    // when it is 0, so the polynomial is applied only when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A PNG with its header chunk's fields changed (bytes from offset 16: width, height,
// depth, colour type, compression, filter, interlace) and its checksum made right again, so
// that the reader sees the lie rather than a damaged chunk.
Bytes PngHeader(Bytes b, size_t field, std::initializer_list<uint8_t> bytes) {
  // 16 is the 8-byte signature plus the chunk's length and type, 4 bytes each. Counted from there,
  // width is field 0, height 4, depth 8, colour type 9 and interlace 12.
  b = With(b, 16 + field, bytes);
  // The checksum covers the type and the 13 data bytes, 17 in all from offset 12, but not the
  // length. It is stored right after them, at 12 + 17 = 29, high byte first.
  const uint32_t crc = Crc32(b.data() + 12, 17);
  return With(b, 29, {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
}
Bytes PngSize(uint32_t width, uint32_t height) {
  return PngHeader(Png(), 0,
                   {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                    uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height)});
}
// The image data chunk's compressed stream with a header that no stream has (its check
// bits wrong), and the chunk's checksum made right: not one row can be inflated.
Bytes PngBrokenZlib() {
  Bytes b = Png();
  const size_t idat = Find(b, {'I', 'D', 'A', 'T'});
  // The chunk's length sits in the four bytes before its type, high byte first, and counts the
  // data alone.
  const uint32_t length =
      (uint32_t(b[idat - 4]) << 24) | (uint32_t(b[idat - 3]) << 16) | (uint32_t(b[idat - 2]) << 8) | b[idat - 1];
  // A zlib header read as a 16-bit number must divide by 31. 0x7800 is 30720, which leaves 30, so
  // the stream is refused at its first two bytes.
  b = With(b, idat + 4, {0x78, 0x00});
  const uint32_t crc = Crc32(b.data() + idat, length + 4);
  return With(b, idat + 4 + length, {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
}

struct BadCase {
  std::string name;
  Bytes data;
  HRESULT want;  // E_FAIL, or E_OUTOFMEMORY for what the bound refuses
};

// Damaged copies of good files, with the result each must give. The BMP offsets are 10 for the
// pixel offset, 14 header size, 18 width, 22 height, 28 bits a pixel, 30 compression and 46
// colours used. Sizes that are valid but too large expect E_OUTOFMEMORY, as with 16384 x 16384,
// which is 268,435,456 pixels; malformed values expect E_FAIL.
std::vector<BadCase> BadCases() {
  const Bytes bmp = Bmp();
  // Its run data is the last 12 bytes: size() - 12 is the bottom row's run, and size() - 2 the end
  // of bitmap. Turning that end into an end of line and adding more runs gives a fourth row to an
  // image of three.
  const Bytes rle = Bmp(8, 1);
  const Bytes gif = Gif();
  return {
      {"empty", {}, E_FAIL},
      {"random bytes", Random(3000, 1), E_FAIL},
      {"BM and random bytes", Random(3000, 2, {'B', 'M'}), E_FAIL},
      {"GIF89a and random bytes", Random(3000, 3, {'G', 'I', 'F', '8', '9', 'a'}), E_FAIL},
      {"SOI and random bytes", Random(3000, 4, {0xFF, 0xD8, 0xFF}), E_FAIL},
      {"BMP header only", Bytes(bmp.begin(), bmp.begin() + 54), E_FAIL},
      {"BMP width 0", With32(bmp, 18, 0), E_FAIL},
      {"BMP negative width", With32(bmp, 18, uint32_t(-4)), E_FAIL},
      {"BMP height 0", With32(bmp, 22, 0), E_FAIL},
      {"BMP height INT_MIN", With32(bmp, 22, 0x80000000u), E_FAIL},
      {"BMP 65535 x 65535", With32(With32(bmp, 18, 65535), 22, 65535), E_OUTOFMEMORY},
      {"BMP 16384 x 16384 (past the pixel bound)", With32(With32(bmp, 18, 16384), 22, 16384), E_OUTOFMEMORY},
      {"BMP 2^31-1 wide", With32(bmp, 18, 0x7FFFFFFF), E_OUTOFMEMORY},
      {"BMP 0 bits a pixel", With(bmp, 28, {0, 0}), E_FAIL},
      {"BMP 3 bits a pixel", With(bmp, 28, {3, 0}), E_FAIL},
      {"BMP 64 bits a pixel", With(bmp, 28, {64, 0}), E_FAIL},
      {"BMP JPEG compression", With32(bmp, 30, 4), E_FAIL},
      {"BMP PNG compression", With32(bmp, 30, 5), E_FAIL},
      {"BMP unknown compression", With32(bmp, 30, 77), E_FAIL},
      {"BMP RLE8 on 24 bits", With32(bmp, 30, 1), E_FAIL},
      {"BMP bitfields on 8 bits", With32(Bmp(8), 30, 3), E_FAIL},
      {"BMP header size 8", With32(bmp, 14, 8), E_FAIL},
      {"BMP header size 5000", With32(bmp, 14, 5000), E_FAIL},
      {"BMP header size 0xFFFFFFFF", With32(bmp, 14, 0xFFFFFFFF), E_FAIL},
      {"BMP pixel offset inside the file header", With32(bmp, 10, 5), E_FAIL},
      {"BMP pixel offset inside the info header", With32(bmp, 10, 30), E_FAIL},
      {"BMP pixel offset past the end", With32(bmp, 10, 0x7FFFFFFF), E_FAIL},
      {"BMP 2^32-1 colours used", With32(With32(Bmp(8), 46, 0xFFFFFFFF), 10, 0), E_FAIL},
      {"RLE8 run past the row", With(rle, rle.size() - 12, {9, 1}), E_FAIL},
      {"RLE8 absolute run past the row", With(rle, rle.size() - 12, {0, 6, 1, 1, 1, 1, 1, 1}), E_FAIL},
      {"RLE8 delta past the image", With(rle, rle.size() - 12, {0, 2, 0, 9}), E_FAIL},
      {"RLE8 rows past the image", Concat(With(rle, rle.size() - 2, {0, 0}), {4, 1, 0, 0, 4, 1, 0, 1}), E_FAIL},
      {"GIF broken LZW", BrokenLzw(), E_FAIL},
      {"GIF without a frame", Concat(Bytes(gif.begin(), gif.begin() + 13 + 12), {0x3B}), E_FAIL},
      {"GIF frame of width 0", With(Gif(), Find(Gif(), {0x2C}) + 5, {0, 0}), E_FAIL},
      {"JPEG 65535 x 65535", JpegSize(Jpeg(), 65535, 65535), E_OUTOFMEMORY},
      {"progressive JPEG 65535 x 65535", JpegSize(Jpeg(true), 65535, 65535, true), E_OUTOFMEMORY},
      {"JPEG 0 wide", JpegSize(Jpeg(), 0, 24), E_FAIL},
      {"JPEG 12-bit precision", With(Jpeg(), Find(Jpeg(), {0xFF, 0xC0}) + 4, {12}), E_FAIL},
      {"JPEG bogus Huffman table", With(Jpeg(), Find(Jpeg(), {0xFF, 0xC4}) + 5, {0xFF, 0xFF, 0xFF, 0xFF}), E_FAIL},
      {"JPEG without its frame header", With(Jpeg(), Find(Jpeg(), {0xFF, 0xC0}) + 1, {0xC3}), E_FAIL},
      {"JPEG SOI only", {0xFF, 0xD8, 0xFF, 0xD9}, E_FAIL},
      {"PNG signature and random bytes", Random(3000, 5, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), E_FAIL},
      {"PNG signature only", Prefix(Png(), 8), E_FAIL},
      {"PNG 65535 x 65535", PngSize(65535, 65535), E_OUTOFMEMORY},
      {"PNG 16384 x 16384 (past the pixel bound)", PngSize(16384, 16384), E_OUTOFMEMORY},
      {"PNG 2^31-1 wide", PngSize(0x7FFFFFFF, 4), E_OUTOFMEMORY},
      {"PNG 2^31 wide (more than the format allows)", PngSize(0x80000000u, 4), E_FAIL},
      {"PNG 0 wide", PngSize(0, 4), E_FAIL},
      {"PNG depth 3", PngHeader(Png(), 8, {3}), E_FAIL},
      {"PNG colour type 5", PngHeader(Png(), 9, {5}), E_FAIL},
      {"PNG interlace method 2", PngHeader(Png(), 12, {2}), E_FAIL},
      {"PNG header checksum wrong", With(Png(), 29, {0, 0, 0, 0}), E_FAIL},
      {"PNG broken compressed data", PngBrokenZlib(), E_FAIL},
      {"PNG without image data", Concat(Prefix(Png(), 33), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}),
       E_FAIL},
  };
}

// Files that declare far more than they hold: each is refused, or decodes to what it
// really holds, without allocating what it declares.
TEST(BadInput, HostileFilesAreRefusedOrDecodeToWhatTheyHold) {
  struct Case {
    std::string name;
    Bytes data;
    HRESULT want;
    int width, height;  // when decoded
  };
  std::vector<Case> cases;
  for (encoders::HostileFile& f : encoders::HostileFiles()) {
    // The one file of this set that must decode, to 1 x 1. Any other is expected to be refused, so
    // a newly added file that should decode has to be named here too; the size is ignored for the
    // refused ones.
    const bool decodes = f.name == "tiny-frame.gif";
    cases.push_back({f.name, std::move(f.bytes), decodes ? S_OK : E_OUTOFMEMORY, 1, 1});
  }
  cases.push_back({"GIF 4 x 3 frame on a 65535 x 65535 screen", Gif(65535, 65535), S_OK, 4, 3});
  cases.push_back({"GIF 4 x 3 frame on a 16384 x 16384 screen", Gif(16384, 16384), S_OK, 4, 3});
  cases.push_back({"small progressive JPEG with a thousand repeated scans", ScanBomb(), S_OK, 32, 24});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ObjectCounts before = CountObjects();
    Result r = Decompress(c.data);
    EXPECT_EQ(r.hr, c.want) << std::hex << r.hr;
    EXPECT_EQ(r.bitmap, c.want == S_OK);
    if (c.want == S_OK) {
      EXPECT_EQ(r.width, c.width);
      EXPECT_EQ(r.height, c.height);
    }
    // Counted while the result is still in scope, so even a successful decode may leave no object
    // open behind it.
    EXPECT_EQ(CountObjects(), before) << Describe(CountObjects()) << " vs " << Describe(before);
  }
}

TEST(BadInput, GivesNoBitmapAndLeaksNothing) {
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.name);
    const ObjectCounts before = CountObjects();
    Result r = Decompress(c.data);
    EXPECT_EQ(r.hr, c.want) << std::hex << r.hr;
    EXPECT_FALSE(r.bitmap);
    // A refused file must fail before any progress is reported, even when its header was good and
    // only the pixel data is broken.
    EXPECT_EQ(r.reader.progressCalls, 0);
    EXPECT_EQ(CountObjects(), before) << Describe(CountObjects()) << " vs " << Describe(before);
  }
}

// Every prefix of a good file: nothing, or an image of the full size. Every byte of the
// file flipped in turn: whatever comes out, nothing leaks and nothing crashes.
TEST(BadInput, TruncationsAndCorruptionsNeverCrashOrLeak) {
  const Bytes files[] = {Bmp(), Bmp(4), Bmp(8, 1), Gif(), Jpeg(), Jpeg(true), Png(), Png(true)};
  // One count for the whole test: a leak shows at the end, without telling which file or byte
  // caused it.
  const ObjectCounts before = CountObjects();
  for (const Bytes& file : files) {
    Result whole = Decompress(file);
    // The undamaged file must decode first; otherwise the loops below would pass on a fixture that
    // is refused anyway, and there would be no size to compare with.
    ASSERT_EQ(whole.hr, S_OK);
    for (size_t length = 0; length < file.size(); ++length) {
      Bytes cut(file.begin(), file.begin() + long(length));
      Result r = Decompress(cut, Options{.chunk = 17});
      if (r.hr == S_OK) {
        EXPECT_EQ(r.width, whole.width) << "length " << length;
        EXPECT_EQ(r.height, whole.height) << "length " << length;
      } else {
        EXPECT_FALSE(r.bitmap);
      }
    }
    for (size_t at = 0; at < file.size(); ++at) {
      Bytes bad = file;
      // The mask is not zero, so the byte always changes: 'B', 0x42, becomes 0xE7. Some changes
      // are harmless and others alter the declared size, so only the agreement between result code
      // and bitmap is checked.
      bad[at] ^= 0xA5;
      Result r = Decompress(bad);
      EXPECT_EQ(r.bitmap, r.hr == S_OK) << "byte " << at;
    }
  }
  EXPECT_EQ(CountObjects(), before) << Describe(CountObjects()) << " vs " << Describe(before);
}

// A reader that never reports the end (a device that keeps answering) is cut off: a JPEG
// start followed by fill bytes for ever.
TEST(BadInput, EndlessReaderIsCutOff) {
  BYTE buffer[64 * 1024];
  HBITMAP bitmap = nullptr;
  // It captures nothing, so that it can serve as a plain callback function; the running count
  // reaches it through lParam instead.
  auto endless = [](LPSTR out, DWORD max, LPARAM lParam) -> DWORD {
    uint64_t& delivered = *reinterpret_cast<uint64_t*>(lParam);
    std::memset(out, 0xFF, max);
    // Only the first call writes the second half of the start marker, giving FF D8 and then FF for
    // ever. The count must therefore be raised after this test, not before.
    if (delivered == 0) out[1] = char(0xD8);
    delivered += max;
    return max;
  };
  uint64_t delivered = 0;
  DecompressImageInfo info{
      60,      buffer, sizeof buffer, 0,     &bitmap, nullptr, 32,        reinterpret_cast<LPARAM>(&delivered),
      nullptr, 100,    10000,         10000, endless, nullptr, 0xFFFFFFFF};
  EXPECT_TRUE(FAILED(DecompressImageIndirect(&info)));
  EXPECT_EQ(bitmap, nullptr);
  // One buffer of slack, since the read that crosses the limit can still deliver up to 65536 bytes
  // before the total is seen to be too large.
  EXPECT_LE(delivered, handheld::imaging::kMaxInputBytes + sizeof buffer);
}

}  // namespace
}  // namespace imaging_test
