// A small in-memory bitmap to paint into and read back: pixel by pixel, as rows of letters
// compared side by side, or as the box of the pixels that ink changed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "handheld/handheld.h"

namespace testsupport {

// The box of the pixels that differ from a background colour.
struct InkBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // exclusive right and bottom
  long pixels = 0;
  bool Empty() const { return pixels == 0; }
};

// A memory DC holding a bitmap of the screen's format; the destructor puts the DC's default
// bitmap back and deletes both. A new canvas is black unless given a colour to fill.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    saved_ = SelectObject(dc_, bitmap_);
  }
  Canvas(int width, int height, COLORREF fill) : Canvas(width, height) { Fill(fill); }
  ~Canvas() {
    SelectObject(dc_, saved_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

  void Fill(COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT all = {0, 0, width_, height_};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }

  // The pixels of the rows [top, bottom) that differ from `paper`, as a box.
  InkBox Ink(COLORREF paper, int top = 0, int bottom = -1) const {
    if (bottom < 0) bottom = height_;
    InkBox box{width_, height_, 0, 0, 0};
    for (int y = std::max(0, top); y < std::min(bottom, height_); ++y)
      for (int x = 0; x < width_; ++x)
        if (At(x, y) != paper) {
          box.left = std::min(box.left, x);
          box.right = std::max(box.right, x + 1);
          box.top = std::min(box.top, y);
          box.bottom = std::max(box.bottom, y + 1);
          ++box.pixels;
        }
    return box;
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ saved_;
};

// Pictures as rows of letters: each letter stands for one colour of the palette below.
inline COLORREF Colour(char c) {
  if (c == '.') return RGB(0, 0, 0);
  if (c == '#') return RGB(255, 255, 255);
  if (c >= 'a' && c <= 'z') return RGB(10 * (c - 'a' + 1), 200, 7);
  return RGB(1, 2, 3);
}

inline char Letter(COLORREF colour) {
  if (colour == RGB(0, 0, 0)) return '.';
  if (colour == RGB(255, 255, 255)) return '#';
  for (char c = 'a'; c <= 'z'; ++c) {
    if (Colour(c) == colour) return c;
  }
  return '?';
}

inline void Paint(HDC dc, const std::vector<std::string>& rows) {
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) SetPixel(dc, int(x), int(y), Colour(rows[y][x]));
  }
}

inline std::vector<std::string> Read(HDC dc, int width, int height) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) row += Letter(GetPixel(dc, x, y));
    rows.push_back(row);
  }
  return rows;
}

inline std::vector<std::string> Read(const Canvas& c) { return Read(c.dc(), c.width(), c.height()); }

// Two pictures side by side, for a failure message.
inline std::string SideBySide(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  std::string s = "\n got | want\n";
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    s += " " + (i < got.size() ? got[i] : std::string()) + " | " + (i < want.size() ? want[i] : std::string()) + "\n";
  }
  return s;
}

using Picture = std::vector<std::string>;
inline Picture AsPicture(const Picture& p) { return p; }

inline ::testing::AssertionResult PicturesEqual(const char*, const char*, const Picture& got, const Picture& want) {
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << SideBySide(got, want);
}

// EXPECT_PICTURE(Read(canvas), {"ab", "cd"}) compares and shows both on a mismatch.
#define EXPECT_PICTURE(got, ...) \
  EXPECT_PRED_FORMAT2(testsupport::PicturesEqual, got, testsupport::AsPicture(__VA_ARGS__))

}  // namespace testsupport
