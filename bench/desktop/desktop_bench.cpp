// The desktop game as a player meets it, in an X server of its own (Xvfb), measured from
// outside the process the way the X server sees it:
//
//   startup   exec to the first drawing in the mapped window (the first XDamage report on
//             a mapped top-level window) and the process's peak RSS, taking the game and
//             SGT Fifteen in turn, so that both see the same machine.
//             goals: first drawing <= 1/3 of the peer's, peak RSS <= 1/2 of the peer's
//   drag      the game at zoom 2, a tile dragged back and forth along its strip by XTest
//             pointer events paced at 250 Hz: CPU of the game's threads per event (from
//             the scheduler's own accounting), their system calls per event (counted by the
//             kernel's tracepoint, where perf events are allowed), and the pixels the X
//             server was sent per event and per present (the damaged area, 4 bytes a pixel).
//             goals: <= 0.1 ms and <= 6 system calls a event, each present the two-cell
//             strip's bytes only
//   idle      wake-ups a second (context switches of all the process's threads) and CPU over
//             10 s: the untouched game window, the window 3 s after the last move, then the
//             exit screen, with SDL's dummy sound driver and with no sound device; then the
//             peer's window.
//             goals: the exit screen <= 1 wake-up a second, the game window none
//   click     the delay from the release that ends a move to the click's first samples
//             reaching the sound driver (SDL's disk driver, its file watched), the release
//             coming once the game has been idle for 3 s (its sound device closed, if it
//             closes) and again 0.5 s after a click (the device still open).
//
// Usage: bench_desktop [startup|drag|idle|click|all] [--runs N] [--events N] [--seconds N]
//                      [--no-glx] [--game PATH]
// --no-glx starts the X server without GLX; --game measures another build's tessarine.
// The game is the tessarine of the build this was built in; the peer /usr/games/sgt-fifteen.
// Before Xlib, whose macros (None, Bool) would break the names of the test framework
// under the harness.
#include "e2e/desktop_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/perf_event.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "handheld/screen.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The game measured: this build's, unless --game names another.
std::string g_game = TESS_BINARY_DIR "/tessarine";
constexpr char kPeer[] = "/usr/games/sgt-fifteen";
using handheld::kScreenHeight;
using handheld::kScreenWidth;
constexpr int kBoardTop = handheld::kWorkArea.top;
constexpr int kCellWidth = 60;
constexpr int kCellHeight = 67;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// CPU time of every thread of a process so far, from the scheduler (nanoseconds), and the
// number of times its threads were switched out (each one a wake-up to come).
struct ProcessCounters {
  double cpuMs = 0;
  long switches = 0;
};

ProcessCounters ReadCounters(pid_t pid) {
  ProcessCounters out;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return out;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + e->d_name;
    std::ifstream sched(task + "/schedstat");
    double ns = 0;
    if (sched >> ns) out.cpuMs += ns / 1e6;
    std::ifstream status(task + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        out.switches += std::atol(line.substr(line.find(':') + 1).c_str());
    }
  }
  closedir(dir);
  return out;
}

// The system calls of every thread of a process from its creation on, counted by the
// kernel's raw_syscalls:sys_enter tracepoint. Counting needs the permission to trace the
// process with perf events; without it, `why` says what failed.
class SyscallCounter {
 public:
  explicit SyscallCounter(pid_t pid) {
    int id = -1;
    for (const char* path : {"/sys/kernel/tracing/events/raw_syscalls/sys_enter/id",
                             "/sys/kernel/debug/tracing/events/raw_syscalls/sys_enter/id"}) {
      std::ifstream in(path);
      if (in >> id) break;
    }
    if (id < 0) {
      why = "the tracepoint's id is not readable";
      return;
    }
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) {
      why = "the process has gone";
      return;
    }
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      perf_event_attr attr{};
      attr.type = PERF_TYPE_TRACEPOINT;
      attr.size = sizeof attr;
      attr.config = uint64_t(id);
      const int fd = int(syscall(SYS_perf_event_open, &attr, std::atoi(e->d_name), -1, -1, 0));
      if (fd < 0) {
        why = std::string("perf events refused: ") + std::strerror(errno);
        break;
      }
      fds_.push_back(fd);
    }
    closedir(dir);
  }
  ~SyscallCounter() {
    for (int fd : fds_) close(fd);
  }
  // The calls so far, or -1 when they are not counted.
  long long Count() const {
    if (!why.empty() || fds_.empty()) return -1;
    long long total = 0;
    for (int fd : fds_) {
      uint64_t n = 0;
      if (read(fd, &n, sizeof n) != sizeof n) return -1;
      total += (long long)n;
    }
    return total;
  }
  std::string why;

 private:
  std::vector<int> fds_;
};

