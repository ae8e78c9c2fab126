#include "handheld/runtime.h"

namespace {

// The program has one thread, but a per-thread value costs nothing and keeps a test's
// helper threads (if any) from disturbing each other's errors.
thread_local DWORD lastError = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }
