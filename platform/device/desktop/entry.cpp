// RunProgram: the device's options, then the program on the desktop device (or, with
// --headless, on the headless one).
#include <cstdio>
#include <string>

#include "device/desktop/desktop_device.h"
#include "device/options.h"
#include "files/paths.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/program.h"
#include "runtime/debug.h"


namespace handheld::desktop {
namespace {

// DesktopDevice::SetIcon looks this id up in the program's module; if no icon loads, it returns
// early and the run goes on.
constexpr int kIconId = 101;

// Set by the build from the project's version.
#ifndef TESS_VERSION
#define TESS_VERSION "0"
#endif

const char kUsage[] =
    "Usage: tessarine [OPTION]...\n"
    "Runs Tessarine on an emulated 240 x 320 handheld.\n"
    "\n"
    "  --headless         run without a window, on the in-memory screen\n"
    "  --script FILE      the headless device's input script (with --headless)\n"
    "  --root DIR         make the host folder DIR the whole device (default: a device\n"
    "                     tree of My Documents, Program Files and Storage Card)\n"
    "  --module PATH      the program's own device path (default: the executable's)\n"
    "  --pictures DIR     play the pictures of the host folder DIR\n"
    "  --zoom N           show the screen N times enlarged (default: fits the display)\n"
    "  --mute             play no sound\n"
    "  --debug            copy the debugger output to stderr\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Keys of the window (the game sees none of them):\n"
    "  F11                full screen on and off\n"
    "  Ctrl+Q             close, as the window's close button does\n"
    "  Ctrl+M             sound off and on\n"
    "  F12                save the screen as tessarine-YYYYMMDD-HHMMSS.png in\n"
    "                     $XDG_PICTURES_DIR (else $HOME)\n";

}  // namespace
}  // namespace handheld::desktop

namespace handheld {

// Returns 2 for bad options or device files, 1 when the window cannot be opened, 0 after help or
// version, and otherwise what the headless run or winMain returns.
int RunProgram(int argc, char** argv, WINMAINPROC winMain, const ResourceTable& resources) {
  using namespace desktop;
  const DeviceOptions options = ParseDeviceOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "tessarine: %s\nTry 'tessarine --help' for the options.\n", options.error.c_str());
    return 2;
  }
  // Help and version are answered before any files are configured or a window is opened, so they
  // need no display. With both given, help wins.
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::puts("tessarine " TESS_VERSION);
    return 0;
  }
  // Set ahead of the headless branch so that it covers both kinds of run.
  if (options.debug) SetDebugToStderr(true);
  // The headless run gets the raw arguments and returns here, before the file and module setup
  // below.
  if (options.headless) return RunHeadlessCommandLine(argc, argv, winMain, resources);

  std::u16string modulePath;
  std::string moduleError;
  // Fills modulePath, which RegisterModule needs next.
  if (!ConfigureDeviceFiles(options, modulePath, moduleError)) {
    std::fprintf(stderr, "tessarine: %s\n", moduleError.c_str());
    return 2;
  }
  HINSTANCE instance = RegisterModule(resources, modulePath.c_str());

  std::string error;
  bool noDisplay = false;
  std::unique_ptr<DesktopDevice> device = DesktopDevice::Open(DesktopOptions{options.zoom, options.mute}, error, noDisplay);
  // Both failures return 1; noDisplay only picks the message, and error is printed just for the
  // second.
  if (device == nullptr) {
    if (noDisplay)
      std::fputs("tessarine: no display found (set DISPLAY, or run with --headless --script FILE)\n", stderr);
    else
      std::fprintf(stderr, "tessarine: cannot open the window: %s\n", error.c_str());
    return 1;
  }
  // Needs the instance registered above, since the icon is loaded from that module.
  device->SetIcon(instance, kIconId);
  SetCurrentDevice(device.get());
  // The program sees an empty command line; the host's arguments were already taken as device
  // options.
  static WCHAR emptyCommandLine[1] = {0};
  const int result = winMain(instance, nullptr, emptyCommandLine, SW_SHOW);
  // Cleared while the device still exists: the unique_ptr destroys it on return, and the current
  // device must not be left dangling.
  SetCurrentDevice(nullptr);
  return result;
}

}  // namespace handheld
