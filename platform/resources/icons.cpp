// LoadIconW gives shared icons, as the platform does: loading the same icon resource again
// returns the same handle, DestroyIcon leaves a shared icon alone, and the icon lasts until
// its module is unregistered. So a window class that loads its icon on every registration
// does not pile up icons.
#include "resources/icons.h"

#include <memory>

#include "core/handles.h"
#include "files/module.h"
#include "handheld/resources.h"
#include "handheld/runtime.h"
#include "handheld/user.h"
#include "imaging/decoder.h"
#include "resources/table.h"

namespace handheld::resources {
namespace {

constexpr DWORD kErrorInvalidData = 13;

struct IconObject : Object {
  std::vector<uint8_t> file;  // the .ico bytes
  bool shared = false;
  bool decoded = false;
  std::vector<imaging::IconImage> images;
};

IconObject* LookupIcon(HICON icon) { return HandleTable::Get().LookupAs<IconObject>(icon, ObjectKind::Icon); }

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

bool IsIconFile(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 6) return false;
  uint16_t count = Word(data + 4);
  return Word(data) == 0 && Word(data + 2) == 1 && count > 0 && (size - 6) / 16 >= count;
}

bool IconPixels(HICON icon, int desiredSize, int& width, int& height, std::vector<uint32_t>& rgba) {
  IconObject* object = LookupIcon(icon);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!object->decoded) {
    object->decoded = true;
    if (!imaging::DecodeIcoMemory(object->file.data(), object->file.size(), object->images)) object->images.clear();
  }
  const imaging::IconImage* best = nullptr;
  for (const imaging::IconImage& image : object->images) {
    if (image.width <= 0 || image.height <= 0) continue;
    int side = image.width < image.height ? image.width : image.height;
    int bestSide = best == nullptr ? 0 : (best->width < best->height ? best->width : best->height);
    bool big = side >= desiredSize, bestBig = best != nullptr && bestSide >= desiredSize;
    if (best == nullptr || (big && (!bestBig || side < bestSide)) || (!big && !bestBig && side > bestSide)) {
      best = &image;
    }
  }
  if (best == nullptr) {
    SetLastError(kErrorInvalidData);
    return false;
  }
  width = best->width;
  height = best->height;
  rgba = best->rgba;
  return true;
}

}  // namespace handheld::resources

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  using namespace handheld;
  HINSTANCE owner;
  size_t index;
  if (!resources::FindEntry(instance, name, RT_GROUP_ICON, owner, index)) return nullptr;
  files::ModuleObject* module = files::LookupModule(owner);
  void*& shared = module->sharedIcons[index];
  if (shared != nullptr) return static_cast<HICON>(shared);
  const ResourceEntry& entry = module->resources.entries[index];
  if (!resources::IsIconFile(entry.data, entry.size)) {
    SetLastError(resources::kErrorInvalidData);
    return nullptr;
  }
  auto icon = std::make_unique<resources::IconObject>();
  icon->file.assign(entry.data, entry.data + entry.size);
  icon->shared = true;
  shared = HandleTable::Get().Add(ObjectKind::Icon, std::move(icon));
  if (shared == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return static_cast<HICON>(shared);
}

BOOL DestroyIcon(HICON icon) {
  handheld::resources::IconObject* object = handheld::resources::LookupIcon(icon);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->shared) handheld::HandleTable::Get().Remove(icon, handheld::ObjectKind::Icon);
  return TRUE;
}
