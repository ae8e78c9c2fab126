// The hardening probe's table: `tessarine --headless` with one picture as the only file of
// its picture folder, from exec until it exits (the first board dealt from that picture, or
// the numbered board when the picture is refused), for each of the probe's pictures
// (tools/encoders/probe.h): its time and its peak RSS, each also above a normal start (the
// same run with a 240 x 268 JPEG as the picture), beside the rule's bound for the file's size:
// 100 ms plus 50 ms a megabyte, and 64 MiB plus 16 times its size. Time is the median of the
// runs, peak RSS the largest. A file that is over the bound is marked; in an optimised build
// of this benchmark any mark fails the run (exit 1).
//
// Usage: bench_probe [--game PATH] [--runs N] [--only NAME]
//   --game PATH  measures another build of the game (an older one, for a table of before
//                and after); the pictures are still this build's
//   --runs N     runs each picture N times (default 3)
//   --only NAME  measures only the pictures whose names hold NAME
// The pictures are made on the first run into the build folder (about 720 MB); the largest
// is written for its runs and removed after them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support.h"
#include "probe.h"

namespace {

struct Run {
  double ms = -1;
  double rssMiB = 0;
};

Run RunGame(const std::string& game, const std::string& root) {
  const bench::ProcessRun r =
      bench::MeasureProcess({game, "--headless", "--mute", "--root", root, "--module", "\\Tessarine.exe"});
  return Run{r.seconds < 0 ? -1 : r.seconds * 1000, r.peakRssMiB};
}

// The median time and the largest peak of `runs` runs.
Run Measure(const std::string& game, const std::string& root, int runs) {
  std::vector<double> times;
  Run out;
  for (int i = 0; i < runs; ++i) {
    const Run r = RunGame(game, root);
    if (r.ms < 0) return Run{};
    times.push_back(r.ms);
    out.rssMiB = std::max(out.rssMiB, r.rssMiB);
  }
  std::sort(times.begin(), times.end());
  out.ms = times[times.size() / 2];
  return out;
}

// A device root whose picture folder holds only `name`, written by `write` unless it is there.
std::string Root(const std::string& name, const std::function<bool(FILE*)>& write, std::string& file) {
  const std::string root = bench::DataDir() + "/probe/" + name;
  std::filesystem::create_directories(root + "/Pictures");
  file = root + "/Pictures/" + name;
  if (std::filesystem::exists(file)) return root;
  const std::string part = file + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  const bool written = f != nullptr && write(f);
  if (f == nullptr || std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "bench_probe: could not write %s\n", part.c_str());
    std::exit(2);
  }
  std::filesystem::rename(part, file);
  return root;
}

}  // namespace

int main(int argc, char** argv) {
  std::string game = std::string(TESS_BINARY_DIR) + "/tessarine";
  std::string only;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--game" && i + 1 < argc) {
      game = argv[++i];
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: bench_probe [--game PATH] [--runs N] [--only NAME]\n");
      return 2;
    }
  }
  // Each line as soon as it is measured: some pictures take seconds in an older build.
  setvbuf(stdout, nullptr, _IOLBF, 0);
#ifdef NDEBUG
  const bool enforce = true;
#else
  const bool enforce = false;
#endif

  std::string normalFile;
  const std::string normalRoot = Root(
      "normal-240x268.jpg",
      [](FILE* f) {
        encoders::JpegRecipe s;
        s.width = 240;
        s.height = 268;
        s.pixels = encoders::PhotoLike(240, 268);
        const encoders::Bytes b = encoders::EncodeJpeg(s);
        return std::fwrite(b.data(), 1, b.size(), f) == b.size();
      },
      normalFile);
  RunGame(game, normalRoot);  // into the page cache
  const Run normal = Measure(game, normalRoot, std::max(runs, 5));
  if (normal.ms < 0) {
    std::fprintf(stderr, "bench_probe: %s did not run\n", game.c_str());
    return 2;
  }
  std::printf("game: %s\nnormal start (a 240 x 268 JPEG): %.0f ms, %.1f MiB\n\n", game.c_str(), normal.ms,
              normal.rssMiB);
  std::printf("%-38s %11s %9s %9s %9s  %9s %9s %9s\n", "file", "bytes", "ms", "+ms", "bound", "RSS MiB", "+MiB",
              "bound");
  bool ok = true;
  for (const encoders::ProbeFile& p : encoders::ProbeFiles()) {
    if (!only.empty() && p.name.find(only) == std::string::npos) continue;
    std::string file;
    const std::string root = Root(p.name, p.write, file);
    const double bytes = double(std::filesystem::file_size(file));
    RunGame(game, root);  // into the page cache
    const Run r = Measure(game, root, runs);
    // The largest file is made again when it is wanted rather than kept.
    if (bytes > 256e6) std::filesystem::remove(file);
    const double mb = bytes / (1 << 20);
    const double boundMs = 100 + 50 * mb, boundMiB = 64 + 16 * mb;
    const double overMs = r.ms - normal.ms, overMiB = r.rssMiB - normal.rssMiB;
    const bool within = r.ms >= 0 && overMs <= boundMs && overMiB <= boundMiB;
    ok = ok && within;
    std::printf("%-38s %11.0f %9.0f %9.0f %9.0f  %9.1f %9.1f %9.0f%s\n", p.name.c_str(), bytes, r.ms, overMs, boundMs,
                r.rssMiB, overMiB, boundMiB,
                r.ms < 0 ? "  <-- did not run"
                : within ? ""
                         : "  <-- past the bound");
  }
  std::printf("\n+ms and +MiB are above the normal start; the bound is the rule's for the file's size%s\n",
              enforce ? "" : " (not enforced: an unoptimised build)");
  return ok || !enforce ? 0 : 1;
}
