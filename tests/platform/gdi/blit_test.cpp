/*
 * Checks pixel access, rectangle fills and the block transfers BitBlt and StretchBlt on small
 * bitmaps in memory. The picture tests paint a source from rows of characters, make the call and
 * read the destination back as characters, where '.' is black, '#' is white and letters are other
 * colours. A new canvas is black, so a '.' in an expected picture also shows where nothing was
 * drawn. Enlarging is expected to pick the nearest source pixel and shrinking to average by area,
 * so the shrinking tests mostly compare colour values. Random sources use fixed seeds, which makes
 * a failure repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "handheld/handheld.h"
#include "support/canvas.h"

namespace {

using testsupport::Canvas;
using testsupport::Colour;
using testsupport::Paint;
using testsupport::Picture;
using testsupport::Read;

TEST(Pixels, SetPixelAndGetPixelRoundTrip) {
  Canvas c(3, 2);
  // Colours with unequal channels catch a swapped order: RGB(1, 2, 3) is 0x030201, and with red
  // and blue exchanged it would read back as RGB(3, 2, 1).
  for (COLORREF colour :
       {RGB(0, 0, 0), RGB(255, 255, 255), RGB(1, 2, 3), RGB(255, 128, 64), RGB(0, 0, 255), RGB(153, 153, 213)}) {
    EXPECT_EQ(SetPixel(c.dc(), 2, 1, colour), colour);
    EXPECT_EQ(GetPixel(c.dc(), 2, 1), colour) << std::hex << colour;
  }
  EXPECT_EQ(GetPixel(c.dc(), 0, 0), RGB(0, 0, 0)) << "a compatible bitmap starts black";
}

TEST(Pixels, OutsideTheBitmapIsInvalid) {
  Canvas c(3, 2);
  // Valid positions are x 0 to 2 and y 0 to 1, so 3 and 2 are the first values outside on each
  // axis.
  const POINT outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {3, 2}, {-100000, 5}};
  for (POINT p : outside) {
    EXPECT_EQ(SetPixel(c.dc(), p.x, p.y, RGB(9, 9, 9)), CLR_INVALID) << p.x << "," << p.y;
    EXPECT_EQ(GetPixel(c.dc(), p.x, p.y), CLR_INVALID) << p.x << "," << p.y;
  }
  // Shows that no refused write landed elsewhere, for example at the start of the next row.
  EXPECT_PICTURE(Read(c), {"...", "..."});
}

TEST(FillRect, RightAndBottomAreExclusive) {
  Canvas c(5, 4);
  struct Case {
    RECT rect;
    Picture want;
  };
  // The rectangle {1, 1, 3, 3} fills columns 1 and 2 of rows 1 and 2, which is 3 - 1 = 2 pixels
  // each way.
  const Case cases[] = {
      {{1, 1, 3, 3}, {".....", ".##..", ".##..", "....."}},
      {{0, 0, 1, 1}, {"#....", ".....", ".....", "....."}},
      {{-5, -5, 2, 1}, {"##...", ".....", ".....", "....."}},  // clipped to the bitmap
      {{3, 2, 99, 99}, {".....", ".....", "...##", "...##"}},
      {{2, 2, 2, 4}, {".....", ".....", ".....", "....."}},  // empty
      {{3, 3, 1, 1}, {".....", ".....", ".....", "....."}},  // inverted: nothing
  };
  const RECT all{0, 0, 5, 4};
  for (const Case& k : cases) {
    // The canvas is shared by the cases, so it is blackened first; otherwise white from an earlier
    // case would remain.
    FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The result is 1 even for the empty and inverted rectangles: drawing nothing is not a
    // failure.
    EXPECT_EQ(FillRect(c.dc(), &k.rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
    EXPECT_PICTURE(Read(c), k.want);
  }
}

TEST(FillRect, StockAndSolidBrushColours) {
  Canvas c(1, 1);
  RECT all{0, 0, 1, 1};
  const std::pair<int, COLORREF> stock[] = {{WHITE_BRUSH, RGB(255, 255, 255)},
                                            {LTGRAY_BRUSH, RGB(192, 192, 192)},
                                            {GRAY_BRUSH, RGB(128, 128, 128)},
                                            {DKGRAY_BRUSH, RGB(64, 64, 64)},
                                            {BLACK_BRUSH, RGB(0, 0, 0)}};
  for (auto [index, colour] : stock) {
    FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(index)));
    EXPECT_EQ(GetPixel(c.dc(), 0, 0), colour) << index;
  }
  HBRUSH orange = CreateSolidBrush(RGB(255, 128, 64));
  FillRect(c.dc(), &all, orange);
  EXPECT_EQ(GetPixel(c.dc(), 0, 0), RGB(255, 128, 64));
  // Painted over orange, not black, so that a hollow brush wrongly filling with black would show.
  FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  EXPECT_EQ(GetPixel(c.dc(), 0, 0), RGB(255, 128, 64)) << "the hollow brush paints nothing";
  DeleteObject(orange);
}

// The source of the clipping cases: nine different colours.
const Picture kSource = {"abc", "def", "ghi"};

// x, y, width and height place the copy in a 4 x 4 destination; srcX and srcY choose where reading
// starts in the 3 x 3 source.
struct BlitCase {
  const char* name;
  int x, y, width, height, srcX, srcY;
  Picture want;
};

TEST(BitBlt, ClipsToBothBitmapsAtEveryEdge) {
  // Clipping one side must shift the other. With the destination at (-1, -1), source pixel (1, 1),
  // the 'e', lands at (0, 0). For the negative sizes, x 3 with width -2 names columns 1 and 2, and
  // the source start 2 likewise becomes columns 0 and 1, so "ab" is copied without mirroring.
  const BlitCase cases[] = {
      {"inside", 1, 0, 3, 3, 0, 0, {".abc", ".def", ".ghi", "...."}},
      {"destination left and top", -1, -1, 3, 3, 0, 0, {"ef..", "hi..", "....", "...."}},
      {"destination right and bottom", 2, 2, 3, 3, 0, 0, {"....", "....", "..ab", "..de"}},
      {"source left and top", 0, 0, 3, 3, -1, -1, {"....", ".ab.", ".de.", "...."}},
      {"source right and bottom", 0, 0, 3, 3, 1, 1, {"ef..", "hi..", "....", "...."}},
      {"part of the source", 1, 1, 2, 1, 1, 2, {"....", ".hi.", "....", "...."}},
      {"nothing left", 0, 0, 3, 3, 3, 0, {"....", "....", "....", "...."}},
      {"far away", 100, 100, 3, 3, 0, 0, {"....", "....", "....", "...."}},
      {"negative sizes name the same rectangle", 3, 2, -2, -1, 2, 1, {"....", ".ab.", "....", "...."}},
  };
  Canvas src(3, 3);
  Paint(src.dc(), kSource);
  for (const BlitCase& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas dst(4, 4);
    EXPECT_TRUE(BitBlt(dst.dc(), k.x, k.y, k.width, k.height, src.dc(), k.srcX, k.srcY, SRCCOPY));
    EXPECT_PICTURE(Read(dst), k.want);
  }
  EXPECT_PICTURE(Read(src), kSource);
}

TEST(BitBlt, OverlappingCopyWithinOneBitmap) {
  Canvas c(4, 2);
  Paint(c.dc(), {"abcd", "efgh"});
  // The copy must behave as if the source were read in full first. Going left to right in place
  // would spread the first pixel and turn "abcd" into "aaaa".
  BitBlt(c.dc(), 1, 0, 3, 2, c.dc(), 0, 0, SRCCOPY);
  EXPECT_PICTURE(Read(c), {"aabc", "eefg"});
  // The opposite shift needs the opposite order: right to left in place would turn "aabc" into
  // "cccc" instead of "abcc". Together the two calls rule out one fixed direction.
  BitBlt(c.dc(), 0, 0, 3, 2, c.dc(), 1, 0, SRCCOPY);
  EXPECT_PICTURE(Read(c), {"abcc", "efgg"});
  BitBlt(c.dc(), 0, 1, 4, 1, c.dc(), 0, 0, SRCCOPY);
  EXPECT_PICTURE(Read(c), {"abcc", "abcc"});
}

TEST(BitBlt, BlacknessAndWhitenessNeedNoSource) {
  Canvas c(3, 1);
  // The width of 5 runs past the edge, so the fill is clipped to columns 1 and 2 even with no
  // source.
  EXPECT_TRUE(BitBlt(c.dc(), 1, 0, 5, 1, nullptr, 0, 0, WHITENESS));
  EXPECT_PICTURE(Read(c), {".##"});
  EXPECT_TRUE(BitBlt(c.dc(), 0, 0, 2, 1, nullptr, 0, 0, BLACKNESS));
  EXPECT_PICTURE(Read(c), {"..#"});
  SetLastError(0);
  EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 1, 1, c.dc(), 0, 0, 0x00EE0086 /* SRCPAINT */));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// The canvases take their sizes from source and want, so every row of a picture must be as long as
