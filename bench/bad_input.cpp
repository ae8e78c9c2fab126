// The hostile pictures of the bad-input table (tools/encoders/hostile.h), each decoded
// through DecompressImageIndirect with the Picture's record and 1024-byte reads: the time of
// the fastest of several decodes, and the peak memory that one decode adds. Each picture
// is measured in a child process of its own, so that no picture's memory counts for the
// next; the peak is the child's high-water mark of resident memory over what it held before
// the decode. Every picture must decode (or be refused) within 100 ms and 64 MB; an
// optimised build fails the run when one does not.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/memory_source.h"
#include "handheld/handheld.h"
#include "hostile.h"

namespace {

constexpr double kMaxMs = 100;
constexpr double kMaxMiB = 64;
constexpr int kRuns = 5;

using bench::MemorySource;

struct Outcome {
  HRESULT hr;
  int width, height;
};

Outcome Decode(const encoders::Bytes& file) {
  BYTE buffer[1024] = {};
  MemorySource reader{&file};
  HBITMAP bitmap = nullptr;
  DecompressImageInfo info = bench::PictureRecord(buffer, sizeof buffer, &bitmap, &reader);
  Outcome out{DecompressImageIndirect(&info), 0, 0};
  BITMAP bm = {};
  if (bitmap && GetObjectW(bitmap, sizeof bm, &bm)) {
    out.width = bm.bmWidth;
    out.height = bm.bmHeight;
  }
  if (bitmap) DeleteObject(bitmap);
  return out;
}

// A field of /proc/self/status, in KiB.
long StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  return -1;
}

struct Measure {
  Outcome outcome;
  double fastestMs;
  double peakMiB;
};

// In a child: the peak first, from a decode that starts with the high-water mark reset to
// what the process holds; then the fastest of kRuns decodes.
Measure MeasureInChild(const encoders::Bytes& file) {
  Measure m{};
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return m;
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKiB("VmRSS:");
    Measure c{};
    c.outcome = Decode(file);
    c.peakMiB = double(StatusKiB("VmHWM:") - before) / 1024.0;
    c.fastestMs = 1e9;
    for (int i = 0; i < kRuns; ++i) {
      const auto start = std::chrono::steady_clock::now();
      Decode(file);
      c.fastestMs = std::min(
          c.fastestMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    ssize_t written = write(pipeFds[1], &c, sizeof c);
    _exit(written == ssize_t(sizeof c) ? 0 : 1);
  }
  close(pipeFds[1]);
  if (read(pipeFds[0], &m, sizeof m) != ssize_t(sizeof m)) m.fastestMs = -1;
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return m;
}

const char* Describe(const Outcome& o, char* text, size_t size) {
  if (o.hr == S_OK)
    std::snprintf(text, size, "%d x %d", o.width, o.height);
  else if (o.hr == E_OUTOFMEMORY)
    std::snprintf(text, size, "refused");
  else
    std::snprintf(text, size, "failed %08x", unsigned(o.hr));
  return text;
}

}  // namespace

int main() {
#ifdef NDEBUG
  const bool enforce = true;
#else
  const bool enforce = false;
#endif
  std::printf("%-24s %9s %-22s %9s %9s  %s\n", "file", "bytes", "result", "ms", "peak MiB", "what");
  bool ok = true;
  std::vector<encoders::HostileFile> files = encoders::HostileFiles();
  const size_t tableSize = files.size();
  // Beside the table, shown but not held to its bound: a scan bomb that the ratio bound lets
  // through (two bits a block), which the scan budget cuts off after 128 of its 601 scans.
  files.push_back({"scan-budget.jpg", "progressive grey JPEG, 2048 x 2048, 601 scans (within the ratio)",
                   encoders::FlatProgressiveJpeg(2048, 2048, 600, false, 2)});
  for (const encoders::HostileFile& f : files) {
    const bool held = size_t(&f - files.data()) < tableSize;
    const Measure m = MeasureInChild(f.bytes);
    char result[64];
    const bool within = m.fastestMs >= 0 && m.fastestMs <= kMaxMs && m.peakMiB <= kMaxMiB;
    std::printf("%-24s %9zu %-22s %9.2f %9.1f  %s%s\n", f.name.c_str(), f.bytes.size(),
                Describe(m.outcome, result, sizeof result), m.fastestMs, m.peakMiB, f.what.c_str(),
                !held    ? "  (not held to the bound)"
                : within ? ""
                         : "  <-- past the bound");
    ok = ok && (within || !held);
  }
  std::printf("bound: %.0f ms and %.0f MiB a picture%s\n", kMaxMs, kMaxMiB,
              enforce ? "" : " (not enforced: an unoptimised build)");
  return ok || !enforce ? 0 : 1;
}
