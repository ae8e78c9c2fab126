// Small image encoders for the decoder's tests, its fuzz seeds and its benchmark: BMP
// written byte by byte, GIF through giflib's encoder, JPEG through libjpeg's compressor.
// Pixels are top-down COLORREF values (0x00BBGGRR) throughout. Header-only, so that the
// tests, the benchmark and the imagegen tool share it without a library of their own.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace imagegen {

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
  if (at > b.size() || b.size() - at < 4) throw std::out_of_range("imagegen::Set32 past the end");
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// ---- BMP --------------------------------------------------------------------------------

struct BmpRecipe {
  int width = 0;
  int height = 0;
  int bitCount = 24;
  uint32_t compression = 0;     // 0 BI_RGB, 1 RLE8, 2 RLE4, 3 BI_BITFIELDS
  uint32_t headerSize = 40;     // 12 (OS/2 1.x), 16..64 (OS/2 2.x), 40, 52, 56, 108, 124
  bool topDown = false;
  bool fileHeader = true;       // false: a packed DIB as a resource holds it
  std::vector<uint32_t> palette;      // COLORREF entries, for 1..8 bits a pixel
  std::vector<uint8_t> indices;       // width * height palette indices, top-down
  std::vector<uint32_t> pixels;       // width * height colours, top-down, for 16..32 bits
  std::vector<uint8_t> alpha;         // optional, for 32 bits
  uint32_t masks[4] = {0, 0, 0, 0};   // BI_BITFIELDS: red, green, blue, alpha
  Bytes rle;                          // RLE data, written as it is
};

// Packs one channel value into a bitfield mask.
inline uint32_t PackField(int value, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  uint32_t max = mask >> shift;
  return ((uint32_t(value) * max + 127) / 255) << shift;
}

inline Bytes EncodeBmp(const BmpRecipe& s) {
  Bytes out;
  if (s.fileHeader) {
    Append(out, {'B', 'M'});
    Put32(out, 0);  // file size, filled below
    Put32(out, 0);
    Put32(out, 0);  // pixel offset, filled below
  }
  const size_t headerAt = out.size();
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
    Put32(h, 0);  // image size
    Put32(h, 2835);
    Put32(h, 2835);
    Put32(h, uint32_t(s.palette.size()));
    Put32(h, 0);
    for (uint32_t m : s.masks) Put32(h, m);
    h.resize(s.headerSize - 4, 0);
    out.insert(out.end(), h.begin(), h.end());
  }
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
    const size_t stride = ((size_t(s.width) * s.bitCount + 31) / 32) * 4;
    for (int i = 0; i < s.height; ++i) {
      const int y = s.topDown ? i : s.height - 1 - i;
      Bytes row(stride, 0);
      for (int x = 0; x < s.width; ++x) {
        const size_t at = size_t(y) * s.width + x;
        if (s.bitCount <= 8) {
          const int perByte = 8 / s.bitCount;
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
        for (int k = 0; k < s.bitCount / 8; ++k) row[size_t(x) * (s.bitCount / 8) + k] = uint8_t(v >> (8 * k));
      }
      out.insert(out.end(), row.begin(), row.end());
    }
  }
  if (s.fileHeader) {
    Set32(out, 2, uint32_t(out.size()));
    Set32(out, 10, uint32_t(pixelsAt));
  }
  (void)headerAt;
  return out;
}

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
  bool secondFrame = false;                      // a second frame that must be ignored
};

