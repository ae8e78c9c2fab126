// BMP files and packed DIBs, byte by byte.
#include "encoders.h"

#include <cstring>

namespace encoders {

// Packs one channel value into a bitfield mask.
uint32_t PackField(int value, uint32_t mask) {
  // The search below needs a set bit to stop at, so a channel without a mask adds nothing.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  uint32_t max = mask >> shift;
  // Scales 0..255 to 0..max with rounding. For mask 0x7C00, shift is 10 and max 31, so 128 becomes
  // (128 * 31 + 127) / 255 = 16, stored as 0x4000.
  return ((uint32_t(value) * max + 127) / 255) << shift;
}

// Appends the parts in file order and patches the two file header fields at the end, once the
// sizes are known. Unless the data is RLE, indices or pixels must hold width * height values.
Bytes EncodeBmp(const BmpRecipe& s) {
  Bytes out;
  if (s.fileHeader) {
    Append(out, {'B', 'M'});
    Put32(out, 0);  // file size, filled below
    Put32(out, 0);
    Put32(out, 0);  // pixel offset, filled below
  }
  const bool core = s.headerSize == 12;
  Put32(out, s.headerSize);
  if (core) {
    Put16(out, uint32_t(s.width));
    Put16(out, uint32_t(s.height));
    Put16(out, 1);
    Put16(out, uint32_t(s.bitCount));
  } else {
    Bytes h;
    Put32(h, uint32_t(s.width));
    Put32(h, uint32_t(s.topDown ? -s.height : s.height));
    Put16(h, 1);
    Put16(h, uint32_t(s.bitCount));
    Put32(h, s.compression);
    const size_t imageBytes = ((size_t(s.width) * s.bitCount + 31) / 32) * 4 * size_t(s.height);
    Put32(h, s.storeImageSize && s.compression != 1 && s.compression != 2 ? uint32_t(imageBytes) : 0);
    Put32(h, 2835);
    Put32(h, 2835);
    Put32(h, uint32_t(s.palette.size()));
    Put32(h, 0);
    for (uint32_t m : s.masks) Put32(h, m);
    // The size field is already in out, hence the 4. The fields and masks in h take 52 bytes: a
    // 40-byte header cuts them to 36 and so loses the masks, a 108-byte one pads them to 104 with
    // zeros.
    h.resize(s.headerSize - 4, 0);
    out.insert(out.end(), h.begin(), h.end());
  }
  // The masks cut from a 40-byte header follow it instead, without the alpha mask.
  if (s.compression == 3 && s.headerSize == 40)
    for (int i = 0; i < 3; ++i) Put32(out, s.masks[i]);
  for (uint32_t c : s.palette) {
    out.push_back(uint8_t(Blue(c)));
    out.push_back(uint8_t(Green(c)));
    out.push_back(uint8_t(Red(c)));
    if (!core) out.push_back(0);
  }
  const size_t pixelsAt = out.size();
  if (s.compression == 1 || s.compression == 2) {
    out.insert(out.end(), s.rle.begin(), s.rle.end());
  } else {
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, so 16 bytes.
    const size_t stride = ((size_t(s.width) * s.bitCount + 31) / 32) * 4;
    for (int i = 0; i < s.height; ++i) {
      const int y = s.topDown ? i : s.height - 1 - i;
      Bytes row(stride, 0);
      for (int x = 0; x < s.width; ++x) {
        const size_t at = size_t(y) * s.width + x;
        if (s.bitCount <= 8) {
          const int perByte = 8 / s.bitCount;
          // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0.
          row[x / perByte] |= uint8_t(s.indices[at] << (8 - s.bitCount * (x % perByte + 1)));
          continue;
        }
        const uint32_t c = s.pixels[at];
        const int a = s.alpha.empty() ? 0 : s.alpha[at];
        uint32_t v = 0;
        if (s.compression == 3) {
          v = PackField(Red(c), s.masks[0]) | PackField(Green(c), s.masks[1]) | PackField(Blue(c), s.masks[2]) |
              PackField(a, s.masks[3]);
        } else if (s.bitCount == 16) {
          v = (uint32_t(Red(c) >> 3) << 10) | (uint32_t(Green(c) >> 3) << 5) | uint32_t(Blue(c) >> 3);
        } else {
          v = uint32_t(Blue(c)) | (uint32_t(Green(c)) << 8) | (uint32_t(Red(c)) << 16) | (uint32_t(a) << 24);
        }
        // Low byte first; at 24 bits the loop stops before the alpha byte.
        for (int k = 0; k < s.bitCount / 8; ++k) row[size_t(x) * (s.bitCount / 8) + k] = uint8_t(v >> (8 * k));
      }
      out.insert(out.end(), row.begin(), row.end());
    }
  }
  if (s.fileHeader) {
    Set32(out, 2, uint32_t(out.size()));
    Set32(out, 10, uint32_t(pixelsAt));
  }
  return out;
}

}  // namespace encoders
