// Internal to the runtime: the generator behind rand and srand, and the value or sequence
// that the test seams (platform/testing/) force in place of the generator's.
#pragma once

#include <cstdint>
#include <deque>

namespace handheld {

struct RandState {
  uint64_t state = 0;
  bool forcedValue = false;
  int value = 0;
  std::deque<int> sequence;  // returned first, then the forced value or the generator
};

RandState& TheRandState();

}  // namespace handheld
