#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// This process's environment with `overrides` ("NAME=value", or "NAME=" to drop NAME)
// put in place.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> merged;
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& o : overrides)
      if (nameOf(o) == nameOf(entry)) replaced = true;
    if (!replaced) merged.push_back(entry);
  }
  for (const std::string& o : overrides)
    if (o.find('=') + 1 < o.size()) merged.push_back(o);
  return merged;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         const std::string& outputFile, int keepFd) {
  if (pid_ > 0 || argv.empty()) return false;
  ended_ = false;
  std::vector<std::string> args = argv;
  std::vector<std::string> env = MergedEnvironment(environment);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  const std::string output = outputFile.empty() ? "/dev/null" : outputFile;
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec. The child dies with the test, even
    // when the test is killed: nothing outlives a run.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // Its own process group, so that a terminal's Ctrl+C reaches only the test, which
    // then stops it.
    setpgid(0, 0);
    // A test may run in the background of a shell, which starts it with SIGINT ignored; the
    // child gets what a terminal's job would.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, SIG_DFL);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) _exit(127);
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
    // dup2 onto itself would keep close-on-exec, so descriptor 3 is cleared by hand then.
    if (keepFd == 3 && fcntl(3, F_SETFD, 0) < 0) _exit(127);
    if (keepFd >= 0 && keepFd != 3 && dup2(keepFd, 3) < 0) _exit(127);
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  pid_ = pid;
  return true;
}

bool ChildProcess::Wait(int timeoutMs, int& exitCode) {
  if (ended_) {
    exitCode = exitCode_;
    return true;
  }
  if (pid_ <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || done < 0) {
      pid_ = -1;
      ended_ = true;
      exitCode_ = done < 0              ? -1
                  : WIFEXITED(status)   ? WEXITSTATUS(status)
                  : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                        : -1;
      exitCode = exitCode_;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    SleepMs(10);
  }
}

bool ChildProcess::Running() {
  int ignored = 0;
  return pid_ > 0 && !ended_ && !Wait(0, ignored);
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  int ignored = 0;
  kill(pid_, SIGTERM);
  if (Wait(2000, ignored)) return;
  kill(pid_, SIGKILL);
  Wait(5000, ignored);
}

int RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int timeoutMs,
            std::string* output) {
  TempFolder scratch("e2e");
  const std::string file = scratch.path() + "/out";
  ChildProcess tool;
  if (!tool.Start(argv, environment, output != nullptr ? file : "")) return -1;
  int code = -1;
  if (!tool.Wait(timeoutMs, code)) {
    tool.Stop();
    return -1;
  }
  if (output != nullptr) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    *output = text.str();
  }
  return code;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace testsupport
