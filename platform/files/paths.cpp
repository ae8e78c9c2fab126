#include "files/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "handheld/runtime.h"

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

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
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
  out.reserve(name.size());
  AppendNameFromHost(name, out);
  return out;
}

void AppendNameFromHost(std::string_view name, std::u16string& out) {
  size_t i = 0;
  while (i < name.size()) {
    unsigned char b = static_cast<unsigned char>(name[i]);
    if (b < 0x80) {
      out += char16_t(b);
      ++i;
      continue;
    }
    // The length of the sequence and the range its second byte must lie in, which rules out
    // overlong forms, encoded surrogates and code points above U+10FFFF.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    }
    bool valid = length != 0 && i + length <= name.size();
    if (valid) {
      unsigned char second = static_cast<unsigned char>(name[i + 1]);
      valid = second >= low && second <= high;
      for (size_t k = 2; valid && k < length; ++k) valid = IsContinuation(static_cast<unsigned char>(name[i + k]));
    }
    if (!valid) {
      out += char16_t(0xDC00 + b);
      ++i;
      continue;
    }
    uint32_t cp = b & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
    i += length;
  }
}

bool NameToHost(std::u16string_view name, std::string& out) {
  out.clear();
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c == 0) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
        uint32_t cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(name[i + 1]) - 0xDC00);
        AppendUtf8(out, cp);
        ++i;
        continue;
      }
      return false;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
      if (c < 0xDC80 || c > 0xDCFF) return false;
      out += char(c - 0xDC00);
      continue;
    }
    AppendUtf8(out, c);
  }
  return true;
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
