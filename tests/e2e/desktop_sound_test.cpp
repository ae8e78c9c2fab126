// The desktop's sound device, in a private X server with SDL's disk driver standing for the
// sound card: open only while the game is played.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/ecran.h"
#include "desktop_session.h"
#include "device/desktop/audio_rules.h"

namespace e2e {
namespace {

class DesktopSound : public DesktopSession {};

// The threads of a process that SDL runs the sound device on.
int AudioThreads(pid_t pid) {
  int n = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    if (ReadText(task.path().string() + "/comm").rfind("SDLAudio", 0) == 0) ++n;
  return n;
}

// Whether a file of 16-bit samples holds any that is not silent.
bool HoldsSound(const std::string& path) {
  const std::string samples = ReadText(path);
  for (size_t i = 0; i + 1 < samples.size(); i += 2)
    if (samples[i] != 0 || samples[i + 1] != 0) return true;
  return false;
}

bool Eventually(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (holds()) return true;
    testsupport::SleepMs(50);
  }
  return holds();
}

// With sound on, the idle game keeps no sound device open; the stylus going down opens it,
// the move's click plays through it, and it closes again once the game is idle. SDL's disk
// driver stands for the sound device: it writes what it plays to a file.
TEST_F(DesktopSound, TheSoundDeviceIsOpenOnlyWhileTheGameIsPlayed) {
  const std::string output = folder_.path() + "/sound.raw";
  ASSERT_TRUE(StartGame(kZoom, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + output}, false));
  ASSERT_TRUE(FindWindow());
  std::optional<Screen> board = WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; });
  ASSERT_TRUE(board) << "no dealt board appeared";
  testsupport::SleepMs(int(handheld::desktop::kAudioIdleCloseMs) + 500);
  EXPECT_EQ(AudioThreads(game_.pid()), 0) << "a sound device is open in the untouched game";

  const int blank = BlackCells(*board)[0];
  const int tile = blank % kColumns < kColumns - 1 ? blank + 1 : blank - 1;
  const int fromX = CellLeft(tile) + kCellWidth / 2, fromY = CellTop(tile) + kCellHeight / 2;
  ASSERT_EQ(Xdotool({MoveTo(fromX, fromY), {"mousedown", "1"}}), 0);
  EXPECT_TRUE(Eventually([&] { return AudioThreads(game_.pid()) > 0; })) << "the press opened no sound device";
  std::vector<std::vector<std::string>> drag;
  for (int i = 1; i <= 10; ++i) {
    drag.push_back(MoveTo(fromX + (CellLeft(blank) - CellLeft(tile)) * 5 / 6 * i / 10, fromY));
    drag.push_back({"sleep", "0.02"});
  }
  drag.push_back({"mouseup", "1"});
  ASSERT_EQ(Xdotool(drag), 0);
  EXPECT_TRUE(Eventually([&] { return HoldsSound(output); })) << "the move's click did not play";
  EXPECT_TRUE(WaitForScreen([&](const Screen& s) { return CellIsBlack(s, tile); })) << "the tile did not move";
  EXPECT_TRUE(Eventually([&] { return AudioThreads(game_.pid()) == 0; }))
      << "the idle game keeps its sound device open";
}

}  // namespace
}  // namespace e2e
