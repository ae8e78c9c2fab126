// The desktop window: presentation and input. Sound is in desktop_audio.cpp, the clock in
// clock.cpp.
#include "device/desktop/desktop_device.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/desktop/clock.h"
#include "device/desktop/quiet_stderr.h"
#include "device/desktop/window_rules.h"
#include "device/desktop/zoom.h"
#include "device/stop.h"
#include "gdi/dc.h"
#include "handheld/user.h"
#include "resources/icons.h"

namespace handheld::desktop {

std::unique_ptr<DesktopDevice> DesktopDevice::Open(const DesktopOptions& options, std::string& error, bool& noDisplay) {
  noDisplay = false;
  // The window's close button is the program's close request, not the end of SDL. Ctrl+C
  // and the other stop signals are the host's (device/stop.h), which wake the wait itself.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window's surface stays a plain X image (shared memory where it can), never a GL
  // texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The device takes no text, only the pointer, yet SDL opens an X input method, and the
  // input method reads the locale's whole compose table (some 10 ms of the start-up). An
  // empty table, unless the user has named one.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  // The window's class (WM_CLASS on X, the app id on Wayland) is the desktop entry's id, so
  // that docks and task bars put the window with its launcher.
  setenv("SDL_VIDEO_X11_WMCLASS", TESS_APP_ID, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", TESS_APP_ID, 0);
  // Unless SDL is told which video driver to use, a display is an X or Wayland server; SDL
  // would otherwise settle for an invisible off-screen window.
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  const bool driverChosen = set("SDL_VIDEODRIVER");
  if (!driverChosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    noDisplay = true;
    error = "no DISPLAY or WAYLAND_DISPLAY";
    return nullptr;
  }
  int initialised = 0;
  HandleDisplayErrors();
  {
    QuietStderr quiet;
    initialised = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  if (initialised != 0) {
    noDisplay = true;
    error = SDL_GetError();
    return nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driverChosen && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    SDL_Quit();
    noDisplay = true;
    error = std::string("only the ") + driver + " video driver is available";
    return nullptr;
  }
  std::unique_ptr<DesktopDevice> device(new DesktopDevice);
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
  const int wanted = std::clamp(options.zoom > 0 ? options.zoom
                                : usable.w > 0   ? DefaultZoom(usable.w, usable.h)
                                                 : 1,
                                1, kMaxZoom);
  const int zoom = FitZoom(wanted, usable.w, usable.h);
  if (zoom != wanted)
    std::fprintf(stderr, "tessarine: zoom %d does not fit the display's usable area of %d x %d; zoom %d does\n", wanted,
                 usable.w, usable.h, zoom);
  device->window_ = SDL_CreateWindow("Tessarine", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * zoom,
                                     kScreenHeight * zoom, SDL_WINDOW_RESIZABLE);
  if (device->window_ == nullptr || SDL_GetWindowSurface(device->window_) == nullptr) {
    error = SDL_GetError();
    return nullptr;  // the destructor releases what was made, and SDL
  }
  SDL_SetWindowMinimumSize(device->window_, kScreenWidth, kScreenHeight);
  device->WatchDisplay();
  device->WatchStopRequests();
  // The sound device opens when the stylus first goes down (desktop_audio.cpp).
  device->soundOff_ = options.mute;
  return device;
}

DesktopDevice::~DesktopDevice() {
  EndStopWatch();
  StopWatchingDisplay();
  DisplayClosing();
  if (audioOpener_.joinable()) audioOpener_.join();
  if (wakeFd_ >= 0) close(wakeFd_);
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void DesktopDevice::SetIcon(HINSTANCE module, int iconId) {
  HICON icon = LoadIconW(module, MAKEINTRESOURCEW(iconId));
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
  if (icon == nullptr || !resources::IconPixels(icon, 48, width, height, argb)) return;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

void DesktopDevice::ScreenChanged(const RECT& rect) {
  changed_.Add(rect);
  dirty_ = true;
}

bool DesktopDevice::OutputSize(int& width, int& height) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  DrawnSize(surface->w, surface->h, x11Width_, x11Height_, width, height);
  return true;
}

void DesktopDevice::RealWindowSize(int& width, int& height) {
  if (x11Width_ > 0 && x11Height_ > 0) {
    width = x11Width_;
    height = x11Height_;
  } else {
    SDL_GetWindowSize(window_, &width, &height);
  }
}

void DesktopDevice::Present() {
  dirty_ = false;
  const Surface& screen = gdi::Screen();
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  int outputWidth = 0, outputHeight = 0;
  if (surface == nullptr || !OutputSize(outputWidth, outputHeight) || screen.width != kScreenWidth ||
      screen.height != kScreenHeight)
    return;
  const ScreenLayout layout = LayoutFor(outputWidth, outputHeight);
  if (redrawAll_) changed_.Everything();
  if (changed_.Empty()) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    changed_.Clear();
    return;
  }
  if (redrawAll_) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));  // the margins
  const SDL_PixelFormat* format = surface->format;
  auto* pixels = static_cast<uint8_t*>(surface->pixels);
  for (const RECT& rect : changed_.Rects()) {
    if (format->BytesPerPixel == 4) {
      const PixelLayout channels{format->Rshift, format->Gshift, format->Bshift};
      ZoomRect(screen.pixels.data(), screen.width, rect, layout.zoom, channels, pixels, surface->pitch, outputWidth,
               outputHeight, layout.x, layout.y, zoomRow_);
      continue;
    }
    // Any other layout: zoomed at 32 bits first, then converted by SDL.
    const int w = (rect.right - rect.left) * layout.zoom, h = (rect.bottom - rect.top) * layout.zoom;
    zoomed_.resize(size_t(w) * size_t(h));
    ZoomRect(screen.pixels.data(), screen.width, rect, layout.zoom, PixelLayout{},
             reinterpret_cast<uint8_t*>(zoomed_.data()), w * 4, w, h, -rect.left * layout.zoom, -rect.top * layout.zoom,
             zoomRow_);
    const int x0 = std::max(0, layout.x + int(rect.left) * layout.zoom);
    const int y0 = std::max(0, layout.y + int(rect.top) * layout.zoom);
    const int x1 = std::min(outputWidth, layout.x + int(rect.right) * layout.zoom);
    const int y1 = std::min(outputHeight, layout.y + int(rect.bottom) * layout.zoom);
    const int skipX = x0 - (layout.x + int(rect.left) * layout.zoom),
              skipY = y0 - (layout.y + int(rect.top) * layout.zoom);
    if (x1 > x0 && y1 > y0)
      SDL_ConvertPixels(x1 - x0, y1 - y0, SDL_PIXELFORMAT_RGB888, zoomed_.data() + size_t(skipY) * w + skipX, w * 4,
                        format->format, pixels + size_t(y0) * surface->pitch + size_t(x0) * format->BytesPerPixel,
                        surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const SDL_Rect window{0, 0, outputWidth, outputHeight};
  if (redrawAll_) {
    SDL_UpdateWindowSurfaceRects(window_, &window, 1);
    redrawAll_ = false;
    changed_.Clear();
    return;
  }
  sent_.clear();
  for (const RECT& rect : changed_.Rects()) {
    const SDL_Rect out{layout.x + int(rect.left) * layout.zoom, layout.y + int(rect.top) * layout.zoom,
                       int(rect.right - rect.left) * layout.zoom, int(rect.bottom - rect.top) * layout.zoom};
    SDL_Rect shown;
    if (SDL_IntersectRect(&out, &window, &shown) != SDL_TRUE) continue;
    sent_.push_back(shown);
  }
  changed_.Clear();
  if (!sent_.empty()) SDL_UpdateWindowSurfaceRects(window_, sent_.data(), int(sent_.size()));
}

bool DesktopDevice::PointerToScreen(int mx, int my, int& x, int& y) {
  // Mouse positions are in window units; the layout is in output pixels.
  int windowWidth = 1;
  int windowHeight = 1;
  int outputWidth = 1;
  int outputHeight = 1;
  if (!OutputSize(outputWidth, outputHeight)) return false;
  if (x11Window_ != 0) {
    windowWidth = outputWidth;  // an X window's units are its pixels
    windowHeight = outputHeight;
  } else {
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  }
  const double sx = windowWidth > 0 ? double(outputWidth) / windowWidth : 1;
  const double sy = windowHeight > 0 ? double(outputHeight) / windowHeight : 1;
  OutputToScreen(LayoutFor(outputWidth, outputHeight), (mx + 0.5) * sx, (my + 0.5) * sy, x, y);
  return OnScreen(x, y);
}

bool DesktopDevice::Translate(const SDL_Event& event, DeviceEvent& out) {
  switch (event.type) {
    case SDL_QUIT:
      // The session ending. A second one means the program did not unwind; leave at once
      // rather than hang.
      if (++quitRequests_ > 1) _exit(130);
      RequestStop();
      out.kind = DeviceEventKind::Shutdown;
      return true;
    case SDL_USEREVENT:
      // A wake-up: the stop watcher's (or the sound opener's, with nothing to say).
      if (!StopRequested()) return false;
      out.kind = DeviceEventKind::Shutdown;
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        out.kind = DeviceEventKind::Close;
        return true;
      }
      // Exposed, resized, restored: show all of it again, margins included. (A resize
      // makes a new surface; SDL_GetWindowSurface hands it out at the next present.)
      dirty_ = true;
      redrawAll_ = true;
      return false;
    case SDL_KEYDOWN:
      return HandleKey(event.key, out);
    case SDL_SYSWMEVENT:
      CheckWindowSystemEvent(event);
      return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      const bool up = event.type == SDL_MOUSEBUTTONUP;
      if ((down || up) && event.button.button != SDL_BUTTON_LEFT) return false;
      if (!down && !penDown_) return false;  // the stylus only moves while it touches
      const int mx = event.type == SDL_MOUSEMOTION ? event.motion.x : event.button.x;
      const int my = event.type == SDL_MOUSEMOTION ? event.motion.y : event.button.y;
      const bool onScreen = PointerToScreen(mx, my, out.x, out.y);
      if (down) {
        if (!onScreen) return false;  // a press in the margin touches nothing
        penDown_ = true;
        SDL_CaptureMouse(SDL_TRUE);
        AudioPen(true);
        out.kind = DeviceEventKind::StylusDown;
      } else if (up) {
        penDown_ = false;
        SDL_CaptureMouse(SDL_FALSE);
        AudioPen(false);
        out.kind = DeviceEventKind::StylusUp;
      } else if (!(event.motion.state & SDL_BUTTON_LMASK)) {
        // The button came up where SDL could not see it (another window took the pointer):
        // lift the stylus here rather than leave it down.
        penDown_ = false;
        SDL_CaptureMouse(SDL_FALSE);
        AudioPen(false);
        out.kind = DeviceEventKind::StylusUp;
      } else {
        out.kind = DeviceEventKind::StylusMove;
      }
      return true;
    }
    case SDL_MOUSEWHEEL: {
      // The handheld had no wheel: each notch becomes scroll lines for the window under the
      // pointer (user/wheelrule.h). Down and right are positive; Shift turns a vertical
      // wheel sideways, and a tilting wheel scrolls sideways by itself.
      const int flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      const bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
      const WheelTurn turn = WheelTurnFor(-event.wheel.y * flip, event.wheel.x * flip, shift);
      if (turn.notches == 0) return false;
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      if (!PointerToScreen(mx, my, out.x, out.y)) return false;
      out.kind = DeviceEventKind::Wheel;
      out.notches = turn.notches;
      out.horizontal = turn.horizontal;
      return true;
    }
    default:
      return false;
  }
}

void DesktopDevice::Pump() {
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    DeviceEvent translated{};
    if (Translate(event, translated)) arrived_.push_back(translated);
  }
}

