// Expanding a big folder in the directory tree: 10,000 picture files and 100 folders,
// listed, inserted sorted into the tree view and painted once, beside `ls` listing the same
// folder sorted. The expansion's counters give the ratio of the two, the heap the tree
// holds while the folder is open, and what the collapse that forgets it costs.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "controls/treeview.h"
#include "files/paths.h"
#include "handheld/handheld.h"
#include "newgame/directory_view.h"
#include "support/device_root.h"
#include "support/tree_view.h"

namespace {

// Builds one large picture folder on disk, opens it through the real directory view code, and
// times that against a shell's `ls`. Folder() creates the files and points the device root at
// them, so it has to run before a Browser lists anything. Expanding an item makes the tree view
// notify HostProc, which passes the event through currentDirectoryView to DirectoryView::OnNotify,
// where the listing and inserting happen. Collapsing deletes the children again, so each round
// repeats the whole load.
constexpr int kPictures = 10000;
constexpr int kFolders = 100;

// The big folder, made once for the run: "\Big" on the device.
struct BigFolder {
  BigFolder() {
    const std::filesystem::path big = std::filesystem::path(folder.path()) / "Big";
    std::filesystem::create_directories(big);
    std::vector<std::string> names;
    for (int i = 0; i < kPictures; ++i) {
      char name[32];
      // 7919 shares no factor with 10000, so the numbers 0 to 9999 each come up once but out of
      // order: i = 1 gives 07919, i = 2 gives 05838. The sorted insert therefore gets no
      // ready-made order from the creation sequence, and the mixed extensions exercise the
      // case-blind suffix test.
      std::snprintf(name, sizeof name, "Photo %05d.%s", (i * 7919) % kPictures, i % 3 == 0 ? "JPG" : "jpg");
      names.push_back(name);
    }
    for (const std::string& name : names) std::ofstream(big / name).put('x');
    for (int i = 0; i < kFolders; ++i) std::filesystem::create_directories(big / ("Album " + std::to_string(i)));
    handheld::files::SetDeviceRoot(folder.path());
  }
  // Initialised before the constructor body runs, which already needs its path.
  testsupport::TempFolder folder{"bench-tree"};
};

BigFolder& Folder() {
  static BigFolder folder;
  return folder;
}

// The host's part of the directory view: notifications go to the browser.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && currentDirectoryView)
    return DirectoryView::OnNotify(currentDirectoryView, window, wParam, reinterpret_cast<NMTREEVIEW*>(lParam));
  return DefWindowProcW(window, message, wParam, lParam);
}

// A directory view over a tree view of the dialog's size, with "\" and "\Big" listed.
struct Browser {
  Browser() {
    InitCommonControls();
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = u"BenchHost";
    RegisterClassW(&wc);
    host = CreateWindowExW(0, u"BenchHost", u"", WS_POPUP | WS_VISIBLE, 20, 36, 200, 100, nullptr, nullptr, nullptr,
                           nullptr);
    // AddRoots adds nothing unless rootMode is kRootsFromList, and DirectoryView::Create, which
    // normally sets it, is bypassed here; the value-initialised record has to supply it.
    record = DirectoryView{};
    // Must be set before the first expansion, because HostProc drops notifications to the default
    // procedure while this is null.
    currentDirectoryView = &record;
    record.treeView =
        CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                        0, 0, 198, 98, host, reinterpret_cast<HMENU>(101), nullptr, nullptr);
    DirectoryView::AddRoots(&record);
    root = Next(TVGN_ROOT, nullptr);
    SendMessageW(record.treeView, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    // The expansion above has filled the root by the time SendMessageW returns. The loop keeps the
    // last child, which is "Big" because BigFolder creates nothing else beside it.
    for (HTREEITEM c = Next(TVGN_CHILD, root); c; c = Next(TVGN_NEXT, c)) big = c;
  }
  ~Browser() { DestroyWindow(host); }
  HTREEITEM Next(UINT flag, HTREEITEM item) const { return testsupport::TreeNext(record.treeView, flag, item); }
  void Expand() {
    SendMessageW(record.treeView, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(big));
    // Forces the pending paint now, so that its cost falls inside the caller's timing.
    UpdateWindow(record.treeView);
  }
  void Collapse() { SendMessageW(record.treeView, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(big)); }

  HWND host = nullptr;
  DirectoryView record{};
  HTREEITEM root = nullptr;
  HTREEITEM big = nullptr;
};

double LsSeconds() {
  const std::string command = "ls '" + Folder().folder.path() + "/Big' > /dev/null";
  const auto start = std::chrono::steady_clock::now();
  // A failed command yields 0, which the ratio below checks for before dividing.
  if (std::system(command.c_str()) != 0) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so the caller's samples keep their order. The list must not be empty; with an even
// count the upper middle value is taken, the sixth smallest of ten.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_ExpandBigFolder(benchmark::State& state) {
  Folder();
  Browser browser;
  std::vector<double> expand, collapse;
  size_t held = 0;
  long items = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    browser.Expand();
    expand.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.PauseTiming();
    // Read before the collapse, while the children still exist. The count should be 10,102: the
    // pictures, the albums, "Big" and the root.
    held = handheld::controls::TreeViewHeldBytes(browser.record.treeView);
    items = long(SendMessageW(browser.record.treeView, TVM_GETCOUNT, 0, 0));
    const auto collapseStart = std::chrono::steady_clock::now();
    browser.Collapse();
    collapse.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - collapseStart).count());
    state.ResumeTiming();
  }
  std::vector<double> ls;
  for (int i = 0; i < 5; ++i) ls.push_back(LsSeconds());
  const double lsSeconds = Median(ls);
  const double expandSeconds = Median(expand);
  state.counters["items"] = double(items);
  state.counters["expand_ms"] = expandSeconds * 1000;
  state.counters["collapse_ms"] = Median(collapse) * 1000;
  state.counters["ls_ms"] = lsSeconds * 1000;
  state.counters["ratio_to_ls"] = lsSeconds > 0 ? expandSeconds / lsSeconds : 0;
  state.counters["tree_kib"] = double(held) / 1024;
  state.counters["bytes_per_item"] = items > 0 ? double(held) / double(items) : 0;
}
BENCHMARK(BM_ExpandBigFolder)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LsSortedBigFolder(benchmark::State& state) {
  Folder();
  // The work happens in a child process, so the real time is the figure to read; the benchmark's
  // CPU time does not include it.
  for (auto _ : state) benchmark::DoNotOptimize(LsSeconds());
}
BENCHMARK(BM_LsSortedBigFolder)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
