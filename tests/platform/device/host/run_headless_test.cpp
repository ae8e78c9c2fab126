// Running a tiny program in-process on the headless device: scripted input consumed by
// whatever loop waits, screenshots, the fixed clock, unwinding at the script's end, and the
// command line's exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "device/options.h"
#include "files/paths.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"

namespace handheld {
namespace {

// Runs a small window program inside the test process, under RunHeadless with actions built in
// code or under RunHeadlessCommandLine with script files and captured stderr. The program's
// procedures write what happens to them into the Program record that g points to, and the tests
// read it during the run from Call actions or after it. The fixture sets g before each test and
// clears it afterwards, so the program may only run in between. The last tests start no program:
// they check the option parser and its help text directly.
constexpr COLORREF kOrange = RGB(255, 128, 64);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The tiny program: one window at (0, 26), 240 x 268, orange. A tap paints a black 10 x 10
// square at the tap. A tap in the top-left 20 x 20 corner quits with code 7; one in the
// top-right corner opens a modal dialog, in which any tap starts a polling loop for a
// screen window that only its close request ends.
struct Program {
  // Null until TinyWinMain has made its window, which is how a test can tell that the program
  // never started.
  HWND main = nullptr;
  int taps = 0;
  int dialogs = 0;
  // Counts every round of the polling loop, also those in which no message was waiting.
  int polls = 0;
  // Cleared when a polling screen opens and set by its WM_CLOSE, so true after a run means that
  // the latest loop was asked to end.
  bool pollingDone = false;
  // Set after the message loop, so it stays false when TinyWinMain gives up early with 3.
  bool winMainReturned = false;
  HINSTANCE instance = nullptr;
  std::u16string modulePath;
  DWORD startTick = 0;
};
// The window procedures reach the record through this pointer and do not check it, so it has to be
// set for as long as a program runs.
Program* g = nullptr;

LRESULT CALLBACK ScreenProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  // The request is only noted. DefWindowProcW would destroy the window here, while
  // RunPollingScreen still polls with its handle and destroys it itself after the loop.
  if (m == WM_CLOSE) {
    g->pollingDone = true;
    return 1;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

// Runs inside the dialog's handling of a tap, so three loops are stacked at this point:
// TinyWinMain's, the modal dialog's and this one. The two outer ones cannot go on until this one
// returns.
void RunPollingScreen() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ScreenProc;
  wc.lpszClassName = u"ScreenClass";
  RegisterClassW(&wc);
  HWND screen = CreateWindowExW(0, u"ScreenClass", u"screen", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr,
                                g->instance, nullptr);
  SetForegroundWindow(screen);
  // Cleared before the loop, as an earlier screen in the same run may have left it true.
  g->pollingDone = false;
  // Nothing but pollingDone ends this loop; it does not look for WM_QUIT. The end of a script
  // therefore has to arrive as a WM_CLOSE for this window.
  while (!g->pollingDone) {
    MSG m;
    ++g->polls;
    // PeekMessageW returns at once when nothing is waiting, so the loop spins instead of sleeping
    // as one with GetMessageW would.
    if (PeekMessageW(&m, screen, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  DestroyWindow(screen);
}

BOOL CALLBACK DialogProc(HWND dialog, UINT m, WPARAM, LPARAM) {
  if (m == WM_INITDIALOG) {
    // The template gives a small size only. Stretched over the main window's place, the dialog is
    // hit by the script's later tap at (100, 100).
    MoveWindow(dialog, 0, 26, 240, 268, TRUE);
    return TRUE;
  }
  if (m == WM_LBUTTONDOWN) {
    // Returns only after the polling screen has closed, so the dialog's tap message stays
    // unfinished all that time. Nothing in this program calls EndDialog, so the dialog itself
    // lasts until the run ends.
    RunPollingScreen();
    return TRUE;
  }
  return FALSE;
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_LBUTTONDOWN: {
      // Client coordinates: the window starts at y = 26 on the screen, so a scripted tap at (5,
      // 30) arrives as (5, 4), in the quitting corner, and one at (230, 30) as (230, 4), in the
      // dialog's.
      int x = LOWORD(l), y = HIWORD(l);
      ++g->taps;
      if (x < 20 && y < 20) {
        // The 7 travels in WM_QUIT's wParam to TinyWinMain, which returns it.
        PostQuitMessage(7);
      } else if (x >= 220 && y < 20) {
        // The zeros after the header matter: they read as no menu, the standard dialog class and
        // an empty title, and the header's own count of controls is zero too. The block has to
        // outlive the modal call, which it does as a local of this case.
        std::vector<uint8_t> block(1024, 0);
        DLGTEMPLATE h{};
        h.style = WS_POPUP | WS_BORDER;
        h.cx = h.cy = 50;
        std::memcpy(block.data(), &h, sizeof h);
        ++g->dialogs;
        DialogBoxIndirectParamW(g->instance, reinterpret_cast<LPCDLGTEMPLATEW>(block.data()), hwnd, DialogProc, 0);
      } else {
        HDC dc = GetDC(hwnd);
        // FillRect leaves out the right and bottom edges, so a tap at (100, 100) blackens 100 to
        // 109 each way. The square is remembered nowhere: a repaint of the area would turn it
        // orange again.
        RECT r{x, y, x + 10, y + 10};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(hwnd, dc);
      }
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint marks the window as painted. Without the pair, WM_PAINT would keep coming and
      // the message loop would never come to wait.
      HDC dc = BeginPaint(hwnd, &ps);
      HBRUSH orange = CreateSolidBrush(kOrange);
      RECT all{0, 0, 240, 268};
      FillRect(dc, &all, orange);
      DeleteObject(orange);
      EndPaint(hwnd, &ps);
      return 1;
    }
    default:
      return DefWindowProcW(hwnd, m, w, l);
  }
}

int WINAPI TinyWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  g->instance = instance;
  // Read before any window exists or any message is waited for, so it shows the clock as the run
  // set it.
  g->startTick = GetTickCount();
  WCHAR path[MAX_PATH];
  if (GetModuleFileNameW(nullptr, path, MAX_PATH)) g->modulePath = path;
  WNDCLASSW wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = instance;
  wc.lpszClassName = u"MainWndClass";
  // The class name can be registered only once at a time, so a class left over from an earlier run
  // would show as exit code 3.
  if (!RegisterClassW(&wc)) return 3;
  g->main = CreateWindowExW(0, u"MainWndClass", u"Tessarine", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, instance,
                            nullptr);
  SetForegroundWindow(g->main);
  MSG m;
  // GetMessageW gives 0 for WM_QUIT, and m then holds that message; its wParam is the exit code
  // returned below.
  while (GetMessageW(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  g->winMainReturned = true;
  return int(m.wParam);
}

// The program needs no resources, as its one dialog is built in memory.
const ResourceTable kNoResources{nullptr, 0};

class HeadlessRun : public ::testing::Test {
 protected:
  // gtest makes a new fixture for each test, so every test starts with a fresh record.
  void SetUp() override { g = &program; }
  void TearDown() override { g = nullptr; }
  int Run(const HeadlessScript& script, HeadlessOptions options = {}) {
    return RunHeadless(TinyWinMain, kNoResources, options, script.Actions());
  }
  // The files stay behind after a test and keep their names from run to run. Where an old one
  // would spoil a check, the test removes it first.
  std::string Temp(const std::string& name) { return ::testing::TempDir() + "headless_" + name; }
  Program program;
};

TEST_F(HeadlessRun, ScriptedTapsReachTheProgramAndTheScreenCanBeRead) {
  std::vector<COLORREF> seen;
  // -1 tells a Call that never ran from one that ran before any tap had arrived.
  int tapsAtCheck = -1;
  // The tap at (100, 126) is (100, 100) in the window, so the square covers x 100 to 109 and y 126
  // to 135 on the screen. (105, 131) lies inside it and (95, 131) just to its left.
  int exitCode = Run(HeadlessScript().Call([&] { seen.push_back(ScreenPixel(120, 150)); }).Tap(100, 126).Call([&] {
    tapsAtCheck = program.taps;
    seen.push_back(ScreenPixel(105, 131));
    seen.push_back(ScreenPixel(95, 131));
  }));
  EXPECT_EQ(exitCode, 0) << "the script ran out";
  EXPECT_TRUE(program.winMainReturned) << "WinMain's loop ended and it returned";
  EXPECT_EQ(tapsAtCheck, 1);
  EXPECT_EQ(seen, (std::vector<COLORREF>{kOrange, kBlack, kOrange}))
      << "painted before the first wait; the tap drew at its client position";
  // TinyWinMain never destroys its main window itself, so a count of zero shows that ending the
  // run took it down.
  EXPECT_EQ(testing::CountObjects().windows, 0u);
  EXPECT_EQ(testing::CountObjects().dcs, 0u);
}

TEST_F(HeadlessRun, ProgramsOwnExitCodeEndsTheRun) {
  int afterQuit = 0;
  // The tap arrives as (5, 4), which posts the quit code. The Call behind it is still in the
  // script and must not run.
  EXPECT_EQ(Run(HeadlessScript().Tap(5, 30).Call([&] { ++afterQuit; })), 7);
  EXPECT_EQ(afterQuit, 0) << "the run ended with the program, not with the script";
}

TEST_F(HeadlessRun, ShotWritesTheScreenAsAPng) {
  std::string file = Temp("shot.png");
  // Otherwise a picture left by an earlier run could pass for one written now.
  std::remove(file.c_str());
  std::vector<uint32_t> screen;
  Run(HeadlessScript().Tap(50, 50).Shot(file).Call([&] {
    // Row by row from the top, the order of the PNG's pixels, so (x, y) is at y * 240 + x in both.
    // Nothing is drawn between the shot and this reading.
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 240; ++x) screen.push_back(ScreenPixel(x, y));
  }));
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(ReadPngFile(file, width, height, pixels));
  EXPECT_EQ(width, 240);
  EXPECT_EQ(height, 320);
  EXPECT_TRUE(pixels == screen) << "the PNG holds exactly the screen";
  EXPECT_EQ(pixels[size_t(55) * 240 + 55], kBlack);
  EXPECT_EQ(pixels[size_t(200) * 240 + 120], kOrange);
}

TEST_F(HeadlessRun, MalformedPngIsRefused) {
  std::string file = Temp("broken.png");
  // The eight bytes of a PNG's signature are right, so the refusal has to come from what follows
  // them.
  std::ofstream(file) << "\x89PNG\r\n\x1a\n but nothing more";
  int w, h;
  std::vector<uint32_t> pixels;
  EXPECT_FALSE(ReadPngFile(file, w, h, pixels));
  EXPECT_FALSE(ReadPngFile(Temp("missing.png"), w, h, pixels));
}

TEST_F(HeadlessRun, ClockStartsFixedAndMovesOnlyWhenTold) {
  std::vector<DWORD> ticks;
  HeadlessOptions options;
  options.startTickMs = 5000;
  Run(HeadlessScript()
          .Call([&] { ticks.push_back(GetTickCount()); })
          .Tap(50, 50)
          .Call([&] { ticks.push_back(GetTickCount()); })
          .Wait(250)
          .Call([&] {
            ticks.push_back(GetTickCount());
            Sleep(100);
            ticks.push_back(GetTickCount());
            testing::AdvanceTickCount(1);
            ticks.push_back(GetTickCount());
          }),
      options);
  EXPECT_EQ(program.startTick, 5000u);
  // The tap takes no time, so 5000 is seen twice; the wait adds 250, Sleep 100 and the direct
  // advance 1. No real time enters into it, which makes the sums exact.
  EXPECT_EQ(ticks, (std::vector<DWORD>{5000, 5000, 5250, 5350, 5351}));
}

TEST_F(HeadlessRun, ScriptEndInsideNestedLoopsUnwindsEveryLoop) {
  int pollsWhenWaiting = 0;
  int exitCode = Run(HeadlessScript()
                         .Tap(230, 30)  // opens the dialog
                         .Call([&] { EXPECT_NE(FindWindowW(u"Dialog", u""), nullptr); })
                         .Tap(100, 100)  // the dialog starts the polling loop
                         .Call([&] { pollsWhenWaiting = program.polls; })
                         .Tap(100, 100));  // a poll takes this action too
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(program.dialogs, 1);
  // This Call ran while only the polling loop was taking messages, so peeking moves the script on
  // as waiting does.
  EXPECT_GT(pollsWhenWaiting, 0);
  EXPECT_TRUE(program.pollingDone) << "the polling loop got its window's close request";
  EXPECT_TRUE(program.winMainReturned);
  EXPECT_EQ(testing::CountObjects().windows, 0u);
}

TEST_F(HeadlessRun, ModuleAndRootComeFromTheOptions) {
  HeadlessOptions options;
  options.modulePath = u"\\Program Files\\Puzzle\\puzzle.exe";
  Run(HeadlessScript(), options);
  EXPECT_EQ(program.modulePath, u"\\Program Files\\Puzzle\\puzzle.exe");
}

TEST_F(HeadlessRun, RunsAreIndependent) {
  Run(HeadlessScript().Tap(5, 30));
  // A second record, so that what the first run wrote cannot pass for the second's. g has to be
  // moved to it before the program starts.
  Program second;
  g = &second;
  EXPECT_EQ(RunHeadless(TinyWinMain, kNoResources, {}, HeadlessScript().Actions()), 0)
      << "the class registered by the first run is gone, so the second registers it again";
  EXPECT_TRUE(second.winMainReturned);
}

// The command line.
class HeadlessCommandLine : public HeadlessRun {
 protected:
  int RunArgs(std::vector<std::string> args) {
    // The parser skips the first argument as the program's name.
    args.insert(args.begin(), "tessarine");
    std::vector<char*> argv;
    // These point into the strings of args, which must not be added to or changed from here on.
    // Taking args by value gives each call its own writable copies.
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStderr();
    int code = RunHeadlessCommandLine(int(argv.size()), argv.data(), TinyWinMain, kNoResources);
    // Replaces the text of the call before, so it has to be checked before RunArgs is called
    // again.
    stderrText = ::testing::internal::GetCapturedStderr();
    return code;
  }
  std::string WriteScript(const std::string& name, const std::string& text) {
    std::string file = Temp(name);
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path is handed out.
    std::ofstream(file) << text;
    return file;
  }
  std::string stderrText;
};

TEST_F(HeadlessCommandLine, BadInputStopsBeforeTheProgramStarts) {
  std::string bad = WriteScript("bad.txt", "tap 10 10\n# fine so far\njump 3 4\n");
  std::string missing = Temp("no-such-script.txt");
  std::filesystem::create_directories(Temp("root"));
  // Not regular files: reading a FIFO would wait for a writer, /dev/zero would never end.
  const std::string folder = Temp("script-folder");
  std::filesystem::create_directories(folder);
  const std::string fifo = Temp("script-fifo");
  // mkfifo fails if the name is taken, as it is after an earlier run.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string longLine = WriteScript("long-line.txt", "tap 1 1\n\n" + std::string(5000, '#') + "\n");
  std::string huge;
  while (huge.size() <= (size_t(16) << 20)) huge += "wait 1\n";
  const std::string hugeScript = WriteScript("huge.txt", huge);
  const std::string bell = WriteScript("bell.txt", "tap 1 1\x07\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--headless", "--script", bad}, bad + ": line 3: unknown action 'jump'"},
      {{"--headless", "--script", missing}, "cannot read the script " + missing},
      {{"--headless", "--script", folder}, "cannot read the script " + folder},
      {{"--headless", "--script", fifo}, "cannot read the script " + fifo},
      {{"--headless", "--script", "/dev/zero"}, "cannot read the script /dev/zero"},
      {{"--headless", "--script", longLine}, longLine + ": line 3: the line is longer than 4096 bytes"},
      {{"--headless", "--script", hugeScript},
       hugeScript + ": line " + std::to_string((size_t(16) << 20) / 7 + 1) + ": the script goes on past 16 MiB"},
      {{"--headless", "--script", bell}, bell + ": line 1: bad y '1\\x07' for 'tap' (0 to 319)"},
      {{"--headless", "--script"}, "option '--script' needs a value (--script=FILE)"},
      {{"--headless", "--fast"}, "unknown option '--fast'"},
      {{"--headless", "--\x1b[31m" + std::string(100, 'r')},
       "unknown option '--\\x1b[31m" + std::string(53, 'r') + "...'"},
      {{"--headless", "--root", Temp("root")}, "the executable lies outside the device root"},
      {{"--headless", "--root", Temp("no-such-root")},
       "--root '" + Temp("no-such-root") + "': No such file or directory"},
      {{"--headless", "--root", bad}, "--root '" + bad + "': not a folder"},
      {{"--headless", "--root", Temp("root"), "--module", "\\x.exe", "--pictures", bad},
       "--pictures '" + bad + "': not a folder"},
      {{"--headless", "--pictures", ""}, "--pictures needs a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Clears what the case before may have left. The record keeps its address, so g stays right.
    program = Program();
    EXPECT_EQ(RunArgs(c.args), 2);
    EXPECT_NE(stderrText.find(c.message), std::string::npos) << stderrText;
    // Exactly one line break: even an argument holding control characters gives a single line of
    // message.
    EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << "one line: " << stderrText;
    EXPECT_EQ(program.main, nullptr) << "the program did not start";
  }
}

TEST_F(HeadlessCommandLine, GoodScriptRunsWithTheGivenModule) {
  std::string script = WriteScript("good.txt", "tap 50 50\nwait 10\n");
  std::filesystem::create_directories(Temp("root"));
  EXPECT_EQ(RunArgs({"--headless", "--script", script, "--root", Temp("root"), "--module", "\\Game\\game.exe"}), 0)
      << stderrText;
  EXPECT_EQ(program.taps, 1);
  EXPECT_EQ(program.modulePath, u"\\Game\\game.exe");
  EXPECT_TRUE(stderrText.empty()) << stderrText;

  std::string quitting = WriteScript("quit.txt", "tap 5 30\n");
  // Without this the tap counted above and the old window handle would carry over into the next
  // run.
  program = Program();
  EXPECT_EQ(RunArgs({"--headless", "--script", quitting, "--module", "\\x.exe"}), 7);
}

// A shot to a FIFO nobody reads, to a device or into a missing folder fails at once; the
// script runs to its end and the run then ends with 3, each failure naming its line.
TEST_F(HeadlessCommandLine, FailedShotsNeverBlockAndEndTheRunWithThree) {
  const std::string fifo = Temp("shot-fifo");
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string good = Temp("good-shot.png");
  std::remove(good.c_str());
  const std::string script = WriteScript("shots.txt", "shot " + fifo + "\ntap 50 50\nshot /dev/null\nshot " +
                                                          Temp("missing/a.png") + "\nshot " + good + "\ntap 60 60\n");
  EXPECT_EQ(RunArgs({"--headless", "--script", script, "--module", "\\x.exe"}), 3);
  EXPECT_EQ(program.taps, 2) << "the script ran to its end";
  // TinyWinMain also returns 3 when its class cannot be registered; this tells that 3 from the one
  // for failed shots.
  EXPECT_TRUE(program.winMainReturned);
  for (const std::string& line : {script + ": line 1: cannot write the screenshot '" + fifo + "'\n",
                                  script + ": line 3: cannot write the screenshot '/dev/null'\n",
                                  script + ": line 4: cannot write the screenshot '" + Temp("missing/a.png") + "'\n"})
    EXPECT_NE(stderrText.find(line), std::string::npos) << line << " in " << stderrText;
  EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 3) << stderrText;
  EXPECT_TRUE(std::filesystem::is_regular_file(good)) << "the good shot was written";
  EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << "and the FIFO left alone";
}

TEST_F(HeadlessCommandLine, DefaultModuleIsTheExecutableInsideTheRoot) {
  std::string script = WriteScript("empty.txt", "");
  // With the whole file system as the root, the test's own executable is sure to lie inside it,
  // and no module is named.
  EXPECT_EQ(RunArgs({"--headless", "--script", script, "--root", "/"}), 0) << stderrText;
  std::u16string expected;
  // The run happens in this process, so /proc/self/exe is the executable meant; canonical follows
  // that link to the real path.
  ASSERT_TRUE(files::HostToDevicePath(std::filesystem::canonical("/proc/self/exe").string(), expected));
  EXPECT_EQ(program.modulePath, expected);
}

// What a command line set, as words: the options that differ from their defaults.
std::string Summary(const DeviceOptions& o) {
  std::string s;
  // Puts a blank before each word but the first. The words come in the order of the calls below,
  // not of the command line: "--mute --debug --headless" gives "headless mute debug".
  auto add = [&](bool set, const std::string& word) {
    if (set) s += (s.empty() ? "" : " ") + word;
  };
  add(o.help, "help");
  add(o.version, "version");
  add(o.headless, "headless");
  add(o.haveScript, "script=" + o.script);
  // Goes by the flag, not the text, so "--root=" still shows as an empty "root=" beside its error.
  // An empty --pictures shows its error alone.
  add(o.haveRoot, "root=" + o.root);
  add(!o.module.empty(), "module=" + o.module);
  add(!o.pictures.empty(), "pictures=" + o.pictures);
  // 0 stands for a zoom not given, as the parser takes only 1 to 16.
  add(o.zoom != 0, "zoom=" + std::to_string(o.zoom));
  add(o.mute, "mute");
  add(o.debug, "debug");
  add(!o.error.empty(), "error: " + o.error);
  return s;
}

// The command line as GNU programs read it: an option's value after "=" or as the next
// argument, -h and -V, "--" at the end of the options, and nothing but options.
TEST(DeviceCommandLine, OptionsAreReadAsGnuProgramsReadThem) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{}, ""},
      {{"--zoom=3"}, "zoom=3"},
      {{"--zoom", "3"}, "zoom=3"},
      {{"--zoom=016"}, "zoom=16"},
      {{"--root=/r", "--module=\\t.exe", "--pictures=/p"}, "root=/r module=\\t.exe pictures=/p"},
      {{"--root", "/r", "--module", "\\t.exe", "--pictures", "/p"}, "root=/r module=\\t.exe pictures=/p"},
      {{"--root=/a=b"}, "root=/a=b"},  // the first "=" ends the name
      {{"--script=s.txt"}, "headless script=s.txt"},
      {{"--script", "--mute"}, "headless script=--mute"},  // the next argument is the value, whatever it is
      {{"--mute", "--debug", "--headless"}, "headless mute debug"},
      {{"--zoom=2", "--zoom=4"}, "zoom=4"},  // the last one counts
      {{"-h"}, "help"},
      {{"-V"}, "version"},
      {{"-hV"}, "help"},                // --help and --version end the reading,
      {{"--help", "--bogus"}, "help"},  // so that what follows them does not matter
      {{"--version", "x"}, "version"},
      {{"--"}, ""},
      {{"--mute", "--"}, "mute"},
      // Numbers with blanks or signs are no numbers.
      {{"--zoom", " 2"}, "error: --zoom needs a whole number from 1 to 16, not ' 2'"},
      {{"--zoom", "2 "}, "error: --zoom needs a whole number from 1 to 16, not '2 '"},
      {{"--zoom=+2"}, "error: --zoom needs a whole number from 1 to 16, not '+2'"},
      {{"--zoom=0"}, "error: --zoom needs a whole number from 1 to 16, not '0'"},
      {{"--zoom=17"}, "error: --zoom needs a whole number from 1 to 16, not '17'"},
      {{"--zoom="}, "error: --zoom needs a whole number from 1 to 16, not ''"},
      {{"--zoom=99999999999999999999"}, "error: --zoom needs a whole number from 1 to 16, not '99999999999999999999'"},
      {{"--zoom"}, "error: option '--zoom' needs a value (--zoom=N)"},
      {{"--mute=yes"}, "error: option '--mute' takes no value"},
      {{"--help=all"}, "error: option '--help' takes no value"},
      {{"--root="}, "root= error: --root needs a folder"},
      {{"--pictures", ""}, "error: --pictures needs a folder"},
      {{"--zo=3"}, "error: unknown option '--zo=3'"},  // no abbreviations
      {{"-x"}, "error: unknown option '-x'"},
      {{"-hx"}, "help"},
      {{"-xh"}, "error: unknown option '-x'"},
      {{"-\xff"}, "error: unknown option '-\\xff'"},
      {{"--\xff\x1b[2J"}, "error: unknown option '--\\xff\\x1b[2J'"},
      {{"game.exe"}, "error: unexpected argument 'game.exe' (tessarine takes options only)"},
      {{"-"}, "error: unexpected argument '-' (tessarine takes options only)"},
      {{"--", "--mute"}, "error: unexpected argument '--mute' (tessarine takes options only)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words{"tessarine"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // Taken only once words is complete, since growing the vector could move the strings.
    for (std::string& w : words) argv.push_back(w.data());
    std::string line;
    // The brackets make empty arguments and stray blanks visible when a case fails, as in "
    // [--zoom] [ 2]".
    for (const std::string& a : c.args) line += " [" + a + "]";
    EXPECT_EQ(Summary(ParseDeviceOptions(int(argv.size()), argv.data())), c.expected) << line;
  }
}

