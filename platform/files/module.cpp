/*
 * Registers programs' resource tables as modules and answers which module an instance handle
 * means. RegisterModule puts a ModuleObject in the handle table and its handle in a list kept in
 * registration order, whose front serves as the default for a null handle. Lookups go through
 * ResolveModule and then the handle table. The list and the table must agree, so UnregisterModule
 * takes a module out of both.
 */
#include "files/module.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "files/paths.h"
#include "handheld/check.h"
#include "handheld/files.h"
#include "handheld/runtime.h"

namespace handheld::files {
namespace {

// Registration order; the front is the program's own module.
std::vector<HINSTANCE>& Modules() {
  static auto* modules = new std::vector<HINSTANCE>();
  return *modules;
}

}  // namespace

// Removes the resource and icon handles made for this module, which would otherwise outlive the
// table they refer to. It calls back into the handle table, so the table must allow a Remove while
// a module is being destroyed. Null slots are entries nobody has asked for.
ModuleObject::~ModuleObject() {
  HandleTable& table = HandleTable::Get();
  for (void* handle : resourceHandles) {
    if (handle != nullptr) table.Remove(handle, ObjectKind::Resource);
  }
  for (void* handle : sharedIcons) {
    if (handle != nullptr) table.Remove(handle, ObjectKind::Icon);
  }
}

void ModuleObject::CheckInvariants() const {
#if HANDHELD_CHECKS_ON
  HANDHELD_CHECK(resourceHandles.size() == resources.count && sharedIcons.size() == resources.count &&
                     (resources.count == 0 || resources.entries != nullptr),
                 "module: %zu entries, %zu resource handles, %zu icons", resources.count, resourceHandles.size(),
                 sharedIcons.size());
  for (size_t i = 0; i < resources.count; ++i) {
    HANDHELD_CHECK(
        resourceHandles[i] == nullptr || HandleTable::Get().KindOf(resourceHandles[i]) == ObjectKind::Resource,
        "module: resource handle %zu is not live", i);
  }
#endif
}

// Sets no error on failure; LookupModule does that for its callers.
HINSTANCE ResolveModule(HINSTANCE instance) {
  if (instance == nullptr) return Modules().empty() ? nullptr : Modules().front();
  return HandleTable::Get().Lookup(instance, ObjectKind::Module) != nullptr ? instance : nullptr;
}

ModuleObject* LookupModule(HINSTANCE instance) {
  HINSTANCE resolved = ResolveModule(instance);
  auto* module = HandleTable::Get().LookupAs<ModuleObject>(resolved, ObjectKind::Module);
  if (module == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
  } else {
    module->CheckInvariants();
  }
  return module;
}

}  // namespace handheld::files

namespace handheld {

// A second registration under the same path, letter case aside, returns the existing handle and
// raises its count; the resources passed then are not used. A null path counts as an empty one.
HINSTANCE RegisterModule(const ResourceTable& resources, const char16_t* devicePath) {
  std::u16string path = devicePath != nullptr ? std::u16string(devicePath) : std::u16string();
  for (HINSTANCE existing : files::Modules()) {
    auto* module = HandleTable::Get().LookupAs<files::ModuleObject>(existing, ObjectKind::Module);
    if (module != nullptr && files::EqualNoCase(module->devicePath, path)) {
      module->registrations++;
      return existing;
    }
  }
  auto module = std::make_unique<files::ModuleObject>();
  module->resources = resources;
  module->devicePath = std::move(path);
  // One null slot per resource entry, the sizes CheckInvariants insists on; the handles are filled
  // in on demand.
  module->resourceHandles.assign(resources.count, nullptr);
  module->sharedIcons.assign(resources.count, nullptr);
  files::Modules().reserve(files::Modules().size() + 1);  // so that listing it cannot fail
  auto instance = static_cast<HINSTANCE>(HandleTable::Get().Add(ObjectKind::Module, std::move(module)));
  if (instance == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  files::Modules().push_back(instance);
  return instance;
}

// A handle that is not in the list is ignored. A module registered twice goes from 2 to 1 on the
// first call and stays; the second call brings it to 0 and removes it.
void UnregisterModule(HINSTANCE module) {
  std::vector<HINSTANCE>& modules = files::Modules();
  auto it = std::find(modules.begin(), modules.end(), module);
  if (it == modules.end()) return;
  auto* object = HandleTable::Get().LookupAs<files::ModuleObject>(module, ObjectKind::Module);
  if (object != nullptr && --object->registrations > 0) return;
  // Leaves the list before the object dies, so a null handle cannot resolve to a dead module. If
  // this was the front, the next oldest becomes the default.
  modules.erase(it);
  HandleTable::Get().Remove(module, ObjectKind::Module);
}

}  // namespace handheld

DWORD GetModuleFileNameW(HMODULE module, LPWSTR out, DWORD size) {
  handheld::files::ModuleObject* object = handheld::files::LookupModule(module);
  if (object == nullptr) return 0;
  if (out == nullptr && size > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::u16string& path = object->devicePath;
  // A 10-character path needs a size of 11 and returns 10. With size 10 it gets 9 characters and a
  // terminator and also returns 10, so a result equal to the size means the path was cut.
  if (path.size() < size) {
    std::copy(path.begin(), path.end(), out);
    out[path.size()] = 0;
    return DWORD(path.size());
  }
  // Too long: as much as fits with the terminator, and the buffer's size as the result.
  std::copy(path.begin(), path.begin() + (size - 1), out);
  out[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}
