// RunProgram on the web page: the device tree in the page's file system, the program's
// module in "\Program Files\Tessarine", and WinMain on the web device.
#include "device/run.h"
#include "device/web/web_device.h"
#include "device/web/web_imports.h"
#include "files/paths.h"
#include "handheld/handheld.h"
#include "handheld/program.h"

namespace handheld {
namespace {

// The page lays out this folder of its file system as the device's "\" (web_device.js).
constexpr char kDeviceRoot[] = "/device";
constexpr char16_t kModulePath[] = u"\\Program Files\\Tessarine\\Tessarine.exe";

}  // namespace

int RunProgram(int argc, char** argv, WINMAINPROC winMain, const ResourceTable& resources) {
  (void)argc;
  (void)argv;
  files::SetDeviceRoot(kDeviceRoot);
  HINSTANCE instance = RegisterModule(resources, kModulePath);
  web::WebDevice device(web::Clock(tess_web_clock_offset(), tess_web_clock_fixed() != 0));
  const int result = RunOnDevice(device, instance, winMain);
  tess_web_ended(result);
  return result;
}

}  // namespace handheld
