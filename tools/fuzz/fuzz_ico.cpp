// Fuzzes the icon reader (DIB and PNG entries).
#include <vector>

#include "imaging/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<handheld::imaging::IconImage> icons;
  handheld::imaging::DecodeIcoMemory(data, size, icons);
  return 0;
}