// its first.
struct StretchCase {
  const char* name;
  Picture source;
  int x, y, width, height, srcX, srcY, srcWidth, srcHeight;
  Picture want;
};

TEST(StretchBlt, EnlargeMirrorAndClip) {
  // For 3 to 7, destination centre x + 0.5 is scaled by 3/7: x = 1 gives 0.64 (a), x = 2 gives
  // 1.07 (b) and x = 5 gives 2.36 (c), hence "aabbbcc". The picture is mirrored when exactly one
  // of the two widths is negative. In the last case source column -1 would fill the first two
  // pixels; it does not exist, so they stay untouched.
  const StretchCase cases[] = {
      {"enlarge 2x", {"ab", "cd"}, 0, 0, 4, 4, 0, 0, 2, 2, {"aabb", "aabb", "ccdd", "ccdd"}},
      {"enlarge 3 to 7 by nearest centre", {"abc"}, 0, 0, 7, 1, 0, 0, 3, 1, {"aabbbcc"}},
      {"stretch one way only", {"ab"}, 0, 0, 2, 3, 0, 0, 2, 1, {"ab", "ab", "ab"}},
      {"mirror by the destination", {"abc"}, 3, 0, -3, 1, 0, 0, 3, 1, {"cba"}},
      {"mirror by the source", {"abc"}, 0, 0, 3, 1, 3, 0, -3, 1, {"cba"}},
      {"both negative: no mirror", {"abc"}, 3, 0, -3, 1, 3, 0, -3, 1, {"abc"}},
      {"mirror vertically", {"a", "b", "c"}, 0, 3, 1, -3, 0, 0, 1, 3, {"c", "b", "a"}},
      {"mirror while enlarging", {"ab"}, 4, 0, -4, 1, 0, 0, 2, 1, {"bbaa"}},
      {"destination clipped", {"ab", "cd"}, -2, -2, 4, 4, 0, 0, 2, 2, {"dd..", "dd..", "....", "...."}},
      {"source partly outside draws only what it covers", {"ab"}, 0, 0, 4, 1, -1, 0, 2, 1, {"..aa"}},
  };
  for (const StretchCase& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas src(int(k.source[0].size()), int(k.source.size()));
    Paint(src.dc(), k.source);
    Canvas dst(int(k.want[0].size()), int(k.want.size()));
    EXPECT_TRUE(
        StretchBlt(dst.dc(), k.x, k.y, k.width, k.height, src.dc(), k.srcX, k.srcY, k.srcWidth, k.srcHeight, SRCCOPY));
    EXPECT_PICTURE(Read(dst), k.want);
  }
}

