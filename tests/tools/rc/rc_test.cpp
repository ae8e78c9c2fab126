// The resource compiler, driven as a library.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "rc.h"
#include "resources/menus.h"
#include "support/bytes.h"
#include "support/device_root.h"

namespace handheld::testing {
namespace {

using tessrc::CompileScript;
using tessrc::ResId;
using tessrc::Script;

// The first member tells a number from a name: false here, true in Named, with the part that does
// not apply left empty or zero.
ResId Id(uint16_t id) { return ResId{false, id, {}}; }
ResId Named(const std::u16string& text) { return ResId{true, 0, text}; }

// Comparing hex text instead of the vectors makes a failed expectation print both byte runs in
// full.
std::string Hex(const std::vector<uint8_t>& data) {
  std::string out;
  // Two digits, a space and the terminator fill the four bytes exactly.
  char buffer[4];
  for (uint8_t b : data) {
    std::snprintf(buffer, sizeof buffer, "%02x ", b);
    out += buffer;
  }
  return out;
}

// A folder with a few files for scripts to name.
class RcTest : public ::testing::Test {
 protected:
  // The contents tell which file a script got. both.bin lies in both include folders, so reading
  // "first" proves that the folders are searched in order; only.bin proves that the search goes on
  // to the second; beside.bin is in neither and is found only next to the script.
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    dir_ = folder_.path();
    std::filesystem::create_directories(dir_ + "/first");
    std::filesystem::create_directories(dir_ + "/second");
    Write("first/both.bin", "first");
    Write("second/both.bin", "second");
    Write("second/only.bin", "only");
    Write("beside.bin", "beside");
    options_.includeDirs = {dir_ + "/first", dir_ + "/second"};
  }

  void Write(const std::string& name, const std::string& contents) const {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << contents;
  }

  // The text is handed over directly and no test.rc is written. Its path gives the prefix of the
  // error messages and the folder where beside.bin is found.
  bool Compile(const std::string& text, Script& out, std::string& error) const {
    return CompileScript(text, dir_ + "/test.rc", options_, out, error);
  }

