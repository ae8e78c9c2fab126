// LoadIconW gives shared icons, as the platform does: loading the same icon resource again
// returns the same handle, DestroyIcon leaves a shared icon alone, and the icon lasts until
// its module is unregistered. So a window class that loads its icon on every registration
// does not pile up icons.
#include "resources/icons.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/handles.h"
#include "files/module.h"
#include "handheld/resources.h"
#include "handheld/runtime.h"
#include "handheld/user.h"
#include "imaging/decoder.h"
#include "resources/table.h"
#include "runtime/nomemory.h"

namespace handheld::resources {
namespace {

constexpr DWORD kErrorInvalidData = 13;

struct IconObject : Object {
  std::vector<uint8_t> file;  // the .ico bytes
  bool shared = false;
  // The images decoded so far, by the size asked for: only the entry chosen for a size is
  // decoded (an icon file holds up to a 256-pixel PNG that a small window icon never needs).
  std::vector<std::pair<int, imaging::IconImage>> bySize;
  bool decodedAll = false;
  std::vector<imaging::IconImage> images;
};

// The image to show for desiredSize: the smallest at least that large, else the largest.
template <class Image>
const Image* Pick(const std::vector<Image>& images, int desiredSize) {
  const Image* best = nullptr;
  for (const Image& image : images) {
    if (image.width <= 0 || image.height <= 0) continue;
    int side = image.width < image.height ? image.width : image.height;
    int bestSide = best == nullptr ? 0 : (best->width < best->height ? best->width : best->height);
    bool big = side >= desiredSize, bestBig = best != nullptr && bestSide >= desiredSize;
    if (best == nullptr || (big && (!bestBig || side < bestSide)) || (!big && !bestBig && side > bestSide)) {
      best = &image;
    }
  }
  return best;
}

// The image for desiredSize, decoding only the entry that the directory's sizes choose; when
// that one does not decode, every entry is decoded and the choice made among those that do.
const imaging::IconImage* ImageFor(IconObject& object, int desiredSize) {
  for (const auto& [size, image] : object.bySize)
    if (size == desiredSize) return &image;
  std::vector<imaging::IconEntry> entries;
  imaging::ListIcoEntries(object.file.data(), object.file.size(), entries);
  if (const imaging::IconEntry* entry = Pick(entries, desiredSize)) {
    imaging::IconImage image;
    if (imaging::DecodeIcoEntry(object.file.data(), object.file.size(), *entry, image)) {
      object.bySize.emplace_back(desiredSize, std::move(image));
      return &object.bySize.back().second;
    }
  }
  if (!object.decodedAll) {
    object.decodedAll = true;
    if (!imaging::DecodeIcoMemory(object.file.data(), object.file.size(), object.images)) object.images.clear();
  }
  return Pick(object.images, desiredSize);
}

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
  const imaging::IconImage* best = ImageFor(*object, desiredSize);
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

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) try {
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
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(HICON(nullptr));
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
