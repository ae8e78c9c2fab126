// Game start: the choice of a standard picture from the picture folder, and the kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "handheld/handheld.h"
#include "handheld/testing.h"
#include "support/canvas.h"
#include "support/device_root.h"
#include "support/pictures.h"

namespace {

using testsupport::DeviceFolder;

// Checks how a starting picture is picked: the files of a folder are listed, subfolders are left
// out, and a random value modulo the file count selects one. The fixture gives each test its own
// device folder, and the tests steer the pick by forcing the random value, setting the tick count
// or failing an allocation. Those hooks outlive a test, so TearDown resets the random value and
// the allocation failure. The last test covers StartGame calls that must begin no game, and runs
// without the fixture.
class StandardPictureTest : public ::testing::Test {
 protected:
  void TearDown() override {
    handheld::testing::ClearForcedRand();
    handheld::testing::FailAllocation(-1);
  }

  std::u16string Pick(const std::u16string& folder) {
    WCHAR path[kPictureFolderLength] = {};
    PickStandardPicture(folder.c_str(), path);
    return path;
  }

  // The files of a folder in the order the platform lists them.
  std::vector<std::u16string> ListedFiles(const std::u16string& folder) {
    std::vector<std::u16string> files;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + u"\\*.*").c_str(), &entry);
    // A failed search has no handle to close and leaves the entry unfilled, so return before the
    // loop reads it.
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return files;
  }

  DeviceFolder device_;
};

TEST_F(StandardPictureTest, OneFileIsAlwaysChosen) {
  device_.WriteFile("Pictures/only.txt", {1, 2, 3});
  device_.MakeFolder("Pictures/sub");
  // Any value modulo one file is 0. If the subfolder were counted, the odd values would give index
  // 1 of 2.
  for (int v : {0, 1, 7, 32767}) {
    handheld::testing::ForceRandValue(v);
    EXPECT_EQ(Pick(u"\\Pictures"), u"\\Pictures\\only.txt") << v;
  }
}

TEST_F(StandardPictureTest, PositionIsRandModFilesSkippingFolders) {
  device_.MakeFolder("Pictures/aaa folder");
  device_.WriteFile("Pictures/b.jpg", {1});
  device_.MakeFolder("Pictures/c folder");
  device_.WriteFile("Pictures/d.bmp", {1});
  device_.WriteFile("Pictures/e.gif", {1});
  device_.MakeFolder("Pictures/zzz folder");
  const std::vector<std::u16string> files = ListedFiles(u"\\Pictures");
  ASSERT_EQ(files.size(), 3u);
  // Nine values go round the three files three times; 4, for example, gives 4 % 3 = 1, the second
  // file.
  for (int v = 0; v < 9; ++v) {
    handheld::testing::ForceRandValue(v);
    EXPECT_EQ(Pick(u"\\Pictures"), u"\\Pictures\\" + files[size_t(v) % 3]) << "v = " << v;
  }
  // A drawn 7 with three files takes the second of them.
  handheld::testing::ForceRandValue(7);
  EXPECT_EQ(Pick(u"\\Pictures"), u"\\Pictures\\" + files[1]);
}

TEST_F(StandardPictureTest, NoFilesGiveTheFolderAndABackslash) {
  device_.MakeFolder("Empty");
  device_.MakeFolder("OnlyFolders/one");
  device_.MakeFolder("OnlyFolders/two");
  // With no files there is nothing to take 5 modulo of, so the count must be tested before the
  // division.
  handheld::testing::ForceRandValue(5);
  EXPECT_EQ(Pick(u"\\Empty"), u"\\Empty\\");
  EXPECT_EQ(Pick(u"\\OnlyFolders"), u"\\OnlyFolders\\");
  EXPECT_EQ(Pick(u"\\Missing"), u"\\Missing\\");
}

TEST_F(StandardPictureTest, TwoStartsInOneMillisecondPickTheSameFile) {
  for (const char* name :
       {"Pictures/1", "Pictures/2", "Pictures/3", "Pictures/4", "Pictures/5", "Pictures/6", "Pictures/7"})
    device_.WriteFile(name, {0});
  handheld::testing::SetTickCount(987654);
  const std::u16string first = Pick(u"\\Pictures");
  EXPECT_EQ(Pick(u"\\Pictures"), first);
  // The same seed as the platform's generator gives: the tick count.
  srand(987654);
  const std::vector<std::u16string> files = ListedFiles(u"\\Pictures");
  EXPECT_EQ(first, u"\\Pictures\\" + files[size_t(rand()) % files.size()]);
}

TEST_F(StandardPictureTest, WithoutMemoryForThePatternTheFolderCountsAsEmpty) {
  device_.WriteFile("Pictures/a.bmp", {1});
  // The folder does hold a file, so the bare backslash below can only come from the failed
  // allocation.
  handheld::testing::FailAllocation(0);
  EXPECT_EQ(Pick(u"\\Pictures"), u"\\Pictures\\");
}

TEST_F(StandardPictureTest, PatternIsFreed) {
  device_.WriteFile("Pictures/a.bmp", {1});
  const size_t before = handheld::testing::LiveLocalAllocations();
  Pick(u"\\Pictures");
  EXPECT_EQ(handheld::testing::LiveLocalAllocations(), before);
  EXPECT_EQ(handheld::testing::CountObjects().searches, 0u);
}

TEST(StartGame, BeginsNothingForOtherKindsOrWithoutAChoice) {
  App* app = GetApp();
  const App saved = *app;
  for (int kind : {0, 3, -1, kStartCustom}) {
    EXPECT_EQ(StartGame(app, kind), 0) << kind;
    EXPECT_EQ(app->selectPicture, nullptr) << kind;
    EXPECT_EQ(app->moveCount, saved.moveCount);
  }
  // No memory for the selection record: no dialog, no game.
  handheld::testing::FailAllocation(0);
  EXPECT_EQ(StartGame(app, kStartCustom), 0);
  // No fixture clears the hook here, so it is switched off by hand before later tests allocate.
  handheld::testing::FailAllocation(-1);
  EXPECT_EQ(app->selectPicture, nullptr);
}

}  // namespace
