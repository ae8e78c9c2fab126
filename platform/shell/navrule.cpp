/*
 * Tries the foreground window, the current claimant, then the list from the top against one
 * eligibility test; the first to pass wins.
 */
#include "shell/navrule.h"

namespace handheld::shell {

bool CoversWorkArea(const RECT& rect) {
  // Equal edges count as covering: a bottom of 294 passes, 293 does not.
  return rect.left <= kWorkArea.left && rect.top <= kWorkArea.top && rect.right >= kWorkArea.right &&
         rect.bottom >= kWorkArea.bottom;
}

namespace {

const TopLevelInfo* Find(const std::vector<TopLevelInfo>& windows, HWND window) {
  if (!window) return nullptr;
  for (const TopLevelInfo& info : windows)
    if (info.window == window) return &info;
  return nullptr;
}

// Find's null fails here, so a claimant missing from the list loses the bar.
bool CanClaim(const TopLevelInfo* info) { return info && !info->shell && info->visible && CoversWorkArea(info->rect); }

}  // namespace

HWND ChooseNavBarClaimant(const std::vector<TopLevelInfo>& topFirst, HWND foreground, HWND current) {
  if (CanClaim(Find(topFirst, foreground))) return foreground;
  if (CanClaim(Find(topFirst, current))) return current;
  for (const TopLevelInfo& info : topFirst)
    if (CanClaim(&info)) return info.window;
  return nullptr;
}

}  // namespace handheld::shell
