// Forgetting a program run, so that the next run (the next test) starts clean.
#include "handheld/runtime.h"
#include "user/wm.h"

namespace handheld {

// The windows go without any message: the program that made them has ended, and its
// procedures may read records that it has already freed. What needs no memory goes first
// (the windows one at a time, the DCs, the timers), so that running out of memory on the
// way leaves none of the run's objects behind.
void ResetWindowSystem() {
  using namespace user;
  HandleTable& table = HandleTable::Get();
  WmState& s = State();
  s.topLevels.clear();
  while (table.Count(ObjectKind::Window) > 0) {
    void* first = nullptr;
    table.ForEach(ObjectKind::Window, [&](void* h, Object*) {
      if (first == nullptr) first = h;
    });
    table.Remove(first, ObjectKind::Window);
  }
  s.layoutDepth = 0;
  ResetInput();
  ResetTimers();
  ResetDCs();
  ResetClasses();
  ResetQueue();
  EnsurePlatformClasses();
  Notify(WmEvent::Reset, nullptr);
  FillDesktop();
}

}  // namespace handheld
