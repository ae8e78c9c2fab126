// Drag events handled per second: the whole game on the headless device, a tile pressed
// and then moved back and forth along its strip, one stylus movement each time the program
// waits for input. Each event goes through the message loop, the board's drag rules and the
// strip drawing. Beside the rate, px_per_event counts the screen pixels drawn per event
// (every rectangle the platform reports to the device as changed): a drag event redraws
// only its two-cell strip, 120 x 67 = 8040 px horizontally and 60 x 134 = 8040 px
// vertically, never the whole 240 x 268 board.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "app/app.h"
#include "app/resources.h"
#include "bench/support.h"
#include "board/ecran.h"
#include "device/headless/headless_device.h"
#include "device/run.h"
#include "encoders.h"
#include "files/paths.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"

namespace {

std::map<std::string, double> g_pixelsPerEvent;  // printed exactly after the run

// A device root whose picture folder holds one 240 x 268 photograph.
std::string MakeRoot() {
  const std::string root = std::string(TESS_BINARY_DIR) + "/bench-data/drag";
  const std::string file = root + "/Pictures/photo.jpg";
  bench::PhotoJpeg(file, kBoardWidth, kBoardHeight, /*fullChroma=*/true);
  return root;
}

// One stroke: a press on the tile's cell, then for each benchmark iteration one movement
// whose offset from the press runs back and forth from 5 to `reach` px in steps of 5, so
// that every event moves the tile (toward the blank, or back toward its cell) and draws.
class DragDevice : public handheld::headless::HeadlessDevice {
 public:
  DragDevice(benchmark::State& state, int pressX, int pressY, int dirX, int dirY, int reach)
      : state_(state), pressX_(pressX), pressY_(pressY), dirX_(dirX), dirY_(dirY), reach_(reach) {}

  bool WaitEvent(handheld::DeviceEvent& out, int timeoutMs) override {
    using handheld::DeviceEventKind;
    if (phase_ == Phase::BeforePress) {
      phase_ = Phase::Dragging;
      out = {DeviceEventKind::StylusDown, pressX_, pressY_};
      return true;
    }
    if (phase_ == Phase::Dragging) {
      if (state_.KeepRunning()) {
        offset_ += rising_ ? 5 : -5;
        if (offset_ >= reach_) rising_ = false;
        if (offset_ <= 5) rising_ = true;
        ++events_;
        out = {DeviceEventKind::StylusMove, pressX_ + dirX_ * offset_, pressY_ + dirY_ * offset_};
        return true;
      }
      phase_ = Phase::Done;
    }
    return HeadlessDevice::WaitEvent(out, timeoutMs);  // no script: every loop ends
  }

  void ScreenChanged(const RECT& rect) override {
    if (phase_ == Phase::Dragging) pixels_ += uint64_t(rect.right - rect.left) * uint64_t(rect.bottom - rect.top);
  }

  uint64_t events() const { return events_; }
  uint64_t pixels() const { return pixels_; }

 private:
  enum class Phase { BeforePress, Dragging, Done };
  benchmark::State& state_;
  const int pressX_, pressY_, dirX_, dirY_, reach_;
  Phase phase_ = Phase::BeforePress;
  int offset_ = 0;
  bool rising_ = true;
  uint64_t events_ = 0;
  uint64_t pixels_ = 0;
};

// Runs the game with the solved deal (the blank in cell 15) and drags the tile of `cell`
// toward it.
void DragRun(benchmark::State& state, const char* name, int cell, int dirX, int dirY, int reach) {
  const std::string root = MakeRoot();
  const int pressX = (cell % kColumns) * kCellWidth + kCellWidth / 2;
  const int pressY = handheld::kWorkArea.top + (cell / kColumns) * kCellHeight + kCellHeight / 2;
  DragDevice device(state, pressX, pressY, dirX, dirY, reach);
  const std::string previousRoot = handheld::files::DeviceRoot();
  handheld::files::SetDeviceRoot(root);
  *GetApp() = App{};
  handheld::testing::ForceRandValue(0);  // the only picture, and the solved order

  HINSTANCE instance = handheld::RegisterModule(TessarineResources(), u"\\Tessarine.exe");
  handheld::RunOnDevice(device, instance, WinMain);

  handheld::testing::ClearForcedRand();
  handheld::UnregisterModule(instance);
  handheld::files::SetDeviceRoot(previousRoot);
  *GetApp() = App{};

  if (device.events() == 0) {
    state.SkipWithError("the program never took a drag event");
    return;
  }
  state.SetItemsProcessed(int64_t(device.events()));
  state.counters["events_per_s"] = benchmark::Counter(double(device.events()), benchmark::Counter::kIsRate);
  state.counters["px_per_event"] = double(device.pixels()) / double(device.events());
  g_pixelsPerEvent[name] = double(device.pixels()) / double(device.events());
}

// Tile 14 toward the blank on its right: a 120 x 67 strip.
void BM_DragHorizontal(benchmark::State& state) { DragRun(state, "horizontal", 14, 1, 0, 50); }
// Tile 11 toward the blank below it: a 60 x 134 strip.
void BM_DragVertical(benchmark::State& state) { DragRun(state, "vertical", 11, 0, 1, 55); }

BENCHMARK(BM_DragHorizontal)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DragVertical)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!bench::RunBenchmarks(argc, argv)) return 1;
  for (const auto& [name, pixels] : g_pixelsPerEvent)
    std::printf("%-10s drag: %.1f px drawn to the screen per event (its strip: 8040)\n", name.c_str(), pixels);
  return 0;
}
