// Installing: `cmake --install` of this build into a fresh prefix (the executable, its
// standard pictures in the data folder, the files desktops and distributions read, checked
// by their own validators), and a packager's build made as the README shows it (a Release
// build of the game alone, installed as Debian installs games), with its .deb checked by
// dpkg-deb and lintian. Either installed game finds its pictures with no options at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device/headless/headless_device.h"
#include "device/options.h"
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
using handheld::kDeviceOptions;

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
  for (const char* document : {"README.md", "NEWS.md", "LICENSE"})
    EXPECT_EQ(ReadText(root / "share/doc/tessarine" / document), ReadText(fs::path(kSource) / document))
        << "share/doc/tessarine/" << document;

  for (int size : {16, 32, 48, 64, 128, 256}) {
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
  for (const char* option : {"--version", "-V"}) {
    std::string output;
    EXPECT_EQ(RunTool({kBuild + "/tessarine", option}, {}, 60000, &output), 0) << option;
    EXPECT_EQ(output, "tessarine " TESS_PROJECT_VERSION "\n") << option;
  }
}

// --help and -h print the options of the table, with the window's keys, and exit.
TEST(CommandLine, HelpListsTheOptionsAndTheKeys) {
  std::string help, h;
  EXPECT_EQ(RunTool({kBuild + "/tessarine", "--help"}, {}, 60000, &help), 0);
  EXPECT_EQ(RunTool({kBuild + "/tessarine", "-h"}, {}, 60000, &h), 0);
  EXPECT_EQ(h, help);
  EXPECT_EQ(help.rfind("Usage: tessarine [OPTION]...\n", 0), 0u) << help;
  EXPECT_NE(help.find(handheld::OptionsHelp()), std::string::npos) << help;
  for (const char* key : {"F11", "Ctrl+Q", "Ctrl+M", "F12"})
    EXPECT_NE(help.find("  " + std::string(key) + " "), std::string::npos) << key;
}

// ---- The documents -----------------------------------------------------------------------

// Runs of white space as one space, none at either end.
std::string Words(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out.push_back(blank ? ' ' : c);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string XmlText(const std::string& xml) {
  std::string text = xml;
  for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
    text = Replaced(text, entity, c);
  return Words(text);
}

// The text of each element named tag in xml, in order.
std::vector<std::string> Elements(const std::string& xml, const std::string& tag) {
  std::vector<std::string> found;
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
    const size_t end = xml.find(close, at);
    if (end == std::string::npos) break;
    found.push_back(XmlText(xml.substr(at + open.size(), end - at - open.size())));
    at = end;
  }
  return found;
}

// What the game is, as the README's first paragraph says it.
std::string ReadmeDescription() {
  const std::string readme = ReadText(kSource + "/README.md");
  const size_t at = readme.find("Tessarine is a ");
  return at == std::string::npos ? std::string() : Words(readme.substr(at, readme.find("\n\n", at) - at));
}

// The first paragraph of the manual page's DESCRIPTION, as man shows its words.
std::string ManDescription() {
  const std::string page = ReadText(kSource + "/res/tessarine.6.in");
  const size_t at = page.find(".SH DESCRIPTION\n");
  if (at == std::string::npos) return {};
  std::istringstream lines(page.substr(at + 16, page.find("\n.PP", at) - at - 16));
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".B ", 0) == 0) line = line.substr(3);
    text += Replaced(Replaced(Replaced(line, "\\(mu", "×"), "\\-", "-"), "\\(aq", "'") + "\n";
  }
  return Words(text);
}

// The long description of a .deb's Description field (as dpkg-deb -f gives it): its first
// paragraph.
std::string DebDescription(const std::string& field) {
  std::istringstream lines(field);
  std::string line, text;
  std::getline(lines, line);  // the summary
  while (std::getline(lines, line) && line != " .") text += line + "\n";
  return Words(text);
}

