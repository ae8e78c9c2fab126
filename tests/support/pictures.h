// Picture files made on the fly for the game's tests, and colours named for a failure message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "handheld/handheld.h"

namespace testsupport {

// A 24-bit bottom-up Windows bitmap file of width x height with the given pixels.
std::vector<uint8_t> MakeBmp(int width, int height, const std::function<COLORREF(int x, int y)>& pixel);

// "RGB(r, g, b)".
std::string Rgb(COLORREF c);

}  // namespace testsupport
