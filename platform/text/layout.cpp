/*
 * Both functions compute from their arguments alone: one cuts text into lines, the other turns
 * already measured widths into positions without seeing the text.
 */
#include "text/layout.h"

namespace handheld::text {

std::vector<std::u16string> SplitLines(std::u16string_view text, bool singleLine) {
  // Starting with one empty line keeps back() valid and makes empty text yield one line, not none.
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') {
      lines.back().push_back(c);
      continue;
    }
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    if (!singleLine) lines.emplace_back();
  }
  return lines;
}

std::vector<PlacedLine> PlaceLines(const std::vector<int>& widths, int lineHeight, const RECT& rect, UINT format) {
  std::vector<PlacedLine> placed(widths.size());
  const bool single = widths.size() == 1;
  for (size_t i = 0; i < widths.size(); ++i) {
    PlacedLine& line = placed[i];
    // A 40-pixel line in a rectangle from 10 to 110 starts at 10 + (100 - 40) / 2 = 40 when
    // centred.
    if (format & DT_CENTER)
      line.x = rect.left + (rect.right - rect.left - widths[i]) / 2;
    else if (format & DT_RIGHT)
      line.x = rect.right - widths[i];
    else
      line.x = rect.left;
    line.y = rect.top + static_cast<int>(i) * lineHeight;
    if (single && (format & DT_BOTTOM))
      line.y = rect.bottom - lineHeight;
    else if (single && (format & DT_VCENTER))
      line.y = rect.top + (rect.bottom - rect.top - lineHeight) / 2;
  }
  return placed;
}

}  // namespace handheld::text
