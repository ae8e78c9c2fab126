// JPEG through libjpeg's compressor, with an optional EXIF orientation.
#include "encoders.h"

#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>

namespace encoders {

// Builds 44 bytes: the 6-byte EXIF signature, an 8-byte TIFF header, then IFD0 from byte 14.
// JpegWithApp1s relies on this layout when it moves the directory: it rewrites the offset at byte
// 10 and takes the entries from byte 14.
Bytes ExifPayload(int orientation, bool bigEndian) {
  Bytes b = {'E', 'x', 'i', 'f', 0, 0};
  auto p16 = [&](uint32_t v) {
    if (bigEndian)
      Append(b, {uint8_t(v >> 8), uint8_t(v)});
    else
      Append(b, {uint8_t(v), uint8_t(v >> 8)});
  };
  // The halves swap along with the bytes inside them: 8 is written 00 00 00 08 big-endian and 08
  // 00 00 00 little-endian.
  auto p32 = [&](uint32_t v) {
    if (bigEndian) {
      p16(v >> 16);
      p16(v & 0xFFFF);
    } else {
      p16(v & 0xFFFF);
      p16(v >> 16);
    }
  };
  if (bigEndian)
    Append(b, {'M', 'M'});
  else
    Append(b, {'I', 'I'});
  p16(42);
  // IFD0's offset counts from the byte-order mark, not from the start of the payload.
  p32(8);
  p16(2);  // two entries: a resolution unit first, then the orientation
  // An entry is tag, type, count and a four-byte value. Type 3 is a 16-bit number, which takes the
  // first two bytes of the value field in either byte order; the zero after it fills the rest.
  p16(0x0128);
  p16(3);
  p32(1);
  p16(2);
  p16(0);
  p16(0x0112);
  p16(3);
  p32(1);
  p16(uint32_t(orientation));
  p16(0);
  // A next-directory offset of zero ends the chain.
  p32(0);
  return b;
}

Bytes EncodeJpeg(const JpegRecipe& s) {
  // The recipe's pixels are read only here, so they must hold width * height values;
  // EncodeJpegRows takes colours from its function alone.
  return EncodeJpegRows(s, [&](int y, uint32_t* row) {
    std::copy(s.pixels.begin() + long(y) * s.width, s.pixels.begin() + long(y + 1) * s.width, row);
  });
}

Bytes EncodeJpegRows(const JpegRecipe& s, const RowFunction& rows) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error handler must be in place before the compressor is created, since creating it can
  // already report an error.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows this buffer itself; the pointer and size are final only after
  // jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(s.width);
  cinfo.image_height = JDIMENSION(s.height);
  const bool ink = s.colour == JpegColour::Cmyk || s.colour == JpegColour::Ycck;
  cinfo.input_components = s.colour == JpegColour::Grey ? 1 : ink ? 4 : 3;
  cinfo.in_color_space = s.colour == JpegColour::Grey ? JCS_GRAYSCALE : ink ? JCS_CMYK : JCS_RGB;
  // The defaults depend on the input colour space and overwrite the other settings, so the
  // recipe's choices must follow this call.
  jpeg_set_defaults(&cinfo);
  // The default for CMYK input is to store CMYK, so YCCK has to be asked for.
  if (s.colour == JpegColour::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  jpeg_set_quality(&cinfo, s.quality, TRUE);
  if (s.fullChroma)
    for (int c = 0; c < cinfo.num_components; ++c)
      cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  // The scan script is made for the colour space and component count, so these must be settled by
  // now.
  if (s.progressive) jpeg_simple_progression(&cinfo);
  if (s.optimizeCoding) cinfo.optimize_coding = TRUE;
  if (s.restartRows > 0) cinfo.restart_in_rows = s.restartRows;
  jpeg_start_compress(&cinfo, TRUE);
  // Markers go between the start of compression and the first scanline.
  if (s.orientation > 0) {
    Bytes exif = ExifPayload(s.orientation, s.bigEndianExif);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
  }
  std::vector<uint8_t> row(size_t(s.width) * cinfo.input_components);
  std::vector<uint32_t> pixels(size_t(s.width));
  while (cinfo.next_scanline < cinfo.image_height) {
    rows(int(cinfo.next_scanline), pixels.data());
    const uint32_t* src = pixels.data();
    for (int x = 0; x < s.width; ++x) {
      const uint32_t c = src[x];
      uint8_t* d = row.data() + size_t(x) * cinfo.input_components;
      if (s.colour == JpegColour::Grey) {
        // Grey takes the red channel alone, with no weighting, so the pixels should have equal
        // channels.
        d[0] = uint8_t(Red(c));
      } else if (ink) {
        // Inverted inks, as Adobe's software writes them: 255 is no ink.
        const int k = 255 - std::max({Red(c), Green(c), Blue(c)});
        // This is the largest channel. For 200, 100, 50: k is 55, denom 200, the inks 0, 127, 191,
        // and the stored bytes 255, 128, 64, 200. Black makes it zero, so the division is avoided
        // and only the black ink is used.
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
    JSAMPROW scanline[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, scanline, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The bytes are copied out before the buffer goes; jpeg_destroy_compress does not release it,
  // hence the free below.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

}  // namespace encoders
