// The real executable on the desktop device, in a virtual X server, played with the mouse
// through xdotool: a tile next to the blank is dragged into it, the screenshots must show
// the tile in the blank's old cell and the move count in the navigation bar, and the game
// must leave through its own Game menu and exit screen with exit code 0. Beside it, the
// window's own keys and zoom rule, and the end of the game when its display goes away.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/resources.h"
#include "board/ecran.h"
#include "device/desktop/audio_rules.h"
#include "device/desktop/layout.h"
#include "device/options.h"
#include "encoders.h"
#include "files/mapping.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"
#include "newgame/directory_view.h"
#include "newgame/newgame.h"
#include "newgame/select_picture.h"
#include "process.h"
#include "support/pictures.h"
#include "user/wm.h"
#include "xwd.h"

namespace {

using e2e::ChildProcess;
using e2e::Image;
using e2e::RunTool;
using e2e::TempFolder;

constexpr int kZoom = 2;
constexpr int kNavBarHeight = SHELL_NAVBAR_HEIGHT;  // the board starts below it
constexpr int kMenuBarTop = 294;
constexpr int kToolTimeoutMs = 10000;
constexpr int kScreenTimeoutMs = 20000;  // ctest runs the suite in parallel: be patient
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
const std::string kExecutable = std::string(TESS_BINARY_DIR) + "/tessarine";
const std::string kPictures = std::string(TESS_BINARY_DIR) + "/Pictures";
const std::string kShotsFolder = std::string(TESS_BINARY_DIR) + "/e2e-shots";
// A user with no removable media folder, so that the device has no Storage Card.
constexpr char kNoMediaUser[] = "tessarine-e2e-nobody";

// The handheld's 240 x 320 screen as the window shows it.
struct Screen {
  std::array<COLORREF, 240 * 320> pixels{};
  COLORREF At(int x, int y) const { return pixels[size_t(y) * 240 + size_t(x)]; }
};

int CellLeft(int cell) { return (cell % kColumns) * kCellWidth; }
int CellTop(int cell) { return kNavBarHeight + (cell / kColumns) * kCellHeight; }

bool CellIsBlack(const Screen& s, int cell) {
  for (int y = 0; y < kCellHeight; ++y)
    for (int x = 0; x < kCellWidth; ++x)
      if (s.At(CellLeft(cell) + x, CellTop(cell) + y) != kBlack) return false;
  return true;
}

// The cells shown entirely black: the blank alone, on a dealt board (every tile has a
// tinted edge, so no tile is all black).
std::vector<int> BlackCells(const Screen& s) {
  std::vector<int> cells;
  for (int c = 0; c < kCellCount; ++c)
    if (CellIsBlack(s, c)) cells.push_back(c);
  return cells;
}

// How many pixels of the w x h block at (x, y) in a differ from the block at (x2, y2) in b.
int Differences(const Screen& a, int x, int y, const Screen& b, int x2, int y2, int w, int h) {
  int n = 0;
  for (int dy = 0; dy < h; ++dy)
    for (int dx = 0; dx < w; ++dx)
      if (a.At(x + dx, y + dy) != b.At(x2 + dx, y2 + dy)) ++n;
  return n;
}

int CellDifferences(const Screen& a, int cellA, const Screen& b, int cellB) {
  return Differences(a, CellLeft(cellA), CellTop(cellA), b, CellLeft(cellB), CellTop(cellB), kCellWidth, kCellHeight);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the navigation bar shows before the first move and after it, from the same game run
// in this process on the headless device.
struct NavBars {
  Screen before;
  Screen after;
};

NavBars HeadlessNavBars() {
  NavBars bars;
  auto keep = [](Screen& into) {
    for (int y = 0; y < kNavBarHeight; ++y)
      for (int x = 0; x < 240; ++x) into.pixels[size_t(y) * 240 + size_t(x)] = handheld::ScreenPixel(x, y);
  };
  TempFolder root("e2e");
  *GetApp() = App{};
  // Every draw 0 deals the solved board: tile 14 slides right into the blank.
  handheld::testing::ForceRandValue(0);
  const int x = CellLeft(14) + 30, y = CellTop(14) + 33;
  handheld::HeadlessScript script;
  script.Call([&] { keep(bars.before); }).Drag(x, y, x + 50, y, 5).Release(x + 50, y).Call([&] { keep(bars.after); });
  handheld::HeadlessOptions options;
  options.rootDir = root.path();
  handheld::RunHeadless(WinMain, TessarineResources(), options, script.Actions());
  handheld::testing::ClearForcedRand();
  *GetApp() = App{};
  return bars;
}

class DesktopGame : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = e2e::FindProgram("Xvfb");
    xdotool_ = e2e::FindProgram("xdotool");
    xwd_ = e2e::FindProgram("xwd");
    if (xvfb_.empty() || xdotool_.empty() || xwd_.empty())
      GTEST_SKIP() << "needs Xvfb, xdotool and xwd (tools/setup.sh installs them)";
    ASSERT_EQ(access(kExecutable.c_str(), X_OK), 0) << kExecutable << " is not built";
    std::filesystem::create_directories(kShotsFolder);
    ASSERT_TRUE(StartServer());
  }

  void TearDown() override {
    if (::testing::Test::HasFailure() && !gameLog_.empty())
      std::fprintf(stderr, "The game's output:\n%s\n", ReadText(gameLog_).c_str());
    game_.Stop();
    server_.Stop();
  }

