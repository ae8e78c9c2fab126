// The desktop window itself, in a private X server: the zoom lowered to fit the display,
// the keys the window keeps for itself, a window that the window manager maximises as it
// opens, full screen with a window manager and without one, the window's class, drawing
// without GL with black margins when resized, and the end of the game when its display goes
// away.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_session.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "xwd.h"

namespace e2e {
namespace {

class DesktopWindow : public DesktopSession {};

// The pixels around the screen, as the device lays it out in the window, that are not black.
int MarginPixelsNotBlack(const Image& image) {
  const handheld::desktop::ScreenLayout layout = handheld::desktop::LayoutFor(image.width, image.height);
  int notBlack = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const bool margin =
          x < layout.x || y < layout.y || x >= layout.x + 240 * layout.zoom || y >= layout.y + 320 * layout.zoom;
      if (margin && image.At(x, y) != kBlack) ++notBlack;
    }
  return notBlack;
}

// The server is 800 x 700: zoom 3 (720 x 960) does not fit, zoom 2 does. The window keeps
// F12, Ctrl+M and Ctrl+Q for itself; the game sees no key (the letters alone, or with Shift,
// do nothing either), and F12 saves the screen as it stands. F11 has tests of its own
// (FullScreen, below).
TEST_F(DesktopWindow, TheWindowFitsTheDisplayAndKeepsItsKeys) {
  const std::string shots = folder_.path() + "/shots";
  std::filesystem::create_directories(shots);
  ASSERT_TRUE(StartGame(3, {"XDG_PICTURES_DIR=" + shots}));
  ASSERT_TRUE(FindWindow());
  std::optional<Screen> dealt = WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; });
  ASSERT_TRUE(dealt) << "no dealt board appeared";
  EXPECT_EQ(layout_.zoom, 2) << "the window did not open at the largest zoom that fits";
  EXPECT_TRUE(LogShows("tessarine: zoom 3 does not fit the display's usable area of 800 x 700; zoom 2 does\n"))
      << ReadText(gameLog_);

  // F12 twice: the second shot, most often in the same second, gets a name of its own. Each
  // is written beside its name and renamed into place, so the folder is read once the game
  // has said it saved both: it holds the two, and nothing of their writing.
  ASSERT_EQ(Keys({"q", "m", "shift+ctrl+q", "Return", "F12", "F12"}), 0);
  const std::string savedAs = "tessarine: saved the screen as ";
  ASSERT_TRUE(LogShows(savedAs, 2)) << ReadText(gameLog_);
  std::vector<std::string> saved;  // as the game named them, the first first
  std::istringstream log(ReadText(gameLog_));
  for (std::string line; std::getline(log, line);)
    if (line.rfind(savedAs, 0) == 0) saved.push_back(line.substr(savedAs.size()));
  ASSERT_EQ(saved.size(), 2u);
  std::vector<std::string> inFolder;
  for (const auto& entry : std::filesystem::directory_iterator(shots)) inFolder.push_back(entry.path().string());
  std::sort(inFolder.begin(), inFolder.end());
  std::vector<std::string> named = saved;
  std::sort(named.begin(), named.end());
  EXPECT_EQ(inFolder, named);
  EXPECT_EQ(std::filesystem::path(saved[0]).filename().string().size(),
            std::string("tessarine-YYYYMMDD-HHMMSS.png").size())
      << saved[0];
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  EXPECT_TRUE(handheld::ReadPngFile(saved[1], width, height, pixels)) << saved[1];
  ASSERT_TRUE(handheld::ReadPngFile(saved[0], width, height, pixels)) << saved[0];
  ASSERT_EQ(width, 240);
  ASSERT_EQ(height, 320);
  std::optional<Screen> now = Shot();
  ASSERT_TRUE(now) << "the window is gone";
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), now->pixels.begin())) << "the saved screen is not the window's";
  EXPECT_EQ(Differences(*now, 0, 0, *dealt, 0, 0, 240, 320), 0) << "a key changed the game";

  // Started muted: Ctrl+M turns the sound on, and off again.
  ASSERT_EQ(Keys({"ctrl+m", "ctrl+m"}), 0);
  EXPECT_TRUE(LogShows("tessarine: sound off\n")) << ReadText(gameLog_);

  // A chord that the game takes late counts as it was pressed. While the game is held (as a
  // loaded machine holds it), Ctrl goes down, the pointer comes into the window, M is pressed
  // and both keys are let go. The pointer's coming in makes SDL read the keyboard again when
  // it gets to that event, after the chord: it finds Ctrl up, although M was pressed with it.
  ASSERT_EQ(Xdotool({{"mousemove", "0", "0"}}), 0);  // outside the window, which is centred
  ASSERT_EQ(kill(game_.pid(), SIGSTOP), 0);
  const int late =
      Xdotool({{"keydown", "ctrl"}, {"mousemove", "--window", window_, "5", "5"}, {"key", "m"}, {"keyup", "ctrl"}});
  ASSERT_EQ(kill(game_.pid(), SIGCONT), 0);
  ASSERT_EQ(late, 0);
  EXPECT_TRUE(LogShows("tessarine: sound on\n", 2)) << ReadText(gameLog_);

  // Ctrl+Q is the close request: the game runs its exit screen, and a second one leaves it.
  ASSERT_EQ(Keys({"ctrl+q"}), 0);
  EXPECT_TRUE(WaitForScreen([&](const Screen& s) {
    return Differences(s, 0, 0, *dealt, 0, 0, 240, kNavBarHeight) > 0;
  })) << "Ctrl+Q did not bring up the exit screen";
  // The second request is sent again each second until the game has ended, within a
  // deadline that a loaded machine's slow unwinding stays inside.
  int code = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenTimeoutMs);
  while (!game_.Wait(1000, code) && std::chrono::steady_clock::now() < deadline) Keys({"ctrl+q"});
  ASSERT_FALSE(game_.Running()) << "the game is still running after two close requests";
  EXPECT_EQ(code, 0);
}

