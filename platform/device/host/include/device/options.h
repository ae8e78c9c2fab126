// The device's command-line options, which the desktop and the headless device share: the
// program's own command line is ignored, and these belong to the device.
#pragma once

#include <string>

namespace handheld {

constexpr int kMaxZoom = 16;

struct DeviceOptions {
  bool help = false;
  bool version = false;   // --version
  bool headless = false;  // --headless, or implied by --script
  bool mute = false;
  bool debug = false;
  bool haveScript = false;
  std::string script;
  bool haveRoot = false;  // --root: the device's "\" is one host folder
  std::string root;       // its host folder
  std::string pictures;   // --pictures: the program's Pictures folder; empty: the usual one
  std::string module;     // UTF-8 device path; empty: the executable's own
  int zoom = 0;           // 0: the largest that fits the display
  std::string error;      // what was wrong with the options, empty when they were fine
};

DeviceOptions ParseDeviceOptions(int argc, char** argv);

// The program's device path: --module's, or the executable's own host path seen from the
// device root (which must already be set). False, with a message, when the executable lies
// outside the root and no --module was given.
bool ProgramModulePath(const DeviceOptions& options, std::u16string& devicePath, std::string& error);

// The program's device path on the desktop tree when no --module names it.
constexpr char16_t kDesktopModulePath[] = u"\\Program Files\\Tessarine\\tessarine.exe";

// Sets up the device's file system from the options and gives the program's device path:
// with --root the device is that folder; without it, the desktop tree of the player's
// folders (files/mapping.h). --pictures then makes its folder the program's Pictures
// folder. False, with a message, for a --root that is not an existing folder, a
// --pictures that is not a folder, or a module that cannot be placed.
bool ConfigureDeviceFiles(const DeviceOptions& options, std::u16string& modulePath, std::string& error);

}  // namespace handheld
