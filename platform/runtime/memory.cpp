// Local memory: fixed blocks from the C heap, with a record of every live block so that a
// pointer LocalAlloc did not return (or already freed) is refused instead of freed, and so
// that leak tests can count what is still allocated.
#include <cstdlib>
#include <cstring>
#include <new>

#include "handheld/check.h"
#include "handheld/runtime.h"
#include "runtime/memory.h"

namespace {

using handheld::LocalHeap;
LocalHeap& Heap() { return handheld::TheLocalHeap(); }

// The largest block we hand out; larger requests are treated as the device running out.
constexpr size_t kMaxBlockBytes = size_t(1) << 30;
constexpr UINT kKnownFlags = LMEM_FIXED | LMEM_ZEROINIT;

}  // namespace

namespace handheld {

LocalHeap& TheLocalHeap() {
  // Never destroyed: blocks may be freed from static destructors.
  static LocalHeap* heap = new LocalHeap();
  return *heap;
}

bool ConsumeAllocationFailure() {
  LocalHeap& heap = Heap();
  if (heap.sweepFails != nullptr && heap.sweepFails()) return true;
  if (heap.failCountdown < 0) return false;
  if (heap.failCountdown == 0) {
    heap.failCountdown = -1;
    return true;
  }
  heap.failCountdown--;
  return false;
}

}  // namespace handheld

HLOCAL LocalAlloc(UINT flags, size_t bytes) {
  if ((flags & ~kKnownFlags) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (handheld::ConsumeAllocationFailure() || bytes > kMaxBlockBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A zero-byte request still gets a distinct block, as on the device.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & LMEM_ZEROINIT) {
    std::memset(block, 0, bytes);
  } else {
    // Checking builds make uninitialised memory look like garbage, so that code which
    // forgot LMEM_ZEROINIT does not pass by luck.
    if (HANDHELD_CHECKS_ON) std::memset(block, 0xCD, bytes);
  }
  try {
    Heap().live.insert(block);
  } catch (const std::bad_alloc&) {
    std::free(block);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return block;
}

HLOCAL LocalFree(HLOCAL mem) {
  if (mem == nullptr) return nullptr;
  LocalHeap& heap = Heap();
  auto it = heap.live.find(mem);
  if (it == heap.live.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  heap.live.erase(it);
  std::free(mem);
  return nullptr;
}
