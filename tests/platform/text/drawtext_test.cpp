// DrawTextW on a memory bitmap: alignment, background modes, colour, line breaks and
// clipping, checked on the pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts.h"
#include "text/layout.h"

namespace {

using namespace texttest;

// False keeps each line break as a split, the way DrawTextW lays out text without DT_SINGLELINE;
// with true the breaks are dropped and the pieces join into one line.
std::vector<std::u16string> Lines(const std::u16string& text) { return handheld::text::SplitLines(text, false); }

TEST(DrawText, CentredLinesLandCentred) {
  // The Help screen: white text centred between x 20 and 240 on the orange panel.
  Canvas canvas(240, 268, kPaper);
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextColor(canvas.dc(), kInk);
  RECT rect{20, 0, 240, 255};
  const int height = DrawTextW(canvas.dc(), kHelpText, -1, &rect, DT_CENTER);
  const int lineHeight = LineHeight(canvas.dc());
  const std::vector<std::u16string> lines = Lines(kHelpText);
  // The loop and the height check both build on this count, so a mismatch ends the test here.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(height, 12 * lineHeight);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(std::string(lines[i].begin(), lines[i].end()));
    const InkBox ink = canvas.Ink(kPaper, int(i) * lineHeight, int(i + 1) * lineHeight);
    if (lines[i].empty()) {
      EXPECT_TRUE(ink.Empty());
      continue;
    }
    ASSERT_FALSE(ink.Empty());
    // The line's box (its advances) is centred to the pixel; the ink inside it may sit a
    // pixel off either way by the first and last glyphs' side bearings.
    const int width = TextWidth(canvas.dc(), lines[i]);
    // The rectangle is 220 pixels wide. A line of 101 pixels gets (220 - 101) / 2 = 59, so its box
    // runs from 79 to 180, leaving 59 pixels on the left and 60 on the right. That odd pixel is
    // why the next check allows a difference of 1.
    const int boxLeft = 20 + (220 - width) / 2;
    EXPECT_NEAR(boxLeft - 20, 240 - (boxLeft + width), 1);
    // The ink margins get a wider tolerance than the box, as side bearings at both ends add to the
    // rounding.
    EXPECT_NEAR(ink.left - 20, 240 - ink.right, 3);
    EXPECT_GE(ink.left, boxLeft - 1);
    EXPECT_LE(ink.right, boxLeft + width + 1);
  }
  // Nothing beyond the twelfth line.
  EXPECT_TRUE(canvas.Ink(kPaper, 12 * lineHeight).Empty());
}

TEST(DrawText, HorizontalAlignmentPlacesTheLineBox) {
  Canvas canvas(200, 20, kPaper);
  SetBkMode(canvas.dc(), OPAQUE);
  SetBkColor(canvas.dc(), RGB(0, 0, 255));
  const std::u16string text = u"Tessarine";
  const int width = TextWidth(canvas.dc(), text);
  // Each case pairs a format with the expected left edge in a rectangle from x 30 to 170. A
  // 50-pixel line would start at 30, at 30 + 90 / 2 = 75, or at 170 - 50 = 120.
  struct Case {
    UINT format;
    int left;
  } cases[] = {{DT_LEFT, 30}, {DT_CENTER, 30 + (140 - width) / 2}, {DT_RIGHT, 170 - width}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Without a fresh fill, the box drawn by the previous case would widen the one measured here.
    canvas.Fill(kPaper);
    RECT rect{30, 2, 170, 18};
    DrawTextW(canvas.dc(), text.data(), int(text.size()), &rect, c.format);
    // The opaque box marks where the line went.
    const InkBox box = canvas.Ink(kPaper);
    EXPECT_EQ(box.left, c.left);
    EXPECT_EQ(box.right, c.left + width);
    EXPECT_EQ(box.top, 2);
  }
}

