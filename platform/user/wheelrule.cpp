/*
 * Turns wheel notches into a scroll message for the first candidate whose style has a scroll bar
 * in the wheel's direction; with no notches or no such window, the result stays as constructed.
 */
#include "user/wheelrule.h"

#include <cstdlib>

namespace handheld::user {

WheelScroll ChooseWheelScroll(const std::vector<WheelCandidate>& underFirst, int notches, bool horizontal) {
  WheelScroll scroll;
  if (notches == 0) return scroll;
  const DWORD bar = horizontal ? WS_HSCROLL : WS_VSCROLL;
  size_t found = underFirst.size();
  for (size_t i = 0; i < underFirst.size() && found == underFirst.size(); ++i)
    if (underFirst[i].style & bar) found = i;
  if (found == underFirst.size()) return scroll;
  // A disabled window at or after the chosen one blocks the scroll; those before it do not matter.
  for (size_t i = found; i < underFirst.size(); ++i)
    if (underFirst[i].style & WS_DISABLED) return scroll;
  scroll.target = underFirst[found].window;
  scroll.message = horizontal ? WM_HSCROLL : WM_VSCROLL;
  // The line codes of both directions share their values: 0 back, 1 forward.
  scroll.code = notches > 0 ? SB_LINEDOWN : SB_LINEUP;
  scroll.lines = kWheelLinesPerNotch * std::abs(notches);
  return scroll;
}

}  // namespace handheld::user
