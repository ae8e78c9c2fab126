// Running a program on the headless device: in-process (RunHeadless) and from the command
// line (RunHeadlessCommandLine).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "device/headless/headless_device.h"
#include "files/paths.h"
#include "handheld/headless.h"
#include "user/wm.h"

namespace handheld {
namespace {

constexpr char16_t kDefaultModulePath[] = u"\\Tessarine.exe";

bool ExecutablePath(std::string& path) {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return false;
  path.assign(buffer.data(), size_t(n));
  return true;
}

struct CommandLine {
  std::string script;
  bool haveScript = false;
  std::string root;
  std::string module;
  std::string error;
};

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc && line.error.empty(); ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        line.error = "option " + arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string ignored;
    if (arg == "--headless" || arg == "--mute" || arg == "--debug") {
      // --mute and --debug are the desktop's; headless runs are silent anyway.
    } else if (arg == "--script") {
      line.haveScript = value(line.script);
    } else if (arg == "--root") {
      value(line.root);
    } else if (arg == "--module") {
      value(line.module);
    } else if (arg == "--zoom") {
      value(ignored);
    } else {
      line.error = "unknown option '" + arg + "'";
    }
  }
  return line;
}

}  // namespace

int RunHeadless(WINMAINPROC winMain, const ResourceTable& resources, const HeadlessOptions& options,
                const std::vector<ScriptAction>& script) {
  if (winMain == nullptr) return 2;
  headless::HeadlessDevice device;
  device.SetClock(options.startTickMs);
  device.SetScript(script);
  std::string previousRoot = files::DeviceRoot();
  if (!options.rootDir.empty()) files::SetDeviceRoot(options.rootDir);
  SetCurrentDevice(&device);
  ResetWindowSystem();

  std::u16string modulePath = options.modulePath.empty() ? kDefaultModulePath : options.modulePath;
  HINSTANCE instance = RegisterModule(resources, modulePath.c_str());
  static WCHAR emptyCommandLine[1] = {0};
  int result = winMain(instance, nullptr, emptyCommandLine, SW_SHOW);
  bool scriptRanOut = user::ShuttingDown();

  ResetWindowSystem();
  UnregisterModule(instance);
  SetCurrentDevice(nullptr);
  files::SetDeviceRoot(previousRoot);
  for (const std::string& e : device.ShotErrors()) std::fprintf(stderr, "tessarine: screenshot %s\n", e.c_str());
  return scriptRanOut ? 0 : result;
}

int RunHeadlessCommandLine(int argc, char** argv, WINMAINPROC winMain, const ResourceTable& resources) {
  CommandLine line = ParseCommandLine(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "tessarine: %s\n", line.error.c_str());
    return 2;
  }
  std::vector<ScriptAction> script;
  if (line.haveScript) {
    std::ifstream in(line.script, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
      std::fprintf(stderr, "tessarine: cannot read the script %s\n", line.script.c_str());
      return 2;
    }
    std::string error;
    if (!ParseScript(text.str(), script, error)) {
      std::fprintf(stderr, "tessarine: %s: %s\n", line.script.c_str(), error.c_str());
      return 2;
    }
  }
  HeadlessOptions options;
  options.rootDir = line.root.empty() ? "/" : line.root;
  std::string previousRoot = files::DeviceRoot();
  files::SetDeviceRoot(options.rootDir);
  if (!line.module.empty()) {
    options.modulePath = files::NameFromHost(line.module);  // UTF-8, like host names
  } else {
    std::string exe;
    if (!ExecutablePath(exe) || !files::HostToDevicePath(exe, options.modulePath)) {
      std::fprintf(stderr,
                   "tessarine: the executable lies outside the device root %s; give its device path with --module\n",
                   files::DeviceRoot().c_str());
      files::SetDeviceRoot(previousRoot);
      return 2;
    }
  }
  files::SetDeviceRoot(previousRoot);
  return RunHeadless(winMain, resources, options, script);
}

}  // namespace handheld
