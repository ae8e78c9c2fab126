// The window manager's listeners: the shell and the devices hear what happens to windows
// (created, destroyed, shown, moved, reordered...) without the window manager knowing them.
#include <algorithm>
#include <new>
#include <vector>

#include "user/wm.h"

namespace handheld::user {

namespace {
struct Listener {
  int id;
  WmListener fn;
};
std::vector<Listener>& Listeners() {
  static auto* listeners = new std::vector<Listener>();
  return *listeners;
}
int g_nextListener = 1;
}  // namespace

int AddListener(WmListener listener) {
  Listeners().push_back({g_nextListener, std::move(listener)});
  return g_nextListener++;
}

void RemoveListener(int id) {
  auto& l = Listeners();
  l.erase(std::remove_if(l.begin(), l.end(), [&](const Listener& x) { return x.id == id; }), l.end());
}

// A listener that runs out of memory misses this one event; the window manager's own change
// stands, and the listener catches up at the next event.
void Notify(WmEvent event, HWND hwnd) {
  auto call = [&](const Listener& l) {
    try {
      l.fn(event, hwnd);
    } catch (const std::bad_alloc&) {
    }
  };
  // A listener may add or remove listeners, so a copy is called. Without the memory for the
  // copy the list itself is: listeners are added only as the process starts.
  std::vector<Listener> copy;
  try {
    copy = Listeners();
  } catch (const std::bad_alloc&) {
    for (size_t i = 0; i < Listeners().size(); ++i) call(Listeners()[i]);
    return;
  }
  for (const Listener& l : copy) call(l);
}

}  // namespace handheld::user
