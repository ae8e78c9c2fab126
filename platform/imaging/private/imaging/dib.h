// The device-independent bitmap reader that the BMP decoder and the icon decoder share.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/decoder.h"

namespace handheld::imaging {

struct DibOptions {
  // Bytes of the file already read before the info header (14 after a file header).
  uint64_t position = 0;
  // Where the pixels start, counted from the start of the file; 0 when they follow the
  // palette or masks directly (a packed DIB).
  uint64_t pixelOffset = 0;
  // An icon's DIB: its height counts the colour rows and the AND mask rows, and the mask
  // follows the colour rows.
  bool icon = false;
  // The smallest size the caller needs (0 x 0: the full size). Pixels without alpha, stored
  // or run-length coded, are then shrunk as they arrive (see BlockReducer).
  SIZE atLeast{0, 0};
};

// Reads the info header, palette or masks and pixels from source. With alpha non-null it
// also gives one alpha byte a pixel (255 = opaque): from a 32-bit DIB's fourth byte or alpha
// mask when any pixel uses it, else from an icon's AND mask, else all opaque.
bool DecodeDib(ByteSource& source, const DibOptions& options, DecodedImage& out, std::vector<uint8_t>* alpha);

}  // namespace handheld::imaging
