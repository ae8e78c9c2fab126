// One table for every kind of platform object. A handle value carries the slot's index and
// generation, so a stale handle (its object deleted, the slot reused) or a foreign one (a
// bitmap passed where a window is expected) is refused on lookup instead of touching freed
// memory. The table also counts live objects of each kind, which leak tests read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace handheld {

enum class ObjectKind : uint8_t {
  None = 0,
  Window,
  DC,
  Bitmap,
  Brush,
  Font,
  Pen,
  File,
  Search,
  Resource,
  ImageList,
  Menu,
  Icon,
  Module,
  Count
};

const char* ObjectKindName(ObjectKind kind);

// Every object that a handle names derives from this.
struct Object {
  virtual ~Object() = default;
};

class HandleTable {
 public:
  static HandleTable& Get();

  // Takes ownership of the object and returns its handle, never null and never
  // INVALID_HANDLE_VALUE.
  void* Add(ObjectKind kind, std::unique_ptr<Object> object);

  // The object behind a handle of that kind, or null for a null, stale or foreign handle.
  Object* Lookup(const void* handle, ObjectKind kind) const;
  template <class T>
  T* LookupAs(const void* handle, ObjectKind kind) const {
    return static_cast<T*>(Lookup(handle, kind));
  }
  // The kind of a live handle, or ObjectKind::None.
  ObjectKind KindOf(const void* handle) const;

  // Removes the handle and destroys its object. False when the handle is not live.
  bool Remove(const void* handle, ObjectKind kind);

  size_t Count(ObjectKind kind) const;
  // Calls fn for every live handle of the kind, in slot order. fn must not add or remove.
  void ForEach(ObjectKind kind, const std::function<void(void* handle, Object* object)>& fn) const;

  // Debug builds check that the counts agree with the slots.
  void CheckInvariants() const;

 private:
  struct Slot {
    std::unique_ptr<Object> object;
    ObjectKind kind = ObjectKind::None;
    uint32_t generation = 1;
  };
  bool Decode(const void* handle, uint32_t& index, uint32_t& generation) const;

  std::vector<Slot> slots_;
  std::deque<uint32_t> free_;
  size_t counts_[static_cast<size_t>(ObjectKind::Count)] = {};
};

}  // namespace handheld
