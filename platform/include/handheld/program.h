// How a program meets the platform: its resource table, its module, and the entry point
// that runs WinMain on a device.
#pragma once

#include "handheld/types.h"

typedef int(WINAPI* WINMAINPROC)(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

namespace handheld {

// One compiled-in resource. Types and names are either integers (the string pointer null)
// or strings ("IMAGE", "WAVE"), compared without regard to letter case as the platform does.
struct ResourceEntry {
  const char16_t* typeName;
  uint16_t typeId;
  const char16_t* name;
  uint16_t nameId;
  const uint8_t* data;
  uint32_t size;
};

struct ResourceTable {
  const ResourceEntry* entries;
  size_t count;
};

// Registers a module: its resources and the device path at which its executable lies.
// Returns its instance handle; the first module registered is the program's own, which a
// null module handle means. Registering a second table under the same device path returns
// the existing module; it stays registered until each registration has been undone by
// UnregisterModule.
HINSTANCE RegisterModule(const ResourceTable& resources, const char16_t* devicePath);
void UnregisterModule(HINSTANCE module);

// The program's entry point on the host: parses the device's options, chooses the device,
// registers the module and runs WinMain. Returns the exit code. Two libraries provide it,
// and a program links one of them: the shipped program's entry point (handheld_program),
// which runs the program on the headless device or on the desktop device from its module,
// and on the web build the web device's (handheld_web), which runs it on the page. The
// headless device alone, in-process, is RunHeadless.
int RunProgram(int argc, char** argv, WINMAINPROC winMain, const ResourceTable& resources);

}  // namespace handheld
