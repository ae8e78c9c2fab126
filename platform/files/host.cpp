/*
 * Turns what the host reports about files into the handheld's terms: errno values become error
 * codes, and a stat record becomes attributes, times and sizes. FillFindData builds one listing
 * entry with the help of the two stat converters, while ErrorFromErrno stands apart for failed
 * calls. Nothing here keeps state, and the error code is returned, not set.
 */
#include "files/host.h"

#include <cerrno>
#include <cstring>

#include "handheld/runtime.h"

namespace handheld::files {

DWORD ErrorFromErrno(int err, bool folderExists) {
  switch (err) {
    case ENOENT:
      // ENOENT alone cannot tell a missing file from a missing folder above it, so the caller has
      // to know which it is.
      return folderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ELOOP:
      return ERROR_BAD_PATHNAME;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

DWORD AttributesOf(const struct stat& st, std::u16string_view name) {
  DWORD attributes;
  if (S_ISDIR(st.st_mode)) {
    attributes = FILE_ATTRIBUTE_DIRECTORY;
  } else if (S_ISREG(st.st_mode)) {
    attributes = FILE_ATTRIBUTE_ARCHIVE;
  } else {
    attributes = FILE_ATTRIBUTE_SYSTEM;
  }
  if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  if (!name.empty() && name[0] == u'.') attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes;
}

FILETIME FileTimeOf(const struct timespec& time) {
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
  // Ticks are 100 ns long: second 0 with 250 ns gives 116444736000000000 + 2. Times before 1601
  // become zero, because a negative count would wrap when split into unsigned halves.
  int64_t ticks = (int64_t(time.tv_sec) + kSecondsFrom1601To1970) * 10000000LL + time.tv_nsec / 100;
  if (ticks < 0) ticks = 0;
  return FILETIME{DWORD(uint64_t(ticks) & 0xFFFFFFFFu), DWORD(uint64_t(ticks) >> 32)};
}

bool FillFindData(const struct stat& st, std::u16string_view name, WIN32_FIND_DATAW& data) {
  // A name of MAX_PATH - 1 units still leaves room for the terminator; a longer one is refused
  // before data is touched.
  if (name.size() >= MAX_PATH) return false;
  std::memset(&data, 0, sizeof data);
  data.dwFileAttributes = AttributesOf(st, name);
  data.ftCreationTime = FileTimeOf(st.st_mtim);
  data.ftLastWriteTime = FileTimeOf(st.st_mtim);
  data.ftLastAccessTime = FileTimeOf(st.st_atim);
  if (S_ISREG(st.st_mode)) {
    uint64_t size = uint64_t(st.st_size);
    data.nFileSizeHigh = DWORD(size >> 32);
    data.nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
  }
  std::memcpy(data.cFileName, name.data(), name.size() * sizeof(char16_t));
  data.cFileName[name.size()] = 0;
  return true;
}

}  // namespace handheld::files
