// The entry point that the program looks up when it loads this module.
#include "device/desktop/desktop_device.h"
#include "device/desktop_module.h"

extern "C" __attribute__((visibility("default"))) handheld::Device* TessarineOpenDesktopDevice(
    const handheld::desktop::DesktopOptions* options, HINSTANCE module, int iconId, std::string* error,
    bool* noDisplay) {
  using handheld::desktop::DesktopDevice;
  std::unique_ptr<DesktopDevice> device = DesktopDevice::Open(*options, *error, *noDisplay);
  if (device == nullptr) return nullptr;
  device->SetIcon(module, iconId);
  return device.release();
}
