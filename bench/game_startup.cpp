// Start-up to the first painted board: WinMain on the headless device, from registering the
// program's module until the program first waits for input (by then the queue is empty, so
// the board, the navigation bar and the menu bar have all been painted). The picture folder
// holds a single JPEG: a 240 x 268 one, as the standard pictures are, or a 4000 x 3000
// camera photograph (quality 90, 4:2:0). Beside each, libjpeg-turbo's own djpeg decodes the
// same file to nothing in the same run, so that one run gives the ratios:
//   start-up (4000 x 3000) / djpeg (4000 x 3000)    goal: within 1.3
// The last benchmark takes the two in turn, which keeps the ratio steady on a busy machine.
// The pictures are made on the first run, into the build folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "app/app.h"
#include "app/resources.h"
#include "bench/support.h"
#include "device/headless/headless_device.h"
#include "device/run.h"
#include "encoders.h"
#include "files/paths.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kDataDir = std::string(TESS_BINARY_DIR) + "/bench-data";

// A device root whose picture folder holds one photograph of the given size; returns the
// root, and the photograph's host path in `file`.
std::string MakeRoot(int width, int height, std::string& file) {
  const std::string name = "photo-" + std::to_string(width) + "x" + std::to_string(height) + "-q90.jpg";
  const std::string root = kDataDir + "/startup-" + std::to_string(width) + "x" + std::to_string(height);
  file = root + "/Pictures/" + name;
  bench::PhotoJpeg(file, width, height);
  return root;
}

// The headless device, noting when the program first asks for input. Then it asks the
// program to close, twice (the exit screen waits for a second close), so that every run
// goes through the game's own exit and releases what it made; a run that only unwound
// would leave its board's objects behind, and later runs would pay for them.
class FirstPaintDevice : public handheld::headless::HeadlessDevice {
 public:
  bool WaitEvent(handheld::DeviceEvent& out, int timeoutMs) override {
    if (!waited_) {
      waited_ = true;
      firstWait_ = Clock::now();
    }
    if (closes_ < 2) {
      ++closes_;
      out = handheld::DeviceEvent{handheld::DeviceEventKind::Close, 0, 0};
      return true;
    }
    return HeadlessDevice::WaitEvent(out, timeoutMs);
  }
  bool waited() const { return waited_; }
  Clock::time_point firstWait() const { return firstWait_; }

 private:
  bool waited_ = false;
  int closes_ = 0;
  Clock::time_point firstWait_;
};

// Seconds from the program's start to its first wait for input, as RunHeadless runs it.
double StartUpOnce(const std::string& root, bool& ok) {
  FirstPaintDevice device;
  const std::string previousRoot = handheld::files::DeviceRoot();
  handheld::files::SetDeviceRoot(root);
  *GetApp() = App{};  // as a fresh process has it

  const Clock::time_point start = Clock::now();
  HINSTANCE instance = handheld::RegisterModule(TessarineResources(), u"\\Tessarine.exe");
  handheld::RunOnDevice(device, instance, WinMain);

  handheld::UnregisterModule(instance);
  handheld::files::SetDeviceRoot(previousRoot);
  *GetApp() = App{};
  ok = device.waited();
  return std::chrono::duration<double>(device.firstWait() - start).count();
}

std::map<std::string, double> g_seconds;  // mean seconds per iteration, for the ratios

void StartUp(benchmark::State& state, int width, int height, const char* key) {
  std::string file;
  const std::string root = MakeRoot(width, height, file);
  double total = 0;
  for (auto _ : state) {
    bool ok = false;
    const double seconds = StartUpOnce(root, ok);
    if (!ok) {
      state.SkipWithError("the program never waited for input");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  if (state.iterations() > 0) g_seconds[key] = total / double(state.iterations());
}

// djpeg's time includes starting the process (about a millisecond), which favours the game
// slightly at the large size and much at the small.
void Djpeg(benchmark::State& state, int width, int height, const char* key) {
  std::string file;
  MakeRoot(width, height, file);
  double total = 0;
  for (auto _ : state) {
    const double seconds = bench::DjpegSeconds(file);
    if (seconds < 0) {
      state.SkipWithError("/usr/bin/djpeg did not run or failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  if (state.iterations() > 0) g_seconds[key] = total / double(state.iterations());
}

// The two taken turn about, one of each per iteration, so that a load on the machine that
// comes and goes weighs on both alike: the time is the start-up's, and the counters give
// djpeg's mean and the ratio of the means.
void StartUpBesideDjpeg(benchmark::State& state, int width, int height) {
  std::string file;
  const std::string root = MakeRoot(width, height, file);
  double startUp = 0, djpeg = 0;
  for (auto _ : state) {
    const double d = bench::DjpegSeconds(file);
    bool ok = false;
    const double s = StartUpOnce(root, ok);
    if (d < 0 || !ok) {
      state.SkipWithError(d < 0 ? "/usr/bin/djpeg did not run or failed" : "the program never waited for input");
      return;
    }
    state.SetIterationTime(s);
    startUp += s;
    djpeg += d;
  }
  if (djpeg > 0) {
    state.counters["djpeg_ms"] = 1000 * djpeg / double(state.iterations());
    state.counters["ratio"] = startUp / djpeg;
  }
}

void BM_StartUp240x268(benchmark::State& state) { StartUp(state, 240, 268, "startup-small"); }
void BM_Djpeg240x268(benchmark::State& state) { Djpeg(state, 240, 268, "djpeg-small"); }
void BM_StartUp4000x3000(benchmark::State& state) { StartUp(state, 4000, 3000, "startup-large"); }
void BM_Djpeg4000x3000(benchmark::State& state) { Djpeg(state, 4000, 3000, "djpeg-large"); }
void BM_StartUpBesideDjpeg4000x3000(benchmark::State& state) { StartUpBesideDjpeg(state, 4000, 3000); }

BENCHMARK(BM_Djpeg240x268)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_StartUp240x268)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_Djpeg4000x3000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_StartUp4000x3000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_StartUpBesideDjpeg4000x3000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::RunBenchmarks(argc, argv)) return 1;
  auto has = [](const char* k) { return g_seconds.count(k) != 0 && g_seconds[k] > 0; };
  if (has("startup-small") && has("djpeg-small"))
    std::printf("start-up / djpeg, 240 x 268   = %.3f\n", g_seconds["startup-small"] / g_seconds["djpeg-small"]);
  if (has("startup-large") && has("djpeg-large"))
    std::printf("start-up / djpeg, 4000 x 3000 = %.3f  (goal: within 1.3)\n",
                g_seconds["startup-large"] / g_seconds["djpeg-large"]);
  return 0;
}
