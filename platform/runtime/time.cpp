#include "device/device.h"
#include "handheld/runtime.h"

// The clock belongs to the device, so that the headless device (and tests) can set it.
DWORD GetTickCount() { return handheld::CurrentDevice().TickCountMs(); }

void Sleep(DWORD ms) { handheld::CurrentDevice().SleepMs(ms); }