  // The X server picks a free display itself and writes its number once it accepts
  // connections.
  bool StartServer() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return false;
    const bool started =
        server_.Start({xvfb_, "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", "800x700x24"}, {},
                      folder_.path() + "/xvfb.log", ready[1]);
    close(ready[1]);
    std::string number;
    if (started) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenTimeoutMs);
      while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{ready[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c[16];
        const ssize_t n = read(ready[0], c, sizeof c);
        if (n <= 0) break;
        number.append(c, size_t(n));
      }
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
      ADD_FAILURE() << "the X server did not start: " << ReadText(folder_.path() + "/xvfb.log");
      return false;
    }
    display_.assign(1, ':').append(number, 0, number.find('\n'));  // not ":" + ...: GCC 12 -Wrestrict
    return true;
  }

  std::vector<std::string> Environment() const {
    // In a sanitizer build the game keeps its memory checks but not the leak check at
    // exit: the system libraries under SDL (D-Bus, the X and GL client libraries, some
    // loaded and unloaded again) keep allocations for the life of the process, which the
    // leak checker reports with no module left to suppress them by. The game's own
    // objects are counted by the in-process suites instead.
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {"DISPLAY=" + display_,   "SDL_VIDEODRIVER=x11",
            "SDL_AUDIODRIVER=dummy", "WAYLAND_DISPLAY=",
            "XAUTHORITY=",           std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0"};
  }

  // The game on the desktop device with its own tree of folders, a player's home folder
  // as given.
  bool StartDesktopTree(const std::string& home) {
    gameLog_ = folder_.path() + "/game.log";
    std::vector<std::string> environment = Environment();
    environment.insert(environment.end(), {"HOME=" + home, "XDG_DATA_HOME=", "USER=" + std::string(kNoMediaUser)});
    return game_.Start({kExecutable, "--zoom", std::to_string(kZoom), "--mute"}, environment, gameLog_);
  }

  // The game on the desktop device, its device root a copy of the build's picture folder;
  // `environment` comes before (and so overrides) the fixture's own.
  bool StartGame(int zoom = kZoom, const std::vector<std::string>& environment = {}, bool mute = true) {
    const std::string root = folder_.path() + "/root";
    std::error_code error;
    std::filesystem::create_directories(root, error);
    std::filesystem::copy(kPictures, root + "/Pictures", std::filesystem::copy_options::recursive, error);
    if (error) {
      ADD_FAILURE() << "cannot copy " << kPictures << ": " << error.message();
      return false;
    }
    gameLog_ = folder_.path() + "/game.log";
    std::vector<std::string> all = environment;
    const std::vector<std::string> own = Environment();
    all.insert(all.end(), own.begin(), own.end());
    std::vector<std::string> argv{kExecutable, "--zoom",   std::to_string(zoom), "--root",
                                  root,        "--module", "\\Tessarine.exe"};
    if (mute) argv.push_back("--mute");
    return game_.Start(argv, all, gameLog_);
  }

  // Waits for the game's output to hold `text`.
  bool LogShows(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (ReadText(gameLog_).find(text) != std::string::npos) return true;
      e2e::SleepMs(50);
    }
    return false;
  }

  // Keys pressed as a keyboard would (the window under the pointer has the focus).
  int Keys(const std::vector<std::string>& keys) {
    std::vector<std::vector<std::string>> commands{{"mousemove", "--window", window_, "5", "5"}};
    for (const std::string& key : keys) commands.push_back({"key", key});
    return Xdotool(commands);
  }

  bool FindWindow() {
    std::string out;
    const int code =
        RunTool({xdotool_, "search", "--sync", "--name", "^Tessarine$"}, Environment(), kScreenTimeoutMs, &out);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) window_ = line;
    if (code != 0 || window_.empty()) {
      ADD_FAILURE() << "no window named Tessarine (xdotool: " << code << ", " << out << ")";
      return false;
    }
    return true;
  }

  // The screen as the window shows it now, read through the device's own layout of the
  // window. Empty when the window cannot be read (it is gone, or not yet mapped).
  std::optional<Screen> Shot(const std::string& keepAs = "") {
    const std::string file = folder_.path() + "/shot.xwd";
    if (RunTool({xwd_, "-silent", "-id", window_, "-out", file}, Environment(), kToolTimeoutMs) != 0) return {};
    const std::string text = ReadText(file);
    Image image;
    std::string error;
    if (!e2e::ParseXwd(std::vector<uint8_t>(text.begin(), text.end()), image, error)) {
      ADD_FAILURE() << "bad screenshot: " << error;
      return {};
    }
    if (!keepAs.empty()) e2e::SavePpm(image, kShotsFolder + "/" + keepAs + ".ppm");
    const handheld::desktop::ScreenLayout layout = handheld::desktop::LayoutFor(image.width, image.height);
    if (layout.x < 0 || layout.y < 0) return {};
    layout_ = layout;
    Screen s;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 240; ++x)
        s.pixels[size_t(y) * 240 + size_t(x)] = image.At(layout.x + x * layout.zoom, layout.y + y * layout.zoom);
    return s;
  }

  // Screenshots until `ready` holds, within the timeout.
  std::optional<Screen> WaitForScreen(const std::function<bool(const Screen&)>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!game_.Running()) return {};
      std::optional<Screen> s = Shot();
      if (s && ready(*s)) return s;
      e2e::SleepMs(100);
    }
    return {};
  }

  // A screen point as a point in the window, in the middle of its zoomed pixel, as the
  // last screenshot laid the window out.
  std::vector<std::string> MoveTo(int x, int y) const {
    return {"mousemove", "--window", window_, std::to_string(layout_.x + x * layout_.zoom + layout_.zoom / 2),
            std::to_string(layout_.y + y * layout_.zoom + layout_.zoom / 2)};
  }

  int Xdotool(const std::vector<std::vector<std::string>>& commands) {
    std::vector<std::string> argv{xdotool_};
    for (const auto& c : commands) argv.insert(argv.end(), c.begin(), c.end());
    return RunTool(argv, Environment(), kToolTimeoutMs);
  }

  // Press at (x1, y1), move to (x2, y2) in steps, release there.
  int DragMouse(int x1, int y1, int x2, int y2, int steps) {
    std::vector<std::vector<std::string>> commands{MoveTo(x1, y1), {"mousedown", "1"}, {"sleep", "0.1"}};
    for (int i = 1; i <= steps; ++i) {
      commands.push_back(MoveTo(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps));
      commands.push_back({"sleep", "0.03"});
    }
    commands.push_back({"mouseup", "1"});
    return Xdotool(commands);
  }

  int Click(int x, int y) { return Xdotool({MoveTo(x, y), {"mousedown", "1"}, {"sleep", "0.05"}, {"mouseup", "1"}}); }

  void Keep(const std::string& name) { Shot(name); }

  TempFolder folder_{"e2e"};
  ChildProcess server_;
  ChildProcess game_;
  std::string xvfb_, xdotool_, xwd_;
  std::string display_;
  std::string window_;
  std::string gameLog_;
  handheld::desktop::ScreenLayout layout_{kZoom, 0, 0};
};

