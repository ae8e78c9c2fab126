// What the board pays at start-up and on every paint: a camera photograph shrunk onto the
// 240 x 268 back buffer, and the back buffer copied to the window. The shrinks are also
// taken side by side with the stretch's former implementation (tests/support/
// stretch_reference.cpp) on the same pixels, for the speed-up:
//   former / now, on the sizes the stretch shrinks by itself    goal: at least 3
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "gdi/dc.h"
#include "gdi/surface.h"
#include "handheld/handheld.h"
#include "support/stretch_reference.h"

namespace {

// A bitmap of the given size with a busy pattern, selected into a memory DC of its own.
struct Source {
  Source(int width, int height) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    uint32_t state = 12345;
    for (uint32_t& p : pixels) {
      state = state * 1664525u + 1013904223u;
      p = state >> 8;
    }
    bitmap = handheld::gdi::CreateBitmapFromPixels(width, height, pixels.data());
    dc = CreateCompatibleDC(nullptr);
    saved = SelectObject(dc, bitmap);
  }
  ~Source() {
    SelectObject(dc, saved);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  HBITMAP bitmap;
  HDC dc;
  HGDIOBJ saved;
};

void BM_StretchShrinkPhotoToBoard(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  Source photo(width, height);
  Source board(240, 268);
  for (auto _ : state) {
    StretchBlt(board.dc, 0, 0, 240, 268, photo.dc, 0, 0, width, height, SRCCOPY);
    benchmark::DoNotOptimize(GetPixel(board.dc, 120, 134));
  }
  // Items are source pixels, so the rate is comparable across photo sizes.
  state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
}
BENCHMARK(BM_StretchShrinkPhotoToBoard)->Args({4000, 3000})->Args({1600, 1200})->Unit(benchmark::kMillisecond);

void BM_StretchEnlargeToBoard(benchmark::State& state) {
  Source small(120, 90);
  Source board(240, 268);
  for (auto _ : state) {
    StretchBlt(board.dc, 0, 0, 240, 268, small.dc, 0, 0, 120, 90, SRCCOPY);
    benchmark::DoNotOptimize(GetPixel(board.dc, 120, 134));
  }
}
BENCHMARK(BM_StretchEnlargeToBoard)->Unit(benchmark::kMicrosecond);

void BM_BitBltBoard(benchmark::State& state) {
  Source back(240, 268);
  Source window(240, 268);
  for (auto _ : state) {
    BitBlt(window.dc, 0, 0, 240, 268, back.dc, 0, 0, SRCCOPY);
    benchmark::DoNotOptimize(GetPixel(window.dc, 120, 134));
  }
  state.SetBytesProcessed(state.iterations() * 240 * 268 * 4);
}
BENCHMARK(BM_BitBltBoard)->Unit(benchmark::kMicrosecond);

void BM_BitBltTile(benchmark::State& state) {
  Source back(240, 268);
  Source tile(60, 67);
  for (auto _ : state) {
    BitBlt(tile.dc, 0, 0, 60, 67, back.dc, 60, 67, SRCCOPY);
    benchmark::DoNotOptimize(GetPixel(tile.dc, 30, 30));
  }
}
BENCHMARK(BM_BitBltTile)->Unit(benchmark::kMicrosecond);

// The stretch and its former implementation, one of each per iteration in turn, from the
// same busy source onto the same destination: the time is the stretch's; the counters give
// the former's mean and the speed-up (former / now). With `baseline` 1 the stretch keeps to
// the loops compiled for every processor of the family, which one with AVX2 never runs.
void BM_StretchBesideFormer(benchmark::State& state) {
  const int srcWidth = int(state.range(0)), srcHeight = int(state.range(1));
  const int width = int(state.range(2)), height = int(state.range(3));
  handheld::SetStretchBaselineOnly(state.range(4) != 0);
  handheld::Surface src(srcWidth, srcHeight);
  uint32_t seed = 12345;
  for (uint32_t& p : src.pixels) {
    seed = seed * 1664525u + 1013904223u;
    p = (seed >> 8) & 0x00FFFFFF;
  }
  handheld::Surface now(width, height), former(width, height);
  using Clock = std::chrono::steady_clock;
  double nowSeconds = 0, formerSeconds = 0;
  for (auto _ : state) {
    const Clock::time_point a = Clock::now();
    handheld::SurfaceStretch(now, 0, 0, width, height, src, 0, 0, srcWidth, srcHeight, nullptr);
    const Clock::time_point b = Clock::now();
    stretchreference::SurfaceStretch(former, 0, 0, width, height, src, 0, 0, srcWidth, srcHeight, nullptr);
    const Clock::time_point c = Clock::now();
    const double n = std::chrono::duration<double>(b - a).count();
    state.SetIterationTime(n);
    nowSeconds += n;
    formerSeconds += std::chrono::duration<double>(c - b).count();
    benchmark::DoNotOptimize(now.pixels.data());
    benchmark::DoNotOptimize(former.pixels.data());
  }
  if (now.pixels != former.pixels) state.SkipWithError("the two stretches differ");
  handheld::SetStretchBaselineOnly(false);
  if (nowSeconds > 0) {
    state.counters["former_us"] = 1e6 * formerSeconds / double(state.iterations());
    state.counters["speedup"] = formerSeconds / nowSeconds;
  }
}
BENCHMARK(BM_StretchBesideFormer)
    ->ArgNames({"w", "h", "to_w", "to_h", "baseline"})
    // A 0.3 MP photograph on the board: no whole-factor reduction fits (480 / 2 < 268).
    ->Args({640, 480, 240, 268, 0})
    // A 1 MP one after the decoder halved it, a camera photograph after it took an eighth,
    // and a picture twice the board's size.
    ->Args({576, 432, 240, 268, 0})
    ->Args({500, 375, 240, 268, 0})
    ->Args({480, 536, 240, 268, 0})
    // The preview, and a camera photograph left whole.
    ->Args({640, 480, 140, 140, 0})
    ->Args({4000, 3000, 240, 268, 0})
    // An odd ratio both ways, and a small picture enlarged.
    ->Args({331, 997, 240, 268, 0})
    ->Args({120, 90, 240, 268, 0})
    // The baseline's loops.
    ->Args({640, 480, 240, 268, 1})
    ->Args({4000, 3000, 240, 268, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
