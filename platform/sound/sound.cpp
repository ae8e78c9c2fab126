// PlaySoundW: WAVE resources (and WAVE images in memory) handed to the device's sound.
// Failures return FALSE quietly: the program never reports them, and a machine without a
// sound device is normal.
#include "handheld/sound.h"

#include <vector>

#include "device/device.h"
#include "handheld/resources.h"
#include "runtime/nomemory.h"
#include "sound/observer.h"
#include "sound/wave.h"

namespace handheld::sound {
namespace {

bool IsSet(DWORD flags, DWORD flag) { return (flags & flag) == flag; }

// The WAVE image that a resource request names, or false when there is none.
bool FindWaveResource(LPCWSTR name, HMODULE module, const uint8_t*& image, size_t& bytes) {
  HRSRC info = FindResourceW(module, name, u"WAVE");
  if (info == nullptr) return false;
  HGLOBAL loaded = LoadResource(module, info);
  if (loaded == nullptr) return false;
  image = static_cast<const uint8_t*>(LockResource(loaded));
  bytes = SizeofResource(module, info);
  // The table is compiled in, so the bytes stay valid after the handle is released.
  FreeResource(loaded);
  return image != nullptr;
}

bool Play(LPCWSTR sound, HMODULE module, DWORD flags) {
  Device& device = CurrentDevice();
  if (sound == nullptr) {
    device.StopSound();
    return true;
  }
  const uint8_t* image = nullptr;
  size_t bytes = 0;
  if (IsSet(flags, SND_RESOURCE)) {
    if (!FindWaveResource(sound, module, image, bytes)) return false;
  } else if (IsSet(flags, SND_MEMORY)) {
    // A caller's image in memory carries its own size, as the platform reads it.
    image = reinterpret_cast<const uint8_t*>(sound);
    if (image[0] != 'R' || image[1] != 'I' || image[2] != 'F' || image[3] != 'F') return false;
    bytes = size_t(8) +
            (uint32_t(image[4]) | uint32_t(image[5]) << 8 | uint32_t(image[6]) << 16 | uint32_t(image[7]) << 24);
  } else {
    // The device has no sound files and no aliases.
    return false;
  }
  WaveSound wave;
  if (!ParseWave(image, bytes, wave)) return false;
  return device.PlaySound(wave, !IsSet(flags, SND_ASYNC), IsSet(flags, SND_NOWAIT));
}

}  // namespace
}  // namespace handheld::sound

namespace handheld::sound {

PlayObserver& ThePlayObserver() {
  static PlayObserver observer = nullptr;
  return observer;
}

}  // namespace handheld::sound

BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags) try {
  using namespace handheld;
  const uint32_t tickMs = CurrentDevice().TickCountMs();
  const bool played = sound::Play(sound, module, flags);
  if (sound::PlayObserver observer = sound::ThePlayObserver()) observer(sound, flags, tickMs, played);
  return played ? TRUE : FALSE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}
