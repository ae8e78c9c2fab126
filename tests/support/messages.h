// Expected message sequences: a recording window procedure, what it saw as a list of
// (window, message, parameters), and a comparison that prints both lists side by side.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "handheld/handheld.h"

namespace testsupport {

// One message as a window received it. The window is named by its title.
struct Rec {
  std::string window;
  UINT message;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool params = false;    // compare wParam and lParam too
  bool optional = false;  // an expected message that may be missing from what was seen
  // What the parameters pointed at, in words, read while the message was being handled
  // (a WM_NOTIFY's structure is gone once it returns). Compared when the expected
  // message gives one.
  std::string detail = {};
};

// An expected message that the platform may or may not send.
inline Rec Optional(Rec r) {
  r.optional = true;
  return r;
}

std::string MessageName(UINT message);

// Records what reaches RecordingProc. Messages in `ignored` are not recorded (by default
// the size, move, show, activation and focus notices, which most tests do not care about);
// when `only` is not empty, nothing else is recorded either.
class Recorder {
 public:
  Recorder();
  ~Recorder();
  std::vector<Rec> log;
  std::set<UINT> ignored;
  std::set<UINT> only;
  // When set, names what a recorded message's parameters point at (its Rec's detail).
  std::function<std::string(HWND, UINT, WPARAM, LPARAM)> describe;
  // Runs first for every message; a value it returns is the message's result, otherwise
  // the message goes to DefWindowProcW.
  std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> handler;
  static Recorder* current;
};

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Expects these messages, in this order, the optional ones allowed to be missing; on a
// mismatch prints both lists side by side.
void ExpectMessages(const std::vector<Rec>& expected, const std::vector<Rec>& actual);

std::string Narrow(const std::u16string& s);

// Registers a class with RecordingProc and a solid background of the colour; returns its
// name. The brush is made once per colour and kept for the process.
std::u16string RecordingClass(COLORREF background);

// A window of a recording class, named by its title.
HWND MakeWindow(const char16_t* title, COLORREF background, int x, int y, int width, int height,
                DWORD style = WS_VISIBLE, HWND parent = nullptr, DWORD exStyle = 0);

}  // namespace testsupport
