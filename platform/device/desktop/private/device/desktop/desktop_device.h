// The desktop device: the handheld's screen in an SDL2 window, the left mouse button as the
// stylus, and sound through SDL's audio queue.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/desktop/layout.h"
#include "device/device.h"
#include "handheld/types.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct SDL_KeyboardEvent;

namespace handheld::desktop {

struct DesktopOptions {
  int zoom = 0;       // 0: the default for the display
  bool mute = false;  // no sound device at all
};

class DesktopDevice : public Device {
 public:
  // Opens the window (and the sound, unless muted). Null when there is no display or the
  // window cannot be made; noDisplay tells which, error says what went wrong.
  static std::unique_ptr<DesktopDevice> Open(const DesktopOptions& options, std::string& error, bool& noDisplay);
  ~DesktopDevice() override;

  // The window's icon, from the program's icon resource.
  void SetIcon(HINSTANCE module, int iconId);

  bool WaitEvent(DeviceEvent& out, int timeoutMs) override;
  uint32_t TickCountMs() override;
  void SleepMs(uint32_t ms) override;
  bool PlaySound(const WaveSound& sound, bool wait, bool noWait) override;
  void StopSound() override;
  void ScreenChanged(const RECT& rect) override;

 private:
  DesktopDevice() = default;
  void OpenAudio();
  void Present();
  // Turns one SDL event into a device event; false for events the program never sees.
  bool Translate(const SDL_Event& event, DeviceEvent& out);
  // A pointer position in window units as screen pixels; false when it lies off the screen.
  bool PointerToScreen(int mx, int my, int& x, int& y);
  bool AudioBusy();
  // The keys the window keeps for itself (window_keys.cpp); true with out for a close request.
  bool HandleKey(const SDL_KeyboardEvent& key, DeviceEvent& out);
  // Ends the program in one line when the display goes away (x11_display.cpp).
  void WatchDisplay();
  void CheckWindowSystemEvent(const SDL_Event& event);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool dirty_ = true;
  bool penDown_ = false;
  int quitRequests_ = 0;
  bool soundOff_ = false;           // Ctrl+M
  unsigned long x11Window_ = 0;     // the X window, when the display is an X server

  uint32_t audio_ = 0;  // SDL_AudioDeviceID, 0 when there is no sound
  int audioRate_ = 0;
  int audioChannels_ = 0;
  uint32_t audioLatencyMs_ = 0;
  uint32_t quietAfterMs_ = 0;  // when the last queued sound has left the device's buffer
  std::vector<uint8_t> converted_;
};

}  // namespace handheld::desktop
