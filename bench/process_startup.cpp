// Whole-process start-up on the headless device: `tessarine --headless` from exec until it
// exits, which it does once it first waits for input (the board painted, no script to
// run), with a picture folder that holds one picture. Beside it, in the same
// iteration and in turn, the process it is measured against:
//   a 4000 x 3000 camera JPEG     djpeg's full decode of it    goal: <= 0.8, peak RSS <= 16 MB
//   a 1600 x 1200 JPEG            djpeg's full decode of it    goal: <= 1.2
//   a 1152 x 864 JPEG (1 MP)      djpeg's full decode of it    goal: <= 1.0
//   a 640 x 480 JPEG (0.3 MP)     djpeg's full decode of it    goal: <= 1.5
//   a 4000 x 3000 24-bit BMP      a plain loop (baseline/plain_bmp.cpp, a program of its
//                                 own) that reads the file and converts its pixels once
//                                 into a full-size 32-bit buffer      goal: <= 1.0
// The counters give the medians of both, their ratio and both peak RSS figures. The pictures
// are made on the first run, into the build folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support.h"
#include "encoders.h"

namespace {

using Clock = std::chrono::steady_clock;

using Run = bench::ProcessRun;
using bench::MeasureProcess;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void WriteFile(const std::string& path, const encoders::Bytes& bytes) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// A device root whose picture folder holds one picture, made once: its host path in `file`.
std::string JpegRoot(int width, int height, std::string& file) {
  const std::string root = bench::DataDir() + "/process-" + std::to_string(width) + "x" + std::to_string(height);
  file = root + "/Pictures/photo.jpg";
  bench::PhotoJpeg(file, width, height);
  return root;
}

std::string BmpRoot(int width, int height, std::string& file) {
  const std::string root = bench::DataDir() + "/process-bmp-" + std::to_string(width) + "x" + std::to_string(height);
  file = root + "/Pictures/photo.bmp";
  if (!std::filesystem::exists(file)) {
    encoders::BmpRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = 24;
    recipe.pixels = encoders::PhotoLike(width, height);
    WriteFile(file, encoders::EncodeBmp(recipe));
  }
  return root;
}

std::vector<std::string> GameCommand(const std::string& root) {
  return {std::string(TESS_BINARY_DIR) + "/tessarine", "--headless", "--root", root, "--module", "\\Tessarine.exe"};
}

// The game and the process it is measured against, in turn, once each per iteration.
void Compare(benchmark::State& state, const std::string& root, const std::vector<std::string>& other) {
  std::vector<double> game, peer, ratios, gameRss, peerRss;
  MeasureProcess(GameCommand(root));  // into the page cache
  MeasureProcess(other);
  for (auto _ : state) {
    const Run g = MeasureProcess(GameCommand(root));
    const Run p = MeasureProcess(other);
    if (g.seconds < 0 || p.seconds < 0) {
      state.SkipWithError("a process failed");
      return;
    }
    game.push_back(g.seconds);
    peer.push_back(p.seconds);
    ratios.push_back(g.seconds / p.seconds);
    gameRss.push_back(g.peakRssMiB);
    peerRss.push_back(p.peakRssMiB);
  }
  state.counters["game_ms"] = Median(game) * 1000;
  state.counters["other_ms"] = Median(peer) * 1000;
  state.counters["ratio"] = Median(ratios);
  state.counters["game_rss_mib"] = Median(gameRss);
  state.counters["other_rss_mib"] = Median(peerRss);
}

void BM_Camera4000x3000VsDjpeg(benchmark::State& state) {
  std::string file;
  const std::string root = JpegRoot(4000, 3000, file);
  Compare(state, root, {"/usr/bin/djpeg", "-outfile", "/dev/null", file});
}
BENCHMARK(BM_Camera4000x3000VsDjpeg)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_Jpeg1600x1200VsDjpeg(benchmark::State& state) {
  std::string file;
  const std::string root = JpegRoot(1600, 1200, file);
  Compare(state, root, {"/usr/bin/djpeg", "-outfile", "/dev/null", file});
}
BENCHMARK(BM_Jpeg1600x1200VsDjpeg)->Unit(benchmark::kMillisecond)->Iterations(15);

// The sizes the stretch does all of the shrink for, or most of it: a 640 x 480 picture
// cannot be reduced by whole factors (480 / 2 < 268), and a 1152 x 864 one only by 2.
void BM_JpegVsDjpeg(benchmark::State& state) {
  std::string file;
  const std::string root = JpegRoot(int(state.range(0)), int(state.range(1)), file);
  Compare(state, root, {"/usr/bin/djpeg", "-outfile", "/dev/null", file});
}
BENCHMARK(BM_JpegVsDjpeg)
    ->ArgNames({"w", "h"})
    ->Args({1152, 864})
    ->Args({640, 480})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(31);

void BM_Bmp4000x3000VsPlainLoop(benchmark::State& state) {
  std::string file;
  const std::string root = BmpRoot(4000, 3000, file);
  Compare(state, root, {std::string(TESS_BINARY_DIR) + "/bench/plain_bmp", file});
}
BENCHMARK(BM_Bmp4000x3000VsPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv) ? 0 : 1; }