// The README, the manual page, the metainfo and the package (DebDescription, with the .deb)
// say what the game is in the same words, and those words say what a new player must know:
// how a move is made, which tile is the blank, and that the game may be unsolvable and never
// says it is solved.
TEST(Documents, TheGameIsDescribedInTheSameWordsEverywhere) {
  const std::string readme = ReadmeDescription();
  for (const char* words :
       {"Drag a tile that borders the blank into it and let go past half-way",
        "the tile cut from its bottom-right corner is the blank", "about half of all deals cannot be solved",
        "the game never announces a finished board", "the game's own Help says"})
    EXPECT_NE(readme.find(words), std::string::npos) << "the README's description lacks \"" << words << "\":\n"
                                                     << readme;
  EXPECT_EQ(ManDescription(), readme) << "the manual page";
  const std::string metainfo = ReadText(kSource + "/res/" + kAppId + ".metainfo.xml");
  const std::vector<std::string> paragraphs = Elements(metainfo.substr(0, metainfo.find("<releases>")), "p");
  ASSERT_FALSE(paragraphs.empty()) << "the metainfo has no description";
  EXPECT_EQ(paragraphs[0], readme) << "the metainfo";
}

// The lines of a text from the line that is `from` up to the line that is `to`.
std::string Section(const std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find("\n" + from + "\n");
  if (at == std::string::npos) return {};
  const size_t end = text.find("\n" + to + "\n", at + 1);
  return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
}

// The first cells of a README table's rows, without their backticks: the table whose
// heading row is `heading`.
std::set<std::string> FirstCells(const std::string& readme, const std::string& heading) {
  std::set<std::string> cells;
  const size_t at = readme.find("\n" + heading + "\n");
  if (at == std::string::npos) return cells;
  std::istringstream lines(readme.substr(at + heading.size() + 2));
  std::string line;
  std::getline(lines, line);  // |---|---|
  while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
    std::string cell = line.substr(2, line.find(" |", 2) - 2);
    cell.erase(std::remove(cell.begin(), cell.end(), '`'), cell.end());
    cells.insert(cell);
  }
  return cells;
}

// One table feeds the parser and --help; the manual page, as man shows it, and the README
// list every option of it in the form the parser reads, every action of the script and
// every exit status, and nothing else.
TEST(Documents, TheManualPageAndTheReadmeListEveryOptionScriptActionAndExitStatus) {
  std::string page;
  ASSERT_EQ(RunTool({"/bin/sh", "-c", "man -E ascii -l \"$0\" 2>&1", kBuild + "/res/tessarine.6"},
                    {"MANWIDTH=200", "LC_ALL=C"}, 60000, &page),
            0)
      << page;
  const std::string source = ReadText(kBuild + "/res/tessarine.6");
  std::set<std::string> options, actions;
  for (const handheld::DeviceOption& option : kDeviceOptions) options.insert(handheld::OptionForm(option));
  for (const handheld::headless::ScriptActionForm& action : handheld::headless::kScriptActions)
    actions.insert(std::string(action.name) + (*action.form != '\0' ? " " : "") + action.form);
  const std::set<std::string> statuses = {"0", "1", "2", "3"};
  struct Part {
    std::string section, next;
    const std::set<std::string>& tags;
  };
  for (const Part& part : {Part{"OPTIONS", "KEYS", options}, Part{"SCRIPTS", "EXIT STATUS", actions},
                           Part{"EXIT STATUS", "FILES", statuses}}) {
    SCOPED_TRACE(part.section);
    // Every tag is the first thing on a line of the section, alone or before its words.
    const std::string shown = Section(page, part.section, part.next);
    for (const std::string& tag : part.tags) {
      const std::string line = "\n       " + tag;
      const size_t at = shown.find(line);
      EXPECT_TRUE(at != std::string::npos && (shown[at + line.size()] == '\n' || shown[at + line.size()] == ' '))
          << "the manual page does not list " << tag << ":\n"
          << shown;
    }
    // And the page has no other: one tagged paragraph each.
    const std::string written = Section(source, ".SH " + part.section, ".SH " + part.next);
    size_t paragraphs = 0;
    for (size_t at = written.find("\n.TP\n"); at != std::string::npos; at = written.find("\n.TP\n", at + 1))
      ++paragraphs;
    EXPECT_EQ(paragraphs, part.tags.size()) << written;
  }

  const std::string readme = ReadText(kSource + "/README.md");
  EXPECT_EQ(FirstCells(readme, "| option | what it does |"), options) << "the README's options";
  EXPECT_EQ(FirstCells(readme, "| action | what it does |"), actions) << "the README's script actions";
}