// XTest, opened at run time (only its run-time library is on the machine).
struct XTest {
  XTest() {
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    if (lib == nullptr) return;
    motion = reinterpret_cast<MotionProc>(dlsym(lib, "XTestFakeMotionEvent"));
    button = reinterpret_cast<ButtonProc>(dlsym(lib, "XTestFakeButtonEvent"));
  }
  bool ok() const { return motion != nullptr && button != nullptr; }
  using MotionProc = int (*)(Display*, int, int, int, unsigned long);
  using ButtonProc = int (*)(Display*, unsigned int, Bool, unsigned long);
  MotionProc motion = nullptr;
  ButtonProc button = nullptr;
};

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// One program under watch: its top-level windows, which of them are mapped, and what was
// drawn into them.
class Session {
 public:
  explicit Session(const std::string& display) {
    // A busy server can turn a connection away now and then: try a few times.
    for (int attempt = 0; attempt < 20 && display_ == nullptr; ++attempt) {
      display_ = XOpenDisplay(display.c_str());
      if (display_ == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (display_ == nullptr) return;
    XSetErrorHandler(IgnoreErrors);
    int error = 0;
    if (!XDamageQueryExtension(display_, &damageEvent_, &error)) {
      XCloseDisplay(display_);
      display_ = nullptr;
      return;
    }
    root_ = DefaultRootWindow(display_);
    XSelectInput(display_, root_, SubstructureNotifyMask);
    // Damage on the root reports drawing into every window under it: a damage object made
    // per window, when its creation is heard of, could come after the program has drawn.
    damage_ = XDamageCreate(display_, root_, XDamageReportRawRectangles);
    XSync(display_, False);
  }
  ~Session() {
    Stop();
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  Display* display() const { return display_; }

  // `extraEnvironment` ("NAME=value") replaces what this process's environment says.
  bool Start(const std::vector<std::string>& command, const std::string& displayName,
             const std::vector<std::string>& extraEnvironment = {}) {
    std::vector<std::string> env = {"DISPLAY=" + displayName};
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    auto replaced = [&](const char* e) {
      for (const std::string& v : env)
        if (std::strncmp(e, v.c_str(), v.find('=') + 1) == 0) return true;
      return false;
    };
    for (char** e = environ; *e != nullptr; ++e)
      if (!replaced(*e)) env.push_back(*e);
    std::vector<char*> argv, envp;
    // BENCH_WRAP (say "/usr/bin/perf record -g -o game.data --") runs the program under a
    // profiler; the figures are then the profiler's, the profile the program's.
    std::vector<std::string> args;
    if (const char* wrap = getenv("BENCH_WRAP")) {
      std::istringstream words(wrap);
      for (std::string w; words >> w;) args.push_back(w);
    }
    args.insert(args.end(), command.begin(), command.end());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (getenv("BENCH_VERBOSE") == nullptr) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    start_ = Clock::now();
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) pid_ = -1;
    return pid_ > 0;
  }

  // Handles the X events that come within `ms`; stops early once `until` holds.
  void Pump(double ms, const std::function<bool()>& until = nullptr) {
    const Clock::time_point end = Clock::now() + std::chrono::microseconds(int64_t(ms * 1000));
    for (;;) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        Handle(event);
        if (until && until()) return;
      }
      if (until && until()) return;
      const double left = std::chrono::duration<double, std::milli>(end - Clock::now()).count();
      if (left <= 0) return;
      pollfd p{ConnectionNumber(display_), POLLIN, 0};
      poll(&p, 1, std::max(1, int(std::min(left, 5.0))));
    }
  }

