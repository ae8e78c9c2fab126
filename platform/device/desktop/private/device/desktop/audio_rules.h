// When the desktop's sound device is open. An open device keeps its thread waking (SDL's
// dummy driver some 43 times a second) and a sound server's output awake, so it is open only
// while sounds play or are about to: it opens, on a thread of its own, when the stylus goes
// down (the click of a move comes at least one stylus move later), and closes once nothing
// has played for a while with the stylus up.
#pragma once

#include <cstdint>

namespace handheld::desktop {

// How long the device stays open with nothing to play and the stylus up.
inline constexpr uint32_t kAudioIdleCloseMs = 2000;
// A device that could not be opened is tried again by a press no sooner than this after.
inline constexpr uint32_t kAudioRetryMs = 30000;

enum class AudioState {
  Closed,   // not open: a press (or a sound) opens it
  Opening,  // the opening thread runs
  Open,
  Failed,  // the last opening found no device
};

// What the closing depends on.
struct AudioActivity {
  AudioState state = AudioState::Closed;
  bool soundOff = false;  // --mute or Ctrl+M: nothing will play
  bool penDown = false;
  bool playing = false;       // samples still queued, or sounds kept for the device
  uint32_t lastActiveMs = 0;  // the latest of: opened, the last sound's end, the stylus up
};

// Milliseconds until the device is to close: 0 now, -1 not while things stay as they are.
inline int MsUntilAudioCloses(const AudioActivity& a, uint32_t nowMs) {
  if (a.state != AudioState::Open) return -1;
  if (a.soundOff) return 0;
  if (a.penDown || a.playing) return -1;
  const int64_t idleMs = int32_t(nowMs - a.lastActiveMs);
  return idleMs >= int64_t(kAudioIdleCloseMs) ? 0 : int(int64_t(kAudioIdleCloseMs) - idleMs);
}

// Whether a press starts opening the device.
inline bool PressOpensAudio(AudioState state, bool soundOff, uint32_t nowMs, uint32_t failedAtMs) {
  if (soundOff) return false;
  if (state == AudioState::Closed) return true;
  return state == AudioState::Failed && int32_t(nowMs - failedAtMs) >= int32_t(kAudioRetryMs);
}

}  // namespace handheld::desktop