// The latest entry of NEWS.md is the release that the metainfo lists first, with the same
// text, and the project's version; the Debian changelog's first entry has its version and
// date.
TEST(Documents, TheNewsLatestEntryIsTheMetainfosReleaseAndTheVersion) {
  const std::string news = ReadText(kSource + "/NEWS.md");
  const size_t heading = news.find("\n## ");
  ASSERT_NE(heading, std::string::npos) << "NEWS.md has no entry";
  const size_t headingEnd = news.find('\n', heading + 1);
  const std::string title = news.substr(heading + 4, headingEnd - heading - 4);  // "1.0.0 (2026-12-22)"
  const size_t space = title.find(" (");
  ASSERT_TRUE(space != std::string::npos && title.back() == ')') << "NEWS.md: " << title;
  const std::string version = title.substr(0, space), date = title.substr(space + 2, title.size() - space - 3);
  EXPECT_EQ(version, TESS_PROJECT_VERSION) << "NEWS.md's latest entry is not the project's version";
  // Its paragraphs and list items, each as one line of words.
  std::vector<std::string> entry;
  std::istringstream lines(news.substr(headingEnd + 1, news.find("\n## ", headingEnd) - headingEnd - 1));
  std::string item;
  for (std::string line; std::getline(lines, line);) {
    const bool starts = line.rfind("- ", 0) == 0 || line.empty();
    if (starts && !Words(item).empty()) entry.push_back(Words(item));
    if (starts) item.clear();
    item += (line.rfind("- ", 0) == 0 ? line.substr(2) : line) + "\n";
  }
  if (!Words(item).empty()) entry.push_back(Words(item));

  const std::string metainfo = ReadText(kSource + "/res/" + kAppId + ".metainfo.xml");
  const size_t release = metainfo.find("<release ");
  ASSERT_NE(release, std::string::npos) << "the metainfo lists no release";
  const std::string element = metainfo.substr(release, metainfo.find("</release>", release) - release);
  EXPECT_EQ(element.substr(0, element.find('>')), "<release version=\"" + version + "\" date=\"" + date + "\"")
      << "the metainfo's latest release";
  std::vector<std::string> described = Elements(element, "p");
  for (const std::string& li : Elements(element, "li")) described.push_back(li);
  EXPECT_EQ(described, entry) << "the metainfo's release does not say what NEWS.md says";

  std::tm day{};
  ASSERT_NE(strptime(date.c_str(), "%Y-%m-%d", &day), nullptr) << date;
  mktime(&day);  // the day of the week
  char debianDate[40];
  std::strftime(debianDate, sizeof debianDate, "%a, %d %b %Y", &day);
  const std::string changelog = ReadText(kSource + "/res/deb/changelog");
  EXPECT_EQ(changelog.rfind("tessarine (" + version + ") ", 0), 0u) << changelog;
  EXPECT_NE(changelog.find(std::string(">  ") + debianDate + " "), std::string::npos)
      << "the Debian changelog's first entry is not of " << debianDate << ":\n"
      << changelog;
}

// ---- The release -------------------------------------------------------------------------

const std::string kRelease = "tessarine-" TESS_PROJECT_VERSION;

// The release tarball is made from a git checkout; a tree unpacked from one has no history
// to make it from.
bool IsCheckout() { return fs::exists(fs::path(kSource) / ".git"); }

// tools/dist.sh's tarball of the source tree, made in folder; its path, or empty with the
// reason in output.
std::string MakeTarball(const std::string& folder, std::string& output) {
  if (RunTool({"/bin/bash", kSource + "/tools/dist.sh", folder}, {}, 120000, &output) != 0) return {};
  const std::string tarball = folder + "/" + kRelease + ".tar.gz";
  if (!fs::exists(tarball)) output += "\nno " + tarball;
  return fs::exists(tarball) ? tarball : std::string();
}

