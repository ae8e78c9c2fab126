// The photograph-like test picture.
#include "encoders.h"

namespace encoders {

// Paints colour ramps, lays a disc and dark bands over them and adds noise from a generator whose
// state runs on from pixel to pixel, so equal sizes and seeds give equal pictures.
std::vector<uint32_t> PhotoLike(int width, int height, uint32_t seed) {
  std::vector<uint32_t> px(size_t(width) * height);
  uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      // Ranges from -12 to 11 and shifts all three channels alike.
      const int noise = int((state >> 24) % 24) - 12;
      int r = 40 + 180 * x / width;
      int g = 60 + 150 * y / height;
      int b = 200 - 120 * (x + y) / (width + height);
      // Edges: a bright disc and a dark band.
      const int dx = x - width * 2 / 3, dy = y - height / 3;
      if (int64_t(dx) * dx + int64_t(dy) * dy < int64_t(height / 5) * (height / 5)) r = 240, g = 220, b = 90;
      if ((x / (width / 16 + 1)) % 5 == 0 && y > height / 2) r /= 3, g /= 3, b /= 3;
      auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
      px[size_t(y) * width + x] = Rgb(clamp(r + noise), clamp(g + noise), clamp(b + noise));
    }
  }
  return px;
}

}  // namespace encoders
