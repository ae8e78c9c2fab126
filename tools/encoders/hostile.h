// Hostile pictures: small files that declare far more than they hold, each made from its
// recipe here rather than kept as a binary. The imaging tests expect each to decode or to be
// refused cheaply, and the bad-input benchmark times them.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "encoders.h"

namespace encoders {

// JPEG entropy-coded data: bits from the most significant down, a 0x00 after every 0xFF.
class JpegBits {
 public:
  explicit JpegBits(Bytes& out) : out_(out) {}
  void Put(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) {
      byte_ = uint8_t((byte_ << 1) | ((code >> i) & 1));
      if (++count_ == 8) Flush();
    }
  }
  // Pads the last byte with ones.
  void End() {
    while (count_ != 0) Put(1, 1);
  }

 private:
  void Flush() {
    out_.push_back(byte_);
    if (byte_ == 0xFF) out_.push_back(0);
    byte_ = 0;
    count_ = 0;
  }
  Bytes& out_;
  uint8_t byte_ = 0;
  int count_ = 0;
};

inline void PutMarker(Bytes& b, uint8_t marker, const Bytes& payload) {
  Append(b, {0xFF, marker, uint8_t((payload.size() + 2) >> 8), uint8_t(payload.size() + 2)});
  b.insert(b.end(), payload.begin(), payload.end());
}

// A flat mid-grey progressive JPEG written by hand: one DC scan (dcBits, 1 or 2, a block), then
// acScans spectral scans of coefficients 1 to 63, each only a few end-of-band runs. With
// markLast the last of them also gives the first block's coefficient 1 the value +1 (times
// 255, its quantiser), which shows as a ripple in the top-left block: so a decoder that
// stopped before that scan leaves the picture flat.
inline Bytes FlatProgressiveJpeg(int width, int height, int acScans, bool markLast, int dcBits = 1) {
  Bytes b = {0xFF, 0xD8};
  Bytes q = {0x00};
  for (int i = 0; i < 64; ++i) q.push_back(255);
  PutMarker(b, 0xDB, q);
  PutMarker(b, 0xC2, {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11, 0});
  // DC: the one symbol 0 (no difference), code 0 or 00.
  Bytes dc(1 + 16, 0);
  dc[size_t(dcBits)] = 1;
  dc.push_back(0x00);
  PutMarker(b, 0xC4, dc);
  // AC: symbol 0x01 (one coefficient of size 1) as code 000; the end-of-band runs EOB0 to
  // EOB14 (symbols 0x00 to 0xE0) as codes 00100 upwards.
  Bytes ac = {0x10, 0, 0, 1, 0, 15};
  ac.resize(1 + 16, 0);
  ac.push_back(0x01);
  for (int r = 0; r <= 14; ++r) ac.push_back(uint8_t(r << 4));
  PutMarker(b, 0xC4, ac);
  auto eobCode = [](int r) { return uint32_t(4 + r); };

  const uint64_t blocks = uint64_t((width + 7) / 8) * uint64_t((height + 7) / 8);
  PutMarker(b, 0xDA, {1, 1, 0x00, 0, 0, 0x00});
  {
    JpegBits bits(b);
    for (uint64_t i = 0; i < blocks; ++i) bits.Put(0, dcBits);
    bits.End();
  }
  for (int scan = 0; scan < acScans; ++scan) {
    PutMarker(b, 0xDA, {1, 1, 0x00, 1, 63, 0x00});
    JpegBits bits(b);
    uint64_t left = blocks;
    if (markLast && scan == acScans - 1) {
      bits.Put(0, 3);           // coefficient 1, size 1
      bits.Put(1, 1);           // +1
      bits.Put(eobCode(0), 5);  // and the rest of the block is zero
      --left;
    }
    while (left > 0) {
      const uint64_t run = std::min<uint64_t>(left, 32767);
      int r = 0;
      while ((uint64_t(2) << r) <= run) ++r;
      bits.Put(eobCode(r), 5);
      if (r > 0) bits.Put(uint32_t(run - (uint64_t(1) << r)), r);
      left -= run;
    }
    bits.End();
  }
  Append(b, {0xFF, 0xD9});
  return b;
}

