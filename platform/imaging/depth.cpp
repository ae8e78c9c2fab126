// Reducing decoded pixels to the precision of a bitmap of the requested depth.
#include <array>

#include "imaging/decoder.h"

namespace handheld::imaging {
namespace {

// A channel kept to `bits` bits and widened back by repeating its high bits.
constexpr std::array<uint8_t, 256> Widened(int bits) {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    int kept = v >> (8 - bits);
    int wide = 0;
    // Copies of the kept bits go in from the top down until the byte is full, the last one cut by
    // a right shift. With 3 bits, 181 keeps 5 and becomes 160 | 20 | 2 = 182, while 0 and 255 stay
    // exact.
    for (int shift = 8 - bits; shift > -bits; shift -= bits) wide |= shift >= 0 ? kept << shift : kept >> -shift;
    t[size_t(v)] = uint8_t(wide);
  }
  return t;
}

constexpr auto k5 = Widened(5), k6 = Widened(6), k3 = Widened(3), k2 = Widened(2), k4 = Widened(4);

uint32_t Pack(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// Rec. 601 luma in 0..255.
unsigned Luma(uint32_t c) {
  // The weights add up to 1000 and the 500 rounds to nearest, so white gives exactly 255 and the
  // result can index the 256-entry tables.
  return ((c & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + ((c >> 16) & 0xFF) * 114 + 500) / 1000;
}

}  // namespace

// Rounds up to the next supported depth: 5 gives 8, 25 gives 32. 0 marks a request out of range,
// which RecordIsValid turns down.
int EffectiveDepth(int requestedBits) {
  if (requestedBits < 1 || requestedBits > 32) return 0;
  for (int depth : {1, 2, 4, 8, 16, 24})
    if (requestedBits <= depth) return depth;
  return 32;
}

uint32_t QuantiseColour(uint32_t c, int depth) {
  const unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  switch (depth) {
    case 1:
      return Luma(c) >= 128 ? 0x00FFFFFFu : 0;
    case 2: {
      unsigned y = k2[Luma(c)];
      return Pack(y, y, y);
    }
    case 4: {
      unsigned y = k4[Luma(c)];
      return Pack(y, y, y);
    }
    case 8:
      return Pack(k3[r], k3[g], k2[b]);
    case 16:
      return Pack(k5[r], k6[g], k5[b]);
    default:
      return c & 0x00FFFFFFu;
  }
}

void ReduceDepth(uint32_t* pixels, size_t count, int depth) {
  if (depth >= 24) return;
  // Gives the same result as QuantiseColour at 16, with the depth switch kept out of the per-pixel
  // loop.
  if (depth == 16) {
    for (size_t i = 0; i < count; ++i) {
      const uint32_t c = pixels[i];
      pixels[i] = Pack(k5[c & 0xFF], k6[(c >> 8) & 0xFF], k5[(c >> 16) & 0xFF]);
    }
    return;
  }
  for (size_t i = 0; i < count; ++i) pixels[i] = QuantiseColour(pixels[i], depth);
}

}  // namespace handheld::imaging
