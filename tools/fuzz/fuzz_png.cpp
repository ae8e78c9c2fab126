// Fuzzes the decompression call with png data (the corpus holds png files).
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Decompress(data, size);
  return 0;
}