// A README block: the lines indented by four spaces that follow the line holding `start`
// (which is the block's first), without the indent. Empty when there is none.
std::string ReadmeBlock(const std::string& start) {
  std::istringstream lines(ReadText(kSource + "/README.md"));
  std::string block;
  bool in = false;
  for (std::string line; std::getline(lines, line);) {
    if (!in && line.rfind("    ", 0) == 0 && line.find(start) != std::string::npos) in = true;
    if (!in) continue;
    if (line.rfind("    ", 0) != 0) break;
    block += line.substr(4) + "\n";
  }
  return block;
}

// The packager's build of the README, made once for all the tests that need it: the tarball
// of this tree, unpacked and built in kPackager with the README's packager commands as they
// stand (the build's warnings setting added through dpkg-buildflags), and its .deb made with
// cpack. Each test is a process of its own: a lock keeps them from building at the same
// time, and a tarball of the same bytes as the one built last is not built again.
const std::string kPackager = kBuild + "/packager";
const std::string kUnpacked = kPackager + "/" + kRelease;  // the commands' rel/ and stage/ are in it

bool PackagerBuild(std::string& output) {
  const int lock = open((kBuild + "/packager.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    output = "cannot lock " + kBuild + "/packager.lock";
    return false;
  }
  struct Unlock {
    int fd;
    ~Unlock() { close(fd); }
  } unlock{lock};
  const std::string commands = ReadmeBlock("tar xf " + kRelease + ".tar.gz");
  if (commands.find("cmake --install rel") == std::string::npos) {
    output = "the README has no packager commands that unpack " + kRelease + ".tar.gz and install rel/";
    return false;
  }
  const std::string fresh = MakeTarball(kBuild + "/dist", output);
  if (fresh.empty()) return false;
  const std::string built = kPackager + "/" + kRelease + ".tar.gz", stamp = kPackager + "/built";
  if (fs::exists(stamp) && ReadText(built) == ReadText(fresh) && ReadText(stamp) == commands) return true;

  std::error_code error;
  fs::remove_all(kPackager, error);
  fs::create_directories(kPackager, error);
  fs::copy_file(fresh, built, error);
  if (error) {
    output = "cannot copy the tarball into " + kPackager + ": " + error.message();
    return false;
  }
  std::vector<std::string> environment = {"CMAKE_BUILD_PARALLEL_LEVEL=4"};
  if (std::string(TESS_WERROR_SETTING) == "ON")  // warnings in a Release build stop the suite
    environment.insert(environment.end(), {"DEB_CFLAGS_MAINT_APPEND=-Werror", "DEB_CXXFLAGS_MAINT_APPEND=-Werror"});
  const std::vector<std::vector<std::string>> steps = {
      {"/bin/sh", "-exc", "cd \"$0\"\n" + commands, kPackager},
      {TESS_CPACK_COMMAND, "-G", "DEB", "--config", kUnpacked + "/rel/CPackConfig.cmake", "-B", kPackager + "/deb"},
  };
  for (const auto& step : steps) {
    std::string said;
    if (RunTool(step, environment, 290000, &said) != 0) {
      output = step[0] + " " + step[1] + " failed:\n" + said;
      return false;
    }
  }
  std::ofstream(stamp, std::ios::binary) << commands;
  return true;
}

std::string TheDeb() {
  for (const std::string& name : Names(kPackager + "/deb"))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".deb") return kPackager + "/deb/" + name;
  return {};
}

// The members of a tar file (POSIX and GNU headers, GNU long names): name, mode, owner and
// time, in the order they are stored.
struct TarMember {
  std::string name;
  unsigned mode = 0, uid = 0, gid = 0;
  long long mtime = 0;
};

bool ReadTar(const std::string& bytes, std::vector<TarMember>& members, std::string& error) {
  auto octal = [](const std::string& field) { return std::strtoll(field.c_str(), nullptr, 8); };
  std::string longName;
  for (size_t at = 0; at + 512 <= bytes.size();) {
    const std::string header = bytes.substr(at, 512);
    if (header == std::string(512, '\0')) return true;  // the end
    auto field = [&](size_t offset, size_t size) {
      std::string f = header.substr(offset, size);
      return f.substr(0, f.find('\0'));
    };
    const long long size = octal(field(124, 12));
    const char type = header[156];
    const size_t data = at + 512;
    at = data + size_t((size + 511) / 512 * 512);
    if (type == 'L') {
      longName = bytes.substr(data, size_t(size));
      longName = longName.substr(0, longName.find('\0'));
      continue;
    }
    TarMember m;
    m.name = !longName.empty()         ? longName
             : field(345, 155).empty() ? field(0, 100)
                                       : field(345, 155) + "/" + field(0, 100);
    longName.clear();
    m.mode = unsigned(octal(field(100, 8)));
    m.uid = unsigned(octal(field(108, 8)));
    m.gid = unsigned(octal(field(116, 8)));
    m.mtime = octal(field(136, 12));
    members.push_back(m);
  }
  error = "the tar file has no end";
  return false;
}