// A flat four-component (CMYK) JPEG written by hand, either progressive (one interleaved DC
// scan, then one scan of coefficients 1 to 63 for each component, all end-of-band runs) or
// sequential with each component in a scan of its own. Either way libjpeg must hold every
// component's coefficients before the first row: 512 bytes for each 8 x 8 of the picture,
// while the file holds about a bit for each block.
inline Bytes FlatCmykJpeg(int width, int height, bool progressive) {
  Bytes b = {0xFF, 0xD8};
  Bytes q = {0x00};
  for (int i = 0; i < 64; ++i) q.push_back(16);
  PutMarker(b, 0xDB, q);
  Bytes frame = {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 4};
  for (uint8_t c = 1; c <= 4; ++c) Append(frame, {c, 0x11, 0});
  PutMarker(b, progressive ? 0xC2 : 0xC0, frame);
  // DC: the one symbol 0 (no difference) as code 0. AC: end of block as code 0 in a
  // sequential scan; a progressive scan's end-of-band runs EOB0 to EOB14 as codes 00100 up.
  Bytes dc(1 + 16, 0);
  dc[1] = 1;
  dc.push_back(0x00);
  PutMarker(b, 0xC4, dc);
  Bytes ac = {0x10};
  ac.resize(1 + 16, 0);
  if (progressive) {
    ac[3] = 1, ac[5] = 15;
    ac.push_back(0x01);
    for (int r = 0; r <= 14; ++r) ac.push_back(uint8_t(r << 4));
  } else {
    ac[1] = 1;
    ac.push_back(0x00);
  }
  PutMarker(b, 0xC4, ac);
  const uint64_t blocks = uint64_t((width + 7) / 8) * uint64_t((height + 7) / 8);
  if (progressive) {
    PutMarker(b, 0xDA, {4, 1, 0x00, 2, 0x00, 3, 0x00, 4, 0x00, 0, 0, 0x00});
    JpegBits bits(b);
    for (uint64_t i = 0; i < 4 * blocks; ++i) bits.Put(0, 1);
    bits.End();
  }
  for (uint8_t c = 1; c <= 4; ++c) {
    PutMarker(b, 0xDA, {1, c, 0x00, uint8_t(progressive ? 1 : 0), 63, 0x00});
    JpegBits bits(b);
    if (progressive) {
      for (uint64_t left = blocks; left > 0;) {
        const uint64_t run = std::min<uint64_t>(left, 32767);
        int r = 0;
        while ((uint64_t(2) << r) <= run) ++r;
        bits.Put(uint32_t(4 + r), 5);
        if (r > 0) bits.Put(uint32_t(run - (uint64_t(1) << r)), r);
        left -= run;
      }
    } else {
      for (uint64_t i = 0; i < blocks; ++i) bits.Put(0, 2);  // no DC difference, end of block
    }
    bits.End();
  }
  Append(b, {0xFF, 0xD9});
  return b;
}

// The flattest RLE8 a writer makes: every row runs of 255 pixels of one index.
inline Bytes FlatRle8(int width, int height) {
  BmpRecipe s;
  s.width = width;
  s.height = height;
  s.bitCount = 8;
  s.compression = 1;
  s.palette = {Rgb(200, 10, 10), Rgb(10, 200, 10)};
  for (int y = 0; y < height; ++y) {
    for (int left = width; left > 0; left -= 255) Append(s.rle, {uint8_t(std::min(left, 255)), 1});
    Append(s.rle, {0, 0});
  }
  Append(s.rle, {0, 1});
  return EncodeBmp(s);
}

struct HostileFile {
  std::string name;
  std::string what;
  Bytes bytes;
};

// A 122-byte RLE4 bitmap that declares 16384 x 4096 and ends its data after one run.
inline Bytes RleBombBmp() {
  BmpRecipe s;
  s.width = 16384;
  s.height = 4096;
  s.bitCount = 4;
  s.compression = 2;
  for (int i = 0; i < 16; ++i) s.palette.push_back(Rgb(i * 17, 255 - i * 17, 128));
  s.rle = {4, 0x12, 0, 1};  // four pixels, then the end of the bitmap
  return EncodeBmp(s);
}

// A 24-bit 16384 x 4096 bitmap whose data stops after its first row (49 KB).
inline Bytes OneRowBmp() {
  BmpRecipe s;
  s.width = 16384;
  s.height = 1;
  s.pixels.assign(16384, Rgb(10, 200, 30));
  Bytes b = EncodeBmp(s);
  Set32(b, 22, 4096);
  return b;
}

