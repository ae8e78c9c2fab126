// A small program for the shell's tests: a main window at (0, 26) with the menu bar of
// resource 102, as the game has, run in-process on the headless device. Tests set its
// hooks, run it with a script, and read what its main window received.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "shell/look.h"

namespace shelltest {

// The menu commands of the test resources, as the game's menu 102 has them.
constexpr UINT kExit = 40001;
constexpr UINT kNewGame = 40002;
constexpr UINT kViewOriginal = 40011;
constexpr UINT kHelp = 40009;
constexpr UINT kAbout = 40010;

// Menu-bar resource 103: "Game" drops down as in 102, then a plain button "Go" (command
// kGo) and a disabled plain button "No" (command kNo).
constexpr UINT kGo = 777;
constexpr UINT kNo = 778;

// A command of the test program's own that opens a modal screen (see OpenInfoScreen).
constexpr UINT kOpenInfoScreen = 50001;

const handheld::ResourceTable& TestResources();

struct Received {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct TestProgram {
  HINSTANCE instance = nullptr;
  HWND main = nullptr;
  HWND menuBar = nullptr;
  BOOL menuBarMade = FALSE;
  std::vector<Received> received;  // WM_COMMAND, stylus and WM_CLOSE messages of the main window
  std::function<void(UINT command)> onCommand;
  std::u16string infoTitle = u"Help";
  DWORD infoFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG | SHIDIF_SIPDOWN;
  HWND infoScreen = nullptr;  // while the modal screen is open
  RECT infoClientOnScreen{};  // as SHInitDialog left it
  int infoScreensClosed = 0;
  // Seen by the main window's close handling, after it destroyed the main window.
  bool barAliveAfterClose = false;
  bool popupAliveAfterClose = false;

  std::vector<UINT> Commands() const;
  int StylusMessages() const;
};

// The current run's program record; reset by RunTestProgram.
TestProgram& Program();

// Runs the test program on the headless device with the script; returns its exit code.
int RunTestProgram(const handheld::HeadlessScript& script, UINT toolBarId = 102);

// Opens a modal, bordered popup dialog from an in-memory template, owned by the main
// window, as the information screens do; it returns when OK ends it.
void OpenInfoScreen();

// Geometry of the test program's menu bar and popups, in screen coordinates.
// labels: the bar's button labels, for a bar other than 102's "Game" and "Help".
RECT MenuButtonOnScreen(int index, const std::vector<std::u16string>& labels = {u"Game", u"Help"});
POINT MenuButtonCentre(int index, const std::vector<std::u16string>& labels = {u"Game", u"Help"});
// The centre of entry `entry` of the popup that button `index` drops down.
POINT PopupEntryCentre(int index, int entry);

// What the navigation bar shows now: its state, and whether the screen's top 26 rows are
// exactly the bar drawn for `want` (read before anything could refresh the bar, so a
// missed repaint shows).
struct NavBarSeen {
  std::u16string text;
  bool okButton = false;
  bool screenShowsIt = false;
  bool operator==(const NavBarSeen&) const = default;
};
NavBarSeen SeeNavBar(const handheld::shell::NavBarView& want);
std::string Describe(const NavBarSeen& seen);
std::string Narrow(const std::u16string& text);

}  // namespace shelltest
