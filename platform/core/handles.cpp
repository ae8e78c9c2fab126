#include "core/handles.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "handheld/check.h"

namespace handheld {
namespace {

// A handle is kTag | generation << 20 | index: never null, never -1, never a small integer
// (which would collide with MAKEINTRESOURCE values and stock indices), and never an address
// that a real allocation could have.
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
#if UINTPTR_MAX > 0xFFFFFFFFu
constexpr uintptr_t kTag = uintptr_t(1) << 44;
constexpr uint32_t kGenerationMask = 0x3fffff;
#else
// A 32-bit device (the web page): the top bit, above every address of its memory (which
// never grows past 2 GiB), and 11 bits of generation.
constexpr uintptr_t kTag = uintptr_t(1) << 31;
constexpr uint32_t kGenerationMask = 0x7ff;
#endif

}  // namespace

const char* ObjectKindName(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::None:
      return "none";
    case ObjectKind::Window:
      return "window";
    case ObjectKind::DC:
      return "dc";
    case ObjectKind::Bitmap:
      return "bitmap";
    case ObjectKind::Brush:
      return "brush";
    case ObjectKind::Font:
      return "font";
    case ObjectKind::Pen:
      return "pen";
    case ObjectKind::File:
      return "file";
    case ObjectKind::Search:
      return "search";
    case ObjectKind::Resource:
      return "resource";
    case ObjectKind::ImageList:
      return "imagelist";
    case ObjectKind::Menu:
      return "menu";
    case ObjectKind::Icon:
      return "icon";
    case ObjectKind::Module:
      return "module";
    case ObjectKind::Count:
      break;
  }
  return "?";
}

HandleTable& HandleTable::Get() {
  // Deliberately never destroyed: objects may be released from static destructors.
  static HandleTable* table = new HandleTable();
  return *table;
}

// Null when no slot can be had, the table being full or the memory for a new slot lacking;
// the object then goes.
void* HandleTable::Add(ObjectKind kind, std::unique_ptr<Object> object) {
  uint32_t index;
  if (!free_.empty()) {
    // Oldest freed slot first, so that a slot is reused as rarely as possible.
    index = free_.front();
    free_.pop_front();
  } else {
    if (slots_.size() > kIndexMask) return nullptr;
    index = static_cast<uint32_t>(slots_.size());
    try {
      slots_.emplace_back();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  Slot& slot = slots_[index];
  slot.object = std::move(object);
  slot.kind = kind;
  counts_[static_cast<size_t>(kind)]++;
  uintptr_t value = kTag | (uintptr_t(slot.generation & kGenerationMask) << kIndexBits) | index;
  return reinterpret_cast<void*>(value);
}

bool HandleTable::Decode(const void* handle, uint32_t& index, uint32_t& generation) const {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if ((value & ~((kTag << 1) - 1)) != 0 || (value & kTag) == 0) return false;
  index = static_cast<uint32_t>(value & kIndexMask);
  generation = static_cast<uint32_t>((value >> kIndexBits) & kGenerationMask);
  return index < slots_.size();
}

Object* HandleTable::Lookup(const void* handle, ObjectKind kind) const {
  uint32_t index = 0, generation = 0;
  if (!Decode(handle, index, generation)) return nullptr;
  const Slot& slot = slots_[index];
  if (slot.kind != kind || (slot.generation & kGenerationMask) != generation) return nullptr;
  return slot.object.get();
}

ObjectKind HandleTable::KindOf(const void* handle) const {
  uint32_t index = 0, generation = 0;
  if (!Decode(handle, index, generation)) return ObjectKind::None;
  const Slot& slot = slots_[index];
  if ((slot.generation & kGenerationMask) != generation) return ObjectKind::None;
  return slot.kind;
}

bool HandleTable::Remove(const void* handle, ObjectKind kind) {
  if (Lookup(handle, kind) == nullptr) return false;
  uint32_t index = 0, generation = 0;
  Decode(handle, index, generation);
  Slot& slot = slots_[index];
  // Detach before destroying, so that a destructor that looks the handle up finds nothing.
  std::unique_ptr<Object> object = std::move(slot.object);
  slot.kind = ObjectKind::None;
  slot.generation = (slot.generation + 1) & kGenerationMask;
  if (slot.generation == 0) slot.generation = 1;
  counts_[static_cast<size_t>(kind)]--;
  // Removing never fails: a slot that cannot be listed as free is only never used again.
  try {
    free_.push_back(index);
  } catch (const std::bad_alloc&) {
  }
  object.reset();
  return true;
}

size_t HandleTable::Count(ObjectKind kind) const { return counts_[static_cast<size_t>(kind)]; }

void HandleTable::ForEach(ObjectKind kind, const std::function<void(void*, Object*)>& fn) const {
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    const Slot& slot = slots_[i];
    if (slot.kind != kind) continue;
    uintptr_t value = kTag | (uintptr_t(slot.generation & kGenerationMask) << kIndexBits) | i;
    fn(reinterpret_cast<void*>(value), slot.object.get());
  }
}

void HandleTable::CheckInvariants() const {
  size_t counted[static_cast<size_t>(ObjectKind::Count)] = {};
  for (const Slot& slot : slots_) {
    if (slot.kind != ObjectKind::None) {
      HANDHELD_CHECK(slot.object != nullptr, "handle table: live %s slot without an object", ObjectKindName(slot.kind));
      counted[static_cast<size_t>(slot.kind)]++;
    }
  }
  for (size_t k = 1; k < static_cast<size_t>(ObjectKind::Count); ++k) {
    HANDHELD_CHECK(counted[k] == counts_[k], "handle table: %s count %zu, slots %zu", ObjectKindName(ObjectKind(k)),
                   counts_[k], counted[k]);
  }
}

}  // namespace handheld
