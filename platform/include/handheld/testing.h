// Test seams: the platform's state that tests set and read. Not for the game's own code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "handheld/types.h"

namespace handheld::testing {

// The device clock (the headless device, or the stand-in device of plain unit tests).
void SetTickCount(uint32_t ms);
void AdvanceTickCount(uint32_t ms);

// rand: while a forced value or sequence is set, rand() returns it instead of the
// generator's value (a sequence runs out into the generator again).
void ForceRandValue(int value);
void ForceRandSequence(const std::vector<int>& values);
void ClearForcedRand();

// LocalAlloc failure: the allocation `nth` from now (0 = the next one) fails, once.
// A negative value clears it.
void FailAllocation(int nth);
size_t LiveLocalAllocations();

// The debugger output since the last clear.
std::u16string DebugOutput();
void ClearDebugOutput();

// Live platform objects, for leak tests.
struct ObjectCounts {
  size_t windows = 0;
  size_t dcs = 0;
  size_t bitmaps = 0;
  size_t brushes = 0;
  size_t fonts = 0;
  size_t files = 0;
  size_t searches = 0;
  size_t imageLists = 0;
  size_t menus = 0;
  size_t icons = 0;
  size_t localAllocations = 0;
  size_t GdiObjects() const { return dcs + bitmaps + brushes + fonts; }
  bool operator==(const ObjectCounts&) const = default;
};
ObjectCounts CountObjects();
std::string Describe(const ObjectCounts& counts);

}  // namespace handheld::testing
