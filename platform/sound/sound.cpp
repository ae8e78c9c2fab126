// PlaySoundW: WAVE resources (and WAVE images in memory) handed to the device's sound.
// Failures return FALSE quietly: the program never reports them, and a machine without a
// sound device is normal.
#include "handheld/sound.h"

#include <vector>

#include "device/device.h"
#include "handheld/resources.h"
#include "handheld/testing.h"
#include "sound/wave.h"

namespace handheld::sound {
namespace {

std::vector<testing::SoundRequest>& Requests() {
  static std::vector<testing::SoundRequest> requests;
  return requests;
}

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

BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags) {
  using namespace handheld;
  testing::SoundRequest request;
  if (sound != nullptr && IS_INTRESOURCE(sound))
    request.resourceId = LOWORD(sound);
  else if (sound != nullptr && (flags & SND_RESOURCE) != SND_MEMORY)
    request.resourceName = sound;
  request.flags = flags;
  request.tickMs = CurrentDevice().TickCountMs();
  request.played = sound::Play(sound, module, flags);
  sound::Requests().push_back(request);
  return request.played ? TRUE : FALSE;
}

namespace handheld::testing {

std::vector<SoundRequest> SoundRequests() { return sound::Requests(); }
void ClearSoundRequests() { sound::Requests().clear(); }

}  // namespace handheld::testing
