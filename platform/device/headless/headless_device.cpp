#include "device/headless/headless_device.h"

namespace handheld::headless {

void HeadlessDevice::SetScript(const std::vector<ScriptAction>& actions) {
  steps_.clear();
  auto event = [&](DeviceEventKind kind, int x, int y) {
    Step s;
    s.kind = StepKind::Event;
    s.event.kind = kind;
    s.event.x = x;
    s.event.y = y;
    steps_.push_back(s);
  };
  for (const ScriptAction& a : actions) {
    switch (a.kind) {
      case ScriptActionKind::Press: event(DeviceEventKind::StylusDown, a.x, a.y); break;
      case ScriptActionKind::Move: event(DeviceEventKind::StylusMove, a.x, a.y); break;
      case ScriptActionKind::Release: event(DeviceEventKind::StylusUp, a.x, a.y); break;
      case ScriptActionKind::Tap:
        event(DeviceEventKind::StylusDown, a.x, a.y);
        event(DeviceEventKind::StylusUp, a.x, a.y);
        break;
      case ScriptActionKind::Drag: {
        int steps = a.steps > 0 ? a.steps : 1;
        event(DeviceEventKind::StylusDown, a.x, a.y);
        for (int i = 1; i <= steps; ++i)
          event(DeviceEventKind::StylusMove, a.x + (a.x2 - a.x) * i / steps, a.y + (a.y2 - a.y) * i / steps);
        event(DeviceEventKind::StylusUp, a.x2, a.y2);
        break;
      }
      case ScriptActionKind::Wheel:
        event(DeviceEventKind::Wheel, a.x, a.y);
        steps_.back().event.notches = a.notches;
        steps_.back().event.horizontal = a.horizontal;
        break;
      case ScriptActionKind::Close: event(DeviceEventKind::Close, 0, 0); break;
      case ScriptActionKind::Wait: {
        Step s;
        s.kind = StepKind::Wait;
        s.ms = a.ms;
        steps_.push_back(std::move(s));
        break;
      }
      case ScriptActionKind::Shot:
      case ScriptActionKind::Call: {
        Step s;
        s.kind = a.kind == ScriptActionKind::Shot ? StepKind::Shot : StepKind::Call;
        s.file = a.file;
        s.call = a.call;
        steps_.push_back(std::move(s));
        break;
      }
    }
  }
}

bool HeadlessDevice::WaitEvent(DeviceEvent& out, int timeoutMs) {
  if (steps_.empty()) return ClockDevice::WaitEvent(out, timeoutMs);
  Step step = std::move(steps_.front());
  steps_.pop_front();
  switch (step.kind) {
    case StepKind::Event: out = step.event; return true;
    case StepKind::Wait: AdvanceClock(step.ms); return false;
    case StepKind::Shot:
      if (!WriteScreenPng(step.file)) shotErrors_.push_back(step.file + ": cannot write the file");
      return false;
    case StepKind::Call:
      if (step.call) step.call();
      return false;
  }
  return false;
}

}  // namespace handheld::headless
