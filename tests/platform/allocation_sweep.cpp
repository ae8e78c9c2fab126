/*
 * Plays one scripted headless session of the program over and over, each time with a chosen
 * allocation failing, and puts what went wrong into words. CountRun has to come first, because it
 * records the object counts that later runs are judged against. Start then forks a child, in which
 * Judge makes the run and sends its verdict through a pipe. Finish reads that verdict, reaps the
 * child and adds the signal that killed it, if one did. An empty verdict means the run ended well.
 */
#include "allocation_sweep.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>

#include "app/app.h"
#include "app/resources.h"
#include "handheld/handheld.h"
#include "handheld/program.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESS_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TESS_LEAK_CHECK 1
#endif
#ifdef TESS_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace misuse {
namespace {

// Screen points of the run, as the headless device lays the game out.
constexpr char kScript[] =
    "drag 150 193 150 243 8   # a move, or a snap back\n"
    "tap 20 306               # Game\n"
    "tap 40 262               # New Game\n"
    "tap 110 130              # Standart picture\n"
    "tap 20 306\n"
    "tap 40 262\n"
    "tap 110 170              # Custom picture\n"
    "tap 30 45                # opens \\\n"
    "tap 48 61                # opens Pictures\n"
    "tap 120 77               # the first picture, previewed\n"
    "tap 219 13               # ok: the game is dealt from it\n"
    "shot SHOT\n"
    "tap 20 306\n"
    "tap 30 242               # Exit\n"
    "tap 219 13               # the exit screen's ok\n";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Copies a file of the build's standard pictures into the device.
void CopyPicture(const std::string& name, const std::string& into) {
  std::ifstream in(std::string(TESS_BINARY_DIR) + "/Pictures/" + name, std::ios::binary);
  std::ofstream out(into + "/" + name, std::ios::binary);
  out << in.rdbuf();
}

// stderr goes to a file while a run lasts.
class CapturedStderr {
 public:
  // The swap is made on descriptor 2 itself, so text written without stdio, such as a sanitizer's
  // report, lands in the file too. Opening truncates, so a path used again loses its earlier text.
  explicit CapturedStderr(const std::string& path) : path_(path) {
    std::fflush(stderr);
    saved_ = dup(2);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~CapturedStderr() { Restore(); }
  // May be called again: saved_ at -1 marks the work as done, and later calls, the destructor's
  // included, leave descriptor 2 alone.
  std::string Restore() {
    if (saved_ < 0) return text_;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
    text_ = ReadAll(path_);
    return text_;
  }

 private:
  std::string path_;
  int saved_ = -1;
  std::string text_;
};

struct Outcome {
  int exitCode = -1;
  bool threw = false;
  // The program left through its own exit (or never started) with nothing of its own open.
  // A run whose script ran out first ends every loop, and the program, whose process would
  // end there, leaves its objects as they are; so does an exit with the chooser still open.
  bool exitedItself = false;
  std::string output;
};

}  // namespace

AllocationSweep::AllocationSweep() {
  root_ = folder_.path() + "/root";
  ::mkdir(root_.c_str(), 0755);
  ::mkdir((root_ + "/Pictures").c_str(), 0755);
  // A JPEG for the start-up deal and the preview, a GIF beside it.
  CopyPicture("balloons.jpg", root_ + "/Pictures");
  CopyPicture("glass.gif", root_ + "/Pictures");
  std::string script = kScript;
  // The search is case-sensitive, so it passes over the command word and replaces only its
  // argument.
  script.replace(script.find("SHOT"), 4, folder_.path() + "/shot.png");
  script_ = folder_.path() + "/run.script";
  // The temporary stream closes at the end of this statement, so the script is on disk before a
  // run opens it.
  std::ofstream(script_) << script;
}

namespace {

Outcome RunOnce(const std::string& script, const std::string& root, const std::string& outputPath, long failAt,
                long* counted) {
  *GetApp() = App{};
  // A fixed random value keeps runs repeatable, so that allocation N of a failing run is the one
  // numbered N while counting.
  handheld::testing::ForceRandValue(0);
  std::vector<std::string> args = {"tessarine", "--headless", "--script", script,
                                   "--root",    root,         "--module", "\\Tessarine.exe"};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the run is over.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Outcome outcome;
  CapturedStderr captured(outputPath);
  // Counting starts only after the arguments and the capture are set up, and stops before the
  // output is read back, so the harness's own allocations are neither numbered nor failed.
  handheld::testing::StartCountingAllocations(failAt);
  try {
    outcome.exitCode = handheld::RunProgram(int(args.size()), argv.data(), WinMain, TessarineResources());
  } catch (const std::bad_alloc&) {
    outcome.threw = true;
  }
  const long n = handheld::testing::StopCountingAllocations();
  // The program's host made the stop signals its own; the test process takes them back.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
  if (counted != nullptr) *counted = n;
  outcome.output = captured.Restore();
  const App& app = *GetApp();
  // Looks at the App as the run left it, so it must come before the reset below.
  outcome.exitedItself = !app.mainWindow && !app.board && !app.chooser && !app.selectPicture;
  handheld::testing::ClearForcedRand();
  *GetApp() = App{};
  return outcome;
}

}  // namespace

// Both runs happen in the parent, so children forked later inherit the filled caches. Returns -1
// if the counted run exits with another code than 0 or says anything.
long AllocationSweep::CountRun() {
  const std::string output = folder_.path() + "/stderr.txt";
  RunOnce(script_, root_, output, 0, nullptr);
  long counted = 0;
  const Outcome outcome = RunOnce(script_, root_, output, 0, &counted);
  baseline_ = handheld::testing::CountObjects();
  baselineOutput_ = outcome.output;
  if (outcome.exitCode != 0 || !outcome.output.empty()) return -1;
  return counted;
}

// The child passes its own pid and the parent the one fork returned, so both arrive at the same
// name, and runs side by side keep apart.
std::string AllocationSweep::OutputFile(int pid) const {
  return folder_.path() + "/stderr-" + std::to_string(pid) + ".txt";
}

std::string AllocationSweep::Judge(long failAt) {
  const Outcome outcome = RunOnce(script_, root_, OutputFile(getpid()), failAt, nullptr);
  std::string wrong;
  if (outcome.threw) wrong += "an exception reached the program's caller; ";
  const std::string& out = outcome.output;
  const size_t newline = out.find('\n');
  // The first newline must also be the last character: "tessarine: x\n" has it at 12 of 13
  // characters and passes, while a second line after it makes the text longer and fails.
  const bool oneLine = newline != std::string::npos && newline + 1 == out.size() && out.rfind("tessarine: ", 0) == 0;
  // After an exception exitCode is still -1 and means nothing, so both exit code checks are
  // skipped.
  if (!outcome.threw && outcome.exitCode == 0 && !out.empty()) wrong += "exit code 0 but it said: " + out + "; ";
  if (!outcome.threw && outcome.exitCode != 0 && !oneLine)
    wrong += "exit code " + std::to_string(outcome.exitCode) + " with other than one line: '" + out + "'; ";
  const handheld::testing::ObjectCounts after = handheld::testing::CountObjects();
  if (outcome.exitedItself && !(after == baseline_))
    wrong += "objects left: " + handheld::testing::Describe(after) +
             " (after a clean run: " + handheld::testing::Describe(baseline_) + "); ";
#ifdef TESS_LEAK_CHECK
  {
    // This truncates the run's own stderr file, whose text is already held in outcome.
    CapturedStderr report(OutputFile(getpid()));
    if (__lsan_do_recoverable_leak_check() != 0) wrong += "leaked memory: " + report.Restore();
  }
#endif
  return wrong;
}

AllocationSweep::Started AllocationSweep::Start(long failAt) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Started{-1, -1, failAt};
  // Text still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string wrong = Judge(failAt);
    // A pipe may take only part of the text at a time, so writing goes on from where it stopped.
    for (size_t done = 0; done < wrong.size();) {
      const ssize_t n = write(fds[1], wrong.data() + done, wrong.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    // Leaves without the exit handlers and static destructors inherited from the test process.
    _exit(0);
  }
  // While the parent held this end open, Finish would never see the end of the pipe.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return Started{-1, -1, failAt};
  }
  return Started{pid, fds[0], failAt};
}

// Call once for each Started, since it closes the descriptor, reaps the child and deletes its
// file.
std::string AllocationSweep::Finish(const Started& run) {
  if (run.pid < 0) return "allocation " + std::to_string(run.failAt) + ": the run could not be started";
  std::string wrong;
  char buffer[4096];
  // The pipe is drained before waiting: a child with more to say than the pipe holds would block
  // in write, and waitpid would never return.
  for (ssize_t n; (n = read(run.fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    wrong.append(buffer, size_t(n));
  }
  close(run.fd);
  int status = 0;
  while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A killed child may have sent no verdict, so its stderr file, read before it is deleted, tells
  // what happened.
  if (WIFSIGNALED(status))
    wrong += "ended by signal " + std::to_string(WTERMSIG(status)) + ", saying: " + ReadAll(OutputFile(run.pid));
  unlink(OutputFile(run.pid).c_str());
  if (!wrong.empty()) wrong = "allocation " + std::to_string(run.failAt) + " failed: " + wrong;
  return wrong;
}

std::string AllocationSweep::Run(long failAt) { return Finish(Start(failAt)); }

}  // namespace misuse
