/*
 * Turns the command line into DeviceOptions, writes the help from the same option table, and then
 * lays out the device's file system from the result. ParseDeviceOptions looks up each argument in
 * kDeviceOptions and has ApplyOption store its value; a mistake becomes text in options.error,
 * which also ends the parsing. ConfigureDeviceFiles runs on the parsed options: it checks the
 * given host folders, then sets either one device root or the desktop mount table, which are state
 * kept by the files code. With --root the order matters, since the executable's device path is
 * worked out against the root already set.
 */
#include "device/options.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "device/headless/headless_device.h"
#include "files/mapping.h"
#include "files/paths.h"

namespace handheld {
namespace {

// Messages are built by appending: GCC 12 warns (-Wrestrict, a false positive) on a
// literal joined to a string with operator+ in optimised builds.
std::string Joined(std::initializer_list<std::string_view> parts) {
  // The result is a new string, so a caller may pass the very string it assigns to. The views need
  // to last only for the call, which lets temporaries such as std::to_string's be passed directly.
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

}  // namespace

std::string OptionForm(const DeviceOption& option) {
  std::string form;
  // The letter is a single char with no terminator after it, so its view needs the explicit length
  // of 1.
  if (option.letter != 0) form = Joined({"-", std::string_view(&option.letter, 1), ", "});
  form = Joined({form, "--", option.name});
  if (option.value != nullptr) form = Joined({form, "=", option.value});
  return form;
}

std::string OptionsHelp() {
  constexpr size_t kColumn = 24, kWidth = 80;
  std::string text;
  for (const DeviceOption& option : kDeviceOptions) {
    // An option without a letter gets four blanks, the width of "-h, ", so that the long names
    // line up.
    std::string line = Joined({"  ", option.letter != 0 ? "" : "    ", OptionForm(option)});
    // The help's words, wrapped at the width, in their column; a form that reaches the
    // column has the words on the lines below it.
    if (line.size() + 2 > kColumn) {
      // At least two blanks must separate the form from its help, so a form may fill 22 characters
      // with its indent. "--pictures=DIR" makes 20 and stays; "--module=DEVICEPATH" makes 25 and
      // gets a line of its own.
      text.append(line).append("\n");
      line.clear();
    }
    std::string_view words = option.help;
    while (!words.empty()) {
      // Pads to column 24, whether the line holds the form or is an empty continuation line.
      line.append(line.size() < kColumn ? kColumn - line.size() : 1, ' ');
      size_t take = words.size();
      if (line.size() + take > kWidth) {
        const size_t room = kWidth - line.size();
        // With 24 characters used, room is 56. A blank at index 56 itself is still a good break,
        // since the 56 characters before it end exactly at column 80.
        take = words.rfind(' ', room);
        // No blank within reach: the word is written whole, past the width, rather than cut.
        if (take == std::string_view::npos || take == 0) take = std::min(words.find(' '), words.size());
      }
      text.append(line).append(words.substr(0, take)).append("\n");
      // The blanks at the break go too, or the next line would start to the right of the column.
      words.remove_prefix(take);
      while (!words.empty() && words.front() == ' ') words.remove_prefix(1);
      line.clear();
    }
  }
  return text;
}

namespace {

// The name must match in full: "zo" does not find "zoom". The result points into the constant
// table, so it stays valid.
const DeviceOption* LongOption(std::string_view name) {
  for (const DeviceOption& option : kDeviceOptions)
    if (name == option.name) return &option;
  return nullptr;
}

// A letter of 0 in the table means that there is no short form, so such rows are skipped.
const DeviceOption* ShortOption(char letter) {
  for (const DeviceOption& option : kDeviceOptions)
    if (option.letter != 0 && option.letter == letter) return &option;
  return nullptr;
}

// Sets what one option says; what is wrong with its value goes into options.error.
void ApplyOption(const DeviceOption& option, const std::string& value, DeviceOptions& options) {
  // A repeated option overwrites the earlier value, so the last one wins. A bad value may already
  // be stored when the error is set; callers must look at options.error before using the rest.
  switch (option.id) {
    case OptionId::Headless:
      options.headless = true;
      break;
    case OptionId::Script:
      // haveScript is kept apart from the name, so that "--script=" with an empty name still
      // counts as a script given.
      options.headless = true;
      options.haveScript = true;
      options.script = value;
      break;
    case OptionId::Root:
      options.haveRoot = true;
      options.root = value;
      if (value.empty()) options.error = "--root needs a folder";
      break;
    case OptionId::Module:
      options.module = value;
      break;
    case OptionId::Pictures:
      options.pictures = value;
      if (value.empty()) options.error = "--pictures needs a folder";
      break;
    case OptionId::Zoom: {
      // Digits alone: strtol would take leading blanks and a sign too.
      const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
      // Anything but digits becomes 0 and fails the range test. A number too large for long needs
      // no errno check: strtol returns LONG_MAX, which is over kMaxZoom. The base is fixed at 10,
      // so "08" is 8.
      const long zoom = digits ? std::strtol(value.c_str(), nullptr, 10) : 0;
      if (zoom < 1 || zoom > kMaxZoom)
        options.error = Joined({"--zoom needs a whole number from 1 to ", std::to_string(kMaxZoom), ", not '",
                                headless::QuoteText(value), "'"});
      else
        options.zoom = int(zoom);
      break;
    }
    case OptionId::Mute:
      options.mute = true;
      break;
    case OptionId::Debug:
      options.debug = true;
      break;
    case OptionId::Help:
      options.help = true;
      break;
    case OptionId::Version:
      options.version = true;
      break;
  }
}

}  // namespace

DeviceOptions ParseDeviceOptions(int argc, char** argv) {
  DeviceOptions options;
  bool optionsEnded = false;
  // Asked before each argument and before each letter of a group: "-hV" sets help and leaves
  // version false, and an unknown option after --help is not reported.
  auto done = [&] { return !options.error.empty() || options.help || options.version; };
  for (int i = 1; i < argc && !done(); ++i) {
    const std::string arg = argv[i];
    // A lone "-" and an empty argument are refused here as well. After "--" any further argument
    // is an error, even one that looks like an option.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.error = Joined({"unexpected argument '", headless::QuoteText(arg), "' (tessarine takes options only)"});
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg[1] == '-') {
      // Only the first equals sign divides name from value: "--root=a=b" is the option root with
      // the value "a=b".
      const size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const DeviceOption* option = LongOption(name);
      if (option == nullptr) {
        options.error = Joined({"unknown option '", headless::QuoteText(arg), "'"});
      } else if (option->value == nullptr && equals != std::string::npos) {
        options.error = Joined({"option '--", option->name, "' takes no value"});
      } else if (option->value != nullptr && equals == std::string::npos && i + 1 >= argc) {
        options.error = Joined({"option '--", option->name, "' needs a value (", OptionForm(*option), ")"});
      } else {
        // argv[++i] is evaluated only when the value is a separate argument, and the branch above
        // has made sure that there is one. It is taken whatever it looks like, so "--root --mute"
        // names a folder called "--mute".
        ApplyOption(*option,
                    option->value == nullptr      ? std::string()
                    : equals != std::string::npos ? arg.substr(equals + 1)
                                                  : std::string(argv[++i]),
                    options);
      }
    } else {
      // Letters, one or more; none of them takes a value.
      for (size_t k = 1; k < arg.size() && !done(); ++k) {
        // ApplyOption gets an empty value for a letter. A table row with both a letter and a value
        // would need handling here first.
        const DeviceOption* option = ShortOption(arg[k]);
        if (option == nullptr)
          options.error = Joined({"unknown option '-", headless::QuoteText(arg.substr(k, 1)), "'"});
        else
          ApplyOption(*option, std::string(), options);
      }
    }
  }
  return options;
}

bool ProgramModulePath(const DeviceOptions& options, std::u16string& devicePath, std::string& error) {
  if (!options.module.empty()) {
    // Taken as given: whether anything exists at that device path is not checked.
    devicePath = files::NameFromHost(options.module);  // UTF-8, like host names
    return true;
  }
  // readlink writes no terminating zero, so the length must come from n. On failure n is -1, which
  // the test for n > 0 catches before it is used as a size.
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n > 0 && files::HostToDevicePath(std::string(buffer.data(), size_t(n)), devicePath)) return true;
  error = Joined({"the executable lies outside the device root '", headless::QuoteText(files::DeviceRoot()),
                  "'; give its device path with --module"});
  return false;
}

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder. Any failure, such as a
// missing path or no permission, gives false.
bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Why a path given for a folder is none, or empty when it is one.
std::string NotAFolder(const std::string& option, const std::string& path) {
  // `option` is the option's name and only opens the message, which reads like "--root '/x': not a
  // folder".
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return Joined({option, " '", headless::QuoteText(path), "': ", std::strerror(errno)});
  if (!S_ISDIR(st.st_mode)) return Joined({option, " '", headless::QuoteText(path), "': not a folder"});
  return "";
}

