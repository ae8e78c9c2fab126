// Running a program on the headless device: in-process (RunHeadless) and from the command
// line (RunHeadlessCommandLine).
#include <cstdio>
#include <functional>
#include <new>

#include "device/headless/headless_device.h"
#include "device/options.h"
#include "device/run.h"
#include "files/mapping.h"
#include "files/paths.h"
#include "handheld/headless.h"
#include "runtime/regular_file.h"

namespace handheld {
namespace {

constexpr char16_t kDefaultModulePath[] = u"\\Tessarine.exe";
constexpr int kShotFailedExitCode = 3;

// The device's file system as it was, back when the object goes, however the run ends.
class MountTableKept {
 public:
  MountTableKept() : previous_(files::CurrentMountTable()) {}
  ~MountTableKept() {
    try {
      files::SetMountTable(previous_);
    } catch (const std::bad_alloc&) {
      // The run's table stays; the process is ending, or the next run sets its own.
    }
  }
  MountTableKept(const MountTableKept&) = delete;
  MountTableKept& operator=(const MountTableKept&) = delete;

 private:
  const files::MountTable previous_;
};

// A registered module, unregistered when the object goes.
class ModuleKept {
 public:
  explicit ModuleKept(HINSTANCE instance) : instance_(instance) {}
  ~ModuleKept() { UnregisterModule(instance_); }
  ModuleKept(const ModuleKept&) = delete;
  ModuleKept& operator=(const ModuleKept&) = delete;
  HINSTANCE instance() const { return instance_; }

 private:
  HINSTANCE instance_;
};

// The runner runs out of memory only before the program starts or after it has ended (the
// program's own calls report it by their results): one line, and exit code 1.
int HostOutOfMemory() {
  std::fputs("tessarine: out of memory\n", stderr);
  return 1;
}

// Reads a script file, a regular file only and without waiting (a folder, a FIFO or a
// device named as the script is refused). A script that goes on past the limit is read to
// one byte past it, so that the check names the line where it goes over.
bool ReadScriptFile(const std::string& path, std::string& text) {
  FileRefusal why;
  return ReadRegularFile(path, headless::kMaxScriptBytes + 1, text, why, PastTheBound::KeepFirst) ||
         why == FileRefusal::TooLarge;
}

// Runs winMain on a fresh headless device, its script set by load. Failed screenshots are
// reported after the run, each naming its script line, and make the result 3.
int RunOnHeadlessDevice(WINMAINPROC winMain, const ResourceTable& resources, const HeadlessOptions& options,
                        const std::string& scriptName, const std::function<void(headless::HeadlessDevice&)>& load) {
  if (winMain == nullptr) return 2;
  headless::HeadlessDevice device;
  device.SetClock(options.startTickMs);
  load(device);
  int result = 0;
  bool scriptRanOut = false;
  {
    MountTableKept kept;
    if (!options.rootDir.empty()) files::SetDeviceRoot(options.rootDir);
    std::u16string modulePath = options.modulePath.empty() ? kDefaultModulePath : options.modulePath;
    ModuleKept module(RegisterModule(resources, modulePath.c_str()));
    result = RunOnDevice(device, module.instance(), winMain, &scriptRanOut);
  }
  for (const headless::ShotError& e : device.ShotErrors()) {
    const std::string where =
        e.line > 0 ? (scriptName.empty() ? "" : scriptName + ": ") + "line " + std::to_string(e.line) + ": " : "";
    std::fprintf(stderr, "tessarine: %scannot write the screenshot '%s'\n", where.c_str(),
                 headless::QuoteText(e.file).c_str());
  }
  if (!device.ShotErrors().empty()) return kShotFailedExitCode;
  return scriptRanOut ? 0 : result;
}

int RunCommandLine(int argc, char** argv, WINMAINPROC winMain, const ResourceTable& resources) {
  const DeviceOptions line = ParseDeviceOptions(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "tessarine: %s\n", line.error.c_str());
    return 2;
  }
  std::string text;
  if (line.haveScript) {
    if (!ReadScriptFile(line.script, text)) {
      std::fprintf(stderr, "tessarine: cannot read the script %s\n", headless::QuoteText(line.script).c_str());
      return 2;
    }
    std::string error;
    if (!headless::CheckScript(text, error)) {
      std::fprintf(stderr, "tessarine: %s: %s\n", line.script.c_str(), error.c_str());
      return 2;
    }
  }
  // The run keeps the file system that the options describe, and the one before it comes
  // back afterwards.
  MountTableKept kept;
  HeadlessOptions options;
  std::string filesError;
  if (!ConfigureDeviceFiles(line, options.modulePath, filesError)) {
    std::fprintf(stderr, "tessarine: %s\n", filesError.c_str());
    return 2;
  }
  return RunOnHeadlessDevice(winMain, resources, options, line.script,
                             [&](headless::HeadlessDevice& device) { device.SetScriptText(std::move(text)); });
}

}  // namespace

int RunHeadless(WINMAINPROC winMain, const ResourceTable& resources, const HeadlessOptions& options,
                const std::vector<ScriptAction>& script) {
  try {
    return RunOnHeadlessDevice(winMain, resources, options, std::string(),
                               [&](headless::HeadlessDevice& device) { device.SetScript(script); });
  } catch (const std::bad_alloc&) {
    return HostOutOfMemory();
  }
}

int RunHeadlessCommandLine(int argc, char** argv, WINMAINPROC winMain, const ResourceTable& resources) {
  try {
    return RunCommandLine(argc, argv, winMain, resources);
  } catch (const std::bad_alloc&) {
    return HostOutOfMemory();
  }
}

}  // namespace handheld
