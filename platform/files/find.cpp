// A search lists its folder once, at FindFirstFileW, and keeps the entries sorted by name
// (case-insensitive UTF-16 order, ties by the code units; see CompareNoCase), so that an
// unchanged folder lists in the same order every time and two passes over it agree.
// "." and ".." are never listed, nor any name that begins with a dot. A folder of a merged
// mount lists every host folder behind it as one (see mapping.h). Entries are followed
// through symbolic links; a link
// whose target is missing cannot be opened and is left out, as are host names that have
// no device form (one containing a backslash) or do not fit cFileName.
//
// A big folder lists fast. The listing takes from the directory entry what it gives: the
// name, and whether it is a file or a folder, so that only links and entries of unknown
// type are looked up while listing (to leave out the broken ones). The sizes, times and
// attributes are read as each entry is delivered, relative to the host folder the search
// keeps open; an entry gone by then is passed over. The names, their case-folded sort keys
// and their host names are kept back to back in two buffers, and the sorts compare the keys
// folded once per name.
#include "files/find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
#include "runtime/nomemory.h"

namespace handheld::files {
namespace {

// Where an entry's sizes, times and attributes are read from when it is delivered.
enum class Source : uint8_t {
  HostFolder,  // its host name relative to the open host folder folderFds[folder]
  HostPath,    // a mount: its host path
  Device,      // a folder of the device alone
};

struct FoundEntry {
  // The name is text[at, at + length), its sort key (the name case-folded) the `length`
  // units after it; the host name (or path) starts at hostNames[hostAt] and ends at a NUL.
  uint32_t at;
  uint32_t length;
  uint32_t hostAt;
  Source source;
  uint16_t folder;
};

struct SearchObject : Object {
  std::u16string text;
  std::string hostNames;
  std::vector<FoundEntry> entries;
  std::vector<int> folderFds;
  size_t next = 0;

