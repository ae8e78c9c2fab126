/*
 * Runs encoded image bytes through the decoder by two routes and supplies the checks the tests
 * share. One route fills a record for DecompressImageIndirect, whose data and progress callbacks
 * both log into the Reader inside the returned Result, then copies the bitmap's pixels out. The
 * other sniffs the format and calls that format's decoder directly, with no callbacks or bitmap.
 * Pixel comparison and the mismatch dump share one test, so a starred cell is one the comparison
 * rejects. Memory use is measured from the kernel's figures under /proc/self.
 */
#include "imaging_test.h"

#include <malloc.h>

#include <cstdio>
#include <sstream>

namespace imaging_test {
namespace {

void CALLBACK CountProgress(IImageRender* render, BOOL complete, LPARAM lParam) {
  EXPECT_EQ(render, nullptr);
  Reader* reader = reinterpret_cast<Reader*>(lParam);
  if (complete) {
    ++reader->progressCalls;
  } else {
    EXPECT_EQ(reader->progressCalls, 0) << "a step reported after the end";
    ++reader->progressSteps;
  }
}

}  // namespace

Result Decompress(const Bytes& data, const Options& options) {
  Result result;
  // The returned reader keeps this pointer, so it may be followed only while the caller's bytes
  // live; its counters and position stay usable afterwards.
  result.reader.data = &data;
  result.reader.chunk = options.chunk;
  // Sixteen guard bytes follow the part the decoder is told about: with bufferMax 1024, bytes 1024
  // to 1039 must still hold 0xAB after the call.
  std::vector<BYTE> buffer(options.bufferMax + 16, 0xAB);
  HBITMAP bitmap = nullptr;
  DecompressImageInfoEx info{};
  const bool sized = options.minWidth != 0 || options.minHeight != 0;
  // One minimum is enough to announce the extended record: 0 by 50 does so, 0 by 0 does not.
  info.dwSize = sized ? DWORD(sizeof(DecompressImageInfoEx)) : 60;
  info.iMinWidth = options.minWidth;
  info.iMinHeight = options.minHeight;
  info.pbBuffer = buffer.data();
  info.dwBufferMax = options.bufferMax;
  info.phBM = &bitmap;
  info.iBitDepth = options.bitDepth;
  info.lParam = reinterpret_cast<LPARAM>(&result.reader);
  info.iScale = options.scale;
  info.iMaxWidth = options.maxWidth;
  info.iMaxHeight = options.maxHeight;
  info.pfnGetData = Reader::Get;
  info.pfnImageProgress = CountProgress;
  info.crTransparentOverride = options.transparentOverride;
  result.hr = DecompressImageIndirect(&info);
  // Nothing past dwBufferMax is ever written.
  for (size_t i = options.bufferMax; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xAB) << "byte " << i;
  // This goes by the handle and not by hr, so a test can see a bitmap that came with a failure
  // code. Without one, the size stays 0 and the pixels empty.
  if (bitmap != nullptr) {
    result.bitmap = true;
    BITMAP bm{};
    EXPECT_EQ(GetObjectW(bitmap, sizeof bm, &bm), int(sizeof bm));
    result.width = bm.bmWidth;
    result.height = bm.bmHeight;
    if (const handheld::Surface* s = handheld::gdi::BitmapSurface(bitmap))
      result.pixels.assign(s->pixels.begin(), s->pixels.end());
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  return result;
}

// An unrecognised format returns false and leaves out untouched.
bool DecodeBytes(const Bytes& data, handheld::imaging::DecodedImage& out) {
  using namespace handheld::imaging;
  MemorySource source(data.data(), data.size());
  switch (Sniff(data.data(), data.size())) {
    case ImageFormat::Bmp:
      return DecodeBmp(source, out);
    case ImageFormat::Gif:
      return DecodeGif(source, out);
    case ImageFormat::Jpeg:
      return DecodeJpeg(source, out);
    case ImageFormat::Png:
      return DecodePng(source, out);
    default:
      return false;
  }
}

// Tolerance covers the low three bytes only; the top byte must match exactly. With tolerance 6,
// channels 200 and 206 match but 200 and 207 do not.
bool SamePixels(std::span<const uint32_t> got, std::span<const uint32_t> want, int tolerance) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      int a = int((got[i] >> shift) & 0xFF), b = int((want[i] >> shift) & 0xFF);
      if (std::abs(a - b) > tolerance) return false;
    }
    if ((got[i] >> 24) != (want[i] >> 24)) return false;
  }
  return true;
}

std::string DescribeMismatch(int width, int height, std::span<const uint32_t> got, std::span<const uint32_t> want,
                             int tolerance) {
  std::ostringstream out;
  out << "got " << got.size() << " pixels, want " << want.size() << " (" << width << " x " << height << ", tolerance "
      << tolerance << ")\n";
  // Unequal sizes stop here, since the subspans below would run past the shorter image.
  if (got.size() != want.size() || width <= 0) return out.str();
  char cell[32];
  // Only the top left 8 by 16 pixels are printed, so a mismatch elsewhere shows no star.
  for (int y = 0; y < height && y < 16; ++y) {
    for (int x = 0; x < width && x < 8; ++x) {
      size_t i = size_t(y) * width + x;
      bool bad = !SamePixels(got.subspan(i, 1), want.subspan(i, 1), tolerance);
      std::snprintf(cell, sizeof cell, "%c%06X/%06X ", bad ? '*' : ' ', got[i], want[i]);
      out << cell;
    }
    out << "\n";
  }
  return out.str();
}

std::vector<uint32_t> DistinctPixels(int width, int height) {
  std::vector<uint32_t> px(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int i = y * width + x;
      // The multipliers are odd, so each channel takes 256 different values before it repeats:
      // pixels are unique up to 256 of them, and pixel 256 equals pixel 0.
      px[size_t(i)] = Rgb((20 + 37 * i) % 256, (90 + 53 * i) % 256, (160 + 71 * i) % 256);
    }
  return px;
}

Bytes ReadFile(const std::string& path) {
  Bytes out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  std::fclose(f);
  return out;
}

namespace {

// A field of /proc/self/status, in KiB; -1 when it is not there.
int64_t StatusKiB(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  int64_t value = -1;
  // Callers include the colon in the field, so a longer name cannot match; strtoll then skips the
  // blanks and stops at the unit.
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, field, length) == 0) value = std::strtoll(line + length, nullptr, 10);
  std::fclose(f);
  return value;
}

// The sanitizer's shadow memory and its quarantine of freed blocks are not the program's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace

int64_t PeakBytesDuring(const std::function<void()>& run) {
  if (kAddressSanitizer) {
    run();
    return -1;
  }
  // Memory freed before but still resident would be used again unseen: it goes back first.
  malloc_trim(0);
  // Writing 5 sets the high-water mark back to what is resident now.
  FILE* reset = std::fopen("/proc/self/clear_refs", "w");
  bool resettable = reset != nullptr && std::fputs("5", reset) >= 0;
  // The "5" may sit in stdio's buffer until the close, so a failed close also means the mark was
  // not reset.
  if (reset != nullptr && std::fclose(reset) != 0) resettable = false;
  // The baseline must be read after the trim and the reset, and before run allocates anything.
  const int64_t before = StatusKiB("VmRSS:");
  run();
  const int64_t peak = StatusKiB("VmHWM:");
  if (!resettable || before < 0 || peak < 0) return -1;
  // For example, 10240 KiB before and a peak of 12288 KiB give 2048 * 1024 = 2097152 bytes; a peak
  // below the baseline counts as 0.
  return std::max<int64_t>(0, peak - before) * 1024;
}

}  // namespace imaging_test
