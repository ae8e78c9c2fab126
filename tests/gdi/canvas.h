// Small in-memory bitmaps for GDI tests, drawn and read as rows of letters.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "handheld/handheld.h"

namespace gditest {

// A memory DC holding a bitmap of its own; the destructor puts the DC's default bitmap
// back and deletes both.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    saved_ = SelectObject(dc_, bitmap_);
  }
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
    s += " " + (i < got.size() ? got[i] : std::string()) + " | " + (i < want.size() ? want[i] : std::string()) +
         "\n";
  }
  return s;
}

using Picture = std::vector<std::string>;
inline Picture AsPicture(const Picture& p) { return p; }

inline ::testing::AssertionResult PicturesEqual(const char*, const char*, const Picture& got,
                                                const Picture& want) {
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << SideBySide(got, want);
}

// EXPECT_PICTURE(Read(canvas), {"ab", "cd"}) compares and shows both on a mismatch.
#define EXPECT_PICTURE(got, ...) EXPECT_PRED_FORMAT2(gditest::PicturesEqual, got, gditest::AsPicture(__VA_ARGS__))

}  // namespace gditest
