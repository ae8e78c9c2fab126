/*
 * Plays a script as device input, one step per call. Actions come from a list or from text parsed
 * a line at a time; HaveStep loads the next one into current_ and TakeStep uses up one of its
 * steps, so HaveStep must have returned true first. WaitEvent and PollInput share that position,
 * and a drag begun through one can go on through the other. Waits, shots and calls are carried out
 * inside TakeStep and yield no event.
 */
#include "device/headless/headless_device.h"

#include <utility>

namespace handheld::headless {

// Must agree with the indexes StepEvent expects. A drag with steps 4 takes 6: the press, four
// moves and the release; steps of 0 or less count as one move, giving 3.
int StepCount(const ScriptAction& action) {
  switch (action.kind) {
    case ScriptActionKind::Tap:
      return 2;
    case ScriptActionKind::Drag:
      return (action.steps > 0 ? action.steps : 1) + 2;
    default:
      return 1;
  }
}

DeviceEvent StepEvent(const ScriptAction& a, int index) {
  DeviceEvent e;
  e.x = a.x;
  e.y = a.y;
  switch (a.kind) {
    case ScriptActionKind::Press:
      e.kind = DeviceEventKind::StylusDown;
      break;
    case ScriptActionKind::Move:
      e.kind = DeviceEventKind::StylusMove;
      break;
    case ScriptActionKind::Release:
      e.kind = DeviceEventKind::StylusUp;
      break;
    case ScriptActionKind::Tap:
      e.kind = index == 0 ? DeviceEventKind::StylusDown : DeviceEventKind::StylusUp;
      break;
    case ScriptActionKind::Drag: {
      const int steps = a.steps > 0 ? a.steps : 1;
      if (index == 0) {
        e.kind = DeviceEventKind::StylusDown;
      } else if (index <= steps) {
        e.kind = DeviceEventKind::StylusMove;
        // Multiplying before dividing keeps the integer fractions: from 10 to 20 in 4 steps gives
        // 12, 15, 17, 20. The last move lands exactly on the end point, where the release follows.
        e.x = a.x + (a.x2 - a.x) * index / steps;
        e.y = a.y + (a.y2 - a.y) * index / steps;
      } else {
        e.kind = DeviceEventKind::StylusUp;
        e.x = a.x2;
        e.y = a.y2;
      }
      break;
    }
    case ScriptActionKind::Wheel:
      e.kind = DeviceEventKind::Wheel;
      e.notches = a.notches;
      e.horizontal = a.horizontal;
      break;
    default:
      e.kind = DeviceEventKind::Close;
      e.x = e.y = 0;
      break;
  }
  return e;
}

void HeadlessDevice::SetScript(const std::vector<ScriptAction>& actions) {
  actions_.assign(actions.begin(), actions.end());
  text_.clear();
  textPos_ = 0;
  textLine_ = 0;
  // Equal counters mean no step is pending, so a half-played drag is dropped and HaveStep fetches
  // from the new script.
  currentStep_ = currentSteps_ = 0;
}

void HeadlessDevice::SetScriptText(std::string text) {
  // Comes first because it clears text_ as well as the list and the position.
  SetScript({});
  text_ = std::move(text);
}

bool HeadlessDevice::NextAction(ScriptAction& out) {
  if (!actions_.empty()) {
    out = std::move(actions_.front());
    actions_.pop_front();
    return true;
  }
  while (textPos_ < text_.size()) {
    size_t end = text_.find('\n', textPos_);
    if (end == std::string::npos) end = text_.size();
    std::string line = text_.substr(textPos_, end - textPos_);
    textPos_ = end + 1;
    // Blank and unparsed lines count too, so the number kept with an action is its line in the
    // text.
    ++textLine_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<ScriptAction> parsed;
    std::string error;
    // The text was checked before the run; a line that does not parse is passed over.
    if (ParseScriptLine(line, parsed, error) && !parsed.empty()) {
      out = std::move(parsed.front());
      out.line = textLine_;
      return true;
    }
  }
  return false;
}

// Loads an action only when the current one is used up, so asking repeatedly skips nothing.
bool HeadlessDevice::HaveStep() {
  while (currentStep_ >= currentSteps_) {
    if (!NextAction(current_)) return false;
    currentStep_ = 0;
    currentSteps_ = StepCount(current_);
  }
  return true;
}

bool HeadlessDevice::ScriptFinished() { return !HaveStep(); }

void HeadlessDevice::TakeStep(DeviceEvent& event, bool& isEvent) {
  // Counted before the step runs, so a call that itself waits for input gets the following step
  // and not itself again.
  const int index = currentStep_++;
  isEvent = false;
  switch (current_.kind) {
    case ScriptActionKind::Wait:
      AdvanceClock(current_.ms);
      break;
    case ScriptActionKind::Shot:
      if (!WriteScreenPng(current_.file)) shotErrors_.push_back(ShotError{current_.line, current_.file});
      break;
    case ScriptActionKind::Call: {
      // Moved out first, because a wait inside the call may load another action into current_
      // while the function is still running.
      std::function<void()> call = std::move(current_.call);
      if (call) call();
      break;
    }
    default:
      event = StepEvent(current_, index);
      isEvent = true;
      break;
  }
}

bool HeadlessDevice::WaitEvent(DeviceEvent& out, int timeoutMs) {
  // Once the script has run out, each wait yields Shutdown.
  if (!HaveStep()) return ClockDevice::WaitEvent(out, timeoutMs);
  bool isEvent;
  TakeStep(out, isEvent);
  return isEvent;
}

bool HeadlessDevice::PollInput(DeviceEvent& out) {
  // Unlike WaitEvent, a poll at the script's end reports no input rather than Shutdown.
  if (!HaveStep()) return false;
  switch (current_.kind) {
    case ScriptActionKind::Wait:
    case ScriptActionKind::Shot:
    case ScriptActionKind::Call:
      return false;
    default:
      break;
  }
  bool isEvent;
  TakeStep(out, isEvent);
  return isEvent;
}

}  // namespace handheld::headless
