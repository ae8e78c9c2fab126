// RunProgram: the device's options, then the program on the desktop device (or, with
// --headless, on the headless one). The desktop device is loaded from its module only
// here, once the command line has asked for it.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "device/desktop_module.h"
#include "device/options.h"
#include "device/run.h"
#include "device/stop.h"
#include "files/paths.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/program.h"
#include "runtime/debug.h"

namespace handheld::desktop {
namespace {

constexpr int kIconId = 101;

// Set by the build from the project's version.
#ifndef TESS_VERSION
#define TESS_VERSION "0"
#endif

// --help: the options from their table, then the window's keys.
void PrintUsage() {
  std::fputs(
      "Usage: tessarine [OPTION]...\n"
      "Runs Tessarine on an emulated 240 x 320 handheld.\n"
      "\n",
      stdout);
  std::fputs(OptionsHelp().c_str(), stdout);
  std::fputs(
      "\n"
      "A value may also follow its option as the next argument (--zoom 3); -- ends the\n"
      "options.\n"
      "\n"
      "Keys of the window (the game sees none of them):\n"
      "  F11                   full screen on and off\n"
      "  Ctrl+Q                close, as the window's close button does\n"
      "  Ctrl+M                sound off and on\n"
      "  F12                   save the screen as tessarine-YYYYMMDD-HHMMSS.png in\n"
      "                        $XDG_PICTURES_DIR (else $HOME)\n",
      stdout);
}

// The executable's own path, from the kernel.
std::string ExecutablePath() {
  // readlink adds no terminating NUL, so the string is built from the returned count instead.
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // On failure the empty string goes on to DesktopModuleCandidates, which finds no slash in it and
  // looks in the current folder.
  if (n <= 0) return std::string();
  return std::string(path, size_t(n));
}

// The module's entry point, or null with the reason in error.
OpenDesktopDeviceProc LoadDesktopModule(std::string& error) {
  const std::vector<std::string> candidates = DesktopModuleCandidates(ExecutablePath());
  for (const std::string& path : candidates) {
    // Only a missing candidate is passed over. The first one that exists decides the outcome: if
    // it does not load, its own error is reported and the next is not tried.
    if (access(path.c_str(), F_OK) != 0) continue;
    // RTLD_LOCAL keeps SDL's symbols to the module; the module never goes away.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // dlerror may return null, and a std::string must not be assigned from null, so the path
      // stands in as the message.
      const char* why = dlerror();
      error = why != nullptr ? why : path;
      return nullptr;
    }
    auto open = reinterpret_cast<OpenDesktopDeviceProc>(dlsym(handle, kOpenDesktopDeviceName));
    if (open == nullptr) error = path + " has no " + kOpenDesktopDeviceName;
    return open;
  }
  // Reached only when no candidate exists on disk; a file that was found but failed has already
  // returned with its own reason.
  error = std::string(kDesktopModuleFile) + " is neither beside the executable nor in " +
          (candidates.empty() ? std::string("its library folder") : candidates.back());
  return nullptr;
}

}  // namespace

// The places to look, in order: beside the executable, then the library folder given relative to
// it. For "/opt/bin/tessarine" the folder is "/opt/bin"; for "/tessarine" it is empty, and the
// added slash makes the root. A path with no slash gives ".".
std::vector<std::string> DesktopModuleCandidates(const std::string& exePath) {
  const size_t slash = exePath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : exePath.substr(0, slash);
  return {folder + "/" + kDesktopModuleFile,
          folder + "/" + HANDHELD_DESKTOP_MODULE_FROM_BINDIR + "/" + kDesktopModuleFile};
}

}  // namespace handheld::desktop

namespace handheld {
namespace {

// How the program runs on a device that a command line can ask for.
using DeviceRunner = int (*)(const DeviceOptions& options, int argc, char** argv, WINMAINPROC winMain,
                             const ResourceTable& resources);

int RunOnHeadless(const DeviceOptions&, int argc, char** argv, WINMAINPROC winMain, const ResourceTable& resources) {
  return RunHeadlessCommandLine(argc, argv, winMain, resources);
}

// The desktop device, from its module: the device's files, the window, then the program.
int RunOnDesktop(const DeviceOptions& options, int, char**, WINMAINPROC winMain, const ResourceTable& resources) {
  using namespace desktop;
  std::u16string modulePath;
  std::string moduleError;
  if (!ConfigureDeviceFiles(options, modulePath, moduleError)) {
    std::fprintf(stderr, "tessarine: %s\n", moduleError.c_str());
    return 2;
  }
  HINSTANCE instance = RegisterModule(resources, modulePath.c_str());

  std::string error;
  OpenDesktopDeviceProc open = LoadDesktopModule(error);
  if (open == nullptr) {
    std::fprintf(stderr, "tessarine: cannot load the desktop device: %s\n", error.c_str());
    return 1;
  }
  bool noDisplay = false;
  const DesktopOptions desktopOptions{options.zoom, options.mute};
  std::unique_ptr<Device> device(open(&desktopOptions, instance, kIconId, &error, &noDisplay));
  if (device == nullptr) {
    if (noDisplay)
      std::fputs("tessarine: no display found (set DISPLAY, or run with --headless --script FILE)\n", stderr);
    else
      std::fprintf(stderr, "tessarine: cannot open the window: %s\n", error.c_str());
    return 1;
  }
  return RunOnDevice(*device, instance, winMain);
}

// The devices, in the order they are chosen: the first whose option the command line gives
// runs the program, and the last, which needs none, is the default. A new device is a line
// here.
struct DeviceChoice {
  bool DeviceOptions::*option;  // null: chosen when no device before it is
  DeviceRunner run;
};
constexpr DeviceChoice kDevices[] = {
    {&DeviceOptions::headless, RunOnHeadless},
    {nullptr, RunOnDesktop},
};

DeviceRunner ChooseDevice(const DeviceOptions& options) {
  for (const DeviceChoice& choice : kDevices)
    if (choice.option == nullptr || options.*choice.option) return choice.run;
  return nullptr;
}

int RunChosenDevice(int argc, char** argv, WINMAINPROC winMain, const ResourceTable& resources) {
  const DeviceOptions options = ParseDeviceOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "tessarine: %s\nTry 'tessarine --help' for the options.\n", options.error.c_str());
    return 2;
  }
  if (options.help) {
    desktop::PrintUsage();
    return 0;
  }
  if (options.version) {
    std::puts("tessarine " TESS_VERSION);
    return 0;
  }
  if (options.debug) SetDebugToStderr(true);
  return ChooseDevice(options)(options, argc, argv, winMain, resources);
}

}  // namespace

// A stop signal ends the program's run (device/stop.h); once the device is closed, the
// process ends by that signal. The host itself runs out of memory only before the program
// starts or after it has ended (the program's own calls report it by their results): one
// line, and exit code 1.
int RunProgram(int argc, char** argv, WINMAINPROC winMain, const ResourceTable& resources) {
  HandleStopSignals();
  try {
    const int result = RunChosenDevice(argc, argv, winMain, resources);
    EndByStopSignal();
    return result;
  } catch (const std::bad_alloc&) {
    std::fputs("tessarine: out of memory\n", stderr);
    return 1;
  }
}

}  // namespace handheld
