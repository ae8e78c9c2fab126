// Shared pieces of the window-system tests: a recording window procedure, expected message
// sequences with a side-by-side dump, and a fixture that runs each test on its own headless
// device with a clean window system.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device/headless/headless_device.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"
#include "user/wm.h"

namespace handheld::usertest {

// One message as a window received it. The window is named by its title.
struct Rec {
  std::string window;
  UINT message;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool params = false;  // compare wParam and lParam too
};

std::string MessageName(UINT message);

// Records what reaches RecordingProc. Messages in `ignored` are not recorded (by default
// the size, move, show, activation and focus notices, which most tests do not care about).
class Recorder {
 public:
  Recorder();
  ~Recorder();
  std::vector<Rec> log;
  std::set<UINT> ignored;
  // Runs first for every message; a value it returns is the message's result, otherwise
  // the message goes to DefWindowProcW.
  std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> handler;
  static Recorder* current;
};

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Expects exactly these messages, in this order; on a mismatch prints both lists side by
// side.
void ExpectMessages(const std::vector<Rec>& expected, const std::vector<Rec>& actual);

std::string Narrow(const std::u16string& s);

// Registers a class with RecordingProc and a solid background of the colour; returns its
// name. The brush is made once per colour and kept for the process.
std::u16string RecordingClass(COLORREF background);

// A window of a recording class, named by its title.
HWND MakeWindow(const char16_t* title, COLORREF background, int x, int y, int width, int height,
                DWORD style = WS_VISIBLE, HWND parent = nullptr, DWORD exStyle = 0);

// Paints every window that has an update region, topmost first, as the queue would.
void PaintAll();

// An 18-byte dialog header followed by zeros: the template the game builds.
std::vector<uint8_t> DialogTemplate(DWORD style, short x, short y, short cx, short cy);

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Sets the device's script: actions taken one at a time whenever a loop waits.
  void Script(const HeadlessScript& script) { device.SetScript(script.Actions()); }
  headless::HeadlessDevice device;
  Recorder recorder;
};

}  // namespace handheld::usertest
