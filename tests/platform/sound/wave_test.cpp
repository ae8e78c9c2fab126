// RIFF WAVE parsing: well-formed images in their variants, and malformed ones that must be
// refused without reading a byte past the image.
#include "sound/wave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wave_builder.h"

namespace {

using handheld::WaveSound;
using handheld::sound::ParseWave;
using soundtest::WaveBuilder;

// Parses from a buffer of exactly the image's size, so that AddressSanitizer catches any
// read past its end.
bool Parse(const std::vector<uint8_t>& image, WaveSound& out) {
  std::vector<uint8_t> exact(image);
  exact.shrink_to_fit();
  return ParseWave(exact.empty() ? nullptr : exact.data(), exact.size(), out);
}

TEST(ParseWave, ReadsThePcmFormatAndData) {
  struct Case {
    const char* name;
    int channels, rate, bits, frames;
  } cases[] = {
      {"the click: mono 16-bit 22000 Hz", 1, 22000, 16, 1888},
      {"stereo 8-bit", 2, 11025, 8, 100},
      {"mono 8-bit, odd data size", 1, 8000, 8, 33},
      {"no frames at all", 1, 22050, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image = WaveBuilder().Format(c.channels, c.rate, c.bits).Frames(c.frames).Build();
    WaveSound wave;
    ASSERT_TRUE(Parse(image, wave));
    EXPECT_EQ(wave.channels, c.channels);
    EXPECT_EQ(wave.sampleRate, c.rate);
    EXPECT_EQ(wave.bitsPerSample, c.bits);
    EXPECT_EQ(wave.bytes, size_t(c.frames) * c.channels * c.bits / 8);
    EXPECT_NEAR(wave.DurationMs(), 1000.0 * c.frames / c.rate, 1e-6);
  }
}

TEST(ParseWave, SkipsOtherChunksWithTheirPadding) {
  // An odd-sized chunk before "fmt " is followed by its pad byte; a chunk after "data" is
  // never needed.
  std::vector<uint8_t> image =
      WaveBuilder().Chunk("LIST", std::string("abc")).Format(1, 22050, 16).Frames(10).Chunk("junk", "x").Build();
  WaveSound wave;
  ASSERT_TRUE(Parse(image, wave));
  EXPECT_EQ(wave.bytes, 20u);
  // The data pointer lies inside the image, at the samples the builder wrote.
  std::vector<uint8_t> exact(image);
  ASSERT_TRUE(ParseWave(exact.data(), exact.size(), wave));
  EXPECT_GE(wave.data, exact.data());
  EXPECT_LE(wave.data + wave.bytes, exact.data() + exact.size());
  EXPECT_EQ(std::memcmp(wave.data, WaveBuilder::Samples(20).data(), 20), 0);
}

TEST(ParseWave, ForgivesAMissingPadByteAtTheEnd) {
  std::vector<uint8_t> image = WaveBuilder().Format(1, 8000, 8).Frames(3).Build();
  // Frames(3) of 8-bit mono is an odd data chunk; drop its pad byte and fix the RIFF size.
  ASSERT_EQ(image.size() % 2, 0u);
  image.pop_back();
  WaveBuilder::SetRiffSize(image, uint32_t(image.size() - 8));
  WaveSound wave;
  ASSERT_TRUE(Parse(image, wave));
  EXPECT_EQ(wave.bytes, 3u);
}

TEST(ParseWave, RoundsDataDownToWholeFrames) {
  std::vector<uint8_t> image = WaveBuilder().Format(2, 22050, 16).RawData(std::vector<uint8_t>(10, 0)).Build();
  WaveSound wave;
  ASSERT_TRUE(Parse(image, wave));
  EXPECT_EQ(wave.bytes, 8u);
}

TEST(ParseWave, RefusesMalformedImages) {
  const std::vector<uint8_t> good = WaveBuilder().Format(1, 22000, 16).Frames(50).Build();
  auto truncated = [&](size_t keep) { return std::vector<uint8_t>(good.begin(), good.begin() + keep); };
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> image = good;
    WaveBuilder::Put32(image, at, value);
    return image;
  };
  auto patched16 = [&](size_t at, uint16_t value) {
    std::vector<uint8_t> image = good;
    image[at] = uint8_t(value);
    image[at + 1] = uint8_t(value >> 8);
    return image;
  };
  // Offsets in the builder's layout: RIFF header 0..11, "fmt " header 12..19, format
  // 20..35, "data" header 36..43, samples from 44.
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
  } cases[] = {
      {"empty", {}},
      {"shorter than the RIFF header", truncated(11)},
      {"not RIFF", patched(0, 0x46464952 + 1)},
      {"not WAVE", patched(8, 0x45564157 + 1)},
      {"RIFF size too small for WAVE", patched(4, 2)},
      {"cut inside the fmt chunk", truncated(30)},
      {"cut inside the data header", truncated(40)},
      {"cut inside the samples", truncated(60)},
      {"fmt size larger than the image", patched(16, 0x7FFFFFF0)},
      {"fmt size shorter than a PCM format", patched(16, 14)},
      {"data size larger than the image", patched(40, 200)},
      {"data size near 4 GiB", patched(40, 0xFFFFFFF8)},
      {"RIFF size ends before the samples' end", patched(4, 50)},
      {"IEEE float, not PCM", patched16(20, 3)},
      {"extensible format", patched16(20, 0xFFFE)},
      {"no channels", patched16(22, 0)},
      {"six channels", patched16(22, 6)},
      {"no sample rate", patched(24, 0)},
      {"absurd sample rate", patched(24, 100000000)},
      {"24-bit", patched16(34, 24)},
      {"block align disagrees", patched16(32, 4)},
      {"byte rate disagrees", patched(28, 1)},
      {"no data chunk", WaveBuilder().Format(1, 22000, 16).Build()},
      {"no fmt chunk", WaveBuilder().Frames(10).Build()},
      {"two fmt chunks", WaveBuilder().Format(1, 22000, 16).Format(1, 22000, 16).Frames(4).Build()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveSound wave;
    EXPECT_FALSE(Parse(c.image, wave));
  }
}

}  // namespace
