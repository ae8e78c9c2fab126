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
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/resources.h"
#include "board/ecran.h"
#include "device/desktop/layout.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"
#include "process.h"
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
  return Differences(a, CellLeft(cellA), CellTop(cellA), b, CellLeft(cellB), CellTop(cellB), kCellWidth,
                     kCellHeight);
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
  script.Call([&] { keep(bars.before); }).Drag(x, y, x + 50, y, 5).Release(x + 50, y).Call([&] {
    keep(bars.after);
  });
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
    const bool started = server_.Start({xvfb_, "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0",
                                        "800x700x24"},
                                       {}, folder_.path() + "/xvfb.log", ready[1]);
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
    return {"DISPLAY=" + display_,
            "SDL_VIDEODRIVER=x11",
            "SDL_AUDIODRIVER=dummy",
            "WAYLAND_DISPLAY=",
            "XAUTHORITY=",
            std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0"};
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
    return game_.Start({kExecutable, "--zoom", std::to_string(zoom), "--mute", "--root", root, "--module",
                        "\\Tessarine.exe"},
                       all, gameLog_);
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
  // came too early, ends the program.
  int code = -1;
  bool ended = false;
  for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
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
  EXPECT_EQ(std::filesystem::path(saved[0]).filename().string().size(), std::string("tessarine-YYYYMMDD-HHMMSS.png").size())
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
  EXPECT_TRUE(WaitForScreen([&](const Screen& s) { return Differences(s, 0, 0, *dealt, 0, 0, 240, kNavBarHeight) > 0; }))
      << "Ctrl+Q did not bring up the exit screen";
  int code = -1;
  for (int attempt = 0; attempt < 3 && !game_.Wait(1000, code); ++attempt) Keys({"ctrl+q"});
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

}  // namespace
