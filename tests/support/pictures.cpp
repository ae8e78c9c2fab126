#include "pictures.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "encoders.h"

namespace testsupport {

std::vector<uint8_t> MakeBmp(int width, int height, const std::function<COLORREF(int x, int y)>& pixel) {
  encoders::BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.pixels.resize(size_t(width) * size_t(height));
  // Asked for in file order, bottom row first, as callers that draw as they go expect.
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) recipe.pixels[size_t(y) * size_t(width) + size_t(x)] = pixel(x, y);
  recipe.storeImageSize = true;
  return encoders::EncodeBmp(recipe);
}

namespace {

encoders::Bytes EncodeQuadrants(const std::string& path, int width, int height,
                                const std::array<COLORREF, 4>& quadrants) {
  const std::string format = path.substr(path.rfind('.') + 1);
  const auto quadrant = [&](int x, int y) { return (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0); };
  const size_t count = size_t(width) * size_t(height);
  encoders::Bytes bytes;
  if (format == "gif") {
    encoders::GifRecipe gif;
    gif.screenWidth = gif.width = width;
    gif.screenHeight = gif.height = height;
    gif.palette.assign(quadrants.begin(), quadrants.end());
    gif.indices.resize(count);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) gif.indices[size_t(y) * size_t(width) + size_t(x)] = uint8_t(quadrant(x, y));
    bytes = encoders::EncodeGif(gif);
  } else {
    // PNG takes 0xAARRGGBB, the others COLORREF.
    const bool png = format == "png";
    std::vector<uint32_t> pixels(count);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const COLORREF c = quadrants[size_t(quadrant(x, y))];
        pixels[size_t(y) * size_t(width) + size_t(x)] =
            png ? 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c) : c;
      }
    if (png) {
      bytes = encoders::EncodePng(width, height, pixels, false);
    } else if (format == "bmp") {
      encoders::BmpRecipe bmp;
      bmp.width = width;
      bmp.height = height;
      bmp.pixels = std::move(pixels);
      bytes = encoders::EncodeBmp(bmp);
    } else if (format == "jpg") {
      encoders::JpegRecipe jpeg;
      jpeg.width = width;
      jpeg.height = height;
      jpeg.pixels = std::move(pixels);
      jpeg.progressive = true;
      jpeg.quality = 90;
      bytes = encoders::EncodeJpeg(jpeg);
    } else {
      throw std::invalid_argument("MakeQuadrantPicture: no format for " + path);
    }
  }
  return bytes;
}

}  // namespace

void MakeQuadrantPicture(const std::string& path, int width, int height, const std::array<COLORREF, 4>& quadrants) {
  // One process makes the file while the others wait for it.
  const int lock = open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock >= 0) flock(lock, LOCK_EX);
  if (!std::filesystem::exists(path)) {
    const encoders::Bytes bytes = EncodeQuadrants(path, width, height, quadrants);
    const std::string part = path + "." + std::to_string(getpid());
    std::ofstream(part, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::filesystem::rename(part, path);
  }
  if (lock >= 0) close(lock);
}

std::string Rgb(COLORREF c) {
  char text[32];
  snprintf(text, sizeof text, "RGB(%d, %d, %d)", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

}  // namespace testsupport
