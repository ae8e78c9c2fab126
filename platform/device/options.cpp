#include "device/options.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "device/headless/headless_device.h"
#include "files/paths.h"

namespace handheld {

DeviceOptions ParseDeviceOptions(int argc, char** argv) {
  DeviceOptions options;
  for (int i = 1; i < argc && options.error.empty(); ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        options.error = "option " + headless::QuoteText(arg) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--script") {
      options.headless = true;
      options.haveScript = value(options.script);
    } else if (arg == "--root") {
      value(options.root);
    } else if (arg == "--module") {
      value(options.module);
    } else if (arg == "--zoom") {
      std::string text;
      if (!value(text)) break;
      char* end = nullptr;
      const long zoom = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || zoom < 1 || zoom > kMaxZoom)
        options.error = "--zoom needs a whole number from 1 to " + std::to_string(kMaxZoom) + ", not '" + headless::QuoteText(text) + "'";
      else
        options.zoom = int(zoom);
    } else if (arg == "--mute") {
      options.mute = true;
    } else if (arg == "--debug") {
      options.debug = true;
    } else {
      options.error = "unknown option '" + headless::QuoteText(arg) + "'";
    }
  }
  if (options.root.empty()) options.root = "/";
  return options;
}

bool ProgramModulePath(const DeviceOptions& options, std::u16string& devicePath, std::string& error) {
  if (!options.module.empty()) {
    devicePath = files::NameFromHost(options.module);  // UTF-8, like host names
    return true;
  }
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n > 0 && files::HostToDevicePath(std::string(buffer.data(), size_t(n)), devicePath)) return true;
  error = "the executable lies outside the device root " + files::DeviceRoot() + "; give its device path with --module";
  return false;
}


}  // namespace handheld