TEST_F(DesktopGame, ADraggedTileMovesIntoTheBlankAndTheBarCountsIt) {
  const NavBars expected = HeadlessNavBars();
  ASSERT_TRUE(StartGame()) << "cannot start " << kExecutable;
  ASSERT_TRUE(FindWindow());

  // The first paint: a dealt board with one blank, and the title in the bar.
  std::optional<Screen> before = WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; });
  if (!before) Keep("first-paint");
  ASSERT_TRUE(before) << "no dealt board with one blank cell appeared";
  Keep("before");
  EXPECT_EQ(Differences(*before, 0, 0, expected.before, 0, 0, 240, kNavBarHeight), 0)
      << "the bar does not show the title as the headless device draws it";

  // A neighbour of the blank slides into it, most of a cell's length.
  const int blank = BlackCells(*before)[0];
  const int tile = blank % kColumns < kColumns - 1 ? blank + 1 : blank - 1;
  const int fromX = CellLeft(tile) + kCellWidth / 2, fromY = CellTop(tile) + kCellHeight / 2;
  const int toX = fromX + (CellLeft(blank) - CellLeft(tile)) * 5 / 6;
  const int toY = fromY + (CellTop(blank) - CellTop(tile)) * 5 / 6;
  ASSERT_EQ(DragMouse(fromX, fromY, toX, toY, 10), 0) << "xdotool failed";

  std::optional<Screen> after = WaitForScreen([&](const Screen& s) {
    return CellIsBlack(s, tile) && !CellIsBlack(s, blank) &&
           Differences(s, 0, 0, expected.after, 0, 0, 240, kNavBarHeight) == 0;
  });
  Keep("after");
  if (!after) after = Shot();
  ASSERT_TRUE(after) << "the window is gone after the drag";
  EXPECT_EQ(BlackCells(*after), std::vector<int>{tile}) << "the blank is not where the tile was";
  EXPECT_EQ(CellDifferences(*after, blank, *before, tile), 0) << "the blank's old cell does not show the tile";
  for (int c = 0; c < kCellCount; ++c) {
    if (c != tile && c != blank) {
      EXPECT_EQ(CellDifferences(*after, c, *before, c), 0) << "cell " << c << " changed";
    }
  }
  EXPECT_GT(Differences(*after, 0, 0, *before, 0, 0, 240, kNavBarHeight), 0) << "the bar did not change";
  EXPECT_EQ(Differences(*after, 0, 0, expected.after, 0, 0, 240, kNavBarHeight), 0)
      << "the bar does not show \"1 moves\" as the headless device draws it";

  // Game, then its first entry, Exit: the popup rises from the menu bar, its margin white
  // inside a black frame.
  ASSERT_EQ(Click(20, kMenuBarTop + 13), 0);
  int popupTop = -1;
  std::optional<Screen> menu = WaitForScreen([&](const Screen& s) {
    int y = kMenuBarTop - 2;
    if (s.At(4, kMenuBarTop - 1) != kBlack) return false;
    while (y > kNavBarHeight && s.At(4, y) == kWhite) --y;
    if (s.At(4, y) != kBlack || y > kMenuBarTop - 40) return false;
    popupTop = y;
    return true;
  });
  if (!menu) Keep("menu");
  ASSERT_TRUE(menu) << "the Game menu did not open";
  ASSERT_EQ(Click(20, popupTop + 12), 0);

  // The exit screen comes up with an OK button in the bar; OK, or a second one if the first
  // came too early, ends the program. A loaded machine may take seconds to unwind the game,
  // so the rounds go on until a deadline, not for a fixed count.
  int code = -1;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenTimeoutMs);
  for (int attempt = 0; !ended && std::chrono::steady_clock::now() < deadline; ++attempt) {
    if (game_.Wait(1500, code)) {
      ended = true;
      break;
    }
    WaitForScreen([&](const Screen& s) { return Differences(s, 0, 0, *after, 0, 0, 240, kNavBarHeight) > 0; });
    if (attempt == 0) Keep("exit-screen");
    Click(219, 13);
    ended = game_.Wait(3000, code);
  }
  ASSERT_TRUE(ended) << "the game is still running after Exit and OK";
  EXPECT_EQ(code, 0);
}

// The server is 800 x 700: zoom 3 (720 x 960) does not fit, zoom 2 does. The window keeps
// F12, Ctrl+M and Ctrl+Q for itself; the game sees no key (the letters alone, or with Shift,
// do nothing either), and F12 saves the screen as it stands. F11 is left out: full screen
// is the window manager's to give, and this X server runs none.
TEST_F(DesktopGame, TheWindowFitsTheDisplayAndKeepsItsKeys) {
  const std::string shots = folder_.path() + "/shots";
  std::filesystem::create_directories(shots);
  ASSERT_TRUE(StartGame(3, {"XDG_PICTURES_DIR=" + shots}));
  ASSERT_TRUE(FindWindow());
  std::optional<Screen> dealt = WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; });
  ASSERT_TRUE(dealt) << "no dealt board appeared";
  EXPECT_EQ(layout_.zoom, 2) << "the window did not open at the largest zoom that fits";
  EXPECT_TRUE(LogShows("tessarine: zoom 3 does not fit the display's usable area of 800 x 700; zoom 2 does\n"))
      << ReadText(gameLog_);

  ASSERT_EQ(Keys({"q", "m", "shift+ctrl+q", "Return", "F12"}), 0);
  ASSERT_TRUE(LogShows("tessarine: saved the screen as " + shots + "/tessarine-")) << ReadText(gameLog_);
  std::vector<std::string> saved;
  for (const auto& entry : std::filesystem::directory_iterator(shots)) saved.push_back(entry.path().string());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(std::filesystem::path(saved[0]).filename().string().size(),
            std::string("tessarine-YYYYMMDD-HHMMSS.png").size())
      << saved[0];
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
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

// The display goes away under the game: its window destroyed by another client, or the X
// server gone. The game says so in one line of its own and exits with 1.
class DisplayGoes : public DesktopGame {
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
TEST_F(DesktopGame, TheWindowDrawsWithoutGlAndKeepsItsMarginsWhenResized) {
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
  const std::string file = folder_.path() + "/margins.xwd";
  ASSERT_EQ(RunTool({xwd_, "-silent", "-id", window_, "-out", file}, Environment(), kToolTimeoutMs), 0);
  const std::string text = ReadText(file);
  Image image;
  std::string error;
  ASSERT_TRUE(e2e::ParseXwd(std::vector<uint8_t>(text.begin(), text.end()), image, error)) << error;
  int notBlack = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const bool margin =
          x < layout_.x || y < layout_.y || x >= layout_.x + 240 * layout_.zoom || y >= layout_.y + 320 * layout_.zoom;
      if (margin && image.At(x, y) != kBlack) ++notBlack;
    }
  EXPECT_EQ(notBlack, 0) << "margin pixels that are not black in " << image.width << " x " << image.height;
}

