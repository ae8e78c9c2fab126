// The C library's pseudo-random generator, defined here so that it interposes the C
// library's own: tests force the values that rand returns, and every run of the same seed
// gives the same sequence on every host.
#include <cstdint>
#include <cstdlib>

#include "handheld/runtime.h"
#include "runtime/random.h"

namespace {

using handheld::RandState;

// A 64-bit linear congruential step with the high bits taken as the result: cheap, with a
// full period, and good enough for dealing tiles.
constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kIncrement = 1442695040888963407ull;

uint64_t SeedState(unsigned seed) { return (uint64_t(seed) * kMultiplier + kIncrement) ^ 0x9e3779b97f4a7c15ull; }

RandState& State() { return handheld::TheRandState(); }

int NextGenerated(RandState& s) {
  s.state = s.state * kMultiplier + kIncrement;
  return static_cast<int>((s.state >> 33) % (uint64_t(RAND_MAX) + 1));
}

}  // namespace

extern "C" void srand(unsigned seed) { State().state = SeedState(seed); }

extern "C" int rand(void) {
  RandState& s = State();
  if (!s.sequence.empty()) {
    int v = s.sequence.front();
    s.sequence.pop_front();
    return v;
  }
  if (s.forcedValue) return s.value;
  return NextGenerated(s);
}

namespace handheld {

RandState& TheRandState() {
  // The standard says a program that never calls srand behaves as if it called srand(1).
  static RandState* state = [] {
    auto* s = new RandState();
    s->state = SeedState(1);
    return s;
  }();
  return *state;
}

}  // namespace handheld
