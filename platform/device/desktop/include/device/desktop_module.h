// The desktop device lives in a module of its own (tessarine-desktop.so), the only part of
// the program that uses SDL2. Desktop runs load it at run time; headless runs and tests
// never do, so they never map SDL and the libraries under it. The module takes the rest of
// the platform from the executable, which exports its symbols for it.
#pragma once

#include <string>
#include <vector>

#include "device/device.h"
#include "handheld/types.h"

namespace handheld::desktop {

struct DesktopOptions {
  int zoom = 0;       // 0: the default for the display
  bool mute = false;  // no sound device at all
};

// The module's one entry point, found by this name. It opens the window (and the sound,
// unless muted) with the program's icon, and returns the device, which the caller deletes.
// Null when there is no display or the window cannot be made; *noDisplay tells which,
// *error says what went wrong.
using OpenDesktopDeviceProc = Device* (*)(const DesktopOptions* options, HINSTANCE module, int iconId,
                                          std::string* error, bool* noDisplay);
constexpr char kOpenDesktopDeviceName[] = "TessarineOpenDesktopDevice";
// The module's file name, beside the executable in the build tree and in a folder of the
// library directory once installed (see FindDesktopModule).
constexpr char kDesktopModuleFile[] = "tessarine-desktop.so";

// Where the module is for an executable at exePath: candidates in the order they are tried.
std::vector<std::string> DesktopModuleCandidates(const std::string& exePath);

}  // namespace handheld::desktop
