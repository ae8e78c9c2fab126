// Where the program's standard pictures are: beside the executable in the build tree, in
// the data folder once installed, whatever the install folders were called.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "device/standard_pictures.h"

namespace {

using handheld::StandardPicturesFolderFor;

TEST(StandardPictures, BesideTheExecutableElseInstalledElseBeside) {
  struct Case {
    const char* executableDir;
    const char* fromBindir;
    std::set<std::string> folders;  // what exists
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"/work/build", "../share/tessarine/Pictures", {"/work/build/Pictures"}, "/work/build/Pictures"},
      {"/usr/games", "../share/tessarine/Pictures", {"/usr/share/tessarine/Pictures"}, "/usr/share/tessarine/Pictures"},
      {"/opt/t/bin/",
       "../share/tessarine/Pictures",
       {"/opt/t/share/tessarine/Pictures"},
       "/opt/t/share/tessarine/Pictures"},
      // A Pictures folder beside an installed executable wins: it is the build tree's rule.
      {"/usr/games",
       "../share/tessarine/Pictures",
       {"/usr/games/Pictures", "/usr/share/tessarine/Pictures"},
       "/usr/games/Pictures"},
      // Neither: the folder beside, which the program finds empty.
      {"/usr/games", "../share/tessarine/Pictures", {}, "/usr/games/Pictures"},
      {"/usr/games", "", {"/usr/share/tessarine/Pictures"}, "/usr/games/Pictures"},
      // An install whose data folder lies below the executable's folder.
      {"/app", "share/tessarine/Pictures", {"/app/share/tessarine/Pictures"}, "/app/share/tessarine/Pictures"},
      {"/", "../share/tessarine/Pictures", {"/share/tessarine/Pictures"}, "/share/tessarine/Pictures"},
  };
  for (const Case& c : cases) {
    const std::string got = StandardPicturesFolderFor(
        c.executableDir, c.fromBindir, [&](const std::string& path) { return c.folders.count(path) > 0; });
    EXPECT_EQ(got, c.expected) << c.executableDir << " with " << c.fromBindir;
  }
}

}  // namespace
