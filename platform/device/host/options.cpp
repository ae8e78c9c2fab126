#include "device/options.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "device/headless/headless_device.h"
#include "files/mapping.h"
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
        options.error = Joined({"option ", headless::QuoteText(arg), " needs a value"});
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
      options.haveRoot = value(options.root);
    } else if (arg == "--pictures") {
      if (value(options.pictures) && options.pictures.empty()) options.error = "--pictures needs a folder";
    } else if (arg == "--module") {
      value(options.module);
    } else if (arg == "--zoom") {
      std::string text;
      if (!value(text)) break;
      char* end = nullptr;
      const long zoom = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || zoom < 1 || zoom > kMaxZoom)
        options.error = Joined({"--zoom needs a whole number from 1 to ", std::to_string(kMaxZoom), ", not '",
                                headless::QuoteText(text), "'"});
      else
        options.zoom = int(zoom);
    } else if (arg == "--mute") {
      options.mute = true;
    } else if (arg == "--debug") {
      options.debug = true;
    } else {
      options.error = Joined({"unknown option '", headless::QuoteText(arg), "'"});
    }
  }
  if (options.haveRoot && options.root.empty()) options.error = "--root needs a folder";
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
  error = Joined(
      {"the executable lies outside the device root ", files::DeviceRoot(), "; give its device path with --module"});
  return false;
}

namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Why a path given for a folder is none, or empty when it is one.
std::string NotAFolder(const std::string& option, const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Joined({option, " ", path, ": ", std::strerror(errno)});
  if (!S_ISDIR(st.st_mode)) return Joined({option, " ", path, ": not a folder"});
  return "";
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  if (const passwd* entry = getpwuid(getuid())) return entry->pw_dir != nullptr ? entry->pw_dir : "/";
  return "/";
}

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
}

std::u16string ModuleFolder(const std::u16string& modulePath) {
  const size_t cut = modulePath.rfind(u'\\');
  return cut == std::u16string::npos ? std::u16string() : modulePath.substr(0, cut);
}

}  // namespace

bool ConfigureDeviceFiles(const DeviceOptions& options, std::u16string& modulePath, std::string& error) {
  if (options.haveRoot && !(error = NotAFolder("--root", options.root)).empty()) return false;
  if (!options.pictures.empty() && !(error = NotAFolder("--pictures", options.pictures)).empty()) return false;
  if (options.haveRoot) {
    files::SetDeviceRoot(options.root);
    if (!ProgramModulePath(options, modulePath, error)) return false;
    if (!options.pictures.empty()) {
      files::MountTable table = files::CurrentMountTable();
      files::ReplaceMount(table, files::Mount{ModuleFolder(modulePath) + u"\\Pictures", {options.pictures}});
      files::SetMountTable(table);
    }
    return true;
  }
  modulePath = options.module.empty() ? std::u16string(kDesktopModulePath) : files::NameFromHost(options.module);
  files::DesktopPlaces places;
  places.home = HomeFolder();
  places.xdgDataHome = Environment("XDG_DATA_HOME");
  places.user = Environment("USER");
  places.executable = ExecutablePath();
  places.modulePath = modulePath;
  places.standardPictures = files::StandardPicturesFolder(places.executable, IsFolder);
  places.pictures = options.pictures;
  files::SetMountTable(files::DesktopMounts(places, IsFolder));
  return true;
}

}  // namespace handheld
