#include "device/options.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "device/standard_pictures.h"
#include "files/paths.h"

namespace handheld {
namespace {

// Messages are built by appending: GCC 12 warns (-Wrestrict, a false positive) on a
// literal joined to a string with operator+ in optimised builds.
std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

}  // namespace

DeviceOptions ParseDeviceOptions(int argc, char** argv) {
  DeviceOptions options;
  for (int i = 1; i < argc && options.error.empty(); ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        options.error = Joined({"option ", arg, " needs a value"});
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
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
        options.error = Joined({"--zoom needs a whole number from 1 to ", std::to_string(kMaxZoom), ", not '", text, "'"});
      else
        options.zoom = int(zoom);
    } else if (arg == "--mute") {
      options.mute = true;
    } else if (arg == "--debug") {
      options.debug = true;
    } else {
      options.error = Joined({"unknown option '", arg, "'"});
    }
  }
  if (options.root.empty()) options.root.push_back('/');  // not = "/": GCC 12 -Wrestrict, as above
  return options;
}

bool ProgramModulePath(const DeviceOptions& options, std::u16string& devicePath, std::string& error) {
  if (!options.module.empty()) {
    devicePath = files::NameFromHost(options.module);  // UTF-8, like host names
    return true;
  }
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n > 0) {
    const std::filesystem::path executable(std::string(buffer.data(), size_t(n)));
    // The program's Pictures folder is the one beside its module, so an installed program,
    // whose standard pictures are in the data folder, has its module seen there.
    const std::string pictures = StandardPicturesHostFolder();
    if (!pictures.empty() &&
        files::HostToDevicePath((std::filesystem::path(pictures).parent_path() / executable.filename()).string(),
                                devicePath))
      return true;
    if (files::HostToDevicePath(executable.string(), devicePath)) return true;
  }
  error = Joined({"the executable lies outside the device root ", files::DeviceRoot(), "; give its device path with --module"});
  return false;
}

}  // namespace handheld
