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
  std::string root = "/";  // the host folder that is the device's "\"
  std::string module;      // UTF-8 device path; empty: the executable's own
  int zoom = 0;            // 0: the largest that fits the display
  std::string error;       // what was wrong with the options, empty when they were fine
};

DeviceOptions ParseDeviceOptions(int argc, char** argv);

// The program's device path: --module's, or, seen from the device root (which must already
// be set), the executable's name in the folder that holds its standard pictures, so that the
// Pictures folder beside the module is theirs (the executable's own folder in the build tree). False, with a message, when the executable lies
// outside the root and no --module was given.
bool ProgramModulePath(const DeviceOptions& options, std::u16string& devicePath, std::string& error);

}  // namespace handheld