  // Ends the program; its peak RSS in KiB (0 if it had already gone). Linux credits a
  // process that execs with the peak of the one it came from, so this figure is never below
  // this program's own few megabytes.
  long Stop() {
    if (pid_ <= 0) return 0;
    kill(pid_, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    return usage.ru_maxrss;
  }

  pid_t pid() const { return pid_; }
  double firstDrawMs() const { return firstDrawMs_; }
  Window window() const { return window_; }
  // The area drawn into the mapped window since the last call, in pixels.
  uint64_t TakeDamagedPixels() {
    const uint64_t n = damagedPixels_;
    damagedPixels_ = 0;
    return n;
  }
  uint64_t TakeDamageReports() {
    const uint64_t n = damageReports_;
    damageReports_ = 0;
    return n;
  }

 private:
  void Handle(const XEvent& event) {
    // The programs measured draw only into their own top-level windows, so drawing while
    // one is mapped is that window's (the root's own repaints come when none is).
    if (event.type == MapNotify && event.xmap.event == root_) {
      mapped_.push_back(event.xmap.window);
    } else if (event.type == UnmapNotify && event.xunmap.event == root_) {
      mapped_.erase(std::remove(mapped_.begin(), mapped_.end(), event.xunmap.window), mapped_.end());
    } else if (event.type == damageEvent_ + XDamageNotify) {
      const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (mapped_.empty()) return;
      if (firstDrawMs_ < 0) {
        firstDrawMs_ = MsSince(start_);
        window_ = mapped_.back();
      }
      damagedPixels_ += uint64_t(d.area.width) * uint64_t(d.area.height);
      ++damageReports_;
    }
  }

  Display* display_ = nullptr;
  Window root_ = 0;
  int damageEvent_ = 0;
  pid_t pid_ = -1;
  Clock::time_point start_;
  Damage damage_ = 0;
  std::vector<Window> mapped_;
  double firstDrawMs_ = -1;
  Window window_ = 0;
  uint64_t damagedPixels_ = 0;
  uint64_t damageReports_ = 0;
};

struct Launch {
  double firstDrawMs = -1;
  long peakRssKiB = 0;
};

// One start of a program: to its first drawing, then `settleMs` more (start-up's own work
// that follows the first drawing counts towards the peak), then ended.
Launch LaunchOnce(const e2e::XServer& server, const std::vector<std::string>& command, double settleMs) {
  Launch out;
  Session session(server.display());
  if (!session.ok()) {
    std::fprintf(stderr, "cannot watch the X server %s\n", server.display().c_str());
    return out;
  }
  if (!session.Start(command, server.display())) {
    std::fprintf(stderr, "cannot start %s\n", command[0].c_str());
    return out;
  }
  session.Pump(10000, [&] { return session.firstDrawMs() >= 0; });
  out.firstDrawMs = session.firstDrawMs();
  session.Pump(settleMs);
  out.peakRssKiB = session.Stop();
  if (getenv("BENCH_VERBOSE") != nullptr)
    std::fprintf(stderr, "%s: first drawing %.1f ms, peak RSS %ld KiB\n", command[0].c_str(), out.firstDrawMs,
                 out.peakRssKiB);
  return out;
}

void RunStartup(const e2e::XServer& server, int runs) {
  std::vector<double> gameMs, peerMs, gameRss, peerRss, ratios;
  // One start of each first, unmeasured, so that both find their files in the page cache.
  LaunchOnce(server, {g_game}, 200);
  LaunchOnce(server, {kPeer}, 200);
  for (int i = 0; i < runs; ++i) {
    const Launch game = LaunchOnce(server, {g_game}, 300);
    const Launch peer = LaunchOnce(server, {kPeer}, 300);
    if (game.firstDrawMs < 0 || peer.firstDrawMs < 0) {
      std::printf("startup: run %d saw no drawing (game %.1f ms, peer %.1f ms)\n", i, game.firstDrawMs,
                  peer.firstDrawMs);
      continue;
    }
    gameMs.push_back(game.firstDrawMs);
    peerMs.push_back(peer.firstDrawMs);
    ratios.push_back(game.firstDrawMs / peer.firstDrawMs);
    gameRss.push_back(double(game.peakRssKiB) / 1024);
    peerRss.push_back(double(peer.peakRssKiB) / 1024);
  }
  if (gameMs.empty()) return;
  std::printf(
      "startup (%zu runs, medians): first drawing game %.1f ms, sgt-fifteen %.1f ms, ratio %.2f "
      "(range %.2f-%.2f)\n",
      gameMs.size(), Median(gameMs), Median(peerMs), Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()));
  std::printf("startup: peak RSS game %.1f MiB, sgt-fifteen %.1f MiB, ratio %.2f\n", Median(gameRss), Median(peerRss),
              Median(gameRss) / Median(peerRss));
}

// The screen's place in the window, as the device lays it out.
struct Placement {
  int zoom = 1, x = 0, y = 0;
};

