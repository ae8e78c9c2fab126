// The headless device: an in-memory screen (gdi::Screen()), input from a script, and the
// clock of a ClockDevice, which the script's waits move too.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "device/device.h"
#include "handheld/headless.h"

namespace handheld::headless {

class HeadlessDevice : public ClockDevice {
 public:
  HeadlessDevice() = default;

  // Replaces the script. Tap and drag become their presses, moves and releases.
  void SetScript(const std::vector<ScriptAction>& actions);
  bool ScriptFinished() const { return steps_.empty(); }
  // Screenshots that could not be written, as "FILE: reason".
  const std::vector<std::string>& ShotErrors() const { return shotErrors_; }

  // Takes the next script step: a stylus or close event returns true; a wait, a shot or a
  // call is carried out and returns false, as a timeout would. With no steps left every
  // call returns Shutdown. The timeout is not waited: the clock stands still.
  bool WaitEvent(DeviceEvent& out, int timeoutMs) override;

 private:
  enum class StepKind { Event, Wait, Shot, Call };
  struct Step {
    StepKind kind = StepKind::Event;
    DeviceEvent event;
    uint32_t ms = 0;
    std::string file;
    std::function<void()> call;
  };
  std::deque<Step> steps_;
  std::vector<std::string> shotErrors_;
};

// The script's text form, one line at a time: true with the action for a good line, or
// false with what is wrong. Blank and comment lines give true and no action.
bool ParseScriptLine(const std::string& line, std::vector<ScriptAction>& out, std::string& error);

}  // namespace handheld::headless