  ~SearchObject() override {
    for (int fd : folderFds) close(fd);
  }
  std::u16string_view Name(const FoundEntry& e) const { return std::u16string_view(text).substr(e.at, e.length); }
  std::u16string_view Key(const FoundEntry& e) const {
    return std::u16string_view(text).substr(e.at + e.length, e.length);
  }
  const char* HostName(const FoundEntry& e) const { return hostNames.c_str() + e.hostAt; }
  // Adds an entry: its device name, its host name (or path) and where it is looked up.
  void Add(std::u16string_view name, std::string_view host, Source source, size_t folder) {
    const size_t at = text.size();
    text += name;
    for (char16_t c : name) text.push_back(FoldCase(c));
    entries.push_back(
        FoundEntry{uint32_t(at), uint32_t(name.size()), uint32_t(hostNames.size()), source, uint16_t(folder)});
    hostNames.append(host).push_back('\0');
  }
  void CheckInvariants() const {
    HANDHELD_CHECK(next <= entries.size(), "search: next entry %zu of %zu", next, entries.size());
  }
  // Checked as each entry is delivered, not for them all on every call: a folder of
  // thousands would make the listing quadratic.
  void CheckEntry(const FoundEntry& e) const {
    HANDHELD_CHECK(size_t(e.at) + 2 * size_t(e.length) <= text.size() && e.hostAt < hostNames.size() &&
                       (e.source != Source::HostFolder || e.folder < folderFds.size()),
                   "search: an entry lies outside the names (%zu, %zu)", size_t(e.at), size_t(e.length));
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

// Fills `data` with the next entry that can still be looked up; false when none is left.
bool Deliver(SearchObject& search, WIN32_FIND_DATAW& data) {
  while (search.next < search.entries.size()) {
    const FoundEntry& entry = search.entries[search.next++];
    search.CheckEntry(entry);
    struct stat st;
    if (entry.source == Source::Device) {
      st = DeviceFolderStat();
    } else if (entry.source == Source::HostPath
                   ? stat(search.HostName(entry), &st) != 0
                   : fstatat(search.folderFds[entry.folder], search.HostName(entry), &st, 0) != 0) {
      continue;
    }
    FillFindData(st, search.Name(entry), data);
    search.CheckInvariants();
    return true;
  }
  search.CheckInvariants();
  return false;
}

// Whether the directory entry's type says, without a look-up, that the entry exists as it
// stands: a link may point nowhere, and some file systems do not give the type.
bool TypeIsKnown(unsigned char type) { return type != DT_LNK && type != DT_UNKNOWN; }

// The order of CompareNoCase, from keys folded beforehand: the folded names first (a
// shorter one before a longer one it begins), then the names' own code units.
bool SortsBefore(const SearchObject& search, const FoundEntry& a, const FoundEntry& b) {
  const int byKey = search.Key(a).compare(search.Key(b));
  if (byKey != 0) return byKey < 0;
  return search.Name(a) < search.Name(b);
}

// Appends the entries of one host folder that match the name pattern. Names that begin
// with a dot are not part of the device, and names with no device form are left out.
// False (with the last error set) when the folder cannot be read.
bool ReadHostFolder(const std::string& hostFolder, std::u16string_view namePattern, SearchObject& out) {
  const std::unique_ptr<DIR, int (*)(DIR*)> open(opendir(hostFolder.c_str()), closedir);
  DIR* dir = open.get();
  if (dir == nullptr) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, true));
    return false;
  }
  // The folder stays open for the deliveries, which look its entries up relative to it.
  const int folderFd = fcntl(dirfd(dir), F_DUPFD_CLOEXEC, 0);
  if (folderFd < 0) {
    SetLastError(ErrorFromErrno(errno, true));
    return false;
  }
  try {
    out.folderFds.push_back(folderFd);
  } catch (const std::bad_alloc&) {
    close(folderFd);
    throw;
  }
  const size_t folder = out.folderFds.size() - 1;
  std::u16string name;  // one name at a time, its storage reused
  while (dirent* entry = readdir(dir)) {
    std::string_view hostName(entry->d_name);
    if (IsHiddenHostName(hostName)) continue;
    NameFromHost(hostName, name);
    if (name.size() >= MAX_PATH || name.find(u'\\') != std::u16string::npos || !MatchPattern(namePattern, name))
      continue;
    struct stat st;
    if (!TypeIsKnown(entry->d_type) && fstatat(folderFd, entry->d_name, &st, 0) != 0) continue;
    out.Add(name, hostName, Source::HostFolder, folder);
  }
  return true;
}

// A device folder's entries: the device's own entries below it (mounts and the folders
// that lead to them), then each of its host folders in turn. Of names that are the same
// but for letter case only the first is kept, so a mount shows in place of a host entry
// of its name, and the first host folder of a merged mount wins.
bool ListDeviceFolder(const std::u16string& folder, std::u16string_view namePattern, SearchObject& out) {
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
    struct stat st;
    if (!child.host.empty() && stat(child.host.c_str(), &st) != 0) continue;  // a mount whose host is gone
    out.Add(child.name, child.host, child.host.empty() ? Source::Device : Source::HostPath, 0);
  }
  for (const std::string& hostFolder : where.folders) {
    if (!ReadHostFolder(hostFolder, namePattern, out) && where.folders.size() == 1 && where.children.empty())
      return false;
  }
  if (where.folders.size() + (where.children.empty() ? 0 : 1) > 1) {
    // Entries are in the order of their sources, so a stable sort by the folded name keeps
    // the first of each name in front of its namesakes.
    const SearchObject& listed = out;
    auto byKey = [&listed](const FoundEntry& a, const FoundEntry& b) { return listed.Key(a) < listed.Key(b); };
    std::stable_sort(out.entries.begin(), out.entries.end(), byKey);
    out.entries.erase(
        std::unique(out.entries.begin(), out.entries.end(),
                    [&listed](const FoundEntry& a, const FoundEntry& b) { return listed.Key(a) == listed.Key(b); }),
        out.entries.end());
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

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) try {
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
  if (!ListDeviceFolder(folder, namePattern, *search)) return INVALID_HANDLE_VALUE;
  const SearchObject& listed = *search;
  std::sort(search->entries.begin(), search->entries.end(),
            [&listed](const FoundEntry& a, const FoundEntry& b) { return SortsBefore(listed, a, b); });
  if (!handheld::files::Deliver(*search, *data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = handheld::HandleTable::Get().Add(handheld::ObjectKind::Search, std::move(search));
  if (handle == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(INVALID_HANDLE_VALUE);
}

BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data) try {
  SearchObject* object = handheld::files::LookupSearch(search);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!handheld::files::Deliver(*object, *data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

BOOL FindClose(HANDLE search) {
  if (!handheld::HandleTable::Get().Remove(search, handheld::ObjectKind::Search)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