bool DesktopDevice::TakeArrived(DeviceEvent& out) {
  if (arrived_.empty()) return false;
  out = arrived_.front();
  arrived_.pop_front();
  return true;
}

bool DesktopDevice::WaitEvent(DeviceEvent& out, int timeoutMs) {
  if (StopRequested() || (quitRequests_ > 0 && arrived_.empty())) {
    // Every loop that asks after a stop is told to end.
    out = DeviceEvent{DeviceEventKind::Shutdown, 0, 0};
    return true;
  }
  // The rest of what the last wake-up brought, with no present in between: a batch of
  // motion events is drawn once.
  if (TakeArrived(out)) return true;
  if (displayFd_ < 0) return WaitWithSdl(out, timeoutMs);
  const uint32_t startMs = SDL_GetTicks();
  for (;;) {
    PlayPending();
    const int audioClosesInMs = CloseIdleAudio();
    if (dirty_) Present();
    if (EventsAlreadyRead()) {
      Pump();
      if (TakeArrived(out)) return true;
      // Translating may have drawn the window anew or read more events (F11 waits for the
      // window to change): look again before any wait.
      continue;
    }
    int leftMs = -1;  // for ever
    if (timeoutMs >= 0) leftMs = std::max(0, timeoutMs - int(SDL_GetTicks() - startMs));
    // The wait ends in time to close an idle sound device, and then goes on.
    const bool untilAudioCloses = audioClosesInMs > 0 && (leftMs < 0 || audioClosesInMs < leftMs);
    if (WaitForDisplay(untilAudioCloses ? audioClosesInMs : leftMs)) Pump();
    if (StopRequested()) {
      out = DeviceEvent{DeviceEventKind::Shutdown, 0, 0};
      return true;
    }
    if (TakeArrived(out)) return true;
    if (timeoutMs >= 0 && int(SDL_GetTicks() - startMs) >= timeoutMs) return false;
  }
}