  testsupport::TempFolder folder_{"rc"};
  std::string dir_;
  tessrc::Options options_;
};

// In the string case two adjacent literals join, and both \" and a doubled quote give one quote.
// Each string becomes a resource of type 6 under its own number, 40009, not part of a block. In
// the menu, 0x10 marks a popup, which has no id, and 0x80 the last item of its level: "Off" is
// last in its popup and also grayed and checked, 0x80 | 0x01 | 0x08, while "&Game" lacks 0x80
// because "Top" follows it.
TEST_F(RcTest, CompilesResourcesToTheirBytes) {
  struct Case {
    const char* script;
    ResId type;
    ResId name;
    std::vector<uint8_t> data;
  };
  // Plain numbers take 16 bits, so -2 becomes 0xFFFE and 0x10 | 0x08 becomes 0x18, while the L
  // suffix makes 5L take 32. With A as 3, B is 4, serves as the resource's id as well, and -B
  // gives 0xFFFC. A plain string keeps its UTF-8 bytes, C3 A9, where an L string holds the single
  // UTF-16 unit E9. A comma before END adds nothing.
  const Case cases[] = {
      {"1 RCDATA BEGIN 1, -2, 0xFFFF, 0x10 | 0x08, 5L END", Id(10), Id(1),
       Bytes().W(1).W(0xFFFE).W(0xFFFF).W(0x18).D(5).v},
      {"#define A 3\n#define B (A + 1) // four\n B RCDATA { A, B, -B, ~0 }", Id(10), Id(4),
       Bytes().W(3).W(4).W(0xFFFC).W(0xFFFF).v},
      {"2 RCDATA BEGIN \"h\xc3\xa9\", L\"h\xc3\xa9\" END", Id(10), Id(2),
       Bytes().B('h').B(0xC3).B(0xA9).W('h').W(0xE9).v},
      {"3 RCDATA BEGIN 1, END", Id(10), Id(3), Bytes().W(1).v},
      {"Click WAVE \"only.bin\"", Named(u"WAVE"), Named(u"Click"), {'o', 'n', 'l', 'y'}},
      {"119 IMAGE DISCARDABLE \"both.bin\"", Named(u"IMAGE"), Id(119), {'f', 'i', 'r', 's', 't'}},
      {"\"quoted name\" 300 \"beside.bin\"", Id(300), Named(u"quoted name"), {'b', 'e', 's', 'i', 'd', 'e'}},
      {"/* a\n comment */ 7 BITMAP MOVEABLE PURE \"beside.bin\"", Id(2), Id(7), {'b', 'e', 's', 'i', 'd', 'e'}},
      {"8 ICON \"only.bin\"", Id(14), Id(8), {'o', 'n', 'l', 'y'}},
      {"STRINGTABLE BEGIN 40009, \"a\\tb\\n\" \"\\\\\\\"\"\"x\\x41\" END", Id(6), Id(40009),
       Bytes().Text(u"a\tb\n\\\"\"xA", false).v},
      {"STRINGTABLE { 5 \"\" }", Id(6), Id(5), {}},
      {"9 MENU BEGIN POPUP \"&Game\" BEGIN MENUITEM \"Exit\", 40001\n MENUITEM SEPARATOR\n"
       " MENUITEM \"Off\", 2, GRAYED CHECKED END MENUITEM \"Top\", 3 END",
       Id(4), Id(9),
       Bytes()
           .W(0)
           .W(0)
           .W(0x10)
           .Text(u"&Game")
           .W(0)
           .W(40001)
           .Text(u"Exit")
           .W(0)
           .W(0)
           .Text(u"")
           .W(0x80 | 0x01 | 0x08)
           .W(2)
           .Text(u"Off")
           .W(0x80)
           .W(3)
           .Text(u"Top")
           .v},
  };
  for (const Case& c : cases) {
    Script script;
    std::string error;
    ASSERT_TRUE(Compile(c.script, script, error)) << c.script << "\n" << error;
    // The count is asserted first because the next line indexes the list.
    ASSERT_EQ(script.resources.size(), 1u) << c.script;
    const tessrc::Resource& r = script.resources[0];
    EXPECT_EQ(r.type, c.type) << c.script;
    EXPECT_EQ(r.name, c.name) << c.script;
    EXPECT_EQ(Hex(r.data), Hex(c.data)) << c.script;
  }
}

// Passes the compiled bytes to the runtime's own parser, so that the two sides are held to one
// format. The nesting is the hard part: "y" ends "Deeper" and "Deeper" ends "A", so two levels
// close together before "B" begins.
TEST_F(RcTest, MenusCompileToWhatTheLoaderReads) {
  Script script;
  std::string error;
  ASSERT_TRUE(
      Compile("1 MENU { POPUP \"A\" { MENUITEM \"x\", 1 POPUP \"Deeper\" { MENUITEM \"y\", 2 } }"
              " POPUP \"B\" { MENUITEM \"z\", 3 } }",
              script, error))
      << error;
  std::vector<resources::MenuItem> items;
  const std::vector<uint8_t>& data = script.resources[0].data;
  ASSERT_TRUE(resources::ParseMenuResource(data.data(), data.size(), items));
  // These sizes are asserted, not expected, since the lines after them index into the lists.
  ASSERT_EQ(items.size(), 2u);
  ASSERT_EQ(items[0].children.size(), 2u);
  EXPECT_EQ(items[0].children[1].text, u"Deeper");
  ASSERT_EQ(items[0].children[1].children.size(), 1u);
  EXPECT_EQ(items[0].children[1].children[0].id, 2u);
  EXPECT_EQ(items[1].children[0].id, 3u);
}

TEST_F(RcTest, ErrorsNameTheLine) {
  struct Case {
    const char* script;
    int line;
    const char* message;
  };
  // The 16-bit cases sit just past the range or well outside it: -32769 is one below the lowest
  // signed value, and 70000 is above 65535. Names and types are compared without regard to case,
  // so "x wave" repeats "X WAVE". Where a script has several lines, the expected one is that of
  // the faulty item, such as the second definition of a duplicate.
  const Case cases[] = {
      {"1 RCDATA BEGIN 70000 END", 1, "does not fit in 16 bits"},
      {"1 RCDATA BEGIN -32769 END", 1, "does not fit in 16 bits"},
      {"\n\n1 RCDATA BEGIN 1 2 END", 3, "expected ',' or END"},
      {"1 BITMAP \"missing.bmp\"", 1, "cannot find file \"missing.bmp\""},
      {"1 RCDATA {1}\n1 RCDATA {2}", 2, "duplicate resource (first defined at line 1)"},
      {"X WAVE {1}\nx wave {2}", 2, "duplicate resource"},
      {"STRINGTABLE BEGIN 1 \"a\"\n 1 \"b\" END", 2, "duplicate resource"},
      {"1 RCDATA BEGIN UNDEFINED END", 1, "undefined name 'UNDEFINED'"},
      {"1 MENU BEGIN END", 1, "at least one item"},
      {"1 MENU BEGIN\n POPUP \"x\" BEGIN END END", 2, "at least one item"},
      {"1 MENU BEGIN MENUITEM \"x\" END", 1, "expected ','"},
      {"1 MENU BEGIN BUTTON \"x\", 1 END", 1, "expected POPUP, MENUITEM or END"},
      {"1 DIALOG 0, 0, 10, 10 BEGIN END", 1, "not supported"},
      {"#include \"x.h\"", 1, "unsupported directive #include"},
      {"1 RCDATA BEGIN \"open\n END", 1, "unterminated string"},
      {"STRINGTABLE BEGIN 1 \"\\q\" END", 1, "unknown escape"},
      {"STRINGTABLE BEGIN 1 \"\xff\" END", 1, "not valid UTF-8"},
      {"STRINGTABLE BEGIN 1 \"\xe0\x80\xaf\" END", 1, "not valid UTF-8"},  // an overlong '/'
      {"0 RCDATA {1}", 1, "between 1 and 65535"},
      {"65536 RCDATA {1}", 1, "between 1 and 65535"},
      {"1 RCDATA BEGIN 1,", 1, "without END"},
      {"STRINGTABLE BEGIN 1 \"a\"", 1, "STRINGTABLE without END"},
      {"1 RCDATA {1}\n/* never closed", 2, "unterminated comment"},
      {"#define X\n", 1, "needs a value"},
      {"#define X 1 2\n", 1, "unexpected text after the value"},
      {"1 RCDATA BEGIN 0x END", 1, "malformed number"},
      {"1 RCDATA BEGIN 12ab END", 1, "malformed number"},
      {"1 RCDATA BEGIN 99999999999 END", 1, "number too large"},
      {"1 RCDATA", 1, "expected a file name or BEGIN"},
      {"1", 1, "expected a resource type"},
      {"1 RCDATA BEGIN @ END", 1, "unexpected character '@'"},
  };
  for (const Case& c : cases) {
    Script script;
    std::string error;
    EXPECT_FALSE(Compile(c.script, script, error)) << c.script;
    std::string where = dir_ + "/test.rc:" + std::to_string(c.line) + ": ";
    // Searching backwards from position 0 can match only there, so this checks that the error
    // starts with the path and line.
    EXPECT_EQ(error.rfind(where, 0), 0u) << c.script << "\n" << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.script << "\n" << error;
    // A failed compile hands out nothing, even when an earlier resource in the script was good, as
    // with the duplicates.
    EXPECT_TRUE(script.resources.empty());
  }
}

// Hostile scripts: each is refused with its line, never a crash, a stack overflow, a
// wrapped number or a wait.
TEST_F(RcTest, HostileScriptsAreRefusedWithTheirLine) {
  std::string doubling = "#define A0 1\n";
  for (int i = 1; i < 70; ++i)
    doubling += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " + A" + std::to_string(i - 1) + "\n";
  std::string lowest = "#define B0 1\n";
  for (int i = 1; i <= 62; ++i)
    lowest += "#define B" + std::to_string(i) + " B" + std::to_string(i - 1) + " + B" + std::to_string(i - 1) + "\n";
  lowest += "#define LOW -B62 - B62\n#define HIGH -LOW\n";
  std::filesystem::create_directories(dir_ + "/folder.bin");
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo((dir_ + "/fifo.bin").c_str(), 0600), 0);
  // Sparse: they cost no disk.
  Write("huge.bin", "");
  // One byte over the limit: 67108864 + 1.
  std::filesystem::resize_file(dir_ + "/huge.bin", (uint64_t(64) << 20) + 1);
  Write("large.bin", "");
  // 40 MiB passes alone, but a script naming it twice comes to 80 MiB and fails at the second
  // mention, so a repeated file counts each time.
  std::filesystem::resize_file(dir_ + "/large.bin", uint64_t(40) << 20);
  struct Case {
    std::string script;
    int line;
    std::string message;
  };
  // The runs of 200000 brackets or signs would exhaust the stack of a parser that recursed without
  // a bound. The undefined name of 100 letters is cut to 60 and "..." in the message, and the
  // escape character is shown as \x1b, which keeps messages short and printable.
  const Case cases[] = {
      {"1 RCDATA BEGIN " + std::string(200000, '(') + "1" + std::string(200000, ')') + " END", 1,
       "expression nested too deeply"},
      {"\n1 RCDATA BEGIN " + std::string(200000, '-') + "1 END", 2, "expression nested too deeply"},
      {"#define X " + std::string(200000, '~') + "1\n", 1, "expression nested too deeply"},
      {doubling, 64, "value out of range"},
      {lowest, 65, "value out of range"},
      {"#define A #define B 1\n", 1, "a directive inside a #define"},
      {"1 RCDATA \"folder.bin\"", 1, "cannot read \"" + dir_ + "/folder.bin\": it is a folder"},
      {"\n1 RCDATA \"fifo.bin\"", 2, "cannot read \"" + dir_ + "/fifo.bin\": it is not a regular file"},
      {"1 RCDATA \"/dev/zero\"", 1, "cannot read \"/dev/zero\": it is not a regular file"},
      {"1 RCDATA BEGIN " + std::string(100, 'Z') + " END", 1, "undefined name '" + std::string(60, 'Z') + "...'"},
      {"1 RCDATA BEGIN 1\x1b END", 1, "unexpected character '\\x1b'"},
      // The files one script names are bounded together as each one is.
      {"1 RCDATA \"huge.bin\"", 1, "cannot read \"" + dir_ + "/huge.bin\": it is larger than 64 MiB"},
      {"1 RCDATA \"large.bin\"\n2 RCDATA \"large.bin\"", 2,
       "cannot read \"" + dir_ + "/large.bin\": the files the script names come to more than 64 MiB"},
  };
  for (const Case& c : cases) {
    // The trace shows the message because some scripts run to hundreds of thousands of characters.
    SCOPED_TRACE(c.message);
    Script script;
    std::string error;
    EXPECT_FALSE(Compile(c.script, script, error));
    // The whole error is compared here, not just its start and a fragment, so any extra text
    // fails.
    EXPECT_EQ(error, dir_ + "/test.rc:" + std::to_string(c.line) + ": " + c.message);
  }
  Script script;
  std::string error;
  // Very many resources are checked for duplicates by key: a long table compiles, and a
  // duplicate at its end is still found.
  std::string table = "STRINGTABLE BEGIN\n";
  for (int i = 1; i <= 60000; ++i) table += std::to_string(i) + " \"s\"\n";
  ASSERT_TRUE(Compile(table + "END\n", script, error)) << error;
  EXPECT_EQ(script.resources.size(), 60000u);
  EXPECT_FALSE(Compile(table + "17 \"again\"\nEND\n", script, error));
  EXPECT_EQ(error, dir_ + "/test.rc:60002: duplicate resource (first defined at line 18)");

