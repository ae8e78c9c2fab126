// Modules: a program's resource table and the device path of its executable. Each module
// is an object in the handle table; its HINSTANCE is the handle.
#pragma once

#include <string>
#include <vector>

#include "core/handles.h"
#include "handheld/program.h"

namespace handheld::files {

struct ModuleObject : Object {
  ResourceTable resources{};
  std::u16string devicePath;
  // RegisterModule calls not yet matched by UnregisterModule; the module goes at zero.
  int registrations = 1;
  // Handles made on demand for the module's resources, one per table entry, kept for the
  // module's life so that asking again gives the same handle: HRSRCs and shared icons.
  std::vector<void*> resourceHandles;
  std::vector<void*> sharedIcons;
  ~ModuleObject() override;
  // Debug builds check that the handle lists match the table.
  void CheckInvariants() const;
};

// The module behind an instance handle; a null handle means the program's own module (the
// earliest registered module still registered). Null, with ERROR_INVALID_HANDLE set, for a
// stale or foreign handle or when no module is registered.
ModuleObject* LookupModule(HINSTANCE instance);
// The handle of the module that LookupModule(instance) finds, or null.
HINSTANCE ResolveModule(HINSTANCE instance);

}  // namespace handheld::files
