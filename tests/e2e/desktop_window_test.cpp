// The desktop window itself, in a private X server: the zoom lowered to fit the display,
// the keys the window keeps for itself, drawing without GL with black margins when
// resized, and the end of the game when its display goes away.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop_session.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "xwd.h"

namespace e2e {
namespace {

class DesktopWindow : public DesktopSession {};

// The server is 800 x 700: zoom 3 (720 x 960) does not fit, zoom 2 does. The window keeps
// F12, Ctrl+M and Ctrl+Q for itself; the game sees no key (the letters alone, or with Shift,
// do nothing either), and F12 saves the screen as it stands. F11 is left out: full screen
// is the window manager's to give, and this X server runs none.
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
  const Image& image = *window;
  int notBlack = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const bool margin =
          x < layout_.x || y < layout_.y || x >= layout_.x + 240 * layout_.zoom || y >= layout_.y + 320 * layout_.zoom;
      if (margin && image.At(x, y) != kBlack) ++notBlack;
    }
  EXPECT_EQ(notBlack, 0) << "margin pixels that are not black in " << image.width << " x " << image.height;
}

}  // namespace
}  // namespace e2e