TEST(StretchBlt, OneToOneIsAnExactCopy) {
  // The exit screen draws its 240 x 268 picture at 240 x 268: every pixel must survive.
  Canvas src(240, 268), dst(240, 268);
  std::mt19937 random(5);
  for (int y = 0; y < 268; ++y) {
    // The mask keeps the top byte zero, as a COLORREF uses only the lower three.
    for (int x = 0; x < 240; ++x) SetPixel(src.dc(), x, y, random() & 0xFFFFFF);
  }
  EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, 240, 268, src.dc(), 0, 0, 240, 268, SRCCOPY));
  for (int y = 0; y < 268; ++y) {
    // ASSERT stops at the first difference; a broken copy could otherwise report up to 64,320 of
    // them.
    for (int x = 0; x < 240; ++x) ASSERT_EQ(GetPixel(dst.dc(), x, y), GetPixel(src.dc(), x, y)) << x << "," << y;
  }
}

TEST(StretchBlt, ShrinkAveragesEverySourcePixel) {
  {
    // A 2 x 2 checker becomes its mean.
    Canvas src(2, 2), dst(1, 1);
    Paint(src.dc(), {"#.", ".#"});
    StretchBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 2, 2, SRCCOPY);
    // Two white pixels of four give 510 / 4 = 127.5, which must round up to 128.
    EXPECT_EQ(GetPixel(dst.dc(), 0, 0), RGB(128, 128, 128));
  }
  {
    // One white pixel among 255 black ones still shows: nearest-pixel picking would drop it
    // or make the whole result white.
    Canvas src(16, 16), dst(1, 1);
    SetPixel(src.dc(), 9, 4, RGB(255, 255, 255));
    StretchBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 16, 16, SRCCOPY);
    // 255 / 256 is about 0.996, so it rounds to 1; cutting off the fraction would lose the pixel.
    EXPECT_EQ(GetPixel(dst.dc(), 0, 0), RGB(1, 1, 1));
  }
  {
    // 3 to 2: each destination pixel covers one and a half source pixels, and the shared
    // middle pixel counts half in each.
    Canvas src(3, 1), dst(2, 1);
    SetPixel(src.dc(), 0, 0, RGB(0, 0, 0));
    SetPixel(src.dc(), 1, 0, RGB(90, 30, 3));
    SetPixel(src.dc(), 2, 0, RGB(180, 60, 6));
    StretchBlt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 3, 1, SRCCOPY);
    // Red is (0 x 1 + 90 x 0.5) / 1.5 = 30 on the left and (90 x 0.5 + 180 x 1) / 1.5 = 150 on the
    // right.
    EXPECT_EQ(GetPixel(dst.dc(), 0, 0), RGB(30, 10, 1));
    EXPECT_EQ(GetPixel(dst.dc(), 1, 0), RGB(150, 50, 5));
  }
  {
    // Shrinking one way and enlarging the other.
    Canvas src(4, 1), dst(2, 2);
    Paint(src.dc(), {"##.."});
    StretchBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 4, 1, SRCCOPY);
    // Each axis is treated by itself: columns are averaged in pairs, while the single row is
    // repeated.
    EXPECT_PICTURE(Read(dst), {"#.", "#."});
  }
}

