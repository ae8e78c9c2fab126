// The headless device: the handheld with no window and no sound card. The screen is in
// memory, stylus input comes from a script (or from test code), and the clock moves only
// when the script waits, the program sleeps or a sound plays, so that every run is
// reproducible.
//
// Script actions are taken one at a time, each time the program waits for input in any
// loop (GetMessageW, a modal dialog's loop, a PeekMessageW poll). When they run out, the
// device asks every loop to end, the program unwinds, and the run ends with exit code 0.
//
// The script's text form, one action a line, `#` for comments, screen pixels:
//   press X Y | move X Y | release X Y | tap X Y | drag X1 Y1 X2 Y2 [STEPS] | wait MS |
//   shot FILE.png | close
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "handheld/program.h"
#include "handheld/types.h"

namespace handheld {

enum class ScriptActionKind { Press, Move, Release, Tap, Drag, Wheel, Wait, Shot, Close, Call };

struct ScriptAction {
  ScriptActionKind kind = ScriptActionKind::Wait;
  int x = 0, y = 0;            // press, move, release, tap, wheel; drag's start
  int x2 = 0, y2 = 0;          // drag's end
  int steps = 10;              // drag: the number of equal moves between the two points
  int notches = 0;             // wheel: positive down, negative up
  bool horizontal = false;     // wheel: sideways, as with Shift held
  uint32_t ms = 0;             // wait
  std::string file;            // shot
  std::function<void()> call;  // Call: runs while the program waits for input
  int line = 0;                // the script line it came from, 0 when made in code
};

// Parses a script. On the first bad line returns false with error "line N: what is wrong";
// the text is quoted in it at most 60 characters long, control characters escaped.
bool ParseScript(const std::string& text, std::vector<ScriptAction>& actions, std::string& error);

// Builds a script in code.
class HeadlessScript {
 public:
  HeadlessScript& Press(int x, int y);
  HeadlessScript& Move(int x, int y);
  HeadlessScript& Release(int x, int y);
  HeadlessScript& Tap(int x, int y);
  HeadlessScript& Drag(int x1, int y1, int x2, int y2, int steps = 10);
  // The desktop's mouse wheel over (x, y): notches down (negative: up), or sideways.
  HeadlessScript& Wheel(int x, int y, int notches, bool horizontal = false);
  HeadlessScript& Wait(uint32_t ms);
  HeadlessScript& Shot(const std::string& file);
  HeadlessScript& Close();
  // Runs fn when the program next waits for input: it can read the screen, the program's
  // state or take a screenshot, deep inside whatever loops the program is in.
  HeadlessScript& Call(std::function<void()> fn);
  const std::vector<ScriptAction>& Actions() const { return actions_; }

 private:
  std::vector<ScriptAction> actions_;
};

struct HeadlessOptions {
  std::string rootDir;          // the host folder that is the device's "\"; empty: keep the current
  std::u16string modulePath;    // the program's device path; empty: "\Tessarine.exe"
  uint32_t startTickMs = 1000;  // the device clock when the program starts
};

// Runs WinMain in this process on a fresh headless device with the script. Returns
// WinMain's result, or 0 when the run ended because the script ran out, or 3 when a
// screenshot could not be written (each is reported on stderr after the run). Everything the
// program left in the window system is reset before and after.
int RunHeadless(WINMAINPROC winMain, const ResourceTable& resources, const HeadlessOptions& options,
                const std::vector<ScriptAction>& script);

// The command-line runner behind --headless: --script FILE, --root DIR, --module PATH.
// Bad options or a bad script give a one-line message on stderr and exit code 2 before the
// program starts: a script that is not a regular file, is over 16 MiB or has a line over
// 4 KiB. The script is checked whole first, then run a line at a time.
int RunHeadlessCommandLine(int argc, char** argv, WINMAINPROC winMain, const ResourceTable& resources);

// The screen as it stands, as a 240 x 320 RGB PNG, written whole beside the name and then
// renamed into place: a full disk leaves nothing, two writers at once leave one whole
// picture, and a symbolic link at the name is replaced, never written through. Only a
// regular file or a link is replaced; a FIFO, a device or a folder is refused at once.
bool WriteScreenPng(const std::string& path);
// The same under a name that nothing has yet: the path, else the path with "-2", "-3", ...
// before its extension (NumberedName); written is the name used.
bool WriteNewScreenPng(const std::string& path, std::string& written);
std::string NumberedName(const std::string& path, int number);
// Reads a PNG back as COLORREF pixels, top row first (for tests).
bool ReadPngFile(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels);
// One pixel of the screen as a COLORREF; CLR_INVALID outside it.
COLORREF ScreenPixel(int x, int y);

// Destroys every window (without messages: their program may be gone) and forgets the
// queue, the quit and shutdown state, capture, foreground, timers and the program's
// classes, so that the next run or test starts clean.
void ResetWindowSystem();

}  // namespace handheld
