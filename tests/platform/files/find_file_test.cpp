/*
 * Drives the Win32-style file search, file read, attribute and module-name calls against a host
 * folder that stands in for the device's root. Each test builds its files on the host with
 * MakeFile, MakeDir or plain POSIX calls, then reaches them by device paths such as \Sub\*.*, so
 * that path resolution is exercised along with the call itself. List, Open and ReadAll carry the
 * common call sequences and their own expectations. Failures are told through the last error,
 * which has to be read straight after the failing call and is often set to 0 first so that an old
 * value cannot pass. Tests close their handles and unregister their modules before they end.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "device/device.h"
#include "support/device_root.h"

namespace handheld::testing {
namespace {

using testsupport::DeviceRootTest;

// The defaulted comparison is exact, so a listing compared with an expected vector must agree in
// order, in the letter case of names and in which entries are folders.
struct Listed {
  std::u16string name;
  bool directory;
  bool operator==(const Listed&) const = default;
};

// Serves failure messages: characters outside ASCII become '?' and folders get a slash, so a
// folder Sub and a file c print as "Sub/ c ".
std::string Show(const std::vector<Listed>& entries) {
  std::string out;
  for (const Listed& e : entries) {
    for (char16_t c : e.name) out += c < 0x80 ? char(c) : '?';
    out += e.directory ? "/ " : " ";
  }
  return out;
}

// Lists a pattern the way the game's two passes do, checking the ending of the search.
std::vector<Listed> List(const char16_t* pattern) {
  std::vector<Listed> out;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(pattern, &data);
  // A search that fails to start and one that matches nothing both come back as an empty list.
  // SearchesThatFindNothingSayWhy tells them apart by the last error.
  if (search == INVALID_HANDLE_VALUE) return out;
  // FindFirstFileW has already filled in the first entry, so the body must run before
  // FindNextFileW overwrites the record.
  do {
    out.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(search, &data));
  // Checked before FindClose, which may change the last error.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(search));
  return out;
}

// Reads until a call succeeds with a count of zero, which is how ReadFile reports the end; a short
// read alone does not stop the loop. The chunk must be above zero, or the first call would already
// look like the end.
std::string ReadAll(HANDLE file, DWORD chunk) {
  std::string out;
  std::vector<char> buffer(chunk);
  for (;;) {
    // Preset above the chunk sizes used here, so a ReadFile that left the count alone would fail
    // the check against chunk.
    DWORD got = 12345;
    EXPECT_TRUE(ReadFile(file, buffer.data(), chunk, &got, nullptr));
    if (got == 0) break;
    EXPECT_LE(got, chunk);
    out.append(buffer.data(), got);
  }
  return out;
}

// Opens an existing file for reading only. The caller owns the handle and must close it, and on
// failure can still read the last error.
HANDLE Open(const char16_t* path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Adds nothing to the shared fixture; the separate type gives these tests their own suite name.
class FindTest : public DeviceRootTest {};

// The expected order ignores case: a.bmp comes before A.jpg because b sorts before j, and Sub
// comes last, whereas plain byte order would put A.jpg and Sub ahead of a.bmp. Names that start
// with a dot are left out, files and folders alike.
TEST_F(FindTest, ListsSortedWithoutDotNamesAndTheSameEachTime) {
  MakeFile("b.txt", "12345");
  MakeFile("A.jpg");
  MakeFile("c");  // no dot: *.* still takes it
  MakeDir("Sub");
  MakeFile("a.bmp");
  MakeFile(".hidden");
  MakeDir("Sub/inner");
  MakeDir(".cache");
  const std::vector<Listed> expected = {
      {u"a.bmp", false}, {u"A.jpg", false}, {u"b.txt", false}, {u"c", false}, {u"Sub", true}};
  std::vector<Listed> first = List(u"\\*.*");
  EXPECT_EQ(first, expected) << Show(first);
  EXPECT_EQ(List(u"\\*.*"), first) << "an unchanged folder lists in the same order";
  EXPECT_EQ(List(u"*.*"), first) << "a pattern without the leading backslash is from the root";
  EXPECT_EQ(List(u"\\Sub\\*.*"), (std::vector<Listed>{{u"inner", true}}));
  // The pattern matches without regard to case, but the name is delivered as it is spelled on
  // disk.
  EXPECT_EQ(List(u"\\*.JPG"), (std::vector<Listed>{{u"A.jpg", false}}));
}

TEST_F(FindTest, RecordsCarryAttributesAndSizes) {
  MakeFile("five.txt", "12345");
  MakeDir("Folder");
  WIN32_FIND_DATAW data;
  struct Case {
    const char16_t* pattern;
    DWORD attributes;
    DWORD size;
  };
  // A pattern without wildcards finds the entry itself, so \Folder yields the folder's own record
  // and not its contents.
  const Case cases[] = {
      {u"\\five.txt", FILE_ATTRIBUTE_ARCHIVE, 5},
      {u"\\Folder", FILE_ATTRIBUTE_DIRECTORY, 0},
  };
  for (const Case& c : cases) {
    HANDLE search = FindFirstFileW(c.pattern, &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, c.attributes);
    EXPECT_EQ(data.nFileSizeLow, c.size);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    // Written just now: after 2020 in 100 ns units since 1601.
    uint64_t written = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // The start of 2020 is 1,577,836,800 seconds after 1970, and 1970 is 11,644,473,600 seconds
    // after 1601. The sum, 13,222,310,400 seconds, times ten million gives this bound.
    EXPECT_GT(written, 132223104000000000ull);
    FindClose(search);
  }
}

// A link is listed under its own name but with the kind of its target, so the link to a folder
// counts as a folder and can be searched through. A link whose target does not exist has nothing
// to describe and is dropped without ending the search.
TEST_F(FindTest, SymbolicLinksAreFollowedAndBrokenOnesLeftOut) {
  MakeDir("real");
  MakeFile("real/pic.bmp", "BM");
  ASSERT_EQ(symlink((root_ + "/real").c_str(), Host("linked").c_str()), 0);
  ASSERT_EQ(symlink((root_ + "/real/pic.bmp").c_str(), Host("alias.bmp").c_str()), 0);
  ASSERT_EQ(symlink((root_ + "/missing").c_str(), Host("broken").c_str()), 0);
  std::vector<Listed> listed = List(u"\\*.*");
  EXPECT_EQ(listed, (std::vector<Listed>{{u"alias.bmp", false}, {u"linked", true}, {u"real", true}})) << Show(listed);
  EXPECT_EQ(List(u"\\linked\\*.*"), (std::vector<Listed>{{u"pic.bmp", false}}));
}

TEST_F(FindTest, SearchesThatFindNothingSayWhy) {
  MakeDir("Empty");
  MakeDir("Full");
  MakeFile("Full/a.txt");
  MakeFile("file.txt");
  struct Case {
    std::u16string pattern;
    DWORD error;
  };
  // The error separates a folder that exists but holds no match (ERROR_NO_MORE_FILES) from a
  // folder that cannot be reached (ERROR_PATH_NOT_FOUND). A name that is too long or holds a
  // forward slash gets an error of its own.
  const Case cases[] = {
      {u"\\Empty\\*.*", ERROR_NO_MORE_FILES},
      {u"\\Full\\*.bmp", ERROR_NO_MORE_FILES},
      {u"\\Missing\\*.*", ERROR_PATH_NOT_FOUND},
      {u"\\Missing\\Deeper\\*.*", ERROR_PATH_NOT_FOUND},
      {u"\\file.txt\\*.*", ERROR_PATH_NOT_FOUND},  // a file is no folder
      {u"\\Full\\", ERROR_FILE_NOT_FOUND},         // no name part
      {u"\\" + std::u16string(260, u'x') + u"\\*.*", ERROR_FILENAME_EXCED_RANGE},
      {u"\\bad/name\\*.*", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    WIN32_FIND_DATAW data;
    // Neighbouring cases expect the same error, so without this reset a call that set nothing
    // could pass on the value left by the case before.
    SetLastError(0);
    EXPECT_EQ(FindFirstFileW(c.pattern.c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error) << "pattern of " << c.pattern.size() << " characters";
  }
}

// A search reads each entry's size and times as it delivers it: an entry removed after
// FindFirstFileW is passed over, and one that grew is delivered with its new size.
TEST_F(FindTest, EntriesAreLookedUpAsTheyAreDelivered) {
  MakeFile("a", "1");
  MakeFile("b", "22");
  MakeFile("c", "333");
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(u"\\*.*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"a");
  ASSERT_EQ(unlink(Host("b").c_str()), 0);
  // Replaces the three bytes with four while the search is open; a size remembered from the start
  // of the search would still be 3.
  MakeFile("c", "4444");
  ASSERT_TRUE(FindNextFileW(search, &data));
  EXPECT_EQ(std::u16string(data.cFileName), u"c");
  EXPECT_EQ(data.nFileSizeLow, 4u);
  SetLastError(0);
  EXPECT_FALSE(FindNextFileW(search, &data));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(search));
}

TEST_F(FindTest, FindNextAtTheEndKeepsFailing) {
  MakeFile("only");
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(u"\\*.*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(data.cFileName), u"only");
  // An exhausted search must neither start over nor lose its handle: each further call gives the
  // same error, and FindClose still succeeds afterwards.
  for (int i = 0; i < 3; ++i) {
    SetLastError(0);
    EXPECT_FALSE(FindNextFileW(search, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
  }
  EXPECT_TRUE(FindClose(search));
}

// The picture folder beside an executable at the root, as start-up derives it.
TEST_F(FindTest, TheModuleAtTheRootSeesItsPicturesFolder) {
  MakeFile("puzzle.exe");
  MakeDir("Pictures");
  MakeFile("Pictures/one.jpg");
  MakeDir("Pictures/sub");
  std::u16string exe;
  ASSERT_TRUE(files::HostToDevicePath(Host("puzzle.exe"), exe));
  HINSTANCE module = RegisterModule(ResourceTable{nullptr, 0}, exe.c_str());
  ASSERT_NE(module, nullptr);
  WCHAR path[255] = {};
  DWORD length = GetModuleFileNameW(module, path, 255);
  EXPECT_EQ(std::u16string(path), u"\\puzzle.exe");
  // The returned length leaves out the terminator: one backslash and the ten characters of
  // puzzle.exe.
  EXPECT_EQ(length, 11u);
  EXPECT_EQ(List(u"\\Pictures\\*.*"), (std::vector<Listed>{{u"one.jpg", false}, {u"sub", true}}));
  // A null module stands for the earliest one registered, so a registration left behind could
  // answer for a later test in the same process.
  UnregisterModule(module);
}

class FileTest : public DeviceRootTest {};

TEST_F(FileTest, ReadsInChunksToTheEnd) {
  std::string contents;
  // The letters repeat every 26 bytes, which does not divide 1024, so a chunk delivered twice or
  // out of place would change the text. Chunks of 1024 arrive as 1024, 1024 and 452 bytes, then
  // zero.
  for (int i = 0; i < 2500; ++i) contents += char('a' + i % 26);
  MakeFile("data.bin", contents);
  HANDLE file = Open(u"\\data.bin");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Preset to a wrong value to prove that the call writes the high half even when it is zero.
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(file, &high), 2500u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(ReadAll(file, 1024), contents);
  DWORD got = 7;
  char byte;
  EXPECT_TRUE(ReadFile(file, &byte, 1, &got, nullptr)) << "reading at the end succeeds with nothing";
  EXPECT_EQ(got, 0u);
  // A read of zero bytes needs no buffer, so null is accepted here.
  EXPECT_TRUE(ReadFile(file, nullptr, 0, &got, nullptr));
  EXPECT_TRUE(CloseHandle(file));

  file = Open(u"\\data.bin");
  // 357 reads of 7 bytes cover 2499, which leaves a last read of a single byte.
  EXPECT_EQ(ReadAll(file, 7), contents) << "chunks that do not divide the size";
  CloseHandle(file);

  MakeFile("empty");
  file = Open(u"\\EMPTY");
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "names are found without regard to case";
  EXPECT_EQ(ReadAll(file, 16), "");
  CloseHandle(file);
}

// A device that keeps some files' bytes elsewhere until they are first opened, as the web
// page keeps its standard pictures: listed with their size, written in place when fetched.
class FetchingDevice : public ClockDevice {
 public:
  // True means that the file on the host is ready to open, either because it was never elsewhere
  // or because its bytes have just been written. False makes the open fail. The path is recorded
  // before anything is decided, so failed fetches show up in asked too.
  bool FetchFile(const std::string& hostPath) override {
    asked.push_back(hostPath);
    auto found = std::find_if(elsewhere.begin(), elsewhere.end(), [&](const auto& e) { return e.first == hostPath; });
    if (found == elsewhere.end()) return true;
    if (unreachable) return false;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller is told that it is ready.
    std::ofstream(hostPath, std::ios::binary | std::ios::trunc) << found->second;
    // Once the entry is gone, later opens of the same path are still recorded but write nothing.
    elsewhere.erase(found);
    return true;
  }
  std::vector<std::pair<std::string, std::string>> elsewhere;  // host path, bytes
  std::vector<std::string> asked;
  bool unreachable = false;
};

TEST_F(FileTest, AFileKeptElsewhereIsFetchedOnItsFirstOpenAndFailsToOpenWhenItCannotBe) {
  MakeFile("here.txt", "here");
  MakeFile("far.jpg", std::string(9, '\0'));  // the stand-in, of the real size
  FetchingDevice device;
  device.elsewhere.push_back({Host("far.jpg"), "far bytes"});
  SetCurrentDevice(&device);
  device.unreachable = true;
  SetLastError(0);
  EXPECT_EQ(Open(u"\\far.jpg"), INVALID_HANDLE_VALUE) << "a fetch that fails is a file that cannot be opened";
  EXPECT_EQ(GetLastError(), 59u);
  device.unreachable = false;
  // Opened in another letter case on purpose: the device must be asked with the spelling on disk,
  // as the list of asked paths checks below.
  HANDLE far = Open(u"\\FAR.JPG");
  HANDLE here = Open(u"\\here.txt");
  HANDLE again = Open(u"\\far.jpg");
  // Done before the assertions, since a failed ASSERT leaves the test at once and the current
  // device would go on pointing at a destroyed local. The reads below work without the device
  // because fetching belongs to the open.
  SetCurrentDevice(nullptr);
  ASSERT_NE(far, INVALID_HANDLE_VALUE);
  ASSERT_NE(again, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(far, 4), "far bytes");
  EXPECT_EQ(ReadAll(here, 4), "here");
  EXPECT_EQ(ReadAll(again, 1024), "far bytes");
  EXPECT_EQ(device.asked,
            (std::vector<std::string>{Host("far.jpg"), Host("far.jpg"), Host("here.txt"), Host("far.jpg")}))
      << "every open asks, with the host path the name resolved to";
  EXPECT_EQ(List(u"\\*.*"), (std::vector<Listed>{{u"far.jpg", false}, {u"here.txt", false}}));
  for (HANDLE h : {far, here, again}) CloseHandle(h);
}

// The read(2) calls this process has made so far, as the kernel counts them, read with one
// read(2) of its own (which the next count includes).
long ReadSyscalls() {
  // Returns -1 when the counter cannot be read, which the caller takes as a reason to skip.
  const int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[512];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  // The read asked for one byte less than the array holds, which leaves room for the terminator
  // that strstr needs.
  text[n] = 0;
  const char* at = std::strstr(text, "syscr:");
  return at != nullptr ? std::atol(at + 6) : -1;
}

// Reads of every size, small and large and mixed, deliver the file's bytes in order across
// the read-ahead's edges; small reads cost one system call per 64 KB.
TEST_F(FileTest, BufferedReadsDeliverTheFileInOrderWithFewSystemCalls) {
  std::string contents;
  // With i * 7 alone the bytes would repeat every 256, and so would be the same in each 65536-byte
  // block. The i / 251 term shifts them by 261 or 262 from one block to the next, 5 or 6 modulo
  // 256, so a buffer delivered twice or in the wrong order is noticed.
  for (int i = 0; i < 300000; ++i) contents += char((i * 7 + i / 251) & 0xFF);
  MakeFile("big.bin", contents);
  struct Case {
    const char* name;
    std::vector<DWORD> chunks;  // taken in turn, over and over
  };
  const std::vector<Case> cases = {
      {"1024 bytes", {1024}},
      {"one byte", {1}},
      {"the buffer's size", {65536}},
      {"larger than the buffer", {70001}},
      {"mixed", {1000, 65536, 3, 131072, 24, 65535}},
  };
  for (const Case& c : cases) {
    HANDLE file = Open(u"\\big.bin");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::string read;
    std::vector<char> buffer(131072);
    for (size_t i = 0;; ++i) {
      const DWORD chunk = c.chunks[i % c.chunks.size()];
      DWORD got = 0;
      ASSERT_TRUE(ReadFile(file, buffer.data(), chunk, &got, nullptr)) << c.name;
      ASSERT_LE(got, chunk);
      // Only the end of the file may cut a read short, even when a request straddles the
      // read-ahead. The final read of zero bytes goes through this check too.
      if (got < chunk) {
        ASSERT_EQ(read.size() + got, contents.size()) << c.name << ": a short read before the end";
      }
      read.append(buffer.data(), got);
      if (got == 0) break;
    }
    // Compared inside EXPECT_TRUE so that a failure does not print 300,000 bytes twice.
    EXPECT_TRUE(read == contents) << c.name << ": the bytes differ (" << read.size() << " read)";
    CloseHandle(file);
  }

  // The order checks above have already run, so a system without the counter skips only the count
  // of calls. The count covers the whole process, so a thread reading at the same time would add
  // to it.
  const long before = ReadSyscalls();
  if (before < 0) GTEST_SKIP() << "no /proc/self/io";
  HANDLE file = Open(u"\\big.bin");
  ASSERT_EQ(ReadAll(file, 1024).size(), contents.size());
  CloseHandle(file);
  // 300,000 bytes are five buffers; the last two calls each find the end, and one read was
  // the count's. Unbuffered, it would be some 300.
  EXPECT_LE(ReadSyscalls() - before, 8) << "1024-byte reads are not buffered";
}

TEST_F(FileTest, OnlyExistingRegularFilesOpenForReading) {
  MakeFile("file.txt", "x");
  MakeDir("Folder");
  ASSERT_EQ(symlink("/dev/zero", Host("zero").c_str()), 0);  // a device that never ends
  struct Case {
    std::u16string path;
    DWORD access;
    DWORD creation;
    DWORD error;
  };
  // The last error tells a missing file from a missing folder on the way to it. What exists but is
  // not a regular file is refused, and so is a request to write or create, even for a file that
  // could be read.
  const Case cases[] = {
      {u"\\Folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {u"\\", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {u"\\zero", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {u"\\missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {u"\\Missing\\file.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {u"\\file.txt\\x", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {u"\\file.txt", GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {u"\\file.txt", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {u"\\new.txt", GENERIC_READ, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {u"\\" + std::u16string(260, u'x'), GENERIC_READ, OPEN_EXISTING, ERROR_FILENAME_EXCED_RANGE},
      {u"\\" + std::u16string(300, u'x'), GENERIC_READ, OPEN_EXISTING, ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    HANDLE file = CreateFileW(c.path.c_str(), c.access, 0, nullptr, c.creation, 0, nullptr);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE) << "path of " << c.path.size() << " characters";
    EXPECT_EQ(GetLastError(), c.error) << "path of " << c.path.size() << " characters";
  }
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  // Creation has to be refused before the host is touched; an error returned after making the file
  // would not be enough.
  EXPECT_FALSE(std::filesystem::exists(Host("new.txt")));
}

TEST_F(FileTest, AFifoFailsAtOnceInsteadOfBlocking) {
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0644), 0);
  // Opening a FIFO for reading normally waits for a writer, so the call runs on a thread of its
  // own where the wait can be bounded. The last error is fetched there as well, because in Win32
  // it belongs to the thread that made the call.
  auto opened = std::async(std::launch::async, [] {
    HANDLE file = Open(u"\\pipe");
    return std::make_pair(file, GetLastError());
  });
  if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Release the blocked open so that the test can end, then fail.
    int writer = open(Host("pipe").c_str(), O_WRONLY | O_NONBLOCK);
    // A non-blocking open for writing fails when no reader is waiting, so there may be nothing to
    // close.
    if (writer >= 0) close(writer);
    // The lambda must finish before the test leaves, as the future of std::async waits for it in
    // its destructor.
    opened.wait();
    FAIL() << "CreateFileW blocked on a FIFO";
  }
  auto [file, error] = opened.get();
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(FileTest, NamesThatAreNotUtf8OpenAsListed) {
  // The first two names hold bytes that cannot be UTF-8, the third is valid, and the last is the
  // three-byte form of a surrogate, which UTF-8 forbids.
  const std::string names[] = {"pic\xff\xfe.bmp", "latin1-\xe9t\xe9.jpg", "caf\xc3\xa9.gif", "\xed\xa0\x80"};
  for (size_t i = 0; i < std::size(names); ++i) MakeFile(names[i], "contents " + std::to_string(i));
  std::vector<Listed> listed = List(u"\\*.*");
  ASSERT_EQ(listed.size(), std::size(names)) << Show(listed);
  std::vector<std::string> read;
  for (const Listed& entry : listed) {
    // The listed name goes back in unchanged, so the conversion must be reversible: every name has
    // to lead back to the exact bytes on the host.
    HANDLE file = Open((u"\\" + entry.name).c_str());
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Show({entry});
    read.push_back(ReadAll(file, 64));
    CloseHandle(file);
  }
  // The files come in listing order, which need not be the order in which they were made.
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, (std::vector<std::string>{"contents 0", "contents 1", "contents 2", "contents 3"}));
  // A byte that does not decode becomes 0xDC00 plus its value, so 0xFF is listed as 0xDCFF. The
  // valid pair C3 A9 becomes the single character U+00E9.
  EXPECT_TRUE(std::find(listed.begin(), listed.end(), Listed{u"pic\xdcff\xdcfe.bmp", false}) != listed.end());
  EXPECT_TRUE(std::find(listed.begin(), listed.end(), Listed{u"caf\u00e9.gif", false}) != listed.end());
}

TEST_F(FileTest, DotDotNeverLeavesTheRoot) {
  std::ofstream(base_ + "/outside.txt") << "secret";
  MakeDir("a");
  MakeFile("inside.txt", "inside");
  SetLastError(0);
  EXPECT_EQ(Open(u"\\..\\outside.txt"), INVALID_HANDLE_VALUE);
  // The error is for a missing file, not a missing path: .. at the root stays there, so
  // outside.txt is looked up in the root, where there is none.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Open(u"\\a\\..\\..\\..\\outside.txt"), INVALID_HANDLE_VALUE);
  EXPECT_TRUE(List(u"\\..\\*.*") == List(u"\\*.*")) << "the root's parent is the root";
  // The first .. leads from a back to the root and the second changes nothing, which leaves
  // \inside.txt.
  HANDLE file = Open(u"\\a\\..\\..\\inside.txt");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(file, 64), "inside");
  CloseHandle(file);
}

TEST_F(FileTest, AttributesOfPaths) {
  MakeFile("file.txt");
  MakeDir("Folder");
  EXPECT_EQ(GetFileAttributesW(u"\\"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"\\folder"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"\\file.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  SetLastError(0);
  EXPECT_EQ(GetFileAttributesW(u"\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // Here the parent is missing and not just the last name, which changes the error. No reset is
  // needed, since the value left by the call above would fail the check.
  EXPECT_EQ(GetFileAttributesW(u"\\none\\file.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(nullptr), INVALID_FILE_ATTRIBUTES);
}

// Every misuse of a handle fails with ERROR_INVALID_HANDLE and leaves nothing behind
// (the fixture checks the object counts).
TEST_F(FileTest, MisusedHandlesFailCleanly) {
  MakeFile("file.txt", "abc");
  HANDLE file = Open(u"\\file.txt");
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(u"\\*.*", &data);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  HANDLE staleFile = Open(u"\\file.txt");
  CloseHandle(staleFile);
  HANDLE staleSearch = FindFirstFileW(u"\\*.*", &data);
  FindClose(staleSearch);
  int local = 0;
  // The address of a local is readable memory that holds no handle object, and the last value is
  // an arbitrary large number. A validity check that followed the pointer could crash or be misled
  // by these.
  HANDLE garbage[] = {nullptr, INVALID_HANDLE_VALUE, &local, reinterpret_cast<HANDLE>(uintptr_t(1) << 44)};

  char buffer[8];
  DWORD got;
  // Clears the last error after each check, so every call in the sequence has to set it anew.
  auto expectInvalid = [](BOOL result, const char* what) {
    EXPECT_FALSE(result) << what;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << what;
    SetLastError(0);
  };
  for (HANDLE h : garbage) {
    expectInvalid(ReadFile(h, buffer, 8, &got, nullptr), "ReadFile(garbage)");
    expectInvalid(CloseHandle(h), "CloseHandle(garbage)");
    expectInvalid(FindNextFileW(h, &data), "FindNextFileW(garbage)");
    expectInvalid(FindClose(h), "FindClose(garbage)");
    EXPECT_EQ(GetFileSize(h, nullptr), 0xFFFFFFFFu);
  }
  // Preset to show that a failed read also sets the count to zero.
  got = 5;
  expectInvalid(ReadFile(search, buffer, 8, &got, nullptr), "ReadFile(search)");
  EXPECT_EQ(got, 0u);
  // File and search handles are not interchangeable. A refused close must leave the object open,
  // which the end of the test confirms by closing each with its proper call.
  expectInvalid(CloseHandle(search), "CloseHandle(search)");
  expectInvalid(FindNextFileW(file, &data), "FindNextFileW(file)");
  expectInvalid(FindClose(file), "FindClose(file)");
  expectInvalid(ReadFile(staleFile, buffer, 8, &got, nullptr), "ReadFile(stale)");
  expectInvalid(CloseHandle(staleFile), "CloseHandle twice");
  expectInvalid(FindNextFileW(staleSearch, &data), "FindNextFileW(stale)");
  expectInvalid(FindClose(staleSearch), "FindClose twice");

  // The live handles still work after all that.
  EXPECT_TRUE(ReadFile(file, buffer, 8, &got, nullptr));
  // All three bytes are still there to read, so the refused calls did not move the file position.
  EXPECT_EQ(got, 3u);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_TRUE(FindClose(search));
}

class ModuleTest : public DeviceRootTest {};

TEST_F(ModuleTest, FileNameIsCutToTheBufferAsThePlatformDoes) {
  const std::u16string path = u"\\Program Files\\Puzzle\\puzzle.exe";  // 32 characters
  HINSTANCE module = RegisterModule(ResourceTable{nullptr, 0}, path.c_str());
  ASSERT_NE(module, nullptr);
  struct Case {
    DWORD size;
    DWORD result;
    std::u16string text;
    DWORD error;  // 0: the call leaves the last error alone
  };
  // 33 is the smallest size that holds the 32 characters and the terminator. Below it the text is
  // cut to size - 1 characters, still terminated, and the result is the size itself: 5 gives four
  // characters and returns 5. Size 0 has no room even for the terminator.
  const Case cases[] = {
      {255, 32, path, 0},
      {33, 32, path, 0},
      {32, 32, path.substr(0, 31), ERROR_INSUFFICIENT_BUFFER},
      {5, 5, path.substr(0, 4), ERROR_INSUFFICIENT_BUFFER},
      {1, 1, u"", ERROR_INSUFFICIENT_BUFFER},
      {0, 0, u"", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    WCHAR buffer[300];
    // The filler shows how far each call wrote. The array is longer than the largest size tried,
    // so the element just past the stated size can always be inspected.
    std::fill(std::begin(buffer), std::end(buffer), u'?');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(module, buffer, c.size), c.result) << "size " << c.size;
    EXPECT_EQ(GetLastError(), c.error) << "size " << c.size;
    if (c.size == 0) {
      EXPECT_EQ(buffer[0], u'?') << "nothing written";
      continue;
    }
    EXPECT_EQ(std::u16string(buffer), c.text) << "size " << c.size;
    EXPECT_EQ(buffer[c.size], u'?') << "nothing written past the buffer, size " << c.size;
  }
  UnregisterModule(module);
  WCHAR buffer[64];
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(module, buffer, 64), 0u) << "an unregistered module";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(ModuleTest, TheFirstModuleIsTheProgramAndPathsAreRegisteredOnce) {
  HINSTANCE program = RegisterModule(ResourceTable{nullptr, 0}, u"\\first.exe");
  HINSTANCE other = RegisterModule(ResourceTable{nullptr, 0}, u"\\second.dll");
  EXPECT_NE(program, other);
  // Paths are compared without regard to case. Registering one again returns the same module and
  // counts a second registration, so it takes two calls to remove it.
  EXPECT_EQ(RegisterModule(ResourceTable{nullptr, 0}, u"\\FIRST.EXE"), program);
  WCHAR buffer[64];
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 64), 10u);
  EXPECT_EQ(std::u16string(buffer), u"\\first.exe");
  EXPECT_EQ(GetModuleFileNameW(other, buffer, 64), 11u);
  // An address that was never registered is rejected with a length of zero, as an unregistered
  // module is.
  int notAModule = 0;
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HINSTANCE>(&notAModule), buffer, 64), 0u);
  UnregisterModule(program);
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 64), 10u) << "registered twice, unregistered once";
  UnregisterModule(program);
  // With the program gone, the earliest module left stands for it.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 64), 11u);
  UnregisterModule(other);
  UnregisterModule(other);  // twice is harmless
  SetLastError(0);
  // With no module left, null has nothing to stand for and fails like an invalid handle.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 64), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
}  // namespace handheld::testing