TEST(DrawText, BottomAndVCentreAlignASingleLine) {
  // The About screen's address: a 15-pixel rectangle, DT_CENTER | DT_BOTTOM.
  Canvas canvas(240, 268, kPaper);
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextColor(canvas.dc(), kInk);
  ScopedFont font(canvas.dc(), Log(12, 6, FW_SEMIBOLD, DRAFT_QUALITY));
  const std::u16string address = u"www.tessarine.test/a";
  ASSERT_EQ(address.size(), 20u);
  const int lineHeight = LineHeight(canvas.dc());

  // Draws the address on a clean canvas with the given format, stores DrawTextW's result through
  // the pointer and returns the ink's bounds. The rectangle is 15 pixels high in each call, so the
  // ink boxes differ only by what the format does.
  auto inkFor = [&](UINT format, int* result) {
    canvas.Fill(kPaper);
    RECT rect{50, 210, 210, 225};
    *result = DrawTextW(canvas.dc(), address.data(), int(address.size()), &rect, format);
    return canvas.Ink(kPaper);
  };
  int topResult = 0, bottomResult = 0, centreResult = 0, singleResult = 0;
  const InkBox top = inkFor(DT_CENTER, &topResult);
  const InkBox bottom = inkFor(DT_CENTER | DT_BOTTOM, &bottomResult);
  const InkBox centre = inkFor(DT_CENTER | DT_VCENTER, &centreResult);
  const InkBox single = inkFor(DT_CENTER | DT_BOTTOM | DT_SINGLELINE, &singleResult);
  ASSERT_FALSE(top.Empty());
  // The same glyphs, moved down by the room the line leaves in the rectangle.
  EXPECT_EQ(bottom.top - top.top, 15 - lineHeight);
  // Top and bottom move by the same amount, so the glyphs are shifted and not cut or stretched.
  EXPECT_EQ(bottom.bottom - top.bottom, 15 - lineHeight);
  EXPECT_EQ(bottom.left, top.left);
  EXPECT_LE(bottom.bottom, 225);
  // With a 12-pixel line, 3 pixels are left over: DT_BOTTOM moves the text down by 3, DT_VCENTER
  // by 3 / 2 = 1.
  EXPECT_EQ(centre.top - top.top, (15 - lineHeight) / 2);
  // Text that has just one line is bottom aligned even without DT_SINGLELINE, so adding the flag
  // changes nothing.
  EXPECT_EQ(single.top, bottom.top);
  // The result is the text's height, or with DT_BOTTOM the offset from the top to its end.
  EXPECT_EQ(topResult, lineHeight);
  EXPECT_EQ(bottomResult, 15);
  EXPECT_EQ(singleResult, 15);
  // The centred result also counts from the rectangle's top: with a 12-pixel line, 1 + 12 = 13.
  EXPECT_EQ(centreResult, (15 - lineHeight) / 2 + lineHeight);
}

TEST(DrawText, BottomAlignmentLeavesSeveralLinesAtTheTop) {
  Canvas canvas(100, 100, kPaper);
  SetBkMode(canvas.dc(), TRANSPARENT);
  RECT rect{0, 0, 100, 100};
  DrawTextW(canvas.dc(), u"one\ntwo", -1, &rect, DT_BOTTOM);
  const InkBox ink = canvas.Ink(kPaper);
  ASSERT_FALSE(ink.Empty());
  // Bottom alignment would put the ink near row 100. The ink's bottom edge is exclusive, so it may
  // equal two line heights but not pass them.
  EXPECT_LT(ink.bottom, 2 * LineHeight(canvas.dc()) + 1);
}

// A two-colour check pattern under the text, so that every untouched pixel can be told.
void Checker(Canvas& canvas, COLORREF a, COLORREF b) {
  handheld::Surface& s = SurfaceOf(canvas);
  // Pixels with an odd x + y get a, the others b. The tests below recompute the same expression to
  // know what an untouched pixel holds, so the two must stay in step.
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.Row(y)[x] = ((x + y) & 1) ? a : b;
}

