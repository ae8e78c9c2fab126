// Forgetting a program run, so that the next run (the next test) starts clean.
#include "handheld/runtime.h"
#include "user/wm.h"

namespace handheld {

// The windows go without any message: the program that made them has ended, and its
// procedures may read records that it has already freed.
void ResetWindowSystem() {
  using namespace user;
  std::vector<HWND> all;
  HandleTable::Get().ForEach(ObjectKind::Window, [&](void* h, Object*) { all.push_back(static_cast<HWND>(h)); });
  WmState& s = State();
  s.topLevels.clear();
  for (HWND hwnd : all) HandleTable::Get().Remove(hwnd, ObjectKind::Window);
  s.layoutDepth = 0;
  ResetInput();
  ResetQueue();
  ResetTimers();
  ResetDCs();
  ResetClasses();
  EnsurePlatformClasses();
  Notify(WmEvent::Reset, nullptr);
  FillDesktop();
}

}  // namespace handheld