Placement PlacementOf(Display* display, Window window) {
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
  Placement p;
  p.zoom = std::max(1, std::min(int(width) / kScreenWidth, int(height) / kScreenHeight));
  p.x = (int(width) - kScreenWidth * p.zoom) / 2;
  p.y = (int(height) - kScreenHeight * p.zoom) / 2;
  Window child;
  int rootX = 0, rootY = 0;
  XTranslateCoordinates(display, window, root, 0, 0, &rootX, &rootY, &child);
  p.x += rootX;
  p.y += rootY;
  return p;
}

// The stylus as XTest moves the pointer over the game's window.
class Stylus {
 public:
  Stylus(Session& session, const XTest& xtest)
      : session_(session),
        xtest_(xtest),
        display_(session.display()),
        screen_(DefaultScreen(display_)),
        placement_(PlacementOf(display_, session.window())) {}
  int zoom() const { return placement_.zoom; }
  void MoveTo(int sx, int sy) {
    xtest_.motion(display_, screen_, placement_.x + sx * placement_.zoom + placement_.zoom / 2,
                  placement_.y + sy * placement_.zoom + placement_.zoom / 2, 0);
    XFlush(display_);
  }
  void Button(bool down) {
    xtest_.button(display_, 1, down ? True : False, 0);
    XFlush(display_);
  }

  // A tile that moves: the one beside the blank, found by trying each cell and direction.
  // False when none moved.
  bool FindMovingTile(int& x, int& y, int& dirX, int& dirY) {
    const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int cell = 0; cell < 16; ++cell) {
      const int cx = (cell % 4) * kCellWidth + kCellWidth / 2;
      const int cy = kBoardTop + (cell / 4) * kCellHeight + kCellHeight / 2;
      for (const auto& dir : dirs) {
        MoveTo(cx, cy);
        Button(true);
        session_.Pump(60);
        session_.TakeDamagedPixels();
        for (int step = 1; step <= 3; ++step) {
          MoveTo(cx + dir[0] * step * 8, cy + dir[1] * step * 8);
          session_.Pump(20);
        }
        const bool moved = session_.TakeDamagedPixels() > 0;
        MoveTo(cx, cy);
        session_.Pump(30);
        Button(false);
        session_.Pump(80);
        session_.TakeDamagedPixels();
        if (moved) {
          x = cx;
          y = cy;
          dirX = dir[0];
          dirY = dir[1];
          return true;
        }
      }
    }
    return false;
  }

 private:
  Session& session_;
  const XTest& xtest_;
  Display* display_;
  int screen_;
  Placement placement_;
};

void RunDrag(const e2e::XServer& server, int events) {
  XTest xtest;
  if (!xtest.ok()) {
    std::printf("drag: no XTest library\n");
    return;
  }
  Session session(server.display());
  if (!session.ok() || !session.Start({g_game, "--zoom", "2", "--mute"}, server.display())) return;
  session.Pump(10000, [&] { return session.firstDrawMs() >= 0; });
  session.Pump(1500);
  Stylus stylus(session, xtest);
  int foundX = -1, foundY = -1, dirX = 0, dirY = 0;
  if (!stylus.FindMovingTile(foundX, foundY, dirX, dirY)) {
    std::printf("drag: found no tile that moves\n");
    return;
  }
  const int reach = (dirX != 0 ? kCellWidth : kCellHeight) - 10;
  stylus.MoveTo(foundX, foundY);
  stylus.Button(true);
  session.Pump(100);
  session.TakeDamagedPixels();
  session.TakeDamageReports();
  const SyscallCounter syscalls(session.pid());
  const long long callsBefore = syscalls.Count();
  const ProcessCounters before = ReadCounters(session.pid());
  const Clock::time_point start = Clock::now();
  int offset = 0;
  bool rising = true;
  for (int i = 0; i < events; ++i) {
    offset += rising ? 5 : -5;
    if (offset >= reach) rising = false;
    if (offset <= 5) rising = true;
    stylus.MoveTo(foundX + dirX * offset, foundY + dirY * offset);
    // 250 events a second, as a quick hand on a fast mouse gives.
    session.Pump(4 - std::fmod(MsSince(start), 4.0));
  }
  session.Pump(100);
  const ProcessCounters after = ReadCounters(session.pid());
  const long long callsAfter = syscalls.Count();
  const uint64_t pixels = session.TakeDamagedPixels();
  const uint64_t presents = session.TakeDamageReports();
  stylus.MoveTo(foundX, foundY);
  session.Pump(30);
  stylus.Button(false);
  session.Pump(50);
  const int stripW = dirX != 0 ? 2 * kCellWidth : kCellWidth;
  const int stripH = dirX != 0 ? kCellHeight : 2 * kCellHeight;
  const double stripBytes = double(stripW * stylus.zoom()) * double(stripH * stylus.zoom()) * 4;
  std::string calls = "system calls not counted (" + syscalls.why + ")";
  if (callsBefore >= 0 && callsAfter >= 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f system calls", double(callsAfter - callsBefore) / events);
    calls = text;
  }
  std::printf(
      "drag at zoom %d (%d events at 250 Hz, %s strip): CPU %.3f ms and %s a event; %.0f bytes presented a "
      "event, %llu presents of %.0f bytes (the strip is %.0f bytes, ratio %.2f)\n",
      stylus.zoom(), events, dirX != 0 ? "horizontal" : "vertical", (after.cpuMs - before.cpuMs) / events,
      calls.c_str(), double(pixels) * 4 / events, (unsigned long long)presents,
      presents > 0 ? double(pixels) * 4 / double(presents) : 0.0, stripBytes, double(pixels) * 4 / events / stripBytes);
  session.Stop();
}

