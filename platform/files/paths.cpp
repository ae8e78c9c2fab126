/*
 * Converts names and paths between the host's UTF-8 form with slashes and the device's UTF-16 form
 * with backslashes, and compares device names without regard to case. Both directions depend on
 * the current mount table, which SetDeviceRoot replaces. Going to the host, a device path is split
 * into parts and resolved against the mounts; coming back, the path is matched to the deepest host
 * folder that contains it and rebuilt behind that mount's prefix. The output path is written only
 * on success.
 */
#include "files/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "files/mapping.h"
#include "handheld/runtime.h"
#include "runtime/utf8.h"

namespace handheld::files {

// Works on the text alone, without asking the file system: "/a/./b//../c" gives {a, c}. A ".."
// with nothing before it is dropped, and a leading slash leaves no trace, so callers make a path
// absolute first where that matters.
std::vector<std::string> SplitHostPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // An empty path or a trailing slash gives one last empty part, which is skipped; end + 1 then
  // passes the size and ends the loop.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  return parts;
}

std::string JoinHostPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() != '/') return dir + "/" + name;
  return dir + name;
}

// Without a working directory the path is taken to start at the root, so the result begins with a
// slash either way.
std::string AbsoluteHostPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return "/" + path;
  return JoinHostPath(cwd, path);
}

void SetDeviceRoot(const std::string& hostDir) { SetMountTable(RootMounts(hostDir)); }

const std::string& DeviceRoot() {
  // Static so that the empty answer can be returned by reference too.
  static const std::string none;
  for (const Mount& mount : CurrentMountTable())
    if (mount.prefix == u"\\" && !mount.hosts.empty()) return mount.hosts.front();
  return none;
}

std::u16string NameFromHost(std::string_view name) {
  std::u16string out;
  NameFromHost(name, out);
  return out;
}

void NameFromHost(std::string_view name, std::u16string& out) {
  DecodeUtf8(name, Utf8Errors::Escape, out);  // the escaping policy never fails
}

bool NameToHost(std::u16string_view name, std::string& out) {
  out.clear();
  // A device name ends at its terminator; a host name cannot hold one.
  if (name.find(char16_t(0)) != std::u16string_view::npos) return false;
  return EncodeUtf8(name, Utf8Errors::Escape, out);
}

// Folds one UTF-16 unit to one unit, so lengths never change; that is why EqualNoCase can compare
// sizes first. Units outside the ranges below, surrogates included, come back as they are.
char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
  // Here capitals are even and their small letters follow: 0x100 becomes 0x101, and 0x101 stays.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return char16_t(c | 1);
  // In these two runs the capitals are odd instead: 0x139 becomes 0x13A.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? char16_t(c + 1) : c;
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return char16_t(c + 32);
  if (c >= 0x410 && c <= 0x42F) return char16_t(c + 32);
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 80);
  return c;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Names that differ only in case still get a fixed order, so 0 means identical, unlike a true
  // EqualNoCase: "README" sorts before "readme".
  int raw = a.compare(b);
  return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

bool DeviceToHostPath(const char16_t* devicePath, std::string& hostPath) {
  std::vector<std::u16string> parts;
  if (!SplitDevicePath(devicePath, parts)) return false;
  Resolution where;
  if (!ResolveDevicePath(parts, where)) return false;
  if (!where.inMount || where.deviceFolder()) {
    // A folder of the device alone has no host path: nothing opens it.
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  hostPath = std::move(where.host);
  return true;
}

bool HostToDevicePath(const std::string& hostPath, std::u16string& devicePath) {
  // The mount whose host folder holds the path most closely.
  auto relativeParts = [](const std::string& path, const std::string& host, std::vector<std::string>& out) {
    const std::vector<std::string> base = SplitHostPath(host);
    std::vector<std::string> parts = SplitHostPath(AbsoluteHostPath(path));
    if (parts.size() < base.size()) return false;
    // Whole parts are compared, not characters, so "/data/cardinal" does not count as lying in
    // "/data/card".
    for (size_t i = 0; i < base.size(); ++i)
      if (parts[i] != base[i]) return false;
    out.assign(parts.begin() + base.size(), parts.end());
    return true;
  };
  auto find = [&](const std::string& path, std::u16string& prefix, std::vector<std::string>& rest) {
    bool found = false;
    size_t bestDepth = 0;
    for (const Mount& mount : CurrentMountTable()) {
      for (const std::string& host : mount.hosts) {
        std::vector<std::string> parts;
        const size_t depth = SplitHostPath(host).size();
        // With hosts "/data" and "/data/card", "/data/card/a.txt" goes to the second with {a.txt}
        // left over. At equal depth the earlier entry wins.
        if (relativeParts(path, host, parts) && (!found || depth > bestDepth)) {
          found = true;
          bestDepth = depth;
          prefix = mount.prefix;
          rest = std::move(parts);
        }
      }
    }
    return found;
  };
  std::u16string prefix;
  std::vector<std::string> parts;
  if (!find(hostPath, prefix, parts)) {
    // The path may reach a mount through a symbolic link. The file itself need not
    // exist, so its folder is resolved when the whole path cannot be.
    std::string absolute = AbsoluteHostPath(hostPath);
    char resolved[PATH_MAX];
    std::string real;
    if (realpath(absolute.c_str(), resolved) != nullptr) {
      real = resolved;
    } else {
      // The path is absolute, so a slash is always found; at position 0 the folder is the root
      // itself.
      size_t slash = absolute.rfind('/');
      std::string folder = slash == 0 ? std::string("/") : absolute.substr(0, slash);
      if (realpath(folder.c_str(), resolved) != nullptr) real = JoinHostPath(resolved, absolute.substr(slash + 1));
    }
    if (real.empty() || !find(real, prefix, parts)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
  }
  // Each part brings its own backslash, so keeping the root's prefix would double the first one.
  std::u16string out = prefix == u"\\" ? std::u16string() : prefix;
  for (const std::string& part : parts) {
    // Tested for each part, so anything below a hidden folder is out of reach too.
    if (IsHiddenHostName(part)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    std::u16string name = NameFromHost(part);
    // A host name may contain a backslash, but on the device it would read as a separator.
    if (name.find(u'\\') != std::u16string::npos) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    out += u'\\';
    out += name;
  }
  // Only the root mount's own folder gets here with nothing appended.
  if (out.empty()) out.push_back(u'\\');
  // MAX_PATH counts the terminator, so the longest path accepted has MAX_PATH - 1 units.
  if (out.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  devicePath = std::move(out);
  return true;
}

}  // namespace handheld::files
