// Previews for looking at the output: a picture as the game deals it, and pixel zoom.
#include <array>

#include "resgen.h"

namespace resgen {

// Turns a finished picture into new images for inspection, leaving the input untouched. DealtBoard
// scales it to the board, copies sixteen tiles out, shades their edges and writes them back
// shuffled into the same buffer, which is why the copies must be complete first. Zoom repeats
// pixels without smoothing.
Image8 DealtBoard(const Image8& picture, uint64_t seed) {
  Canvas src(picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.Px(x, y);
      src.At(x, y) = Rgb8(p[0], p[1], p[2]);
    }
  Image8 board = ToImage8(src.Resized(240, 268), false);
  // Four tiles each way must fill the resized board exactly: 4 * 60 = 240 and 4 * 67 = 268.
  const int kW = 60, kH = 67;
  std::array<Image8, 16> tiles;
  for (int t = 0; t < 16; ++t) {
    Image8& tile = tiles[t];
    tile.width = kW;
    tile.height = kH;
    tile.data.assign(kW * kH * 3, 0);
    // Leaves the last tile zeroed, so it stays black and gets no shaded edges.
    if (t == 15) continue;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = board.Px((t % 4) * kW + x, (t / 4) * kH + y);
        std::copy(p, p + 3, tile.Px(x, y));
      }
    auto tint = [&](int x, int y) {
      uint8_t* p = tile.Px(x, y);
      p[0] = static_cast<uint8_t>(6 * p[0] / 10);
      p[1] = static_cast<uint8_t>(6 * p[1] / 10);
      // Blue is lifted without overflowing a byte: 0 becomes 60 and 255 becomes 213.
      p[2] = static_cast<uint8_t>((6 * p[2] + 600) / 10);
    };
    auto darken = [&](int x, int y) {
      uint8_t* p = tile.Px(x, y);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(6 * p[c] / 10);
    };
    for (int x = 0; x < kW; ++x) {
      tint(x, 0);
      darken(x, kH - 1);
    }
    for (int y = 0; y < kH; ++y) {
      tint(0, y);
      darken(kW - 1, y);
    }
  }
  std::array<int, 16> cells;
  for (int i = 0; i < 16; ++i) cells[i] = i;
  Rng rng(seed);
  // A Fisher-Yates shuffle, so the same seed gives the same deal.
  for (int i = 15; i > 0; --i) std::swap(cells[i], cells[rng.Int(0, i)]);
  for (int i = 0; i < 16; ++i) {
    const Image8& tile = tiles[cells[i]];
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = tile.Px(x, y);
        std::copy(p, p + 3, board.Px((i % 4) * kW + x, (i / 4) * kH + y));
      }
  }
  return board;
}

Image8 Zoom(const Image8& img, int factor) {
  Image8 out;
  out.width = img.width * factor;
  out.height = img.height * factor;
  out.channels = img.channels;
  out.data.resize(static_cast<size_t>(out.width) * out.height * out.channels);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // Integer division maps each factor by factor block to one source pixel, so factor must be
      // at least 1.
      const uint8_t* p = img.Px(x / factor, y / factor);
      std::copy(p, p + img.channels, out.Px(x, y));
    }
  return out;
}

}  // namespace resgen
