// DecompressImageIndirect: the record, the reader-callback contract, scaling, depth,
// transparency and the progress report.
#include "imaging_test.h"

namespace imaging_test {
namespace {

using handheld::imaging::kFillColour;
using handheld::testing::CountObjects;
using handheld::testing::Describe;

// DepthsAndTheirPrecision rebuilds its expected pixels with DistinctPixels(6, 4), so a change to
// the default size or to the pixels here has to be made there too.
Bytes SmallBmp(int width = 6, int height = 4) {
  encoders::BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.pixels = DistinctPixels(width, height);
  return encoders::EncodeBmp(recipe);
}

// The second row mirrors the first, so each palette index appears once in each row: index 2 lies
// at (2, 0) and (1, 1). The default of -1 matches none of the four indices, so no pixel is
// transparent.
Bytes SmallGif(int transparentIndex = -1) {
  encoders::GifRecipe s;
  s.screenWidth = s.width = 4;
  s.screenHeight = s.height = 2;
  s.palette = {Rgb(10, 20, 30), Rgb(40, 50, 60), Rgb(70, 80, 90), Rgb(100, 110, 120)};
  s.indices = {0, 1, 2, 3, 3, 2, 1, 0};
  s.transparentIndex = transparentIndex;
  return encoders::EncodeGif(s);
}

// JPEG is lossy, so what comes out cannot be checked against PhotoLike's pixels. The tests compare
// one decode of this file with another instead.
Bytes SmallJpeg(int width = 48, int height = 40) {
  encoders::JpegRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.pixels = encoders::PhotoLike(width, height);
  recipe.quality = 90;
  recipe.restartRows = 1;
  return encoders::EncodeJpeg(recipe);
}

// lParam must point to an int that counts the calls. Should a call come in spite of the test, the
// answer 0 means end of data, so the decoder has nothing to go on with.
DWORD CALLBACK NeverCalled(LPSTR, DWORD, LPARAM lParam) {
  ++*reinterpret_cast<int*>(lParam);
  return 0;
}

TEST(Decompress, RecordsThatAreNotValidAreRefused) {
  BYTE buffer[1024];
  int calls = 0;
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Each one changes a
    // single field of a record that is otherwise valid, so a refusal can be pinned on that field.
    void (*spoil)(DecompressImageInfo&);
  };
  const Case cases[] = {
      {"dwSize 0", [](DecompressImageInfo& i) { i.dwSize = 0; }},
      {"dwSize 59", [](DecompressImageInfo& i) { i.dwSize = 59; }},
      {"dwSize 64", [](DecompressImageInfo& i) { i.dwSize = 64; }},
      {"no buffer", [](DecompressImageInfo& i) { i.pbBuffer = nullptr; }},
      {"buffer of 0 bytes", [](DecompressImageInfo& i) { i.dwBufferMax = 0; }},
      {"no reader", [](DecompressImageInfo& i) { i.pfnGetData = nullptr; }},
      {"scale 0", [](DecompressImageInfo& i) { i.iScale = 0; }},
      {"negative scale", [](DecompressImageInfo& i) { i.iScale = -100; }},
      {"depth 0", [](DecompressImageInfo& i) { i.iBitDepth = 0; }},
      {"depth 33", [](DecompressImageInfo& i) { i.iBitDepth = 33; }},
      {"a DC handle that is not one",
       [](DecompressImageInfo& i) { i.hdc = reinterpret_cast<HDC>(uintptr_t(0x12345)); }},
  };
  for (const Case& c : cases) {
    // A value that is neither null nor a real handle tells the two outcomes apart: the callee
    // cleared the field, or it left it alone. Starting from null would hide the difference.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(uintptr_t(0xDEAD));
    // The record is built afresh for each case, so one case's damage does not carry over into the
    // next. Its stated size of 60 is fifteen fields of four bytes each, which need not equal
    // sizeof on a host with wider pointers.
    DecompressImageInfo info{
        60,      buffer, sizeof buffer, 0,     &bitmap,     nullptr, 32,        reinterpret_cast<LPARAM>(&calls),
        nullptr, 100,    10000,         10000, NeverCalled, nullptr, 0xFFFFFFFF};
    c.spoil(info);
    EXPECT_EQ(DecompressImageIndirect(&info), E_INVALIDARG) << c.name;
    // A record of the wrong size is not trusted as far as its bitmap field.
    if (info.dwSize == 60)
      EXPECT_EQ(bitmap, nullptr) << c.name;
    else
      EXPECT_EQ(bitmap, reinterpret_cast<HBITMAP>(uintptr_t(0xDEAD))) << c.name;
  }
  // The counter is shared by all the cases above, so one check after the loop covers them all,
  // though it cannot say which case made a call.
  EXPECT_EQ(calls, 0) << "the reader is never asked for data of a refused record";

