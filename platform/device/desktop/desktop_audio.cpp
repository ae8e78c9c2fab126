// The desktop device's sound: SDL's audio queue at one fixed output format, each wave
// converted to it when played.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include "device/desktop/desktop_device.h"

namespace handheld::desktop {
namespace {

// Audio back ends (ALSA above all) complain on stderr when a machine has no sound; a
// machine without sound is normal here, so their complaints are silenced while the
// device is opened.
class QuietStderr {
 public:
  QuietStderr() {
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

void DesktopDevice::OpenAudio() {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = 44100;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  // SDL converts to whatever the hardware wants; the queue always holds this format.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  audio_ = device;
  audioRate_ = obtained.freq;
  audioChannels_ = obtained.channels;
  audioLatencyMs_ = uint32_t(uint64_t(obtained.samples) * 1000 / uint32_t(obtained.freq));
  SDL_PauseAudioDevice(device, 0);
}

bool DesktopDevice::AudioBusy() {
  return SDL_GetQueuedAudioSize(audio_) > 0 || int32_t(TickCountMs() - quietAfterMs_) < 0;
}

bool DesktopDevice::PlaySound(const WaveSound& sound, bool wait, bool noWait) {
  if (audio_ == 0 || sound.data == nullptr) return false;
  if (noWait && AudioBusy()) return false;
  SDL_AudioFormat format = sound.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  SDL_AudioStream* stream =
      SDL_NewAudioStream(format, Uint8(sound.channels), sound.sampleRate, AUDIO_S16SYS, Uint8(audioChannels_), audioRate_);
  if (stream == nullptr) return false;
  bool ok = SDL_AudioStreamPut(stream, sound.data, int(sound.bytes)) == 0 && SDL_AudioStreamFlush(stream) == 0;
  if (ok) {
    converted_.resize(size_t(std::max(0, SDL_AudioStreamAvailable(stream))));
    const int got = converted_.empty() ? 0 : SDL_AudioStreamGet(stream, converted_.data(), int(converted_.size()));
    ok = got >= 0 && (got == 0 || SDL_QueueAudio(audio_, converted_.data(), Uint32(got)) == 0);
  }
  SDL_FreeAudioStream(stream);
  if (!ok) return false;
  // Show what was drawn before the sound, then let the sound play out.
  if (dirty_) Present();
  const uint32_t now = TickCountMs();
  const uint32_t queuedMs = uint32_t(uint64_t(SDL_GetQueuedAudioSize(audio_)) * 1000 /
                                     (uint64_t(audioRate_) * audioChannels_ * 2));
  quietAfterMs_ = now + queuedMs + audioLatencyMs_;
  if (wait) {
    // The queue empties when the device has taken the last samples; they still have the
    // device's own buffer to play through.
    while (SDL_GetQueuedAudioSize(audio_) > 0) SDL_Delay(2);
    const int32_t leftMs = int32_t(quietAfterMs_ - TickCountMs());
    if (leftMs > 0) SDL_Delay(uint32_t(std::min<int32_t>(leftMs, int32_t(audioLatencyMs_))));
  }
  return true;
}

void DesktopDevice::StopSound() {
  if (audio_ == 0) return;
  SDL_ClearQueuedAudio(audio_);
  quietAfterMs_ = TickCountMs();
}

}  // namespace handheld::desktop
