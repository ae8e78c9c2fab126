// Fuzzes the resource compiler: the input is a resource script, compiled with files refused
// (a script could otherwise name any file of the machine), then emitted. Any exception that
// escapes, any crash or sanitizer report fails; an error must name the script and a line.
#include <cstdlib>
#include <string>

#include "rc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tessrc::Options options;
  options.readFiles = false;
  tessrc::Script script;
  std::string error;
  if (tessrc::CompileScript(text, "fuzz.rc", options, script, error)) {
    if (!error.empty()) std::abort();
    tessrc::EmitSource(script, "FuzzResources", "fuzz.rc");
  } else if (error.rfind("fuzz.rc:", 0) != 0 || !script.resources.empty()) {
    std::abort();
  }
  return 0;
}
