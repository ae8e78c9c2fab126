// The current device and the stand-in that serves plain unit tests: a headless device
// without a script, whose first wait for input reports Shutdown so that no loop waits for
// ever.
#include "device/device.h"

#include "device/headless/headless_device.h"
#include "handheld/testing.h"

namespace handheld {
namespace {

headless::HeadlessDevice& StandIn() {
  static auto* device = new headless::HeadlessDevice();
  return *device;
}

Device* g_current = nullptr;

}  // namespace

Device& CurrentDevice() { return g_current ? *g_current : StandIn(); }

void SetCurrentDevice(Device* device) { g_current = device; }

namespace testing {

// The clock of the device now running, when it is one whose clock can be set.
void SetTickCount(uint32_t ms) {
  if (auto* d = dynamic_cast<headless::HeadlessDevice*>(&CurrentDevice())) d->SetClock(ms);
}

void AdvanceTickCount(uint32_t ms) {
  if (auto* d = dynamic_cast<headless::HeadlessDevice*>(&CurrentDevice())) d->AdvanceClock(ms);
}

}  // namespace testing
}  // namespace handheld