// ---- The device's own tree, on the desktop -----------------------------------------------

// The picture in the player's home: sixteen colours, one a cell.
COLORREF HomeColour(int cell) { return RGB(250 - cell * 11, 20 + cell * 7, 200 - (cell % 4) * 40); }

void WriteHomePicture(const std::string& path) {
  std::vector<uint32_t> argb;
  for (int cell = 0; cell < kCellCount; ++cell) {
    const COLORREF c = HomeColour(cell);
    argb.push_back(0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c));
  }
  const encoders::Bytes png = encoders::EncodePng(kColumns, kCellCount / kColumns, argb);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
}

// A player's home folder: Pictures/a.png, a hidden .cache/ with a picture in it, and enough
// folders that the tree has to scroll to show Pictures.
void MakeHome(const std::string& home) {
  for (int i = 10; i < 18; ++i) std::filesystem::create_directories(home + "/folder " + std::to_string(i));
  std::filesystem::create_directories(home + "/Pictures");
  std::filesystem::create_directories(home + "/.cache");
  WriteHomePicture(home + "/Pictures/a.png");
  WriteHomePicture(home + "/.cache/hidden.png");
}

COLORREF CellCentre(const Screen& s, int cell) {
  return s.At(CellLeft(cell) + kCellWidth / 2, CellTop(cell) + kCellHeight / 2);
}

// One tap of the way through the menus and the tree, and the part of the screen that must
// then show what the headless device showed.
struct UiStep {
  std::string name;
  POINT tap{};
  int wheel = 0;  // not a tap but this many notches of the mouse wheel down, at the point
  std::vector<RECT> compare;
  Screen expected;
};

Screen HeadlessScreen() {
  Screen s;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x) s.pixels[size_t(y) * 240 + size_t(x)] = handheld::ScreenPixel(x, y);
  return s;
}

// What lies above the main window: the windows that the step brought up, and the bars.
std::vector<RECT> AboveTheMainWindow() {
  std::vector<RECT> rects;
  const RECT screen{0, 0, 240, 320};
  for (HWND t : handheld::user::TopLevelWindows()) {
    if (t == GetApp()->mainWindow) break;
    RECT r;
    if (!IsWindowVisible(t) || !GetWindowRect(t, &r) || !IntersectRect(&r, &r, &screen)) continue;
    rects.push_back(r);
  }
  return rects;
}

HWND TreeWindow() {
  SelectPicture* record = GetApp()->selectPicture;
  return record && record->directoryView ? record->directoryView->treeView : nullptr;
}

HTREEITEM TreeNext(UINT flag, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(TreeWindow(), TVM_GETNEXTITEM, flag, reinterpret_cast<LPARAM>(item)));
}

