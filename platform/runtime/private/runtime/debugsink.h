// Internal to the runtime: the debugger output kept in memory, which the test seams
// (platform/testing/) read and clear.
#pragma once

#include <string>

namespace handheld {

struct DebugSink {
  std::u16string text;
  bool toStderr = false;
};

DebugSink& TheDebugSink();

}  // namespace handheld
