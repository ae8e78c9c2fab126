// Where a failed invariant check ends.
#include "handheld/check.h"
#include "runtime/nomemory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace handheld {

// Writes the failed check's place and printf-style message to stderr, then aborts the process, so
// neither function here returns.
void InvariantFailed(const char* file, int line, const char* format, ...) {
  std::fprintf(stderr, "%s:%d: invariant broken: ", file, line);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

void ExceptionLeftProgram(const char* door) {
  // The file and line printed are this call's own; only door tells where the exception came
  // through.
  InvariantFailed(__FILE__, __LINE__, "an exception left a platform call inside the program (through %s)", door);
}

}  // namespace handheld
