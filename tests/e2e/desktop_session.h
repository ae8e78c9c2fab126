// The desktop game from outside, as its end-to-end tests and its benchmark meet it: a
// private X server of their own, the built executable in it, its window found by name, the
// pointer and the keys driven through xdotool, and screenshots read back through the
// device's own layout of the window; beside them, the screens of the headless device in
// this process, which the window must match.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/desktop/layout.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "support/device_root.h"
#include "support/process.h"
#include "xwd.h"

namespace e2e {

constexpr int kZoom = 2;
constexpr int kNavBarHeight = handheld::kWorkArea.top;  // the board starts below it
constexpr int kMenuBarTop = handheld::kWorkArea.bottom;
constexpr int kToolTimeoutMs = 10000;
constexpr int kScreenTimeoutMs = 20000;  // ctest runs the suite in parallel: be patient
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// A user with no removable media folder, so that the device has no Storage Card.
constexpr char kNoMediaUser[] = "tessarine-e2e-nobody";
// The build's executable, its standard pictures, and where the tests keep their screenshots.
extern const std::string kExecutable;
extern const std::string kPictures;
extern const std::string kShotsFolder;

// Xvfb on a display that it picks itself, accepting connections once Start has returned,
// and gone with its object.
class XServer {
 public:
  struct Options {
    int width = 800;
    int height = 700;
    bool glx = true;      // false: without the GLX extension, as on a server that lacks it
    std::string logFile;  // where the server's output goes; empty: nowhere
    int timeoutMs = kScreenTimeoutMs;
  };

  XServer() = default;
  ~XServer() { Stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // False, with what went wrong in error, when the server did not start or did not take
  // connections within the timeout.
  bool Start(const Options& options, std::string& error);
  void Stop() { process_.Stop(); }
  bool Running() { return process_.Running(); }
  // ":N", once started.
  const std::string& display() const { return display_; }

 private:
  testsupport::ChildProcess process_;
  std::string display_;
};

// The handheld's 240 x 320 screen as the window shows it.
struct Screen {
  std::array<COLORREF, 240 * 320> pixels{};
  COLORREF At(int x, int y) const { return pixels[size_t(y) * 240 + size_t(x)]; }
};

// A board cell's top-left corner on the screen.
int CellLeft(int cell);
int CellTop(int cell);
bool CellIsBlack(const Screen& s, int cell);
// The cells shown entirely black: the blank alone, on a dealt board (every tile has a
// tinted edge, so no tile is all black).
std::vector<int> BlackCells(const Screen& s);
// How many pixels of the w x h block at (x, y) in a differ from the block at (x2, y2) in b.
int Differences(const Screen& a, int x, int y, const Screen& b, int x2, int y2, int w, int h);
int CellDifferences(const Screen& a, int cellA, const Screen& b, int cellB);
COLORREF CellCentre(const Screen& s, int cell);

std::string ReadText(const std::string& path);

// The screen of the headless device in this process, as it stands.
Screen HeadlessScreen();
// The device tree that the executable makes for a player's home folder, here in this
// process.
void MountDesktopTree(const std::string& home);
// Runs the game on the headless device over the device tree mounted, every draw 0.
void RunOnTheDesktopTree(const handheld::HeadlessScript& script);

// The game on the desktop device in a private X server, one for each test.
class DesktopSession : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // What the game and the X tools run with: the private display, no sound card.
  std::vector<std::string> Environment() const;
  // The game on the desktop device with its own tree of folders, a player's home folder
  // as given.
  bool StartDesktopTree(const std::string& home);
  // The game on the desktop device, its device root a copy of the build's picture folder;
  // `environment` comes before (and so overrides) the fixture's own.
  bool StartGame(int zoom = kZoom, const std::vector<std::string>& environment = {}, bool mute = true);
  // Waits for the game's output to hold `text`, `times` times or more.
  bool LogShows(const std::string& text, int times = 1);
  // Finds the game's window by its name.
  bool FindWindow();

  // The whole window as it stands, margins and all; empty when it cannot be read.
  std::optional<Image> WindowImage();
  // The screen as the window shows it now, read through the device's own layout of the
  // window. Empty when the window cannot be read (it is gone, or not yet mapped).
  std::optional<Screen> Shot(const std::string& keepAs = "");
  // Screenshots until `ready` holds, within the timeout.
  std::optional<Screen> WaitForScreen(const std::function<bool(const Screen&)>& ready);
  // Screenshots until the window shows in the rectangles what the headless device showed,
  // within the timeout; false, with how they differed last in differences, when it never does.
  bool ShowsAsHeadless(const Screen& expected, const std::vector<RECT>& rects, std::string& differences);
  // Keeps a screenshot in kShotsFolder, for looking at after a failure.
  void Keep(const std::string& name) { Shot(name); }

  // A screen point as a point in the window, in the middle of its zoomed pixel, as the
  // last screenshot laid the window out.
  std::vector<std::string> MoveTo(int x, int y) const;
  int Xdotool(const std::vector<std::vector<std::string>>& commands);
  // Press at (x1, y1), move to (x2, y2) in steps, release there.
  int DragMouse(int x1, int y1, int x2, int y2, int steps);
  int Click(int x, int y);
  // Keys pressed as a keyboard would (the window under the pointer has the focus).
  int Keys(const std::vector<std::string>& keys);

  testsupport::TempFolder folder_{"e2e"};
  XServer server_;
  testsupport::ChildProcess game_;
  std::string xdotool_, xwd_;
  std::string window_;
  std::string gameLog_;
  handheld::desktop::ScreenLayout layout_{kZoom, 0, 0};
};

}  // namespace e2e
