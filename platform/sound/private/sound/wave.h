// RIFF WAVE images, as WAVE resources hold them. The bytes are untrusted: every size in them
// is checked against the image before it is used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/device.h"

namespace handheld::sound {

// Reads a RIFF WAVE image of `bytes` bytes: a "fmt " chunk of uncompressed PCM (8 or 16
// bits, one or two channels) and a "data" chunk, with any other chunks skipped and odd
// chunk sizes padded to even. False for anything else, for a chunk that reaches past the
// image or the RIFF size, and for a format whose numbers disagree. On success `out.data`
// points into the image at whole frames.
bool ParseWave(const uint8_t* image, size_t bytes, WaveSound& out);

}  // namespace handheld::sound
