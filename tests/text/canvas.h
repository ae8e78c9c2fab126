// A small memory bitmap to draw text into, with the ink measurements the text tests use.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gdi/dc.h"
#include "handheld/handheld.h"

namespace texttest {

constexpr COLORREF kPaper = RGB(255, 128, 64);  // the screens' orange
constexpr COLORREF kInk = RGB(255, 255, 255);

struct InkBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // exclusive right and bottom
  long pixels = 0;
  bool Empty() const { return pixels == 0; }
};

class Canvas {
 public:
  Canvas(int width, int height, COLORREF paper = kPaper) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    Fill(paper);
  }
  ~Canvas() {
    SelectObject(dc_, oldBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  handheld::Surface& surface() const { return *handheld::gdi::BitmapSurface(bitmap_); }
  uint32_t At(int x, int y) const { return surface().Row(y)[x]; }
  void Fill(COLORREF colour) { std::fill(surface().pixels.begin(), surface().pixels.end(), colour); }

  // The pixels of the band that differ from the colour the band had, as a box.
  InkBox Ink(COLORREF paper, int top = 0, int bottom = -1) const {
    const handheld::Surface& s = surface();
    if (bottom < 0) bottom = s.height;
    InkBox box{s.width, s.height, 0, 0, 0};
    for (int y = std::max(0, top); y < std::min(bottom, s.height); ++y)
      for (int x = 0; x < s.width; ++x)
        if (s.Row(y)[x] != paper) {
          box.left = std::min(box.left, x);
          box.right = std::max(box.right, x + 1);
          box.top = std::min(box.top, y);
          box.bottom = std::max(box.bottom, y + 1);
          ++box.pixels;
        }
    return box;
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
};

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
