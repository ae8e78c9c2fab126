// Internal to the sound: who is told of every PlaySoundW call. The test seams
// (platform/testing/) set it to record the calls; the program itself leaves it empty.
#pragma once

#include <cstdint>

#include "handheld/types.h"

namespace handheld::sound {

// The call's arguments, the device clock when it was made, and whether the device took the
// sound.
using PlayObserver = void (*)(LPCWSTR sound, DWORD flags, uint32_t tickMs, bool played);
PlayObserver& ThePlayObserver();

}  // namespace handheld::sound
