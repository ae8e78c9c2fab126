// The photograph-like test picture.
#include "encoders.h"

namespace encoders {

namespace {

// Row y of the picture, its noise going on from `state`.
void Row(int width, int height, int y, uint32_t& state, uint32_t* out) {
  for (int x = 0; x < width; ++x) {
    state = state * 1664525u + 1013904223u;
    const int noise = int((state >> 24) % 24) - 12;
    int r = 40 + 180 * x / width;
    int g = 60 + 150 * y / height;
    int b = 200 - 120 * (x + y) / (width + height);
    // Edges: a bright disc and a dark band.
    const int dx = x - width * 2 / 3, dy = y - height / 3;
    if (int64_t(dx) * dx + int64_t(dy) * dy < int64_t(height / 5) * (height / 5)) r = 240, g = 220, b = 90;
    if ((x / (width / 16 + 1)) % 5 == 0 && y > height / 2) r /= 3, g /= 3, b /= 3;
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    out[x] = Rgb(clamp(r + noise), clamp(g + noise), clamp(b + noise));
  }
}

}  // namespace

std::vector<uint32_t> PhotoLike(int width, int height, uint32_t seed) {
  std::vector<uint32_t> px(size_t(width) * height);
  uint32_t state = seed;
  for (int y = 0; y < height; ++y) Row(width, height, y, state, px.data() + size_t(y) * width);
  return px;
}

void PhotoLikeRow(int width, int height, int y, uint32_t seed, uint32_t* row) {
  uint32_t state = seed ^ (uint32_t(y) * 2654435761u);
  Row(width, height, y, state, row);
}

}  // namespace encoders
