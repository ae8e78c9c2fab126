// The window manager's listeners: the shell and the devices hear what happens to windows
// (created, destroyed, shown, moved, reordered...) without the window manager knowing them.
#include <algorithm>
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

void Notify(WmEvent event, HWND hwnd) {
  // A listener may add or remove listeners; call a copy.
  std::vector<Listener> copy = Listeners();
  for (auto& l : copy) l.fn(event, hwnd);
}

}  // namespace handheld::user
