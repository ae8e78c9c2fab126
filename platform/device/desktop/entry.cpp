// RunProgram: the device's options, then the program on the desktop device (or, with
// --headless, on the headless one).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/desktop/desktop_device.h"
#include "files/paths.h"
#include "handheld/handheld.h"
#include "handheld/program.h"
#include "runtime/debug.h"

#if __has_include("handheld/headless.h")
#include "handheld/headless.h"
#else
namespace handheld {
int RunHeadlessCommandLine(int argc, char** argv, WINMAINPROC winMain, const ResourceTable& resources);
}
#endif

namespace handheld::desktop {
namespace {

constexpr int kIconId = 101;

const char kUsage[] =
    "Usage: tessarine [OPTION]...\n"
    "Runs Tessarine on an emulated 240 x 320 handheld.\n"
    "\n"
    "  --headless         run without a window, on the in-memory screen\n"
    "  --script FILE      the headless device's input script (with --headless)\n"
    "  --root DIR         the host folder that is the device's \"\\\" (default /)\n"
    "  --module PATH      the program's own device path (default: the executable's)\n"
    "  --zoom N           show the screen N times enlarged (default: fits the display)\n"
    "  --mute             play no sound\n"
    "  --debug            copy the debugger output to stderr\n"
    "  --help             show this help and exit\n";

struct CommandLine {
  bool help = false;
  bool headless = false;
  bool debug = false;
  std::string root = "/";
  std::string module;  // UTF-8 device path, empty: the executable's own
  DesktopOptions desktop;
  std::string error;  // what was wrong with the options, empty when they were fine
};

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc && line.error.empty(); ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        line.error = "option " + arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--headless" || arg == "--script") {
      // The headless runner reads its own options; the desktop only needs to know.
      line.headless = true;
      if (arg == "--script") value(text);
    } else if (arg == "--root") {
      value(line.root);
    } else if (arg == "--module") {
      value(line.module);
    } else if (arg == "--zoom") {
      if (!value(text)) break;
      char* end = nullptr;
      long zoom = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || zoom < 1 || zoom > kMaxZoom)
        line.error = "--zoom needs a whole number from 1 to " + std::to_string(kMaxZoom) + ", not '" + text + "'";
      else
        line.desktop.zoom = int(zoom);
    } else if (arg == "--mute") {
      line.desktop.mute = true;
    } else if (arg == "--debug") {
      line.debug = true;
    } else {
      line.error = "unknown option '" + arg + "'";
    }
  }
  return line;
}

bool ExecutablePath(std::string& path) {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return false;
  path.assign(buffer.data(), size_t(n));
  return true;
}

}  // namespace
}  // namespace handheld::desktop

namespace handheld {

int RunProgram(int argc, char** argv, WINMAINPROC winMain, const ResourceTable& resources) {
  using namespace desktop;
  CommandLine line = ParseCommandLine(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "tessarine: %s\nTry 'tessarine --help' for the options.\n", line.error.c_str());
    return 2;
  }
  if (line.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.debug) SetDebugToStderr(true);
  if (line.headless) return RunHeadlessCommandLine(argc, argv, winMain, resources);

  files::SetDeviceRoot(line.root);
  std::u16string modulePath;
  if (!line.module.empty()) {
    modulePath = files::NameFromHost(line.module);  // UTF-8, like host names
  } else {
    std::string exe;
    if (!ExecutablePath(exe) || !files::HostToDevicePath(exe, modulePath)) {
      std::fprintf(stderr,
                   "tessarine: the executable lies outside the device root %s; give its device path with "
                   "--module\n",
                   files::DeviceRoot().c_str());
      return 2;
    }
  }
  HINSTANCE instance = RegisterModule(resources, modulePath.c_str());

  std::string error;
  bool noDisplay = false;
  std::unique_ptr<DesktopDevice> device = DesktopDevice::Open(line.desktop, error, noDisplay);
  if (device == nullptr) {
    if (noDisplay)
      std::fputs("tessarine: no display found (set DISPLAY, or run with --headless --script FILE)\n", stderr);
    else
      std::fprintf(stderr, "tessarine: cannot open the window: %s\n", error.c_str());
    return 1;
  }
  device->SetIcon(instance, kIconId);
  SetCurrentDevice(device.get());
  static WCHAR emptyCommandLine[1] = {0};
  const int result = winMain(instance, nullptr, emptyCommandLine, SW_SHOW);
  SetCurrentDevice(nullptr);
  return result;
}

}  // namespace handheld
