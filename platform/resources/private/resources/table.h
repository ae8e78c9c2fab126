// Lookups in a module's resource table, shared by the resource loaders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "handheld/program.h"
#include "handheld/types.h"

namespace handheld::resources {

// A resource name or type as the API takes it: an integer made with MAKEINTRESOURCE, a
// string, or a string "#123" that stands for the integer 123. Strings compare without
// regard to letter case.
bool MatchesId(const char16_t* wanted, const char16_t* entryName, uint16_t entryId);

// The index of a resource in its module's table, or false with the last error set
// (ERROR_INVALID_HANDLE, ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND).
bool FindEntry(HINSTANCE module, LPCWSTR name, LPCWSTR type, HINSTANCE& owner, size_t& index);

// The bytes of a resource, for loaders that need no handle. The bytes live as long as the
// module is registered.
bool FindResourceBytes(HINSTANCE module, LPCWSTR name, LPCWSTR type, const uint8_t*& data, size_t& size);

}  // namespace handheld::resources
