// A stop asked for while the first picture decodes, on the headless and the desktop
// device. tessarine-slow-reads is the shipped program with every file read slowed down (a
// test seam), so that its only picture takes many seconds to decode; once it says it has
// begun reading, it gets SIGTERM, SIGINT, SIGHUP or two SIGINTs, or loses its display. It
// must end long before the decode could have, as it ends when nothing decodes: by the
// signal, having said nothing, or with "tessarine: the display closed" and exit code 1.
// (The latencies themselves, some tens of milliseconds, are measured outside the suite: a
// loaded machine stretches them, never to seconds.)
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_session.h"
#include "encoders.h"
#include "support/process.h"

namespace {

using e2e::ReadText;
using testsupport::ChildProcess;
using testsupport::TempFolder;

const std::string kProgram = std::string(TESS_BINARY_DIR) + "/tessarine-slow-reads";
constexpr char kReading[] = "tessarine-slow-reads: reading\n";
// The decode without a stop takes at least this long (its reads alone do); a stop must end
// the run within a small part of it.
constexpr int kDecodeMs = 12000;
constexpr int kStopWithinMs = 3000;
constexpr int kStartTimeoutMs = 20000;

// A device root with one picture of about a megabyte in its Pictures folder, and the read
// delay that makes its decode take kDecodeMs: the Picture reads it a kilobyte at a time.
struct SlowPicture {
  TempFolder folder{"stop"};
  std::string root;
  long delayUs = 0;

  SlowPicture() {
    root = folder.path() + "/root";
    std::filesystem::create_directories(root + "/Pictures");
    encoders::JpegRecipe recipe;
    recipe.width = 2000;
    recipe.height = 1500;
    recipe.pixels = encoders::PhotoLike(recipe.width, recipe.height);
    const encoders::Bytes jpeg = encoders::EncodeJpeg(recipe);
    std::ofstream(root + "/Pictures/large.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    delayUs = long(kDecodeMs) * 1000 / long(jpeg.size() / 1024 + 1);
  }
};

// Starts the program, waits until it reads the picture, then does `stop`; the exit code,
// how long after `stop` the program ended, and what it said besides its own reading line.
struct StopOutcome {
  bool started = false;
  bool ended = false;
  int exitCode = -1;
  long msAfterStop = -1;
  std::string said;
};

StopOutcome StopWhileDecoding(ChildProcess& game, const std::vector<std::string>& argv,
                              std::vector<std::string> environment, const std::string& log,
                              const std::function<void()>& stop) {
  StopOutcome outcome;
  // The log of an earlier run would say "reading" until the new process has opened it.
  std::error_code ignored;
  std::filesystem::remove(log, ignored);
  if (!game.Start(argv, environment, log)) return outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (ReadText(log).find(kReading) == std::string::npos && game.Running() &&
         std::chrono::steady_clock::now() < deadline)
    testsupport::SleepMs(10);
  if (ReadText(log).find(kReading) == std::string::npos || !game.Running()) return outcome;
  outcome.started = true;
  testsupport::SleepMs(200);  // well inside the decode
  const auto stopped = std::chrono::steady_clock::now();
  stop();
  outcome.ended = game.Wait(kDecodeMs, outcome.exitCode);
  outcome.msAfterStop =
      long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped).count());
  outcome.said = ReadText(log);
  outcome.said.erase(0, outcome.said.find(kReading) + sizeof kReading - 1);
  return outcome;
}

void Signal(ChildProcess& game, const std::vector<int>& signals) {
  for (size_t i = 0; i < signals.size(); ++i) {
    if (i > 0) testsupport::SleepMs(100);
    kill(game.pid(), signals[i]);
  }
}

struct SignalCase {
  const char* name;
  std::vector<int> signals;
};

const std::vector<SignalCase> kSignalCases = {
    {"SIGTERM", {SIGTERM}},
    {"SIGINT", {SIGINT}},
    {"SIGHUP", {SIGHUP}},
    {"two SIGINTs", {SIGINT, SIGINT}},
};

// Each ends the run as the signal would have ended it, once every loop has ended.
void ExpectEndedBy(const StopOutcome& outcome, int sig, const std::string& what) {
  ASSERT_TRUE(outcome.started) << what << ": the program did not start reading its picture";
  ASSERT_TRUE(outcome.ended) << what << ": still running after the decode's own time";
  EXPECT_EQ(outcome.exitCode, 128 + sig) << what;
  EXPECT_LT(outcome.msAfterStop, kStopWithinMs) << what << ": the stop waited for the decode";
  EXPECT_EQ(outcome.said, "") << what;
  std::printf("%s: ended %ld ms after the stop\n", what.c_str(), outcome.msAfterStop);
}

