// Installing: `cmake --install` of this build into a fresh prefix (the executable, its
// standard pictures in the data folder, the files desktops and distributions read, checked
// by their own validators), and a packager's build made as the README shows it (a Release
// build of the game alone, installed as Debian installs games), with its .deb checked by
// dpkg-deb and lintian. Either installed game finds its pictures with no options at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunTool;
using testsupport::TempFolder;

const std::string kBuild = TESS_BINARY_DIR;
const std::string kSource = TESS_SOURCE_DIR;
const std::string kAppId = "io.github.tessarine.Tessarine";

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
  return names;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

COLORREF CellColour(int cell) { return RGB(30 + cell * 13, 230 - cell * 12, 40 + (cell % 4) * 50); }

// A 4 x 4 24-bit Windows bitmap, one colour a cell of the board it is stretched over.
void WriteCellsBmp(const fs::path& path) {
  std::vector<uint8_t> b;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  const uint32_t rowBytes = 12, imageBytes = rowBytes * 4;
  b.push_back('B');
  b.push_back('M');
  put(14 + 40 + imageBytes, 4);
  put(0, 4);
  put(14 + 40, 4);
  put(40, 4);
  put(4, 4);
  put(4, 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(imageBytes, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  for (int y = 3; y >= 0; --y)  // bottom-up
    for (int x = 0; x < 4; ++x) {
      const COLORREF c = CellColour(y * 4 + x);
      b.push_back(GetBValue(c));
      b.push_back(GetGValue(c));
      b.push_back(GetRValue(c));
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The desktop device's module below a prefix, in a tessarine folder of the library folder
// (lib/, or lib/<multiarch>/ for /usr on Debian); empty when there is none.
std::string DesktopModuleBelow(const fs::path& root) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root / "lib", error); !error && it != fs::end(it);
       it.increment(error))
    if (it->path().filename() == "tessarine-desktop.so" && it->path().parent_path().filename() == "tessarine")
      return fs::relative(it->path(), root).string();
  return {};
}

// The files every install lays out, below the prefix, with the pictures of picturesOf.
void ExpectInstalledLayout(const fs::path& root, const std::string& bindir, const fs::path& picturesOf) {
  EXPECT_EQ(access((root / bindir / "tessarine").c_str(), X_OK), 0) << "no executable " << bindir << "/tessarine";
  const std::set<std::string> built = Names(picturesOf);
  ASSERT_FALSE(built.empty()) << "the build has no standard pictures";
  EXPECT_EQ(Names(root / "share/tessarine/Pictures"), built)
      << "share/tessarine/Pictures does not hold the standard pictures";
  EXPECT_FALSE(fs::exists(root / bindir / "Pictures")) << "pictures beside the installed executable";
  EXPECT_NE(DesktopModuleBelow(root), "") << "no lib/.../tessarine/tessarine-desktop.so";

  const std::string entry = ReadText(root / ("share/applications/" + kAppId + ".desktop"));
  EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos) << "no desktop entry in share/applications";
  EXPECT_NE(entry.find("\nExec=tessarine"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=tessarine"), std::string::npos);
  const std::string metainfo = ReadText(root / ("share/metainfo/" + kAppId + ".metainfo.xml"));
  EXPECT_NE(metainfo.find("<id>" + kAppId + "</id>"), std::string::npos) << "no metainfo with the desktop entry's id";
  EXPECT_NE(ReadText(root / "share/man/man6/tessarine.6").find(".TH TESSARINE 6"), std::string::npos)
      << "no manual page in share/man/man6";

  for (int size : {16, 32, 48, 64, 256}) {
    const std::string n = std::to_string(size);
    const fs::path icon = root / ("share/icons/hicolor/" + n + "x" + n + "/apps/tessarine.png");
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(handheld::ReadPngFile(icon.string(), width, height, pixels)) << icon << " is missing or not a PNG";
    EXPECT_EQ(width, size) << icon;
    EXPECT_EQ(height, size) << icon;
  }
}

// The game run headless with no option but a script that takes one shot; empty when it
// failed (the reason in *output). Its home is an empty folder, so that no picture of the
// player's own joins the standard ones.
std::vector<uint32_t> FirstScreen(const std::string& game, std::string* output) {
  TempFolder work{"e2e"};
  const std::string script = work.path() + "/shot.script", shot = work.path() + "/shot.png";
  std::ofstream(script) << "shot " << shot << "\n";
  const std::vector<std::string> environment = {"HOME=" + work.path(), "XDG_DATA_HOME="};
  if (RunTool({game, "--headless", "--script", script}, environment, 60000, output) != 0) return {};
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  if (!handheld::ReadPngFile(shot, width, height, pixels) || width != 240 || height != 320) return {};
  return pixels;
}

TEST(Install, PutsTheGameItsPicturesAndTheDesktopsFilesInPlace) {
  TempFolder prefix{"e2e"};
  std::string output;
  ASSERT_EQ(RunTool({TESS_CMAKE_COMMAND, "--install", kBuild, "--prefix", prefix.path()}, {}, 60000, &output), 0)
      << output;
  ExpectInstalledLayout(prefix.path(), "bin", kBuild + "/Pictures");
}

// What desktops, software centres and man read, each checked by its own validator. man's
// warnings go to stderr and the page to stdout, so only the warnings are kept.
TEST(Install, TheValidatorsAcceptTheDesktopEntryTheMetainfoAndTheManualPage) {
  TempFolder prefix{"e2e"};
  std::string output;
  ASSERT_EQ(RunTool({TESS_CMAKE_COMMAND, "--install", kBuild, "--prefix", prefix.path()}, {}, 60000, &output), 0)
      << output;
  const std::string share = prefix.path() + "/share";
  struct Check {
    std::string tool;
    std::vector<std::string> argv;
    bool quiet;  // nothing may be printed either
  };
  const std::vector<Check> checks = {
      {"desktop-file-validate", {share + "/applications/" + kAppId + ".desktop"}, true},
      {"appstreamcli", {"validate", "--no-net", share + "/metainfo/" + kAppId + ".metainfo.xml"}, false},
      {"sh", {"-c", "man --warnings -E UTF-8 -l \"$0\" 2>&1 >/dev/null", share + "/man/man6/tessarine.6"}, true},
  };
  for (const Check& check : checks) {
    const std::string tool = testsupport::FindProgram(check.tool);
    if (tool.empty()) {
      ADD_FAILURE() << "no " << check.tool << " (tools/setup.sh test installs it)";
      continue;
    }
    std::vector<std::string> argv{tool};
    argv.insert(argv.end(), check.argv.begin(), check.argv.end());
    std::string said;
    EXPECT_EQ(RunTool(argv, {"MANWIDTH=80", "LC_ALL=C.UTF-8"}, 60000, &said), 0) << check.tool << ": " << said;
    if (check.quiet) {
      EXPECT_EQ(said, "") << check.tool;
    }
  }
}

// The installed game, run with no options but the headless script, deals from its standard
// pictures in the data folder: with one picture of 16 colours left there, every cell shows
// one of those colours but the blank.
TEST(Install, TheInstalledGameFindsItsStandardPicturesInTheDataFolder) {
  TempFolder prefix{"e2e"};
  std::string output;
  ASSERT_EQ(RunTool({TESS_CMAKE_COMMAND, "--install", kBuild, "--prefix", prefix.path()}, {}, 60000, &output), 0)
      << output;
  const fs::path pictures = fs::path(prefix.path()) / "share/tessarine/Pictures";
  std::error_code error;
  for (const std::string& name : Names(pictures)) fs::remove(pictures / name, error);
  WriteCellsBmp(pictures / "cells.bmp");

  const std::vector<uint32_t> pixels = FirstScreen(prefix.path() + "/bin/tessarine", &output);
  ASSERT_FALSE(pixels.empty()) << output;
  std::multiset<int> shown;  // the tile each cell's middle shows, 15 for the blank, -1 for neither
  for (int cell = 0; cell < 16; ++cell) {
    const int x = (cell % 4) * 60 + 30, y = 26 + (cell / 4) * 67 + 33;
    const COLORREF c = pixels[size_t(y) * 240 + size_t(x)];
    int tile = c == RGB(0, 0, 0) ? 15 : -1;
    for (int t = 0; t < 15; ++t)
      if (c == CellColour(t)) tile = t;
    shown.insert(tile);
  }
  std::multiset<int> all;
  for (int t = 0; t < 16; ++t) all.insert(t);
  EXPECT_EQ(shown, all) << "the board does not show the picture from share/tessarine/Pictures, dealt";
}

// resgen paints the resources with the fixed font; resources painted from whatever else the
// machine has would differ, so configuring stops when a face is missing and names the
// package that has it.
TEST(Configure, AMissingFontFileStopsItAndNamesThePackage) {
  for (const char* variable : {"TESS_FONT_FILE", "TESS_BOLD_FONT_FILE"}) {
    SCOPED_TRACE(variable);
    TempFolder folder{"e2e"};
    std::string output;
    EXPECT_NE(RunTool({TESS_CMAKE_COMMAND, "-S", kSource, "-B", folder.path() + "/build",
                       std::string("-D") + variable + "=" + folder.path() + "/missing.ttf"},
                      {}, 120000, &output),
              0)
        << output;
    EXPECT_NE(output.find("missing.ttf"), std::string::npos) << output;  // CMake wraps the message
    EXPECT_NE(output.find("fonts-wine"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(folder.path() + "/build/Makefile")) << "configured despite the missing font";
  }
}

TEST(CommandLine, VersionPrintsTheProjectsVersionAndExits) {
  std::string output;
  EXPECT_EQ(RunTool({kBuild + "/tessarine", "--version"}, {}, 60000, &output), 0);
  EXPECT_EQ(output, "tessarine " TESS_PROJECT_VERSION "\n");
}

// The packager's build of the README, made once for all the tests that need it (each test
// is a process of its own; a lock keeps them from building at the same time, and a build
// that is up to date costs seconds). Its .deb is made in it too.
const std::string kPackager = kBuild + "/packager";

bool PackagerBuild(std::string& output) {
  const int lock = open((kBuild + "/packager.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    output = "cannot lock " + kBuild + "/packager.lock";
    return false;
  }
  const std::vector<std::vector<std::string>> steps = {
      {TESS_CMAKE_COMMAND, "-S", kSource, "-B", kPackager, "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
       "-DTESS_BENCH=OFF", "-DCMAKE_INSTALL_PREFIX=/usr", "-DCMAKE_INSTALL_BINDIR=games",
       // Warnings in a Release build stop the suite when they stop this build.
       std::string("-DTESS_WERROR=") + TESS_WERROR_SETTING},
      {TESS_CMAKE_COMMAND, "--build", kPackager, "-j", "4"},
      {TESS_CPACK_COMMAND, "-G", "DEB", "--config", kPackager + "/CPackConfig.cmake", "-B", kPackager + "/deb"},
  };
  bool ok = true;
  for (const auto& step : steps) {
    std::string said;
    if (RunTool(step, {}, 280000, &said) != 0) {
      output = step[0] + " " + step[1] + " failed:\n" + said;
      ok = false;
      break;
    }
  }
  close(lock);
  return ok;
}

std::string TheDeb() {
  for (const std::string& name : Names(kPackager + "/deb"))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".deb") return kPackager + "/deb/" + name;
  return {};
}

// The README's packager build: the game alone, no test or benchmark; installed with DESTDIR
// into /usr with Debian's games folder; and the installed game deals a standard picture,
// the same first board as the build's own executable beside its Pictures folder.
TEST(Package, AReleaseBuildOfTheGameAloneInstallsWhereDebianPutsGames) {
  std::string output;
  ASSERT_TRUE(PackagerBuild(output)) << output;
  EXPECT_FALSE(fs::exists(kPackager + "/tests")) << "the packager's build made the tests";
  EXPECT_FALSE(fs::exists(kPackager + "/bench")) << "the packager's build made the benchmarks";

  TempFolder destination{"e2e"};
  ASSERT_EQ(RunTool({TESS_CMAKE_COMMAND, "--install", kPackager}, {"DESTDIR=" + destination.path()}, 60000, &output), 0)
      << output;
  const fs::path root = fs::path(destination.path()) / "usr";
  ExpectInstalledLayout(root, "games", kPackager + "/Pictures");
  EXPECT_FALSE(fs::exists(root / "bin")) << "usr/bin despite CMAKE_INSTALL_BINDIR=games";

  // With no display, only the loaded desktop module can say so: the installed game in games/
  // finds it in the library folder.
  const int code = RunTool({"/bin/sh", "-c", "\"$0\" 2>&1", (root / "games/tessarine").string()},
                           {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 60000, &output);
  EXPECT_EQ(code, 1) << output;
  EXPECT_NE(output.find("no display found"), std::string::npos) << output;

  const std::vector<uint32_t> installed = FirstScreen((root / "games/tessarine").string(), &output);
  ASSERT_FALSE(installed.empty()) << output;
  const std::vector<uint32_t> built = FirstScreen(kPackager + "/tessarine", &output);
  ASSERT_FALSE(built.empty()) << output;
  EXPECT_TRUE(installed == built) << "the installed game did not deal the standard picture the build deals";
}

TEST(Package, TheDebHoldsTheInstallWithItsLibrariesAsDependenciesAndLintianFindsNoError) {
  std::string output;
  ASSERT_TRUE(PackagerBuild(output)) << output;
  const std::string deb = TheDeb();
  ASSERT_FALSE(deb.empty()) << "cpack made no .deb in " << kPackager << "/deb";
  const std::string dpkgDeb = testsupport::FindProgram("dpkg-deb");
  ASSERT_FALSE(dpkgDeb.empty()) << "no dpkg-deb";

  // The contents: every path, without the "./" that dpkg-deb puts first.
  ASSERT_EQ(RunTool({dpkgDeb, "-c", deb}, {}, 60000, &output), 0) << output;
  std::set<std::string> paths;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(" ./");
    if (at != std::string::npos) paths.insert(line.substr(at + 3));
  }
  std::vector<std::string> expected = {
      "usr/games/tessarine",
      "usr/share/applications/" + kAppId + ".desktop",
      "usr/share/metainfo/" + kAppId + ".metainfo.xml",
      "usr/share/man/man6/tessarine.6.gz",  // Debian compresses manual pages
      "usr/share/doc/tessarine/copyright",
      "usr/share/doc/tessarine/changelog.gz",
      "usr/share/icons/hicolor/48x48/apps/tessarine.png",
  };
  for (const std::string& name : Names(kPackager + "/Pictures"))
    expected.push_back("usr/share/tessarine/Pictures/" + name);
  TempFolder staged{"e2e"};
  ASSERT_EQ(RunTool({TESS_CMAKE_COMMAND, "--install", kPackager}, {"DESTDIR=" + staged.path()}, 60000, &output), 0)
      << output;
  const std::string module = DesktopModuleBelow(fs::path(staged.path()) / "usr");
  ASSERT_NE(module, "") << "the packager's install has no desktop module";
  expected.push_back("usr/" + module);
  for (const std::string& path : expected) {
    EXPECT_EQ(paths.count(path), 1u) << path << " is not in the .deb:\n" << output;
  }
  for (const std::string& path : paths) {
    EXPECT_EQ(path.rfind("usr/", 0), 0u) << path << " lies outside usr/";
  }

  // dpkg-shlibdeps found the libraries the executable and the module link (SDL2 and Xlib are
  // the module's); the font is named by hand.
  ASSERT_EQ(RunTool({dpkgDeb, "-f", deb, "Depends"}, {}, 60000, &output), 0) << output;
  for (const char* package : {"libc6", "libstdc++6", "libsdl2-2.0-0", "libfreetype6", "libfontconfig1",
                              "libjpeg62-turbo", "libgif7", "libpng16-16", "libx11-6", "fonts-wine"})
    EXPECT_NE((", " + output).find(std::string(", ") + package), std::string::npos)
        << package << " is not among the dependencies: " << output;

  const std::string lintian = testsupport::FindProgram("lintian");
  ASSERT_FALSE(lintian.empty()) << "no lintian (tools/setup.sh test installs it)";
  const int code = RunTool({lintian, "--tag-display-limit", "0", deb}, {}, 280000, &output);
  std::istringstream said(output);
  std::string errors;
  for (std::string line; std::getline(said, line);)
    if (line.rfind("E: ", 0) == 0) errors += line + "\n";
  EXPECT_EQ(errors, "") << "lintian:\n" << output;
  EXPECT_EQ(code, 0) << "lintian:\n" << output;
  std::printf("lintian on %s:\n%s", deb.c_str(), output.c_str());  // its warnings, for the log
}

}  // namespace
