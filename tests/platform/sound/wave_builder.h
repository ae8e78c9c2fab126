// Builds RIFF WAVE images for the sound tests, chunk by chunk.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace soundtest {

class WaveBuilder {
 public:
  WaveBuilder& Format(int channels, int rate, int bits) {
    std::vector<uint8_t> f(16);
    const int blockAlign = channels * bits / 8;
    Put16(f, 0, 1);
    Put16(f, 2, uint16_t(channels));
    Put32(f, 4, uint32_t(rate));
    Put32(f, 8, uint32_t(rate * blockAlign));
    Put16(f, 12, uint16_t(blockAlign));
    Put16(f, 14, uint16_t(bits));
    frameBytes_ = blockAlign;
    return Chunk("fmt ", f);
  }
  WaveBuilder& Frames(int frames) { return RawData(Samples(size_t(frames) * frameBytes_)); }
  WaveBuilder& RawData(const std::vector<uint8_t>& bytes) { return Chunk("data", bytes); }
  WaveBuilder& Chunk(const char* tag, const std::string& payload) {
    return Chunk(tag, std::vector<uint8_t>(payload.begin(), payload.end()));
  }
  WaveBuilder& Chunk(const char* tag, const std::vector<uint8_t>& payload) {
    body_.insert(body_.end(), tag, tag + 4);
    std::vector<uint8_t> size(4);
    Put32(size, 0, uint32_t(payload.size()));
    body_.insert(body_.end(), size.begin(), size.end());
    body_.insert(body_.end(), payload.begin(), payload.end());
    if (payload.size() % 2) body_.push_back(0);
    return *this;
  }
  std::vector<uint8_t> Build() const {
    // The body is appended byte by byte: GCC 12 sees false out-of-bounds copies (at -O3) or
    // writes (at -O2, in the images patched from this one) when the vector grows by insert.
    static const uint8_t kHeader[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    std::vector<uint8_t> image(std::begin(kHeader), std::end(kHeader));
    for (uint8_t b : body_) image.push_back(b);
    SetRiffSize(image, uint32_t(image.size() - 8));
    return image;
  }

  // A recognisable sample pattern.
  static std::vector<uint8_t> Samples(size_t bytes) {
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t(i * 7 + 3);
    return out;
  }
  static void SetRiffSize(std::vector<uint8_t>& image, uint32_t size) { Put32(image, 4, size); }
  static void Put16(std::vector<uint8_t>& v, size_t at, uint16_t value) {
    v[at] = uint8_t(value);
    v[at + 1] = uint8_t(value >> 8);
  }
  static void Put32(std::vector<uint8_t>& v, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(value >> (8 * i));
  }

 private:
  std::vector<uint8_t> body_;
  int frameBytes_ = 2;
};

}  // namespace soundtest
