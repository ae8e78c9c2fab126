// The executable's command line, before any window opens.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "desktop_session.h"
#include "support/device_root.h"
#include "support/process.h"

namespace e2e {
namespace {

using testsupport::ChildProcess;
using testsupport::TempFolder;

// The options that choose the device's files fail before any window opens.
TEST(DesktopOptions, AMissingRootOrAPicturesFolderThatIsNoneExitsWithTwo) {
  TempFolder folder;
  const std::string file = folder.path() + "/file";
  // The unnamed stream is closed at the end of this statement, so the regular file is on disk
  // before the first launch; two cases name it to get "not a folder".
  std::ofstream(file) << "x";
  // Each case pairs its arguments with the text expected after "tessarine: ". The last case joins
  // option and value with "=", while the others pass them as two arguments.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--root", folder.path() + "/none"}, "--root '" + folder.path() + "/none': No such file or directory"},
      {{"--root", file}, "--root '" + file + "': not a folder"},
      {{"--pictures", file}, "--pictures '" + file + "': not a folder"},
      {{"--pictures=" + folder.path() + "/none"}, "--pictures '" + folder.path() + "/none': No such file or directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{kExecutable};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildProcess game;
    const std::string log = folder.path() + "/log";
    // Empty display variables and SDL's dummy driver keep the run independent of a display server.
    ASSERT_TRUE(game.Start(argv, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=dummy"}, log));
    int code = -1;
    // A game that accepted the options and kept running would fail here, at the timeout.
    ASSERT_TRUE(game.Wait(kToolTimeoutMs, code)) << c.message;
    EXPECT_EQ(code, 2) << c.message;
    EXPECT_NE(ReadText(log).find("tessarine: " + c.message), std::string::npos) << ReadText(log);
  }
}

}  // namespace
}  // namespace e2e
