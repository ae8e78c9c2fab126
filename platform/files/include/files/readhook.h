// What every ReadFile calls before it reads: nothing, but in the programs that the test
// seams slow down (handheld/testing.h, SlowFileReads).
#pragma once

namespace handheld::files {

using ReadFileHook = void (*)();
ReadFileHook& TheReadFileHook();

}  // namespace handheld::files