inline int WriteToBytes(GifFileType* gif, const GifByteType* data, int size) {
  Bytes* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

inline Bytes EncodeGif(const GifRecipe& s) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen");
  std::vector<GifColorType> colours;
  for (uint32_t c : s.palette)
    colours.push_back(GifColorType{GifByteType(Red(c)), GifByteType(Green(c)), GifByteType(Blue(c))});
  ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
  EGifSetGifVersion(gif, s.gif89);
  bool ok = EGifPutScreenDesc(gif, s.screenWidth, s.screenHeight, 8, 0, s.localPalette ? nullptr : map) == GIF_OK;
  if (ok && s.transparentIndex >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = s.transparentIndex;
    GifByteType ext[4];
    size_t len = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext) == GIF_OK;
  }
  auto putFrame = [&](const std::vector<uint8_t>& indices) {
    ok = ok && EGifPutImageDesc(gif, s.left, s.top, s.width, s.height, s.interlace, s.localPalette ? map : nullptr) == GIF_OK;
    std::vector<GifPixelType> line(size_t(s.width));
    auto put = [&](int row) {
      std::memcpy(line.data(), indices.data() + size_t(row) * s.width, line.size());
      ok = ok && EGifPutLine(gif, line.data(), s.width) == GIF_OK;
    };
    if (s.interlace) {
      const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int p = 0; p < 4; ++p)
        for (int row = start[p]; row < s.height; row += step[p]) put(row);
    } else {
      for (int row = 0; row < s.height; ++row) put(row);
    }
  };
  putFrame(s.indices);
  if (s.secondFrame) {
    std::vector<uint8_t> other(s.indices.size());
    for (size_t i = 0; i < other.size(); ++i) other[i] = uint8_t((s.indices[i] + 1) % s.palette.size());
    putFrame(other);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  if (!ok) throw std::runtime_error("EGif");
  return out;
}

// ---- JPEG -------------------------------------------------------------------------------

enum class JpegColour { Rgb, Grey, Cmyk, Ycck };

struct JpegRecipe {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width * height COLORREF
  int quality = 95;
  bool progressive = false;
  JpegColour colour = JpegColour::Rgb;
  int restartRows = 0;          // a restart marker every this many MCU rows
  int orientation = 0;          // 1..8: an EXIF APP1 with this orientation; 0: none
  bool bigEndianExif = false;
  bool fullChroma = true;       // 4:4:4, so that small test images keep their colours
};

// An EXIF APP1 payload with IFD0 holding only the orientation.
inline Bytes ExifPayload(int orientation, bool bigEndian) {
  Bytes b = {'E', 'x', 'i', 'f', 0, 0};
  auto p16 = [&](uint32_t v) {
    if (bigEndian) Append(b, {uint8_t(v >> 8), uint8_t(v)});
    else Append(b, {uint8_t(v), uint8_t(v >> 8)});
  };
  auto p32 = [&](uint32_t v) {
    if (bigEndian) { p16(v >> 16); p16(v & 0xFFFF); }
    else { p16(v & 0xFFFF); p16(v >> 16); }
  };
  if (bigEndian) Append(b, {'M', 'M'});
  else Append(b, {'I', 'I'});
  p16(42);
  p32(8);
  p16(2);  // two entries: a resolution unit first, then the orientation
  p16(0x0128); p16(3); p32(1); p16(2); p16(0);
  p16(0x0112); p16(3); p32(1); p16(uint32_t(orientation)); p16(0);
  p32(0);
  return b;
}

