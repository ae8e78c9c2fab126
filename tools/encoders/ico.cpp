// Icon files: 32- or 24-bit DIB entries with their AND masks, or embedded PNGs.
#include "encoders.h"

namespace encoders {

// Builds icon files in two stages: each entry is encoded as a PNG or a DIB first, because the
// directory in front of the images needs their sizes and offsets. The images then follow in
// directory order. A DIB holds colour rows and 1-bit mask rows, both bottom-up and padded to four
// bytes, and its header counts the height of both.
Bytes IconDib(const IcoEntry& e) {
  Bytes out;
  Put32(out, 40);
  Put32(out, uint32_t(e.width));
  Put32(out, uint32_t(e.height * 2));
  Put16(out, 1);
  Put16(out, e.alphaDib ? 32 : 24);
  const int bytes = e.alphaDib ? 4 : 3;
  const size_t stride = ((size_t(e.width) * bytes * 8 + 31) / 32) * 4;
  const size_t maskStride = ((size_t(e.width) + 31) / 32) * 4;
  Put32(out, 0);  // BI_RGB
  Put32(out, e.dibSizes ? uint32_t((stride + maskStride) * size_t(e.height)) : 0);
  Put32(out, e.dibSizes ? 2835 : 0);
  Put32(out, e.dibSizes ? 2835 : 0);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = e.height - 1; y >= 0; --y) {
    Bytes row(stride, 0);
    for (int x = 0; x < e.width; ++x) {
      uint32_t c = e.argb[size_t(y) * e.width + x];
      // The low byte of 0xAARRGGBB comes first, giving blue, green, red, then alpha when there are
      // four bytes.
      for (int k = 0; k < bytes; ++k) row[size_t(x) * bytes + k] = uint8_t(c >> (8 * k));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = e.height - 1; y >= 0; --y) {
    Bytes row(maskStride, 0);
    // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
    for (int x = 0; x < e.width; ++x)
      if (int(e.argb[size_t(y) * e.width + x] >> 24) < e.maskBelowAlpha) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

Bytes EncodeIco(const std::vector<IcoEntry>& entries) {
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, uint32_t(entries.size()));
  std::vector<Bytes> images;
  for (const IcoEntry& e : entries)
    images.push_back(e.png ? EncodePng(e.width, e.height, e.argb, true, e.srgbPng) : IconDib(e));
  // Images start after the 6-byte header and 16 bytes an entry, so at 38 for two entries.
  uint32_t offset = uint32_t(6 + 16 * entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const IcoEntry& e = entries[i];
    // The field is one byte wide, and 0 stands for 256.
    out.push_back(uint8_t(e.width >= 256 ? 0 : e.width));
    out.push_back(uint8_t(e.height >= 256 ? 0 : e.height));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, e.alphaDib || e.png ? 32 : 24);
    Put32(out, uint32_t(images[i].size()));
    Put32(out, offset);
    offset += uint32_t(images[i].size());
  }
  for (const Bytes& b : images) out.insert(out.end(), b.begin(), b.end());
  return out;
}

}  // namespace encoders
