// Picture files made on the fly for the game's tests, and colours named for a failure message.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "handheld/handheld.h"

namespace testsupport {

// A 24-bit bottom-up Windows bitmap file of width x height with the given pixels.
std::vector<uint8_t> MakeBmp(int width, int height, const std::function<COLORREF(int x, int y)>& pixel);

// A photograph-sized picture of four quadrants (top left, top right, bottom left, bottom
// right) in the format that path's extension names: .png, .gif, .bmp, or .jpg
// (progressive), made unless a file is at path already. Each quadrant is its colour from an
// eighth to seven eighths of its sides; a PNG's, GIF's or JPEG's is textured outside that,
// so that the file is about as large as a photograph of its size (a flat one would be a few
// kilobytes, which the decoders refuse for what it would cost to decode). Test processes that ask for it at
// the same time (a folder of them kept for a whole build) wait while one of them makes it,
// under another name renamed into place, so that none finds a part of a file.
void MakeQuadrantPicture(const std::string& path, int width, int height, const std::array<COLORREF, 4>& quadrants);

// "RGB(r, g, b)".
std::string Rgb(COLORREF c);

}  // namespace testsupport
