// The web device: the handheld's screen in the page's canvas, pointer events (mouse, pen,
// touch) as the stylus, and sound through Web Audio. The program's blocking waits suspend to
// the browser's event loop (emscripten's Asyncify) and resume on the next event or timer;
// the page's half of the device is web_device.js.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/dirty_rects.h"
#include "device/web/web_rules.h"

namespace handheld::web {

class WebDevice : public Device {
 public:
  explicit WebDevice(const Clock& clock);

  bool WaitEvent(DeviceEvent& out, int timeoutMs) override;
  // Input reaches the program only when it yields to the page, so none can have arrived in
  // the middle of a computation; and a computation must not yield from here, inside
  // libraries that are not built to suspend (a decoder's progress callback).
  bool PollInput(DeviceEvent& out) override {
    (void)out;
    return false;
  }
  uint32_t TickCountMs() override;
  void SleepMs(uint32_t ms) override;
  bool PlaySound(const WaveSound& sound, bool wait, bool noWait) override;
  void StopSound() override;
  void ScreenChanged(const RECT& rect) override;
  // The page lists its standard pictures from an index and fetches a picture's bytes the
  // first time the program opens it; the program waits meanwhile.
  bool FetchFile(const std::string& hostPath) override;

 private:
  void Present();

  Clock clock_;
  DirtyRects dirty_;
  std::vector<uint32_t> canvas_;  // the canvas's pixels, which the page reads in place
};

}  // namespace handheld::web