// A GIF with a full colour table, a 1 x 1 frame and a 16384 x 4096 logical screen (797
// bytes).
inline Bytes TinyFrameGif() {
  GifRecipe s;
  s.screenWidth = 16384;
  s.screenHeight = 4096;
  s.width = s.height = 1;
  for (int i = 0; i < 256; ++i) s.palette.push_back(Rgb(i, 255 - i, i / 2));
  s.indices = {7};
  return EncodeGif(s);
}

// A photograph's data (about 155 KB) under a frame header that claims 16000 x 4000.
inline Bytes ClaimingJpeg() {
  JpegRecipe s;
  s.width = 640;
  s.height = 480;
  s.pixels = PhotoLike(640, 480, 777);
  s.quality = 95;
  s.fullChroma = true;
  Bytes b = EncodeJpeg(s);
  for (size_t i = 0; i + 9 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      const uint8_t size[4] = {uint8_t(4000 >> 8), uint8_t(4000 & 0xFF), uint8_t(16000 >> 8), uint8_t(16000 & 0xFF)};
      std::memcpy(&b[i + 5], size, 4);
      break;
    }
  }
  return b;
}

// The PNG checksum of a chunk's type and data.
inline uint32_t PngCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// Appends a PNG chunk: its length, type, data and checksum.
inline void PutPngChunk(Bytes& b, const char* type, const Bytes& data) {
  const uint32_t length = uint32_t(data.size());
  Append(b, {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
  const size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  const uint32_t crc = PngCrc(b.data() + start, b.size() - start);
  Append(b, {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
}

// ---- Large chunks -------------------------------------------------------------------------
// A small picture (40 x 30) behind one large piece of data that it does not need: what a
// decoder must read or skip through without making a pixel. The fuzz targets start from one
// of each, and the tests see that they decode and that such a decode can be given up while
// it reads.

inline std::vector<uint32_t> SmallPicture() {
  std::vector<uint32_t> px(40 * 30);
  for (int i = 0; i < 40 * 30; ++i) px[size_t(i)] = Rgb((i * 7) % 256, (i / 40) * 8, 200 - (i % 40) * 5);
  return px;
}

// A PNG with a chunk of `type` holding `bytes` of text (a keyword, then letters) before its
// image data.
inline Bytes PngWithChunk(const char* type, size_t bytes) {
  const Bytes small = EncodePng(40, 30, SmallPicture(), false);
  Bytes data(bytes, 'a');
  if (bytes >= 8) std::memcpy(data.data(), "Comment", 8);
  const size_t idat = 8 + 25;  // the signature and the header chunk
  Bytes b(small.begin(), small.begin() + long(idat));
  PutPngChunk(b, type, data);
  b.insert(b.end(), small.begin() + long(idat), small.end());
  return b;
}

// A JPEG whose frame follows `markers` APP1 markers of 65533 bytes each (the largest a
// marker holds). With exifFirst the first is an EXIF block turning the picture a quarter,
// its IFD0 near the marker's end; the others are not EXIF.
inline Bytes JpegWithApp1s(size_t markers, bool exifFirst = false) {
  JpegRecipe s;
  s.width = 40;
  s.height = 30;
  s.pixels = SmallPicture();
  const Bytes small = EncodeJpeg(s);
  Bytes b(small.begin(), small.begin() + 2);
  const Bytes payload(65533, 0x5A);
  for (size_t i = 0; i < markers; ++i) {
    if (i > 0 || !exifFirst) {
      PutMarker(b, 0xE1, payload);
      continue;
    }
    Bytes exif = ExifPayload(6, false);
    const Bytes entries(exif.begin() + 14, exif.end());
    const uint32_t ifd = 65000;  // counted from the TIFF header, 6 bytes in
    Set32(exif, 10, ifd);
    exif.resize(6 + ifd, 0);
    exif.insert(exif.end(), entries.begin(), entries.end());
    exif.resize(65533, 0);
    PutMarker(b, 0xE1, exif);
  }
  b.insert(b.end(), small.begin() + 2, small.end());
  return b;
}

// A GIF with a comment extension of `bytes` (in blocks of 255) before its frame.
inline Bytes GifWithComment(size_t bytes) {
  GifRecipe s;
  s.screenWidth = s.width = 40;
  s.screenHeight = s.height = 30;
  for (int i = 0; i < 16; ++i) s.palette.push_back(Rgb(i * 16, 255 - i * 16, 90));
  for (int i = 0; i < 40 * 30; ++i) s.indices.push_back(uint8_t((i * 3 + i / 40) % 16));
  const Bytes small = EncodeGif(s);
  const size_t frame = 13 + 3 * s.palette.size();  // after the screen and its colour table
  Bytes b(small.begin(), small.begin() + long(frame));
  Append(b, {0x21, 0xFE});
  for (size_t left = bytes; left > 0;) {
    const size_t n = std::min<size_t>(left, 255);
    b.push_back(uint8_t(n));
    b.insert(b.end(), n, uint8_t('c'));
    left -= n;
  }
  b.push_back(0);
  b.insert(b.end(), small.begin() + long(frame), small.end());
  return b;
}

// A 24-bit BMP whose pixels lie `bytes` past its header, as its pixel offset says.
inline Bytes BmpWithGap(size_t bytes) {
  BmpRecipe s;
  s.width = 40;
  s.height = 30;
  s.pixels = SmallPicture();
  Bytes b = EncodeBmp(s);
  const size_t pixels = 14 + 40;
  Set32(b, 10, uint32_t(pixels + bytes));
  b.insert(b.begin() + long(pixels), bytes, 0);
  return b;
}

// The fuzz targets' large-chunk seeds, one for each decoder: inputs far longer than the ones
// libFuzzer makes up, whose bulk is one piece of data the picture does not need, so that the
// paths through such data (a PNG chunk skipped across many reads, APP1 markers passed over,
// a long comment, a gap before the pixels) are fuzzed too. They are made at build time.
struct Seed {
  std::string target;
  std::string name;
  Bytes bytes;
};
inline std::vector<Seed> LargeChunkSeeds() {
  const size_t bulk = size_t(300) << 10;  // more than the PNG reader's pieces
  return {
      {"fuzz_bmp", "gap.bmp", BmpWithGap(bulk)},
      {"fuzz_gif", "comment.gif", GifWithComment(bulk)},
      {"fuzz_jpeg", "app1s.jpg", JpegWithApp1s(5, true)},
      {"fuzz_png", "large-chunk.png", PngWithChunk("quIt", bulk)},
  };
}

// The files of the bad-input table, as the hardening work measured them.
// An interlaced 5 x 4 PNG whose header claims 8192 x 8192, its checksum made right: the
// pixels it declares would take 256 MiB (an interlaced picture starts as fill, so all of
// it is touched), its data holds twenty.
inline Bytes ClaimingPng() {
  PngRecipe s;
  s.width = 5;
  s.height = 4;
  s.colour = PngColour::Rgb;
  s.interlace = true;
  for (int i = 0; i < 5 * 4 * 3; ++i) s.samples.push_back(uint16_t((i * 41 + 7) % 256));
  Bytes b = EncodePng(s);
  const uint32_t side = 8192;
  for (size_t at : {size_t(16), size_t(20)})
    for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(side >> (24 - 8 * k));
  const uint32_t crc = PngCrc(b.data() + 12, 17);
  for (int k = 0; k < 4; ++k) b[29 + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
  return b;
}

inline std::vector<HostileFile> HostileFiles() {
  return {
      {"rle4-bomb.bmp", "RLE4 BMP declaring 16384 x 4096, one run, then the end of the bitmap", RleBombBmp()},
      {"one-row.bmp", "24-bit BMP declaring 16384 x 4096, one real row", OneRowBmp()},
      {"tiny-frame.gif", "GIF, a 1 x 1 frame on a 16384 x 4096 logical screen", TinyFrameGif()},
      {"scan-bomb.jpg", "progressive grey JPEG, 16384 x 4096, 499 scans", FlatProgressiveJpeg(16384, 4096, 498, false)},
      {"claims-16000x4000.jpg", "a 640 x 480 photograph's JPEG whose header claims 16000 x 4000", ClaimingJpeg()},
      {"claims-8192x8192.png", "an interlaced 5 x 4 PNG whose header claims 8192 x 8192", ClaimingPng()},
  };
}

}  // namespace encoders
