// The start-up path of the game: a 4000 x 3000 camera photograph (JPEG quality 90) decoded
// through DecompressImageIndirect with the Picture's 1024-byte reads, and the stretch of the
// result to the 240 x 268 board; beside them, libjpeg-turbo's own djpeg decoding the same
// file to nothing, so that one run gives the ratios:
//   decode / djpeg    goal: at most 1.15
//   stretch / decode  goal: under 0.25
// The pictures are made on the first run, into the build folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "bench/memory_source.h"
#include "bench/support.h"
#include "encoders.h"
#include "handheld/handheld.h"

namespace {

const std::string kDataDir = std::string(TESS_BINARY_DIR) + "/bench-data";

struct Picture {
  std::string path;
  encoders::Bytes bytes;
};

Picture MakePicture(int width, int height) {
  Picture p;
  p.path = kDataDir + "/photo-" + std::to_string(width) + "x" + std::to_string(height) + "-q90.jpg";
  p.bytes = bench::PhotoJpeg(p.path, width, height);
  return p;
}

const Picture& Large() {
  static const Picture p = MakePicture(4000, 3000);
  return p;
}
const Picture& Small() {
  static const Picture p = MakePicture(240, 268);
  return p;
}

using bench::MemorySource;

// The Picture's record, field by field.
HBITMAP Decode(const encoders::Bytes& file) {
  BYTE buffer[1024] = {};
  MemorySource reader{&file};
  HBITMAP bitmap = nullptr;
  DecompressImageInfo info = bench::PictureRecord(buffer, sizeof buffer, &bitmap, &reader);
  DecompressImageIndirect(&info);
  return bitmap;
}

// Mean seconds per iteration of each benchmark, for the ratios at the end.
std::map<std::string, double> g_seconds;

template <class Fn>
void Timed(benchmark::State& state, const char* name, Fn fn) {
  double total = 0;
  int64_t count = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    fn(state);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++count;
  }
  if (count > 0) g_seconds[name] = total / double(count);
}

void BM_Decode4000x3000(benchmark::State& state) {
  const Picture& p = Large();
  double total = 0;
  int64_t count = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    HBITMAP bitmap = Decode(p.bytes);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++count;
    if (bitmap == nullptr) state.SkipWithError("decode failed");
    // Freeing the bitmap is not part of the decode.
    state.PauseTiming();
    DeleteObject(bitmap);
    state.ResumeTiming();
  }
  if (count > 0) g_seconds["decode"] = total / double(count);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.bytes.size()));
}

void BM_Decode240x268(benchmark::State& state) {
  const Picture& p = Small();
  Timed(state, "decode-small", [&](benchmark::State& s) {
    HBITMAP bitmap = Decode(p.bytes);
    if (bitmap == nullptr) s.SkipWithError("decode failed");
    DeleteObject(bitmap);
  });
}

// The board's stretch: the decoded photograph to 240 x 268 in the back buffer.
void BM_Stretch4000x3000To240x268(benchmark::State& state) {
  HBITMAP picture = Decode(Large().bytes);
  HDC source = CreateCompatibleDC(nullptr);
  HDC back = CreateCompatibleDC(nullptr);
  HBITMAP board = CreateCompatibleBitmap(back, 240, 268);
  HGDIOBJ oldSource = SelectObject(source, picture);
  HGDIOBJ oldBack = SelectObject(back, board);
  Timed(state, "stretch",
        [&](benchmark::State&) { StretchBlt(back, 0, 0, 240, 268, source, 0, 0, 4000, 3000, SRCCOPY); });
  SelectObject(source, oldSource);
  SelectObject(back, oldBack);
  DeleteObject(board);
  DeleteObject(picture);
  DeleteDC(source);
  DeleteDC(back);
}

// libjpeg-turbo's own decoder, to nothing. Includes starting the process (about a
// millisecond), which favours it slightly less than it costs it.
void BM_Djpeg4000x3000(benchmark::State& state) {
  const Picture& p = Large();
  Timed(state, "djpeg", [&](benchmark::State& s) {
    if (bench::DjpegSeconds(p.path) < 0) s.SkipWithError("/usr/bin/djpeg did not run or failed");
  });
}

BENCHMARK(BM_Djpeg4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Decode4000x3000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Stretch4000x3000To240x268)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Decode240x268)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!bench::RunBenchmarks(argc, argv)) return 1;
  auto has = [](const char* k) { return g_seconds.count(k) != 0 && g_seconds[k] > 0; };
  if (has("decode") && has("djpeg"))
    std::printf("decode / djpeg   = %.3f  (goal: at most 1.15)\n", g_seconds["decode"] / g_seconds["djpeg"]);
  if (has("stretch") && has("decode"))
    std::printf("stretch / decode = %.3f  (goal: under 0.25)\n", g_seconds["stretch"] / g_seconds["decode"]);
  return 0;
}
