// What the text tests share: their colours, fonts as the program asks for them, and measures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gdi/dc.h"
#include "handheld/handheld.h"
#include "support/canvas.h"

namespace texttest {

constexpr COLORREF kPaper = RGB(255, 128, 64);  // the screens' orange
constexpr COLORREF kInk = RGB(255, 255, 255);

using testsupport::Canvas;
using testsupport::InkBox;

// The raw pixels of a canvas, for the checks that look at every pixel.
inline handheld::Surface& SurfaceOf(const Canvas& canvas) { return *handheld::gdi::BitmapSurface(canvas.bitmap()); }

// A LOGFONT as the program fills one: zero but for the fields named.
inline LOGFONTW Log(LONG height, LONG width = 0, LONG weight = FW_NORMAL, BYTE quality = DEFAULT_QUALITY) {
  LOGFONTW log{};
  log.lfHeight = height;
  log.lfWidth = width;
  log.lfWeight = weight;
  log.lfQuality = quality;
  return log;
}

// Selects a font into a DC for a scope and deletes it afterwards.
class ScopedFont {
 public:
  ScopedFont(HDC dc, const LOGFONTW& log) : dc_(dc), font_(CreateFontIndirectW(&log)) {
    old_ = SelectObject(dc_, font_);
  }
  ~ScopedFont() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;
  HFONT font() const { return font_; }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

inline int LineHeight(HDC dc) {
  SIZE size{};
  GetTextExtentPoint32W(dc, u"Ag", 2, &size);
  return size.cy;
}

inline int TextWidth(HDC dc, const std::u16string& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), int(text.size()), &size);
  return size.cx;
}

// The help text of the Help screen.
inline const char16_t kHelpText[] =
    u"Goal of the game:\n\nYou should sort the pieces\n of puzzle to make a picture.\nTo do it you can move a\n"
    u"piece into a neighbour cell\nprovided what the neigbour\ncell is a blank cell.\nYou should gather a picture "
    u"with\na minimal amount of steps.\nIt is possible to gather a puzzle\nonly in 50% of cases.";

}  // namespace texttest
