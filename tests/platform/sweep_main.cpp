// The full allocation-failure sweep (allocation_sweep.h): every allocation of the run failed
// in turn, the runs spread over the machine's cores, each failure printed with its number.
// `make sweep` runs it in the sanitizer build; the suite takes every k-th run.
//
//   allocation_sweep [--from N] [--to N] [--step K] [--jobs J]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "allocation_sweep.h"

int main(int argc, char** argv) {
  long from = 1, to = 0, step = 1;
  long jobs = long(std::thread::hardware_concurrency());
  for (int i = 1; i + 1 < argc; i += 2) {
    const long value = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--from") == 0)
      from = value;
    else if (std::strcmp(argv[i], "--to") == 0)
      to = value;
    else if (std::strcmp(argv[i], "--step") == 0)
      step = value;
    else if (std::strcmp(argv[i], "--jobs") == 0)
      jobs = value;
  }
  if (step < 1 || jobs < 1) {
    std::fprintf(stderr, "usage: allocation_sweep [--from N] [--to N] [--step K] [--jobs J]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  long total = 0;
  {
    misuse::AllocationSweep counting;
    total = counting.CountRun();
  }
  if (total <= 0) {
    std::fprintf(stderr, "allocation_sweep: the run that fails nothing did not end well\n");
    return 1;
  }
  if (to <= 0 || to > total) to = total;
  std::printf("%ld allocations in the run; failing %ld to %ld, every %ld, in %ld processes\n", total, from, to, step,
              jobs);
  std::fflush(stdout);
  // Up to `jobs` runs at a time, each in a child process of its own.
  misuse::AllocationSweep sweep;
  sweep.CountRun();
  std::deque<misuse::AllocationSweep::Started> running;
  long failed = 0;
  auto finishOne = [&] {
    const std::string wrong = sweep.Finish(running.front());
    running.pop_front();
    if (wrong.empty()) return;
    std::printf("%s\n", wrong.c_str());
    std::fflush(stdout);
    ++failed;
  };
  for (long n = from; n <= to; n += step) {
    if (long(running.size()) >= jobs) finishOne();
    running.push_back(sweep.Start(n));
  }
  while (!running.empty()) finishOne();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld runs in %.1f s: %ld did not end well\n", (to - from) / step + 1, seconds, failed);
  return failed == 0 ? 0 : 1;
}