TEST(DrawText, TransparentLeavesThePixelsBetweenGlyphsUntouched) {
  const COLORREF a = RGB(10, 20, 30), b = RGB(40, 50, 60), text = RGB(250, 240, 230);
  Canvas canvas(120, 20, kPaper);
  Checker(canvas, a, b);
  SetBkMode(canvas.dc(), TRANSPARENT);
  // This blue must not show up in TRANSPARENT mode; a single blue pixel would match neither the
  // text nor the pattern and fail the loop below.
  SetBkColor(canvas.dc(), RGB(0, 0, 255));
  SetTextColor(canvas.dc(), text);
  // A font drawn in hard pixels: each pixel is either text or the pattern.
  ScopedFont font(canvas.dc(), Log(-11, 0, FW_NORMAL, NONANTIALIASED_QUALITY));
  RECT rect{0, 0, 120, 20};
  DrawTextW(canvas.dc(), u"Hi, mo ve", -1, &rect, DT_LEFT);
  long inkPixels = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint32_t pixel = canvas.At(x, y);
      if (pixel == text) {
        ++inkPixels;
        continue;
      }
      ASSERT_EQ(pixel, ((x + y) & 1) ? a : b) << "at " << x << "," << y;
    }
  // The loop would also pass if nothing were drawn, so some real ink is required.
  EXPECT_GT(inkPixels, 20);
}

TEST(DrawText, OpaqueFillsTheLineBoxWithTheBackgroundColour) {
  const COLORREF a = RGB(10, 20, 30), b = RGB(40, 50, 60), text = RGB(250, 240, 230), bk = RGB(0, 0, 255);
  Canvas canvas(120, 30, kPaper);
  Checker(canvas, a, b);
  SetBkMode(canvas.dc(), OPAQUE);
  SetBkColor(canvas.dc(), bk);
  SetTextColor(canvas.dc(), text);
  ScopedFont font(canvas.dc(), Log(-11, 0, FW_NORMAL, NONANTIALIASED_QUALITY));
  const std::u16string line = u"Hi, mo ve";
  RECT rect{5, 4, 120, 30};
  DrawTextW(canvas.dc(), line.data(), int(line.size()), &rect, DT_LEFT);
  // The box starts at the rectangle's corner and takes its size from the measured text, not from
  // the rectangle, which reaches on to the canvas edges. Right and bottom are exclusive, as the
  // inside test below uses them.
  const RECT box{5, 4, 5 + TextWidth(canvas.dc(), line), 4 + LineHeight(canvas.dc())};
  long bkPixels = 0, inkPixels = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint32_t pixel = canvas.At(x, y);
      const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
      if (!inside) {
        // The rest of the rectangle must keep its pattern: opaque mode fills behind the line and
        // not the whole rectangle.
        ASSERT_EQ(pixel, ((x + y) & 1) ? a : b) << "outside the box at " << x << "," << y;
        continue;
      }
      ASSERT_TRUE(pixel == bk || pixel == text) << "inside the box at " << x << "," << y;
      (pixel == bk ? bkPixels : inkPixels)++;
    }
  EXPECT_GT(inkPixels, 20);
  // Thin glyphs cover less than half of their line box, so background pixels must outnumber the
  // ink.
  EXPECT_GT(bkPixels, inkPixels);
}

TEST(DrawText, AntialiasedInkBlendsTowardsTheTextColour) {
  // At a size without a bitmap strike, ANTIALIASED_QUALITY gives grey edges: every pixel
  // touched lies between the paper and the text colour, channel by channel.
  const COLORREF paper = RGB(0, 200, 40), text = RGB(240, 10, 120);
  Canvas canvas(200, 30, paper);
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextColor(canvas.dc(), text);
  ScopedFont font(canvas.dc(), Log(-18, 0, FW_NORMAL, ANTIALIASED_QUALITY));
  RECT rect{0, 0, 200, 30};
  DrawTextW(canvas.dc(), u"Soft edges", -1, &rect, DT_LEFT);
  // The bounds are sorted because a channel may run either way: red rises from 0 to 240 here,
  // while green falls from 200 to 10.
  auto between = [](int v, int lo, int hi) { return v >= std::min(lo, hi) && v <= std::max(lo, hi); };
  long full = 0, partial = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 200; ++x) {
      const uint32_t p = canvas.At(x, y);
      if (p == paper) continue;
      (p == text ? full : partial)++;
      ASSERT_TRUE(between(GetRValue(p), GetRValue(paper), GetRValue(text)) &&
                  between(GetGValue(p), GetGValue(paper), GetGValue(text)) &&
                  between(GetBValue(p), GetBValue(paper), GetBValue(text)))
          << std::hex << p << " at " << std::dec << x << "," << y;
    }
  // Full pixels show that strokes reach the pure text colour, and partial ones that the edges
  // really are blended. Either count alone would also fit a wrong kind of rendering.
  EXPECT_GT(full, 0);
  EXPECT_GT(partial, 0);
}

