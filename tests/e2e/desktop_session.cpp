/*
 * Runs the built game under an X server of its own, works it with xdotool and reads its window
 * back with xwd, so that tests can compare it pixel by pixel with the same play on the headless
 * device in this process. The calls build on each other: SetUp starts the server, a start method
 * launches the game on its display, and FindWindow stores the window id that screenshots and input
 * need. A successful Shot then stores the layout that MoveTo uses to turn 240 by 320 device
 * coordinates into window coordinates. Waiting is done by polling until a deadline, so a slow
 * machine delays a result rather than changing it.
 */
#include "desktop_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app.h"
#include "app/resources.h"
#include "board/ecran.h"
#include "device/options.h"
#include "files/mapping.h"
#include "handheld/headless.h"
#include "handheld/testing.h"
#include "xwd.h"

namespace e2e {

const std::string kExecutable = std::string(TESS_BINARY_DIR) + "/tessarine";
const std::string kPictures = std::string(TESS_BINARY_DIR) + "/Pictures";
const std::string kShotsFolder = std::string(TESS_BINARY_DIR) + "/e2e-shots";

bool XServer::Start(const Options& options, std::string& error) {
  const std::string xvfb = testsupport::FindProgram("Xvfb");
  if (xvfb.empty()) {
    error = "no Xvfb on PATH (tools/setup.sh installs it)";
    return false;
  }
  // The server picks a free display itself and writes its number to descriptor 3 once it
  // accepts connections.
  int ready[2];
  // Close-on-exec keeps both ends from leaking into other programs the test starts. A stray copy
  // of the write end would hold the pipe open after the server has died.
  if (pipe2(ready, O_CLOEXEC) != 0) {
    error = "no pipe for the server's display number";
    return false;
  }
  // -noreset matters because xdotool and xwd are short-lived clients: without it the server would
  // reset itself whenever its last client disconnects.
  std::vector<std::string> argv{
      xvfb,        "-displayfd", "3",
      "-nolisten", "tcp",        "-noreset",
      "-screen",   "0",          std::to_string(options.width) + "x" + std::to_string(options.height) + "x24"};
  if (!options.glx) argv.insert(argv.end(), {"-extension", "GLX"});
  const bool started = process_.Start(argv, {}, options.logFile, ready[1]);
  // With this copy of the write end closed, the server holds the remaining one, so its exit ends
  // the read below at once instead of leaving the loop to run to the deadline.
  close(ready[1]);
  std::string number;
  if (started) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    // The number may arrive in pieces, and only the newline shows that it is whole. Each poll
    // lasts at most 100 ms, so the deadline is looked at again even while the server is silent.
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
  // A missing newline covers every way to fail here: the process did not start, it closed the pipe
  // early, or time ran out. A partly read number is therefore not taken for a display.
  if (number.find('\n') == std::string::npos) {
    error = "the X server did not start: " + (options.logFile.empty() ? std::string() : ReadText(options.logFile));
    process_.Stop();
    return false;
  }
  // Reading "99\n" gives ":99".
  display_.assign(1, ':').append(number, 0, number.find('\n'));  // not ":" + ...: GCC 12 -Wrestrict
  return true;
}

// Cells count from 0, row by row, so cell kColumns is the first of the second row: left 0, top
// kNavBarHeight + kCellHeight.
int CellLeft(int cell) { return (cell % kColumns) * kCellWidth; }
int CellTop(int cell) { return kNavBarHeight + (cell / kColumns) * kCellHeight; }

// One pixel of another colour is enough to make the cell not blank, so a dark picture tile counts
// as blank only if it is black throughout.
bool CellIsBlack(const Screen& s, int cell) {
  for (int y = 0; y < kCellHeight; ++y)
    for (int x = 0; x < kCellWidth; ++x)
      if (s.At(CellLeft(cell) + x, CellTop(cell) + y) != kBlack) return false;
  return true;
}

// The cells come in ascending order, so a result can be compared directly with an expected list.
std::vector<int> BlackCells(const Screen& s) {
  std::vector<int> cells;
  for (int c = 0; c < kCellCount; ++c)
    if (CellIsBlack(s, c)) cells.push_back(c);
  return cells;
}

// Colours must match exactly, with no tolerance. The rectangles may lie at different places, which
// lets a moved tile be compared with its old cell.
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

COLORREF CellCentre(const Screen& s, int cell) {
  return s.At(CellLeft(cell) + kCellWidth / 2, CellTop(cell) + kCellHeight / 2);
}

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps the bytes as
// they are, which WindowImage needs for its dump.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Screen HeadlessScreen() {
  Screen s;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x) s.pixels[size_t(y) * 240 + size_t(x)] = handheld::ScreenPixel(x, y);
  return s;
}

