// The allocation-failure sweep: the shipped program's whole headless run (the host's options
// and script, start-up and the first deal, a move, New Game with a standard picture, New
// Game with the picture-selection dialog, its tree and preview, a screenshot, and Exit with
// the exit screen) made again and again in this process, with allocation N failed, for N
// from 1 to the number the run makes. Every run must end as the program ends on the
// device: with exit code 0 and nothing said, or with one line of its own; no exception may
// reach the caller, and the platform's objects must be as many afterwards as after a run
// that failed nothing.
#pragma once

#include <string>
#include <vector>

#include "handheld/testing.h"
#include "support/device_root.h"

namespace misuse {

class AllocationSweep {
 public:
  AllocationSweep();

  // A run that fails nothing, once to fill the caches that live for the process (the fonts,
  // the picture DC) and once more to count; the number of allocations it makes.
  long CountRun();

  // One run with allocation failAt failed, in a child process of its own (so that every run
  // starts from the same state, and one that aborts is reported like any other): empty
  // when it ended well, else what went wrong.
  std::string Run(long failAt);
  // The same in two halves, for runs side by side.
  struct Started {
    int pid;
    int fd;
    long failAt;
  };
  Started Start(long failAt);
  std::string Finish(const Started& run);

 private:
  std::string Judge(long failAt);
  std::string OutputFile(int pid) const;

  testsupport::TempFolder folder_{"sweep"};
  std::string root_;
  std::string script_;
  handheld::testing::ObjectCounts baseline_;
  std::string baselineOutput_;
};

}  // namespace misuse