TEST(StretchBlt, ShrinkOfAPhotographKeepsEachBlockWithinItsRange) {
  // A property of any averaging filter: a destination pixel lies between the darkest and
  // the brightest source pixel that it covers, and a flat area stays exactly flat.
  const int sw = 97, sh = 61, dw = 13, dh = 9;
  Canvas src(sw, sh), dst(dw, dh);
  std::mt19937 random(11);
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) {
      // Columns 0 to 47 are flat; the rest is noise. Blue is the complement of red, which lets the
      // loop below compare the two channels.
      int v = (x < sw / 2) ? 77 : int(random() % 256);
      SetPixel(src.dc(), x, y, RGB(v, v, 255 - v));
    }
  }
  StretchBlt(dst.dc(), 0, 0, dw, dh, src.dc(), 0, 0, sw, sh, SRCCOPY);
  for (int dy = 0; dy < dh; ++dy) {
    for (int dx = 0; dx < dw; ++dx) {
      // First and last source pixels touched, even in part. For dx = 6 the span is 44.77 to 52.23,
      // so columns 44 to 52 count.
      int x0 = dx * sw / dw, x1 = ((dx + 1) * sw - 1) / dw, y0 = dy * sh / dh, y1 = ((dy + 1) * sh - 1) / dh;
      int lo = 255, hi = 0;
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          int v = GetRValue(GetPixel(src.dc(), x, y));
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
      COLORREF got = GetPixel(dst.dc(), dx, dy);
      EXPECT_GE(GetRValue(got), lo) << dx << "," << dy;
      EXPECT_LE(GetRValue(got), hi) << dx << "," << dy;
      // Holds exactly because no mean can end in one half: it is a whole number divided by 97 x 61
      // = 5917, which is odd. With sizes whose product is even, a tie could round both channels up
      // and break this.
      EXPECT_EQ(GetBValue(got), 255 - GetRValue(got)) << "channels are averaged alike";
      // True for dx 0 to 5, whose last column is at most 44; dx = 6 already reaches the noise.
      if (x1 < sw / 2) {
        EXPECT_EQ(got, RGB(77, 77, 178)) << dx << "," << dy;
      }
    }
  }
}

// The exact area-weighted mean of the source under destination pixel (dx, dy), in floating
// point: a source pixel counts with the part of it that the destination pixel covers.
double AreaMean(HDC src, int channel, int sw, int sh, int dw, int dh, int dx, int dy) {
  // The edges stay fractional, as the covered parts of the border pixels are what the weights
  // measure.
  const double x0 = double(dx) * sw / dw, x1 = double(dx + 1) * sw / dw;
  const double y0 = double(dy) * sh / dh, y1 = double(dy + 1) * sh / dh;
  double sum = 0, area = 0;
  for (int y = int(y0); y < sh && y < y1; ++y) {
    for (int x = int(x0); x < sw && x < x1; ++x) {
      // The weight is the overlap in width times the overlap in height. Shrinking 3 to 2,
      // destination 0 covers 0 to 1.5, so pixel 0 weighs 1 and pixel 1 weighs 0.5.
      double w = (std::min(x + 1.0, x1) - std::max(double(x), x0)) * (std::min(y + 1.0, y1) - std::max(double(y), y0));
      // Channel 0 is red, the lowest byte of a COLORREF, followed by green and blue.
      sum += w * ((GetPixel(src, x, y) >> (8 * channel)) & 0xFF);
      area += w;
    }
  }
  return sum / area;
}

