// What a picture may cost: the compression-ratio bound (real and flat art passes, a file
// that claims far more than its bytes can encode does not), the scan budget of progressive
// JPEGs, and a decode abandoned from its progress callback.
#include "hostile.h"
#include "imaging_test.h"
#include "probe.h"

namespace imaging_test {
namespace {

using handheld::imaging::DecodedImage;
using handheld::testing::CountObjects;
using handheld::testing::Describe;
using handheld::testing::ObjectCounts;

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
  const Bytes flatRle = encoders::FlatRle8(4080, 1024);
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
      {"RLE8 BMP", encoders::FlatRle8(2040, 1500)},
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

// A file whose bulk is data the picture does not need reports its progress by the bytes it
// reads, so that even there a decode is given up within a step: abandoned at its first
// report, it has read no more than a step of bytes and one read beyond.
TEST(Bounds, ProgressIsReportedWhileDataIsReadWithoutPixels) {
  const size_t bulk = size_t(4) << 20;
  const struct {
    std::string name;
    Bytes data;
  } files[] = {
      {"PNG with a large unknown chunk", encoders::PngWithChunk("quIt", bulk)},
      {"PNG with a large text chunk", encoders::PngWithChunk("tEXt", bulk)},
      {"JPEG after many APP1 markers", encoders::JpegWithApp1s(bulk / 65533)},
      {"GIF with a large comment", encoders::GifWithComment(bulk)},
      {"BMP with its pixels far past its header", encoders::BmpWithGap(bulk)},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    AbandonProbe whole{&f.data};
    HBITMAP bitmap;
    EXPECT_EQ(DecodeWithProbe(whole, bitmap), S_OK);
    EXPECT_GE(whole.steps, int(bulk / handheld::imaging::kProgressStepBytes) - 1);
    DeleteObject(bitmap);

    AbandonProbe abandoned{&f.data};
    abandoned.abandonAtStep = 1;
    EXPECT_EQ(DecodeWithProbe(abandoned, bitmap), E_ABORT);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_LE(abandoned.pos, handheld::imaging::kProgressStepBytes + 1024);
  }
}

// What the rule lets a decode of this many bytes hold.
int64_t RuleBytes(size_t fileBytes) {
  return int64_t(handheld::imaging::kRuleBaseBytes + handheld::imaging::kRuleBytesPerByte * fileBytes);
}

Bytes Padded(Bytes b, size_t bytes) {
  b.resize(b.size() + bytes, 0);
  return b;
}

// The rule: a picture may hold at most 64 MiB plus 16 times its size, and take at most
// 100 ms plus 50 ms a megabyte. Files that would need more are refused (E_OUTOFMEMORY)
// before they hold it: libjpeg never makes the coefficient buffer it was refused, a flat
// picture whose pixels would take seconds is refused at its header. The same pictures with
// enough data behind them (here, after their end, which the decoder reads ahead into) are
// decoded, as is a picture drawn small that would not fit at full size.
TEST(Bounds, TheRuleRefusesWhatWouldCostMoreThanItsFileAllows) {
  const size_t megabyte = size_t(1) << 20;
  // 75 MiB of coefficients (four components of 384 x 384 blocks) in about 150 KB.
  const Bytes cmyk = encoders::FlatCmykJpeg(3072, 3072, true);
  const Bytes rle = encoders::FlatRle8(8192, 4096);
  struct Case {
    std::string name;
    Bytes data;
    bool small;  // asked for at the board's size
    HRESULT want;
  } cases[] = {
      {"flat progressive CMYK JPEG, 3072 x 3072", cmyk, true, E_OUTOFMEMORY},
      {"the same with a scan for each component", encoders::FlatCmykJpeg(3072, 3072, false), true, E_OUTOFMEMORY},
      {"the progressive one with a megabyte behind it", Padded(cmyk, megabyte), true, S_OK},
      {"... which is not enough at full size", Padded(cmyk, megabyte), false, E_OUTOFMEMORY},
      {"... where four are", Padded(cmyk, 4 * megabyte), false, S_OK},
      {"flat RLE8 BMP, 8192 x 4096, at full size", rle, false, E_OUTOFMEMORY},
      {"the same drawn small", rle, true, S_OK},
      {"flat one-bit PNG, 16384 x 4096", encoders::FlatPng(16384, 4096, 0, 1), true, E_OUTOFMEMORY},
      {"flat RGBA PNG, 4096 x 4096", encoders::FlatPng(4096, 4096, 6, 8), true, E_OUTOFMEMORY},
      {"flat GIF, 6000 x 4000", encoders::FlatGif(6000, 4000), true, E_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    if (c.small) {
      options.minWidth = 240;
      options.minHeight = 268;
    }
    Result r;
    const ObjectCounts before = CountObjects();
    const int64_t peak = PeakBytesDuring([&] { r = Decompress(c.data, options); });
    EXPECT_EQ(r.hr, c.want) << std::hex << r.hr;
    EXPECT_EQ(CountObjects(), before) << Describe(CountObjects()) << " vs " << Describe(before);
    if (peak >= 0) {
      EXPECT_LE(peak, RuleBytes(c.data.size())) << c.data.size() << " bytes";
    }
  }
}

// Large photographs stay well inside the rule, as the board decodes them.
TEST(Bounds, LargePhotographsDecodeWellInsideTheRule) {
  encoders::JpegRecipe jpeg;
  jpeg.quality = 90;
  jpeg.fullChroma = false;  // 4:2:0, as cameras write
  const auto jpegOf = [&](int width, int height, bool progressive) {
    jpeg.width = width;
    jpeg.height = height;
    jpeg.progressive = progressive;
    return encoders::EncodeJpegRows(jpeg,
                                    [&](int y, uint32_t* row) { encoders::PhotoLikeRow(width, height, y, 2024, row); });
  };
  // The interlaced PNG's writer asks for every row once for each pass: the picture is made
  // once and kept.
  std::vector<uint32_t> picture(size_t(6000) * 4000);
  for (int y = 0; y < 4000; ++y) encoders::PhotoLikeRow(6000, 4000, y, 2024, picture.data() + size_t(y) * 6000);
  const Bytes png = encoders::EncodePngRows(
      6000, 4000, true, 1, [&](int y, uint32_t* row) { std::copy_n(picture.data() + size_t(y) * 6000, 6000, row); });
  picture = {};
  struct Case {
    const char* name;
    Bytes data;
    int width, height;  // as decoded for the board
  } cases[] = {
      {"24-megapixel progressive JPEG", jpegOf(6000, 4000, true), 750, 500},
      {"24-megapixel interlaced PNG", png, 750, 500},
      {"50-megapixel baseline JPEG", jpegOf(8688, 5792, false), 1086, 724},
  };
  Options board;
  board.minWidth = 240;
  board.minHeight = 268;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r;
    const int64_t peak = PeakBytesDuring([&] { r = Decompress(c.data, board); });
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    std::printf("  %s, %zu bytes: held %.1f MiB, the rule allows %.1f MiB\n", c.name, c.data.size(),
                double(peak) / (1 << 20), double(RuleBytes(c.data.size())) / (1 << 20));
    if (peak >= 0) {
      EXPECT_LE(peak, RuleBytes(c.data.size()) / 2);
    }
  }
}

}  // namespace
}  // namespace imaging_test
