// The whole game run in-process on the headless device, for the game's tests: a picture
// folder with one picture of sixteen flat colours, screen positions of the board's cells
// and of the shell's buttons, what the board and the bar show, and a device wrapper that
// watches the clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/device.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "support/device_root.h"
#include "support/pictures.h"

namespace testsupport {

constexpr int kBoardTop = handheld::kWorkArea.top;  // the board window's top on the screen
constexpr int kNavOkX = 219, kNavOkY = 13;

// The picture's colour for the piece that belongs in cell i (one flat colour per cell of
// a 4 x 4 picture, so that each tile shows its own colour inside its shaded edge).
COLORREF CellColour(int cell);
// The screen point in the middle of cell i of a board whose top is at `top`.
int CellX(int cell);
int CellY(int cell, int top = kBoardTop);
// What the screen shows in the middle of each cell, as tile ids: 15 for black, -1 for
// neither a tile's colour nor black.
std::vector<int> ShownTiles(int top = kBoardTop);

// The board's cells as the program's record holds them (empty without a board), the
// navigation bar's text, and how many clicks the program has asked to play.
std::vector<int> BoardCells();
std::u16string NavBarText();
size_t Clicks();

// A window's client origin on the screen.
POINT ClientOrigin(HWND window);

// Sends a stylus press to a window at a client point, as the window system would deliver it.
void PressAt(HWND window, int x, int y);

// The pixels of a bitmap, row by row, and how many pixels of the screen's width x height
// block at (x, y) differ from them.
std::vector<COLORREF> BitmapPixels(HBITMAP bitmap, int width, int height);
int ScreenMismatches(int x, int y, const std::vector<COLORREF>& pixels, int width, int height);
// How many pixels of a screen block have exactly the colour.
int ScreenCount(const RECT& block, COLORREF colour);

class GameRunTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  int Run(const handheld::HeadlessScript& script);
  int Run(const handheld::HeadlessScript& script, const handheld::ResourceTable& resources);
  static void SendCommand(WORD command);

  testsupport::DeviceFolder device_;
  handheld::HeadlessOptions options_;
};

// Stands in front of the device that runs and passes everything on to it, watching the
// clock: what the program sleeps, when it reads the clock, and how often a loop asks for
// input. Installed from inside a running script (a Call action) and removed the same way,
// or when it goes out of scope.
class WatchingDevice : public handheld::Device {
 public:
  WatchingDevice() = default;
  ~WatchingDevice() override { Remove(); }
  WatchingDevice(const WatchingDevice&) = delete;
  WatchingDevice& operator=(const WatchingDevice&) = delete;

  void Install();
  void Remove();

  bool WaitEvent(handheld::DeviceEvent& out, int timeoutMs) override;
  uint32_t TickCountMs() override;
  void SleepMs(uint32_t ms) override;
  bool PlaySound(const handheld::WaveSound& sound, bool wait, bool noWait) override;
  void StopSound() override;
  void ScreenChanged(const RECT& rect) override;

  std::function<void(uint32_t ms)> onSleep;  // before the sleep takes its time
  std::function<void()> onTick;
  long waits = 0;
  std::vector<uint32_t> sleeps;

 private:
  handheld::Device* inner_ = nullptr;
};

}  // namespace testsupport
