// The layout decisions of DrawTextW, apart from any drawing: where the lines break and
// where each one goes in the rectangle.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "handheld/gdi.h"

namespace handheld::text {

// Breaks a text at its line breaks only: "\r\n", "\n" and a lone "\r" each end a line, and
// a break at the very end starts one more, empty line. With singleLine the breaks are
// dropped and the text is one line.
std::vector<std::u16string> SplitLines(std::u16string_view text, bool singleLine);

struct PlacedLine {
  int x = 0;  // left edge of the line's box
  int y = 0;  // top edge
};

// Places lines of the given widths in the rectangle: left (the default), centred or right
// aligned each on its own; stacked from the top, or, for a single line, at the bottom with
// DT_BOTTOM or centred with DT_VCENTER.
std::vector<PlacedLine> PlaceLines(const std::vector<int>& widths, int lineHeight, const RECT& rect, UINT format);

}  // namespace handheld::text
