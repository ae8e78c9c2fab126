// The current device, and the clock-only device that stands in for one in plain unit tests.
#include "device/device.h"

#include <cmath>

namespace handheld {

double WaveSound::DurationMs() const {
  const int frameBytes = channels * (bitsPerSample / 8);
  if (frameBytes <= 0 || sampleRate <= 0) return 0;
  return double(bytes / size_t(frameBytes)) * 1000.0 / sampleRate;
}

bool ClockDevice::WaitEvent(DeviceEvent& out, int timeoutMs) {
  (void)timeoutMs;
  out = DeviceEvent{};
  out.kind = DeviceEventKind::Shutdown;
  return true;
}

bool ClockDevice::PlaySound(const WaveSound& sound, bool wait, bool noWait) {
  bool busy = int32_t(busyUntilMs_ - clockMs_) > 0;
  if (busy && noWait) return false;
  uint32_t durationMs = uint32_t(std::lround(sound.DurationMs()));
  if (busy) clockMs_ = busyUntilMs_;  // the device finishes the sound before it
  if (wait) {
    clockMs_ += durationMs;
    busyUntilMs_ = clockMs_;
  } else {
    busyUntilMs_ = clockMs_ + durationMs;
  }
  return true;
}

namespace {

ClockDevice& StandIn() {
  static auto* device = new ClockDevice();
  return *device;
}

Device* g_current = nullptr;

}  // namespace

Device& CurrentDevice() { return g_current ? *g_current : StandIn(); }

void SetCurrentDevice(Device* device) { g_current = device; }

}  // namespace handheld
