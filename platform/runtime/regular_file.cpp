#include "runtime/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace handheld {
namespace {

constexpr size_t kReadBytes = 64 * 1024;

FileRefusal RefusalFor(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return FileRefusal::None;
  return S_ISDIR(st.st_mode) ? FileRefusal::Folder : FileRefusal::NotRegular;
}

// Closes a descriptor without losing the errno of the failure that is being reported.
void CloseKeepingErrno(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

// A descriptor closed however the read ends, a failed allocation included.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) CloseKeepingErrno(fd);
  }
};

FileRefusal LookAt(const std::string& path, struct stat& st) {
  return ::stat(path.c_str(), &st) != 0 ? FileRefusal::SystemError : RefusalFor(st);
}

// OpenRegularFile, which also gives what the descriptor's fstat found.
int OpenChecked(const std::string& path, FileRefusal& why, struct stat& st) {
  why = LookAt(path, st);
  if (why != FileRefusal::None) return -1;
  int fd;
  do {
    // O_NONBLOCK, in case the name now stands for a FIFO: the open must not wait for it.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    why = FileRefusal::SystemError;
    return -1;
  }
  why = ::fstat(fd, &st) != 0 ? FileRefusal::SystemError : RefusalFor(st);
  if (why == FileRefusal::None) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) why = FileRefusal::SystemError;
  }
  if (why != FileRefusal::None) {
    CloseKeepingErrno(fd);
    return -1;
  }
  return fd;
}

}  // namespace

FileRefusal LookAtFile(const std::string& path) {
  struct stat st;
  return LookAt(path, st);
}

int OpenRegularFile(const std::string& path, FileRefusal& why) {
  struct stat st;
  return OpenChecked(path, why, st);
}

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& contents, FileRefusal& why,
                     PastTheBound past) {
  contents.clear();
  maxBytes = std::min(maxBytes, contents.max_size() - 1);
  struct stat st;
  const Descriptor file{OpenChecked(path, why, st)};
  if (file.fd < 0) return false;
  // The size the file has now, which it may not keep: the reads below decide.
  const uint64_t statedBytes = st.st_size > 0 ? uint64_t(st.st_size) : 0;
  if (past == PastTheBound::Refuse && statedBytes > maxBytes) {
    why = FileRefusal::TooLarge;
    return false;
  }
  contents.reserve(size_t(std::min<uint64_t>(statedBytes, maxBytes)) + 1);
  size_t size = 0;
  while (size <= maxBytes) {
    const size_t want = std::min(kReadBytes, maxBytes + 1 - size);
    contents.resize(size + want);
    const ssize_t got = ::read(file.fd, contents.data() + size, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = FileRefusal::SystemError;
      contents.clear();
      return false;
    }
    if (got == 0) break;
    size += size_t(got);
  }
  if (size > maxBytes) {
    if (past == PastTheBound::KeepFirst)
      contents.resize(maxBytes);
    else
      contents.clear();
    why = FileRefusal::TooLarge;
    return false;
  }
  contents.resize(size);
  return true;
}

}  // namespace handheld