TEST(DrawText, MonochromeQualitiesAndStrikeSizesDrawOnlyTheTextColour) {
  // Draft quality, and the default font at its bitmap strike, give crisp pixels.
  struct Case {
    const char* name;
    LOGFONTW log;
  } cases[] = {{"draft", Log(-18, 0, FW_NORMAL, DRAFT_QUALITY)},
               {"non-antialiased", Log(-18, 0, FW_NORMAL, NONANTIALIASED_QUALITY)},
               {"the default font", Log(0)},
               {"the About screen's font", Log(12, 6, FW_SEMIBOLD, DRAFT_QUALITY)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(200, 30, kPaper);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), kInk);
    ScopedFont font(canvas.dc(), c.log);
    RECT rect{0, 0, 200, 30};
    DrawTextW(canvas.dc(), u"Crisp pixels", -1, &rect, DT_LEFT);
    long ink = 0;
    // Scans the whole pixel buffer and not just the ink's bounds, so a stray blended pixel
    // anywhere on the canvas fails the case.
    for (uint32_t p : SurfaceOf(canvas).pixels) {
      ASSERT_TRUE(p == kPaper || p == kInk) << std::hex << p;
      ink += p == kInk;
    }
    EXPECT_GT(ink, 30);
  }
}

TEST(DrawText, LinesBreakOnlyAtLineBreaks) {
  Canvas canvas(60, 100, kPaper);
  const int lineHeight = LineHeight(canvas.dc());
  // Each case gives the text, extra format flags and the expected number of lines. A CR LF pair is
  // one break and a lone CR counts as well, two breaks in a row enclose an empty line, and a
  // trailing break opens an empty last one. The first case stays on one line because no word
  // wrapping is asked for.
  struct Case {
    const char16_t* text;
    UINT format;
    int lines;
  } cases[] = {
      {u"a line much wider than its rectangle", 0, 1},
      {u"a\nb", 0, 2},
      {u"a\r\nb", 0, 2},
      {u"a\rb", 0, 2},
      {u"a\n\nb", 0, 3},
      {u"a\n", 0, 2},
      {u"a\nb\nc", DT_SINGLELINE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    RECT rect{0, 0, 60, 100};
    // With a 13-pixel line, the text with the empty middle line gives 3 * 13 = 39.
    EXPECT_EQ(DrawTextW(canvas.dc(), c.text, -1, &rect, c.format | DT_CALCRECT), c.lines * lineHeight);
    // The bottom equals the returned height only because this rectangle starts at y 0.
    EXPECT_EQ(rect.bottom, c.lines * lineHeight);
  }
  // CALCRECT gives the widest line's width and draws nothing.
  canvas.Fill(kPaper);
  // Much smaller than the text on purpose, so the right edge has to grow to fit the middle line
  // while the left edge stays at 5.
  RECT rect{5, 5, 10, 10};
  DrawTextW(canvas.dc(), u"ab\nabcdef\nabc", -1, &rect, DT_CALCRECT);
  EXPECT_EQ(rect.left, 5);
  EXPECT_EQ(rect.right, 5 + TextWidth(canvas.dc(), u"abcdef"));
  EXPECT_TRUE(canvas.Ink(kPaper).Empty());
}

TEST(DrawText, SplitLinesKeepsTheTextOfEachLine) {
  using Split = std::vector<std::u16string>;
  // Empty text still splits into one empty line, not into none.
  EXPECT_EQ(Lines(u""), Split{u""});
  EXPECT_EQ(Lines(u" of puzzle\r\n\n50%"), (Split{u" of puzzle", u"", u"50%"}));
  // In single-line mode the breaks vanish without leaving a space in their place.
  EXPECT_EQ(handheld::text::SplitLines(u"a\r\nb\nc", true), Split{u"abc"});
}

TEST(DrawText, ClipsToTheRectangleUnlessNoClip) {
  Canvas canvas(120, 30, kPaper);
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextColor(canvas.dc(), kInk);
  // Sixteen wide letters are sure to run past the 40 pixels between x 10 and 50.
  const char16_t* text = u"WWWWWWWWWWWWWWWW";
  RECT rect{10, 5, 50, 25};
  DrawTextW(canvas.dc(), text, -1, &rect, DT_LEFT);
  InkBox ink = canvas.Ink(kPaper);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 50);

  canvas.Fill(kPaper);
  RECT narrow{10, 5, 50, 8};  // shorter than the line, too
  DrawTextW(canvas.dc(), text, -1, &narrow, DT_LEFT | DT_NOCLIP);
  ink = canvas.Ink(kPaper);
  // Ink past both the right and the bottom edge shows that DT_NOCLIP lifts the limit in each
  // direction.
  EXPECT_GT(ink.right, 50);
  EXPECT_GT(ink.bottom, 8);
}

