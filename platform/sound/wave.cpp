/*
 * Walks the chunks of a RIFF WAVE image once, front to back, and accepts it only when a format and
 * sample data both turn up, in either order. The data chunk is held aside as a pointer and a size,
 * since trimming it to whole frames needs the format. The caller's result is written last, so a
 * refused image leaves it untouched.
 */
#include "sound/wave.h"

#include <algorithm>

namespace handheld::sound {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint32_t kMaxSampleRate = 384000;

uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
bool IsTag(const uint8_t* p, const char* tag) {
  return p[0] == uint8_t(tag[0]) && p[1] == uint8_t(tag[1]) && p[2] == uint8_t(tag[2]) && p[3] == uint8_t(tag[3]);
}

}  // namespace

bool ParseWave(const uint8_t* image, size_t bytes, WaveSound& out) {
  if (image == nullptr || bytes < 12) return false;
  if (!IsTag(image, "RIFF") || !IsTag(image + 8, "WAVE")) return false;
  // The RIFF size bounds the chunks as well as the image does.
  const size_t end = std::min<size_t>(bytes, size_t(Read32(image + 4)) + 8);
  // A RIFF size of 0 gives an end of 8; the unsigned `end - offset` below would then wrap around.
  if (end < 12) return false;
  bool haveFormat = false;
  bool haveData = false;
  WaveSound wave;
  const uint8_t* data = nullptr;
  size_t dataBytes = 0;
  size_t offset = 12;
  while (end - offset >= 8 && !(haveFormat && haveData)) {
    const uint8_t* chunk = image + offset;
    const size_t chunkBytes = Read32(chunk + 4);
    const size_t payload = offset + 8;
    // Comparing with the room left, instead of adding to the offset, cannot overflow however large
    // the stated size is.
    if (chunkBytes > end - payload) return false;
    if (IsTag(chunk, "fmt ")) {
      if (haveFormat || chunkBytes < 16) return false;
      const uint8_t* f = image + payload;
      const uint16_t tag = Read16(f);
      const uint16_t channels = Read16(f + 2);
      const uint32_t rate = Read32(f + 4);
      const uint32_t byteRate = Read32(f + 8);
      const uint16_t blockAlign = Read16(f + 12);
      const uint16_t bits = Read16(f + 14);
      if (tag != kFormatPcm || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;
      if (rate == 0 || rate > kMaxSampleRate) return false;
      // Stereo at 16 bits needs a block of 2 * 16 / 8 = 4 bytes, and at 22050 Hz a byte rate of
      // 88200.
      if (blockAlign != channels * bits / 8 || byteRate != rate * blockAlign) return false;
      wave.channels = channels;
      wave.sampleRate = int(rate);
      wave.bitsPerSample = bits;
      haveFormat = true;
    } else if (IsTag(chunk, "data")) {
      if (haveData) return false;
      data = image + payload;
      dataBytes = chunkBytes;
      haveData = true;
    }
    // Chunks are padded to an even size; a missing pad byte at the very end is forgiven.
    const size_t advance = chunkBytes + (chunkBytes & 1);
    // Stopping here keeps the offset below the end, which the subtraction in the loop condition
    // relies on.
    if (advance >= end - payload) break;
    offset = payload + advance;
  }
  if (!haveFormat || !haveData) return false;
  const size_t frameBytes = size_t(wave.channels) * (wave.bitsPerSample / 8);
  wave.data = data;
  // With 4-byte frames, 10 bytes of data are cut to 8. The checks on channels and bits keep the
  // divisor above zero.
  wave.bytes = dataBytes - dataBytes % frameBytes;
  out = wave;
  return true;
}

}  // namespace handheld::sound
