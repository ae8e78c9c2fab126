// Running a program on the headless device: in-process (RunHeadless) and from the command
// line (RunHeadlessCommandLine).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "device/headless/headless_device.h"
#include "device/options.h"
#include "files/mapping.h"
#include "files/paths.h"
#include "handheld/headless.h"
#include "user/wm.h"

namespace handheld {
namespace {

// Stands in when a caller of RunHeadless leaves options.modulePath empty.
constexpr char16_t kDefaultModulePath[] = u"\\Tessarine.exe";

}  // namespace

// Returns 2 without running anything when there is no entry point. Otherwise the result is
// winMain's own, unless the window system was shutting down when it returned: a program that
// returns 7 gives 7 in mid-script, but 0 once the script has run out.
int RunHeadless(WINMAINPROC winMain, const ResourceTable& resources, const HeadlessOptions& options,
                const std::vector<ScriptAction>& script) {
  if (winMain == nullptr) return 2;
  headless::HeadlessDevice device;
  device.SetClock(options.startTickMs);
  device.SetScript(script);
  // Saved even when rootDir is empty, because the table is put back unconditionally below.
  // RunHeadlessCommandLine leaves rootDir empty, so the mounts it has just configured stay in
  // force for the run.
  const files::MountTable previousTable = files::CurrentMountTable();
  if (!options.rootDir.empty()) files::SetDeviceRoot(options.rootDir);
  // The device lives in this stack frame, so the global pointer must be cleared again before
  // returning.
  SetCurrentDevice(&device);
  ResetWindowSystem();

  std::u16string modulePath = options.modulePath.empty() ? kDefaultModulePath : options.modulePath;
  HINSTANCE instance = RegisterModule(resources, modulePath.c_str());
  static WCHAR emptyCommandLine[1] = {0};
  int result = winMain(instance, nullptr, emptyCommandLine, SW_SHOW);
  // Read before the reset below, while the window system's state still belongs to this run.
  bool scriptRanOut = user::ShuttingDown();

  ResetWindowSystem();
  UnregisterModule(instance);
  SetCurrentDevice(nullptr);
  files::SetMountTable(previousTable);
  for (const std::string& e : device.ShotErrors()) std::fprintf(stderr, "tessarine: screenshot %s\n", e.c_str());
  return scriptRanOut ? 0 : result;
}

int RunHeadlessCommandLine(int argc, char** argv, WINMAINPROC winMain, const ResourceTable& resources) {
  const DeviceOptions line = ParseDeviceOptions(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "tessarine: %s\n", line.error.c_str());
    return 2;
  }
  std::vector<ScriptAction> script;
  if (line.haveScript) {
    std::ifstream in(line.script, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // An empty file sets the fail bit of text, not of in, so it passes as a script without
    // actions.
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
  // The run keeps the file system that the options describe, and the one before it comes
  // back afterwards.
  const files::MountTable previousTable = files::CurrentMountTable();
  HeadlessOptions options;
  std::string filesError;
  if (!ConfigureDeviceFiles(line, options.modulePath, filesError)) {
    // ConfigureDeviceFiles may already have changed the root when it fails, so the failure path
    // restores the table too.
    files::SetMountTable(previousTable);
    std::fprintf(stderr, "tessarine: %s\n", filesError.c_str());
    return 2;
  }
  const int result = RunHeadless(winMain, resources, options, script);
  files::SetMountTable(previousTable);
  return result;
}

}  // namespace handheld
