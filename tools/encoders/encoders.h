// The tools' image encoders, one compiled library: BMP written byte by byte, GIF through
// giflib's encoder, JPEG through libjpeg's compressor, PNG through libpng, and icon files.
// The decoder's tests, its fuzz seeds and its benchmark make their odd files with them, and
// resgen writes the game's resources and pictures with them. Pixels are top-down COLORREF
// values (0x00BBGGRR) unless a field says otherwise. A recipe that the library cannot
// encode throws std::runtime_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace encoders {

using Bytes = std::vector<uint8_t>;

inline uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }
inline int Red(uint32_t c) { return int(c & 0xFF); }
inline int Green(uint32_t c) { return int((c >> 8) & 0xFF); }
inline int Blue(uint32_t c) { return int((c >> 16) & 0xFF); }

// Appends bytes one by one (GCC 12 sees a false overflow in vector::insert of a list).
inline void Append(Bytes& b, std::initializer_list<uint8_t> bytes) {
  for (uint8_t v : bytes) b.push_back(v);
}
inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Overwrites four bytes that are there (the check also keeps GCC 12's -O3 from seeing a
// write past an empty vector, a false -Wstringop-overflow).
inline void Set32(Bytes& b, size_t at, uint32_t v) {
  if (at > b.size() || b.size() - at < 4) throw std::out_of_range("encoders::Set32 past the end");
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// ---- BMP --------------------------------------------------------------------------------

struct BmpRecipe {
  int width = 0;
  int height = 0;
  int bitCount = 24;
  uint32_t compression = 0;  // 0 BI_RGB, 1 RLE8, 2 RLE4, 3 BI_BITFIELDS
  uint32_t headerSize = 40;  // 12 (OS/2 1.x), 16..64 (OS/2 2.x), 40, 52, 56, 108, 124
  bool topDown = false;
  bool fileHeader = true;            // false: a packed DIB as a resource holds it
  std::vector<uint32_t> palette;     // COLORREF entries, for 1..8 bits a pixel
  std::vector<uint8_t> indices;      // width * height palette indices, top-down
  std::vector<uint32_t> pixels;      // width * height colours, top-down, for 16..32 bits
  std::vector<uint8_t> alpha;        // optional, for 32 bits
  uint32_t masks[4] = {0, 0, 0, 0};  // BI_BITFIELDS: red, green, blue, alpha
  Bytes rle;                         // RLE data, written as it is
  bool storeImageSize = false;       // biSizeImage filled in (uncompressed data only)
};

Bytes EncodeBmp(const BmpRecipe& recipe);

// ---- GIF --------------------------------------------------------------------------------

struct GifRecipe {
  int screenWidth = 0;
  int screenHeight = 0;
  int left = 0, top = 0, width = 0, height = 0;  // the first frame
  std::vector<uint32_t> palette;                 // COLORREF entries, a power of two in number
  bool localPalette = false;                     // the palette as the frame's own table
  std::vector<uint8_t> indices;                  // width * height, top-down
  bool interlace = false;
  int transparentIndex = -1;
  bool gif89 = true;
  int colourResolution = 8;  // bits a primary colour, as the screen declares it
  bool secondFrame = false;  // a second frame that must be ignored
};

Bytes EncodeGif(const GifRecipe& recipe);

// ---- JPEG -------------------------------------------------------------------------------

enum class JpegColour { Rgb, Grey, Cmyk, Ycck };

struct JpegRecipe {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width * height COLORREF
  int quality = 95;
  bool progressive = false;
  JpegColour colour = JpegColour::Rgb;
  int restartRows = 0;  // a restart marker every this many MCU rows
  int orientation = 0;  // 1..8: an EXIF APP1 with this orientation; 0: none
  bool bigEndianExif = false;
  bool fullChroma = true;       // 4:4:4, so that small test images keep their colours
  bool optimizeCoding = false;  // Huffman tables made for the image
};

// An EXIF APP1 payload with IFD0 holding only the orientation.
Bytes ExifPayload(int orientation, bool bigEndian);
Bytes EncodeJpeg(const JpegRecipe& recipe);

// A photograph-like picture: smooth gradients, a few hard edges and fine noise.
std::vector<uint32_t> PhotoLike(int width, int height, uint32_t seed = 12345);

// Pictures too large to hold whole are written row by row: the function fills row y (top
// down, width COLORREF pixels). A picture may ask for the same row more than once.
using RowFunction = std::function<void(int y, uint32_t* row)>;
// The photograph-like picture's row y, made on its own: its noise starts afresh on every row,
// so it is not PhotoLike's row, but a picture of the same kind.
void PhotoLikeRow(int width, int height, int y, uint32_t seed, uint32_t* row);
// The recipe's JPEG with its pixels from rows rather than from recipe.pixels.
Bytes EncodeJpegRows(const JpegRecipe& recipe, const RowFunction& rows);

// ---- PNG and ICO ------------------------------------------------------------------------

// A PNG from 0xAARRGGBB pixels: RGBA, or RGB with the alpha left out; with `srgb`, an sRGB
// chunk (perceptual intent) declares the colour space, as most writers add.
Bytes EncodePng(int width, int height, const std::vector<uint32_t>& argb, bool alpha = true, bool srgb = false);

// A PNG of any colour type, depth and interlacing. Samples are given per channel in the
// file's own depth (0 .. 2^depth - 1), row by row: one a pixel for grey and palette
// indices, two for grey with alpha, three for RGB, four for RGBA. The colour types carry
// the format's own numbers.
enum class PngColour { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };
struct PngRecipe {
  int width = 0;
  int height = 0;
  PngColour colour = PngColour::Rgb;
  int bitDepth = 8;
  bool interlace = false;
  std::vector<uint32_t> palette;      // COLORREF entries, for PngColour::Palette
  std::vector<uint8_t> paletteAlpha;  // tRNS for a palette: the alpha of the first entries
  int keyGrey = -1;                   // tRNS for grey: the transparent sample
  std::vector<uint16_t> samples;
};
// An 8-bit RGB PNG from rows, interlaced or not, at zlib's compression level (1 to 9).
Bytes EncodePngRows(int width, int height, bool interlace, int level, const RowFunction& rows);

// The channels a pixel of the colour type has.
int PngChannels(PngColour colour);
Bytes EncodePng(const PngRecipe& recipe);

struct IcoEntry {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, top-down
  bool png = false;            // a PNG entry; otherwise a 32-bit DIB (alpha) or 24-bit DIB (mask)
  bool alphaDib = true;        // DIB entries: 32 bits with alpha, or 24 bits with the AND mask
  int maskBelowAlpha = 128;    // the AND mask marks pixels whose alpha is below this
  bool dibSizes = false;       // the DIB header states its image size and 72 dpi
  bool srgbPng = true;         // PNG entries: with an sRGB chunk
};

// A DIB entry: the info header with twice the height, the colour rows, then the AND mask.
Bytes IconDib(const IcoEntry& entry);
Bytes EncodeIco(const std::vector<IcoEntry>& entries);

}  // namespace encoders