// A desktop session that may have a window manager on its server.
class WindowManagerSession : public DesktopSession {
 protected:
  void TearDown() override {
    game_.Stop();
    windowManager_.Stop();
    DesktopSession::TearDown();
  }

  // openbox on the server, once it serves clients, with the settings of `config` (an rc.xml)
  // or its own. Its home is the test's, so that it reads and writes no settings of the
  // machine's.
  //
  // openbox announces itself on the root window (_NET_SUPPORTING_WM_CHECK) early in its
  // start-up, before it has looked at the windows already there and entered its event loop.
  // A window mapped in between can be stranded: openbox reads the map request into a queue of
  // its own while it starts, and its loop then waits for the connection, never looking at that
  // queue, while the game waits for its window to be mapped. So the game starts only once
  // openbox has run its --startup command, which it does just before it enters the loop.
  bool StartWindowManager(const std::string& config = "") {
    const std::string openbox = testsupport::FindProgram("openbox");
    const std::string touch = testsupport::FindProgram("touch");
    if (openbox.empty() || touch.empty()) {
      ADD_FAILURE() << "needs openbox (tools/setup.sh test installs it)";
      return false;
    }
    std::vector<std::string> environment = Environment();
    environment.insert(environment.end(), {"HOME=" + folder_.path(), "XDG_CONFIG_HOME=", "XDG_CACHE_HOME="});
    const std::string running = folder_.path() + "/openbox-running";
    // openbox splits the command as a shell would, without running one.
    std::vector<std::string> argv{openbox, "--startup", "'" + touch + "' '" + running + "'"};
    if (!config.empty()) argv.insert(argv.end(), {"--config-file", config});
    if (!windowManager_.Start(argv, environment, folder_.path() + "/openbox.log")) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline && windowManager_.Running()) {
      if (access(running.c_str(), F_OK) == 0) return true;
      testsupport::SleepMs(20);
    }
    ADD_FAILURE() << "openbox did not start: " << ReadText(folder_.path() + "/openbox.log");
    return false;
  }

  // Waits for the window to be width x height and to show `screen` whole, centred on black.
  bool ShowsWhole(const Screen& screen, int width, int height, std::string& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline && game_.Running()) {
      std::optional<Image> image = WindowImage();
      std::optional<Screen> shown = Shot();
      if (image && shown) {
        const int wrong = Differences(*shown, 0, 0, screen, 0, 0, 240, 320);
        const int margins = MarginPixelsNotBlack(*image);
        seen = std::to_string(image->width) + " x " + std::to_string(image->height) + ", " + std::to_string(wrong) +
               " screen pixels wrong, " + std::to_string(margins) + " margin pixels not black";
        if (image->width == width && image->height == height && wrong == 0 && margins == 0) return true;
      }
      testsupport::SleepMs(100);
    }
    return false;
  }

  const std::string xprop_ = testsupport::FindProgram("xprop");
  testsupport::ChildProcess windowManager_;
};

