// Shared fixtures of the imaging tests: readers over bytes in memory that record how the
// decoder calls them, a one-call decode through DecompressImageIndirect, and pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "encoders.h"
#include "gdi/dc.h"
#include "handheld/handheld.h"
#include "handheld/testing.h"
#include "imaging/decoder.h"

namespace imaging_test {

using encoders::Bytes;
using encoders::Rgb;

// A reader over bytes in memory. It hands out at most `chunk` bytes a call (and never more
// than asked for), and records every request.
struct Reader {
  const Bytes* data = nullptr;
  size_t pos = 0;
  size_t chunk = SIZE_MAX;
  std::vector<DWORD> asked;      // bufferMax of every call
  std::vector<DWORD> delivered;  // what each call returned
  int callsAfterEnd = 0;
  bool ended = false;
  int progressCalls = 0;  // reports of a complete decode
  int progressSteps = 0;  // reports while decoding

  static DWORD CALLBACK Get(LPSTR buffer, DWORD bufferMax, LPARAM lParam) {
    Reader* r = reinterpret_cast<Reader*>(lParam);
    if (r->ended) ++r->callsAfterEnd;
    r->asked.push_back(bufferMax);
    size_t n = std::min({size_t(bufferMax), r->chunk, r->data->size() - r->pos});
    if (n > 0) std::memcpy(buffer, r->data->data() + r->pos, n);
    r->pos += n;
    if (n == 0) r->ended = true;
    r->delivered.push_back(DWORD(n));
    return DWORD(n);
  }
};

struct Options {
  int bitDepth = 32;
  int scale = 100;
  int maxWidth = 10000;
  int maxHeight = 10000;
  DWORD bufferMax = 1024;
  size_t chunk = SIZE_MAX;
  COLORREF transparentOverride = 0xFFFFFFFF;
  // Either one set: the extended record, asking for at least this size.
  int minWidth = 0;
  int minHeight = 0;
};

struct Result {
  HRESULT hr = E_FAIL;
  bool bitmap = false;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // top-down COLORREF
  Reader reader;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Decodes through DecompressImageIndirect with the Picture's record, reads the bitmap's
// pixels back and deletes it.
Result Decompress(const Bytes& data, const Options& options = {});

// The decoded pixels through the pure decoder for the format the data sniffs as.
bool DecodeBytes(const Bytes& data, handheld::imaging::DecodedImage& out);

// Side-by-side dump of two images, for a failed comparison.
std::string DescribeMismatch(int width, int height, std::span<const uint32_t> got, std::span<const uint32_t> want,
                             int tolerance);
// True when every channel of every pixel is within tolerance.
bool SamePixels(std::span<const uint32_t> got, std::span<const uint32_t> want, int tolerance);

// A small image whose every pixel has three distinct channel values, different from every
// other pixel's, so that a swapped channel, a mirrored row or a skipped row shows.
std::vector<uint32_t> DistinctPixels(int width, int height);

// Reads a whole file; empty when it cannot be read.
Bytes ReadFile(const std::string& path);

// The most memory the process held while `run` ran above what it held before, in bytes,
// from the kernel's high-water mark of resident memory (reset first, once the allocator has
// handed back what it holds free); -1 where the kernel does not let it be reset (run still
// runs), and under AddressSanitizer, whose shadow memory and quarantine would count too. What
// the test itself allocates while run runs counts.
int64_t PeakBytesDuring(const std::function<void()>& run);

}  // namespace imaging_test
