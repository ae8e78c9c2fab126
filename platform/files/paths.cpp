#include "files/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "handheld/runtime.h"
#include "runtime/utf8.h"

namespace handheld::files {
namespace {

std::string& RootStorage() {
  static std::string* root = new std::string("/");
  return *root;
}

// Splits a host path on '/' and resolves "." and ".." lexically. Leading ".." components of
// an absolute path stay at the host's root, as the host itself treats them.
std::vector<std::string> SplitHost(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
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

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() != '/') return dir + "/" + name;
  return dir + name;
}

std::string MakeAbsolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return "/" + path;
  return JoinHost(cwd, path);
}

}  // namespace

void SetDeviceRoot(const std::string& hostDir) {
  std::string root = hostDir.empty() ? std::string("/") : MakeAbsolute(hostDir);
  char resolved[PATH_MAX];
  if (realpath(root.c_str(), resolved) != nullptr) root = resolved;
  std::string normal;
  for (const std::string& part : SplitHost(root)) normal += "/" + part;
  RootStorage() = normal.empty() ? std::string("/") : normal;
}

const std::string& DeviceRoot() { return RootStorage(); }

std::u16string NameFromHost(std::string_view name) {
  std::u16string out;
  DecodeUtf8(name, Utf8Errors::Escape, out);  // the escaping policy never fails
  return out;
}

bool NameToHost(std::u16string_view name, std::string& out) {
  out.clear();
  // A device name ends at its terminator; a host name cannot hold one.
  if (name.find(char16_t(0)) != std::u16string_view::npos) return false;
  return EncodeUtf8(name, Utf8Errors::Escape, out);
}

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return char16_t(c | 1);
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
  int raw = a.compare(b);
  return raw < 0 ? -1 : (raw > 0 ? 1 : 0);
}

bool DeviceToHostPath(const char16_t* devicePath, std::string& hostPath) {
  if (devicePath == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::u16string_view path(devicePath);
  if (path.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    std::u16string_view part = path.substr(start, end - start);
    if (part.find(u'/') != std::u16string_view::npos) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }

  std::string current = DeviceRoot();
  bool missing = false;
  for (const std::u16string& part : parts) {
    std::string name;
    if (!NameToHost(part, name)) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    std::string next = JoinHost(current, name);
    struct stat st;
    if (missing || lstat(next.c_str(), &st) == 0 || errno != ENOENT) {
      current = std::move(next);
      continue;
    }
    // Not there under its exact name: the first entry, in name order, that matches it
    // without regard to case. Without one, the rest of the path cannot exist either.
    std::string match;
    std::u16string matchName;
    if (DIR* dir = opendir(current.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::u16string candidate = NameFromHost(entry->d_name);
        if (!EqualNoCase(candidate, part)) continue;
        if (match.empty() || CompareNoCase(candidate, matchName) < 0) {
          match = entry->d_name;
          matchName = std::move(candidate);
        }
      }
      closedir(dir);
    }
    if (match.empty()) {
      missing = true;
      current = std::move(next);
    } else {
      current = JoinHost(current, match);
    }
  }
  hostPath = std::move(current);
  return true;
}

bool HostToDevicePath(const std::string& hostPath, std::u16string& devicePath) {
  std::vector<std::string> root = SplitHost(DeviceRoot());
  auto relativeParts = [&](const std::string& path, std::vector<std::string>& out) {
    std::vector<std::string> parts = SplitHost(MakeAbsolute(path));
    if (parts.size() < root.size()) return false;
    for (size_t i = 0; i < root.size(); ++i) {
      if (parts[i] != root[i]) return false;
    }
    out.assign(parts.begin() + root.size(), parts.end());
    return true;
  };
  std::vector<std::string> parts;
  if (!relativeParts(hostPath, parts)) {
    // The path may reach the root through a symbolic link. The file itself need not
    // exist, so its folder is resolved when the whole path cannot be.
    std::string absolute = MakeAbsolute(hostPath);
    char resolved[PATH_MAX];
    std::string real;
    if (realpath(absolute.c_str(), resolved) != nullptr) {
      real = resolved;
    } else {
      size_t slash = absolute.rfind('/');
      std::string folder = slash == 0 ? std::string("/") : absolute.substr(0, slash);
      if (realpath(folder.c_str(), resolved) != nullptr) real = JoinHost(resolved, absolute.substr(slash + 1));
    }
    if (real.empty() || !relativeParts(real, parts)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
  }
  std::u16string out;
  for (const std::string& part : parts) {
    std::u16string name = NameFromHost(part);
    if (name.find(u'\\') != std::u16string::npos) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    out += u'\\';
    out += name;
  }
  if (out.empty()) out.push_back(u'\\');
  if (out.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  devicePath = std::move(out);
  return true;
}

}  // namespace handheld::files
