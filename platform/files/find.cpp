// A search lists its folder once, at FindFirstFileW, and keeps the entries sorted by name
// (case-insensitive UTF-16 order, ties by the code units; see CompareNoCase), so that an
// unchanged folder lists in the same order every time and two passes over it agree.
// "." and ".." are never listed. Entries are followed through symbolic links; a link
// whose target is missing cannot be opened and is left out, as are host names that have
// no device form (one containing a backslash) or do not fit cFileName.
//
// A big folder lists fast. The listing takes from the directory entry what it gives: the
// name, and whether it is a file or a folder, so that only links and entries of unknown
// type are looked up while listing (to leave out the broken ones). The sizes, times and
// attributes are read as each entry is delivered, relative to the folder the search keeps
// open; an entry gone by then is passed over. The names, their case-folded sort keys and
// their host names are kept back to back in two buffers, and the sort compares the keys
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
#include "files/paths.h"
#include "handheld/check.h"
#include "handheld/files.h"
#include "handheld/runtime.h"

namespace handheld::files {
namespace {

struct FoundEntry {
  // The name is text[at, at + length), its sort key (the name case-folded) the `length`
  // units after it; the host name starts at hostNames[hostAt] and ends at a NUL.
  uint32_t at;
  uint32_t length;
  uint32_t hostAt;
};

struct SearchObject : Object {
  std::u16string text;
  std::string hostNames;
  std::vector<FoundEntry> entries;
  size_t next = 0;
  int folderFd = -1;

  ~SearchObject() override {
    if (folderFd >= 0) close(folderFd);
  }
  std::u16string_view Name(const FoundEntry& e) const { return std::u16string_view(text).substr(e.at, e.length); }
  std::u16string_view Key(const FoundEntry& e) const {
    return std::u16string_view(text).substr(e.at + e.length, e.length);
  }
  const char* HostName(const FoundEntry& e) const { return hostNames.c_str() + e.hostAt; }
  // Checked as each entry is delivered, not for them all on every call: a folder of
  // thousands would make the listing quadratic.
  void CheckEntry(const FoundEntry& e) const {
    HANDHELD_CHECK(size_t(e.at) + 2 * size_t(e.length) <= text.size() && e.hostAt < hostNames.size(),
                   "search: an entry lies outside the names (%zu, %zu)", size_t(e.at), size_t(e.length));
  }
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

// Fills `data` with the next entry that can still be looked up; false when none is left.
bool Deliver(SearchObject& search, WIN32_FIND_DATAW& data) {
  while (search.next < search.entries.size()) {
    const FoundEntry& entry = search.entries[search.next++];
    search.CheckEntry(entry);
    struct stat st;
    if (fstatat(search.folderFd, search.HostName(entry), &st, 0) != 0) continue;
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
  std::string hostFolder;
  if (!DeviceToHostPath(folder.c_str(), hostFolder)) return INVALID_HANDLE_VALUE;

  DIR* dir = opendir(hostFolder.c_str());
  if (dir == nullptr) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, true));
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_unique<SearchObject>();
  search->folderFd = fcntl(dirfd(dir), F_DUPFD_CLOEXEC, 0);
  if (search->folderFd < 0) {
    SetLastError(ErrorFromErrno(errno, true));
    closedir(dir);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string name;  // one name at a time, its storage reused
  while (dirent* entry = readdir(dir)) {
    std::string_view hostName(entry->d_name);
    if (hostName == "." || hostName == "..") continue;
    NameFromHost(hostName, name);
    if (name.size() >= MAX_PATH || name.find(u'\\') != std::u16string::npos || !MatchPattern(namePattern, name))
      continue;
    struct stat st;
    if (!TypeIsKnown(entry->d_type) && fstatat(search->folderFd, entry->d_name, &st, 0) != 0) continue;
    const size_t at = search->text.size();
    search->text += name;
    for (char16_t c : name) search->text.push_back(FoldCase(c));
    search->entries.push_back(FoundEntry{uint32_t(at), uint32_t(name.size()), uint32_t(search->hostNames.size())});
    search->hostNames.append(hostName).push_back('\0');
  }
  closedir(dir);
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
  if (!handheld::files::Deliver(*object, *data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE search) {
  if (!handheld::HandleTable::Get().Remove(search, handheld::ObjectKind::Search)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