// The offset of the first sample that is not silence in a file of 16-bit samples, from
// `from` on; -1 when there is none yet. A file shorter than `from` was made anew.
long FirstSound(const std::string& path, long from) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  const long size = long(in.tellg());
  if (size < from) from = 0;
  in.seekg(from);
  std::vector<char> data(size_t(std::max(0L, size - from)));
  in.read(data.data(), std::streamsize(data.size()));
  for (size_t i = 0; i + 1 < data.size(); i += 2)
    if (data[i] != 0 || data[i + 1] != 0) return from + long(i);
  return -1;
}

long FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? long(in.tellg()) : 0;
}

void RunClick(const e2e::XServer& server, int runs) {
  XTest xtest;
  if (!xtest.ok()) {
    std::printf("click: no XTest library\n");
    return;
  }
  char folder[] = "/tmp/bench-click-XXXXXX";
  if (mkdtemp(folder) == nullptr) return;
  const std::string output = std::string(folder) + "/sound.raw";
  Session session(server.display());
  if (!session.ok() || !session.Start({g_game, "--zoom", "2"}, server.display(),
                                      {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + output}))
    return;
  session.Pump(10000, [&] { return session.firstDrawMs() >= 0; });
  session.Pump(1500);
  Stylus stylus(session, xtest);
  int x = -1, y = -1, dirX = 0, dirY = 0;
  if (!stylus.FindMovingTile(x, y, dirX, dirY)) {
    std::printf("click: found no tile that moves\n");
    return;
  }
  // Moves back and forth between the tile's cell and the blank's, a cell's length each, the
  // stroke 120 ms long as a quick hand makes it.
  const int length = dirX != 0 ? kCellWidth : kCellHeight;
  auto move = [&]() -> double {
    const long before = FileSize(output);
    stylus.MoveTo(x, y);
    stylus.Button(true);
    for (int step = 1; step <= 12; ++step) {
      session.Pump(10);
      stylus.MoveTo(x + dirX * length * 5 / 6 * step / 12, y + dirY * length * 5 / 6 * step / 12);
    }
    session.Pump(10);
    stylus.Button(false);
    const Clock::time_point released = Clock::now();
    x += dirX * length;
    y += dirY * length;
    dirX = -dirX;
    dirY = -dirY;
    for (;;) {
      if (FirstSound(output, before) >= 0) return MsSince(released);
      if (MsSince(released) > 2000) return -1;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  };
  std::vector<double> cold, warm;
  for (int i = 0; i < runs; ++i) {
    session.Pump(3000);
    cold.push_back(move());
    session.Pump(500);
    warm.push_back(move());
  }
  session.Stop();
  unlink(output.c_str());
  rmdir(folder);
  auto report = [](const char* what, std::vector<double> ms) {
    const size_t missed = size_t(std::count(ms.begin(), ms.end(), -1.0));
    ms.erase(std::remove(ms.begin(), ms.end(), -1.0), ms.end());
    if (ms.empty()) {
      std::printf("click %-34s no click reached the driver\n", what);
      return;
    }
    std::printf("click %-34s release to first samples: median %.1f ms (range %.1f-%.1f, %zu runs, %zu silent)\n", what,
                Median(ms), *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), ms.size(),
                missed);
  };
  report("after 3 s idle:", cold);
  report("0.5 s after a click:", warm);
}

