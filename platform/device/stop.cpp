#include "device/stop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace handheld {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Lock-free atomics only: the handler reads and writes them.
std::atomic<bool> g_requested{false};
std::atomic<int> g_signal{0};
int g_pipe[2] = {-1, -1};

void Wake() {
  if (g_pipe[1] < 0) return;
  const char byte = 1;
  // Non-blocking: a full pipe has woken its reader already.
  (void)!write(g_pipe[1], &byte, 1);
}

void OnStopSignal(int sig) {
  int none = 0;
  if (!g_signal.compare_exchange_strong(none, sig)) {
    // The second: the program did not unwind in time, or the user will not wait for it.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_requested = true;
  Wake();
}

}  // namespace

void RequestStop() {
  g_requested = true;
  Wake();
}

bool StopRequested() { return g_requested.load(std::memory_order_relaxed); }

int StopSignal() { return g_signal.load(); }

int StopRequestFd() { return g_pipe[0]; }

void HandleStopSignals() {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  for (int sig : kStopSignals) {
    struct sigaction action {};
    if (sigaction(sig, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A read or a wait that the signal interrupts goes on; the flag is what stops the run.
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
  }
}

void EndByStopSignal() {
  const int sig = g_signal.load();
  if (sig == 0) return;
  signal(sig, SIG_DFL);
  raise(sig);
}

void ClearStopRequest() {
  g_requested = false;
  g_signal = 0;
  if (g_pipe[0] < 0) return;
  char drained[64];
  while (read(g_pipe[0], drained, sizeof drained) > 0) {
  }
}

}  // namespace handheld