TEST(StopWhileDecoding, EachStopSignalEndsAHeadlessRunAtOnce) {
  SlowPicture picture;
  for (const SignalCase& c : kSignalCases) {
    ChildProcess game;
    const StopOutcome outcome =
        StopWhileDecoding(game, {kProgram, "--headless", "--root", picture.root, "--module", "\\Tessarine.exe"},
                          {"TESS_READ_DELAY_US=" + std::to_string(picture.delayUs)},
                          picture.folder.path() + "/game.log", [&] { Signal(game, c.signals); });
    ExpectEndedBy(outcome, c.signals.back(), c.name);
  }
}

// A read that blocks (a hung network share) keeps the first Ctrl+C from taking effect until
// it returns; the second ends the process there and then.
TEST(StopWhileDecoding, ASecondSigintEndsTheProcessInTheMiddleOfABlockedRead) {
  SlowPicture picture;
  ChildProcess game;
  const StopOutcome outcome = StopWhileDecoding(
      game, {kProgram, "--headless", "--root", picture.root, "--module", "\\Tessarine.exe"},
      {"TESS_READ_DELAY_US=" + std::to_string(kDecodeMs * 1000)}, picture.folder.path() + "/game.log", [&] {
        Signal(game, {SIGINT, SIGINT});
      });
  ExpectEndedBy(outcome, SIGINT, "a second SIGINT in a blocked read");
}

class DesktopStop : public ::testing::Test {
 protected:
  void SetUp() override {
    xdotool_ = testsupport::FindProgram("xdotool");
    if (testsupport::FindProgram("Xvfb").empty() || xdotool_.empty())
      GTEST_SKIP() << "needs Xvfb and xdotool (tools/setup.sh installs them)";
    e2e::XServer::Options options;
    options.logFile = picture_.folder.path() + "/xvfb.log";
    std::string error;
    ASSERT_TRUE(server_.Start(options, error)) << error;
    display_ = server_.display();
  }

  StopOutcome Run(const std::function<void(ChildProcess&)>& stop) {
    game_.Stop();
    // As the other desktop tests run it: no leak check at exit in a sanitizer build, where
    // the libraries under SDL keep what they allocated.
    const char* asan = std::getenv("ASAN_OPTIONS");
    return StopWhileDecoding(
        game_, {kProgram, "--zoom", "1", "--mute", "--root", picture_.root, "--module", "\\Tessarine.exe"},
        {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11",
         "WAYLAND_DISPLAY=", "XAUTHORITY=", "TESS_READ_DELAY_US=" + std::to_string(picture_.delayUs),
         std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0"},
        picture_.folder.path() + "/game.log", [&] { stop(game_); });
  }

  SlowPicture picture_;
  e2e::XServer server_;
  ChildProcess game_;
  std::string xdotool_, display_;
};

TEST_F(DesktopStop, EachStopSignalEndsTheGameAtOnce) {
  for (const SignalCase& c : kSignalCases) {
    const StopOutcome outcome = Run([&](ChildProcess& game) { Signal(game, c.signals); });
    ExpectEndedBy(outcome, c.signals.back(), c.name);
  }
}

// The display goes while the game decodes: it says so and exits with 1, as it does when it
// waits.
TEST_F(DesktopStop, TheDisplayGoingAwayEndsTheGameAtOnce) {
  const std::vector<std::pair<const char*, std::function<void(ChildProcess&)>>> losses = {
      {"the window destroyed by another client",
       [&](ChildProcess&) {
         // Should xdotool close nothing, the test says so rather than report a game that went
         // on.
         EXPECT_EQ(testsupport::RunTool({xdotool_, "search", "--sync", "--name", "^Tessarine$", "windowclose"},
                                        {"DISPLAY=" + display_}, kStartTimeoutMs),
                   0);
       }},
      {"the X server gone", [&](ChildProcess&) { server_.Stop(); }},
  };
  for (const auto& [what, takeItAway] : losses) {
    const StopOutcome outcome = Run(takeItAway);
    ASSERT_TRUE(outcome.started) << what;
    ASSERT_TRUE(outcome.ended) << what << ": still running after the decode's own time";
    EXPECT_EQ(outcome.exitCode, 1) << what;
    EXPECT_LT(outcome.msAfterStop, kStopWithinMs) << what;
    EXPECT_EQ(outcome.said, "tessarine: the display closed\n") << what;
    std::printf("%s: ended %ld ms after\n", what, outcome.msAfterStop);
  }
}

}  // namespace