// A window manager that gives the window another size as it maps it (here openbox, told to
// maximise it): the game's first drawing is for the size the window was given, the board
// whole in its middle, on black.
class UnderOpenbox : public WindowManagerSession {};

TEST_F(UnderOpenbox, AWindowMaximisedAsItOpensShowsTheBoardWholeInItsMiddle) {
  const std::string config = folder_.path() + "/rc.xml";
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
                           "<applications><application class=\"" TESS_APP_ID
                           "\"><maximized>yes</maximized>"
                           "</application></applications></openbox_config>\n";
  ASSERT_TRUE(StartWindowManager(config));
  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(FindWindow());
  // Read through the layout of the window's size: a drawing for the size the game asked for
  // would show no board there.
  std::optional<Screen> board = WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; });
  if (!board) Keep("maximised");
  ASSERT_TRUE(board) << "no dealt board appeared in the middle of the maximised window";
  std::string seen;
  std::optional<Image> image = WindowImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 800) << "the window was not maximised";
  EXPECT_TRUE(ShowsWhole(*board, image->width, image->height, seen)) << seen;
}

// F11 on and off, on a bare X server, which grants no full screen (the window keeps its size),
// and under a window manager, which does (the window covers the display, then gets its
// earlier size back). Either way the screen is drawn for the window as it really is: whole,
// centred on black. Ctrl+M after each F11 marks in the game's output that the key was taken.
// The window's class is the desktop entry's id, so that task bars put it with its launcher.
class FullScreen : public WindowManagerSession, public ::testing::WithParamInterface<bool> {};

TEST_P(FullScreen, F11DrawsForTheWindowsRealSizeAndGivesItsSizeBack) {
  const bool windowManager = GetParam();
  if (windowManager) {
    ASSERT_TRUE(StartWindowManager());
  }
  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(FindWindow());
  std::optional<Screen> board = WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; });
  ASSERT_TRUE(board) << "no dealt board appeared";

  std::string said;
  ASSERT_FALSE(xprop_.empty()) << "needs xprop (tools/setup.sh test installs it)";
  ASSERT_EQ(testsupport::RunTool({xprop_, "-id", window_, "WM_CLASS"}, Environment(), kToolTimeoutMs, &said), 0);
  EXPECT_EQ(said, "WM_CLASS(STRING) = \"" TESS_APP_ID "\", \"" TESS_APP_ID "\"\n");
  const std::string entry = ReadText(std::string(TESS_SOURCE_DIR) + "/res/" TESS_APP_ID ".desktop");
  EXPECT_NE(entry.find("\nStartupWMClass=" TESS_APP_ID "\n"), std::string::npos) << entry;

  std::optional<Image> windowed = WindowImage();
  ASSERT_TRUE(windowed);
  ASSERT_EQ(windowed->width, 240 * kZoom);
  ASSERT_EQ(windowed->height, 320 * kZoom);
  struct Step {
    const char* name;
    const char* marker;  // what Ctrl+M after F11 prints
    int width, height;
  };
  const Step steps[] = {
      {"F11 on", "tessarine: sound on", windowManager ? 800 : windowed->width, windowManager ? 700 : windowed->height},
      {"F11 off", "tessarine: sound off", windowed->width, windowed->height},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_EQ(Keys({"F11", "ctrl+m"}), 0);
    ASSERT_TRUE(LogShows(step.marker)) << ReadText(gameLog_);
    testsupport::SleepMs(300);  // time for a wrong drawing to reach the window
    std::string seen;
    const bool whole = ShowsWhole(*board, step.width, step.height, seen);
    if (!whole) Keep(std::string("fullscreen-") + (windowManager ? "wm-" : "bare-") + step.name);
    EXPECT_TRUE(whole) << "expected " << step.width << " x " << step.height << " with the screen whole; the window is "
                       << seen;
  }
}

