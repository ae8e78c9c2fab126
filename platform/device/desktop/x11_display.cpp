// When the X server goes away, or another client destroys the window, the game cannot go on:
// it says so in one line and exits with 1. Xlib's own handlers would print a dump of the
// failed request (or of the broken connection) and exit in the middle of a library call.
// The window's real size is watched here too: SDL takes a full-screen request for granted.
// So are the modifiers of each key press (see HandleKey).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "device/desktop/desktop_device.h"
#include "device/stop.h"

namespace handheld::desktop {

bool UnsentRequests(Display* display);  // x11_output.cpp

namespace {

// Set once the device is being closed: what the server refuses then (requests about a window
// that has gone) no longer matters, and the program's own exit code stands.
bool g_closing = false;

[[noreturn]] void DisplayClosed() {
  std::fputs("tessarine: the display closed\n", stderr);
  std::fflush(stderr);
  _exit(1);  // nothing of the window system can be released any more
}

int OnConnectionLost(Display*) { DisplayClosed(); }

// Errors that SDL expects, it catches with handlers of its own around the calls that may
// fail; what arrives here would end the process under Xlib's default handler as well.
int OnError(Display* display, XErrorEvent* error) {
  if (g_closing) return 0;
  if (error->error_code == BadWindow || error->error_code == BadDrawable) DisplayClosed();
  char text[160] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "tessarine: the display refused a request: %s (request %d)\n", text, error->request_code);
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

// Installed before SDL opens the display as well: SDL puts back the handler it found when it
// closes the display, and errors of the last requests arrive only then.
void DesktopDevice::HandleDisplayErrors() {
  g_closing = false;
  XSetIOErrorHandler(OnConnectionLost);
  XSetErrorHandler(OnError);
}

void DesktopDevice::DisplayClosing() { g_closing = true; }

void DesktopDevice::StopWatchingDisplay() { SDL_DelEventWatch(WatchWindowSystemEvent, this); }

void DesktopDevice::WatchDisplay() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  x11Window_ = info.info.x11.window;
  XSetIOErrorHandler(OnConnectionLost);
  XSetErrorHandler(OnError);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(info.info.x11.display, x11Window_, &attributes) != 0) {
    x11Width_ = attributes.width;
    x11Height_ = attributes.height;
  }
  // The window's DestroyNotify and ConfigureNotify come only as window-system events; the
  // first is looked at as it arrives too, so that PollStop's pump, while the program is
  // busy, brings it.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_AddEventWatch(WatchWindowSystemEvent, this);
  // The device waits on SDL's connection itself (see WaitForDisplay), and on a wake from
  // other threads; without the eventfd it leaves the waits to SDL.
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) return;
  x11Display_ = info.info.x11.display;
  displayFd_ = ConnectionNumber(info.info.x11.display);
}

int DesktopDevice::WatchWindowSystemEvent(void* device, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT) return 0;
  const SDL_SysWMmsg* message = event->syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& x = message->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == static_cast<DesktopDevice*>(device)->x11Window_)
    DisplayClosed();
  return 0;
}

bool DesktopDevice::EventsAlreadyRead() {
  SDL_Event ignored;
  if (SDL_PeepEvents(&ignored, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  // Events that Xlib read while it waited for a reply (a present waits for one, and so do
  // some of SDL's calls) are no longer on the connection: in Xlib's queue, or held back
  // until Xlib next reads, when it came with the reply. Reading once more queues them all.
  return XEventsQueued(static_cast<Display*>(x11Display_), QueuedAfterReading) > 0;
}

bool DesktopDevice::WaitForDisplay(int timeoutMs) {
  // Requests still in Xlib's buffer go out first (SDL answers the window manager's pings
  // without sending the answer). XFlush reads the connection as well, and the screen's
  // presents have sent everything already, so it is called only when something is left.
  auto* display = static_cast<Display*>(x11Display_);
  if (UnsentRequests(display)) XFlush(display);
  // A stop request wakes the wait as well (the caller looks at it).
  const int stopFd = StopRequestFd();
  pollfd fds[3] = {{displayFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}, {stopFd, POLLIN, 0}};
  const int ready = poll(fds, stopFd >= 0 ? 3 : 2, timeoutMs);
  if (ready < 0) return false;  // a signal: the caller looks at the stop it may have asked for
  if (fds[1].revents != 0) {
    uint64_t count;
    while (read(wakeFd_, &count, sizeof count) > 0) {
    }
  }
  // An error or a hang-up on the connection is for the pump to find, which ends the program.
  return fds[0].revents != 0;
}

void DesktopDevice::Wake() {
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    return;
  }
  SDL_Event wake{};
  wake.type = SDL_USEREVENT;
  SDL_PushEvent(&wake);
}

void DesktopDevice::CheckWindowSystemEvent(const SDL_Event& event) {
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = message->msg.x11.event;
  // SDL hands on each event of the window system's before what it makes of it: a key press
  // comes just before its key event, and any other event forgets it.
  keyPressModifiers_.known = x.type == KeyPress && x.xkey.window == x11Window_;
  keyPressModifiers_.ctrl = keyPressModifiers_.known && (x.xkey.state & ControlMask) != 0;
  keyPressModifiers_.shift = keyPressModifiers_.known && (x.xkey.state & ShiftMask) != 0;
  if (x.type == DestroyNotify && x.xdestroywindow.window == x11Window_) DisplayClosed();
  if (x.type == ConfigureNotify && x.xconfigure.window == x11Window_ &&
      (x.xconfigure.width != x11Width_ || x.xconfigure.height != x11Height_)) {
    x11Width_ = x.xconfigure.width;
    x11Height_ = x.xconfigure.height;
    dirty_ = true;
    redrawAll_ = true;
  }
}

}  // namespace handheld::desktop
