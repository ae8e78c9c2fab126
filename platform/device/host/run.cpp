#include "device/run.h"

#include "handheld/headless.h"
#include "user/wm.h"

namespace handheld {

int RunOnDevice(Device& device, HINSTANCE instance, WINMAINPROC winMain, bool* shutDown) {
  SetCurrentDevice(&device);
  ResetWindowSystem();
  static WCHAR emptyCommandLine[1] = {0};
  const int result = winMain(instance, nullptr, emptyCommandLine, SW_SHOW);
  if (shutDown != nullptr) *shutDown = user::ShuttingDown();
  ResetWindowSystem();
  SetCurrentDevice(nullptr);
  return result;
}

}  // namespace handheld
