// A picture's bytes held in memory, handed to DecompressImageIndirect as its reads ask for
// them; what the decoding benchmarks share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "handheld/handheld.h"

namespace bench {

struct MemorySource {
  const std::vector<uint8_t>* data;
  size_t pos = 0;

  // The record's pfnGetData, with the source as its lParam.
  static DWORD CALLBACK Read(LPSTR buffer, DWORD bufferMax, LPARAM lParam) {
    MemorySource* source = reinterpret_cast<MemorySource*>(lParam);
    const size_t n = std::min<size_t>(bufferMax, source->data->size() - source->pos);
    if (n > 0) std::memcpy(buffer, source->data->data() + source->pos, n);
    source->pos += n;
    return DWORD(n);
  }
};

inline void CALLBACK IgnoreProgress(IImageRender*, BOOL, LPARAM) {}

// The record the game's Picture fills: a 32-bit bitmap of at most 10000 x 10000 at 100 %,
// read from source through buffer.
inline DecompressImageInfo PictureRecord(BYTE* buffer, DWORD bufferMax, HBITMAP* bitmap, MemorySource* source) {
  DecompressImageInfo info{};
  info.dwSize = 60;
  info.pbBuffer = buffer;
  info.dwBufferMax = bufferMax;
  info.phBM = bitmap;
  info.iBitDepth = 32;
  info.lParam = reinterpret_cast<LPARAM>(source);
  info.iScale = 100;
  info.iMaxWidth = 10000;
  info.iMaxHeight = 10000;
  info.pfnGetData = MemorySource::Read;
  info.pfnImageProgress = IgnoreProgress;
  info.crTransparentOverride = 0xFFFFFFFF;
  return info;
}

}  // namespace bench
