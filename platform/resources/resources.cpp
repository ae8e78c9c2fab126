// FindResourceW and friends over the module's compiled-in table (see tools/rc). A resource
// handle (HRSRC) is made the first time a resource is found and kept for the module's life,
// so that finding it again returns the same handle and nothing accumulates. LoadResource
// returns the resource's bytes themselves, which stay in place while the module is
// registered; there is nothing to free.
#include "handheld/resources.h"

#include <memory>

#include "core/handles.h"
#include "files/module.h"
#include "files/paths.h"
#include "handheld/runtime.h"
#include "resources/table.h"
#include "runtime/nomemory.h"

namespace handheld::resources {
namespace {

struct ResourceObject : Object {
  HINSTANCE module = nullptr;
  size_t index = 0;
};

// The entry behind a resource handle, when the module argument agrees with the handle's
// module (a null module means the program's own).
const ResourceEntry* LookupResource(HMODULE module, HRSRC info) {
  auto* object = HandleTable::Get().LookupAs<ResourceObject>(info, ObjectKind::Resource);
  HINSTANCE resolved = files::ResolveModule(module);
  if (object == nullptr || resolved != object->module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* owner = HandleTable::Get().LookupAs<files::ModuleObject>(object->module, ObjectKind::Module);
  return &owner->resources.entries[object->index];
}

bool ParseNumber(const char16_t* text, uint16_t& value) {
  if (text[0] == 0) return false;
  uint32_t n = 0;
  for (const char16_t* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return false;
    n = n * 10 + uint32_t(*p - u'0');
    if (n > 0xFFFF) return false;
  }
  value = uint16_t(n);
  return true;
}

}  // namespace

bool MatchesId(const char16_t* wanted, const char16_t* entryName, uint16_t entryId) {
  if (IS_INTRESOURCE(wanted)) return entryName == nullptr && entryId == LOWORD(wanted);
  uint16_t number;
  if (wanted[0] == u'#' && ParseNumber(wanted + 1, number)) return entryName == nullptr && entryId == number;
  return entryName != nullptr && files::EqualNoCase(wanted, entryName);
}

bool FindEntry(HINSTANCE module, LPCWSTR name, LPCWSTR type, HINSTANCE& owner, size_t& index) {
  files::ModuleObject* object = files::LookupModule(module);
  if (object == nullptr) return false;
  if (type == nullptr) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  bool typeFound = false;
  const ResourceTable& table = object->resources;
  for (size_t i = 0; i < table.count; ++i) {
    const ResourceEntry& entry = table.entries[i];
    if (!MatchesId(type, entry.typeName, entry.typeId)) continue;
    typeFound = true;
    if (name != nullptr && MatchesId(name, entry.name, entry.nameId)) {
      owner = files::ResolveModule(module);
      index = i;
      return true;
    }
  }
  SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return false;
}

bool FindResourceBytes(HINSTANCE module, LPCWSTR name, LPCWSTR type, const uint8_t*& data, size_t& size) {
  HINSTANCE owner;
  size_t index;
  if (!FindEntry(module, name, type, owner, index)) return false;
  const ResourceEntry& entry = files::LookupModule(owner)->resources.entries[index];
  data = entry.data;
  size = entry.size;
  return true;
}

}  // namespace handheld::resources

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) try {
  using namespace handheld;
  HINSTANCE owner;
  size_t index;
  if (!resources::FindEntry(module, name, type, owner, index)) return nullptr;
  files::ModuleObject* object = files::LookupModule(owner);
  void*& handle = object->resourceHandles[index];
  if (handle == nullptr) {
    auto resource = std::make_unique<resources::ResourceObject>();
    resource->module = owner;
    resource->index = index;
    handle = HandleTable::Get().Add(ObjectKind::Resource, std::move(resource));
    if (handle == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  return static_cast<HRSRC>(handle);
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(HRSRC(nullptr));
}

DWORD SizeofResource(HMODULE module, HRSRC info) {
  const handheld::ResourceEntry* entry = handheld::resources::LookupResource(module, info);
  return entry != nullptr ? entry->size : 0;
}

HGLOBAL LoadResource(HMODULE module, HRSRC info) {
  const handheld::ResourceEntry* entry = handheld::resources::LookupResource(module, info);
  if (entry == nullptr) return nullptr;
  if (entry->data == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return const_cast<uint8_t*>(entry->data);
}

LPVOID LockResource(HGLOBAL data) { return data; }

BOOL FreeResource(HGLOBAL data) {
  // The result is FALSE either way, as on the platform; a pointer that is no resource's
  // data is also reported through the last error.
  bool known = false;
  handheld::HandleTable::Get().ForEach(handheld::ObjectKind::Module, [&](void*, handheld::Object* object) {
    const handheld::ResourceTable& table = static_cast<handheld::files::ModuleObject*>(object)->resources;
    for (size_t i = 0; i < table.count && !known; ++i) known = data != nullptr && table.entries[i].data == data;
  });
  if (!known) SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
