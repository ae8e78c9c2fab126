// Fuzzes the decompression call with gif data (the corpus holds gif files).
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Decompress(data, size);
  return 0;
}