// `make dist`: the same tree gives the same bytes, however often and whenever it is made, and
// the tarball holds every tracked file in one folder, owned by root, with git's modes and the
// last commit's time.
TEST(Dist, TheTarballHoldsTheTrackedFilesAndIsTheSameBytesEveryTime) {
  if (!IsCheckout()) GTEST_SKIP() << kSource << " is not a git checkout";
  TempFolder first{"e2e"}, second{"e2e"};
  std::string output;
  const std::string a = MakeTarball(first.path(), output);
  ASSERT_FALSE(a.empty()) << output;
  testsupport::SleepMs(1100);  // a time stamp of the making would show
  const std::string b = MakeTarball(second.path(), output);
  ASSERT_FALSE(b.empty()) << output;
  const std::string bytes = ReadText(a);
  EXPECT_TRUE(bytes == ReadText(b)) << "two tarballs of the same tree differ";

  std::string tar;
  ASSERT_EQ(RunTool({"/bin/sh", "-c", "gzip -dc < \"$0\"", a}, {}, 60000, &tar), 0);
  std::vector<TarMember> members;
  std::string error;
  ASSERT_TRUE(ReadTar(tar, members, error)) << error;
  std::string said;
  ASSERT_EQ(
      RunTool({"/bin/sh", "-c", "cd \"$0\" && git log -1 --format=%ct && git ls-files", kSource}, {}, 60000, &said), 0)
      << said;
  std::istringstream lines(said);
  std::string epoch;
  std::getline(lines, epoch);
  std::set<std::string> tracked, packed;
  for (std::string line; std::getline(lines, line);)
    if (fs::exists(fs::path(kSource) / line)) tracked.insert(kRelease + "/" + line);
  for (const TarMember& m : members) {
    SCOPED_TRACE(m.name);
    packed.insert(m.name);
    EXPECT_TRUE(m.mode == 0644 || m.mode == 0755) << std::oct << m.mode;
    EXPECT_EQ(m.uid, 0u);
    EXPECT_EQ(m.gid, 0u);
    EXPECT_EQ(std::to_string(m.mtime), epoch);
  }
  EXPECT_EQ(packed, tracked);
  EXPECT_EQ(packed.count(kRelease + "/NEWS.md"), 1u);
}