inline Bytes EncodeJpeg(const JpegRecipe& s) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(s.width);
  cinfo.image_height = JDIMENSION(s.height);
  const bool ink = s.colour == JpegColour::Cmyk || s.colour == JpegColour::Ycck;
  cinfo.input_components = s.colour == JpegColour::Grey ? 1 : ink ? 4 : 3;
  cinfo.in_color_space = s.colour == JpegColour::Grey ? JCS_GRAYSCALE : ink ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  if (s.colour == JpegColour::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  jpeg_set_quality(&cinfo, s.quality, TRUE);
  if (s.fullChroma)
    for (int c = 0; c < cinfo.num_components; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  if (s.progressive) jpeg_simple_progression(&cinfo);
  if (s.restartRows > 0) cinfo.restart_in_rows = s.restartRows;
  jpeg_start_compress(&cinfo, TRUE);
  if (s.orientation > 0) {
    Bytes exif = ExifPayload(s.orientation, s.bigEndianExif);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
  }
  std::vector<uint8_t> row(size_t(s.width) * cinfo.input_components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint32_t* src = s.pixels.data() + size_t(cinfo.next_scanline) * s.width;
    for (int x = 0; x < s.width; ++x) {
      const uint32_t c = src[x];
      uint8_t* d = row.data() + size_t(x) * cinfo.input_components;
      if (s.colour == JpegColour::Grey) {
        d[0] = uint8_t(Red(c));
      } else if (ink) {
        // Inverted inks, as Adobe's software writes them: 255 is no ink.
        const int k = 255 - std::max({Red(c), Green(c), Blue(c)});
        const int denom = 255 - k;
        auto ink_of = [&](int v) { return denom == 0 ? 0 : (255 - v - k) * 255 / denom; };
        d[0] = uint8_t(255 - ink_of(Red(c)));
        d[1] = uint8_t(255 - ink_of(Green(c)));
        d[2] = uint8_t(255 - ink_of(Blue(c)));
        d[3] = uint8_t(255 - k);
      } else {
        d[0] = uint8_t(Red(c));
        d[1] = uint8_t(Green(c));
        d[2] = uint8_t(Blue(c));
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// A photograph-like picture: smooth gradients, a few hard edges and fine noise.
inline std::vector<uint32_t> PhotoLike(int width, int height, uint32_t seed = 12345) {
  std::vector<uint32_t> px(size_t(width) * height);
  uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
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
      px[size_t(y) * width + x] = Rgb(clamp(r + noise), clamp(g + noise), clamp(b + noise));
    }
  }
  return px;
}

// ---- PNG and ICO ------------------------------------------------------------------------

// A PNG from 0xAARRGGBB pixels.
inline Bytes EncodePng(int width, int height, const std::vector<uint32_t>& argb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB words on a little-endian host
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), 0, nullptr)) throw std::runtime_error("png");
  Bytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, argb.data(), 0, nullptr)) throw std::runtime_error("png");
  out.resize(size);
  return out;
}

struct IcoEntry {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, top-down
  bool png = false;            // a PNG entry; otherwise a 32-bit DIB (alpha) or 24-bit DIB (mask)
  bool alphaDib = true;        // DIB entries: 32 bits with alpha, or 24 bits with the AND mask
};

// A DIB entry: the info header with twice the height, the colour rows, then the AND mask
// (1 where alpha is below 128).
inline Bytes IconDib(const IcoEntry& e) {
  Bytes out;
  Put32(out, 40);
  Put32(out, uint32_t(e.width));
  Put32(out, uint32_t(e.height * 2));
  Put16(out, 1);
  Put16(out, e.alphaDib ? 32 : 24);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  const int bytes = e.alphaDib ? 4 : 3;
  const size_t stride = ((size_t(e.width) * bytes * 8 + 31) / 32) * 4;
  for (int y = e.height - 1; y >= 0; --y) {
    Bytes row(stride, 0);
    for (int x = 0; x < e.width; ++x) {
      uint32_t c = e.argb[size_t(y) * e.width + x];
      for (int k = 0; k < bytes; ++k) row[size_t(x) * bytes + k] = uint8_t(c >> (8 * k));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  const size_t maskStride = ((size_t(e.width) + 31) / 32) * 4;
  for (int y = e.height - 1; y >= 0; --y) {
    Bytes row(maskStride, 0);
    for (int x = 0; x < e.width; ++x)
      if ((e.argb[size_t(y) * e.width + x] >> 24) < 128) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

inline Bytes EncodeIco(const std::vector<IcoEntry>& entries) {
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, uint32_t(entries.size()));
  std::vector<Bytes> images;
  for (const IcoEntry& e : entries) images.push_back(e.png ? EncodePng(e.width, e.height, e.argb) : IconDib(e));
  uint32_t offset = uint32_t(6 + 16 * entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const IcoEntry& e = entries[i];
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

}  // namespace imagegen
