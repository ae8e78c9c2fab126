/*
 * Turns the raw bytes of an X window dump into pixels, and pixels into a PPM picture. ParseXwd
 * decodes the header, refuses what it cannot handle, then passes each pixel through Channel once
 * per colour mask to build the packed value that Image keeps. SavePpm unpacks that same order, so
 * the two must change together. The image is touched only after the last header check, so a
 * refused dump leaves it as it was.
 */
#include "xwd.h"

#include <bit>
#include <cstdio>

namespace e2e {

namespace {

constexpr uint32_t kZPixmap = 2;
constexpr uint32_t kTrueColor = 4;
constexpr uint32_t kDirectColor = 5;
constexpr size_t kHeaderFields = 25;  // CARD32s, big-endian, before the window name

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// A channel's 8-bit value from a pixel and the channel's mask.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
  // With no bits set, countr_zero gives 32, and shifting a 32-bit value that far is undefined.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  uint32_t v = (pixel & mask) >> shift;
  // Scales so that full intensity stays 255: with 5 bits, 31 becomes 255 and 16 becomes 16 * 255 /
  // 31 = 131.
  if (bits < 8) v = v * 255 / ((1u << bits) - 1);
  if (bits > 8) v >>= bits - 8;
  return v;
}

}  // namespace

bool ParseXwd(const std::vector<uint8_t>& bytes, Image& image, std::string& error) {
  if (bytes.size() < kHeaderFields * 4) {
    error = "shorter than an XWD header";
    return false;
  }
  uint32_t h[kHeaderFields];
  for (size_t i = 0; i < kHeaderFields; ++i) h[i] = BigEndian32(bytes.data() + i * 4);
  const uint32_t headerSize = h[0], version = h[1], format = h[2], width = h[4], height = h[5];
  const uint32_t byteOrder = h[7], bitsPerPixel = h[11], bytesPerLine = h[12], visualClass = h[13];
  const uint32_t redMask = h[14], greenMask = h[15], blueMask = h[16], colours = h[19];
  if (version != 7 || format != kZPixmap) {
    error = "not a version 7 ZPixmap dump";
    return false;
  }
  if (visualClass != kTrueColor && visualClass != kDirectColor) {
    error = "visual class " + std::to_string(visualClass) + " has no colour masks";
    return false;
  }
  if (bitsPerPixel != 24 && bitsPerPixel != 32) {
    error = std::to_string(bitsPerPixel) + " bits a pixel";
    return false;
  }
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || bytesPerLine < width * (bitsPerPixel / 8)) {
    error = "bad size " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  // Colour map entries of 12 bytes lie between header and pixels. The sums are 64-bit so that
  // large header values cannot wrap and pass the check.
  const uint64_t dataStart = uint64_t(headerSize) + uint64_t(colours) * 12;
  if (headerSize < kHeaderFields * 4 || dataStart + uint64_t(bytesPerLine) * height > bytes.size()) {
    error = "the pixels run past the end of the file";
    return false;
  }
  const size_t step = bitsPerPixel / 8;
  image.width = int(width);
  image.height = int(height);
  image.pixels.assign(size_t(width) * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = bytes.data() + dataStart + uint64_t(y) * bytesPerLine;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + x * step;
      uint32_t v = 0;
      // For bytes 11 22 33 (hex), order 0 gives 0x332211 and any other order gives 0x112233.
      for (size_t b = 0; b < step; ++b) v = byteOrder == 0 ? v | (uint32_t(p[b]) << (8 * b)) : (v << 8) | p[b];
      image.pixels[size_t(y) * width + x] =
          Channel(v, redMask) | (Channel(v, greenMask) << 8) | (Channel(v, blueMask) << 16);
    }
  }
  return true;
}

bool SavePpm(const Image& image, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
  for (uint32_t c : image.pixels) {
    const uint8_t rgb[3] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
    std::fwrite(rgb, 1, 3, f);
  }
  return std::fclose(f) == 0;
}

}  // namespace e2e
