#include "device/web/web_device.h"

#include <cmath>

#include "device/web/web_imports.h"
#include "gdi/dc.h"

namespace handheld::web {

WebDevice::WebDevice(const Clock& clock) : clock_(clock), canvas_(size_t(kScreenWidth) * kScreenHeight) {
  // The first Present then sends the whole screen.
  dirty_.Everything();
}

void WebDevice::ScreenChanged(const RECT& rect) { dirty_.Add(rect); }

void WebDevice::Present() {
  if (dirty_.Empty()) return;
  const Surface& screen = gdi::Screen();
  // ToCanvasPixels steps through both buffers in rows of kScreenWidth, so a surface of another
  // size is not copied.
  if (screen.width == kScreenWidth && screen.height == kScreenHeight)
    for (const RECT& r : dirty_.Rects()) {
      ToCanvasPixels(screen.pixels.data(), canvas_.data(), r);
      tess_web_present(canvas_.data(), int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
    }
  dirty_.Clear();
}

bool WebDevice::WaitEvent(DeviceEvent& out, int timeoutMs) {
  Present();
  int event[3] = {0, 0, 0};
  // A poll's wait has grown already when it is long (user/queue.cpp): it is taken as asked.
  if (!tess_web_wait(timeoutMs, event)) return false;
  switch (event[0]) {
    case 0:
      out.kind = DeviceEventKind::StylusDown;
      break;
    case 1:
      out.kind = DeviceEventKind::StylusMove;
      break;
    case 2:
      out.kind = DeviceEventKind::StylusUp;
      break;
    case 3:
      out.kind = DeviceEventKind::Close;
      break;
    default:
      out.kind = DeviceEventKind::Shutdown;
      break;
  }
  out.x = event[1];
  out.y = event[2];
  return true;
}

uint32_t WebDevice::TickCountMs() { return clock_.Now(tess_web_page_ms()); }

void WebDevice::SleepMs(uint32_t ms) {
  Present();
  tess_web_sleep(int(ms));
  clock_.Advance(ms);
}

bool WebDevice::PlaySound(const WaveSound& sound, bool wait, bool noWait) {
  if (sound.data == nullptr || sound.bytes == 0) return false;
  // Show what was drawn before the sound, as the handheld would while it plays.
  Present();
  const uint32_t durationMs = uint32_t(std::lround(sound.DurationMs()));
  const int played = tess_web_play(sound.data, int(sound.bytes), sound.channels, sound.sampleRate, sound.bitsPerSample,
                                   wait ? 1 : 0, noWait ? 1 : 0);
  // A sound that was refused or not waited for takes no time on the fixed clock.
  if (played && wait) clock_.Advance(durationMs);
  return played != 0;
}

void WebDevice::StopSound() { tess_web_stop_sound(); }

bool WebDevice::FetchFile(const std::string& hostPath) {
  // Nothing is presented meanwhile: the first deal's picture comes before the first paint,
  // which shows the dealt board, as on every device.
  return tess_web_fetch(hostPath.c_str()) != 0;
}

}  // namespace handheld::web