  // beside.bin exists and compiles with the usual options, so the refusal can come only from
  // readFiles.
  tessrc::Options noFiles = options_;
  noFiles.readFiles = false;
  EXPECT_FALSE(CompileScript("1 RCDATA \"beside.bin\"", dir_ + "/test.rc", noFiles, script, error));
  EXPECT_EQ(error, dir_ + "/test.rc:1: files cannot be named here");
}

// The arrays are numbered in script order, one for each resource: only.bin is kData0 with 4 bytes,
// both.bin is kData1 with 5, and string 2 is kData3, whose "x" takes 2 bytes as UTF-16. The last
// resource's name is written with two hex escapes, C3 and A9, which together decode to the one
// character U+00E9.
TEST_F(RcTest, OutputIsDeterministicAndNamesItsDependencies) {
  const char* text =
      "Click WAVE \"only.bin\"\n119 IMAGE \"both.bin\"\nSTRINGTABLE { 1 \"\xc3\xa9\" 2 \"x\" }\n"
      "\"N\\xc3\\xa9\" RCDATA { 1 }";
  Script a, b;
  std::string error;
  ASSERT_TRUE(Compile(text, a, error)) << error;
  ASSERT_TRUE(Compile(text, b, error)) << error;
  std::string source = tessrc::EmitSource(a, "MyResources", "test.rc");
  EXPECT_EQ(source, tessrc::EmitSource(b, "MyResources", "test.rc"));
  EXPECT_NE(source.find("const handheld::ResourceTable& MyResources()"), std::string::npos);
  EXPECT_NE(source.find("{u\"WAVE\", 0, u\"Click\", 0, kData0, 4u}"), std::string::npos) << source;
  EXPECT_NE(source.find("{u\"IMAGE\", 0, nullptr, 119, kData1, 5u}"), std::string::npos) << source;
  EXPECT_NE(source.find("{nullptr, 6, nullptr, 2, kData3, 2u}"), std::string::npos) << source;
  EXPECT_NE(source.find("u\"N\\u00E9\""), std::string::npos) << "names outside ASCII are escaped\n" << source;
  // Paths are listed as they were found, in order of use, and both.bin comes from the first
  // include folder.
  EXPECT_EQ(a.filesRead, (std::vector<std::string>{dir_ + "/second/only.bin", dir_ + "/first/both.bin"}));
  std::string depfile = tessrc::EmitDepfile(a, "/out dir/res.cpp", dir_ + "/test.rc");
  // A space would end the target's name in a makefile, so it is written with a backslash before
  // it.
  EXPECT_EQ(depfile.rfind("/out\\ dir/res.cpp:", 0), 0u) << depfile;
  EXPECT_NE(depfile.find(dir_ + "/first/both.bin"), std::string::npos) << depfile;

  // A script with no resources is valid and gives a table with a null pointer and a count of zero.
  Script empty;
  ASSERT_TRUE(Compile("// nothing\n", empty, error));
  EXPECT_NE(tessrc::EmitSource(empty, "None", "x.rc").find("kTable = {nullptr, 0}"), std::string::npos);
}

