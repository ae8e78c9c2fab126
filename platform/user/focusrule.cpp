/*
 * Chooses the window to receive the foreground: the previous holder, else the owner, else the
 * topmost window that qualifies, else null.
 */
#include "user/focusrule.h"

namespace handheld::user {
namespace {

const ForegroundCandidate* Find(const std::vector<ForegroundCandidate>& windows, HWND window) {
  if (!window) return nullptr;
  for (const ForegroundCandidate& c : windows)
    if (c.window == window) return &c;
  return nullptr;
}

bool Takes(const ForegroundCandidate* c) { return c && c->visible && !c->shell; }

}  // namespace

HWND ChooseNextForeground(const std::vector<ForegroundCandidate>& topFirst, HWND previous, HWND owner) {
  const ForegroundCandidate* before = Find(topFirst, previous);
  // Only the previous holder must also be enabled; the owner and the topmost window are accepted
  // even when disabled.
  if (Takes(before) && before->enabled) return previous;
  if (Takes(Find(topFirst, owner))) return owner;
  for (const ForegroundCandidate& c : topFirst)
    if (Takes(&c)) return c.window;
  return nullptr;
}

}  // namespace handheld::user
