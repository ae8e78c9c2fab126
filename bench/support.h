// What the benchmarks share: the photograph-like JPEGs they measure, and libjpeg-turbo's own
// djpeg, which they measure beside the game.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "encoders.h"

extern char** environ;

namespace bench {

// Where the benchmarks keep the files they make, so that later runs reuse them.
inline std::string DataDir() { return std::string(TESS_BINARY_DIR) + "/bench-data"; }

// A photograph-like JPEG at quality 90 (4:2:0 unless fullChroma, as cameras write), made
// once at `path` and kept. Returns its bytes.
inline encoders::Bytes PhotoJpeg(const std::string& path, int width, int height, bool fullChroma = false) {
  encoders::Bytes bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    if (!bytes.empty()) return bytes;
  }
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  encoders::JpegRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.pixels = encoders::PhotoLike(width, height);
  recipe.quality = 90;
  recipe.fullChroma = fullChroma;
  bytes = encoders::EncodeJpeg(recipe);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return bytes;
}

// libjpeg-turbo's own decoder, decoding the file to nothing: the seconds it took, starting
// the process included (about a millisecond), or a negative number when it failed.
inline double DjpegSeconds(const std::string& file) {
  std::string path = file;
  char* argv[] = {const_cast<char*>("djpeg"), const_cast<char*>("-outfile"), const_cast<char*>("/dev/null"),
                  path.data(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, "/usr/bin/djpeg", nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// One process from fork to exit, run by the measuring helper (baseline/measure.cpp), which
// reports its time and peak RSS; seconds is negative when it did not run or failed.
struct ProcessRun {
  double seconds = -1;
  double peakRssMiB = 0;
};
inline ProcessRun MeasureProcess(std::vector<std::string> args) {
  args.insert(args.begin(), std::string(TESS_BINARY_DIR) + "/bench/measure");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  ProcessRun out;
  if (pipe(fds) != 0) return out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (failed != 0) {
    close(fds[0]);
    return out;
  }
  char line[128] = {};
  size_t got = 0;
  for (ssize_t n; got < sizeof line - 1 && (n = read(fds[0], line + got, sizeof line - 1 - got)) > 0;) got += size_t(n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  double seconds = 0;
  long rssKiB = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(line, "%lf %ld", &seconds, &rssKiB) != 2)
    return out;
  out.seconds = seconds;
  out.peakRssMiB = double(rssKiB) / 1024;
  return out;
}

// Runs the benchmarks that the command line selects. False when it held an argument that
// Google Benchmark does not know.
inline bool RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return true;
}

}  // namespace bench
