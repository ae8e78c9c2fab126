// Screenshots from the X server: xwd's dump format read into RGB pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // COLORREF order: red in the low byte, top row first
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Decodes an XWD file of a TrueColor or DirectColor visual with 24 or 32 bits a pixel.
// False, with what is wrong in error, for anything else.
bool ParseXwd(const std::vector<uint8_t>& bytes, Image& image, std::string& error);

// Writes an image as a binary PPM, for looking at after a failure.
bool SavePpm(const Image& image, const std::string& path);

}  // namespace e2e
