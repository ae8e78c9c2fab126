// The EXIF orientation of camera pictures: finding it in the APP1 payload, and turning the
// decoded image upright.
#include <algorithm>
#include <utility>

#include "imaging/decoder.h"

namespace handheld::imaging {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

// Bounds-checked reads in the data's own byte order; a failed read returns false and leaves v
// untouched.
class TiffReader {
 public:
  TiffReader(const uint8_t* data, size_t size, bool bigEndian) : data_(data), size_(size), big_(bigEndian) {}
  bool U16(size_t offset, uint16_t& v) const {
    // Testing offset first keeps the unsigned subtraction from wrapping, so a huge offset taken
    // from the data is still refused.
    if (offset > size_ || size_ - offset < 2) return false;
    const uint8_t* p = data_ + offset;
    v = big_ ? uint16_t((p[0] << 8) | p[1]) : uint16_t(p[0] | (p[1] << 8));
    return true;
  }
  bool U32(size_t offset, uint32_t& v) const {
    if (offset > size_ || size_ - offset < 4) return false;
    const uint8_t* p = data_ + offset;
    v = big_ ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
             : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  bool big_;
};

// Where source pixel (x, y) of a width x height image lands for each orientation.
struct Mapping {
  // width and height are the source's. With orientation 6 and a 4 x 3 source, (0, 0) lands at (2,
  // 0) and (3, 2) at (0, 3), in an output 3 wide and 4 high.
  int orientation, width, height;
  std::pair<int, int> operator()(int x, int y) const {
    switch (orientation) {
      case 2:
        return {width - 1 - x, y};
      case 3:
        return {width - 1 - x, height - 1 - y};
      case 4:
        return {x, height - 1 - y};
      case 5:
        return {y, x};
      case 6:
        return {height - 1 - y, x};
      case 7:
        return {height - 1 - y, width - 1 - x};
      case 8:
        return {y, width - 1 - x};
      default:
        return {x, y};
    }
  }
};

// Every destination element is written once, so the result needs no clearing first.
template <class Vector>
Vector Remap(const Vector& src, const Mapping& map, int outWidth) {
  using T = typename Vector::value_type;
  Vector dst;
  ReserveLarge(dst, src.size());
  dst.resize(src.size());
  // Tiles keep both the rows read and the columns written in cache.
  constexpr int kTile = 64;
  for (int ty = 0; ty < map.height; ty += kTile) {
    for (int tx = 0; tx < map.width; tx += kTile) {
      const int yEnd = std::min(map.height, ty + kTile), xEnd = std::min(map.width, tx + kTile);
      for (int y = ty; y < yEnd; ++y) {
        const T* row = src.data() + size_t(y) * map.width;
        for (int x = tx; x < xEnd; ++x) {
          auto [ox, oy] = map(x, y);
          // outWidth is the row length after turning, which is the source height for orientations
          // 5 to 8.
          dst[size_t(oy) * outWidth + ox] = row[x];
        }
      }
    }
  }
  return dst;
}

}  // namespace

// Answers 1, meaning already upright, for absent, cut short or malformed data, so callers need no
// error path.
int ParseExifOrientation(const uint8_t* data, size_t size) {
  static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (data == nullptr || size < 6 + 8 || !std::equal(kExif, kExif + 6, data)) return 1;
  const uint8_t* tiff = data + 6;
  const size_t tiffSize = size - 6;
  bool big;
  if (tiff[0] == 'I' && tiff[1] == 'I')
    big = false;
  else if (tiff[0] == 'M' && tiff[1] == 'M')
    big = true;
  else
    return 1;
  TiffReader r(tiff, tiffSize, big);
  uint16_t magic = 0, count = 0;
  uint32_t ifd = 0;
  if (!r.U16(2, magic) || magic != 42 || !r.U32(4, ifd) || !r.U16(ifd, count)) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    // Offsets count from the TIFF header, not the payload start. A two-byte count precedes the
    // 12-byte entries: with ifd at 8, entry 1 starts at 8 + 2 + 12 = 22.
    size_t entry = size_t(ifd) + 2 + size_t(i) * 12;
    uint16_t tag = 0, type = 0, value = 0;
    uint32_t n = 0;
    // A count larger than the data can hold ends the search here, at the first entry that does not
    // fit.
    if (!r.U16(entry, tag) || !r.U16(entry + 2, type) || !r.U32(entry + 4, n) || !r.U16(entry + 8, value)) return 1;
    if (tag != kOrientationTag) continue;
    // A single SHORT fills the first two bytes of the value field in either byte order, which is
    // why U16 at entry + 8 reads it.
    if (type != kTypeShort || n != 1 || value < 1 || value > 8) return 1;
    return value;
  }
  return 1;
}

void ApplyOrientation(DecodedImage& image, int orientation) {
  if (orientation < 2 || orientation > 8 || image.width <= 0 || image.height <= 0) return;
  // Remap indexes by width and height alone, so a buffer of another size must not reach it.
  if (image.pixels.size() != size_t(image.width) * image.height) return;
  const Mapping map{orientation, image.width, image.height};
  const bool swap = orientation >= 5;
  const int outWidth = swap ? image.height : image.width;
  image.pixels = Remap(image.pixels, map, outWidth);
  // An empty mask is skipped. The alpha plane is not turned here: Decompress composites and clears
  // it before calling.
  if (image.transparent.size() == image.pixels.size()) image.transparent = Remap(image.transparent, map, outWidth);
  if (swap) std::swap(image.width, image.height);
  // The pixels are upright now, so a second call with image.orientation changes nothing.
  image.orientation = 1;
}

}  // namespace handheld::imaging
