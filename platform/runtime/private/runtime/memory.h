// Internal to the runtime: the local heap's record of live blocks and its one-shot failure,
// which LocalAlloc and LocalFree keep and the test seams (platform/testing/) set and count.
#pragma once

#include <unordered_set>

namespace handheld {

struct LocalHeap {
  std::unordered_set<void*> live;
  int failCountdown = -1;  // allocations to let through before one fails; -1: none
  // Set by the allocation-failure sweep's seam: counts every local allocation with the
  // program's other allocations, and tells when this one is the one to fail.
  bool (*sweepFails)() = nullptr;
};

LocalHeap& TheLocalHeap();

// True when this allocation must fail (and uses the failure up). LocalAlloc calls it; other
// platform allocators the game relies on failing (none yet) may too.
bool ConsumeAllocationFailure();

}  // namespace handheld
