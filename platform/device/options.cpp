#include "device/options.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "files/paths.h"

namespace handheld {

DeviceOptions ParseDeviceOptions(int argc, char** argv) {
  DeviceOptions options;
  for (int i = 1; i < argc && options.error.empty(); ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        options.error = "option " + QuoteText(arg) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--script") {
      options.headless = true;
      options.haveScript = value(options.script);
    } else if (arg == "--root") {
      value(options.root);
    } else if (arg == "--module") {
      value(options.module);
    } else if (arg == "--zoom") {
      std::string text;
      if (!value(text)) break;
      char* end = nullptr;
      const long zoom = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || zoom < 1 || zoom > kMaxZoom)
        options.error = "--zoom needs a whole number from 1 to " + std::to_string(kMaxZoom) + ", not '" + QuoteText(text) + "'";
      else
        options.zoom = int(zoom);
    } else if (arg == "--mute") {
      options.mute = true;
    } else if (arg == "--debug") {
      options.debug = true;
    } else {
      options.error = "unknown option '" + QuoteText(arg) + "'";
    }
  }
  if (options.root.empty()) options.root = "/";
  return options;
}

bool ProgramModulePath(const DeviceOptions& options, std::u16string& devicePath, std::string& error) {
  if (!options.module.empty()) {
    devicePath = files::NameFromHost(options.module);  // UTF-8, like host names
    return true;
  }
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n > 0 && files::HostToDevicePath(std::string(buffer.data(), size_t(n)), devicePath)) return true;
  error = "the executable lies outside the device root " + files::DeviceRoot() + "; give its device path with --module";
  return false;
}

std::string QuoteText(const std::string& text) {
  constexpr size_t kMaxQuoted = 60;
  std::string out;
  size_t shown = 0;
  size_t i = 0;
  for (; i < text.size() && shown < kMaxQuoted; ++shown) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      if (c == '\t') out += "\\t";
      else if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
      ++i;
      continue;
    }
    // One character, with the continuation bytes of its UTF-8 sequence.
    out.push_back(char(c));
    ++i;
    while (c >= 0xC0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) out.push_back(text[i++]);
  }
  if (i < text.size()) out += "...";
  return out;
}

}  // namespace handheld
