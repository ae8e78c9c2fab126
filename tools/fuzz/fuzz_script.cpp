// Fuzzes the headless device's script: the input is a script's text, checked, parsed and
// then run on a device for a bounded number of steps (drags expand as they run). An error
// must name its line and quote nothing unprintable.
#include <cstdlib>
#include <string>
#include <vector>

#include "device/headless/headless_device.h"
#include "handheld/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<handheld::ScriptAction> actions;
  std::string error, checkError;
  const bool parsed = handheld::ParseScript(text, actions, error);
  if (parsed != handheld::headless::CheckScript(text, checkError) || error != checkError) std::abort();
  if (!parsed) {
    if (error.rfind("line ", 0) != 0) std::abort();
    for (char c : error)
      if ((static_cast<unsigned char>(c) < 0x20 || c == 0x7F)) std::abort();
    return 0;
  }
  // Shots are left out: the fuzzer must not write files.
  std::string runnable;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    if (line.find("shot") == std::string::npos) runnable += line + "\n";
    pos = end + 1;
  }
  handheld::headless::HeadlessDevice device;
  device.SetScriptText(runnable);
  handheld::DeviceEvent event;
  for (int i = 0; i < 100000 && !device.ScriptFinished(); ++i) device.WaitEvent(event, 0);
  return 0;
}
