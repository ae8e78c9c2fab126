/*
 * Queues one script of stylus presses, calls and screenshots, then runs the test program with it;
 * shots between Press and Release catch a control held down.
 */
#include <gtest/gtest.h>
#include "program.h"
#include "shell/shellwin.h"
namespace shelltest {
TEST(Shots, Take) {
  handheld::HeadlessScript script;
  script.Shot("/tmp/shell_start.png");
  // Program() is looked up inside the lambda, during the run, because RunTestProgram resets the
  // record.
  script.Call([] { SHSetNavBarText(Program().main, u"12 moves"); });
  script.Press(MenuButtonCentre(0).x, MenuButtonCentre(0).y);
  script.Shot("/tmp/shell_pressed.png");
  script.Release(MenuButtonCentre(0).x, MenuButtonCentre(0).y);
  script.Press(PopupEntryCentre(0, 1).x, PopupEntryCentre(0, 1).y);
  script.Shot("/tmp/shell_popup.png");
  script.Release(PopupEntryCentre(0, 1).x, PopupEntryCentre(0, 1).y);
  script.Call([] { PostMessageW(Program().main, WM_COMMAND, kOpenInfoScreen, 0); });
  script.Press(220, 13);
  script.Shot("/tmp/shell_info.png");
  script.Release(220, 13);
  script.Tap(MenuButtonCentre(1).x, MenuButtonCentre(1).y);
  script.Shot("/tmp/shell_help.png");
  RunTestProgram(script);
}
}
