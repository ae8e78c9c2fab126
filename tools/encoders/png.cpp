// PNG through libpng's row writer: RGBA or RGB pixels, or a recipe of any colour type.
#include "encoders.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>
#include <vector>

namespace encoders {

namespace {

// libpng hands over the file in pieces of its own choosing. The io pointer is the Bytes given to
// png_set_write_fn, which must outlive the writing.
void PngAppend(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Memory needs no flushing, but a null flush function would make libpng fall back to its own,
// which treats the io pointer as a FILE.
void PngFlush(png_structp) {}

}  // namespace

Bytes EncodePng(int width, int height, const std::vector<uint32_t>& argb, bool alpha, bool srgb) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // png_destroy_write_struct accepts null pointers, so one path serves both failures.
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png");
  }
  const int channels = alpha ? 4 : 3;
  // Allocated before setjmp, so that a jump back from libpng does not pass over its construction.
  std::vector<uint8_t> row(size_t(width) * channels);
  // setjmp returns 0 at first; a libpng error in the calls below jumps back here with another
  // value, and the failure leaves as a C++ exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png");
  }
  png_set_write_fn(png, &out, PngAppend, PngFlush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Must come before png_write_info, which writes the chunks that precede the image data.
  if (srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = argb[size_t(y) * width + x];
      uint8_t* d = row.data() + size_t(x) * channels;
      // These pixels are 0xAARRGGBB, not COLORREF, so red is in bits 16 to 23: 0x80FF4020 gives FF
      // 40 20, then 80 if alpha is kept.
      d[0] = uint8_t(c >> 16);
      d[1] = uint8_t(c >> 8);
      d[2] = uint8_t(c);
      if (alpha) d[3] = uint8_t(c >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Holds one row at a time, so the picture may be larger than memory would allow whole. The price
// of interlacing is that the rows are asked for again on each pass.
Bytes EncodePngRows(int width, int height, bool interlace, int level, const RowFunction& rows) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The null test comes first because png_jmpbuf needs a live png; a null info covers both failed
  // creations.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png");
  }
  png_set_write_fn(png, &out, PngAppend, PngFlush);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Each pass asks for every row; libpng takes the pass's pixels from it.
  const int passes = png_set_interlace_handling(png);
  std::vector<uint32_t> pixels(static_cast<size_t>(width));
  std::vector<png_byte> row(size_t(width) * 3);
  // Adam7 takes seven passes and a plain picture one, so `rows` must give the same pixels whenever
  // it is asked for the same y.
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < height; ++y) {
      rows(y, pixels.data());
      for (int x = 0; x < width; ++x) {
        row[size_t(x) * 3] = png_byte(Red(pixels[size_t(x)]));
        row[size_t(x) * 3 + 1] = png_byte(Green(pixels[size_t(x)]));
        row[size_t(x) * 3 + 2] = png_byte(Blue(pixels[size_t(x)]));
      }
      png_write_row(png, row.data());
    }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Palette indices and grey both count one sample a pixel. EncodePng uses this to find where each
// row of samples starts.
int PngChannels(PngColour colour) {
  switch (colour) {
    case PngColour::Rgba:
      return 4;
    case PngColour::Rgb:
      return 3;
    case PngColour::GreyAlpha:
      return 2;
    case PngColour::Grey:
    case PngColour::Palette:
      break;
  }
  return 1;
}

Bytes EncodePng(const PngRecipe& s) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  Bytes out;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png");
  }
  png_set_write_fn(png, &out, PngAppend, PngFlush);
  // The enum's values are PNG's own colour type numbers, so the cast needs no table.
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, int(s.colour),
               s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (uint32_t c : s.palette)
    palette.push_back(png_color{png_byte(c & 0xFF), png_byte((c >> 8) & 0xFF), png_byte((c >> 16) & 0xFF)});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  std::vector<png_byte> alpha(s.paletteAlpha.begin(), s.paletteAlpha.end());
  // The list may be shorter than the palette; entries beyond its end are opaque.
  if (!alpha.empty()) png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
  // Zero is a valid key (black), so a negative value means none.
  if (s.keyGrey >= 0) {
    png_color_16 key{};
    key.gray = png_uint_16(s.keyGrey);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  // Rows packed as the file holds them: samples below 8 bits share bytes from the top bit
  // down, 16-bit samples are big-endian.
  const size_t perRow = size_t(s.width) * size_t(PngChannels(s.colour));
  std::vector<std::vector<png_byte>> rows(size_t(s.height));
  for (int y = 0; y < s.height; ++y) {
    std::vector<png_byte>& row = rows[size_t(y)];
    // Rounds up to whole bytes: three 4-bit samples are 12 bits and take 2 bytes. The zeros matter
    // below 8 bits, where samples are ORed in and the spare bits stay clear.
    row.assign((perRow * size_t(s.bitDepth) + 7) / 8, 0);
    for (size_t i = 0; i < perRow; ++i) {
      // The samples must number height * perRow.
      const uint16_t v = s.samples[size_t(y) * perRow + i];
      if (s.bitDepth == 16) {
        row[2 * i] = png_byte(v >> 8);
        row[2 * i + 1] = png_byte(v & 0xFF);
      } else if (s.bitDepth == 8) {
        row[i] = png_byte(v);
      } else {
        const size_t bit = i * size_t(s.bitDepth);
        // At 2 bits, sample 1 starts at bit 2 and shifts left by 8 - 2 - 2 = 4, landing in bits 5
        // and 4. A value of 2^depth or more would spill into its neighbour.
        row[bit / 8] |= png_byte(v << (8 - s.bitDepth - bit % 8));
      }
    }
  }
  std::vector<png_bytep> pointers;
  // The pointers refer into `rows`, which must stay unchanged until the image is written.
  for (auto& row : rows) pointers.push_back(row.data());
  // png_write_image runs the interlace passes itself, going over the rows once for each, which is
  // why they are all kept.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace encoders
