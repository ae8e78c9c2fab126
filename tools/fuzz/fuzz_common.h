// The fuzz targets' common step: the input decoded through DecompressImageIndirect with a
// reader over it, as the game's Picture reads a file. The last byte of the input picks the
// read size, so that the fuzzer also varies how the data is cut into chunks, and whether the
// extended record asks for a small least size, so that the decoders' reduced paths (JPEG's
// DCT scaling, BMP's block means) are fuzzed too. Any leaked
// platform object aborts, so that libFuzzer keeps the input.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "handheld/handheld.h"
#include "handheld/testing.h"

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
  static BYTE buffer[4096];
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  const DWORD bufferMax = last % 8 == 0 ? 1 : last % 8 == 1 ? 1024 : 1 + DWORD(last) * 16;
  Input in{data, size, 0};
  HBITMAP bitmap = nullptr;
  DecompressImageInfoEx info{};
  static_cast<DecompressImageInfo&>(info) = {
      60,  buffer, bufferMax, 0,    &bitmap, nullptr,   last % 3 == 0 ? 16 : 32, reinterpret_cast<LPARAM>(&in), nullptr,
      100, 10000,  10000,     Read, nullptr, 0xFFFFFFFF};
  if (last & 0x40) {
    info.dwSize = sizeof(DecompressImageInfoEx);
    info.iMinWidth = 1 + (last >> 3) % 4;
    info.iMinHeight = 1 + (last >> 4) % 4;
  }
  HRESULT hr = DecompressImageIndirect(&info);
  if ((hr == S_OK) != (bitmap != nullptr)) std::abort();
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (!(handheld::testing::CountObjects() == before)) std::abort();
}

}  // namespace fuzz
