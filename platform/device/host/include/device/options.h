// The device's command-line options, which the desktop and the headless device share: the
// program's own command line is ignored, and these belong to the device.
#pragma once

#include <string>

namespace handheld {

constexpr int kMaxZoom = 16;

struct DeviceOptions {
  bool help = false;
  bool version = false;   // --version
  bool headless = false;  // --headless, or implied by --script
  bool mute = false;
  bool debug = false;
  bool haveScript = false;
  std::string script;
  bool haveRoot = false;  // --root: the device's "\" is one host folder
  std::string root;       // its host folder
  std::string pictures;   // --pictures: the program's Pictures folder; empty: the usual one
  std::string module;     // UTF-8 device path; empty: the executable's own
  int zoom = 0;           // 0: the largest that fits the display
  std::string error;      // what was wrong with the options, empty when they were fine
};

// The options, in the order --help lists them. One table feeds the parser, --help and the
// test that holds the manual page and the README to them.
enum class OptionId { Headless, Script, Root, Module, Pictures, Zoom, Mute, Debug, Help, Version };

struct DeviceOption {
  OptionId id;
  const char* name;   // the long form without its dashes: "zoom" for --zoom
  char letter;        // the short form, -h for 'h'; 0 for none
  const char* value;  // what the value is called ("N" in --zoom=N); null for an option that takes none
  const char* help;   // --help's words for it
};

inline constexpr DeviceOption kDeviceOptions[] = {
    {OptionId::Headless, "headless", 0, nullptr, "run without a window, on the in-memory screen"},
    {OptionId::Script, "script", 0, "FILE", "the headless device's input script (implies --headless)"},
    {OptionId::Root, "root", 0, "DIR",
     "make the host folder DIR the whole device (default: a device tree of My Documents, Program Files and Storage "
     "Card)"},
    {OptionId::Module, "module", 0, "DEVICEPATH", "the program's own device path (default: the executable's)"},
    {OptionId::Pictures, "pictures", 0, "DIR", "play the pictures of the host folder DIR"},
    {OptionId::Zoom, "zoom", 0, "N",
     "show the screen N times enlarged, N from 1 to 16 (default: the largest that fits the display)"},
    {OptionId::Mute, "mute", 0, nullptr, "play no sound"},
    {OptionId::Debug, "debug", 0, nullptr, "copy the debugger output to stderr"},
    {OptionId::Help, "help", 'h', nullptr, "show this help and exit"},
    {OptionId::Version, "version", 'V', nullptr, "show the version and exit"},
};

// How the documents write an option: "-h, --help", "--zoom=N".
std::string OptionForm(const DeviceOption& option);

// The command line as GNU programs read it: --name, or --name=VALUE or --name VALUE for an
// option with a value; -h and -V, alone or together (-hV); "--" ends the options. The
// program takes no other arguments. Parsing stops at the first error, and at --help or
// --version, which leave the rest unread.
DeviceOptions ParseDeviceOptions(int argc, char** argv);

// --help's list of the options, one or more lines each, the help in a column.
std::string OptionsHelp();

// The program's device path: --module's, or the executable's own host path seen from the
// device root (which must already be set). False, with a message, when the executable lies
// outside the root and no --module was given.
bool ProgramModulePath(const DeviceOptions& options, std::u16string& devicePath, std::string& error);

// The program's device path on the desktop tree when no --module names it.
constexpr char16_t kDesktopModulePath[] = u"\\Program Files\\Tessarine\\tessarine.exe";

// Sets up the device's file system from the options and gives the program's device path:
// with --root the device is that folder; without it, the desktop tree of the player's
// folders (files/mapping.h). --pictures then makes its folder the program's Pictures
// folder. False, with a message, for a --root that is not an existing folder, a
// --pictures that is not a folder, or a module that cannot be placed.
bool ConfigureDeviceFiles(const DeviceOptions& options, std::u16string& modulePath, std::string& error);

}  // namespace handheld