std::string TreeText(HTREEITEM item) {
  WCHAR buffer[MAX_PATH] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buffer;
  tv.cchTextMax = MAX_PATH;
  SendMessageW(TreeWindow(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  std::u16string text(buffer);
  return std::string(text.begin(), text.end());
}

HTREEITEM TreeItem(const std::vector<std::string>& path) {
  HTREEITEM item = nullptr;
  for (const std::string& name : path) {
    HTREEITEM c = TreeNext(TVGN_CHILD, item ? item : TVI_ROOT);
    while (c && TreeText(c) != name) c = TreeNext(TVGN_NEXT, c);
    if (!c) return nullptr;
    item = c;
  }
  return item;
}

std::vector<std::string> TreeChildren(const std::vector<std::string>& path) {
  std::vector<std::string> out;
  HTREEITEM item = TreeItem(path);
  for (HTREEITEM c = item ? TreeNext(TVGN_CHILD, item) : nullptr; c; c = TreeNext(TVGN_NEXT, c))
    out.push_back(TreeText(c));
  return out;
}

// A point of an item's row in screen pixels: its expand button, or its label.
POINT TreePoint(const std::vector<std::string>& path, bool button) {
  RECT rect{};
  HTREEITEM item = TreeItem(path);
  std::memcpy(&rect, &item, sizeof item);
  SendMessageW(TreeWindow(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
  POINT p{button ? rect.left - kTreeIconWidth - 3 - 9 : (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ClientToScreen(TreeWindow(), &p);
  return p;
}

void TapAt(POINT p) {
  handheld::user::DeliverStylus(handheld::user::StylusAction::Down, p.x, p.y);
  handheld::user::DeliverStylus(handheld::user::StylusAction::Up, p.x, p.y);
}

// The way from the dealt board to the chosen picture, taken first on the headless device
// in this process over the same device tree as the executable's: its taps, what it shows
// after each, and what the tree listed on the way.
struct HeadlessWay {
  std::vector<UiStep> steps;
  std::vector<std::string> root, home, pictures;
  std::string chosen;
  bool scrolled = false;
  bool dealt = false;
};

// The device tree that the executable makes for a player's home folder, here in this process.
void MountDesktopTree(const std::string& home) {
  handheld::files::DesktopPlaces places;
  auto isFolder = [](const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
  };
  places.home = home;
  places.user = kNoMediaUser;
  places.executable = kExecutable;
  places.modulePath = handheld::kDesktopModulePath;
  places.standardPictures = handheld::files::StandardPicturesFolder(kExecutable, isFolder);
  handheld::files::SetMountTable(handheld::files::DesktopMounts(places, isFolder));
}

// Runs the game on the headless device over the device tree mounted, every draw 0.
void RunOnTheDesktopTree(const handheld::HeadlessScript& script) {
  handheld::testing::ForceRandValue(0);
  handheld::HeadlessOptions options;
  options.modulePath = handheld::kDesktopModulePath;
  handheld::RunHeadless(WinMain, TessarineResources(), options, script.Actions());
  handheld::testing::ClearForcedRand();
  *GetApp() = App{};
}

// How the screen's rectangles differ from the expected screen's: empty when they do not.
std::string RegionDifferences(const Screen& s, const Screen& expected, const std::vector<RECT>& rects) {
  std::string differences;
  for (const RECT& r : rects) {
    const int n = Differences(s, r.left, r.top, expected, r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (n > 0)
      differences += " " + std::to_string(n) + " pixels of (" + std::to_string(r.left) + ", " + std::to_string(r.top) +
                     ")-(" + std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
  }
  return differences;
}

HeadlessWay WalkHeadless(const std::string& home) {
  HeadlessWay way;
  MountDesktopTree(home);
  *GetApp() = App{};
  handheld::HeadlessScript script;
  // Each step but the menu's: what the last tap brought up, then the next tap.
  auto step = [&](const std::string& name, std::function<POINT()> next) {
    script.Call([&way, name, next] {
      if (!way.steps.empty()) {
        way.steps.back().compare = AboveTheMainWindow();
        way.steps.back().expected = HeadlessScreen();
      }
      if (!next) return;
      UiStep s;
      s.name = name;
      s.tap = next();
      way.steps.push_back(s);
      TapAt(s.tap);
    });
  };
  auto wheelStep = [&](const std::string& name, std::function<POINT()> at, int notches) {
    script.Call([&way, name, at, notches] {
      way.steps.back().compare = AboveTheMainWindow();
      way.steps.back().expected = HeadlessScreen();
      UiStep s;
      s.name = name;
      s.tap = at();
      s.wheel = notches;
      way.steps.push_back(s);
      handheld::user::DeliverWheel(int(s.tap.x), int(s.tap.y), notches, false);
    });
  };
  auto menuStep = [&](const std::string& name, POINT p) {
    script.Call([&way, name, p] {
      if (!way.steps.empty()) {
        way.steps.back().compare = AboveTheMainWindow();
        way.steps.back().expected = HeadlessScreen();
      }
      UiStep s;
      s.name = name;
      s.tap = p;
      way.steps.push_back(s);
    });
    script.Tap(int(p.x), int(p.y));
  };
  menuStep("the Game menu", POINT{20, kMenuBarTop + 13});
  menuStep("New Game", POINT{30, 264});
  step("Custom picture", [] {
    POINT p{(kCustomCaptionRect.left + kCustomCaptionRect.right) / 2,
            (kCustomCaptionRect.top + kCustomCaptionRect.bottom) / 2};
    if (GetApp()->chooser) ClientToScreen(GetApp()->chooser->window, &p);
    return p;
  });
  step("\\ expanded", [] { return TreePoint({"\\"}, true); });
  step("My Documents expanded", [&way] {
    way.root = TreeChildren({"\\"});
    return TreePoint({"\\", "My Documents"}, true);
  });
  wheelStep(
      "the wheel over the tree", [] { return TreePoint({"\\"}, false); }, 2);
  step("Pictures expanded", [&way] {
    way.scrolled =
        TreePoint({"\\"}, false).y < TreePoint({"\\", "My Documents"}, false).y && TreePoint({"\\"}, false).y < 26;
    way.home = TreeChildren({"\\", "My Documents"});
    return TreePoint({"\\", "My Documents", "Pictures"}, true);
  });
  step("a.png chosen", [&way] {
    way.pictures = TreeChildren({"\\", "My Documents", "Pictures"});
    return TreePoint({"\\", "My Documents", "Pictures", "a.png"}, false);
  });
  step("", nullptr);  // what the choice showed
  script.Call([&way] {
    const std::u16string chosen = GetApp()->selectPicture ? GetApp()->selectPicture->chosenPath : u"";
    way.chosen = std::string(chosen.begin(), chosen.end());
  });
  script.Tap(219, 13);  // ok
  script.Call([&way] {
    way.dealt = GetApp()->selectPicture == nullptr;
    const Screen s = HeadlessScreen();
    int cells = 0;
    for (int c = 0; c < kCellCount; ++c) cells += CellCentre(s, c) == HomeColour(c) ? 1 : 0;
    way.dealt = way.dealt && cells == kCellCount - 1;  // the solved order, the last cell blank
  });
  RunOnTheDesktopTree(script);
  return way;
}

// New Game, Custom picture, the tree from "\" down to the picture in the player's home
// (scrolled to it with the wheel), and ok: the tree shows the device's folders, not the
// host's, and the picture is dealt.
TEST_F(DesktopGame, TheTreeShowsTheDevicesFoldersAndDealsAPictureFromHome) {
  const std::string home = folder_.path() + "/home";
  MakeHome(home);
  const HeadlessWay way = WalkHeadless(home);
  ASSERT_EQ(way.root, (std::vector<std::string>{"My Documents", "Program Files"})) << "the device's \\";
  EXPECT_NE(std::find(way.home.begin(), way.home.end(), "Pictures"), way.home.end());
  EXPECT_EQ(std::find(way.home.begin(), way.home.end(), ".cache"), way.home.end()) << "a hidden folder is listed";
  ASSERT_EQ(way.pictures, std::vector<std::string>{"a.png"});
  ASSERT_TRUE(way.scrolled) << "the wheel did not scroll the tree";
  ASSERT_EQ(way.chosen, "\\My Documents\\Pictures\\a.png");
  ASSERT_TRUE(way.dealt) << "the headless device did not deal the chosen picture";

  ASSERT_TRUE(StartDesktopTree(home)) << "cannot start " << kExecutable;
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; })) << "no first deal";
  int shot = 0;
  for (const UiStep& step : way.steps) {
    SCOPED_TRACE(step.name);
    if (step.wheel > 0) {
      std::vector<std::vector<std::string>> commands{MoveTo(int(step.tap.x), int(step.tap.y))};
      for (int i = 0; i < step.wheel; ++i) commands.push_back({"click", "5"});
      ASSERT_EQ(Xdotool(commands), 0) << "xdotool failed";
    } else {
      ASSERT_EQ(Click(int(step.tap.x), int(step.tap.y)), 0) << "xdotool failed";
    }
    ASSERT_FALSE(step.compare.empty());
    std::string differences;
    std::optional<Screen> shown = WaitForScreen([&](const Screen& s) {
      differences = RegionDifferences(s, step.expected, step.compare);
      return differences.empty();
    });
    if (!shown) Keep("tree-" + std::to_string(shot));
    ASSERT_TRUE(shown) << "after " << step.name << ", these differ from the headless device's:" << differences;
    ++shot;
  }
  Keep("tree-chosen");

  // ok: the board is cut from a.png, dealt in an order of the device's own.
  ASSERT_EQ(Click(219, 13), 0);
  std::optional<Screen> dealt = WaitForScreen([](const Screen& s) {
    std::set<COLORREF> colours;
    for (int c = 0; c < kCellCount; ++c) colours.insert(CellCentre(s, c));
    int fromHome = 0;
    for (int c = 0; c < kCellCount; ++c) fromHome += colours.count(HomeColour(c)) ? 1 : 0;
    return BlackCells(s).size() == 1 && fromHome == kCellCount - 1;
  });
  Keep("tree-dealt");
  ASSERT_TRUE(dealt) << "the board is not dealt from a.png";
}

// The first deal comes from the device's tick count, which counts from the host's boot:
// launches a moment apart deal differently.
TEST_F(DesktopGame, LaunchesDealDifferentFirstBoards) {
  const std::string home = folder_.path() + "/home";
  std::filesystem::create_directories(home);
  constexpr int kLaunches = 6;
  std::set<std::string> boards;
  for (int launch = 0; launch < kLaunches; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch + 1));
    ASSERT_TRUE(StartDesktopTree(home));
    ASSERT_TRUE(FindWindow());
    std::optional<Screen> board = WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; });
    ASSERT_TRUE(board) << "no first deal";
    boards.insert(std::string(reinterpret_cast<const char*>(board->pixels.data()) + 240 * kNavBarHeight * 4,
                              size_t(kCellHeight * kCellCount / kColumns) * 240 * 4));
    game_.Stop();
    window_.clear();
  }
  EXPECT_GE(boards.size(), 5u) << "of " << kLaunches << " launches";
}

