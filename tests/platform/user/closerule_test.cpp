// Where a close request goes, as a table over the program's states.
#include "user/closerule.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace handheld::user {
namespace {

// The windows of the game's states. Serial numbers give their creation order.
HWND W(int n) { return reinterpret_cast<HWND>(uintptr_t(0x1000 + n)); }

// The work area is what the two bars leave free: it starts at y 26, the bottom of kNavBar, and
// ends at y 294, the top of kMenuBar. A window counts as covering only if it contains this whole
// rectangle.
constexpr RECT kWork{0, 26, 240, 294};
constexpr RECT kChooser{30, 90, 210, 210};
// One row taller than the work area, so its size alone would let the window pass as covering. The
// dialog flag on kSelectionDialog is what keeps it from winning over the main window when it is in
// front.
constexpr RECT kSelection{0, 26, 240, 295};
constexpr RECT kNavBar{0, 0, 240, 26};
constexpr RECT kMenuBar{0, 294, 240, 320};
constexpr RECT kPopup{0, 234, 100, 294};

// Sets only a handle, a rectangle, a serial and visibility. The helpers after it take the struct
// by value, change one flag and return the copy, so they nest, as in Owned(Dialog(Info(...))), and
// leave shared constants such as kMain untouched.
CloseWindowInfo Info(int n, RECT rect, uint64_t serial) {
  CloseWindowInfo info;
  info.window = W(n);
  info.visible = true;
  info.rect = rect;
  info.createdSerial = serial;
  return info;
}
CloseWindowInfo Shell(int n, RECT rect, uint64_t serial) {
  CloseWindowInfo info = Info(n, rect, serial);
  info.shell = true;
  return info;
}
CloseWindowInfo Hidden(CloseWindowInfo info) {
  info.visible = false;
  return info;
}
CloseWindowInfo Owned(CloseWindowInfo info) {
  info.owned = true;
  return info;
}
CloseWindowInfo Dialog(CloseWindowInfo info) {
  info.dialog = true;
  return info;
}

const CloseWindowInfo kNav = Shell(90, kNavBar, 2);
const CloseWindowInfo kBar = Owned(Shell(91, kMenuBar, 3));
// Serial 1 makes this the oldest window in the table, so wherever it is visible it wins among
// covering windows, unless another covering one is in front.
const CloseWindowInfo kMain = Info(1, kWork, 1);
const CloseWindowInfo kChooserWindow = Info(2, kChooser, 5);
const CloseWindowInfo kInfoScreen = Owned(Dialog(Info(3, kWork, 6)));
const CloseWindowInfo kSelectionDialog = Dialog(Info(4, kSelection, 7));
const CloseWindowInfo kPopupWindow = Owned(Shell(92, kPopup, 8));
const CloseWindowInfo kExitScreen = Info(5, kWork, 9);
const CloseWindowInfo kLaterCovering = Info(6, kWork, 10);
const CloseWindowInfo kOwnedCovering = Owned(Info(7, kWork, 11));

std::string Name(HWND window) {
  static const std::map<HWND, std::string> names = {{nullptr, "none"},     {W(1), "main"},      {W(2), "chooser"},
                                                    {W(3), "info screen"}, {W(4), "selection"}, {W(5), "exit screen"},
                                                    {W(6), "later"},       {W(7), "owned"},     {W(90), "nav bar"},
                                                    {W(91), "menu bar"},   {W(92), "popup"}};
  auto it = names.find(window);
  return it == names.end() ? "?" : it->second;
}

// A shutdown hides the target in the message, since the two are alternatives.
std::string Describe(const CloseDecision& d) { return d.shutdown ? "shutdown" : Name(d.target); }

// `topFirst` is the z-order from the top down. It is independent of `foreground`, which may be
// null or one of the shell's windows.
struct CloseCase {
  const char* state;
  std::vector<CloseWindowInfo> topFirst;
  HWND foreground;
  CloseDecision want;
};

// The rows pin an order of preference: a covering foreground window, the covering window with the
// lowest serial, the foreground window if it is not the shell's, the topmost visible window, a
// hidden one, and shutdown when the program has no window. Hidden, owned, dialog and shell windows
// never count as covering. With kLaterCovering (serial 10) above kMain (serial 1) and the chooser
// in front, the chooser does not cover, so serial 1 wins.
TEST(CloseRule, TargetTable) {
  const CloseDecision toMain{W(1), false}, toExit{W(5), false}, shutdown{nullptr, true};
  const std::vector<CloseCase> cases = {
      {"play", {kNav, kBar, kMain}, W(1), toMain},
      {"play, nothing in front", {kNav, kBar, kMain}, nullptr, toMain},
      {"the chooser in front", {kNav, kChooserWindow, kBar, kMain}, W(2), toMain},
      {"an information screen in front (owned dialog)", {kNav, kInfoScreen, kBar, kMain}, W(3), toMain},
      {"the selection dialog over the chooser", {kNav, kSelectionDialog, kChooserWindow, kBar, kMain}, W(4), toMain},
      {"a popup open", {kNav, kPopupWindow, kBar, kMain}, W(1), toMain},
      {"the menu bar was left in front", {kNav, kPopupWindow, kBar, kMain}, W(91), toMain},
      {"the exit screen", {kNav, kExitScreen, kChooserWindow}, W(5), toExit},
      {"the exit screen behind the chooser in front", {kNav, kChooserWindow, kExitScreen}, W(2), toExit},
      {"the exit screen with the selection dialog in front",
       {kNav, kSelectionDialog, kExitScreen, kChooserWindow},
       W(4),
       toExit},
      {"the exit screen, nothing in front", {kNav, kExitScreen}, nullptr, toExit},
      {"a later covering window in front takes it", {kNav, kLaterCovering, kBar, kMain}, W(6), CloseDecision{W(6)}},
      {"otherwise the oldest covering window, whatever the z-order",
       {kNav, kChooserWindow, kLaterCovering, kBar, kMain},
       W(2),
       toMain},
      {"an owned covering window is passed over", {kNav, kOwnedCovering, kBar, kMain}, W(7), toMain},
      {"a hidden main window is passed over", {kNav, kChooserWindow, Hidden(kMain)}, W(2), CloseDecision{W(2)}},
      {"no covering window: the foreground window",
       {kNav, kChooserWindow, kSelectionDialog},
       W(4),
       CloseDecision{W(4)}},
      {"no covering window, a shell window in front: the topmost visible one",
       {kNav, kBar, kSelectionDialog, kChooserWindow},
       W(91),
       CloseDecision{W(4)}},
      {"no covering window, nothing in front, the top one hidden",
       {kNav, Hidden(kChooserWindow), kSelectionDialog},
       nullptr,
       CloseDecision{W(4)}},
      {"only hidden windows of the program", {kNav, Hidden(kChooserWindow)}, nullptr, CloseDecision{W(2)}},
      {"only the shell's windows", {kNav, kBar}, W(91), shutdown},
      {"a shell window that covers the area is never a target",
       {Shell(93, RECT{0, 0, 240, 320}, 12), kNav},
       W(93),
       shutdown},
      {"no window at all", {}, nullptr, shutdown},
  };
  // Mismatches are gathered first, so one run names every failing state.
  std::ostringstream failures;
  for (const CloseCase& c : cases) {
    const CloseDecision got = ChooseCloseTarget(c.topFirst, c.foreground);
    if (!(got == c.want))
      failures << "  " << c.state << ": got " << Describe(got) << ", want " << Describe(c.want) << "\n";
  }
  EXPECT_TRUE(failures.str().empty()) << failures.str();
}

TEST(CloseRule, CandidatesCoverTheWholeWorkArea) {
  struct Edge {
    RECT rect;
    bool candidate;
  };
  // Containment allows equal edges: {-1, 25, 241, 295} passes, while {1, 26, 240, 294} leaves
  // column 0 bare and fails. The four failing rows each fall one pixel short on a different side.
  const std::vector<Edge> edges = {
      {{0, 26, 240, 294}, true},  {{-1, 25, 241, 295}, true}, {{0, 0, 240, 320}, true},   {{1, 26, 240, 294}, false},
      {{0, 27, 240, 294}, false}, {{0, 26, 239, 294}, false}, {{0, 26, 240, 293}, false},
  };
  for (const Edge& e : edges) {
    CloseWindowInfo info = Info(1, e.rect, 1);
    EXPECT_EQ(IsCloseCandidate(info), e.candidate)
        << e.rect.left << "," << e.rect.top << "," << e.rect.right << "," << e.rect.bottom;
  }
}

}  // namespace
}  // namespace handheld::user
