// The PNG reader, through libpng's progressive reader: the data is pushed to libpng chunk
// by chunk as the source delivers it, so that nothing needs the whole file at once. Every
// colour type and depth is turned into 8-bit RGBA (palettes and their transparency, grey,
// 16-bit samples scaled down), interlaced images are put together pass by pass, and the
// alpha channel is handed on for the decompression call to composite.
//
// libpng reports errors by longjmp. The jump only ever crosses libpng's own frames and
// Feed's, which hold nothing that needs destroying; every C++ object lives in the Reader.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "imaging/decoder.h"

namespace handheld::imaging {
namespace {

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  DecodedImage* out = nullptr;
  ByteSource* source = nullptr;
  bool interlaced = false;
  bool started = false;          // the header was accepted and the pixels allocated
  bool finished = false;         // the end of the image was reached
  int rowsSeen = 0;              // rows delivered in the last pass so far (or any pass, interlaced)
  std::vector<uint8_t> reached;  // non-interlaced: one flag a row, set when it arrived

  ~Reader() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

uint8_t* RowBytes(DecodedImage& image, png_uint_32 row) {
  return reinterpret_cast<uint8_t*>(image.pixels.data() + size_t(row) * size_t(image.width));
}

void OnInfo(png_structp png, png_infop info) {
  Reader& r = *static_cast<Reader*>(png_get_progressive_ptr(png));
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (!WithinBound(int64_t(width), int64_t(height))) {
    r.out->tooLarge = true;
    png_error(png, "too large");
  }
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool keyed = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (keyed) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_scale_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !keyed) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  r.interlaced = interlace != PNG_INTERLACE_NONE;
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");

  DecodedImage& image = *r.out;
  image.width = int(width);
  image.height = int(height);
  // An interlaced image is put together in place, pass over pass, so it starts as fill;
  // the rows of a sequential one are filled only where the data ends before them.
  bool allocated = true;
  try {
    image.pixels.resize(size_t(width) * size_t(height));
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  if (!allocated) {
    image.tooLarge = true;
    png_error(png, "out of memory");
  }
  if (r.interlaced) {
    std::fill(image.pixels.begin(), image.pixels.end(), kFillColour | 0xFF000000u);
  } else {
    r.reached.assign(size_t(height), 0);
  }
  r.started = true;
}

void OnRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
  Reader& r = *static_cast<Reader*>(png_get_progressive_ptr(png));
  (void)pass;
  if (row == nullptr || !r.started || number >= png_uint_32(r.out->height)) return;
  // RGBA bytes are 0xAABBGGRR words on a little-endian host: COLORREF with alpha on top.
  uint8_t* target = RowBytes(*r.out, number);
  if (r.interlaced) {
    png_progressive_combine_row(png, target, row);
  } else {
    std::memcpy(target, row, size_t(r.out->width) * 4);
    r.reached[number] = 1;
  }
  ++r.rowsSeen;
  // An abandoned source delivers nothing more, and the decode ends after this chunk.
  r.source->Progress(uint64_t(r.out->width));
}

void OnEnd(png_structp png, png_infop) { static_cast<Reader*>(png_get_progressive_ptr(png))->finished = true; }

// Pushes one chunk to libpng; false when libpng found an error in the data.
bool Feed(Reader& r, const uint8_t* data, size_t size) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_process_data(r.png, r.info, const_cast<png_bytep>(data), size);
  return true;
}

// The header's pixels are allocated as soon as libpng has read it, so before any of the
// data is fed, enough is read ahead for the file to be able to hold that many pixels by the
// compression-ratio bound. False, with what was read in `ahead`, when the data ends first.
bool ReadAheadForRatio(ByteSource& source, std::vector<uint8_t>& ahead) {
  // The signature (8), the header chunk's length and type (8), then its width and height.
  constexpr size_t kSizeEnd = 24;
  while (ahead.size() < kSizeEnd) {
    size_t size = 0;
    const uint8_t* chunk = source.NextChunk(size);
    if (size == 0) return true;  // too short to say: libpng finds what is wrong
    ahead.insert(ahead.end(), chunk, chunk + size);
  }
  const auto be32 = [&](size_t at) {
    return (uint32_t(ahead[at]) << 24) | (uint32_t(ahead[at + 1]) << 16) | (uint32_t(ahead[at + 2]) << 8) |
           ahead[at + 3];
  };
  if (std::memcmp(ahead.data() + 12, "IHDR", 4) != 0) return true;
  const uint32_t width = be32(16), height = be32(20);
  if (!WithinBound(int64_t(width), int64_t(height))) return true;  // refused at the header
  const uint64_t pixels = uint64_t(width) * height;
  while (!WithinRatio(pixels, source.BytesRead(), kPngPixelsPerByte)) {
    size_t size = 0;
    const uint8_t* chunk = source.NextChunk(size);
    if (size == 0) return false;
    ahead.insert(ahead.end(), chunk, chunk + size);
  }
  return true;
}

}  // namespace

bool DecodePng(ByteSource& source, DecodedImage& out) {
  out = DecodedImage{};
  Reader r;
  r.out = &out;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (r.png == nullptr) return false;
  r.info = png_create_info_struct(r.png);
  if (r.info == nullptr) return false;
  // The memory bound is checked in OnInfo, before any pixel memory; the limit on chunk
  // allocations bounds what text and profiles may cost.
  png_set_chunk_malloc_max(r.png, png_alloc_size_t(8) << 20);
  // libpng's own limit on the size (a million pixels a side) would refuse some sizes
  // before the bound sees them; the bound alone decides, as for the other formats.
  png_set_user_limits(r.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // Damaged image data is an error, not a warning, so that the image ends where it broke.
  png_set_benign_errors(r.png, 0);
  png_set_progressive_read_fn(r.png, &r, OnInfo, OnRow, OnEnd);
  r.source = &source;

  std::vector<uint8_t> ahead;
  if (!ReadAheadForRatio(source, ahead)) {
    out.tooLarge = true;
    return false;
  }
  bool broken = !ahead.empty() && !Feed(r, ahead.data(), ahead.size());
  while (!r.finished && !broken) {
    size_t size = 0;
    const uint8_t* chunk = source.NextChunk(size);
    if (size == 0) break;
    broken = !Feed(r, chunk, size);
  }
  if (!r.started || r.rowsSeen == 0) {
    const bool tooLarge = out.tooLarge;
    out = DecodedImage{};
    out.tooLarge = tooLarge;
    return false;
  }
  out.truncated = !r.finished;
  if (!r.interlaced) {
    out.truncated = out.truncated || std::find(r.reached.begin(), r.reached.end(), 0) != r.reached.end();
  }
  if (!r.interlaced && out.truncated) {
    for (int y = 0; y < out.height; ++y)
      if (!r.reached[size_t(y)]) {
        uint32_t* row = out.pixels.data() + size_t(y) * size_t(out.width);
        std::fill(row, row + out.width, kFillColour | 0xFF000000u);
      }
  }
  // The alpha bytes move out of the pixels, which must be plain COLORREFs.
  bool anyAlpha = false;
  for (uint32_t p : out.pixels)
    if ((p >> 24) != 0xFF) {
      anyAlpha = true;
      break;
    }
  if (anyAlpha) {
    out.alpha.resize(out.pixels.size());
    for (size_t i = 0; i < out.pixels.size(); ++i) out.alpha[i] = uint8_t(out.pixels[i] >> 24);
  }
  for (uint32_t& p : out.pixels) p &= 0x00FFFFFFu;
  return true;
}

}  // namespace handheld::imaging
