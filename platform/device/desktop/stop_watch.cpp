// The desktop device's part in a stop request (device/stop.h). The program's thread waits
// in SDL for the window's events, which a signal does not wake: a thread of the device's
// waits on the stop's descriptor and wakes it with an event. While the program is busy
// (a decode) PollStop looks at the display now and then, so that its going away ends the
// game as soon as it does when the game waits.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <new>
#include <system_error>

#include <SDL.h>

#include "device/desktop/desktop_device.h"
#include "device/stop.h"

namespace handheld::desktop {
namespace {

// How often a busy program's display is looked at: well inside the stop's 100 ms, and
// rarely enough that a decode does not notice the cost.
constexpr uint32_t kDisplayLookMs = 20;

}  // namespace

void DesktopDevice::WatchStopRequests() {
  const int stopFd = StopRequestFd();
  if (stopFd < 0 || pipe2(stopWatchEnd_, O_CLOEXEC) != 0) return;
  try {
    stopWatcher_ = std::thread([stopFd, end = stopWatchEnd_[0]] {
      pollfd fds[2] = {{stopFd, POLLIN, 0}, {end, POLLIN, 0}};
      while (poll(fds, 2, -1) < 0) {
      }
      if (!(fds[0].revents & POLLIN)) return;
      SDL_Event wake{};
      wake.type = SDL_USEREVENT;
      SDL_PushEvent(&wake);
    });
  } catch (const std::system_error&) {
    // Without the thread a stop is seen at the window's next event.
  } catch (const std::bad_alloc&) {
  }
}

void DesktopDevice::EndStopWatch() {
  if (stopWatchEnd_[1] >= 0) {
    const char byte = 1;
    (void)!write(stopWatchEnd_[1], &byte, 1);
  }
  if (stopWatcher_.joinable()) stopWatcher_.join();
  for (int& fd : stopWatchEnd_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void DesktopDevice::PollStop() {
  const uint32_t now = SDL_GetTicks();
  if (now - lastDisplayLookMs_ < kDisplayLookMs) return;
  lastDisplayLookMs_ = now;
  // The X errors of a display that went away, and the window's destruction (watched as it
  // arrives, see x11_display.cpp), end the game from in here; other events wait in SDL's
  // queue for the program.
  SDL_PumpEvents();
}

}  // namespace handheld::desktop
