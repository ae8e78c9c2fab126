// What the file services share about the host: its errors and its file metadata in the
// handheld's terms.
#pragma once

#include <sys/stat.h>

#include <string_view>

#include "handheld/files.h"

namespace handheld::files {

// The platform's error for a failed host call on a path. ENOENT is ERROR_FILE_NOT_FOUND
// when the folder exists and ERROR_PATH_NOT_FOUND when it does not.
DWORD ErrorFromErrno(int err, bool folderExists);

// FILE_ATTRIBUTE_DIRECTORY for folders, FILE_ATTRIBUTE_ARCHIVE for regular files,
// FILE_ATTRIBUTE_SYSTEM for anything else (FIFOs, devices, sockets), plus READONLY when the
// owner may not write and HIDDEN for names that begin with a dot.
DWORD AttributesOf(const struct stat& st, std::u16string_view name);

// Host time (since 1970) as a FILETIME (100 ns units since 1601).
FILETIME FileTimeOf(const struct timespec& time);

// Fills a find record from a host entry. False when the name does not fit cFileName.
bool FillFindData(const struct stat& st, std::u16string_view name, WIN32_FIND_DATAW& data);

}  // namespace handheld::files
