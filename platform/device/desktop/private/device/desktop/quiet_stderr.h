// Silences stderr for a scope. Window-system and audio libraries print their own complaints
// when a machine lacks a display or a sound device; the desktop device reports such things
// itself, once and clearly.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace handheld::desktop {

class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace handheld::desktop