TEST(StretchBlt, ShrinkIsTheAreaWeightedMean) {
  const int sw = 97, sh = 61;
  Canvas src(sw, sh);
  std::mt19937 random(3);
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) SetPixel(src.dc(), x, y, random() & 0xFFFFFF);
  }
  // Each size is smaller than 97 x 61 on both axes, from the whole picture in one pixel to ratios
  // barely above one.
  for (auto [dw, dh] : {std::pair{13, 9}, {40, 60}, {1, 1}, {96, 2}}) {
    SCOPED_TRACE(std::to_string(dw) + "x" + std::to_string(dh));
    Canvas dst(dw, dh);
    StretchBlt(dst.dc(), 0, 0, dw, dh, src.dc(), 0, 0, sw, sh, SRCCOPY);
    for (int dy = 0; dy < dh; ++dy) {
      for (int dx = 0; dx < dw; ++dx) {
        for (int channel = 0; channel < 3; ++channel) {
          double want = AreaMean(src.dc(), channel, sw, sh, dw, dh, dx, dy);
          int got = int((GetPixel(dst.dc(), dx, dy) >> (8 * channel)) & 0xFF);
          // Half a unit is the most that rounding to the nearest value can add; the 1e-9 allows
          // for floating-point error in AreaMean.
          ASSERT_NEAR(got, want, 0.5 + 1e-9) << dx << "," << dy << " channel " << channel;
        }
      }
    }
  }
}

TEST(StretchBlt, ShrinkOfWideSourcesKeepsFullPrecision) {
  // Wide sources sum more per destination pixel; the result must not depend on the width.
  for (int width : {900, 9000, 30000}) {
    SCOPED_TRACE(width);
    Canvas src(width, 2), dst(3, 1);
    RECT left{0, 0, width / 2, 2}, right{width / 2, 0, width, 2};
    HBRUSH a = CreateSolidBrush(RGB(200, 100, 50)), b = CreateSolidBrush(RGB(10, 20, 30));
    FillRect(src.dc(), &left, a);
    FillRect(src.dc(), &right, b);
    DeleteObject(a);
    DeleteObject(b);
    StretchBlt(dst.dc(), 0, 0, 3, 1, src.dc(), 0, 0, width, 2, SRCCOPY);
    EXPECT_EQ(GetPixel(dst.dc(), 0, 0), RGB(200, 100, 50));
    // The middle third straddles the colour change evenly: (200 + 10) / 2 = 105, (100 + 20) / 2 =
    // 60 and (50 + 30) / 2 = 40.
    EXPECT_EQ(GetPixel(dst.dc(), 1, 0), RGB(105, 60, 40)) << "half of each";
    EXPECT_EQ(GetPixel(dst.dc(), 2, 0), RGB(10, 20, 30));
  }
}

TEST(StretchBlt, WithinOneBitmap) {
  Canvas c(4, 1);
  Paint(c.dc(), {"ab.."});
  // Writing in place from the left would overwrite 'b' before it is read and give "aaaa".
  StretchBlt(c.dc(), 0, 0, 4, 1, c.dc(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_PICTURE(Read(c), {"aabb"}) << "reads the source as it was before the stretch";
}

TEST(StretchBlt, ZeroSizesDrawNothing) {
  Canvas src(2, 2), dst(2, 2);
  Paint(src.dc(), {"##", "##"});
  // Each case sets one of the four sizes to zero. The call still reports success, and since the
  // source is all white, a single stray pixel would show.
  for (auto [w, h, sw, sh] : {std::tuple{0, 2, 2, 2}, {2, 0, 2, 2}, {2, 2, 0, 2}, {2, 2, 2, 0}}) {
    EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, w, h, src.dc(), 0, 0, sw, sh, SRCCOPY));
  }
  EXPECT_PICTURE(Read(dst), {"..", ".."});
}

}  // namespace
