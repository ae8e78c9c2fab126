// The headless device: an in-memory screen (gdi::Screen()), input from a script, and a
// clock that moves only when the script waits, the program sleeps or a sound plays.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "device/device.h"
#include "handheld/headless.h"

namespace handheld::headless {

class HeadlessDevice : public Device {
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
  // Takes the next step only when it is a stylus or close event: a wait, a shot or a call
  // is left for the program's next wait.
  bool PollInput(DeviceEvent& out) override;
  uint32_t TickCountMs() override { return clockMs_; }
  void SleepMs(uint32_t ms) override { clockMs_ += ms; }
  // A sound takes its duration on the clock when waited for; one not waited for keeps the
  // device busy until the clock passes its end.
  bool PlaySound(const WaveSound& sound, bool wait, bool noWait) override;
  void StopSound() override { busyUntilMs_ = clockMs_; }

  void SetClock(uint32_t ms) { clockMs_ = busyUntilMs_ = ms; }
  void AdvanceClock(uint32_t ms) { clockMs_ += ms; }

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
  uint32_t clockMs_ = 1000;
  uint32_t busyUntilMs_ = 1000;
};

// The script's text form, one line at a time: true with the action for a good line, or
// false with what is wrong. Blank and comment lines give true and no action.
bool ParseScriptLine(const std::string& line, std::vector<ScriptAction>& out, std::string& error);

}  // namespace handheld::headless
