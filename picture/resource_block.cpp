// Reading an image resource in place, a piece at a time, for the decoder.
#include <cstring>

#include "picture/picture.h"

void ResourceBlock::Open(ResourceBlock* block, HMODULE module, LPCWSTR name, LPCWSTR type) {
  block->readPosition = 0;
  block->size = 0;
  block->resource = nullptr;
  block->data = nullptr;
  block->info = FindResourceW(module, name, type);
  if (block->info) {
    block->size = SizeofResource(module, block->info);
    block->resource = LoadResource(module, block->info);
    block->data = static_cast<const uint8_t*>(LockResource(block->resource));
  }
}

bool ResourceBlock::IsLoaded(const ResourceBlock* block) { return block->data != nullptr; }

void ResourceBlock::Close(ResourceBlock* block) {
  // Resource data is not a GDI object: the platform takes it back with FreeResource.
  if (block->resource) FreeResource(block->resource);
  block->resource = nullptr;
  block->data = nullptr;
}

DWORD CALLBACK ReadResourceData(LPSTR buffer, DWORD maximum, LPARAM parameter) {
  ResourceBlock* block = reinterpret_cast<ResourceBlock*>(parameter);
  if (!block) return 0;
  // Compared as a remainder rather than a sum, so that no request reaches past the end
  // however large it is.
  const uint32_t left = block->readPosition < block->size ? block->size - block->readPosition : 0;
  const uint32_t n = maximum > left ? left : maximum;
  if (n) memcpy(buffer, block->data + block->readPosition, n);
  block->readPosition += n;
  return n;
}
