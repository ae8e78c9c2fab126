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

// The texture of the band round each quadrant's edges: a value from -24 to 23 for each
// place and channel, the same on every run.
int Texture(int x, int y, int channel) {
  uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(channel) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return int(h % 48) - 24;
}

int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

encoders::Bytes EncodeQuadrants(const std::string& path, int width, int height,
                                const std::array<COLORREF, 4>& quadrants) {
  const std::string format = path.substr(path.rfind('.') + 1);
  const auto quadrant = [&](int x, int y) { return (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0); };
  // Flat from an eighth to seven eighths of each quadrant's sides, where the tests look; the
  // band outside is textured, except in a BMP, whose cost the texture would not change.
  const auto flat = [&](int x, int y) {
    const int u = (x % (width / 2)) * 8 / (width / 2), v = (y % (height / 2)) * 8 / (height / 2);
    return format == "bmp" || (u >= 1 && u < 7 && v >= 1 && v < 7);
  };
  const size_t count = size_t(width) * size_t(height);
  encoders::Bytes bytes;
  if (format == "gif") {
    // Each quadrant's colour and 63 shades of it about it; the flat parts are the 33rd.
    encoders::GifRecipe gif;
    gif.screenWidth = gif.width = width;
    gif.screenHeight = gif.height = height;
    for (const COLORREF c : quadrants)
      for (int level = 0; level < 64; ++level) {
        const int d = (level - 32) * 3 / 4;
        gif.palette.push_back(RGB(Clamp(GetRValue(c) + d), Clamp(GetGValue(c) + d), Clamp(GetBValue(c) + d)));
      }
    gif.indices.resize(count);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        gif.indices[size_t(y) * size_t(width) + size_t(x)] =
            uint8_t(quadrant(x, y) * 64 + (flat(x, y) ? 32 : 32 + Texture(x, y, 0) * 4 / 3));
    bytes = encoders::EncodeGif(gif);
  } else {
    // PNG takes 0xAARRGGBB, the others COLORREF.
    const bool png = format == "png";
    std::vector<uint32_t> pixels(count);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const COLORREF c = quadrants[size_t(quadrant(x, y))];
        const bool plain = flat(x, y);
        const int r = Clamp(GetRValue(c) + (plain ? 0 : Texture(x, y, 0)));
        const int g = Clamp(GetGValue(c) + (plain ? 0 : Texture(x, y, 1)));
        const int b = Clamp(GetBValue(c) + (plain ? 0 : Texture(x, y, 2)));
        pixels[size_t(y) * size_t(width) + size_t(x)] =
            png ? 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b) : RGB(r, g, b);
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