// Uses the same home, user and executable as StartDesktopTree, so that a run in this process and
// the real program can be set on the same folders.
void MountDesktopTree(const std::string& home) {
  handheld::files::DesktopPlaces places;
  auto isFolder = [](const std::string& path) {
    // The error_code overload does not throw: a path that is missing or cannot be read simply
    // counts as no folder.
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

namespace {

// How the screen's rectangles differ from the expected screen's: empty when they do not.
std::string RegionDifferences(const Screen& s, const Screen& expected, const std::vector<RECT>& rects) {
  std::ostringstream differences;
  for (const RECT& r : rects) {
    // Right and bottom are exclusive: (30, 90)-(210, 210) compares 180 by 120 pixels.
    const int n = Differences(s, r.left, r.top, expected, r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (n > 0)
      differences << " " << n << " pixels of (" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom
                  << ")";
  }
  return differences.str();
}

}  // namespace

// The forced draw and the global App outlive a run, so both are put back afterwards; otherwise the
// next run in this process would start from this one's state.
void RunOnTheDesktopTree(const handheld::HeadlessScript& script) {
  handheld::testing::ForceRandValue(0);
  handheld::HeadlessOptions options;
  options.modulePath = handheld::kDesktopModulePath;
  handheld::RunHeadless(WinMain, TessarineResources(), options, script.Actions());
  handheld::testing::ClearForcedRand();
  *GetApp() = App{};
}

// Missing tools skip the test, while a missing executable fails it, since that means the build is
// incomplete.
void DesktopSession::SetUp() {
  xdotool_ = testsupport::FindProgram("xdotool");
  xwd_ = testsupport::FindProgram("xwd");
  if (testsupport::FindProgram("Xvfb").empty() || xdotool_.empty() || xwd_.empty())
    GTEST_SKIP() << "needs Xvfb, xdotool and xwd (tools/setup.sh installs them)";
  ASSERT_EQ(access(kExecutable.c_str(), X_OK), 0) << kExecutable << " is not built";
  std::filesystem::create_directories(kShotsFolder);
  XServer::Options options;
  options.logFile = folder_.path() + "/xvfb.log";
  std::string error;
  ASSERT_TRUE(server_.Start(options, error)) << error;
}

void DesktopSession::TearDown() {
  // gameLog_ stays empty until a start method sets it, so a failure before any launch prints no
  // log.
  if (::testing::Test::HasFailure() && !gameLog_.empty())
    std::fprintf(stderr, "The game's output:\n%s\n", ReadText(gameLog_).c_str());
  // The game goes first, because it would lose its display if the server stopped under it.
  game_.Stop();
  server_.Stop();
}

std::vector<std::string> DesktopSession::Environment() const {
  // In a sanitizer build the game keeps its memory checks but not the leak check at
  // exit: the system libraries under SDL (D-Bus, the X and GL client libraries, some
  // loaded and unloaded again) keep allocations for the life of the process, which the
  // leak checker reports with no module left to suppress them by. The game's own
  // objects are counted by the in-process suites instead.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Later sanitizer options override earlier ones, so detect_leaks=0 stands last: a caller's
  // "detect_leaks=1" becomes "detect_leaks=1:detect_leaks=0", and the leak check stays off.
  return {"DISPLAY=" + server_.display(),
          "SDL_VIDEODRIVER=x11",
          "SDL_AUDIODRIVER=dummy",
          "WAYLAND_DISPLAY=",
          "XAUTHORITY=",
          std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0"};
}

// No --root is passed; the folders follow from HOME and USER instead. XDG_DATA_HOME is emptied so
// that the tester's own setting does not lead away from the given home.
bool DesktopSession::StartDesktopTree(const std::string& home) {
  gameLog_ = folder_.path() + "/game.log";
  std::vector<std::string> environment = Environment();
  environment.insert(environment.end(), {"HOME=" + home, "XDG_DATA_HOME=", "USER=" + std::string(kNoMediaUser)});
  return game_.Start({kExecutable, "--zoom", std::to_string(kZoom), "--mute"}, environment, gameLog_);
}

bool DesktopSession::StartGame(int zoom, const std::vector<std::string>& environment, bool mute) {
  const std::string root = folder_.path() + "/root";
  std::error_code error;
  std::filesystem::create_directories(root, error);
  // Existing files are not overwritten but reported as an error, so the root must not already hold
  // the pictures. The copy also resets the error of the line before, but without the folder it
  // fails itself.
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

// Counts over the whole log from its start, not from the time of the call: to wait for a second
// occurrence, pass 2, even if the first was already seen.
bool DesktopSession::LogShows(const std::string& text, int times) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string log = ReadText(gameLog_);
    int seen = 0;
    // The search resumes behind each match, so matches do not overlap: "aa" is seen twice in
    // "aaaa".
    for (size_t at = log.find(text); at != std::string::npos && seen < times; at = log.find(text, at + text.size()))
      ++seen;
    if (seen >= times) return true;
    testsupport::SleepMs(50);
  }
  return false;
}

bool DesktopSession::FindWindow() {
  std::string out;
  const int code = testsupport::RunTool({xdotool_, "search", "--sync", "--name", "^Tessarine$"}, Environment(),
                                        kScreenTimeoutMs, &out);
  std::istringstream lines(out);
  // Only lines made of digits are window ids; with several matches the last one is kept.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) window_ = line;
  if (code != 0 || window_.empty()) {
    ADD_FAILURE() << "no window named Tessarine (xdotool: " << code << ", " << out << ")";
    return false;
  }
  return true;
}

std::optional<Image> DesktopSession::WindowImage() {
  const std::string file = folder_.path() + "/shot.xwd";
  // A failing xwd gives no image and no test failure, so that polling can try again; a dump that
  // cannot be parsed does fail the test.
  if (testsupport::RunTool({xwd_, "-silent", "-id", window_, "-out", file}, Environment(), kToolTimeoutMs) != 0)
    return {};
  const std::string text = ReadText(file);
  Image image;
  std::string error;
  if (!ParseXwd(std::vector<uint8_t>(text.begin(), text.end()), image, error)) {
    ADD_FAILURE() << "bad screenshot: " << error;
    return {};
  }
  return image;
}

std::optional<Screen> DesktopSession::Shot(const std::string& keepAs) {
  const std::optional<Image> window = WindowImage();
  if (!window) return {};
  const Image& image = *window;
  // Saved before the layout is checked, so a window of an unusable size still leaves a picture to
  // look at.
  if (!keepAs.empty()) SavePpm(image, kShotsFolder + "/" + keepAs + ".ppm");
  const handheld::desktop::ScreenLayout layout = handheld::desktop::LayoutFor(image.width, image.height);
  if (layout.x < 0 || layout.y < 0) return {};
  // MoveTo reads this, so a Shot must have succeeded before mouse input can land on the right
  // pixels.
  layout_ = layout;
  Screen s;
  // Takes the top left pixel of each zoomed block: at zoom 2 with no offset, device pixel (10, 20)
  // is window pixel (20, 40).
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x)
      s.pixels[size_t(y) * 240 + size_t(x)] = image.At(layout.x + x * layout.zoom, layout.y + y * layout.zoom);
  return s;
}

// Returns the very shot that the condition accepted, and nothing on timeout or as soon as the game
// has ended. The condition runs once per shot, so variables it sets hold the values of the last
// one.
std::optional<Screen> DesktopSession::WaitForScreen(const std::function<bool(const Screen&)>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!game_.Running()) return {};
    std::optional<Screen> s = Shot();
    if (s && ready(*s)) return s;
    testsupport::SleepMs(100);
  }
  return {};
}