// ---- The chooser over the board ------------------------------------------------------------

constexpr RECT kChooserOnScreen{30, 90, 210, 210};

bool InChooser(int x, int y) {
  return x >= kChooserOnScreen.left - 2 && x < kChooserOnScreen.right + 2 && y >= kChooserOnScreen.top - 2 &&
         y < kChooserOnScreen.bottom + 2;
}

int ChooserDifferences(const Screen& a, const Screen& b) {
  return Differences(a, kChooserOnScreen.left, kChooserOnScreen.top, b, kChooserOnScreen.left, kChooserOnScreen.top,
                     kChooserOnScreen.right - kChooserOnScreen.left, kChooserOnScreen.bottom - kChooserOnScreen.top);
}

// The headless device's screens for the same play: the chooser just opened by New Game,
// and the navigation bar after 0, 1 and 2 moves made under it.
struct ChooserScreens {
  Screen opened;
  std::array<Screen, 3> bars;
};

ChooserScreens HeadlessChooserScreens() {
  ChooserScreens screens;
  TempFolder root("e2e");
  *GetApp() = App{};
  handheld::testing::ForceRandValue(0);  // the solved board: tile 14 slides right and back
  const int x = CellLeft(14) + 30, y = CellTop(14) + 33;
  handheld::HeadlessScript script;
  script.Tap(20, kMenuBarTop + 13).Tap(30, 264);  // Game, New Game
  script.Call([&] { screens.opened = screens.bars[0] = HeadlessScreen(); });
  script.Drag(x, y, x + 50, y, 5).Call([&] { screens.bars[1] = HeadlessScreen(); });
  script.Drag(x + 60, y, x + 10, y, 5).Call([&] { screens.bars[2] = HeadlessScreen(); });
  handheld::HeadlessOptions options;
  options.rootDir = root.path();
  handheld::RunHeadless(WinMain, TessarineResources(), options, script.Actions());
  handheld::testing::ClearForcedRand();
  *GetApp() = App{};
  return screens;
}

// A point of the cell that the chooser does not cover and the board's cancel bands leave
// alone, or (-1, -1) when the chooser covers the whole cell.
POINT PressPointOutsideTheChooser(int cell) {
  for (int dy : {33, 8, 59})
    for (int dx : {30, 8, 52}) {
      const int x = CellLeft(cell) + dx, y = std::clamp(CellTop(cell) + dy, kNavBarHeight + 8, kMenuBarTop - 8);
      if (!InChooser(x, y)) return POINT{x, y};
    }
  return POINT{-1, -1};
}

// New Game from the menu, then two whole moves on the board beside the chooser: the
// chooser stays drawn over the board as the headless device draws it, unchanged, and the
// bar counts the moves from 0; then "Standart picture" deals a new board.
TEST_F(DesktopGame, TheChooserStaysOverTheBoardWhileTheBoardIsPlayed) {
  const ChooserScreens expected = HeadlessChooserScreens();
  ASSERT_TRUE(StartGame()) << "cannot start " << kExecutable;
  ASSERT_TRUE(FindWindow());
  std::optional<Screen> board = WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; });
  ASSERT_TRUE(board) << "no dealt board appeared";
  int blank = BlackCells(*board)[0];

  ASSERT_EQ(Click(20, kMenuBarTop + 13), 0);
  ASSERT_TRUE(WaitForScreen([](const Screen& s) { return s.At(4, kMenuBarTop - 1) == kBlack; }))
      << "the Game menu did not open";
  ASSERT_EQ(Click(30, 264), 0);
  const auto barIs = [&](const Screen& s, int moves) {
    return Differences(s, 0, 0, expected.bars[size_t(moves)], 0, 0, 240, kNavBarHeight) == 0;
  };
  std::optional<Screen> opened =
      WaitForScreen([&](const Screen& s) { return ChooserDifferences(s, expected.opened) == 0 && barIs(s, 0); });
  if (!opened) Keep("chooser-opened");
  ASSERT_TRUE(opened) << "the chooser and \"0 moves\" are not shown as the headless device shows them";

  for (int moves = 1; moves <= 2; ++moves) {
    SCOPED_TRACE("move " + std::to_string(moves));
    // A neighbour of the blank that can be pressed beside the chooser.
    int tile = -1;
    POINT from{-1, -1};
    const int neighbours[] = {blank % kColumns < kColumns - 1 ? blank + 1 : -1, blank - kColumns,
                              blank % kColumns > 0 ? blank - 1 : -1, blank + kColumns};
    for (int n : neighbours) {
      if (n < 0 || n >= kCellCount || tile >= 0) continue;
      from = PressPointOutsideTheChooser(n);
      if (from.x >= 0) tile = n;
    }
    ASSERT_GE(tile, 0) << "no neighbour of the blank in cell " << blank << " lies beside the chooser";
    const int toX = int(from.x) + (CellLeft(blank) - CellLeft(tile)) * 5 / 6;
    const int toY = int(from.y) + (CellTop(blank) - CellTop(tile)) * 5 / 6;
    ASSERT_EQ(DragMouse(int(from.x), int(from.y), toX, toY, 10), 0) << "xdotool failed";
    std::optional<Screen> after = WaitForScreen([&](const Screen& s) { return barIs(s, moves); });
    if (!after) Keep("chooser-move-" + std::to_string(moves));
    ASSERT_TRUE(after) << "the bar does not count the move from 0";
    EXPECT_EQ(ChooserDifferences(*after, *opened), 0) << "the chooser changed or went under the board";
    blank = tile;
  }

  // A tap on a tile that cannot move, so that the board's last stroke is not a move: the
  // caption tap's release reaches the board once the chooser has gone, and would repeat it.
  for (int cell = 0; cell < kCellCount; ++cell) {
    const bool beside = cell == blank - kColumns || cell == blank + kColumns ||
                        (cell == blank - 1 && blank % kColumns > 0) ||
                        (cell == blank + 1 && blank % kColumns < kColumns - 1);
    const POINT p = PressPointOutsideTheChooser(cell);
    if (cell == blank || beside || p.x < 0) continue;
    ASSERT_EQ(Click(int(p.x), int(p.y)), 0);
    break;
  }
  // "Standart picture": the chooser closes and a board is dealt where it was.
  ASSERT_EQ(Click(kChooserOnScreen.left + 1 + 90, kChooserOnScreen.top + 1 + 40), 0);
  std::optional<Screen> dealt = WaitForScreen(
      [&](const Screen& s) { return ChooserDifferences(s, *opened) > 0 && BlackCells(s).size() == 1 && barIs(s, 2); });
  if (!dealt) Keep("chooser-dealt");
  ASSERT_TRUE(dealt) << "the caption did not start a new game";
}

