// tessarine-slow-reads: the shipped program, with every file read slowed down by the
// microseconds that TESS_READ_DELAY_US gives (a test seam), so that a picture takes seconds
// to decode. At its first read it says "tessarine-slow-reads: reading" on stderr: the stop
// tests send their signals, or take the display away, once the decode has begun.
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/resources.h"
#include "handheld/program.h"
#include "handheld/testing.h"

namespace {

void SayReading() {
  std::fputs("tessarine-slow-reads: reading\n", stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  const char* delay = std::getenv("TESS_READ_DELAY_US");
  handheld::testing::SlowFileReads(delay != nullptr ? uint32_t(std::strtoul(delay, nullptr, 10)) : 0, SayReading);
  return handheld::RunProgram(argc, argv, WinMain, TessarineResources());
}
