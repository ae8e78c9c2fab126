// What the board pays at start-up and on every paint: a camera photograph shrunk onto the
// 240 x 268 back buffer, and the back buffer copied to the window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gdi/dc.h"
#include "handheld/handheld.h"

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

}  // namespace

BENCHMARK_MAIN();