bool DesktopDevice::PollInput(DeviceEvent& out) {
  if (TakeArrived(out)) return true;
  if (displayFd_ < 0) return WaitWithSdl(out, 0);
  // Only what has arrived: SDL is asked again only when the connection has input for it.
  if (EventsAlreadyRead() || WaitForDisplay(0)) Pump();
  return TakeArrived(out);
}

bool DesktopDevice::WaitWithSdl(DeviceEvent& out, int timeoutMs) {
  if (quitRequests_ > 0 || StopRequested()) {
    out = DeviceEvent{DeviceEventKind::Shutdown, 0, 0};
    return true;
  }
  const uint32_t startMs = SDL_GetTicks();
  for (;;) {
    PlayPending();
    const int audioClosesInMs = CloseIdleAudio();
    if (dirty_) Present();
    SDL_Event event;
    int got = 0;
    int leftMs = -1;  // for ever
    if (timeoutMs >= 0) {
      const uint32_t elapsedMs = SDL_GetTicks() - startMs;
      leftMs = elapsedMs >= uint32_t(timeoutMs) ? 0 : int(uint32_t(timeoutMs) - elapsedMs);
    }
    // The wait ends in time to close an idle sound device, and then goes on.
    const bool untilAudioCloses = audioClosesInMs > 0 && (leftMs < 0 || audioClosesInMs < leftMs);
    const int waitMs = untilAudioCloses ? audioClosesInMs : leftMs;
    if (waitMs < 0)
      got = SDL_WaitEvent(&event);
    else if (waitMs == 0)
      got = SDL_PollEvent(&event);
    else
      got = SDL_WaitEventTimeout(&event, waitMs);
    if (got == 0) {
      if (untilAudioCloses) continue;
      if (timeoutMs < 0) {
        SDL_Delay(10);  // an error from SDL_WaitEvent; wait again, without spinning
        continue;
      }
      if (dirty_) Present();
      return false;
    }
    out = DeviceEvent{};
    if (Translate(event, out)) return true;
  }
}

uint32_t DesktopDevice::TickCountMs() { return HostTickCountMs(); }

void DesktopDevice::SleepMs(uint32_t ms) {
  if (dirty_) Present();
  SDL_Delay(ms);
}

}  // namespace handheld::desktop