// --help lists every option of the table, in the form the parser reads, with its words.
TEST(DeviceCommandLine, HelpListsEveryOptionOfTheTable) {
  const std::string help = OptionsHelp();
  std::string words;  // the help's words, one blank between each two
  // Line breaks become blanks and runs of blanks become one, so an option's words are found even
  // where the help wraps them over several lines.
  for (char c : help)
    if (!((c == ' ' || c == '\n') && (words.empty() || words.back() == ' '))) words += c == '\n' ? ' ' : c;
  for (const DeviceOption& option : kDeviceOptions) {
    SCOPED_TRACE(option.name);
    EXPECT_NE(help.find("  " + OptionForm(option)), std::string::npos) << help;
    EXPECT_NE(words.find(option.help), std::string::npos) << help;
  }
  EXPECT_EQ(OptionForm(kDeviceOptions[int(OptionId::Help)]), "-h, --help");
  EXPECT_EQ(OptionForm(kDeviceOptions[int(OptionId::Version)]), "-V, --version");
  EXPECT_EQ(OptionForm(kDeviceOptions[int(OptionId::Zoom)]), "--zoom=N");
  // Looking an option up by its id, as the three lines above do, works only while the table is in
  // the order of the ids.
  for (size_t i = 0; i < std::size(kDeviceOptions); ++i) EXPECT_EQ(int(kDeviceOptions[i].id), int(i));
  std::istringstream lines(help);
  for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), 80u) << l;
}

}  // namespace
}  // namespace handheld