INSTANTIATE_TEST_SUITE_P(Desktop, FullScreen, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& underOpenbox) {
                           return underOpenbox.param ? "UnderOpenbox" : "OnABareXServer";
                         });

// The display goes away under the game: its window destroyed by another client, or the X
// server gone. The game says so in one line of its own and exits with 1.
class DisplayGoes : public DesktopSession {
 protected:
  void Check(const std::function<void()>& takeItAway) {
    ASSERT_TRUE(StartGame());
    ASSERT_TRUE(FindWindow());
    ASSERT_TRUE(WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; })) << "no dealt board appeared";
    takeItAway();
    int code = -1;
    ASSERT_TRUE(game_.Wait(kScreenTimeoutMs, code)) << "the game is still running";
    EXPECT_EQ(code, 1);
    EXPECT_EQ(ReadText(gameLog_), "tessarine: the display closed\n");
  }
};

TEST_F(DisplayGoes, TheWindowDestroyedByAnotherClient) {
  Check([&] { ASSERT_EQ(Xdotool({{"windowclose", window_}}), 0); });
}

TEST_F(DisplayGoes, TheXServerEnds) {
  Check([&] { server_.Stop(); });
}

// The libraries a process has mapped, one path a line, from the kernel.
std::vector<std::string> MappedLibraries(pid_t pid) {
  std::vector<std::string> paths;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (paths.empty() || paths.back() != path) paths.push_back(path);
  }
  return paths;
}

// The names of GL and of the software rasterisers that a GL context would bring.
bool IsGlLibrary(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  for (const char* gl :
       {"libGL.", "libGLX", "libEGL", "libOpenGL", "libgallium", "libLLVM", "swrast_dri", "_dri.so", "libglapi"})
    if (name.find(gl) != std::string::npos) return true;
  return false;
}

// The window draws through its own surface: with the board shown, no GL library is mapped
// (SDL is, so the check looks at a real desktop run). After a resize the screen is shown
// again, whole, in the middle of black margins.
TEST_F(DesktopWindow, TheWindowDrawsWithoutGlAndKeepsItsMarginsWhenResized) {
  ASSERT_TRUE(StartGame()) << "cannot start " << kExecutable;
  ASSERT_TRUE(FindWindow());
  std::optional<Screen> board = WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; });
  ASSERT_TRUE(board) << "no dealt board with one blank cell appeared";

  const std::vector<std::string> mapped = MappedLibraries(game_.pid());
  bool sdl = false;
  for (const std::string& path : mapped) {
    EXPECT_FALSE(IsGlLibrary(path)) << path << " is mapped";
    if (path.find("libSDL2") != std::string::npos) sdl = true;
  }
  EXPECT_TRUE(sdl) << "SDL is not mapped: this is not a desktop run";

  // Wider than the zoomed screen and higher: margins on every side.
  ASSERT_EQ(Xdotool({{"windowsize", "--sync", window_, "600", "660"}}), 0);
  std::optional<Screen> resized = WaitForScreen([&](const Screen& s) {
    return layout_.x > 0 && layout_.y > 0 && Differences(s, 0, 0, *board, 0, 0, 240, 320) == 0;
  });
  if (!resized) Keep("resized");
  ASSERT_TRUE(resized) << "the resized window does not show the same screen (layout " << layout_.x << ", " << layout_.y
                       << ", zoom " << layout_.zoom << ")";
  const std::optional<Image> window = WindowImage();
  ASSERT_TRUE(window) << "the window cannot be read";
  EXPECT_EQ(MarginPixelsNotBlack(*window), 0) << "in " << window->width << " x " << window->height;
}

}  // namespace
}  // namespace e2e
