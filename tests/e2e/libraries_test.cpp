// Which libraries a run of the executable loads, as the dynamic loader reports them: a
// headless run never loads SDL (nor anything under it), and a desktop run finds its device
// module, beside the executable in the build tree and in the library folder once installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunTool;
using testsupport::TempFolder;

const std::string kBuild = TESS_BINARY_DIR;
const std::string kExecutable = kBuild + "/tessarine";

// Everything the loader wrote for the run, from every file of the LD_DEBUG_OUTPUT prefix.
std::string LoaderLog(const std::string& folder) {
  std::string log;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("ld.", 0) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    log += text.str();
  }
  return log;
}

TEST(Libraries, AHeadlessRunLoadsNoSdl) {
  ASSERT_EQ(access(kExecutable.c_str(), X_OK), 0) << kExecutable << " is not built";
  TempFolder work;
  const std::string script = work.path() + "/shot.script";
  std::ofstream(script) << "shot " << work.path() << "/shot.png\n";
  std::string output;
  ASSERT_EQ(RunTool({kExecutable, "--headless", "--script", script, "--root", kBuild},
                    {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + work.path() + "/ld"}, 60000, &output),
            0)
      << output;
  const std::string log = LoaderLog(work.path());
  // The loader's report is there: the platform's own libraries appear in it.
  ASSERT_NE(log.find("libfreetype"), std::string::npos) << "LD_DEBUG reported nothing";
  for (const char* name : {"libSDL2", "tessarine-desktop", "libX11", "libasound", "libpulse", "libGL"})
    EXPECT_EQ(log.find(name), std::string::npos) << "a headless run loaded " << name;
}

// With no display the desktop device reports that itself, which only the loaded module
// can: a module that cannot be found is a different message.
void ExpectModuleLoads(const std::string& executable) {
  std::string output;
  const int code = RunTool({"/bin/sh", "-c", "\"$0\" 2>&1", executable},
                           {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 60000, &output);
  EXPECT_EQ(code, 1) << output;
  EXPECT_NE(output.find("no display found"), std::string::npos) << executable << ": " << output;
  EXPECT_EQ(output.find("cannot load"), std::string::npos) << executable << ": " << output;
}

TEST(Libraries, TheDesktopModuleIsFoundInTheBuildAndOnceInstalled) {
  ASSERT_EQ(access(kExecutable.c_str(), X_OK), 0) << kExecutable << " is not built";
  ExpectModuleLoads(kExecutable);

  TempFolder prefix;
  std::string output;
  ASSERT_EQ(RunTool({TESS_CMAKE_COMMAND, "--install", kBuild, "--prefix", prefix.path()}, {}, 60000, &output), 0)
      << output;
  ExpectModuleLoads(prefix.path() + "/bin/tessarine");
}

}  // namespace
