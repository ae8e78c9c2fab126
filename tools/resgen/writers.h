// File writers for the formats the game's resources and pictures come in: the images go
// through the tools' encoder library (tools/encoders), WAV is written here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace resgen {

struct PaletteEntry {
  uint8_t r, g, b;
  bool operator==(const PaletteEntry&) const = default;
};

// An indexed image: one palette index a pixel, top row first.
struct Indexed {
  int width = 0, height = 0;
  std::vector<uint8_t> index;
  std::vector<PaletteEntry> palette;
};

// The image's own colours as a palette when it has at most maxColours of them; empty
// result (no palette) otherwise.
bool ExactPalette(const Image8& img, int maxColours, Indexed& out);
// Median-cut palette of `colours` entries plus Floyd-Steinberg dithering.
Indexed Quantize(const Image8& img, int colours, bool dither);

// Each writer returns false (and prints why) when the file cannot be written.
bool WriteBmp24(const std::string& path, const Image8& img);
// 8 or 4 bits a pixel with the palette stored in full (2^bits entries).
bool WriteBmpIndexed(const std::string& path, const Indexed& img, int bitsPerPixel);
bool WriteJpeg(const std::string& path, const Image8& img, int quality);
bool WriteGif(const std::string& path, const Indexed& img);
bool WritePng(const std::string& path, const Image8& img);
std::vector<uint8_t> EncodePng(const Image8& img);
// RIFF/WAVE with one PCM chunk, 16-bit, mono.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate);
// A Windows icon file from RGBA images: below 256 pixels as 32-bit DIBs with an AND mask,
// 256 as an embedded PNG.
bool WriteIco(const std::string& path, const std::vector<Image8>& rgbaImages);

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace resgen