// The tool itself, as the build runs it.
TEST_F(RcTest, TheToolWritesASourceOrFailsWithTheLine) {
  const std::string tool = std::string(TESS_BINARY_DIR) + "/tools/rc/tess-rc";
  // The tool is a separate build target, so its absence skips this test and does not fail it.
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "tess-rc is not built";
  Write("good.rc", "1 RCDATA { 1 }\n2 IMAGE \"only.bin\"\n");
  Write("bad.rc", "1 RCDATA { 1 }\n\n3 RCDATA { 70000 }\n");
  // The script's path is appended to this string, which is why it ends in a space. Only the second
  // include folder is given, enough for only.bin.
  std::string run = tool + " -I " + dir_ + "/second --depfile " + dir_ + "/out.d -o " + dir_ + "/out.cpp ";
  EXPECT_EQ(std::system((run + dir_ + "/good.rc").c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/out.cpp"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/out.d"));
  int status = std::system((run + dir_ + "/bad.rc 2> " + dir_ + "/err.txt").c_str());
  EXPECT_NE(status, 0);
  std::ifstream err(dir_ + "/err.txt");
  std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_NE(message.find("bad.rc:3: "), std::string::npos) << message;
  EXPECT_NE(std::system((tool + " 2> /dev/null").c_str()), 0) << "no arguments";

  // A script that is no regular file is refused before anything is read from it.
  ASSERT_EQ(mkfifo((dir_ + "/fifo.rc").c_str(), 0600), 0);
  for (const std::string& script : {dir_ + "/first", dir_ + "/fifo.rc", std::string("/dev/zero")}) {
    SCOPED_TRACE(script);
    status = std::system((run + script + " 2> " + dir_ + "/err.txt").c_str());
    // Asking for exactly 1 tells an orderly refusal from a crash, which the shell would report as
    // 128 plus the signal's number.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::ifstream again(dir_ + "/err.txt");
    std::string text((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind(script + ":1: cannot read the script: ", 0), 0u) << text;
  }
}

// Where the tool writes: a temporary file of its own beside the output, renamed into
// place; what is at the output's name and is no regular file is left alone.
class RcOutput : public RcTest {
 protected:
  // The base set-up has to run first, because it fills dir_, which Write uses.
  void SetUp() override {
    RcTest::SetUp();
    Write("good.rc", GoodScript());
  }
  // The 501 numbers make 1002 bytes of data, and written out as source they exceed the 1024 bytes
  // that the full-disk test allows.
  static std::string GoodScript() {
    std::string data;
    for (int i = 0; i < 500; ++i) data += std::to_string(i) + ",";
    return "1 RCDATA { " + data + "0 }\n2 IMAGE \"only.bin\"\n";
  }
  // Runs tess-rc in-process with stderr captured; the exit code, and what it said. With
  // counted, its allocations are counted, and the one numbered failAt fails.
  int Run(const std::vector<std::string>& args, std::string& said, long* counted = nullptr, long failAt = 0) const {
    // The fixed options come first and the caller's arguments, ending with the script, follow. The
    // argv pointers point into these strings, so the vector must not change once they are taken.
    std::vector<std::string> all = {"tess-rc", "-I", dir_ + "/second", "-o", dir_ + "/out.cpp"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    // Main gets the usual argv layout, with a null pointer after the last argument that is not in
    // the count.
    argv.push_back(nullptr);
    // Flushes what the test itself has buffered, so that it goes to the real stderr and not into
    // the captured text.
    std::fflush(stderr);
    const int saved = dup(2);
    const int fd = open((dir_ + "/said.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, 2);
    close(fd);
    // Counting starts right before Main and stops right after it, so the allocations of this
    // helper are neither counted nor made to fail.
    if (counted != nullptr) StartCountingAllocations(failAt);
    const int code = tessrc::Main(int(all.size()), argv.data());
    if (counted != nullptr) *counted = StopCountingAllocations();
    // Must come before descriptor 2 is restored, or text still buffered would miss the file.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    said = Read("said.txt");
    return code;
  }
  // A file that does not exist reads as an empty string, so tests that care about the difference
  // check for existence or use Left.
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Every file of the folder but the ones the fixture made: what the tool left.
  std::vector<std::string> Left() const {
    // Only the top level is listed, so a file left inside first or second would not show.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name != "first" && name != "second" && name != "beside.bin" && name != "good.rc" && name != "said.txt")
        names.push_back(name);
    }
    // Directory order is unspecified; sorting lets the callers compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The old tool wrote through OUTPUT.tmp, following a link planted there.
TEST_F(RcOutput, APlantedTemporaryNameIsNeverFollowed) {
  Write("victim.txt", "keep me");
  std::filesystem::create_symlink(dir_ + "/victim.txt", dir_ + "/out.cpp.tmp");
  std::string said;
  ASSERT_EQ(Run({dir_ + "/good.rc"}, said), 0) << said;
  EXPECT_EQ(Read("victim.txt"), "keep me");
  // kData1 is the array of the second resource, so its presence shows that the output goes past
  // the first.
  EXPECT_NE(Read("out.cpp").find("kData1"), std::string::npos);
  // The planted link is still there, and no other temporary name remains beside it.
  EXPECT_EQ(Left(), (std::vector<std::string>{"out.cpp", "out.cpp.tmp", "victim.txt"}));
}

TEST_F(RcOutput, AnOutputThatIsNoRegularFileIsRefusedAndLeftAlone) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    std::function<bool(const std::string&)> stillThere;
  } outputs[] = {
      {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0600); },
       [](const std::string& p) { return std::filesystem::is_fifo(p); }},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
       [](const std::string& p) { return std::filesystem::is_directory(p); }},
      {"a link", [&](const std::string& p) { std::filesystem::create_symlink(dir_ + "/beside.bin", p); },
       [](const std::string& p) { return std::filesystem::is_symlink(p); }},
  };
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.what);
    const std::string out = dir_ + "/out.cpp";
    // Clears what the previous round made, and does nothing in the first. It removes an empty
    // folder too, and for a link it removes the link, not its target.
    std::filesystem::remove(out);
    o.make(out);
    std::string said;
    EXPECT_EQ(Run({dir_ + "/good.rc"}, said), 1);
    EXPECT_EQ(said, "tess-rc: cannot write " + out + ": it exists and is not a regular file\n");
    EXPECT_TRUE(o.stillThere(out));
    EXPECT_EQ(Left(), (std::vector<std::string>{"out.cpp"}));
  }
  // This is the link's target: writing through the link would have changed it.
  EXPECT_EQ(Read("beside.bin"), "beside");
}

