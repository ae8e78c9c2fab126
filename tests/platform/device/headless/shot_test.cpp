// The screenshot writer that the headless `shot` and the desktop's F12 use: each picture is
// written whole beside its name and renamed into place.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "support/device_root.h"

namespace handheld {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsScreenPng(const std::string& path) {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  return ReadPngFile(path, width, height, pixels) && width == 240 && height == 320;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ShotWriter : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }
  testsupport::TempFolder folder_{"shots"};
};

TEST_F(ShotWriter, ALinkAtTheNameIsReplacedAndItsTargetLeftAlone) {
  std::ofstream(Path("target.txt")) << "keep me";
  fs::create_symlink(Path("target.txt"), Path("shot.png"));
  ASSERT_TRUE(WriteScreenPng(Path("shot.png")));
  EXPECT_FALSE(fs::is_symlink(Path("shot.png")));
  EXPECT_TRUE(IsScreenPng(Path("shot.png")));
  EXPECT_EQ(ReadText(Path("target.txt")), "keep me");
  EXPECT_EQ(Names(folder_.path()), (std::vector<std::string>{"shot.png", "target.txt"})) << "no temporary file left";
}

// A FIFO, a device or a folder at the name is no picture's place: refused, and left as it is.
TEST_F(ShotWriter, AnythingButAFileOrALinkAtTheNameIsRefused) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Path("folder"));
  for (const std::string& name : {Path("fifo"), Path("folder"), std::string("/dev/null")})
    EXPECT_FALSE(WriteScreenPng(name)) << name;
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));
  EXPECT_TRUE(fs::is_directory(Path("folder")));
}

// The desktop's F12 never replaces a picture: a second shot in the same second, with the same
// name, gets a number.
TEST_F(ShotWriter, ANewShotNeverReplacesOneOfTheSameName) {
  std::vector<std::string> written(3);
  for (std::string& w : written) ASSERT_TRUE(WriteNewScreenPng(Path("tessarine-20270105-070309.png"), w));
  EXPECT_EQ(written,
            (std::vector<std::string>{Path("tessarine-20270105-070309.png"), Path("tessarine-20270105-070309-2.png"),
                                      Path("tessarine-20270105-070309-3.png")}));
  for (const std::string& w : written) EXPECT_TRUE(IsScreenPng(w)) << w;
  EXPECT_EQ(Names(folder_.path()).size(), 3u) << "no temporary file left";

  const struct {
    const char* path;
    int number;
    const char* numbered;
  } names[] = {
      {"a/b.png", 1, "a/b.png"}, {"a/b.png", 2, "a/b-2.png"},   {"shot", 3, "shot-3"},
      {".png", 2, ".png-2"},     {"x.d/shot", 2, "x.d/shot-2"}, {"a.b.png", 12, "a.b-12.png"},
  };
  for (const auto& n : names) EXPECT_EQ(NumberedName(n.path, n.number), n.numbered) << n.path;
}

// A disk that fills up while the picture is written (here the file size limit, which fails
// the write as a full disk does) leaves neither a partial nor an empty file, and a picture
// that was at the name before stays whole. The writer runs in a child process, which alone
// has the limit.
TEST_F(ShotWriter, AFullDiskLeavesNothingAndTheOldPictureWhole) {
  ASSERT_TRUE(WriteScreenPng(Path("old.png")));
  const std::string old = ReadText(Path("old.png"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    // Half of what the picture takes.
    const rlim_t half = rlim_t(old.size() / 2);
    rlimit limit{half, half};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string written;
    const bool any = WriteScreenPng(Path("old.png")) || WriteScreenPng(Path("new.png")) ||
                     WriteNewScreenPng(Path("new.png"), written);
    _exit(any ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write that did not fit was reported as done";
  EXPECT_EQ(ReadText(Path("old.png")), old);
  EXPECT_EQ(Names(folder_.path()), (std::vector<std::string>{"old.png"})) << "something of a failed shot is left";
}

// Eight runs of the program that shoot the same path again and again at once leave one
// whole picture there, and no temporary file.
TEST_F(ShotWriter, EightRunsWritingTheSamePathLeaveOneWholePicture) {
  const std::string program = std::string(TESS_BINARY_DIR) + "/tessarine";
  if (!fs::exists(program)) GTEST_SKIP() << "the program is not built";
  std::string script;
  for (int i = 0; i < 20; ++i) script += "shot " + Path("same.png") + "\ntap 10 40\n";
  std::ofstream(Path("shots.script")) << script;
  fs::create_directory(Path("root"));
  std::vector<pid_t> runs;
  for (int i = 0; i < 8; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(program.c_str(), program.c_str(), "--headless", "--script", Path("shots.script").c_str(), "--root",
            Path("root").c_str(), "--module", "\\Tessarine.exe", static_cast<char*>(nullptr));
      _exit(127);
    }
    runs.push_back(pid);
  }
  for (pid_t pid : runs) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_TRUE(IsScreenPng(Path("same.png")));
  EXPECT_EQ(Names(folder_.path()), (std::vector<std::string>{"root", "same.png", "shots.script"}));
}

}  // namespace
}  // namespace handheld