// The README's packager build of the release tarball: the game alone, no test or benchmark;
// installed with DESTDIR into /usr with Debian's games folder; and the installed game deals
// a standard picture, the same first board as the build's own executable beside its
// Pictures folder.
TEST(Package, AReleaseBuildOfTheTarballInstallsWhereDebianPutsGames) {
  if (!IsCheckout()) GTEST_SKIP() << kSource << " is not a git checkout, of which the release tarball is made";
  std::string output;
  ASSERT_TRUE(PackagerBuild(output)) << output;
  const std::string rel = kUnpacked + "/rel";
  EXPECT_FALSE(fs::exists(rel + "/tests")) << "the packager's build made the tests";
  EXPECT_FALSE(fs::exists(rel + "/bench")) << "the packager's build made the benchmarks";

  const fs::path root = fs::path(kUnpacked) / "stage/usr";  // where the README's commands install
  ExpectInstalledLayout(root, "games", rel + "/Pictures");
  EXPECT_FALSE(fs::exists(root / "bin")) << "usr/bin despite CMAKE_INSTALL_BINDIR=games";

  // With no display, only the loaded desktop module can say so: the installed game in games/
  // finds it in the library folder.
  const int code = RunTool({"/bin/sh", "-c", "\"$0\" 2>&1", (root / "games/tessarine").string()},
                           {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 60000, &output);
  EXPECT_EQ(code, 1) << output;
  EXPECT_NE(output.find("no display found"), std::string::npos) << output;

  const std::vector<uint32_t> installed = FirstScreen((root / "games/tessarine").string(), &output);
  ASSERT_FALSE(installed.empty()) << output;
  const std::vector<uint32_t> built = FirstScreen(rel + "/tessarine", &output);
  ASSERT_FALSE(built.empty()) << output;
  EXPECT_TRUE(installed == built) << "the installed game did not deal the standard picture the build deals";
}

TEST(Package, TheDebHoldsTheInstallWithItsLibrariesAsDependenciesAndLintianReportsNothing) {
  if (!IsCheckout()) GTEST_SKIP() << kSource << " is not a git checkout, of which the release tarball is made";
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
      "usr/share/doc/tessarine/copyright",  // which stands for the licence
      "usr/share/doc/tessarine/changelog.gz",
      "usr/share/doc/tessarine/README.md.gz",  // Debian compresses documents of more than 4 KiB
      "usr/share/doc/tessarine/NEWS.md",
      "usr/share/icons/hicolor/48x48/apps/tessarine.png",
  };
  for (const std::string& name : Names(kPackager + "/Pictures"))
    expected.push_back("usr/share/tessarine/Pictures/" + name);
  const std::string module = DesktopModuleBelow(fs::path(kUnpacked) / "stage/usr");
  ASSERT_NE(module, "") << "the packager's install has no desktop module";
  expected.push_back("usr/" + module);
  for (const std::string& path : expected) {
    EXPECT_EQ(paths.count(path), 1u) << path << " is not in the .deb:\n" << output;
  }
  for (const std::string& path : paths) {
    EXPECT_EQ(path.rfind("usr/", 0), 0u) << path << " lies outside usr/";
  }
  EXPECT_EQ(paths.count("usr/share/doc/tessarine/LICENSE"), 0u) << "the licence beside the copyright file";

  // dpkg-shlibdeps found the libraries the executable and the module link (SDL2 and Xlib are
  // the module's); the font is named by hand.
  ASSERT_EQ(RunTool({dpkgDeb, "-f", deb, "Depends"}, {}, 60000, &output), 0) << output;
  for (const char* package : {"libc6", "libstdc++6", "libsdl2-2.0-0", "libfreetype6", "libfontconfig1",
                              "libjpeg62-turbo", "libgif7", "libpng16-16", "libx11-6", "fonts-wine"})
    EXPECT_NE((", " + output).find(std::string(", ") + package), std::string::npos)
        << package << " is not among the dependencies: " << output;

  // The copyright file names the font the captions are drawn with, and its licence.
  ASSERT_EQ(RunTool({"/bin/sh", "-c", "\"$0\" --fsys-tarfile \"$1\" | tar -xOf - ./usr/share/doc/tessarine/copyright",
                     dpkgDeb, deb},
                    {}, 60000, &output),
            0)
      << output;
  for (const char* words : {"License: Expat", "Tahoma font of Wine", "fonts-wine", "License: LGPL-2.1+",
                            "/usr/share/common-licenses/LGPL-2.1"})
    EXPECT_NE(output.find(words), std::string::npos) << "the copyright file lacks \"" << words << "\":\n" << output;

  // The package says what the game is in the README's words.
  ASSERT_EQ(RunTool({dpkgDeb, "-f", deb, "Description"}, {}, 60000, &output), 0) << output;
  EXPECT_EQ(DebDescription(output), ReadmeDescription());

  // lintian with its pedantic and information tags too: nothing at all (the hardening flags
  // among them), but the warning it gives to root.
  const std::string lintian = testsupport::FindProgram("lintian");
  ASSERT_FALSE(lintian.empty()) << "no lintian (tools/setup.sh test installs it)";
  const int code = RunTool({lintian, "--pedantic", "-I", "--tag-display-limit", "0", deb}, {}, 280000, &output);
  std::istringstream said(output);
  std::string reported;
  for (std::string line; std::getline(said, line);)
    if (line != "running with root privileges is not recommended!") reported += line + "\n";
  EXPECT_EQ(reported, "") << "lintian on " << deb;
  EXPECT_EQ(code, 0) << "lintian:\n" << output;
}

}  // namespace
