// The desktop device's sound: SDL's audio queue at one fixed output format, each wave
// converted to it when played.
//
// The device is open only while sounds play or are about to (audio_rules.h): it opens when
// the stylus goes down and closes, with SDL's audio subsystem, once nothing has played for
// a while with the stylus up, so that an idle game keeps no audio thread awake and lets a
// sound server's output sleep. Opening takes a tenth of a second on some machines, so it
// happens on a thread of its own. A sound asked for before the device is open (a sound
// with no press before it starts the opening): a synchronous one waits for the opening and
// then plays as usual; an asynchronous one is kept and plays as soon as the device is open,
// or is dropped when it could not be opened.
#include <SDL.h>

#include <algorithm>
#include <new>
#include <system_error>

#include "device/desktop/desktop_device.h"
#include "device/desktop/quiet_stderr.h"

namespace handheld::desktop {
namespace {

// The later of two tick counts that may wrap.
uint32_t Later(uint32_t a, uint32_t b) { return int32_t(a - b) >= 0 ? a : b; }

}  // namespace

void DesktopDevice::OpenAudio() {
  // ALSA above all complains on stderr when a machine has no sound, which is normal here.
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

void DesktopDevice::CloseAudio() {
  if (!AudioReady()) return;
  if (audio_ != 0) {
    SDL_CloseAudioDevice(audio_);
    // The subsystem too: a sound server's driver keeps a thread of its own while it is up.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_ = 0;
  }
  audioState_ = AudioState::Closed;
}

// A thread that cannot be made (the process is out of threads or memory) is a device that
// did not open: the sound does not play.
void DesktopDevice::StartAudio() {
  if (audioOpener_.joinable()) audioOpener_.join();  // an opening that has finished
  audioState_ = AudioState::Opening;
  try {
    audioOpener_ = std::thread([this] {
      OpenAudio();
      audioState_ = audio_ != 0 ? AudioState::Open : AudioState::Failed;
      // Wakes the program's thread if it waits for input, so that a kept sound plays now.
      Wake();
    });
  } catch (const std::system_error&) {
    audioState_ = AudioState::Failed;
  } catch (const std::bad_alloc&) {
    audioState_ = AudioState::Failed;
  }
}

bool DesktopDevice::AudioReady() {
  if (audioState_ == AudioState::Opening) return false;
  if (audioOpener_.joinable()) {
    audioOpener_.join();
    // Just opened, or just found missing: the idle time and the retry count from here.
    audioActiveMs_ = audioFailedMs_ = TickCountMs();
  }
  return true;
}

void DesktopDevice::AudioPen(bool down) {
  if (!AudioReady()) return;
  const uint32_t now = TickCountMs();
  if (!down)
    audioActiveMs_ = now;
  else if (PressOpensAudio(audioState_, soundOff_, now, audioFailedMs_))
    StartAudio();
}

int DesktopDevice::CloseIdleAudio() {
  if (!AudioReady()) return -1;  // the opening thread wakes the loop when it is done
  const uint32_t now = TickCountMs();
  AudioActivity activity;
  activity.state = audioState_;
  activity.soundOff = soundOff_;
  activity.penDown = penDown_;
  activity.playing = !pending_.empty();
  activity.lastActiveMs = Later(audioActiveMs_, quietAfterMs_);
  // Samples still queued past the reckoned end: the device is busy now.
  if (audio_ != 0 && SDL_GetQueuedAudioSize(audio_) > 0) activity.lastActiveMs = now;
  const int closeInMs = MsUntilAudioCloses(activity, now);
  if (closeInMs != 0) return closeInMs;
  CloseAudio();
  return -1;
}

void DesktopDevice::PlayPending() {
  if (pending_.empty() || !AudioReady()) return;
  std::vector<PendingSound> pending = std::move(pending_);
  pending_.clear();
  for (PendingSound& p : pending) {
    p.sound.data = p.bytes.data();
    Queue(p.sound, false, p.noWait);
  }
}

bool DesktopDevice::PlaySound(const WaveSound& sound, bool wait, bool noWait) {
  if (soundOff_ || sound.data == nullptr) return false;  // Ctrl+M
  if (AudioReady() && audioState_ == AudioState::Closed) StartAudio();
  if (!AudioReady()) {
    if (wait) {
      audioOpener_.join();
    } else {
      // The caller's wave may not outlive the call; the kept sound has its own copy.
      PendingSound kept;
      kept.sound = sound;
      kept.bytes.assign(sound.data, sound.data + sound.bytes);
      kept.noWait = noWait;
      pending_.push_back(std::move(kept));
      return true;
    }
  }
  PlayPending();
  return Queue(sound, wait, noWait);
}

bool DesktopDevice::AudioBusy() {
  return SDL_GetQueuedAudioSize(audio_) > 0 || int32_t(TickCountMs() - quietAfterMs_) < 0;
}

bool DesktopDevice::Queue(const WaveSound& sound, bool wait, bool noWait) {
  if (audio_ == 0 || soundOff_ || sound.data == nullptr) return false;
  if (noWait && AudioBusy()) return false;
  // What is still queued plays before this sound.
  const uint32_t startMs = TickCountMs();
  const uint32_t backlogMs =
      uint32_t(uint64_t(SDL_GetQueuedAudioSize(audio_)) * 1000 / (uint64_t(audioRate_) * audioChannels_ * 2));
  SDL_AudioFormat format = sound.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  SDL_AudioStream* stream = SDL_NewAudioStream(format, Uint8(sound.channels), sound.sampleRate, AUDIO_S16SYS,
                                               Uint8(audioChannels_), audioRate_);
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
  quietAfterMs_ = startMs + backlogMs + uint32_t(sound.DurationMs() + 0.5) + audioLatencyMs_;
  if (wait) {
    // The queue empties when the device has taken the last samples, which still have the
    // device's own buffer to play through; and the sound lasts at least its own length.
    while (SDL_GetQueuedAudioSize(audio_) > 0) SDL_Delay(2);
    const uint32_t endMs = std::max<uint32_t>(quietAfterMs_ - now, TickCountMs() - now + audioLatencyMs_) + now;
    const int32_t leftMs = int32_t(endMs - TickCountMs());
    if (leftMs > 0) SDL_Delay(uint32_t(leftMs));
    quietAfterMs_ = TickCountMs();  // finished: the device is free for the next sound
  }
  return true;
}

void DesktopDevice::StopSound() {
  pending_.clear();
  if (!AudioReady() || audio_ == 0) return;
  SDL_ClearQueuedAudio(audio_);
  quietAfterMs_ = TickCountMs();
}

}  // namespace handheld::desktop
