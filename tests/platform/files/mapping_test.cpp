// The device tree made of mounts: the desktop device's table from the player's folders,
// device paths to host paths (or their refusal), merged listings and hidden host names.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "device/options.h"
#include "files/mapping.h"
#include "files/paths.h"
#include "handheld/handheld.h"
#include "handheld/testing.h"

namespace handheld::files {
namespace {

std::string Narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

// Writes one line per mount, with its hosts in table order, because that order decides which
// folder wins when a name exists in several.
std::string Show(const MountTable& table) {
  std::string out;
  for (const Mount& m : table) {
    out += Narrow(m.prefix) + " ->";
    for (const std::string& h : m.hosts) out += " " + h;
    out += "\n";
  }
  return out;
}

// DesktopMounts gets its facts about the host from the places and from the folder probe passed to
// it, so the invented paths here need not exist.
TEST(DesktopMountsTest, TheTableFollowsThePlayersFolders) {
  DesktopPlaces base;
  base.home = "/home/ann";
  base.user = "ann";
  base.executable = "/opt/t/bin/tessarine";
  base.modulePath = u"\\Program Files\\Tessarine\\tessarine.exe";
  base.standardPictures = "/opt/t/share/tessarine/Pictures";
  const Mount home{u"\\My Documents", {"/home/ann"}};
  const Mount module{u"\\Program Files\\Tessarine\\tessarine.exe", {"/opt/t/bin/tessarine"}};
  // The player's folder comes first and the standard one second. DeviceTreeTest relies on that
  // order: a name present in both leads to the player's file, and a new name goes to the player's
  // folder.
  auto pictures = [](const std::string& player) {
    return Mount{u"\\Program Files\\Tessarine\\Pictures", {player, "/opt/t/share/tessarine/Pictures"}};
  };
  // An empty xdgDataHome or pictures is passed on as it is, since "not set" is itself under test.
  // An empty modulePath means that the base value is kept.
  struct Case {
    const char* what;
    std::string xdgDataHome;
    std::string pictures;
    std::u16string modulePath;
    std::set<std::string> folders;  // what exists on the host
    MountTable expected;
  };
  const Case cases[] = {
      {"no XDG_DATA_HOME, no media",
       "",
       "",
       {},
       {},
       {home, module, pictures("/home/ann/.local/share/tessarine/Pictures")}},
      {"an absolute XDG_DATA_HOME", "/data", "", {}, {}, {home, module, pictures("/data/tessarine/Pictures")}},
      {"a relative XDG_DATA_HOME is ignored",
       "rel/data",
       "",
       {},
       {},
       {home, module, pictures("/home/ann/.local/share/tessarine/Pictures")}},
      {"--pictures replaces both folders",
       "",
       "/trip",
       {},
       {},
       {home, module, Mount{u"\\Program Files\\Tessarine\\Pictures", {"/trip"}}}},
      {"/media/USER is the storage card",
       "",
       "",
       {},
       {"/media/ann", "/run/media/ann"},
       {home, module, pictures("/home/ann/.local/share/tessarine/Pictures"), Mount{u"\\Storage Card", {"/media/ann"}}}},
      {"else /run/media/USER",
       "",
       "",
       {},
       {"/run/media/ann"},
       {home, module, pictures("/home/ann/.local/share/tessarine/Pictures"),
        Mount{u"\\Storage Card", {"/run/media/ann"}}}},
      {"--module moves the program and its pictures",
       "",
       "",
       u"\\Games\\t.exe",
       {},
       {home, Mount{u"\\Games\\t.exe", {"/opt/t/bin/tessarine"}},
        Mount{u"\\Games\\Pictures", {"/home/ann/.local/share/tessarine/Pictures", "/opt/t/share/tessarine/Pictures"}}}},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one case's settings from reaching the next.
    DesktopPlaces places = base;
    places.xdgDataHome = c.xdgDataHome;
    places.pictures = c.pictures;
    if (!c.modulePath.empty()) places.modulePath = c.modulePath;
    // The probe answers from the case's own set, so a real /media folder on the test machine
    // cannot change the table. With both media folders in the set, only /media/ann may appear in
    // the result.
    const MountTable table = DesktopMounts(places, [&](const std::string& p) { return c.folders.count(p) > 0; });
    EXPECT_EQ(table, c.expected) << c.what << ":\n" << Show(table) << "expected:\n" << Show(c.expected);
  }
}

TEST(DesktopMountsTest, TheStandardPicturesAreBesideTheProgramOrInstalled) {
  // Makes a folder probe from a set. The inner lambda captures the set by value because the
  // parameter is gone by the time the probe is called.
  auto in = [](std::set<std::string> folders) {
    return [folders](const std::string& p) { return folders.count(p) > 0; };
  };
  EXPECT_EQ(StandardPicturesFolder("/b/build/tessarine", in({"/b/build/Pictures"})), "/b/build/Pictures");
  // Leaves out the third argument to check its default. The ".." stays in the result: the path is
  // joined as text and not resolved.
  EXPECT_EQ(StandardPicturesFolder("/usr/bin/tessarine", in({})), "/usr/bin/../share/tessarine/Pictures");

  // The installed folder is where the build's install folders put it, from the executable's.
  struct Case {
    // The expected path is the executable's folder, a slash and fromBindir. For "/tessarine" the
    // folder part is empty text, so "../share/tessarine/Pictures" gives
    // "/../share/tessarine/Pictures".
    const char* executable;
    const char* fromBindir;
    std::set<std::string> folders;
    const char* expected;
  };
  const Case cases[] = {
      {"/usr/games/tessarine", "../share/tessarine/Pictures", {}, "/usr/games/../share/tessarine/Pictures"},
      {"/app/tessarine", "share/tessarine/Pictures", {}, "/app/share/tessarine/Pictures"},
      {"/opt/t/bin/tessarine", "../../data/t/Pictures", {}, "/opt/t/bin/../../data/t/Pictures"},
      {"/tessarine", "../share/tessarine/Pictures", {}, "/../share/tessarine/Pictures"},
      // A Pictures folder beside the executable wins, as in a build tree.
      {"/usr/games/tessarine", "../share/tessarine/Pictures", {"/usr/games/Pictures"}, "/usr/games/Pictures"},
      // No installed folder: only the one beside.
      {"/usr/games/tessarine", "", {}, "/usr/games/Pictures"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StandardPicturesFolder(c.executable, in(c.folders), c.fromBindir), c.expected)
        << c.executable << " with " << c.fromBindir;
}

// A desktop tree over temporary folders: a home with pictures and hidden entries, the
// player's own pictures, the standard ones and the executable.
class DeviceTreeTest : public ::testing::Test {
 protected:
  // The order matters: the files are made first, the current mount table is saved before it is
  // replaced, and the objects are counted last, so that TearDown compares only what the test body
  // opened and closed.
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tess-tree-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    // create_directories also makes the parents. The path under home/.local/share is the one
    // DesktopMounts derives from home when xdgDataHome is empty, as it is in this fixture.
    for (const char* dir : {"home/Pictures", "home/.cache", "home/.local/share/tessarine/Pictures", "std", "bin"})
      std::filesystem::create_directories(base_ + "/" + dir);
    Write("home/Pictures/a.png", "a");
    Write("home/.profile", "");
    Write("home/.cache/cached.jpg", "");
    Write("home/notes.txt", "");
    // The texts "player's" and "standard" show which of the two files was opened. Their names
    // differ only in case (both.jpg and both.JPG), so on the device they are one name.
    Write("home/.local/share/tessarine/Pictures/both.jpg", "player's");
    Write("home/.local/share/tessarine/Pictures/mine.gif", "");
    Write("home/.local/share/tessarine/Pictures/.DS_Store", "");
    Write("std/both.JPG", "standard");
    Write("std/beach.jpg", "");
    Write("std/.hidden.jpg", "");
    Write("bin/tessarine", "exe");
    previous_ = CurrentMountTable();
    DesktopPlaces places;
    places.home = base_ + "/home";
    places.user = "nobody-here";
    places.executable = base_ + "/bin/tessarine";
    places.modulePath = kDesktopModulePath;
    places.standardPictures = base_ + "/std";
    // The probe denies every folder, so no storage card is mounted, whatever the host has. The
    // "\\Storage Card" cases below depend on this.
    SetMountTable(DesktopMounts(places, [](const std::string&) { return false; }));
    before_ = testing::CountObjects();
  }

  // Objects are compared before anything else is undone. The saved table goes back before the
  // folders it replaced are deleted, and the error_code overload keeps remove_all from throwing on
  // a failed deletion.
  void TearDown() override {
    EXPECT_EQ(testing::Describe(testing::CountObjects()), testing::Describe(before_)) << "objects leaked";
    SetMountTable(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

  // The parent folder must already exist, since ofstream creates none. The stream closes on
  // return, so the text is on disk before a test reads it.
  void Write(const std::string& relative, const std::string& text) {
    std::ofstream out(base_ + "/" + relative, std::ios::binary);
    out << text;
  }

  // "name" for files and "name/" for folders, in the listing's order; "error N" when the
  // search fails.
  std::vector<std::string> List(const char16_t* pattern) {
    // A failed search comes back as a one-element list such as {"error 3"}, so a case can expect
    // an error in the same field as a listing.
    std::vector<std::string> out;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern, &data);
    if (search == INVALID_HANDLE_VALUE) return {"error " + std::to_string(GetLastError())};
    // FindFirstFileW has already filled data with the first entry, so the entry is used before the
    // next one is fetched. A while loop would drop the first name.
    do {
      out.push_back(Narrow(data.cFileName) + ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "/" : ""));
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return out;
  }

  std::string Contents(const char16_t* path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "error " + std::to_string(GetLastError());
    // Only the first 64 bytes are read, which is enough for the short texts that SetUp writes. The
    // string is built from the count read, as the buffer has no terminator.
    char buffer[64];
    DWORD got = 0;
    ReadFile(file, buffer, sizeof buffer, &got, nullptr);
    CloseHandle(file);
    return std::string(buffer, got);
  }

  std::string base_;
  MountTable previous_;
  testing::ObjectCounts before_;
};

TEST_F(DeviceTreeTest, DevicePathsLeadToTheirHostPathsOrAreRefused) {
  // The error is compared only when host is empty; accepted paths carry 0 there as a filler.
  struct Case {
    const char16_t* device;
    std::string host;  // relative to the temporary folder; empty: refused
    DWORD error;
  };
  // A hidden or unknown last component gives "file not found", while one earlier in the path gives
  // "path not found". The root and "\\Program Files" exist only as parents of mounts, with no host
  // folder behind them, so they are denied. Both folders are searched for an existing name
  // (beach.jpg is found in std), but a missing one such as new.jpg maps to the first.
  const Case cases[] = {
      {u"\\My Documents", "home", 0},
      {u"\\my documents\\PICTURES\\A.PNG", "home/Pictures/a.png", 0},
      {u"\\My Documents\\Pictures\\..\\notes.txt", "home/notes.txt", 0},
      {u"\\My Documents\\missing.jpg", "home/missing.jpg", 0},
      {u"\\Program Files\\Tessarine\\tessarine.exe", "bin/tessarine", 0},
      {u"\\Program Files\\Tessarine\\Pictures\\beach.jpg", "std/beach.jpg", 0},
      {u"\\Program Files\\Tessarine\\Pictures\\BOTH.jpg", "home/.local/share/tessarine/Pictures/both.jpg", 0},
      {u"\\Program Files\\Tessarine\\Pictures\\new.jpg", "home/.local/share/tessarine/Pictures/new.jpg", 0},
      {u"\\My Documents\\.profile", "", ERROR_FILE_NOT_FOUND},
      {u"\\My Documents\\.cache\\cached.jpg", "", ERROR_PATH_NOT_FOUND},
      {u"\\Program Files\\Tessarine\\Pictures\\.DS_Store", "", ERROR_FILE_NOT_FOUND},
      {u"\\My Documents\\..\\..\\etc\\passwd", "", ERROR_PATH_NOT_FOUND},
      {u"\\etc", "", ERROR_FILE_NOT_FOUND},
      {u"\\Storage Card\\a.jpg", "", ERROR_PATH_NOT_FOUND},
      {u"\\", "", ERROR_ACCESS_DENIED},
      {u"\\Program Files", "", ERROR_ACCESS_DENIED},
      {u"\\My Documents/x", "", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    std::string host;
    // Clears the code left by the previous case, which could otherwise satisfy the check below.
    SetLastError(0);
    const bool ok = DeviceToHostPath(c.device, host);
    if (c.host.empty()) {
      EXPECT_FALSE(ok) << Narrow(c.device) << " gave " << host;
      EXPECT_EQ(GetLastError(), c.error) << Narrow(c.device);
    } else {
      EXPECT_TRUE(ok) << Narrow(c.device);
      // The host path comes back with symbolic links resolved, and /tmp may itself be a link, so
      // the base is made canonical before comparing. The rest keeps the spelling on disk: A.PNG
      // must come back as a.png.
      EXPECT_EQ(host, std::filesystem::canonical(base_).string() + "/" + c.host) << Narrow(c.device);
    }
  }
}

TEST_F(DeviceTreeTest, FoldersListTheDeviceNotTheHost) {
  struct Case {
    const char16_t* pattern;
    std::vector<std::string> expected;
  };
  // Error 3 means that the folder itself is not there for the device; error 18 means that the
  // folder exists but nothing in it matches. Sorting ignores case: by plain character codes 'P'
  // (0x50) would put "Pictures" before "notes.txt" ('n' is 0x6E). The program is listed under its
  // mount's name, tessarine.exe, not its host name, tessarine.
  const Case cases[] = {
      {u"\\*.*", {"My Documents/", "Program Files/"}},
      {u"*.*", {"My Documents/", "Program Files/"}},
      {u"\\Program Files\\*.*", {"Tessarine/"}},
      {u"\\PROGRAM FILES\\TESSARINE\\*.*", {"Pictures/", "tessarine.exe"}},
      {u"\\My Documents\\*.*", {"notes.txt", "Pictures/"}},
      {u"\\My Documents\\Pictures\\*.*", {"a.png"}},
      // Merged and sorted; the player's both.jpg stands for the standard BOTH.JPG.
      {u"\\Program Files\\Tessarine\\Pictures\\*.*", {"beach.jpg", "both.jpg", "mine.gif"}},
      {u"\\Program Files\\Tessarine\\Pictures\\b*.jpg", {"beach.jpg", "both.jpg"}},
      {u"\\My*", {"My Documents/"}},
      {u"\\Nothing*", {"error 18"}},
      {u"\\Storage Card\\*.*", {"error 3"}},
      {u"\\My Documents\\.cache\\*.*", {"error 3"}},
      {u"\\Windows\\*.*", {"error 3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(List(c.pattern), c.expected) << Narrow(c.pattern);
}

// Opening must agree with listing: the listed both.jpg is the player's file, and a name left out
// of the listing cannot be opened by asking for it directly (error 2).
TEST_F(DeviceTreeTest, FilesOpenFromTheFolderThatIsListed) {
  EXPECT_EQ(Contents(u"\\Program Files\\Tessarine\\Pictures\\both.jpg"), "player's");
  EXPECT_EQ(Contents(u"\\My Documents\\Pictures\\a.png"), "a");
  EXPECT_EQ(Contents(u"\\Program Files\\Tessarine\\tessarine.exe"), "exe");
  EXPECT_EQ(Contents(u"\\Program Files\\Tessarine\\Pictures\\.DS_Store"), "error 2");
  EXPECT_EQ(Contents(u"\\Program Files"), "error 5");
  // Compared for equality, so a folder made only by mounts must carry the directory bit and no
  // other.
  EXPECT_EQ(GetFileAttributesW(u"\\Program Files"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"\\"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\.profile"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DeviceTreeTest, HostPathsComeBackThroughTheirMount) {
  const std::string real = std::filesystem::canonical(base_).string();
  struct Case {
    std::string host;
    std::u16string device;  // empty: refused
  };
  // mine.gif lies under both the home mount and the pictures mount. The answer must use the
  // pictures mount, as the way through home passes the hidden .local folder. cached.jpg has only
  // the way through .cache and is refused.
  const Case cases[] = {
      {real + "/home/Pictures/a.png", u"\\My Documents\\Pictures\\a.png"},
      {real + "/home/.local/share/tessarine/Pictures/mine.gif", u"\\Program Files\\Tessarine\\Pictures\\mine.gif"},
      {real + "/std/beach.jpg", u"\\Program Files\\Tessarine\\Pictures\\beach.jpg"},
      {real + "/bin/tessarine", u"\\Program Files\\Tessarine\\tessarine.exe"},
      {real + "/home/.cache/cached.jpg", u""},
      {"/etc/passwd", u""},
  };
  for (const Case& c : cases) {
    std::u16string device;
    const bool ok = HostToDevicePath(c.host, device);
    EXPECT_EQ(ok, !c.device.empty()) << c.host;
    if (ok) {
      EXPECT_EQ(device, c.device) << c.host;
    }
  }
}

// The options that choose the file system, and their errors.
TEST_F(DeviceTreeTest, RootAndPicturesOptionsMustNameFolders) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
  };
  const std::string file = base_ + "/bin/tessarine";
  // The quoted path is cut after 60 characters and followed by "...", counted from the start of
  // the whole path with the temporary folder included.
  const Case cases[] = {
      {{"--root", base_ + "/none"}, "--root '" + base_ + "/none': No such file or directory"},
      {{"--root", file}, "--root '" + file + "': not a folder"},
      {{"--pictures", file}, "--pictures '" + file + "': not a folder"},
      // A long path is quoted short, and its bad bytes escaped.
      {{"--root", base_ + "/" + std::string(8192, 'r')},
       "--root '" + (base_ + "/" + std::string(8192, 'r')).substr(0, 60) + "...': File name too long"},
      {{"--pictures", base_ + "/\xff"}, "--pictures '" + base_ + "/\\xff': No such file or directory"},
      {{"--root", base_ + "/home", "--module", "\\t.exe", "--pictures", base_ + "/std"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words{"tessarine"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // The pointers refer into words, so words must be complete before this loop; a later insertion
    // could move the strings and leave argv dangling.
    for (std::string& w : words) argv.push_back(w.data());
    const DeviceOptions options = ParseDeviceOptions(int(argv.size()), argv.data());
    // Parsing accepts all of these command lines. Whether a path names a folder is only checked by
    // ConfigureDeviceFiles, which reports through error.
    ASSERT_TRUE(options.error.empty()) << options.error;
    std::u16string module;
    std::string error;
    EXPECT_EQ(ConfigureDeviceFiles(options, module, error), c.error.empty()) << error;
    EXPECT_EQ(error, c.error);
  }
  // The last case: the home folder is the device, with the standard pictures as its
  // program's Pictures folder.
  EXPECT_EQ(List(u"\\*.*"), (std::vector<std::string>{"notes.txt", "Pictures/"}));
  // The mount covers the home folder's own Pictures: a.png is not listed, while the files of std
  // are, with the standard file's own spelling both.JPG.
  EXPECT_EQ(List(u"\\Pictures\\*.*"), (std::vector<std::string>{"beach.jpg", "both.JPG"}));
}

}  // namespace
}  // namespace handheld::files
