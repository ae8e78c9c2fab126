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

// A screenshot the script asked for that could not be written.
struct ShotError {
  int line = 0;  // the script line, 0 for a script made in code
  std::string file;
};

class HeadlessDevice : public ClockDevice {
 public:
  HeadlessDevice() = default;

  // Replaces the script with actions made in code.
  void SetScript(const std::vector<ScriptAction>& actions);
  // Replaces the script with one in its text form, already checked (CheckScript): it is
  // parsed a line at a time as it runs, so a long script costs its text and no more.
  void SetScriptText(std::string text);
  bool ScriptFinished();
  const std::vector<ShotError>& ShotErrors() const { return shotErrors_; }

  // Takes the next script step: a stylus or close event returns true; a wait, a shot or a
  // call is carried out and returns false, as a timeout would. With no steps left every
  // call returns Shutdown. The timeout is not waited: the clock stands still. A tap is a
  // press and a release, a drag its press, moves and release, made one at a time as the
  // steps are taken.
  bool WaitEvent(DeviceEvent& out, int timeoutMs) override;
  // Takes the next step only when it is a stylus or close event: a wait, a shot or a call
  // is left for the program's next wait.
  bool PollInput(DeviceEvent& out) override;

 private:
  // The next action of the script, from the code's list or the next good line of the text.
  bool NextAction(ScriptAction& out);
  // Makes sure current_ holds an action with a step left; false at the script's end.
  bool HaveStep();
  // Takes the current action's next step.
  void TakeStep(DeviceEvent& event, bool& isEvent);

  std::deque<ScriptAction> actions_;  // what is taken is let go
  std::string text_;
  size_t textPos_ = 0;
  int textLine_ = 0;
  ScriptAction current_;
  int currentStep_ = 0;   // steps of current_ already taken
  int currentSteps_ = 0;  // steps current_ has in all
  std::vector<ShotError> shotErrors_;
};

// The number of device steps an action makes: a tap 2, a drag its moves and 2, others 1.
int StepCount(const ScriptAction& action);
// Step number `index` of a stylus or close action (index below StepCount).
DeviceEvent StepEvent(const ScriptAction& action, int index);

// Limits of a script's text form.
constexpr size_t kMaxScriptBytes = size_t(16) << 20;
constexpr size_t kMaxScriptLineBytes = 4096;
// Checks a whole script in its text form without keeping its actions: false with
// "line N: what is wrong" at the first bad line, a line over kMaxScriptLineBytes, or the
// line where the text passes kMaxScriptBytes.
bool CheckScript(const std::string& text, std::string& error);
// Text from a script or the command line as an error message shows it: at most 60
// characters, with control characters and the bytes of no well-formed UTF-8 character
// escaped (\xNN, \t, \n, \r), and "..." where it was cut.
std::string QuoteText(const std::string& text);

// The actions of the script's text form, as the parser, the manual page and the README give
// them: the word, how many values may follow it, and their form.
struct ScriptActionForm {
  const char* name;
  ScriptActionKind kind;
  int minValues;
  int maxValues;
  const char* form;  // "X1 Y1 X2 Y2 [STEPS]"; empty for an action without values
};

inline constexpr ScriptActionForm kScriptActions[] = {
    {"press", ScriptActionKind::Press, 2, 2, "X Y"},
    {"move", ScriptActionKind::Move, 2, 2, "X Y"},
    {"release", ScriptActionKind::Release, 2, 2, "X Y"},
    {"tap", ScriptActionKind::Tap, 2, 2, "X Y"},
    {"drag", ScriptActionKind::Drag, 4, 5, "X1 Y1 X2 Y2 [STEPS]"},
    {"wheel", ScriptActionKind::Wheel, 3, 4, "X Y N [shift]"},
    {"wait", ScriptActionKind::Wait, 1, 1, "MS"},
    {"shot", ScriptActionKind::Shot, 1, 1, "FILE.png"},
    {"close", ScriptActionKind::Close, 0, 0, ""},
};

// The script's text form, one line at a time: true with the action for a good line, or
// false with what is wrong. Blank and comment lines give true and no action.
bool ParseScriptLine(const std::string& line, std::vector<ScriptAction>& out, std::string& error);

}  // namespace handheld::headless
