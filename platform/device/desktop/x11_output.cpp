// Whether Xlib still holds requests that it has not sent. Only Xlib's internal header tells,
// and it clashes with the platform's types (BOOL) and the standard library (min, max), so it
// stays in a file of its own.
#include <X11/Xlibint.h>

namespace handheld::desktop {

bool UnsentRequests(Display* display) {
  const auto* d = reinterpret_cast<const _XDisplay*>(display);
  return d->bufptr != d->buffer;
}

}  // namespace handheld::desktop
