// LoadStringW. The resource compiler (tools/rc) stores each string of a STRINGTABLE as its
// own RT_STRING resource whose integer name is the string's id; its data is the string's
// UTF-16 code units, little-endian, without a terminator (an empty string has size 0).
#include <cstring>

#include "handheld/resources.h"
#include "handheld/runtime.h"
#include "resources/table.h"

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR out, int maxCount) {
  if (out == nullptr || maxCount < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (id > 0xFFFF || !handheld::resources::FindResourceBytes(instance, MAKEINTRESOURCE(id), RT_STRING, data, size)) {
    if (maxCount > 0) out[0] = 0;
    if (id > 0xFFFF) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  size_t length = size / sizeof(WCHAR);
  if (maxCount == 0) {
    // The platform's read-only form: out receives a pointer to the string in place (not
    // terminated), and the result is its length.
    const WCHAR* text = reinterpret_cast<const WCHAR*>(data);
    std::memcpy(out, &text, sizeof text);
    return int(length);
  }
  size_t copied = length < size_t(maxCount - 1) ? length : size_t(maxCount - 1);
  if (copied > 0) std::memcpy(out, data, copied * sizeof(WCHAR));
  out[copied] = 0;
  return int(copied);
}
