// The one reader of the host's regular files that never waits: for the device's files, the
// headless device's script and the screenshots it reads back, and the resource compiler's
// inputs. A FIFO, a device or a socket named where a file is expected is refused before it
// is opened (opening a FIFO for reading waits for a writer, opening a device can act on it,
// and /dev/zero never ends), and the descriptor is checked again once open, in case the
// name changed in between. It has no dependency of its own, so that the host tools link it
// without the rest of the platform.
#pragma once

#include <cstddef>
#include <string>

namespace handheld {

// Why a file was not opened or read whole.
enum class FileRefusal {
  None,
  SystemError,  // a call failed: errno says why
  Folder,       // the path names a folder
  NotRegular,   // a FIFO, a device or a socket
  TooLarge,     // the file goes on past the caller's bound
};

// What OpenRegularFile would refuse the path for from a look at it alone, without opening it:
// None for a regular file. For a caller with something to do between the look and the open.
FileRefusal LookAtFile(const std::string& path);

// Opens a regular file for reading (close-on-exec, no controlling terminal, blocking reads).
// The descriptor, or -1 with why.
int OpenRegularFile(const std::string& path, FileRefusal& why);

// What a read does with a file that goes on past its bound: either way it fails with
// TooLarge, having read maxBytes + 1 bytes at most.
enum class PastTheBound {
  Refuse,     // contents empty; a file whose size is past the bound already is not read at all
  KeepFirst,  // contents holding the first maxBytes bytes, for a caller that says where the
              // text went over
};

// Reads a regular file whole into contents, at most maxBytes of it. Any failure but
// KeepFirst's TooLarge leaves contents empty.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& contents, FileRefusal& why,
                     PastTheBound past = PastTheBound::Refuse);

}  // namespace handheld
