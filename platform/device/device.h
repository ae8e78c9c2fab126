// The device under the platform: where input comes from, where the screen goes, its clock
// and its sound. Two devices implement it: the desktop device (an SDL2 window) and the
// headless device (an in-memory screen with scripted input). Every loop that waits for
// input (GetMessageW, a modal dialog, a popup menu, a PeekMessageW poll) ends up in
// Device::WaitEvent.
#pragma once

#include <cstdint>
#include <string>

#include "gdi/surface.h"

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
};

// The device the platform runs on. Until one is installed, a headless device with no
// script stands in, so that platform calls work in plain unit tests.
Device& CurrentDevice();
void SetCurrentDevice(Device* device);  // null restores the stand-in

}  // namespace handheld
