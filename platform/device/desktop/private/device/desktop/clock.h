// The desktop device's clock. The handheld's tick count is milliseconds since the device
// started, and programs seed their random numbers with it; a count that started with the
// program would give the first deal from a handful of values. So the desktop device counts
// from the host's boot, as the handheld counted from its own, in 32 bits that wrap.
#pragma once

#include <cstdint>
#include <ctime>

namespace handheld::desktop {

// A host time since boot as the tick count: whole milliseconds, modulo 2^32.
inline uint32_t TickCountFromTime(const timespec& sinceBoot) {
  const uint64_t ms = uint64_t(sinceBoot.tv_sec) * 1000u + uint64_t(sinceBoot.tv_nsec) / 1000000u;
  return uint32_t(ms & 0xFFFFFFFFu);
}

// The host's time since boot (suspended time included where the host counts it).
uint32_t HostTickCountMs();

}  // namespace handheld::desktop