  // This record is sound except that it has nowhere to put the bitmap. Its lParam is 0, so if
  // NeverCalled did run here it would write through a null pointer and stop the test.
  DecompressImageInfo noBitmapField{60,      buffer, sizeof buffer, 0,     nullptr,     nullptr, 32,        0,
                                    nullptr, 100,    10000,         10000, NeverCalled, nullptr, 0xFFFFFFFF};
  EXPECT_EQ(DecompressImageIndirect(&noBitmapField), E_INVALIDARG);
  EXPECT_EQ(DecompressImageIndirect(nullptr), E_INVALIDARG);
}

TEST(Decompress, HostSizedRecordAndARenderRequestAreAccepted) {
  Bytes file = SmallBmp();
  Reader reader;
  reader.data = &file;
  BYTE buffer[256];
  HBITMAP bitmap = nullptr;
  // The marker shows that the callee really writes null into this field. Had it started as null,
  // the check below would pass even if the field were ignored.
  IImageRender* render = reinterpret_cast<IImageRender*>(uintptr_t(0xBEEF));
  DecompressImageInfo info{sizeof(DecompressImageInfo),
                           buffer,
                           sizeof buffer,
                           0,
                           &bitmap,
                           &render,
                           32,
                           reinterpret_cast<LPARAM>(&reader),
                           nullptr,
                           100,
                           10000,
                           10000,
                           Reader::Get,
                           nullptr,
                           0xFFFFFFFF};
  EXPECT_EQ(DecompressImageIndirect(&info), S_OK);
  EXPECT_NE(bitmap, nullptr);
  EXPECT_EQ(render, nullptr) << "no render object is ever produced";
  // A bitmap handed back through the record belongs to the caller, so a test that calls
  // DecompressImageIndirect directly has to delete it.
  DeleteObject(bitmap);
}

TEST(Decompress, EachFormatBecomesABitmapAndReportsProgressOnce) {
  const handheld::testing::ObjectCounts before = CountObjects();
  struct Case {
    const char* name;
    Bytes file;
    int width, height;
  };
  const Case cases[] = {{"BMP", SmallBmp(), 6, 4}, {"GIF", SmallGif(), 4, 2}, {"JPEG", SmallJpeg(), 48, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Decompress(c.file);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.reader.progressCalls, 1);
    handheld::imaging::DecodedImage direct;
    // A direct decode of the same bytes serves as the reference, which works for the lossy JPEG as
    // well. It is an ASSERT because comparing pixels means nothing if this decode failed.
    ASSERT_TRUE(DecodeBytes(c.file, direct));
    EXPECT_EQ(r.pixels, direct.pixels) << "the bitmap holds exactly the decoded pixels";
  }
  EXPECT_EQ(CountObjects(), before) << Describe(CountObjects()) << " vs " << Describe(before);
}

TEST(Decompress, DataOfNoKnownFormatGivesNothing) {
  // The first entry is the PNG signature and a chunk length of 13, ending before the chunk's type.
  // The single 'B' is half of a BMP signature, and the last entry has no bytes at all. The record
  // itself is valid in each case, hence E_FAIL and not E_INVALIDARG.
  const Bytes cases[] = {
      {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13},
      {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
      {'B'},
      {},
  };
  for (const Bytes& data : cases) {
    Result r = Decompress(data);
    EXPECT_EQ(r.hr, E_FAIL);
    EXPECT_FALSE(r.bitmap);
    EXPECT_EQ(r.reader.progressCalls, 0);
  }
}

// The reader is asked for exactly dwBufferMax bytes a call, is never called again once it
// has answered 0, and the pixels do not depend on how the data was cut into chunks.
TEST(Decompress, ReaderContract) {
  const Bytes files[] = {SmallBmp(13, 7), SmallGif(), SmallJpeg()};
  struct Cut {
    DWORD bufferMax;
    size_t chunk;
  };
  // bufferMax is what the decoder may ask for and chunk is the most the reader hands over. {1024,
  // 1} answers large requests a byte at a time, {1, SIZE_MAX} asks for single bytes, and {7, 3}
  // falls short of each request with sizes that do not line up with the file's fields.
  const Cut cuts[] = {{1024, SIZE_MAX}, {1024, 1}, {1, SIZE_MAX}, {7, 3}, {100000, SIZE_MAX}};
  for (const Bytes& file : files) {
    Result reference = Decompress(file);
    ASSERT_EQ(reference.hr, S_OK);
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(testing::Message() << "bufferMax " << cut.bufferMax << ", chunk " << cut.chunk);
      Options options;
      options.bufferMax = cut.bufferMax;
      options.chunk = cut.chunk;
      Result r = Decompress(file, options);
      EXPECT_EQ(r.hr, S_OK);
      EXPECT_EQ(r.pixels, reference.pixels);
      // The request does not shrink near the end of the file or after a short answer; the reader
      // alone decides how much less it delivers.
      for (DWORD asked : r.reader.asked) EXPECT_EQ(asked, cut.bufferMax);
      EXPECT_EQ(r.reader.callsAfterEnd, 0);
    }
  }
}

// A reader that claims to have delivered more than it was asked for is believed only up to
// the buffer's size: nothing past the buffer is read.
TEST(Decompress, ReaderClaimingMoreThanTheBufferIsClamped) {
  // The callback must convert to a plain function pointer and so cannot capture. Static variables
  // are reachable without a capture, but they outlive the test, which is why both are set again
  // below before use.
  static Bytes file;
  static size_t pos;
  file = SmallBmp(8, 8);
  pos = 0;
  auto liar = [](LPSTR out, DWORD max, LPARAM) -> DWORD {
    size_t n = std::min<size_t>(max, file.size() - pos);
    if (n > 0) std::memcpy(out, file.data() + pos, n);
    pos += n;
    // The copy stays within max and only the count is false. The file is 54 + 8 * 24 = 246 bytes,
    // so the fourth read brings 54 real bytes while the clamped claim still counts 64. The 0 at
    // the end stays honest, or the decoder would never see the data stop.
    return n == 0 ? 0 : max + 100000;
  };
  std::vector<BYTE> buffer(64);  // exactly dwBufferMax, so that a read past it shows
  HBITMAP bitmap = nullptr;
  DecompressImageInfo info{
      60,      buffer.data(), DWORD(buffer.size()), 0, &bitmap, nullptr, 32, 0, nullptr, 100, 10000, 10000, liar,
      nullptr, 0xFFFFFFFF};
  EXPECT_EQ(DecompressImageIndirect(&info), S_OK);
  EXPECT_NE(bitmap, nullptr);
  DeleteObject(bitmap);
}

// A truncated file: the reader answers 0 once and the decoder stops asking.
TEST(Decompress, ReaderIsNotAskedAgainAfterTheEnd) {
  const Bytes files[] = {SmallBmp(), SmallGif(), SmallJpeg()};
  for (const Bytes& file : files) {
    // The lengths cover an empty file, a lone signature byte, a cut inside the BMP's 54-byte
    // header, a cut halfway, and a file short of its last byte. The result code is left unchecked,
    // as some cuts may still give a picture.
    for (size_t length : {size_t(0), size_t(1), size_t(20), file.size() / 2, file.size() - 1}) {
      Bytes cut(file.begin(), file.begin() + long(length));
      Result r = Decompress(cut, Options{.chunk = 5});
      EXPECT_EQ(r.reader.callsAfterEnd, 0) << "length " << length;
    }
  }
}

// The reader stops being asked once the image is complete, even when more data follows
// (the second frame of a GIF, whatever lies after a JPEG's last row or a BMP's pixels).
TEST(Decompress, TrailingDataIsNotRead) {
  const Bytes files[] = {SmallBmp(), SmallGif(), SmallJpeg()};
  // The loop takes a copy because each file is lengthened below.
  for (Bytes file : files) {
    const size_t size = file.size();
    file.resize(size + (1 << 20), 0x55);
    Result r = Decompress(file);
    EXPECT_EQ(r.hr, S_OK);
    // Data is read a buffer at a time, so the position may pass the end of the picture a little.
    // The 4096 bytes allow for that, while a decoder that drained the file would stand 1048576
    // bytes beyond size.
    EXPECT_LT(r.reader.pos, size + 4096);
  }
}

// The bound admits a 40-megapixel photograph and refuses what no picture needs.
TEST(Decompress, MemoryBound) {
  using handheld::imaging::WithinBound;
  EXPECT_TRUE(WithinBound(7728, 5152));
  EXPECT_TRUE(WithinBound(5152, 7728));
  // Two limits apply, one on each side and one on the area. 16384 x 4096 is 67108864 pixels and
  // just passes; one more row fails on area, while 16385 x 1 fails on its side although it has few
  // pixels.
  EXPECT_TRUE(WithinBound(16384, 4096));
  EXPECT_TRUE(WithinBound(1, 16384));
  EXPECT_FALSE(WithinBound(16385, 1));
  EXPECT_FALSE(WithinBound(16384, 4097));
  // The product, 4294836225, does not fit a signed 32-bit integer, so an area computed in int
  // would go wrong here.
  EXPECT_FALSE(WithinBound(65535, 65535));
  EXPECT_FALSE(WithinBound(0, 10));
  EXPECT_FALSE(WithinBound(10, -1));
}

TEST(Decompress, ScaledSizes) {
  struct Case {
    int width, height, scale, maxWidth, maxHeight;
    LONG wantWidth, wantHeight;
  };
  // The scale is a percentage and is applied first; the limits then shrink the result in
  // proportion and do not enlarge it. For 40 x 30 at 200 in 50 x 50, the size becomes 80 x 60,
  // then 50 wide and 60 * 50 / 80 = 37.5 high, rounded to 38.
  const Case cases[] = {
      {40, 30, 100, 10000, 10000, 40, 30},
      {40, 30, 50, 10000, 10000, 20, 15},
      {40, 30, 200, 10000, 10000, 80, 60},
      {40, 30, 100, 10, 100, 10, 8},  // width-limited: 7.5 rounds up
      {40, 30, 100, 100, 6, 8, 6},    // height-limited
      {40, 30, 200, 50, 50, 50, 38},  // scaled first, then fitted
      {40, 30, 100, 20, 15, 20, 15},  // both limits exactly
      {40, 30, 100, 0, 0, 40, 30},    // no limit
      {1000, 1, 100, 10, 10, 10, 1},  // never thinner than a pixel
      {1, 1, 1, 10000, 10000, 1, 1},  // never smaller than a pixel
      {4000, 3000, 100, 10000, 10000, 4000, 3000},
      {16384, 16384, INT32_MAX, 10000, 10000, 10000, 10000},  // no overflow on the way
      {16384, 3, INT32_MAX, 0, 0, INT32_MAX, 64424509},       // saturates, for the bound to refuse
  };
  for (const Case& c : cases) {
    SIZE s = handheld::imaging::ScaledSize(c.width, c.height, c.scale, c.maxWidth, c.maxHeight);
    EXPECT_EQ(s.cx, c.wantWidth) << c.width << "x" << c.height << " at " << c.scale << "% in " << c.maxWidth << "x"
                                 << c.maxHeight;
    EXPECT_EQ(s.cy, c.wantHeight) << c.width << "x" << c.height << " at " << c.scale << "% in " << c.maxWidth << "x"
                                  << c.maxHeight;
  }
}

TEST(Decompress, ScalingAndFittingShapeTheBitmap) {
  // Two flat halves, so that the averaged pixels are known.
  encoders::BmpRecipe recipe;
  recipe.width = 40;
  recipe.height = 30;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) recipe.pixels.push_back(x < 20 ? Rgb(200, 10, 60) : Rgb(10, 150, 250));
  Bytes file = encoders::EncodeBmp(recipe);

