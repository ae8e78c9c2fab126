// Fuzzes the decompression call with BMP data, and the resource loader's BMP entry point
// with the same bytes (as a file or as a packed DIB).
#include "fuzz_common.h"
#include "imaging/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Decompress(data, size);
  handheld::imaging::DecodedImage image;
  handheld::imaging::DecodeBmpMemory(data, size, image);
  if (size > 14) handheld::imaging::DecodeBmpMemory(data + 14, size - 14, image);
  return 0;
}
