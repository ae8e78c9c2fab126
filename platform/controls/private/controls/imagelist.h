// Image lists as the rest of the platform sees them: the tree view asks a list for the
// size of its images.
#pragma once

#include "handheld/handheld.h"

namespace handheld::controls {

// The size of one image of a live list; false (and ERROR_INVALID_HANDLE) for anything else.
bool ImageListImageSize(HIMAGELIST list, int& width, int& height);

}  // namespace handheld::controls