// A disk that fills up (here the file size limit, which fails the write as a full disk does)
// leaves the output as it was and no temporary file. The tool runs in a child process, which
// alone has the limit.
TEST_F(RcOutput, AFullDiskLeavesTheOutputAsItWasAndNoTemporaryFile) {
  Write("out.cpp", "the old output");
  // The limit lowers the hard value too, which an ordinary process cannot raise again, so it must
  // not be set in the test process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The signal's default action kills the process. Ignored, it lets the write fail with EFBIG,
    // the "File too large" expected below.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string said;
    const int code = Run({dir_ + "/good.rc"}, said);
    // Expectations recorded in the child would be lost to the parent, so the verdict travels as
    // the exit code: 0 if both code and message match. _exit also keeps the child from running the
    // test program's exit handlers.
    _exit(code == 1 && said == "tess-rc: cannot write " + dir_ + "/out.cpp: File too large\n" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed write was not reported as one";
  EXPECT_EQ(Read("out.cpp"), "the old output");
  EXPECT_EQ(Left(), (std::vector<std::string>{"out.cpp"}));
}

// With any one of its allocations failed, the tool says so in one line and exits with 1, or
// does its work: no abort, and never half an output or a temporary file.
TEST_F(RcOutput, EveryFailedAllocationEndsInOneLine) {
  std::string said;
  long total = 0, counted = 0;
  // With failAt left at 0 nothing fails; this run supplies the number of allocations and the
  // output to compare with.
  ASSERT_EQ(Run({"--depfile", dir_ + "/out.d", dir_ + "/good.rc"}, said, &total), 0) << said;
  // If the counter were not hooked in, total would be 0 and the loop below would pass without
  // testing anything.
  ASSERT_GT(total, 20) << "the seam counts the tool's allocations";
  const std::string output = Read("out.cpp");
  for (long n = 1; n <= total; ++n) {
    // Both outputs are removed each round, so a file found afterwards was written by this run.
    std::filesystem::remove(dir_ + "/out.cpp");
    std::filesystem::remove(dir_ + "/out.d");
    const int code = Run({"--depfile", dir_ + "/out.d", dir_ + "/good.rc"}, said, &counted, n);
    SCOPED_TRACE("allocation " + std::to_string(n));
    // The tool may get over a failed allocation, but then it must be silent and its output
    // identical to the undisturbed one.
    if (code == 0) {
      EXPECT_EQ(said, "");
      EXPECT_EQ(Read("out.cpp"), output);
      continue;
    }
    EXPECT_EQ(code, 1);
    // The message either opens with the plain form or names something before the colon, depending
    // on where the allocation failed.
    EXPECT_TRUE(said.rfind("tess-rc: out of memory\n", 0) == 0 || said.find(": out of memory\n") != std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    const std::vector<std::string> left = Left();
    for (const std::string& name : left) EXPECT_TRUE(name == "out.cpp" || name == "out.d") << name << " was left";
    // The failure may come after out.cpp is in place, so finding it is no error, but it must then
    // be complete.
    if (std::filesystem::exists(dir_ + "/out.cpp")) {
      EXPECT_EQ(Read("out.cpp"), output) << "half an output";
    }
    // One failing allocation is enough to look into; going on could repeat the same report for
    // many later numbers.
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace handheld::testing