// ---- The preview of large pictures -------------------------------------------------------

// Pictures of 24, 24 and 2 megapixels in the player's home, four flat quadrants each, made
// once for the build folder.
struct HomePicture {
  const char* name;
  int width, height;
  std::array<COLORREF, 4> quadrants;
};
const HomePicture kHomePictures[] = {
    {"a.png", 6000, 4000, {RGB(200, 40, 60), RGB(40, 180, 70), RGB(30, 60, 190), RGB(220, 200, 40)}},
    {"b.jpg", 6000, 4000, {RGB(120, 30, 160), RGB(250, 140, 20), RGB(20, 160, 160), RGB(90, 90, 90)}},
    {"c.bmp", 1600, 1250, {RGB(10, 90, 40), RGB(240, 100, 180), RGB(160, 200, 250), RGB(110, 60, 20)}},
};

void MakeHomeWithLargePictures(const std::string& home) {
  const std::string made = std::string(TESS_BINARY_DIR) + "/test-pictures/home-2";
  std::filesystem::create_directories(made);
  std::filesystem::create_directories(home + "/Pictures");
  for (const HomePicture& p : kHomePictures) {
    testsupport::MakeQuadrantPicture(made + "/" + p.name, p.width, p.height, p.quadrants);
    std::filesystem::create_symlink(made + "/" + p.name, home + "/Pictures/" + p.name);
  }
}

// Taps one after the other, then the part of the screen that must show what the headless
// device showed.
struct TapsStep {
  std::string name;
  std::vector<POINT> taps;
  std::vector<RECT> compare;
  Screen expected;
};

// The way to the pictures on the headless device over the same tree: the menu, the chooser,
// the folders down to Pictures, a plain tap on b.jpg, then a tap on a.png followed at once by
// one on c.bmp.
std::vector<TapsStep> WalkToTheLargePictures(const std::string& home, POINT& pane) {
  std::vector<TapsStep> steps;
  MountDesktopTree(home);
  *GetApp() = App{};
  handheld::HeadlessScript script;
  const auto keep = [&steps] {
    steps.back().compare = AboveTheMainWindow();
    steps.back().expected = HeadlessScreen();
  };
  const auto menu = [&](const std::string& name, POINT p) {
    script.Call([&steps, keep, name, p] {
      if (!steps.empty()) keep();
      steps.push_back(TapsStep{name, {p}, {}, {}});
    });
    script.Tap(int(p.x), int(p.y));
  };
  const auto step = [&](const std::string& name, std::function<std::vector<POINT>()> next) {
    script.Call([&steps, keep, name, next] {
      keep();
      steps.push_back(TapsStep{name, next(), {}, {}});
      for (POINT p : steps.back().taps) TapAt(p);
    });
  };
  menu("the Game menu", POINT{20, kMenuBarTop + 13});
  menu("New Game", POINT{30, 264});
  step("Custom picture", [] {
    POINT p{(kCustomCaptionRect.left + kCustomCaptionRect.right) / 2,
            (kCustomCaptionRect.top + kCustomCaptionRect.bottom) / 2};
    if (GetApp()->chooser) ClientToScreen(GetApp()->chooser->window, &p);
    return std::vector<POINT>{p};
  });
  step("\\ expanded", [&pane] {
    pane = POINT{0, 0};
    if (GetApp()->selectPicture) ClientToScreen(GetApp()->selectPicture->preview.paneWindow, &pane);
    return std::vector<POINT>{TreePoint({"\\"}, true)};
  });
  step("My Documents expanded", [] { return std::vector<POINT>{TreePoint({"\\", "My Documents"}, true)}; });
  step("Pictures expanded", [] { return std::vector<POINT>{TreePoint({"\\", "My Documents", "Pictures"}, true)}; });
  step("b.jpg tapped", [] {
    return std::vector<POINT>{TreePoint({"\\", "My Documents", "Pictures", "b.jpg"}, false)};
  });
  step("a.png, then c.bmp at once", [] {
    return std::vector<POINT>{TreePoint({"\\", "My Documents", "Pictures", "a.png"}, false),
                              TreePoint({"\\", "My Documents", "Pictures", "c.bmp"}, false)};
  });
  script.Call(keep);
  RunOnTheDesktopTree(script);
  return steps;
}

