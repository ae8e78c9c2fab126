// Icon files: the directory of entries, each a DIB (colour rows and an AND mask, or 32-bit
// with alpha) or a PNG image.
#include <png.h>

#include <cstring>

#include "imaging/dib.h"

namespace handheld::imaging {
namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened to uint32_t before its shift: as a plain int, a top byte of 0x80 or more
// shifted by 24 would reach the sign bit.
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Icons are small; a bigger entry is refused before anything is allocated for it.
constexpr uint32_t kMaxIconSidePx = 1024;

// Uses libpng's simplified API in two steps: the first reads only the header, so the sides can be
// checked before pixel memory is taken. out is written only once both steps have succeeded.
bool DecodePng(const uint8_t* data, size_t size, IconImage& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng refuses an image whose version field is not set, and expects the rest of the struct
  // zeroed.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  if (image.width == 0 || image.height == 0 || image.width > kMaxIconSidePx || image.height > kMaxIconSidePx) {
    png_image_free(&image);
    return false;
  }
  // BGRA bytes are 0xAARRGGBB words on a little-endian host.
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(size_t(image.width) * image.height);
  // The stride of width * 4 bytes is positive, so rows land top-down; the format keeps alpha, so
  // no background colour is needed.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), int(image.width * 4), nullptr)) {
    png_image_free(&image);
    return false;
  }
  out.width = int(image.width);
  out.height = int(image.height);
  out.rgba = std::move(pixels);
  png_image_free(&image);
  return true;
}

bool DecodeIconDib(const uint8_t* data, size_t size, IconImage& out) {
  MemorySource source(data, size);
  DibOptions options;
  options.icon = true;
  DecodedImage image;
  std::vector<uint8_t> alpha;
  if (!DecodeDib(source, options, image, &alpha)) return false;
  if (image.width > int(kMaxIconSidePx) || image.height > int(kMaxIconSidePx)) return false;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(image.pixels.size());
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    uint32_t c = image.pixels[i];
    uint32_t a = i < alpha.size() ? alpha[i] : 255;
    // Swaps red and blue, since COLORREF holds red in the low byte: c = 0x00112233 with a = 255
    // becomes 0xFF332211. Pixels without an alpha value count as opaque.
    out.rgba[i] = (a << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  return true;
}

}  // namespace

bool ListIcoEntries(const uint8_t* data, size_t size, std::vector<IconEntry>& out) {
  out.clear();
  if (data == nullptr || size < 6) return false;
  const uint16_t type = U16(data + 2);
  const uint16_t count = U16(data + 4);
  if (U16(data) != 0 || (type != 1 && type != 2) || count == 0) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = 6 + size_t(i) * 16;
    // A directory cut short keeps the entries already read, so the result can be true with an
    // empty list.
    if (entry + 16 > size) break;
    const uint32_t bytes = U32(data + entry + 8);
    const uint32_t offset = U32(data + entry + 12);
    // Testing offset first keeps size - offset from wrapping, and offset + bytes, which could
    // overflow, is never formed. With size 100 and offset 90, an entry of 20 bytes is skipped
    // because only 10 remain.
    if (offset >= size || bytes > size - offset || bytes < 8) continue;
    out.push_back(
        IconEntry{data[entry] == 0 ? 256 : data[entry], data[entry + 1] == 0 ? 256 : data[entry + 1], offset, bytes});
  }
  return true;
}

bool DecodeIcoEntry(const uint8_t* data, size_t size, const IconEntry& entry, IconImage& out) {
  // The entry comes from the caller and may not belong to this data, so its range is tested again;
  // the 8-byte minimum also keeps the signature comparison in bounds.
  if (data == nullptr || entry.offset >= size || entry.bytes > size - entry.offset || entry.bytes < 8) return false;
  const uint8_t* image = data + entry.offset;
  return std::memcmp(image, kPngSignature, sizeof kPngSignature) == 0 ? DecodePng(image, entry.bytes, out)
                                                                      : DecodeIconDib(image, entry.bytes, out);
}

bool DecodeIcoMemory(const uint8_t* data, size_t size, std::vector<IconImage>& out) {
  out.clear();
  std::vector<IconEntry> entries;
  if (!ListIcoEntries(data, size, entries)) return false;
  for (const IconEntry& entry : entries) {
    IconImage icon;
    // Entries that fail are dropped, so positions in out need not match those in the directory.
    if (DecodeIcoEntry(data, size, entry, icon)) out.push_back(std::move(icon));
  }
  return !out.empty();
}

}  // namespace handheld::imaging
