// The desktop device: the handheld's screen in an SDL2 window, the left mouse button as the
// stylus, and sound through SDL's audio queue.
//
// The screen goes into the window's own surface, drawn by the CPU: no renderer, so no GL
// library is ever loaded (on a machine without a GPU that would be a software rasteriser
// of some 90 MB). Only what changed since the last present is zoomed and sent.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/desktop/audio_rules.h"
#include "device/desktop/layout.h"
#include "device/desktop_module.h"
#include "device/device.h"
#include "device/dirty_rects.h"
#include "handheld/types.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;
struct SDL_KeyboardEvent;

namespace handheld::desktop {

class DesktopDevice : public Device {
 public:
  // Opens the window (and the sound, unless muted). Null when there is no display or the
  // window cannot be made; noDisplay tells which, error says what went wrong.
  static std::unique_ptr<DesktopDevice> Open(const DesktopOptions& options, std::string& error, bool& noDisplay);
  ~DesktopDevice() override;

  // The window's icon, from the program's icon resource.
  void SetIcon(HINSTANCE module, int iconId);

  bool WaitEvent(DeviceEvent& out, int timeoutMs) override;
  bool PollInput(DeviceEvent& out) override;
  uint32_t TickCountMs() override;
  void SleepMs(uint32_t ms) override;
  bool PlaySound(const WaveSound& sound, bool wait, bool noWait) override;
  void StopSound() override;
  void ScreenChanged(const RECT& rect) override;
  void PollStop() override;

 private:
  DesktopDevice() = default;
  // The sound device (desktop_audio.cpp, audio_rules.h) opens on a thread of its own when
  // the stylus goes down, and closes when idle; until it is open, sounds wait for it (see
  // PlaySound).
  void StartAudio();
  void OpenAudio();
  void CloseAudio();
  bool AudioReady();
  // The stylus went down (the device opens if it is closed) or up.
  void AudioPen(bool down);
  // Closes the device when it has been idle long enough; else the milliseconds until it
  // would, or -1 while nothing would close it.
  int CloseIdleAudio();
  void PlayPending();
  bool Queue(const WaveSound& sound, bool wait, bool noWait);
  void Present();
  // The event pump. SDL is asked for its events once each time the device wakes (input on
  // the display's connection, a signal, Wake), and they are kept, translated, in arrived_:
  // the program's questions in between (a poll, GetQueueStatus, a decoder's give-up check)
  // take from there, and the screen is presented only when all of them have been taken.
  void Pump();
  bool TakeArrived(DeviceEvent& out);
  // Waits up to timeoutMs (negative: for ever) for the display's connection, a wake or a
  // stop request; true when the connection has something for the pump.
  bool WaitForDisplay(int timeoutMs);
  // Events already read from the display that SDL has not been given, or SDL holds: no
  // wait must begin while there are any, for the connection shows no more input for them.
  bool EventsAlreadyRead();
  // The waits of a display whose connection the device cannot watch (not an X server).
  bool WaitWithSdl(DeviceEvent& out, int timeoutMs);
  // Makes the program's thread look again at what it waits for (the sound's opener calls
  // it from its own thread).
  void Wake();
  // The output pixels that the device draws: the window's surface, as much of it as the
  // window really has (see DrawnSize).
  bool OutputSize(int& width, int& height);
  // The window's size as the window system has it, which is not always SDL's (see
  // CoversDisplay).
  void RealWindowSize(int& width, int& height);
  // F11 (window_keys.cpp).
  void ToggleFullScreen();
  // Turns one SDL event into a device event; false for events the program never sees.
  bool Translate(const SDL_Event& event, DeviceEvent& out);
  // A pointer position in window units as screen pixels; false when it lies off the screen.
  bool PointerToScreen(int mx, int my, int& x, int& y);
  bool AudioBusy();
  // The keys the window keeps for itself (window_keys.cpp); true with out for a close request.
  bool HandleKey(const SDL_KeyboardEvent& key, DeviceEvent& out);
  // Ends the program in one line when the display goes away (x11_display.cpp): the handlers
  // before SDL opens the display, the window watched once it is made, and the errors of the
  // device's own closing ignored.
  static void HandleDisplayErrors();
  void WatchDisplay();
  static void DisplayClosing();
  // Watches the window's destruction and its real size, and notes each key press's
  // modifiers.
  void CheckWindowSystemEvent(const SDL_Event& event);
  static int WatchWindowSystemEvent(void* device, SDL_Event* event);
  void StopWatchingDisplay();
  // A stop request wakes the wait for events (stop_watch.cpp).
  void WatchStopRequests();
  void EndStopWatch();

  SDL_Window* window_ = nullptr;
  bool dirty_ = true;
  // What changed on the screen since the last present (screen pixels), and whether the
  // whole window, margins included, is to be drawn again (it was exposed or resized).
  DirtyRects changed_;
  bool redrawAll_ = true;
  std::vector<uint32_t> zoomRow_;  // scratch for the zoom
  std::vector<uint32_t> zoomed_;
  std::vector<SDL_Rect> sent_;  // the window's rectangles of a present
  bool penDown_ = false;
  int quitRequests_ = 0;
  bool soundOff_ = false;        // Ctrl+M
  unsigned long x11Window_ = 0;  // the X window, when the display is an X server
  void* x11Display_ = nullptr;   // SDL's connection to it, and its file descriptor
  int displayFd_ = -1;
  int wakeFd_ = -1;  // an eventfd that Wake writes to; -1 where SDL's own waits are used
  std::deque<DeviceEvent> arrived_;
  // Its size as the X server last reported it, 0 when not known.
  int x11Width_ = 0;
  int x11Height_ = 0;
  // Ctrl and Shift as the X server had them when the key of the next key event went down;
  // known only from an X key press until the key event that SDL makes of it (see HandleKey).
  struct KeyPressModifiers {
    bool known = false;
    bool ctrl = false;
    bool shift = false;
  };
  KeyPressModifiers keyPressModifiers_;
  // The window's size before full screen was asked for, to come back to.
  int windowedWidth_ = 0;
  int windowedHeight_ = 0;
  std::thread stopWatcher_;
  int stopWatchEnd_[2] = {-1, -1};  // written to end the watcher
  uint32_t lastDisplayLookMs_ = 0;

  // The opening thread sets audioState_ once it is done; until then only it touches the
  // fields below, and afterwards only the program's thread does.
  std::thread audioOpener_;
  std::atomic<AudioState> audioState_{AudioState::Closed};
  struct PendingSound {
    WaveSound sound;
    std::vector<uint8_t> bytes;
    bool noWait = false;
  };
  std::vector<PendingSound> pending_;  // asked for before the device was open
  uint32_t audio_ = 0;                 // SDL_AudioDeviceID, 0 when there is no sound
  int audioRate_ = 0;
  int audioChannels_ = 0;
  uint32_t audioLatencyMs_ = 0;
  uint32_t quietAfterMs_ = 0;   // when the last queued sound has left the device's buffer
  uint32_t audioActiveMs_ = 0;  // the device opened, or the stylus went up
  uint32_t audioFailedMs_ = 0;  // the last opening that found no device
  std::vector<uint8_t> converted_;
};

}  // namespace handheld::desktop
