// The allocation-failure seam: the global operator new and delete replaced for the whole
// test program, so that every allocation the platform and the game make with new (the
// standard containers' too) is counted with LocalAlloc's, and the one numbered N fails.
// Only the programs that sweep link it (handheld_testing_allocations); the others keep the
// library's operators.
//
// Every form of new and delete is replaced, the array, aligned and non-throwing ones too,
// so that what is allocated here is always freed here: a sanitizer's runtime would
// otherwise see its own delete free our block and report a mismatch.
#include <atomic>
#include <cstdlib>
#include <new>

#include "handheld/testing.h"
#include "runtime/memory.h"

namespace handheld::testing {
namespace {

// Plain atomics: the desktop device's threads may allocate while the program's thread does.
std::atomic<bool> g_counting{false};
std::atomic<long> g_count{0};
std::atomic<long> g_failAt{0};

bool ThisOneFails() {
  if (!g_counting.load(std::memory_order_relaxed)) return false;
  const long n = g_count.fetch_add(1, std::memory_order_relaxed) + 1;
  return n == g_failAt.load(std::memory_order_relaxed);
}

}  // namespace

void StartCountingAllocations(long failNth) {
  g_count = 0;
  g_failAt = failNth;
  TheLocalHeap().sweepFails = ThisOneFails;
  g_counting = true;
}

long StopCountingAllocations() {
  g_counting = false;
  TheLocalHeap().sweepFails = nullptr;
  return g_count;
}

}  // namespace handheld::testing

namespace {

void* Allocate(size_t bytes) {
  if (handheld::testing::ThisOneFails()) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* AllocateAligned(size_t bytes, std::align_val_t alignment) {
  if (handheld::testing::ThisOneFails()) return nullptr;
  size_t align = size_t(alignment) < sizeof(void*) ? sizeof(void*) : size_t(alignment);
  size_t rounded = (bytes + align - 1) / align * align;
  return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

void* AllocateOrThrow(size_t bytes) {
  void* p = Allocate(bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* AllocateAlignedOrThrow(size_t bytes, std::align_val_t alignment) {
  void* p = AllocateAligned(bytes, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(size_t bytes) { return AllocateOrThrow(bytes); }
void* operator new[](size_t bytes) { return AllocateOrThrow(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new(size_t bytes, std::align_val_t a) { return AllocateAlignedOrThrow(bytes, a); }
void* operator new[](size_t bytes, std::align_val_t a) { return AllocateAlignedOrThrow(bytes, a); }
void* operator new(size_t bytes, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateAligned(bytes, a);
}
void* operator new[](size_t bytes, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateAligned(bytes, a);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
