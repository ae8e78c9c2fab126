// Internal to the platform: where the debugger output goes besides the sink tests read.
#pragma once

namespace handheld {

// Copies every OutputDebugStringW text to stderr as UTF-8 (the device's --debug option).
// HANDHELD_DEBUG=1 in the environment turns it on as well.
void SetDebugToStderr(bool on);
bool DebugToStderr();

}  // namespace handheld
