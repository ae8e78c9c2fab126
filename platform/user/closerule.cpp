/*
 * Picks the window that a close request goes to, from a list ordered topmost first. The choices
 * weaken step by step: the foreground window if it is a candidate, then the oldest candidate, then
 * windows that merely lie outside the shell. The result has no window only when nothing outside
 * the shell is listed.
 */
#include "user/closerule.h"

namespace handheld::user {

namespace {

bool Covers(const RECT& r) {
  return r.left <= kWorkArea.left && r.top <= kWorkArea.top && r.right >= kWorkArea.right &&
         r.bottom >= kWorkArea.bottom;
}

const CloseWindowInfo* Find(const std::vector<CloseWindowInfo>& windows, HWND window) {
  if (!window) return nullptr;
  for (const CloseWindowInfo& info : windows)
    if (info.window == window) return &info;
  return nullptr;
}

}  // namespace

bool IsCloseCandidate(const CloseWindowInfo& info) {
  return info.window && !info.shell && info.visible && !info.owned && !info.dialog && Covers(info.rect);
}

CloseDecision ChooseCloseTarget(const std::vector<CloseWindowInfo>& topFirst, HWND foreground) {
  const CloseWindowInfo* front = Find(topFirst, foreground);
  if (front && IsCloseCandidate(*front)) return CloseDecision{front->window, false};

  const CloseWindowInfo* oldest = nullptr;
  // Creation order decides here, not z-order: of candidates with serials 7, 3 and 5, the one with
  // 3 wins.
  for (const CloseWindowInfo& info : topFirst)
    if (IsCloseCandidate(info) && (!oldest || info.createdSerial < oldest->createdSerial)) oldest = &info;
  if (oldest) return CloseDecision{oldest->window, false};

  // With no candidate left, even a dialog or a small window in front is accepted.
  if (front && !front->shell) return CloseDecision{front->window, false};
  for (const CloseWindowInfo& info : topFirst)
    if (info.window && !info.shell && info.visible) return CloseDecision{info.window, false};
  for (const CloseWindowInfo& info : topFirst)
    if (info.window && !info.shell) return CloseDecision{info.window, false};
  return CloseDecision{nullptr, true};
}

}  // namespace handheld::user
