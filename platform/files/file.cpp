// File handles. The game only reads files, so CreateFileW opens existing regular files for
// reading (GENERIC_READ with OPEN_EXISTING; an access of 0 is taken as reading). Any other
// access or creation mode fails with ERROR_ACCESS_DENIED: this device's file system is
// read-only to programs. A folder, FIFO, device or socket fails at once, never blocks, and
// is never opened (runtime/regular_file.h).
//
// Reads are buffered: a program that reads a picture 1024 bytes at a time (as the decoder
// callbacks do) costs one system call per 64 KB, not one per call. Reads of a buffer's size
// or more go straight to the file when nothing is buffered.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/handles.h"
#include "device/device.h"
#include "files/host.h"
#include "files/mapping.h"
#include "files/paths.h"
#include "files/readhook.h"
#include "handheld/files.h"
#include "handheld/runtime.h"
#include "runtime/nomemory.h"
#include "runtime/regular_file.h"

namespace handheld::files {
namespace {

constexpr DWORD kErrorReadFault = 30;
constexpr DWORD kErrorUnexpectedNetworkError = 59;
constexpr DWORD kInvalidFileSize = 0xFFFFFFFF;

constexpr size_t kReadAheadBytes = 64 * 1024;

struct FileObject : Object {
  explicit FileObject(int descriptor) : fd(descriptor) {}
  ~FileObject() override { close(fd); }
  int fd;
  // What was read ahead and not yet delivered: buffer[next, end). Allocated at the first
  // small read.
  std::unique_ptr<uint8_t[]> buffer;
  size_t next = 0;
  size_t end = 0;

  void CheckInvariants() const {
#ifdef HANDHELD_CHECK_INVARIANTS
    if (next > end || end > kReadAheadBytes || (end > 0 && buffer == nullptr)) std::abort();
#endif
  }
};

// One read(2), repeated on EINTR: the bytes read, 0 at the end, -1 on an error.
ssize_t ReadSome(int fd, uint8_t* out, size_t size) {
  for (;;) {
    const ssize_t n = read(fd, out, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

FileObject* LookupFile(HANDLE file) { return HandleTable::Get().LookupAs<FileObject>(file, ObjectKind::File); }

bool FolderExists(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  std::string folder = slash == 0 || slash == std::string::npos ? std::string("/") : hostPath.substr(0, slash);
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::u16string_view LastComponent(std::u16string_view path) {
  size_t slash = path.rfind(u'\\');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

ReadFileHook& TheReadFileHook() {
  static ReadFileHook hook = nullptr;
  return hook;
}

}  // namespace handheld::files

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security, DWORD creation,
                   DWORD flags, HANDLE templateFile) try {
  using namespace handheld::files;
  (void)shareMode;
  (void)security;
  (void)flags;
  (void)templateFile;
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if ((access & ~DWORD(GENERIC_READ)) != 0 || creation != OPEN_EXISTING) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  std::string hostPath;
  if (!DeviceToHostPath(path, hostPath)) return INVALID_HANDLE_VALUE;

  // A device may keep a file's bytes elsewhere until it is first read (the page's standard
  // pictures): they are brought in once the name is known to be a regular file.
  handheld::FileRefusal why = handheld::LookAtFile(hostPath);
  if (why == handheld::FileRefusal::None && !handheld::CurrentDevice().FetchFile(hostPath)) {
    SetLastError(kErrorUnexpectedNetworkError);
    return INVALID_HANDLE_VALUE;
  }
  const int fd = why == handheld::FileRefusal::None ? handheld::OpenRegularFile(hostPath, why) : -1;
  if (fd < 0) {
    const int error = errno;  // before FolderExists looks at the folder
    SetLastError(why == handheld::FileRefusal::SystemError ? ErrorFromErrno(error, FolderExists(hostPath))
                                                           : ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  std::unique_ptr<FileObject> object;
  try {
    object = std::make_unique<FileObject>(fd);
  } catch (const std::bad_alloc&) {
    close(fd);
    throw;
  }
  HANDLE handle = handheld::HandleTable::Get().Add(handheld::ObjectKind::File, std::move(object));
  if (handle == nullptr) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(INVALID_HANDLE_VALUE);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, OVERLAPPED* overlapped) try {
  using namespace handheld::files;
  if (ReadFileHook hook = TheReadFileHook()) hook();
  if (bytesRead != nullptr) *bytesRead = 0;
  FileObject* object = LookupFile(file);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if ((buffer == nullptr && bytesToRead > 0) || overlapped != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD total = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (total < bytesToRead) {
    const size_t wanted = bytesToRead - total;
    if (object->next < object->end) {
      const size_t n = std::min(wanted, object->end - object->next);
      std::memcpy(out + total, object->buffer.get() + object->next, n);
      object->next += n;
      total += DWORD(n);
      continue;
    }
    ssize_t n;
    if (wanted >= kReadAheadBytes) {
      n = ReadSome(object->fd, out + total, wanted);
      if (n > 0) total += DWORD(n);
    } else {
      // Left uninitialised, as make_unique_for_overwrite would, which the web build's library lacks.
      if (object->buffer == nullptr) object->buffer = std::unique_ptr<uint8_t[]>(new uint8_t[kReadAheadBytes]);
      n = ReadSome(object->fd, object->buffer.get(), kReadAheadBytes);
      object->next = 0;
      object->end = n > 0 ? size_t(n) : 0;
    }
    object->CheckInvariants();
    if (n < 0) {
      if (bytesRead != nullptr) *bytesRead = total;
      SetLastError(kErrorReadFault);
      return FALSE;
    }
    if (n == 0) break;  // the end of the file: what was read so far, possibly nothing
  }
  if (bytesRead != nullptr) *bytesRead = total;
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  using namespace handheld::files;
  FileObject* object = LookupFile(file);
  struct stat st;
  if (object == nullptr || fstat(object->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return kInvalidFileSize;
  }
  uint64_t size = uint64_t(st.st_size);
  if (sizeHigh != nullptr) *sizeHigh = DWORD(size >> 32);
  DWORD low = DWORD(size & 0xFFFFFFFFu);
  // A low part that looks like the failure value is told apart by the last error.
  if (low == kInvalidFileSize) SetLastError(ERROR_SUCCESS);
  return low;
}

BOOL CloseHandle(HANDLE object) {
  // Only files are closed here; searches end with FindClose and every other object with its
  // own release call.
  if (!handheld::HandleTable::Get().Remove(object, handheld::ObjectKind::File)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) try {
  using namespace handheld::files;
  std::vector<std::u16string> parts;
  Resolution where;
  if (!SplitDevicePath(path, parts) || !ResolveDevicePath(parts, where)) return INVALID_FILE_ATTRIBUTES;
  if (!where.inMount || where.deviceFolder()) return FILE_ATTRIBUTE_DIRECTORY;
  const std::string& hostPath = where.host;
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) {
    const int error = errno;  // before FolderExists looks at the folder
    SetLastError(ErrorFromErrno(error, FolderExists(hostPath)));
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st, LastComponent(path));
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(DWORD(INVALID_FILE_ATTRIBUTES));
}
