// Child processes for the end-to-end and package tests: the X server, the game and the
// tools, each with a bounded wait and killed when its owner goes away, so that a failing
// test leaves nothing running.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/device_root.h"

namespace testsupport {

// The full path of a program found on PATH, empty when there is none.
std::string FindProgram(const std::string& name);

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (a full path) with `environment` added to (and overriding) this
  // process's own. stdout and stderr go to outputFile (empty: /dev/null). keepFd, when not
  // negative, is handed to the child as descriptor 3. False when it cannot be started.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& outputFile, int keepFd = -1);

  // Waits up to timeoutMs for the child to end; true with its exit code (128 + signal when
  // a signal ended it) when it did, or had already.
  bool Wait(int timeoutMs, int& exitCode);
  bool Running();
  // SIGTERM, a short grace, then SIGKILL; reaps the child.
  void Stop();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int exitCode_ = -1;
};

// Runs a tool to its end within timeoutMs and returns its exit code, or -1 when it could
// not be started or had to be killed. Its stdout goes to *output when given.
int RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int timeoutMs,
            std::string* output = nullptr);

void SleepMs(int ms);

}  // namespace testsupport