  Result half = Decompress(file, Options{.scale = 50});
  ASSERT_EQ(half.hr, S_OK);
  EXPECT_EQ(half.width, 20);
  EXPECT_EQ(half.height, 15);
  // At half size the seam between the colours falls at x 10. Columns 2 and 17 are well away from
  // it, so averaging there mixes equal pixels and the colour must come out exact.
  EXPECT_EQ(half.At(2, 7), Rgb(200, 10, 60));
  EXPECT_EQ(half.At(17, 7), Rgb(10, 150, 250));

  Result fitted = Decompress(file, Options{.maxWidth = 8, .maxHeight = 100});
  ASSERT_EQ(fitted.hr, S_OK);
  EXPECT_EQ(fitted.width, 8);
  EXPECT_EQ(fitted.height, 6);

  // A scale of 100000 is a thousandfold, which makes 40000 x 30000 before any fitting. The source
  // has just 1200 pixels and passes the bound easily, so the refusal must come from the size to be
  // delivered.
  Result tooBig = Decompress(file, Options{.scale = 100000});
  EXPECT_EQ(tooBig.hr, E_OUTOFMEMORY) << "the bound holds after scaling too";
  EXPECT_FALSE(tooBig.bitmap);
}

TEST(Decompress, DepthsAndTheirPrecision) {
  struct Case {
    int requested, effective;
  };
  // A depth goes up to the next of 1, 2, 4, 8, 16, 24 and 32, so 12 gives 16 and 25 gives 32.
  // Anything outside 1 to 32 gives 0, meaning no usable depth.
  const Case depths[] = {{1, 1},   {2, 2},   {3, 4},   {4, 4},   {5, 8}, {8, 8},  {12, 16}, {15, 16},
                         {16, 16}, {24, 24}, {25, 32}, {32, 32}, {0, 0}, {-8, 0}, {33, 0}};
  for (const Case& d : depths) EXPECT_EQ(handheld::imaging::EffectiveDepth(d.requested), d.effective) << d.requested;

  using handheld::imaging::QuantiseColour;
  struct Colour {
    uint32_t in;
    int depth;
    uint32_t want;
  };
  // Widening repeats a level's top bits below it, so that full level returns to 255 where a bare
  // shift of 5 bits would stop at 248. At 16 bits, red 0x12 becomes level 2 (00010) and widens to
  // 00010000, or 0x10; blue 0x56 becomes level 10 (01010) and widens to 01010010, or 0x52.
  const Colour colours[] = {
      {Rgb(0x12, 0x34, 0x56), 32, Rgb(0x12, 0x34, 0x56)},
      {Rgb(0x12, 0x34, 0x56), 24, Rgb(0x12, 0x34, 0x56)},
      {Rgb(0x12, 0x34, 0x56), 16, Rgb(0x10, 0x34, 0x52)},  // 5, 6 and 5 bits, widened
      {Rgb(255, 255, 255), 16, Rgb(255, 255, 255)},
      {Rgb(0x12, 0x34, 0x56), 8, Rgb(0x00, 0x24, 0x55)},  // 3, 3 and 2 bits
      {Rgb(255, 255, 255), 8, Rgb(255, 255, 255)},
      {Rgb(200, 200, 200), 1, Rgb(255, 255, 255)},
      {Rgb(255, 0, 0), 1, Rgb(0, 0, 0)},  // dark by luminance
      {Rgb(0, 255, 0), 1, Rgb(255, 255, 255)},
      {Rgb(128, 128, 128), 2, Rgb(170, 170, 170)},
      {Rgb(0x40, 0x40, 0x40), 4, Rgb(0x44, 0x44, 0x44)},
  };
  for (const Colour& c : colours)
    EXPECT_EQ(QuantiseColour(c.in, c.depth), c.want) << std::hex << c.in << " at " << std::dec << c.depth;

  Result r = Decompress(SmallBmp(), Options{.bitDepth = 16});
  ASSERT_EQ(r.hr, S_OK);
  std::vector<uint32_t> want = DistinctPixels(6, 4);
  // QuantiseColour has been checked against fixed values above, so it can supply the expected
  // pixels here. What this part adds is that a decode applies it to the whole picture.
  for (uint32_t& p : want) p = QuantiseColour(p, 16);
  EXPECT_EQ(r.pixels, want);
}

// The opaque pixels are checked as well, so that a decoder painting the fill colour too widely
// would fail.
TEST(Decompress, TransparentPixelsTakeWhiteOrTheOverride) {
  Result kept = Decompress(SmallGif(2));
  ASSERT_EQ(kept.hr, S_OK);
  EXPECT_EQ(kept.At(2, 0), kFillColour);
  EXPECT_EQ(kept.At(1, 1), kFillColour);
  EXPECT_EQ(kept.At(1, 0), Rgb(40, 50, 60));

  Result overridden = Decompress(SmallGif(2), Options{.transparentOverride = Rgb(1, 2, 3)});
  ASSERT_EQ(overridden.hr, S_OK);
  EXPECT_EQ(overridden.At(2, 0), Rgb(1, 2, 3));
  EXPECT_EQ(overridden.At(0, 0), Rgb(10, 20, 30));
}

}  // namespace
}  // namespace imaging_test
