// `cmake --install` of this build into a fresh prefix: the executable with its picture
// folder beside it, the desktop entry and the icons where Linux desktops look, and an
// installed game that finds its pictures with no options at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunTool;
using e2e::TempFolder;

const std::string kBuild = TESS_BINARY_DIR;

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

TEST(Install, PutsTheGameItsPicturesTheDesktopEntryAndTheIconsInPlace) {
  TempFolder prefix{"e2e"};
  std::string output;
  ASSERT_EQ(RunTool({TESS_CMAKE_COMMAND, "--install", kBuild, "--prefix", prefix.path()}, {}, 60000, &output), 0)
      << output;
  const fs::path root = prefix.path();

  EXPECT_EQ(access((root / "bin/tessarine").c_str(), X_OK), 0) << "no executable bin/tessarine";
  const std::set<std::string> built = Names(kBuild + "/Pictures");
  ASSERT_FALSE(built.empty()) << "the build has no standard pictures";
  EXPECT_EQ(Names(root / "bin/Pictures"), built) << "bin/Pictures does not hold the standard pictures";

  const std::string entry = ReadText(root / "share/applications/tessarine.desktop");
  EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos) << "no desktop entry in share/applications";
  EXPECT_NE(entry.find("\nExec=tessarine"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=tessarine"), std::string::npos);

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

// The installed game, run with no options but the headless script, deals from the
// Pictures folder beside it: with one picture of 16 colours left there, every cell shows
// one of those colours but the blank.
TEST(Install, TheInstalledGameFindsThePicturesBesideIt) {
  TempFolder prefix{"e2e"};
  std::string output;
  ASSERT_EQ(RunTool({TESS_CMAKE_COMMAND, "--install", kBuild, "--prefix", prefix.path()}, {}, 60000, &output), 0)
      << output;
  const fs::path pictures = fs::path(prefix.path()) / "bin/Pictures";
  std::error_code error;
  for (const std::string& name : Names(pictures)) fs::remove(pictures / name, error);
  WriteCellsBmp(pictures / "cells.bmp");

  TempFolder work{"e2e"};
  const std::string script = work.path() + "/shot.script", shot = work.path() + "/shot.png";
  std::ofstream(script) << "shot " << shot << "\n";
  const std::string game = prefix.path() + "/bin/tessarine";
  ASSERT_EQ(RunTool({game, "--headless", "--script", script}, {}, 60000, &output), 0) << output;

  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(handheld::ReadPngFile(shot, width, height, pixels)) << output;
  ASSERT_EQ(width, 240);
  ASSERT_EQ(height, 320);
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
  EXPECT_EQ(shown, all) << "the board does not show the picture from bin/Pictures, dealt";
}

}  // namespace
