// Running out of memory inside the platform. Its own code allocates through the standard
// library, which reports a failed allocation by throwing std::bad_alloc; the handheld's API
// reports one by its results. So every exported call that may allocate catches it at its
// edge (a function-try-block around its body) and returns its documented failure, with
// ERROR_NOT_ENOUGH_MEMORY as the last error; the objects that own what it had half made
// release it as the exception unwinds.
#pragma once

#include <new>

#include "handheld/runtime.h"

namespace handheld {

template <class T>
T OutOfMemory(T failure) noexcept {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return failure;
}

inline void OutOfMemory() noexcept { SetLastError(ERROR_NOT_ENOUGH_MEMORY); }

// The platform calls the program only through a few doors: WinMain, window and dialog
// procedures, the decoder's callbacks. The program throws nothing, so an exception that
// comes back through one of them has escaped a platform call made inside the program and
// unwound the program's own frames; nothing after that can be trusted, so the door ends
// the process with a message, in every build.
[[noreturn]] void ExceptionLeftProgram(const char* door);

// Calls fn, the program's code, through a door.
template <class Fn>
auto ThroughDoor(const char* door, Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (...) {
    ExceptionLeftProgram(door);
  }
}

}  // namespace handheld
