// The move-count text and the picture folder derived from the module path.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "app/app.h"
#include "board/ecran.h"
#include "handheld/testing.h"

namespace {

std::u16string MoveText(int32_t count) {
  WCHAR text[kMoveTextLength];
  FormatMoveCount(count, text);
  return text;
}

TEST(MoveCount, HasNoSingularAndFitsAnyCount) {
  EXPECT_EQ(MoveText(0), u"0 moves");
  EXPECT_EQ(MoveText(1), u"1 moves");
  EXPECT_EQ(MoveText(42), u"42 moves");
  EXPECT_EQ(MoveText(INT_MAX), u"2147483647 moves");
  EXPECT_EQ(MoveText(INT_MIN), u"-2147483648 moves");
}

TEST(GameSound, OnlyTheClickExists) {
  handheld::testing::ClearSoundRequests();
  PlayGameSound(0);
  PlayGameSound(2);
  EXPECT_TRUE(handheld::testing::SoundRequests().empty());
  PlayGameSound(1);
  const auto requests = handheld::testing::SoundRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].resourceId, kClickSound);
  EXPECT_EQ(requests[0].flags, static_cast<uint32_t>(SND_RESOURCE | SND_NOWAIT));
}

std::u16string Folder(const std::u16string& modulePath) {
  WCHAR folder[kPictureFolderLength];
  ComposePictureFolder(modulePath.c_str(), static_cast<int>(modulePath.size()), folder);
  return folder;
}

TEST(PictureFolder, FromTheModulePath) {
  struct Case {
    std::u16string modulePath;
    std::u16string folder;
  };
  const Case cases[] = {
      {u"\\Program Files\\Puzzle\\puzzle.exe", u"\\Program Files\\Puzzle\\Pictures"},
      {u"\\puzzle.exe", u"\\Pictures"},
      {u"puzzle.exe", u"Pictures"},
      {u"", u"Pictures"},
      {u"\\", u"Pictures"},
      // The last character is never the cut.
      {u"\\Games\\Puzzle\\", u"\\Games\\Pictures"},
      {u"a\\", u"Pictures"},
      {u"\\a", u"\\Pictures"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Folder(c.modulePath), c.folder) << std::string(c.modulePath.begin(), c.modulePath.end());
}

TEST(PictureFolder, LongestModulePathStillFits) {
  std::u16string path = u"\\" + std::u16string(250, u'd') + u"\\x.e";  // 255 characters
  path.resize(254);
  const std::u16string folder = Folder(path);
  EXPECT_EQ(folder, u"\\" + std::u16string(250, u'd') + u"\\Pictures");
  EXPECT_LT(folder.size(), static_cast<size_t>(kPictureFolderLength));
}

}  // namespace
