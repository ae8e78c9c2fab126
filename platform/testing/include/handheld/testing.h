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

// The allocation-failure sweep: from the start, every operator new and LocalAlloc is
// counted, and the one numbered failNth (1 for the first; 0 for none) fails, once. Only
// in programs that link handheld_testing_allocations, which replaces the global operator
// new and delete for the whole program. Stopping gives the number counted.
void StartCountingAllocations(long failNth);
long StopCountingAllocations();

// Slow file reads: from now on every ReadFile first sleeps delayUs microseconds, whatever
// signals arrive meanwhile, as a slow disk or network share would make it; 0 makes reads
// fast again. firstRead, when given, is called at the first slowed read.
void SlowFileReads(uint32_t delayUs, void (*firstRead)() = nullptr);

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

// Every PlaySoundW call since the last clear, in order.
struct SoundRequest {
  uint16_t resourceId = 0;      // the sound's number, or 0 when it was given by name
  std::u16string resourceName;  // the sound's name when it was given by name
  uint32_t flags = 0;           // the flags passed
  uint32_t tickMs = 0;          // the device clock when the call was made
  bool played = false;          // whether the device took the sound
};
std::vector<SoundRequest> SoundRequests();
void ClearSoundRequests();

}  // namespace handheld::testing