// A variable that is unset and one that is set but empty both give an empty string.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// HOME comes first, so the user can redirect it; then the password database's entry for the real
// user id; "/" when neither gives a folder.
std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return home;
  if (const passwd* entry = getpwuid(getuid())) return entry->pw_dir != nullptr ? entry->pw_dir : "/";
  return "/";
}

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  return n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
}

// "\Program Files\Tessarine\tessarine.exe" gives "\Program Files\Tessarine". A program directly
// under the root gives an empty string, to which "\Pictures" can still be appended.
std::u16string ModuleFolder(const std::u16string& modulePath) {
  const size_t cut = modulePath.rfind(u'\\');
  return cut == std::u16string::npos ? std::u16string() : modulePath.substr(0, cut);
}

}  // namespace

bool ConfigureDeviceFiles(const DeviceOptions& options, std::u16string& modulePath, std::string& error) {
  // Both folders are checked before anything is set, so a bad one leaves the device's files as
  // they were. The assignment inside the condition also clears `error` when the folder is good.
  if (options.haveRoot && !(error = NotAFolder("--root", options.root)).empty()) return false;
  if (!options.pictures.empty() && !(error = NotAFolder("--pictures", options.pictures)).empty()) return false;
  if (options.haveRoot) {
    // Must come before ProgramModulePath, which translates the executable's host path against this
    // root.
    files::SetDeviceRoot(options.root);
    if (!ProgramModulePath(options, modulePath, error)) return false;
    if (!options.pictures.empty()) {
      // The table is changed as a local copy and takes effect when it is set again. The Pictures
      // folder lies beside the program, so modulePath has to be known by now.
      files::MountTable table = files::CurrentMountTable();
      files::ReplaceMount(table, files::Mount{ModuleFolder(modulePath) + u"\\Pictures", {options.pictures}});
      files::SetMountTable(table);
    }
    return true;
  }
  // On the desktop tree the path is fixed or given by --module, not derived from the executable's
  // place, so this branch cannot fail.
  modulePath = options.module.empty() ? std::u16string(kDesktopModulePath) : files::NameFromHost(options.module);
  files::DesktopPlaces places;
  places.home = HomeFolder();
  places.xdgDataHome = Environment("XDG_DATA_HOME");
  places.user = Environment("USER");
  places.executable = ExecutablePath();
  places.modulePath = modulePath;
  // Reads places.executable, which must therefore be filled in first.
  places.standardPictures = files::StandardPicturesFolder(places.executable, IsFolder);
  places.pictures = options.pictures;
  files::SetMountTable(files::DesktopMounts(places, IsFolder));
  return true;
}

}  // namespace handheld
