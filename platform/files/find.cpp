// A search lists its folder once, at FindFirstFileW, and keeps the entries sorted by name
// (case-insensitive UTF-16 order, ties by the code units; see CompareNoCase), so that an
// unchanged folder lists in the same order every time and two passes over it agree.
// "." and ".." are never listed, nor any name that begins with a dot. A folder of a merged
// mount lists every host folder behind it as one (see mapping.h). Entries are followed
// through symbolic links; a link
// whose target is missing cannot be opened and is left out, as are host names that have
// no device form (one containing a backslash) or do not fit cFileName.
#include "files/find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/handles.h"
#include "files/host.h"
#include "files/mapping.h"
#include "files/paths.h"
#include "handheld/check.h"
#include "handheld/files.h"
#include "handheld/runtime.h"

namespace handheld::files {
namespace {

struct FoundEntry {
  std::u16string name;
  struct stat st;
};

struct SearchObject : Object {
  std::vector<FoundEntry> entries;
  size_t next = 0;

  void CheckInvariants() const {
    HANDHELD_CHECK(next <= entries.size(), "search: next entry %zu of %zu", next, entries.size());
  }
};

bool MatchFrom(std::u16string_view pattern, std::u16string_view name) {
  // Greedy matching with one backtrack point: the last '*' seen.
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

SearchObject* LookupSearch(HANDLE search) {
  return HandleTable::Get().LookupAs<SearchObject>(search, ObjectKind::Search);
}

void Deliver(SearchObject& search, WIN32_FIND_DATAW& data) {
  const FoundEntry& entry = search.entries[search.next++];
  FillFindData(entry.st, entry.name, data);
  search.CheckInvariants();
}

// Appends the entries of one host folder that match the name pattern. Names that begin
// with a dot are not part of the device, and names with no device form are left out.
// False (with the last error set) when the folder cannot be read.
bool ReadHostFolder(const std::string& hostFolder, std::u16string_view namePattern, std::vector<FoundEntry>& out) {
  DIR* dir = opendir(hostFolder.c_str());
  if (dir == nullptr) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, true));
    return false;
  }
  std::string prefix = hostFolder.back() == '/' ? hostFolder : hostFolder + "/";
  while (dirent* entry = readdir(dir)) {
    std::string_view hostName(entry->d_name);
    if (IsHiddenHostName(hostName)) continue;
    FoundEntry found;
    found.name = NameFromHost(hostName);
    if (found.name.size() >= MAX_PATH || found.name.find(u'\\') != std::u16string::npos) continue;
    if (!MatchPattern(namePattern, found.name)) continue;
    if (stat((prefix + entry->d_name).c_str(), &found.st) != 0) continue;
    out.push_back(std::move(found));
  }
  closedir(dir);
  return true;
}

// A device folder's entries: the device's own entries below it (mounts and the folders
// that lead to them), then each of its host folders in turn. Of names that are the same
// but for letter case only the first is kept, so a mount shows in place of a host entry
// of its name, and the first host folder of a merged mount wins.
bool ListDeviceFolder(const std::u16string& folder, std::u16string_view namePattern, std::vector<FoundEntry>& out) {
  std::vector<std::u16string> parts;
  if (!SplitDevicePath(folder.c_str(), parts)) return false;
  Resolution where;
  if (!ResolveDevicePath(parts, where)) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (where.folders.empty() && where.children.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  for (const Resolution::Child& child : where.children) {
    if (!MatchPattern(namePattern, child.name)) continue;
    FoundEntry found;
    found.name = child.name;
    if (child.host.empty()) {
      found.st = DeviceFolderStat();
    } else if (stat(child.host.c_str(), &found.st) != 0) {
      continue;  // a mount whose host is gone shows nothing
    }
    out.push_back(std::move(found));
  }
  for (const std::string& hostFolder : where.folders) {
    if (!ReadHostFolder(hostFolder, namePattern, out) && where.folders.size() == 1 && where.children.empty())
      return false;
  }
  if (where.folders.size() + (where.children.empty() ? 0 : 1) > 1) {
    // Entries are in the order of their sources, so a stable sort keeps the first of each
    // name in front of its namesakes.
    auto before = [](const FoundEntry& a, const FoundEntry& b) {
      return !EqualNoCase(a.name, b.name) && CompareNoCase(a.name, b.name) < 0;
    };
    std::stable_sort(out.begin(), out.end(), before);
    out.erase(std::unique(out.begin(), out.end(),
                          [](const FoundEntry& a, const FoundEntry& b) { return EqualNoCase(a.name, b.name); }),
              out.end());
  }
  return true;
}

}  // namespace

bool MatchPattern(std::u16string_view pattern, std::u16string_view name) {
  if (MatchFrom(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" &&
         MatchFrom(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace handheld::files

using handheld::files::FoundEntry;
using handheld::files::SearchObject;

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
  using namespace handheld::files;
  if (pattern == nullptr || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string_view text(pattern);
  if (text.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  size_t slash = text.rfind(u'\\');
  std::u16string folder(slash == std::u16string_view::npos ? std::u16string_view() : text.substr(0, slash + 1));
  std::u16string_view namePattern = slash == std::u16string_view::npos ? text : text.substr(slash + 1);
  if (namePattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_unique<SearchObject>();
  if (!ListDeviceFolder(folder, namePattern, search->entries)) return INVALID_HANDLE_VALUE;
  if (search->entries.empty()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(search->entries.begin(), search->entries.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return CompareNoCase(a.name, b.name) < 0; });
  SearchObject* object = search.get();
  HANDLE handle = handheld::HandleTable::Get().Add(handheld::ObjectKind::Search, std::move(search));
  if (handle == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  handheld::files::Deliver(*object, *data);
  return handle;
}

BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data) {
  SearchObject* object = handheld::files::LookupSearch(search);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (object->next >= object->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  handheld::files::Deliver(*object, *data);
  return TRUE;
}

BOOL FindClose(HANDLE search) {
  if (!handheld::HandleTable::Get().Remove(search, handheld::ObjectKind::Search)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
