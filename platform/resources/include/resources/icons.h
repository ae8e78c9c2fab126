// Icons. The resource compiler stores an icon resource as the whole .ico file under
// RT_GROUP_ICON; LoadIconW checks its directory and keeps the bytes, and the pixels are
// decoded when someone asks for them (the desktop window's icon).
#pragma once

#include <cstdint>
#include <vector>

#include "handheld/types.h"

namespace handheld::resources {

// The image of an icon nearest to desiredSize pixels: the smallest whose sides are both
// at least desiredSize, else the largest. rgba is top-down 0xAARRGGBB. False for an
// invalid handle or an icon none of whose images decodes.
bool IconPixels(HICON icon, int desiredSize, int& width, int& height, std::vector<uint32_t>& rgba);

// True when data starts with a plausible icon directory (reserved 0, type 1, at least one
// entry, and room for every entry of the directory).
bool IsIconFile(const uint8_t* data, size_t size);

}  // namespace handheld::resources
