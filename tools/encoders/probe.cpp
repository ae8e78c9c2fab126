// The probe's pictures, each made from its recipe as it is written.
#include "probe.h"

#include <gif_lib.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "hostile.h"

namespace encoders {
namespace {

// A short write counts as failure. Recipes built whole in memory reach this in one call, while
// App1Flood calls it once per marker, so its output never has to exist in memory.
bool Put(FILE* f, const Bytes& b) { return std::fwrite(b.data(), 1, b.size(), f) == b.size(); }

Bytes Deflated(const Bytes& data) {
  // compressBound gives the worst-case packed size, so the buffer cannot be too small. compress2
  // then overwrites size with the bytes really used, and the resize below cuts the rest off.
  uLongf size = compressBound(uLong(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), uLong(data.size()), 9) != Z_OK) throw std::runtime_error("zlib");
  out.resize(size);
  return out;
}

// A small photograph-like PNG with `chunks` before its image data.
Bytes PngWith(const std::vector<std::pair<const char*, Bytes>>& chunks) {
  const Bytes small = EncodePng(64, 64, PhotoLike(64, 64), false);
  // A header chunk takes 25 bytes: 4 of length, 4 of type, 13 of data and 4 of checksum. Cutting
  // at byte 33 keeps IHDR first, as PNG demands, and puts the added chunks straight after it.
  const size_t idat = 8 + 25;  // the signature and the header chunk
  Bytes b(small.begin(), small.begin() + long(idat));
  for (const auto& [type, data] : chunks) PutPngChunk(b, type, data);
  b.insert(b.end(), small.begin() + long(idat), small.end());
  return b;
}

// The size counts the keyword too, so bytes must be at least 8.
Bytes Text(size_t bytes) {
  Bytes b(bytes, 'x');
  // Eight bytes, not seven: the string's closing zero is copied as well, and it separates the
  // keyword from the text in a tEXt chunk.
  std::memcpy(b.data(), "Comment", 8);
  return b;
}

// The output callback for EGifOpen: UserData is the pointer given there, here the Bytes being
// filled. giflib takes a returned count other than size as a failed write.
int WriteGif(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

// A small JPEG after `markers` APP1 markers of 65533 bytes, written as they are made.
bool App1Flood(FILE* f, size_t markers) {
  JpegRecipe s;
  s.width = 240;
  s.height = 268;
  s.pixels = PhotoLike(240, 268);
  const Bytes small = EncodeJpeg(s);
  Bytes marker;
  // With the length field's own two bytes, 65533 comes to 65535, the most a marker's 16-bit length
  // can hold.
  PutMarker(marker, 0xE1, Bytes(65533, 0x5A));
  // The first two bytes are the start-of-image marker, which must lead the file; the flood goes
  // between it and the rest of the picture.
  bool ok = Put(f, Bytes(small.begin(), small.begin() + 2));
  for (size_t i = 0; ok && i < markers; ++i) ok = Put(f, marker);
  return ok && Put(f, Bytes(small.begin() + 2, small.end()));
}

// The encoder asks for its rows through the callback, so pixels stays empty; 6000 x 4000 pixels of
// four bytes would otherwise take 96 MB.
Bytes Photo(int width, int height, bool progressive) {
  JpegRecipe s;
  s.width = width;
  s.height = height;
  s.quality = 90;
  s.fullChroma = false;  // 4:2:0, as cameras write
  s.progressive = progressive;
  return EncodeJpegRows(s, [&](int y, uint32_t* row) { PhotoLikeRow(width, height, y, 2024, row); });
}

}  // namespace

Bytes CompressedText(bool international, size_t inflated) {
  // Made once and shared by later calls. It bounds the argument: inflated must not exceed
  // 8,388,608, or the range copied below would run past the end.
  static const Bytes letters(size_t(8) << 20, 'x');
  Bytes b = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  // The four bytes for iTXt are the flag (1, compressed), the method (0, deflate) and two empty
  // strings, each just its closing zero. zTXt has only the method byte.
  if (international)
    Append(b, {1, 0, 0, 0});
  else
    b.push_back(0);
  const Bytes packed = Deflated(Bytes(letters.begin(), letters.begin() + long(inflated)));
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

Bytes FlatPng(int width, int height, int colourType, int depth) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  // PNG stores its numbers with the high byte first: 16384 becomes 00 00 40 00.
  for (uint32_t v : {uint32_t(width), uint32_t(height)})
    Append(header, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  Append(header, {uint8_t(depth), uint8_t(colourType), 0, 0, 0});
  PutPngChunk(b, "IHDR", header);
  const int channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
  // One filter byte, then the pixels rounded up to whole bytes: 16384 pixels of 1-bit grey take 1
  // + 2048 bytes, 8192 of 8-bit RGBA take 1 + 32768.
  Bytes row(1 + (size_t(width) * size_t(channels) * size_t(depth) + 7) / 8, 0x7F);
  row[0] = 0;  // no filter
  z_stream z{};
  deflateInit(&z, 9);
  Bytes data;
  Bytes out(size_t(1) << 16);
  // One pass more than there are rows: the last gives no input and asks zlib to finish, which
  // writes out what it still holds and ends the stream.
  for (int y = 0; y <= height; ++y) {
    z.next_in = y < height ? row.data() : nullptr;
    z.avail_in = y < height ? uInt(row.size()) : 0;
    const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
    // A completely filled buffer may mean that more output is waiting, so deflate is called again
    // until it leaves room.
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      deflate(&z, flush);
      data.insert(data.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  PutPngChunk(b, "IDAT", data);
  PutPngChunk(b, "IEND", {});
  return b;
}

Bytes FlatGif(int width, int height) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteGif, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen");
  GifColorType colours[2] = {{30, 144, 255}, {250, 250, 250}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(size_t(width), 0);
  for (int y = 0; ok && y < height; ++y) ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
  // The close stands before ok so that it runs even after a failed line; it also releases gif. The
  // map is freed before the throw for the same reason.
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  if (!ok) throw std::runtime_error("EGif");
  return out;
}

std::vector<ProbeFile> ProbeFiles() {
  // Defers the work: a picture is made when its write is called, not when the list is built. An
  // exception from make passes through write; false means only that the file could not be written.
  const auto bytes = [](std::function<Bytes()> make) { return [make](FILE* f) { return Put(f, make()); }; };
  const size_t eight = size_t(8) << 20;
  return {
      {"png-unknown-8mb.png", "PNG, 64 x 64, after one 8 MB unknown chunk", false, bytes([=] {
         return PngWith({{"quIt", Text(eight)}});
       })},
      {"png-text-8mb.png", "PNG, 64 x 64, after one 8 MB tEXt chunk", false, bytes([=] {
         return PngWith({{"tEXt", Text(eight)}});
       })},
      {"png-four-8mb.png", "PNG, 64 x 64, after two 8 MB unknown and two 8 MB tEXt chunks", false, bytes([=] {
         return PngWith({{"quIt", Text(eight)}, {"tEXt", Text(eight)}, {"quIt", Text(eight)}, {"tEXt", Text(eight)}});
       })},
      {"png-splt-8mb.png", "PNG, 64 x 64, after an 8 MB sPLT chunk", false, bytes([=] {
         Bytes splt = {'p', 0, 8};
         // After the name, its zero and the depth byte come entries of 6 bytes at depth 8.
         // Rounding down keeps them whole: 8,388,605 / 6 gives 1,398,100 entries, a chunk of
         // 8,388,603 bytes.
         splt.resize(3 + (eight - 3) / 6 * 6, 0x40);
         return PngWith({{"sPLT", splt}});
       })},
      {"png-ztxt-100.png", "PNG, 64 x 64, after 100 zTXt chunks of 8.24 MB deflated", false, bytes([] {
         const Bytes z = CompressedText(false, 8'240'000);
         return PngWith(std::vector<std::pair<const char*, Bytes>>(100, {"zTXt", z}));
       })},
      {"png-ztxt-1000.png", "PNG, 64 x 64, after 1,000 zTXt chunks of 8.1 MB deflated", false, bytes([] {
         const Bytes z = CompressedText(false, 8'100'000);
         // The text is deflated once and its packed bytes repeated; inflated, the thousand chunks
         // would come to 8.1 GB.
         return PngWith(std::vector<std::pair<const char*, Bytes>>(1000, {"zTXt", z}));
       })},
      {"png-itxt-200.png", "PNG, 64 x 64, after 200 iTXt chunks of 1.06 MB deflated", false, bytes([] {
         const Bytes z = CompressedText(true, 1'060'000);
         return PngWith(std::vector<std::pair<const char*, Bytes>>(200, {"iTXt", z}));
       })},
      {"png-grey1-16384x4096.png", "flat 1-bit grey PNG, 16384 x 4096", false,
       bytes([] { return FlatPng(16384, 4096, 0, 1); })},
      {"png-rgba-8192x8192.png", "flat RGBA PNG, 8192 x 8192", false, bytes([] { return FlatPng(8192, 8192, 6, 8); })},
      {"gif-16384x4096.gif", "flat GIF, 16384 x 4096", false, bytes([] { return FlatGif(16384, 4096); })},
      {"bmp-rle8-16384x4096.bmp", "flat RLE8 BMP, 16384 x 4096", false, bytes([] { return FlatRle8(16384, 4096); })},
      {"jpeg-cmyk-progressive-16384x4096.jpg", "flat progressive CMYK JPEG, 16384 x 4096", false,
       bytes([] { return FlatCmykJpeg(16384, 4096, true); })},
      {"jpeg-cmyk-multiscan-16384x4096.jpg", "flat CMYK JPEG, 16384 x 4096, a scan for each component", false,
       bytes([] { return FlatCmykJpeg(16384, 4096, false); })},
      {"jpeg-app1-524mb.jpg", "240 x 268 JPEG after 8,000 APP1 markers of 64 KB", false,
       [](FILE* f) { return App1Flood(f, 8000); }},
      {"photo-24mp-progressive.jpg", "photograph-like JPEG, 6000 x 4000, progressive, quality 90", true,
       bytes([] { return Photo(6000, 4000, true); })},
      {"photo-24mp-interlaced.png", "photograph-like PNG, 6000 x 4000, interlaced", true, bytes([] {
         // Rows come from the same call as in Photo, with the same size and number, so this PNG
         // and the progressive JPEG are made from the same picture.
         return EncodePngRows(6000, 4000, true, 6,
                              [](int y, uint32_t* row) { PhotoLikeRow(6000, 4000, y, 2024, row); });
       })},
      {"photo-50mp-baseline.jpg", "photograph-like JPEG, 8688 x 5792, baseline, quality 90", true,
       bytes([] { return Photo(8688, 5792, false); })},
  };
}

}  // namespace encoders
