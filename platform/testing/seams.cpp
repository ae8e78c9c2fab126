// The test seams over the runtime, the device clock and the sound: what tests set and read
// through handheld/testing.h, written straight into the state the services keep, so that
// the program itself carries none of this code.
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "device/device.h"
#include "files/readhook.h"
#include "handheld/sound.h"
#include "handheld/testing.h"
#include "runtime/debugsink.h"
#include "runtime/memory.h"
#include "runtime/random.h"
#include "sound/observer.h"

namespace handheld::testing {
namespace {

std::vector<SoundRequest>& Requests() {
  static auto* requests = new std::vector<SoundRequest>();
  return *requests;
}

void RecordSound(LPCWSTR sound, DWORD flags, uint32_t tickMs, bool played) {
  SoundRequest request;
  if (sound != nullptr && IS_INTRESOURCE(sound))
    request.resourceId = LOWORD(sound);
  else if (sound != nullptr && (flags & SND_RESOURCE) != SND_MEMORY)
    request.resourceName = sound;
  request.flags = flags;
  request.tickMs = tickMs;
  request.played = played;
  Requests().push_back(request);
}

// A test program that links the seams records its sounds from the start.
const bool kRecordingSounds = (sound::ThePlayObserver() = RecordSound, true);

}  // namespace

// The clock of the device now running, when it is one whose clock can be set.
void SetTickCount(uint32_t ms) {
  if (auto* d = dynamic_cast<ClockDevice*>(&CurrentDevice())) d->SetClock(ms);
}

void AdvanceTickCount(uint32_t ms) {
  if (auto* d = dynamic_cast<ClockDevice*>(&CurrentDevice())) d->AdvanceClock(ms);
}

void ForceRandValue(int value) {
  RandState& s = TheRandState();
  s.sequence.clear();
  s.forcedValue = true;
  s.value = value;
}

void ForceRandSequence(const std::vector<int>& values) {
  RandState& s = TheRandState();
  s.forcedValue = false;
  s.sequence.assign(values.begin(), values.end());
}

void ClearForcedRand() {
  RandState& s = TheRandState();
  s.forcedValue = false;
  s.sequence.clear();
}

namespace {

uint32_t g_readDelayUs = 0;
void (*g_firstRead)() = nullptr;

void SlowRead() {
  if (void (*first)() = g_firstRead) {
    g_firstRead = nullptr;
    first();
  }
  timespec left{time_t(g_readDelayUs / 1000000), long(g_readDelayUs % 1000000) * 1000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

void SlowFileReads(uint32_t delayUs, void (*firstRead)()) {
  g_readDelayUs = delayUs;
  g_firstRead = firstRead;
  files::TheReadFileHook() = delayUs > 0 ? SlowRead : nullptr;
}

void FailAllocation(int nth) { TheLocalHeap().failCountdown = nth < 0 ? -1 : nth; }
size_t LiveLocalAllocations() { return TheLocalHeap().live.size(); }

std::u16string DebugOutput() { return TheDebugSink().text; }
void ClearDebugOutput() { TheDebugSink().text.clear(); }

std::vector<SoundRequest> SoundRequests() {
  (void)kRecordingSounds;
  return Requests();
}
void ClearSoundRequests() { Requests().clear(); }

}  // namespace handheld::testing
