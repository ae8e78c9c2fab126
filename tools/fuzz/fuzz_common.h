// The fuzz targets' common step: the input decoded through DecompressImageIndirect with a
// reader over it, as the game's Picture reads a file: through its work buffer, a read of
// kPictureWorkBufferBytes at a time, which the decoders gather into the pieces they work on
// (the tests cut the data every other way). The last byte of the input picks the depth and
// whether the extended record asks for a least size (the board's, the preview's, or a few
// pixels), so that the decoders' reduced paths are fuzzed too. Any leaked platform object
// aborts, so that libFuzzer keeps the input.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "handheld/handheld.h"
#include "handheld/testing.h"
#include "picture/picture.h"

namespace fuzz {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

inline DWORD CALLBACK Read(LPSTR buffer, DWORD bufferMax, LPARAM lParam) {
  Input* in = reinterpret_cast<Input*>(lParam);
  size_t n = in->size - in->pos < bufferMax ? in->size - in->pos : bufferMax;
  if (n > 0) std::memcpy(buffer, in->data + in->pos, n);
  in->pos += n;
  return DWORD(n);
}

inline void Decompress(const uint8_t* data, size_t size) {
  const handheld::testing::ObjectCounts before = handheld::testing::CountObjects();
  static BYTE buffer[kPictureWorkBufferBytes];
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  Input in{data, size, 0};
  HBITMAP bitmap = nullptr;
  DecompressImageInfoEx info{};
  static_cast<DecompressImageInfo&>(info) = {60,
                                             buffer,
                                             kPictureWorkBufferBytes,
                                             0,
                                             &bitmap,
                                             nullptr,
                                             last % 3 == 0 ? 16 : 32,
                                             reinterpret_cast<LPARAM>(&in),
                                             nullptr,
                                             100,
                                             10000,
                                             10000,
                                             Read,
                                             nullptr,
                                             0xFFFFFFFF};
  if (last & 0x40) {
    static const SIZE kNeeds[4] = {{240, 268}, {140, 140}, {1, 1}, {3, 2}};
    const SIZE need = kNeeds[(last >> 3) % 4];
    info.dwSize = sizeof(DecompressImageInfoEx);
    info.iMinWidth = need.cx;
    info.iMinHeight = need.cy;
  }
  HRESULT hr = DecompressImageIndirect(&info);
  if ((hr == S_OK) != (bitmap != nullptr)) std::abort();
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (!(handheld::testing::CountObjects() == before)) std::abort();
}

}  // namespace fuzz
