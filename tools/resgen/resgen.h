// The painters behind every generated file. Each returns pixels; main.cpp writes the files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "canvas.h"
#include "writers.h"

namespace resgen {

// WAVE 105: the click, `frames` samples at `sampleRate`.
std::vector<int16_t> MakeClick(int frames, int sampleRate);

// Icon 101 at one size, RGBA.
Image8 MakeAppIcon(int size);
// Bitmap 109 from the ASCII patterns: five 16 x 15 icons side by side on pure green.
bool MakeTreeIcons(const std::string& patternText, Indexed& out, std::string& error);

// Bitmaps 107 and 108: 160 x 20 on white, indexed.
Indexed MakeChooserCaption(const std::string& text);
// Bitmaps 114 to 118: 200 x 20 on orange.
Image8 MakeAboutCaption(const std::string& text, bool isTitle);
// Bitmap 111: 144 x 32 on white.
Image8 MakeLogo(const std::string& name);
// IMAGE 119: 240 x 268.
Canvas MakePromo();

// The standard pictures, by painter name; false for an unknown name.
bool PaintPicture(const std::string& painter, Canvas& canvas);

// A preview of a picture as the game deals it: stretched to 240 x 268, cut into 60 x 67
// tiles with the bottom-right one black, shuffled, with the tiles' shaded edges.
Image8 DealtBoard(const Image8& picture, uint64_t seed);
Image8 Zoom(const Image8& img, int factor);

}  // namespace resgen
