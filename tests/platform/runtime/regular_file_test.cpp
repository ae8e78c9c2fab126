// The reader of regular files: what it reads, what it refuses without waiting, and the
// bound on what it reads.
#include "runtime/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "support/device_root.h"

namespace {

using handheld::FileRefusal;

const char* Name(FileRefusal r) {
  switch (r) {
    case FileRefusal::None:
      return "none";
    case FileRefusal::SystemError:
      return "system error";
    case FileRefusal::Folder:
      return "folder";
    case FileRefusal::NotRegular:
      return "not regular";
    case FileRefusal::TooLarge:
      return "too large";
  }
  return "?";
}

class RegularFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    Write("ten", "0123456789");
    Write("empty", "");
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(Path("ten").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(::symlink(Path("fifo").c_str(), Path("link-to-fifo").c_str()), 0);
  }
  std::string Path(const std::string& name) const { return folder_.path() + "/" + name; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  testsupport::TempFolder folder_{"regular-file"};
};

// What each kind of name reads as, with a bound of 10 bytes unless the case says otherwise;
// none of them waits (a FIFO with no writer, or /dev/zero, would hang the test).
TEST_F(RegularFile, ReadsRegularFilesWholeAndRefusesTheRest) {
  constexpr auto kRefuse = handheld::PastTheBound::Refuse;
  constexpr auto kKeepFirst = handheld::PastTheBound::KeepFirst;
  struct Case {
    const char* name;  // below the folder, or an absolute path
    size_t maxBytes;
    handheld::PastTheBound past;
    bool ok;
    FileRefusal why;
    std::string contents;
  };
  const Case cases[] = {
      {"ten", 10, kRefuse, true, FileRefusal::None, "0123456789"},
      {"ten", 100, kRefuse, true, FileRefusal::None, "0123456789"},
      {"ten", 10, kKeepFirst, true, FileRefusal::None, "0123456789"},
      {"empty", 10, kRefuse, true, FileRefusal::None, ""},
      {"link", 10, kRefuse, true, FileRefusal::None, "0123456789"},
      // Past the bound: refused by its size before anything is read, or read up to the
      // bound for a caller that says where the text went over.
      {"ten", 9, kRefuse, false, FileRefusal::TooLarge, ""},
      {"ten", 9, kKeepFirst, false, FileRefusal::TooLarge, "012345678"},
      {"ten", 0, kKeepFirst, false, FileRefusal::TooLarge, ""},
      // A regular file whose stated size (0) is not what it holds: the reads decide.
      {"/proc/self/status", 10, kRefuse, false, FileRefusal::TooLarge, ""},
      {"folder", 10, kRefuse, false, FileRefusal::Folder, ""},
      {"fifo", 10, kKeepFirst, false, FileRefusal::NotRegular, ""},
      {"link-to-fifo", 10, kRefuse, false, FileRefusal::NotRegular, ""},
      {"/dev/zero", 10, kKeepFirst, false, FileRefusal::NotRegular, ""},
      {"/dev/null", 10, kRefuse, false, FileRefusal::NotRegular, ""},
      {"missing", 10, kRefuse, false, FileRefusal::SystemError, ""},
      {"ten/below a file", 10, kRefuse, false, FileRefusal::SystemError, ""},
  };
  for (const Case& c : cases) {
    const std::string path = c.name[0] == '/' ? std::string(c.name) : Path(c.name);
    const std::string what = std::string(c.name) + " with " + std::to_string(c.maxBytes);
    std::string contents = "left over";
    FileRefusal why = FileRefusal::None;
    const bool ok = handheld::ReadRegularFile(path, c.maxBytes, contents, why, c.past);
    EXPECT_EQ(ok, c.ok) << what;
    EXPECT_STREQ(Name(why), Name(c.why)) << what;
    EXPECT_EQ(contents, c.contents) << what;
    // The look alone sees what the open refuses, but for the size.
    EXPECT_STREQ(Name(handheld::LookAtFile(path)), Name(c.why == FileRefusal::TooLarge ? FileRefusal::None : c.why))
        << what;
  }
}

TEST_F(RegularFile, ASystemErrorLeavesItsErrno) {
  FileRefusal why = FileRefusal::None;
  EXPECT_EQ(handheld::OpenRegularFile(Path("missing"), why), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(handheld::OpenRegularFile(Path("ten/below a file"), why), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(why, FileRefusal::SystemError);
}

// The descriptor is an ordinary one: blocking reads, closed on exec.
TEST_F(RegularFile, OpensAPlainDescriptor) {
  FileRefusal why = FileRefusal::SystemError;
  const int fd = handheld::OpenRegularFile(Path("ten"), why);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(why, FileRefusal::None);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY);
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  char bytes[4] = {};
  EXPECT_EQ(::read(fd, bytes, 3), 3);
  EXPECT_STREQ(bytes, "012");
  ::close(fd);
}

}  // namespace