TEST(DrawText, UsesTheDcsFontAndGivesItBack) {
  Canvas canvas(200, 40, kPaper);
  const int defaultHeight = LineHeight(canvas.dc());
  {
    ScopedFont big(canvas.dc(), Log(-24));
    EXPECT_GT(LineHeight(canvas.dc()), defaultHeight);
  }
  // The big font is selected only within the block above, so the DC must measure with its first
  // font again.
  EXPECT_EQ(LineHeight(canvas.dc()), defaultHeight);
}

TEST(DrawText, RefusesBadArgumentsWithoutDrawing) {
  Canvas canvas(50, 20, kPaper);
  RECT rect{0, 0, 50, 20};
  EXPECT_EQ(DrawTextW(nullptr, u"x", -1, &rect, 0), 0);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));  // a live handle, but not a DC
  EXPECT_EQ(DrawTextW(reinterpret_cast<HDC>(brush), u"x", -1, &rect, 0), 0);
  DeleteObject(brush);
  EXPECT_EQ(DrawTextW(canvas.dc(), nullptr, -1, &rect, 0), 0);
  EXPECT_EQ(DrawTextW(canvas.dc(), u"x", -1, nullptr, 0), 0);
  // Empty text returns 0 and not one line height, although SplitLines gives one empty line for it.
  // A count of 0 in the next call is treated the same way, whatever the pointer holds.
  EXPECT_EQ(DrawTextW(canvas.dc(), u"", -1, &rect, 0), 0);
  EXPECT_EQ(DrawTextW(canvas.dc(), u"xyz", 0, &rect, 0), 0);
  SIZE size{};
  EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"x", 1, &size));
  // DrawTextW takes -1 to mean null-terminated text, but this call needs a real length and refuses
  // it.
  EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc(), u"x", -1, &size));
  EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc(), u"x", 1, nullptr));
  // One look at the canvas covers the refused calls above, since nothing has refilled it in
  // between.
  EXPECT_TRUE(canvas.Ink(kPaper).Empty());
  // Odd code units draw something or nothing, but stay inside the text's box.
  const char16_t odd[] = {0xD800, u'a', 0xDC00, 0xD83D, 0xDE00, 0x0007, 0xFFFF, 0};
  // The array holds unpaired surrogates, one valid pair, a control character and 0xFFFF, and its
  // final zero ends the text for the -1 count. None of them is a line break, so the result is
  // exactly one line height.
  EXPECT_EQ(DrawTextW(canvas.dc(), odd, -1, &rect, 0), LineHeight(canvas.dc()));
}

}  // namespace
