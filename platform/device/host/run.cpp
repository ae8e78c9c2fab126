#include "device/run.h"

#include "handheld/headless.h"
#include "runtime/nomemory.h"
#include "user/wm.h"

namespace handheld {

int RunOnDevice(Device& device, HINSTANCE instance, WINMAINPROC winMain, bool* shutDown) {
  // The stand-in comes back however the run ends, a host that ran out of memory included.
  struct Current {
    explicit Current(Device& d) { SetCurrentDevice(&d); }
    ~Current() { SetCurrentDevice(nullptr); }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;
  } current(device);
  ResetWindowSystem();
  static WCHAR emptyCommandLine[1] = {0};
  const int result = ThroughDoor("WinMain", [&] { return winMain(instance, nullptr, emptyCommandLine, SW_SHOW); });
  if (shutDown != nullptr) *shutDown = user::ShuttingDown();
  ResetWindowSystem();
  return result;
}

}  // namespace handheld
