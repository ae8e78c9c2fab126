/*
 * Paints pending windows in repeated passes, builds dialog templates, and resets the window system
 * around each test.
 */
#include "support.h"

#include <cstring>

namespace handheld::usertest {

void PaintAll() {
  // A paint can invalidate further windows, so passes repeat until one finds none; ten at most,
  // lest self-invalidating windows loop forever.
  for (int round = 0; round < 10; ++round) {
    bool any = false;
    for (HWND h : user::AllWindows()) {
      user::Window* w = user::FromHandle(h, false);
      if (w && user::HasUpdate(w)) {
        UpdateWindow(h);
        any = true;
      }
    }
    if (!any) return;
  }
}

std::vector<uint8_t> DialogTemplate(DWORD style, short x, short y, short cx, short cy) {
  std::vector<uint8_t> block(1024, 0);
  DLGTEMPLATE h{};
  h.style = style;
  h.x = x;
  h.y = y;
  h.cx = cx;
  h.cy = cy;
  std::memcpy(block.data(), &h, sizeof h);
  return block;
}

void UserTest::SetUp() {
  SetCurrentDevice(&device);
  ResetWindowSystem();
  recorder.log.clear();
}

void UserTest::TearDown() {
  ResetWindowSystem();
  SetCurrentDevice(nullptr);
}

}  // namespace handheld::usertest