// Large pictures tapped in the tree on the desktop: a plain tap on one shows it in the pane,
// its release arriving while it decodes; a tap on another during a slow decode shows the
// other; ok deals the picture shown. After each step the window shows what the headless
// device shows.
TEST_F(DesktopGame, ALargePictureTappedInTheTreeShowsInThePaneAndOkDealsIt) {
  const std::string home = folder_.path() + "/home";
  MakeHomeWithLargePictures(home);
  POINT pane{};
  const std::vector<TapsStep> steps = WalkToTheLargePictures(home, pane);
  ASSERT_EQ(steps.size(), 8u);
  // The headless device's pane shows b.jpg, then c.bmp, in the middle of each quadrant (the
  // JPEG's colours within a few steps).
  for (const auto& [step, picture] : {std::pair{6, 1}, std::pair{7, 2}})
    for (int q = 0; q < 4; ++q) {
      const COLORREF shown =
          steps[size_t(step)].expected.At(int(pane.x) + 35 + (q % 2) * 70, int(pane.y) + 35 + (q / 2) * 70);
      const COLORREF want = kHomePictures[picture].quadrants[size_t(q)];
      for (int shift : {0, 8, 16})
        ASSERT_LE(std::abs(int((shown >> shift) & 0xFF) - int((want >> shift) & 0xFF)), 8)
            << steps[size_t(step)].name << ", quadrant " << q << ": " << testsupport::Rgb(shown);
    }

  ASSERT_TRUE(StartDesktopTree(home)) << "cannot start " << kExecutable;
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; })) << "no first deal";
  int shot = 0;
  for (const TapsStep& step : steps) {
    SCOPED_TRACE(step.name);
    std::vector<std::vector<std::string>> commands;
    for (POINT p : step.taps) {
      commands.push_back(MoveTo(int(p.x), int(p.y)));
      commands.insert(commands.end(), {{"mousedown", "1"}, {"sleep", "0.05"}, {"mouseup", "1"}});
    }
    ASSERT_EQ(Xdotool(commands), 0) << "xdotool failed";
    std::string differences;
    std::optional<Screen> shown = WaitForScreen([&](const Screen& s) {
      differences = RegionDifferences(s, step.expected, step.compare);
      return differences.empty();
    });
    if (!shown) Keep("large-" + std::to_string(shot));
    ASSERT_TRUE(shown) << "after " << step.name << ", these differ from the headless device's:" << differences;
    ++shot;
  }

  // ok: the board is cut from c.bmp, the picture shown.
  const std::array<COLORREF, 4>& shownQuadrants = kHomePictures[2].quadrants;
  ASSERT_EQ(Click(219, 13), 0);
  std::optional<Screen> dealt = WaitForScreen([&](const Screen& s) {
    int fromShown = 0;
    for (int c = 0; c < kCellCount; ++c)
      fromShown += std::count(shownQuadrants.begin(), shownQuadrants.end(), CellCentre(s, c)) > 0 ? 1 : 0;
    return BlackCells(s).size() == 1 && fromShown == kCellCount - 1;
  });
  if (!dealt) Keep("large-dealt");
  ASSERT_TRUE(dealt) << "the board is not dealt from c.bmp";
}

// ---- The sound device --------------------------------------------------------------------

// The threads of a process that SDL runs the sound device on.
int AudioThreads(pid_t pid) {
  int n = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    if (ReadText(task.path().string() + "/comm").rfind("SDLAudio", 0) == 0) ++n;
  return n;
}

// Whether a file of 16-bit samples holds any that is not silent.
bool HoldsSound(const std::string& path) {
  const std::string samples = ReadText(path);
  for (size_t i = 0; i + 1 < samples.size(); i += 2)
    if (samples[i] != 0 || samples[i + 1] != 0) return true;
  return false;
}

bool Eventually(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (holds()) return true;
    e2e::SleepMs(50);
  }
  return holds();
}

// With sound on, the idle game keeps no sound device open; the stylus going down opens it,
// the move's click plays through it, and it closes again once the game is idle. SDL's disk
// driver stands for the sound device: it writes what it plays to a file.
TEST_F(DesktopGame, TheSoundDeviceIsOpenOnlyWhileTheGameIsPlayed) {
  const std::string output = folder_.path() + "/sound.raw";
  ASSERT_TRUE(StartGame(kZoom, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + output}, false));
  ASSERT_TRUE(FindWindow());
  std::optional<Screen> board = WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; });
  ASSERT_TRUE(board) << "no dealt board appeared";
  e2e::SleepMs(int(handheld::desktop::kAudioIdleCloseMs) + 500);
  EXPECT_EQ(AudioThreads(game_.pid()), 0) << "a sound device is open in the untouched game";

  const int blank = BlackCells(*board)[0];
  const int tile = blank % kColumns < kColumns - 1 ? blank + 1 : blank - 1;
  const int fromX = CellLeft(tile) + kCellWidth / 2, fromY = CellTop(tile) + kCellHeight / 2;
  ASSERT_EQ(Xdotool({MoveTo(fromX, fromY), {"mousedown", "1"}}), 0);
  EXPECT_TRUE(Eventually([&] { return AudioThreads(game_.pid()) > 0; })) << "the press opened no sound device";
  std::vector<std::vector<std::string>> drag;
  for (int i = 1; i <= 10; ++i) {
    drag.push_back(MoveTo(fromX + (CellLeft(blank) - CellLeft(tile)) * 5 / 6 * i / 10, fromY));
    drag.push_back({"sleep", "0.02"});
  }
  drag.push_back({"mouseup", "1"});
  ASSERT_EQ(Xdotool(drag), 0);
  EXPECT_TRUE(Eventually([&] { return HoldsSound(output); })) << "the move's click did not play";
  EXPECT_TRUE(WaitForScreen([&](const Screen& s) { return CellIsBlack(s, tile); })) << "the tile did not move";
  EXPECT_TRUE(Eventually([&] { return AudioThreads(game_.pid()) == 0; }))
      << "the idle game keeps its sound device open";
}

// The options that choose the device's files fail before any window opens.
TEST(DesktopOptions, AMissingRootOrAPicturesFolderThatIsNoneExitsWithTwo) {
  TempFolder folder;
  const std::string file = folder.path() + "/file";
  std::ofstream(file) << "x";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--root", folder.path() + "/none"}, "--root " + folder.path() + "/none: No such file or directory"},
      {{"--root", file}, "--root " + file + ": not a folder"},
      {{"--pictures", file}, "--pictures " + file + ": not a folder"},
      {{"--pictures", folder.path() + "/none"}, "--pictures " + folder.path() + "/none: No such file or directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{kExecutable};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildProcess game;
    const std::string log = folder.path() + "/log";
    ASSERT_TRUE(game.Start(argv, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=dummy"}, log));
    int code = -1;
    ASSERT_TRUE(game.Wait(kToolTimeoutMs, code)) << c.message;
    EXPECT_EQ(code, 2) << c.message;
    EXPECT_NE(ReadText(log).find("tessarine: " + c.message), std::string::npos) << ReadText(log);
  }
}

}  // namespace
