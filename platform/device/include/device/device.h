// The device under the platform: where input comes from, where the screen goes, its clock
// and its sound. Three devices implement it: the desktop device (an SDL2 window), the
// headless device (an in-memory screen with scripted input) and the web device (a canvas on
// a page). Every loop that waits for input (GetMessageW, a modal dialog, a popup menu, a
// PeekMessageW poll) ends up in Device::WaitEvent.
#pragma once

#include <cstdint>
#include <string>

#include "handheld/types.h"

namespace handheld {

enum class DeviceEventKind {
  StylusDown,  // x, y in screen pixels
  StylusMove,
  StylusUp,
  Wheel,     // the desktop's mouse wheel at x, y: notches, and whether it scrolls sideways
  Close,     // the window's close request (the desktop window's close button, "close")
  Shutdown,  // end every loop and let the program unwind: the script ran out, or Ctrl+C
};

struct DeviceEvent {
  DeviceEventKind kind = DeviceEventKind::StylusMove;
  int x = 0;
  int y = 0;
  int notches = 0;          // Wheel: positive down (or right), negative up (or left)
  bool horizontal = false;  // Wheel: Shift was held
};

// PCM sound as a WAVE resource holds it.
struct WaveSound {
  int channels = 1;
  int sampleRate = 22050;
  int bitsPerSample = 16;
  const uint8_t* data = nullptr;
  size_t bytes = 0;
  double DurationMs() const;
};

class Device {
 public:
  virtual ~Device() = default;

  // Waits up to timeoutMs (negative: for ever) for the next input event. Before waiting,
  // the device presents the screen if it changed. Returns false on timeout.
  virtual bool WaitEvent(DeviceEvent& out, int timeoutMs) = 0;
  // Takes an input event that has already arrived, without waiting: a long computation
  // asks this whether the player has acted in the meantime. False when none has.
  virtual bool PollInput(DeviceEvent& out) { return WaitEvent(out, 0); }

  // Milliseconds since the device started.
  virtual uint32_t TickCountMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;

  // Plays a sound. wait: return when it has finished. noWait: play nothing and return false
  // at once when the device is busy. False when nothing played.
  virtual bool PlaySound(const WaveSound& sound, bool wait, bool noWait) = 0;
  // Stops a sound that is still playing (PlaySoundW with a null sound).
  virtual void StopSound() {}

  // The screen changed in rect; presented before the next wait.
  virtual void ScreenChanged(const RECT& rect) { (void)rect; }

  // A long computation (a decode) calls this between its steps, so that the device sees what
  // only it can see while the program is busy (the desktop's display going away). Cheap:
  // a device that must look at something does so at most every few milliseconds.
  virtual void PollStop() {}

  // Called before a file of the host file system is opened for reading. A device that keeps
  // some files' bytes elsewhere until they are first read (the web page fetches its standard
  // pictures) brings them in here, waiting as long as that takes; false when it cannot, and
  // the file then cannot be opened.
  virtual bool FetchFile(const std::string& hostPath) {
    (void)hostPath;
    return true;
  }
};

// A device with a clock and nothing else: no input (every wait reports Shutdown, so that no
// loop waits for ever), no screen, and sounds that only take their time on the clock. It
// stands in until a device is installed, so that platform calls work in plain unit tests;
// the headless device adds its script to it. The clock moves only when the program sleeps,
// a sound plays or a caller advances it.
class ClockDevice : public Device {
 public:
  bool WaitEvent(DeviceEvent& out, int timeoutMs) override;
  bool PollInput(DeviceEvent& out) override {
    (void)out;
    return false;
  }
  uint32_t TickCountMs() override { return clockMs_; }
  void SleepMs(uint32_t ms) override { clockMs_ += ms; }
  // A sound takes its duration on the clock when waited for; one not waited for keeps the
  // device busy until the clock passes its end.
  bool PlaySound(const WaveSound& sound, bool wait, bool noWait) override;
  void StopSound() override { busyUntilMs_ = clockMs_; }

  void SetClock(uint32_t ms) { clockMs_ = busyUntilMs_ = ms; }
  void AdvanceClock(uint32_t ms) { clockMs_ += ms; }

 private:
  uint32_t clockMs_ = 1000;
  uint32_t busyUntilMs_ = 1000;
};

// The device the platform runs on. Until one is installed, a ClockDevice stands in.
Device& CurrentDevice();
void SetCurrentDevice(Device* device);  // null restores the stand-in

}  // namespace handheld
