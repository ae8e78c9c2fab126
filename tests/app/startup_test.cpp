// Start-up's one derived path: the picture folder, from the module path.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"

namespace {

// The length passed leaves out the terminating null, while the result is read back up to its first
// null, so ComposePictureFolder has to terminate the buffer.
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
  // Dropping the final e leaves the last backslash at index 251, so the cut keeps 251 characters
  // and the nine of "\Pictures" bring the folder to 260.
  path.resize(254);
  const std::u16string folder = Folder(path);
  EXPECT_EQ(folder, u"\\" + std::u16string(250, u'd') + u"\\Pictures");
  // Strictly less, because the buffer must also hold the terminating null.
  EXPECT_LT(folder.size(), static_cast<size_t>(kPictureFolderLength));
}

}  // namespace
