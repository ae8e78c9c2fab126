// tess-rc, the resource compiler: turns a resource script (a practical subset of the
// Windows .rc language) into a C++ source that defines the program's resource table
// (handheld::ResourceTable, see platform/include/handheld/program.h).
//
// The script:
//   #define NAME expression          names for numbers; // and /* */ comments
//   ID ICON "file.ico"                the whole .ico file, type RT_GROUP_ICON (14)
//   ID BITMAP "file.bmp"              the whole .bmp file, type RT_BITMAP (2)
//   ID RCDATA "file" | BEGIN data END type RT_RCDATA (10)
//   ID TYPENAME "file" | BEGIN data END  any other word is a type named by that string
//                                    ("WAVE", "IMAGE"); a number is an integer type
//   ID MENU BEGIN items END           the standard binary MENU layout, type RT_MENU (4):
//       POPUP "text" [, options] BEGIN items END
//       MENUITEM "text", command [, options]     options: GRAYED INACTIVE CHECKED
//       MENUITEM SEPARATOR                                MENUBARBREAK MENUBREAK HELP
//   STRINGTABLE BEGIN id "text" ... END
// An ID is a number, a #defined name, or any other word or a quoted string, which names the
// resource by that string. Memory flags after the type (DISCARDABLE, MOVEABLE, PURE,
// PRELOAD, LOADONCALL, FIXED, IMPURE) are accepted and ignored, as is LANGUAGE.
// Expressions: numbers (decimal or 0x hex, an L suffix makes a 32-bit value in data),
// names, unary - and ~, binary |, +, -, and parentheses.
// Data blocks: comma-separated values, each a little-endian 16-bit word (-32768..65535),
// or 32-bit when it carries the L suffix; "text" gives its UTF-8 bytes and L"text" its
// UTF-16 code units, neither terminated.
// Strings: UTF-8 script text, escapes \n \t \r \a \\ \" \0 \xHH, "" for a quote inside a
// string; adjacent strings are joined.
//
// String table layout: every string becomes its own RT_STRING (6) resource whose integer
// name is the string's id, holding the string's UTF-16 code units (little-endian) without
// a terminator. LoadStringW (platform/resources/strings.cpp) reads that layout.
//
// Files are looked up in the -I directories in order, then beside the script; only regular
// files are read. Errors name the script and the line. Expressions nest at most 256 deep,
// and a value that leaves the 64-bit range while it is worked out is an error. The output depends only on the script
// and the files: entries appear in script order, so the same input always gives the same source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessrc {

constexpr uint16_t kTypeBitmap = 2;
constexpr uint16_t kTypeMenu = 4;
constexpr uint16_t kTypeString = 6;
constexpr uint16_t kTypeRcData = 10;
constexpr uint16_t kTypeGroupIcon = 14;

struct ResId {
  bool isString = false;
  uint16_t id = 0;
  std::u16string text;
  bool operator==(const ResId&) const = default;
};

struct Resource {
  ResId type;
  ResId name;
  std::vector<uint8_t> data;
  int line = 0;
};

struct Script {
  std::vector<Resource> resources;
  std::vector<std::string> filesRead;  // every file the script named, as found
  uint64_t fileBytes = 0;              // what they hold, in all
};

struct Options {
  std::vector<std::string> includeDirs;
  bool readFiles = true;  // false: a script that names a file is refused (fuzzing)
};

// The largest script, and the most that the files one script names may hold, together (a
// file named twice counts twice: its bytes are in the output twice).
constexpr size_t kMaxScriptBytes = size_t(64) << 20;
constexpr size_t kMaxFileBytes = size_t(64) << 20;

// Reads a whole regular file of at most maxBytes, without ever waiting: a folder, a FIFO or
// a device is refused before anything is read, and so is a file whose size is already too
// large. On failure, why says what is wrong, and tooLarge (when given) whether the size was.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& contents, std::string& why,
                     bool* tooLarge = nullptr);

// Compiles a script's text. scriptPath names it in errors and locates files beside it.
// On failure, error is "scriptPath:line: message" and the result is false.
bool CompileScript(const std::string& text, const std::string& scriptPath, const Options& options, Script& out,
                   std::string& error);

// The C++ source that defines `const handheld::ResourceTable& functionName();`.
std::string EmitSource(const Script& script, const std::string& functionName, const std::string& scriptName);

// The make-style dependency file: output, then every file read.
std::string EmitDepfile(const Script& script, const std::string& output, const std::string& scriptPath);

// The tool, from its command line: exit code 0 on success, 1 on an error in the script, a
// file it cannot read or write, or memory that ran out (each said in one line), 2 on bad
// arguments.
int Main(int argc, char** argv);

}  // namespace tessrc
