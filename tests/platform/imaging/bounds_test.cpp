// What a picture may cost: the compression-ratio bound (real and flat art passes, a file
// that claims far more than its bytes can encode does not), the scan budget of progressive
// JPEGs, and a decode abandoned from its progress callback.
#include "hostile.h"
#include "imaging_test.h"

namespace imaging_test {
namespace {

using handheld::imaging::DecodedImage;
using handheld::testing::CountObjects;
using handheld::testing::Describe;
using handheld::testing::ObjectCounts;

// The flattest RLE8 a writer makes: every row runs of 255 pixels of one index.
Bytes FlatRle8(int width, int height) {
  encoders::BmpRecipe s;
  s.width = width;
  s.height = height;
  s.bitCount = 8;
  s.compression = 1;
  s.palette = {Rgb(200, 10, 10), Rgb(10, 200, 10)};
  for (int y = 0; y < height; ++y) {
    for (int left = width; left > 0; left -= 255) encoders::Append(s.rle, {uint8_t(std::min(left, 255)), 1});
    encoders::Append(s.rle, {0, 0});
  }
  encoders::Append(s.rle, {0, 1});
  return encoders::EncodeBmp(s);
}

Bytes FlatJpeg(int width, int height, bool progressive, encoders::JpegColour colour) {
  encoders::JpegRecipe s;
  s.width = width;
  s.height = height;
  s.pixels.assign(size_t(width) * height, Rgb(90, 90, 90));
  s.progressive = progressive;
  s.colour = colour;
  s.quality = 75;
  s.fullChroma = false;
  return encoders::EncodeJpeg(s);
}

Bytes StoredBmp(int width, int height) {
  encoders::BmpRecipe s;
  s.width = width;
  s.height = height;
  s.pixels.assign(size_t(width) * height, Rgb(1, 2, 3));
  return encoders::EncodeBmp(s);
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Prefix(const Bytes& b, size_t size) { return Bytes(b.begin(), b.begin() + long(std::min(size, b.size()))); }

TEST(Bounds, RealAndFlatArtPassTheRatioBoundAndLiesDoNot) {
  const Bytes stored = StoredBmp(1024, 1024);
  const size_t storedPixelsAt = 54;
  const size_t row = 1024 * 3;
  const Bytes flatRle = FlatRle8(4080, 1024);
  struct Case {
    std::string name;
    Bytes data;
    HRESULT want;
  } cases[] = {
      {"flat RLE8 art, 4080 x 1024", flatRle, S_OK},
      {"flat RLE8 art whose end of bitmap comes after its first row", Concat(Prefix(flatRle, 62 + 34), {0, 1}),
       E_OUTOFMEMORY},
      {"flat baseline greyscale, 2048 x 2048", FlatJpeg(2048, 2048, false, encoders::JpegColour::Grey), S_OK},
      {"flat progressive greyscale, 2048 x 2048", FlatJpeg(2048, 2048, true, encoders::JpegColour::Grey), S_OK},
      {"flat baseline colour, 2048 x 2048", FlatJpeg(2048, 2048, false, encoders::JpegColour::Rgb), S_OK},
      {"photograph, 1024 x 768",
       [] {
         encoders::JpegRecipe s;
         s.width = 1024;
         s.height = 768;
         s.pixels = encoders::PhotoLike(1024, 768);
         return encoders::EncodeJpeg(s);
       }(),
       S_OK},
      {"hand-made flat progressive greyscale, two bits a block", encoders::FlatProgressiveJpeg(1024, 1024, 1, false, 2),
       S_OK},
      {"hand-made flat progressive greyscale, one bit a block (no encoder's output)",
       encoders::FlatProgressiveJpeg(1024, 1024, 1, false, 1), E_OUTOFMEMORY},
      {"stored BMP cut after an eighth of its rows", Prefix(stored, storedPixelsAt + 128 * row), S_OK},
      {"stored BMP cut after a thirty-second of its rows", Prefix(stored, storedPixelsAt + 32 * row), E_OUTOFMEMORY},
      {"small stored BMP cut after one row", Prefix(StoredBmp(200, 200), storedPixelsAt + 600), S_OK},
      {"flat one-bit grey PNG, 4096 x 2048",
       [] {
         encoders::PngRecipe s;
         s.width = 4096;
         s.height = 2048;
         s.colour = encoders::PngColour::Grey;
         s.bitDepth = 1;
         s.samples.assign(size_t(4096) * 2048, 1);
         return encoders::EncodePng(s);
       }(),
       S_OK},
  };
  // The same when the picture is asked for small (as the preview pane asks) and a format
  // shrinks it as it decodes: the bound does not depend on the size delivered.
  Options small;
  small.minWidth = 140;
  small.minHeight = 140;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Options& options : {Options{}, small}) {
      const ObjectCounts before = CountObjects();
      Result r = Decompress(c.data, options);
      EXPECT_EQ(r.hr, c.want) << std::hex << r.hr << std::dec << ", " << c.data.size() << " bytes, at least "
                              << options.minWidth;
      EXPECT_EQ(CountObjects(), before) << Describe(CountObjects()) << " vs " << Describe(before);
    }
  }
}

// The mark of FlatProgressiveJpeg: its last scan makes the top-left block ripple.
bool Marked(const Result& r) {
  int lo = 255, hi = 0;
  for (int x = 0; x < 8; ++x) {
    const int v = int(r.At(x, 0) & 0xFF);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return hi - lo > 20;
}

// Past the budget of scans times pixels, the rest of the file is not read: the picture is
// what the scans before the cut made, as for a truncated file.
TEST(Bounds, ScansPastTheBudgetAreCutOff) {
  const int side = 1024;
  const uint64_t scansAllowed = handheld::imaging::kMaxScanWork / (uint64_t(side) * side);
  Result within = Decompress(encoders::FlatProgressiveJpeg(side, side, 3, true, 2));
  ASSERT_EQ(within.hr, S_OK);
  EXPECT_TRUE(Marked(within));

  const Bytes bomb = encoders::FlatProgressiveJpeg(side, side, int(scansAllowed) + 200, true, 2);
  Result past = Decompress(bomb);
  ASSERT_EQ(past.hr, S_OK);
  ASSERT_EQ(past.width, side);
  EXPECT_FALSE(Marked(past));
  for (int x = 0; x < side; x += 7) EXPECT_EQ(past.At(x, 0), Rgb(128, 128, 128)) << "x " << x;
  EXPECT_EQ(past.At(side - 1, side - 1), Rgb(128, 128, 128));
  EXPECT_LT(past.reader.pos, bomb.size());
}

struct AbandonProbe {
  const Bytes* data;
  size_t pos = 0;
  int steps = 0;
  int completes = 0;
  int abandonAtStep = 0;  // 0: never
};

DWORD CALLBACK ProbeRead(LPSTR buffer, DWORD bufferMax, LPARAM lParam) {
  auto* p = reinterpret_cast<AbandonProbe*>(lParam);
  size_t n = std::min<size_t>(bufferMax, p->data->size() - p->pos);
  std::memcpy(buffer, p->data->data() + p->pos, n);
  p->pos += n;
  return DWORD(n);
}

void CALLBACK ProbeProgress(IImageRender*, BOOL complete, LPARAM lParam) {
  auto* p = reinterpret_cast<AbandonProbe*>(lParam);
  if (complete) {
    ++p->completes;
    return;
  }
  if (++p->steps == p->abandonAtStep) AbandonImageDecompression();
}

HRESULT DecodeWithProbe(AbandonProbe& probe, HBITMAP& bitmap) {
  BYTE buffer[1024];
  bitmap = nullptr;
  DecompressImageInfo info{
      60,      buffer, sizeof buffer, 0,     &bitmap,   nullptr,       32,        reinterpret_cast<LPARAM>(&probe),
      nullptr, 100,    10000,         10000, ProbeRead, ProbeProgress, 0xFFFFFFFF};
  return DecompressImageIndirect(&info);
}

// A long decode reports its progress as it goes; a callback that abandons it stops it at
// once, with no bitmap and nothing left behind, in every format. Abandoning outside a
// callback changes nothing.
TEST(Bounds, ProgressCallbackCanAbandonALongDecode) {
  encoders::GifRecipe gif;
  gif.screenWidth = gif.width = 1500;
  gif.screenHeight = gif.height = 1500;
  gif.palette = {Rgb(1, 2, 3), Rgb(4, 5, 6)};
  gif.indices.assign(size_t(1500) * 1500, 1);
  encoders::JpegRecipe photo;
  photo.width = 1600;
  photo.height = 1200;
  photo.pixels = encoders::PhotoLike(1600, 1200);
  const struct {
    std::string name;
    Bytes data;
  } files[] = {
      {"stored BMP", StoredBmp(1500, 1500)},
      {"RLE8 BMP", FlatRle8(2040, 1500)},
      {"GIF", encoders::EncodeGif(gif)},
      {"baseline JPEG", encoders::EncodeJpeg(photo)},
      {"progressive JPEG", encoders::FlatProgressiveJpeg(2048, 2048, 8, false, 2)},
  };
  AbandonImageDecompression();  // no decode runs: nothing happens
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const ObjectCounts before = CountObjects();
    AbandonProbe whole{&f.data};
    HBITMAP bitmap;
    EXPECT_EQ(DecodeWithProbe(whole, bitmap), S_OK);
    EXPECT_GE(whole.steps, 1);
    EXPECT_EQ(whole.completes, 1);
    DeleteObject(bitmap);

    AbandonProbe abandoned{&f.data};
    abandoned.abandonAtStep = 1;
    EXPECT_EQ(DecodeWithProbe(abandoned, bitmap), E_ABORT);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(abandoned.steps, 1);
    EXPECT_EQ(abandoned.completes, 0);
    EXPECT_LT(abandoned.pos, whole.pos);
    EXPECT_EQ(CountObjects(), before) << Describe(CountObjects()) << " vs " << Describe(before);
  }
}

}  // namespace
}  // namespace imaging_test
