#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/find.h"
#include "files/paths.h"
#include "support/device_root.h"

namespace handheld::testing {
namespace {

using testsupport::DeviceRootTest;

using files::DeviceToHostPath;
using files::HostToDevicePath;

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

class PathsTest : public DeviceRootTest {};

TEST_F(PathsTest, DevicePathsResolveInsideTheRoot) {
  struct Case {
    const char16_t* device;
    const char* host;  // relative to the root; "" is the root itself
  };
  const Case cases[] = {
      {u"\\", ""},
      {u"", ""},
      {u"a\\b", "a/b"},  // no current directory: relative is from the root
      {u"\\a\\\\b\\", "a/b"},
      {u"\\a\\.\\b", "a/b"},
      {u"\\a\\..\\b", "b"},
      {u"\\..\\..\\etc\\passwd", "etc/passwd"},
      {u"\\a\\..\\..\\..\\b", "b"},
      {u"\\caf\u00e9", "caf\xc3\xa9"},
      {u"\\pic\xdcff.bmp", "pic\xff.bmp"},
  };
  for (const Case& c : cases) {
    std::string host;
    ASSERT_TRUE(DeviceToHostPath(c.device, host)) << Narrow(c.device);
    EXPECT_EQ(host, std::string(c.host).empty() ? root_ : Host(c.host)) << Narrow(c.device);
  }
}

TEST_F(PathsTest, InvalidDevicePathsFailWithAnError) {
  struct Case {
    std::u16string device;
    DWORD error;
  };
  const Case cases[] = {
      {u"\\a/b", ERROR_INVALID_NAME},
      {u"\\bad\xd800name", ERROR_INVALID_NAME},  // a lone high surrogate
      {u"\\bad\xdc41name", ERROR_INVALID_NAME},  // a lone low surrogate that no byte makes
      {u"\\" + std::u16string(259, u'x'), ERROR_FILENAME_EXCED_RANGE},
      {u"\\" + std::u16string(300, u'x'), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case& c : cases) {
    std::string host = "untouched";
    SetLastError(0);
    EXPECT_FALSE(DeviceToHostPath(c.device.c_str(), host)) << Narrow(c.device);
    EXPECT_EQ(GetLastError(), c.error) << Narrow(c.device);
    EXPECT_EQ(host, "untouched");
  }
  std::string host;
  EXPECT_FALSE(DeviceToHostPath(nullptr, host));
  // 259 characters is the longest path that fits MAX_PATH with its terminator.
  EXPECT_TRUE(DeviceToHostPath((u"\\" + std::u16string(258, u'x')).c_str(), host));
}

TEST_F(PathsTest, MissingComponentsAreFoundWithoutRegardToCase) {
  MakeDir("Pictures");
  MakeFile("Pictures/Photo.JPG", "x");
  std::string host;
  ASSERT_TRUE(DeviceToHostPath(u"\\PICTURES\\photo.jpg", host));
  EXPECT_EQ(host, Host("Pictures/Photo.JPG"));
  // An exact match wins over a case-insensitive one.
  MakeFile("Pictures/photo.jpg", "y");
  ASSERT_TRUE(DeviceToHostPath(u"\\Pictures\\photo.jpg", host));
  EXPECT_EQ(host, Host("Pictures/photo.jpg"));
  // Nothing matches: the path is kept as asked, for the caller to find missing.
  ASSERT_TRUE(DeviceToHostPath(u"\\Nope\\Photo.JPG", host));
  EXPECT_EQ(host, Host("Nope/Photo.JPG"));
}

TEST_F(PathsTest, HostPathsBecomeDevicePaths) {
  struct Case {
    std::string host;
    const char16_t* device;
  };
  const Case cases[] = {
      {root_, u"\\"},
      {root_ + "/", u"\\"},
      {root_ + "/Program Files/puzzle.exe", u"\\Program Files\\puzzle.exe"},
      {root_ + "/a/./b/../c", u"\\a\\c"},
      {root_ + "/caf\xc3\xa9/x\xfe", u"\\caf\u00e9\\x\xdcfe"},
  };
  for (const Case& c : cases) {
    std::u16string device;
    ASSERT_TRUE(HostToDevicePath(c.host, device)) << c.host;
    EXPECT_EQ(device, c.device) << c.host;
  }
  std::u16string device = u"untouched";
  EXPECT_FALSE(HostToDevicePath(base_ + "/outside.exe", device));
  EXPECT_FALSE(HostToDevicePath(root_ + "/../outside.exe", device));
  EXPECT_FALSE(HostToDevicePath(root_ + "x/sibling.exe", device)) << "a prefix of the name is not the folder";
  SetLastError(0);
  EXPECT_FALSE(HostToDevicePath(root_ + "/back\\slash", device));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
  EXPECT_EQ(device, u"untouched");

  files::SetDeviceRoot("/");
  ASSERT_TRUE(HostToDevicePath("/usr/bin/env", device));
  EXPECT_EQ(device, u"\\usr\\bin\\env");
  files::SetDeviceRoot(root_);
}

TEST_F(PathsTest, TheRootIsFoundThroughSymbolicLinks) {
  ASSERT_EQ(symlink(root_.c_str(), (base_ + "/link").c_str()), 0);
  files::SetDeviceRoot(base_ + "/link/");
  EXPECT_EQ(files::DeviceRoot(), root_);
  std::u16string device;
  ASSERT_TRUE(HostToDevicePath(base_ + "/link/game.exe", device));
  EXPECT_EQ(device, u"\\game.exe");
}

// Every host name survives the trip to a device name and back, whatever its bytes.
TEST(HostNames, RoundTripExactly) {
  const std::string names[] = {
      "plain.bmp",
      "caf\xc3\xa9.jpg",       // valid two-byte UTF-8
      "\xf0\x9f\x98\x80.gif",  // valid four-byte UTF-8 (a surrogate pair)
      "latin1-\xe9t\xe9.bmp",  // Latin-1, not UTF-8
      "\xff\xfe",              // bytes never valid in UTF-8
      "\xc0\xaf",              // an overlong '/'
      "\xed\xa0\x80",          // an encoded surrogate
      "\xf4\x90\x80\x80",      // above U+10FFFF
      "cut\xe2\x82",           // a sequence cut short
      "\x80\xbf",              // lone continuation bytes
  };
  for (const std::string& name : names) {
    std::u16string device = files::NameFromHost(name);
    std::string back;
    ASSERT_TRUE(files::NameToHost(device, back)) << name;
    EXPECT_EQ(back, name);
  }
  EXPECT_EQ(files::NameFromHost("\xff"), u"\xdcff");
  EXPECT_EQ(files::NameFromHost("caf\xc3\xa9"), u"caf\u00e9");
  EXPECT_EQ(files::NameFromHost("\xed\xa0\x80"), u"\xdced\xdca0\xdc80") << "no surrogate is decoded from UTF-8";
}

TEST(HostNames, CaseFoldingOrdersNames) {
  EXPECT_TRUE(files::EqualNoCase(u"PICTURES", u"pictures"));
  EXPECT_TRUE(files::EqualNoCase(u"\u00c9T\u00c9", u"\u00e9t\u00e9"));
  EXPECT_TRUE(files::EqualNoCase(u"\u0416", u"\u0436"));
  EXPECT_FALSE(files::EqualNoCase(u"a", u"ab"));
  // A strict order: names equal but for case are still told apart, the same way each time.
  EXPECT_LT(files::CompareNoCase(u"apple", u"Banana"), 0);
  EXPECT_LT(files::CompareNoCase(u"Apple", u"apple"), 0);
  EXPECT_GT(files::CompareNoCase(u"apple", u"Apple"), 0);
  EXPECT_EQ(files::CompareNoCase(u"same", u"same"), 0);
  EXPECT_LT(files::CompareNoCase(u"ab", u"ABC"), 0);
}

TEST(SearchPatterns, MatchLikeTheHandheld) {
  struct Case {
    const char16_t* pattern;
    const char16_t* name;
    bool match;
  };
  const Case cases[] = {
      {u"*.*", u"README", true},  // *.* takes names without a dot
      {u"*.*", u"a.b.c", true},       {u"*.*", u".profile", true},      {u"*", u"anything", true},
      {u"*.jpg", u"PHOTO.JPG", true}, {u"*.jpg", u"photo.jpeg", false}, {u"*.bmp", u"x.bmp.txt", false},
      {u"a?c", u"abc", true},         {u"a?c", u"ac", false},           {u"a.*", u"a", true},
      {u"a.*", u"ab", false},         {u"*a*b", u"xxaxxb", true},       {u"*a*b", u"xxaxxbc", false},
      {u"exact", u"EXACT", true},     {u"exact", u"exact1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files::MatchPattern(c.pattern, c.name), c.match) << Narrow(c.pattern) << " ~ " << Narrow(c.name);
  }
}

}  // namespace
}  // namespace handheld::testing