bool DesktopSession::ShowsAsHeadless(const Screen& expected, const std::vector<RECT>& rects, std::string& differences) {
  // Stays as the message if no shot succeeds; otherwise each shot replaces it, and after a timeout
  // it describes the last one.
  differences = "the window could not be read";
  return WaitForScreen([&](const Screen& s) {
           differences = RegionDifferences(s, expected, rects);
           return differences.empty();
         })
      .has_value();
}

// Aims at the middle of the zoomed pixel: at zoom 2 with no offset, x 10 becomes 10 * 2 + 1 = 21.
std::vector<std::string> DesktopSession::MoveTo(int x, int y) const {
  return {"mousemove", "--window", window_, std::to_string(layout_.x + x * layout_.zoom + layout_.zoom / 2),
          std::to_string(layout_.y + y * layout_.zoom + layout_.zoom / 2)};
}

// All commands go to one xdotool process, so the sleeps between them count towards kToolTimeoutMs
// and one exit code stands for the whole chain.
int DesktopSession::Xdotool(const std::vector<std::vector<std::string>>& commands) {
  std::vector<std::string> argv{xdotool_};
  for (const auto& c : commands) argv.insert(argv.end(), c.begin(), c.end());
  return testsupport::RunTool(argv, Environment(), kToolTimeoutMs);
}

int DesktopSession::DragMouse(int x1, int y1, int x2, int y2, int steps) {
  std::vector<std::vector<std::string>> commands{MoveTo(x1, y1), {"mousedown", "1"}, {"sleep", "0.1"}};
  // The last step lands exactly on the target despite the integer division: from 100 to 150 in 10
  // steps gives 105, 110 and so on to 150.
  for (int i = 1; i <= steps; ++i) {
    commands.push_back(MoveTo(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps));
    commands.push_back({"sleep", "0.03"});
  }
  commands.push_back({"mouseup", "1"});
  return Xdotool(commands);
}

int DesktopSession::Click(int x, int y) {
  return Xdotool({MoveTo(x, y), {"mousedown", "1"}, {"sleep", "0.05"}, {"mouseup", "1"}});
}

int DesktopSession::Keys(const std::vector<std::string>& keys) {
  // X by default sends keys to the window under the pointer, and no window manager is started
  // here, so the pointer is first put inside the window. The 5, 5 are plain window coordinates,
  // not scaled by the layout.
  std::vector<std::vector<std::string>> commands{{"mousemove", "--window", window_, "5", "5"}};
  for (const std::string& key : keys) commands.push_back({"key", key});
  return Xdotool(commands);
}

}  // namespace e2e
