// The desktop window: presentation and input. Sound is in desktop_audio.cpp, the clock in
// clock.cpp.
#include "device/desktop/desktop_device.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/desktop/clock.h"
#include "device/desktop/quiet_stderr.h"
#include "device/desktop/window_rules.h"
#include "gdi/dc.h"
#include "handheld/user.h"
#include "resources/icons.h"

namespace handheld::desktop {

std::unique_ptr<DesktopDevice> DesktopDevice::Open(const DesktopOptions& options, std::string& error, bool& noDisplay) {
  noDisplay = false;
  // The window's close button is the program's close request, not the end of SDL; Ctrl+C
  // still arrives as SDL_QUIT through SDL's own signal handler.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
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
  const int wanted = std::clamp(options.zoom > 0 ? options.zoom : usable.w > 0 ? DefaultZoom(usable.w, usable.h) : 1,
                                1, kMaxZoom);
  const int zoom = FitZoom(wanted, usable.w, usable.h);
  if (zoom != wanted)
    std::fprintf(stderr, "tessarine: zoom %d does not fit the display's usable area of %d x %d; zoom %d does\n", wanted,
                 usable.w, usable.h, zoom);
  device->window_ = SDL_CreateWindow("Tessarine", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * zoom,
                                     kScreenHeight * zoom, SDL_WINDOW_RESIZABLE);
  if (device->window_ != nullptr) device->renderer_ = SDL_CreateRenderer(device->window_, -1, 0);
  if (device->renderer_ != nullptr)
    device->texture_ = SDL_CreateTexture(device->renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING,
                                         kScreenWidth, kScreenHeight);
  if (device->texture_ == nullptr) {
    error = SDL_GetError();
    return nullptr;  // the destructor releases what was made, and SDL
  }
  SDL_SetWindowMinimumSize(device->window_, kScreenWidth, kScreenHeight);
  device->WatchDisplay();
  device->soundOff_ = options.mute;
  if (!options.mute) device->OpenAudio();
  return device;
}

DesktopDevice::~DesktopDevice() {
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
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
  (void)rect;  // the whole screen is one small texture; uploading all of it is cheapest
  dirty_ = true;
}

void DesktopDevice::Present() {
  const Surface& screen = gdi::Screen();
  if (screen.width == kScreenWidth && screen.height == kScreenHeight)
    SDL_UpdateTexture(texture_, nullptr, screen.pixels.data(), kScreenWidth * 4);
  int outputWidth = 0;
  int outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const ScreenLayout layout = LayoutFor(outputWidth, outputHeight);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect target{layout.x, layout.y, kScreenWidth * layout.zoom, kScreenHeight * layout.zoom};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
  dirty_ = false;
}

bool DesktopDevice::PointerToScreen(int mx, int my, int& x, int& y) {
  // Mouse positions are in window units; the layout is in output pixels.
  int windowWidth = 1;
  int windowHeight = 1;
  int outputWidth = 1;
  int outputHeight = 1;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const double sx = windowWidth > 0 ? double(outputWidth) / windowWidth : 1;
  const double sy = windowHeight > 0 ? double(outputHeight) / windowHeight : 1;
  OutputToScreen(LayoutFor(outputWidth, outputHeight), (mx + 0.5) * sx, (my + 0.5) * sy, x, y);
  return OnScreen(x, y);
}

bool DesktopDevice::Translate(const SDL_Event& event, DeviceEvent& out) {
  switch (event.type) {
    case SDL_QUIT:
      // Ctrl+C (or the session ending). A second one means the program did not unwind;
      // leave at once rather than hang.
      if (++quitRequests_ > 1) _exit(130);
      out.kind = DeviceEventKind::Shutdown;
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        out.kind = DeviceEventKind::Close;
        return true;
      }
      dirty_ = true;  // exposed, resized, restored: show the screen again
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
        out.kind = DeviceEventKind::StylusDown;
      } else if (up) {
        penDown_ = false;
        SDL_CaptureMouse(SDL_FALSE);
        out.kind = DeviceEventKind::StylusUp;
      } else if (!(event.motion.state & SDL_BUTTON_LMASK)) {
        // The button came up where SDL could not see it (another window took the pointer):
        // lift the stylus here rather than leave it down.
        penDown_ = false;
        SDL_CaptureMouse(SDL_FALSE);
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

bool DesktopDevice::WaitEvent(DeviceEvent& out, int timeoutMs) {
  if (quitRequests_ > 0) {
    // Every loop that asks after Ctrl+C is told to end.
    out = DeviceEvent{DeviceEventKind::Shutdown, 0, 0};
    return true;
  }
  const uint32_t startMs = SDL_GetTicks();
  for (;;) {
    if (dirty_) Present();
    SDL_Event event;
    int got = 0;
    if (timeoutMs < 0) {
      got = SDL_WaitEvent(&event);
    } else {
      const uint32_t elapsedMs = SDL_GetTicks() - startMs;
      if (elapsedMs >= uint32_t(timeoutMs))
        got = SDL_PollEvent(&event);
      else
        got = SDL_WaitEventTimeout(&event, int(uint32_t(timeoutMs) - elapsedMs));
    }
    if (got == 0) {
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