// Wake-ups a second and CPU of a program left alone for `seconds`.
void MeasureIdle(Session& session, const char* what, int seconds) {
  const ProcessCounters before = ReadCounters(session.pid());
  session.Pump(seconds * 1000.0);
  const ProcessCounters after = ReadCounters(session.pid());
  std::printf("idle %-38s %6.1f wake-ups a second, CPU %.1f ms over %d s (%.3f %% of a core)\n", what,
              double(after.switches - before.switches) / seconds, after.cpuMs - before.cpuMs, seconds,
              (after.cpuMs - before.cpuMs) / (seconds * 10.0));
}

void RunIdle(const e2e::XServer& server, int seconds) {
  // The game with sound on: SDL's dummy driver, whose thread wakes while the device is open,
  // and ALSA with a device that is not there, as on a machine without sound.
  const struct {
    const char* what;
    std::vector<std::string> environment;
  } sounds[] = {{"dummy sound", {"SDL_AUDIODRIVER=dummy"}},
                {"no sound device", {"SDL_AUDIODRIVER=alsa", "AUDIODEV=hw:99"}}};
  for (const auto& sound : sounds) {
    Session session(server.display());
    if (!session.ok() || !session.Start({g_game}, server.display(), sound.environment)) return;
    session.Pump(10000, [&] { return session.firstDrawMs() >= 0; });
    session.Pump(2000);
    MeasureIdle(session, (std::string("game window, ") + sound.what).c_str(), seconds);
    // Played a little (the search for a tile that moves clicks as tiles snap back), then left.
    XTest xtest;
    int x = 0, y = 0, dirX = 0, dirY = 0;
    if (xtest.ok() && Stylus(session, xtest).FindMovingTile(x, y, dirX, dirY)) {
      session.Pump(3000);
      MeasureIdle(session, (std::string("3 s after a move, ") + sound.what).c_str(), seconds);
    }
    // The window's close box: the game shows its exit screen.
    Display* d = session.display();
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = session.window();
    close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, session.window(), False, NoEventMask, &close);
    XFlush(d);
    session.Pump(2000);
    MeasureIdle(session, (std::string("exit screen, ") + sound.what).c_str(), seconds);
  }
  Session peer(server.display());
  if (!peer.ok() || !peer.Start({kPeer}, server.display())) return;
  peer.Pump(10000, [&] { return peer.firstDrawMs() >= 0; });
  peer.Pump(2000);
  MeasureIdle(peer, "sgt-fifteen", seconds);
}

}  // namespace

int main(int argc, char** argv) {
  std::string what = "all";
  int runs = 15, events = 1000, seconds = 10;
  bool glx = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (a == "--events" && i + 1 < argc)
      events = std::atoi(argv[++i]);
    else if (a == "--seconds" && i + 1 < argc)
      seconds = std::atoi(argv[++i]);
    else if (a == "--no-glx")
      glx = false;
    else if (a == "--game" && i + 1 < argc)
      g_game = argv[++i];
    else if (a == "startup" || a == "drag" || a == "idle" || a == "click" || a == "all")
      what = a;
    else {
      std::fprintf(stderr,
                   "usage: bench_desktop [startup|drag|idle|click|all] [--runs N] [--events N] [--seconds N] "
                   "[--no-glx] [--game PATH]\n");
      return 2;
    }
  }
  if (access(kPeer, X_OK) != 0) std::printf("note: %s is missing (tools/setup.sh installs it)\n", kPeer);
  // Without GLX, toolkits that probe for OpenGL at start (GTK does) find none and load no
  // GL library, as on a server that lacks it.
  e2e::XServer server;
  e2e::XServer::Options options;
  options.width = 1280;
  options.height = 1024;
  options.glx = glx;
  std::string error;
  if (!server.Start(options, error)) {
    std::fprintf(stderr, "bench_desktop: cannot start Xvfb: %s\n", error.c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (what == "startup" || what == "all") RunStartup(server, runs);
  if (what == "drag" || what == "all") RunDrag(server, events);
  if (what == "idle" || what == "all") RunIdle(server, seconds);
  if (what == "click" || what == "all") RunClick(server, std::min(runs, 5));
  return 0;
}
