// Writes the fuzz seed corpus: small files of every format and variant the decoders read.
//   imagegen DIR             writes DIR/fuzz_bmp, DIR/fuzz_gif, DIR/fuzz_jpeg, DIR/fuzz_png and
//                            DIR/fuzz_ico
//   imagegen --hostile DIR   writes the hostile pictures of the bad-input table into DIR
//   imagegen --large DIR     writes the fuzz targets' large-chunk seeds into DIR/fuzz_bmp,
//                            DIR/fuzz_gif, DIR/fuzz_jpeg and DIR/fuzz_png (the build does)
//   imagegen --probe DIR     writes the hardening probe's pictures into DIR (about 720 MB)
// The files are deterministic, so running it again changes nothing.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "encoders.h"
#include "hostile.h"
#include "probe.h"

using namespace encoders;

namespace {

// Each channel steps by an odd number modulo 256, so it repeats only after 256 pixels and no two
// pixels of a small picture are alike: the first is (20, 90, 160), the second (57, 143, 231). A
// decoder that mixes up rows, columns or channels gives a visibly different picture.
std::vector<uint32_t> Distinct(int width, int height) {
  std::vector<uint32_t> px(size_t(width) * height);
  for (int i = 0; i < width * height; ++i)
    px[size_t(i)] = Rgb((20 + 37 * i) % 256, (90 + 53 * i) % 256, (160 + 71 * i) % 256);
  return px;
}

// Opening with "wb" empties an existing file, so a second run replaces it. False means that the
// open, the write or the close failed.
bool Write(const std::string& path, const Bytes& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose stands first in the condition so that the stream is closed after a short write too. Its
  // result counts because buffered bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

// At 9 pixels wide, rows of 1, 4, 8, 16 and 24 bits a pixel miss the 4-byte boundary BMP demands:
// 24 bits gives 27 bytes and one of padding. Up to 8 bits the picture is a palette with indices,
// above that plain pixels.
BmpRecipe Bmp(int bitCount, uint32_t compression = 0, uint32_t headerSize = 40, bool topDown = false) {
  BmpRecipe s;
  s.width = 9;
  s.height = 5;
  s.bitCount = bitCount;
  s.compression = compression;
  s.headerSize = headerSize;
  s.topDown = topDown;
  if (bitCount <= 8) {
    const int colours = 1 << bitCount;
    // Dividing by the number of colours stops the ramp short of full: with 16 colours red runs
    // from 0 to 239.
    for (int i = 0; i < colours; ++i)
      s.palette.push_back(Rgb(i * 255 / colours, 255 - i * 255 / colours, (i * 77) % 256));
    // The modulo keeps the index inside the palette. The literal 9 is the width, so i / 9 is the
    // row, and the two must change together. With 16 colours pixel 10 gets (70 + 1) % 16 = 7.
    for (int i = 0; i < s.width * s.height; ++i) s.indices.push_back(uint8_t((i * 7 + i / 9) % colours));
  } else {
    s.pixels = Distinct(s.width, s.height);
  }
  // Compression 3 is BMP's bit-field layout, which needs channel masks: 5, 6 and 5 bits at 16 bits
  // a pixel, otherwise 8 each.
  if (compression == 3) {
    if (bitCount == 16)
      s.masks[0] = 0xF800, s.masks[1] = 0x07E0, s.masks[2] = 0x001F;
    else
      s.masks[0] = 0xFF0000, s.masks[1] = 0xFF00, s.masks[2] = 0xFF;
  }
  return s;
}

// The frame fills the whole screen; a caller that wants a margin enlarges the screen afterwards.
// Callers pass powers of two, the sizes a GIF colour table can have.
GifRecipe Gif(int colours) {
  GifRecipe s;
  s.screenWidth = s.width = 10;
  s.screenHeight = s.height = 9;
  for (int i = 0; i < colours; ++i)
    s.palette.push_back(Rgb(i * 255 / colours, (i * 91) % 256, 255 - i * 255 / colours));
  for (int i = 0; i < s.width * s.height; ++i) s.indices.push_back(uint8_t((i * 5 + i / 10) % colours));
  return s;
}

// Samples over the depth's whole range, one for each channel of each pixel.
PngRecipe Png(PngColour colour, int depth, bool interlace = false) {
  PngRecipe s;
  s.width = 11;
  s.height = 9;
  s.colour = colour;
  s.bitDepth = depth;
  s.interlace = interlace;
  const uint32_t top = (1u << depth) - 1;
  if (colour == PngColour::Palette) {
    // Depth 2 gives 4 entries and depth 8 stops at 20, fewer than its samples could address. The
    // samples are taken modulo this count, so none points past the palette.
    const int entries = int(std::min<uint32_t>(top + 1, 20));
    for (int i = 0; i < entries; ++i)
      s.palette.push_back(Rgb((30 + 41 * i) % 256, (200 + 17 * i) % 256, (9 * i) % 256));
    for (int i = 0; i < s.width * s.height; ++i) s.samples.push_back(uint16_t((i * 7 + i / 11) % entries));
    return s;
  }
  const int channels = PngChannels(colour);
  // The multiplier is odd and top + 1 is a power of two, so top + 1 samples in a row take each
  // value once. The 297 samples of an 8-bit RGB picture thus cover all 256 values.
  for (int i = 0; i < s.width * s.height * channels; ++i)
    s.samples.push_back(uint16_t((uint64_t(i) * 2654435761u) % (top + 1)));
  return s;
}

// Neither 20 nor 14 is a multiple of 8, so the last block column and row are only partly covered
// by the picture.
JpegRecipe Jpeg(JpegColour colour = JpegColour::Rgb) {
  JpegRecipe s;
  s.width = 20;
  s.height = 14;
  s.pixels = PhotoLike(20, 14);
  s.quality = 80;
  s.colour = colour;
  return s;
}

}  // namespace

// Returns 0 when everything was written, 1 when some file failed and 2 for wrong usage.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--hostile") {
    const std::string dir = argv[2];
    // The result is ignored because the folder may exist from an earlier run; if it really could
    // not be made, the writes below fail. Only the last path component is created.
    mkdir(dir.c_str(), 0755);
    bool ok = true;
    // Write stands before ok, so the remaining files are still tried after one has failed.
    for (const HostileFile& f : HostileFiles()) ok = Write(dir + "/" + f.name, f.bytes) && ok;
    if (!ok) std::fprintf(stderr, "imagegen: could not write into %s\n", dir.c_str());
    return ok ? 0 : 1;
  }
  if (argc == 3 && std::string(argv[1]) == "--large") {
    const std::string dir = argv[2];
    mkdir(dir.c_str(), 0755);
    bool ok = true;
    for (const Seed& seed : LargeChunkSeeds()) {
      // Seeds that share a target repeat this call, which then fails harmlessly.
      mkdir((dir + "/" + seed.target).c_str(), 0755);
      ok = Write(dir + "/" + seed.target + "/" + seed.name, seed.bytes) && ok;
    }
    if (!ok) std::fprintf(stderr, "imagegen: could not write into %s\n", dir.c_str());
    return ok ? 0 : 1;
  }
  if (argc == 3 && std::string(argv[1]) == "--probe") {
    const std::string dir = argv[2];
    mkdir(dir.c_str(), 0755);
    bool ok = true;
    for (const ProbeFile& f : ProbeFiles()) {
      // The picture is produced straight into the open file, so it need not be held in memory
      // first.
      FILE* out = std::fopen((dir + "/" + f.name).c_str(), "wb");
      const bool written = out != nullptr && f.write(out);
      // The null test guards fclose, and fclose comes before written so that the file is closed
      // even when its writer failed.
      ok = out != nullptr && std::fclose(out) == 0 && written && ok;
    }
    if (!ok) std::fprintf(stderr, "imagegen: could not write into %s\n", dir.c_str());
    return ok ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: imagegen DIR | imagegen --hostile DIR | imagegen --large DIR | imagegen --probe DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // The empty name comes first: it makes DIR itself, which the subfolders need.
  for (const char* sub : {"", "/fuzz_bmp", "/fuzz_gif", "/fuzz_jpeg", "/fuzz_png", "/fuzz_ico"})
    mkdir((dir + sub).c_str(), 0755);
  bool ok = true;
  auto put = [&](const std::string& name, const Bytes& data) { ok = Write(dir + "/" + name, data) && ok; };

  put("fuzz_bmp/rgb24.bmp", EncodeBmp(Bmp(24)));
  put("fuzz_bmp/rgb24-topdown.bmp", EncodeBmp(Bmp(24, 0, 40, true)));
  put("fuzz_bmp/rgb32.bmp", EncodeBmp(Bmp(32)));
  put("fuzz_bmp/rgb16.bmp", EncodeBmp(Bmp(16)));
  put("fuzz_bmp/bitfields16.bmp", EncodeBmp(Bmp(16, 3)));
  put("fuzz_bmp/bitfields32-v5.bmp", EncodeBmp(Bmp(32, 3, 124)));
  put("fuzz_bmp/pal1.bmp", EncodeBmp(Bmp(1)));
  put("fuzz_bmp/pal4.bmp", EncodeBmp(Bmp(4)));
  put("fuzz_bmp/pal8.bmp", EncodeBmp(Bmp(8)));
  put("fuzz_bmp/os2-pal8.bmp", EncodeBmp(Bmp(8, 0, 12)));
  put("fuzz_bmp/os2v2-rgb24.bmp", EncodeBmp(Bmp(24, 0, 64)));
  // Compression 1 and 2 are BMP's run-length forms for 8 and 4 bits. Bmp prepares no runs, so the
  // encoded bytes are given by hand.
  BmpRecipe rle8 = Bmp(8, 1);
  rle8.rle = {3, 1, 0, 3, 5, 6, 7, 0, 0, 0, 2, 1, 1, 9, 2, 0, 0, 4, 1, 2, 3, 4, 0, 0, 0, 1};
  put("fuzz_bmp/rle8.bmp", EncodeBmp(rle8));
  BmpRecipe rle4 = Bmp(4, 2);
  rle4.rle = {9, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 0, 2, 0, 2, 2, 0xAB, 0, 1};
  put("fuzz_bmp/rle4.bmp", EncodeBmp(rle4));

  put("fuzz_gif/global89a.gif", EncodeGif(Gif(16)));
  GifRecipe v87 = Gif(4);
  v87.gif89 = false;
  put("fuzz_gif/v87a.gif", EncodeGif(v87));
  GifRecipe interlaced = Gif(8);
  interlaced.interlace = true;
  put("fuzz_gif/interlaced.gif", EncodeGif(interlaced));
  GifRecipe local = Gif(32);
  local.localPalette = true;
  local.transparentIndex = 3;
  put("fuzz_gif/local-transparent.gif", EncodeGif(local));
  // The 10 by 9 frame at (3, 2) ends at column 13 and row 11 of a 16 by 12 screen, which leaves
  // uncovered screen on all four sides.
  GifRecipe offset = Gif(2);
  offset.screenWidth = 16;
  offset.screenHeight = 12;
  offset.left = 3;
  offset.top = 2;
  offset.secondFrame = true;
  put("fuzz_gif/offset-two-frames.gif", EncodeGif(offset));

  put("fuzz_jpeg/baseline.jpg", EncodeJpeg(Jpeg()));
  JpegRecipe sub = Jpeg();
  sub.fullChroma = false;
  sub.restartRows = 1;
  put("fuzz_jpeg/subsampled-restart.jpg", EncodeJpeg(sub));
  JpegRecipe progressive = Jpeg();
  progressive.progressive = true;
  put("fuzz_jpeg/progressive.jpg", EncodeJpeg(progressive));
  put("fuzz_jpeg/grey.jpg", EncodeJpeg(Jpeg(JpegColour::Grey)));
  put("fuzz_jpeg/cmyk.jpg", EncodeJpeg(Jpeg(JpegColour::Cmyk)));
  JpegRecipe ycck = Jpeg(JpegColour::Ycck);
  ycck.progressive = true;
  put("fuzz_jpeg/ycck-progressive.jpg", EncodeJpeg(ycck));
  // Exif orientation 6 asks for a quarter turn, so the 20 by 14 picture is shown as 14 by 20.
  JpegRecipe exif = Jpeg();
  exif.orientation = 6;
  exif.bigEndianExif = true;
  put("fuzz_jpeg/exif6.jpg", EncodeJpeg(exif));

  put("fuzz_png/rgb8.png", EncodePng(Png(PngColour::Rgb, 8)));
  put("fuzz_png/rgba16-interlaced.png", EncodePng(Png(PngColour::Rgba, 16, true)));
  put("fuzz_png/grey1.png", EncodePng(Png(PngColour::Grey, 1)));
  put("fuzz_png/grey-alpha8.png", EncodePng(Png(PngColour::GreyAlpha, 8)));
  // At depth 4 the samples simply count 0 to 15 and start again, so the key 5 is hit at samples 5,
  // 21, 37 and so on.
  PngRecipe keyedGrey = Png(PngColour::Grey, 4, true);
  keyedGrey.keyGrey = 5;
  put("fuzz_png/grey4-key-interlaced.png", EncodePng(keyedGrey));
  PngRecipe palette = Png(PngColour::Palette, 8);
  // Four alpha values for 20 palette entries: PNG treats the entries beyond the list as opaque.
  palette.paletteAlpha = {0, 90, 255, 180};
  put("fuzz_png/palette8-transparent.png", EncodePng(palette));
  put("fuzz_png/palette2.png", EncodePng(Png(PngColour::Palette, 2)));

  IcoEntry dib{16, 16, {}, false, true};
  IcoEntry masked{8, 8, {}, false, false};
  IcoEntry png{12, 12, {}, true, true};
  // The loop goes through pointers to fill the originals, and must run before EncodeIco's list
  // copies them. Every third pixel gets alpha 0, the others 255. The product wraps at 32 bits and
  // the shift leaves 24, so colour never spills into alpha: pixel 1 is 0xFF9E3779.
  for (IcoEntry* e : {&dib, &masked, &png})
    for (int i = 0; i < e->width * e->height; ++i)
      e->argb.push_back((uint32_t(i % 3 == 0 ? 0 : 255) << 24) | uint32_t(i * 2654435761u >> 8));
  put("fuzz_ico/three.ico", EncodeIco({dib, masked, png}));

  if (!ok) {
    std::fprintf(stderr, "imagegen: could not write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
