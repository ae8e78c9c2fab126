// The real executable on the desktop device, in a virtual X server, played with the mouse
// through xdotool: a tile next to the blank is dragged into it, the screenshots must show
// the tile in the blank's old cell and the move count in the navigation bar, and the game
// must leave through its own Game menu and exit screen with exit code 0. Beside it, the
// window's own keys and zoom rule, and the end of the game when its display goes away.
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
    if (e2e::StartXServer(server_, xvfb_, folder_.path() + "/xvfb.log", kScreenTimeoutMs, display_)) return true;
    ADD_FAILURE() << "the X server did not start: " << ReadText(folder_.path() + "/xvfb.log");
    return false;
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

  // The game on the desktop device, its device root a copy of the build's picture folder.
  bool StartGame(int zoom = kZoom, const std::vector<std::string>& environment = {}) {
    const std::string root = folder_.path() + "/root";
    std::error_code error;
    std::filesystem::create_directories(root, error);
    std::filesystem::copy(kPictures, root + "/Pictures", std::filesystem::copy_options::recursive, error);
    if (error) {
      ADD_FAILURE() << "cannot copy " << kPictures << ": " << error.message();
      return false;
    }
    gameLog_ = folder_.path() + "/game.log";
    std::vector<std::string> all = Environment();
    all.insert(all.end(), environment.begin(), environment.end());
    return game_.Start(
        {kExecutable, "--zoom", std::to_string(zoom), "--mute", "--root", root, "--module", "\\Tessarine.exe"}, all,
        gameLog_);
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

  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // F12 twice: the second shot, most often in the same second, gets a name of its own.
  ASSERT_EQ(Keys({"q", "m", "shift+ctrl+q", "Return", "F12", "F12"}), 0);
  ASSERT_TRUE(LogShows("tessarine: saved the screen as " + shots + "/tessarine-")) << ReadText(gameLog_);
  std::vector<std::string> saved;
  const auto shotsDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenTimeoutMs);
  while (saved.size() < 2 && std::chrono::steady_clock::now() < shotsDeadline) {
    saved.clear();
    for (const auto& entry : std::filesystem::directory_iterator(shots)) saved.push_back(entry.path().string());
    if (saved.size() < 2) e2e::SleepMs(50);
  }
  // The first shot's name is the shorter (the second's has a number, or a later time).
  std::sort(saved.begin(), saved.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(std::filesystem::path(saved[0]).filename().string().size(),
            std::string("tessarine-YYYYMMDD-HHMMSS.png").size())
      << saved[0];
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

HeadlessWay WalkHeadless(const std::string& home) {
  HeadlessWay way;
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
  handheld::testing::ForceRandValue(0);
  handheld::HeadlessOptions options;
  options.modulePath = handheld::kDesktopModulePath;
  handheld::RunHeadless(WinMain, TessarineResources(), options, script.Actions());
  handheld::testing::ClearForcedRand();
  *GetApp() = App{};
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
      differences.clear();
      for (const RECT& r : step.compare) {
        const int n = Differences(s, r.left, r.top, step.expected, r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (n > 0)
          differences += " " + std::to_string(n) + " pixels of (" + std::to_string(r.left) + ", " +
                         std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " + std::to_string(r.bottom) +
                         ")";
      }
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
