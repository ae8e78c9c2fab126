/*
 * Reads milliseconds since the host's boot, using CLOCK_MONOTONIC where CLOCK_BOOTTIME is
 * undefined or its read fails.
 */
#include "device/desktop/clock.h"

namespace handheld::desktop {

uint32_t HostTickCountMs() {
  timespec now{};
#ifdef CLOCK_BOOTTIME
  if (clock_gettime(CLOCK_BOOTTIME, &now) == 0) return TickCountFromTime(now);
#endif
  clock_gettime(CLOCK_MONOTONIC, &now);
  return TickCountFromTime(now);
}

}  // namespace handheld::desktop
