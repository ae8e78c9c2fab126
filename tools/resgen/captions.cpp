// The chooser's captions (107, 108), the About screen's captions (114 to 118) and the
// maker's logo (111).
#include <cmath>

#include "resgen.h"
#include "text.h"

namespace resgen {
namespace {

// The caller names the row the text stands on, and subtracting the mask's own baseline turns that
// into the mask's top row. Two masks of different heights drawn with the same baseline therefore
// line up.
void DrawText(Canvas& c, const TextMask& m, int left, int baseline, Rgb colour) {
  c.DrawMask(m.cover, m.width, m.height, left, baseline - m.baseline, colour);
}

// The rows that actually hold ink, to centre text on its visible height.
void InkRows(const TextMask& m, int& top, int& bottom) {
  // Starting from an inverted range lets the first inked pixel set both ends. A mask with no
  // coverage above 0.2 keeps top = height and bottom = 0, so bottom - top is then not a usable
  // height.
  top = m.height;
  bottom = 0;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      if (m.cover[static_cast<size_t>(y) * m.width + x] > 0.2f) {
        // top is inclusive and bottom exclusive, so bottom - top is the number of rows: ink on
        // rows 4 to 12 gives 4 and 13, a height of 9.
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
}

}  // namespace

Indexed MakeChooserCaption(const std::string& text) {
  const Rgb orange = Rgb8(224, 128, 64), shade = Rgb8(128, 128, 64);
  Canvas c(160, 20, Rgb{1, 1, 1});
  // The triangle is drawn on whole pixels: its slanted edges step one pixel a row.
  for (int y = 3; y < 17; ++y) {
    // Rows 3 to 9 widen from 0 to 6 and rows 10 to 16 narrow from 6 back to 0, so the two middle
    // rows are equally long and the point is symmetrical. The shade pixel follows directly after
    // the last orange one.
    int half = y < 10 ? y - 3 : 16 - y;
    for (int x = 3; x <= 4 + half; ++x) c.At(x, y) = orange;
    c.At(5 + half, y) = shade;
  }
  TextMask m = RenderText(text, Face::Bold, 13, true, 4);
  int top, bottom;
  InkRows(m, top, bottom);
  // The mask's baseline cancels out when DrawText subtracts it, leaving the first ink row at (20 -
  // ink height) / 2. Ink on rows 4 to 12 is 9 high and so begins on row 5, with 5 blank rows above
  // and 6 below.
  int baseline = m.baseline + (20 - (bottom - top)) / 2 - top;
  // The shade copy, one pixel right and down, has to come first so that the orange text covers all
  // but its edge. Column 17 clears the triangle, which ends at column 11.
  DrawText(c, m, 17 + 1, baseline + 1, shade);
  DrawText(c, m, 17, baseline, orange);
  Image8 img = ToImage8(c, false);
  Indexed out;
  // The image's own colours are kept when ExactPalette succeeds; otherwise the picture is reduced
  // to 256.
  if (!ExactPalette(img, 256, out)) out = Quantize(img, 256, false);
  return out;
}

Image8 MakeAboutCaption(const std::string& text, bool isTitle) {
  const Rgb orange = Rgb8(255, 128, 64);
  Canvas c(200, 20, orange);
  TextMask m = RenderText(text, Face::Bold, isTitle ? 17.0f : 13.0f, true, 0, isTitle ? 1.0f : 0.0f);
  int top, bottom;
  InkRows(m, top, bottom);
  int baseline = m.baseline + (20 - (bottom - top)) / 2 - top;
  // Centres the whole mask, not just its ink: a mask 150 wide starts at column 25. One wider than
  // 200 gets a negative left and overhangs both sides.
  int left = (200 - m.width) / 2;
  DrawText(c, m, left + 1, baseline + 1, Rgb8(176, 70, 28));
  DrawText(c, m, left, baseline, Rgb{1, 1, 1});
  return ToImage8(c, false);
}

Image8 MakeLogo(const std::string& name) {
  // The lantern is drawn at four times its size on a 128 x 128 canvas and shrunk at the end.
  // Points are written in final 32-unit coordinates and scaled by P; plain lengths such as radii
  // bypass P and must be multiplied by s.
  const int kScale = 4;
  Canvas big(32 * kScale, 32 * kScale, Rgb{1, 1, 1});
  const float s = static_cast<float>(kScale);
  auto P = [s](float x, float y) { return Vec2{x * s, y * s}; };
  const Rgb metal = Hex(0x3C2A14);
  // Handle ring.
  big.FillSdf(
      P(10, 0).x, 0, P(22, 0).x, P(0, 8).y,
      [&](Vec2 p) { return std::fabs(SdCircle(p, P(16, 5.5f), 3.6f * s)) - 1.0f * s; }, metal);
  // Cap.
  std::vector<Vec2> cap = {P(11, 8), P(21, 8), P(24, 11.5f), P(8, 11.5f)};
  // FillSdf paints only inside its box, so the box reaches half a unit to a unit past the cap to
  // leave room for the soft edge.
  big.FillSdf(
      P(7, 7).x, P(7, 7).y, P(25, 12).x, P(25, 12).y, [&](Vec2 p) { return SdPolygon(p, cap); }, metal);
  // Glass with a warm glow that is brightest round the flame.
  big.FillSdf(
      P(9, 11).x, P(9, 11).y, P(23, 26).x, P(23, 26).y,
      [&](Vec2 p) { return SdBox(p, P(16, 18.5f), P(6.2f, 7), 1.5f * s); },
      [&](Vec2 p) {
        // The distance is measured in units of 7 from near the flame: the glow is palest within
        // 0.7 units and fully orange from 7.7 units outwards.
        float d = Length(p - P(16, 19)) / (7 * s);
        return Mix(Hex(0xFFF2B0), Hex(0xF08A24), Smooth(0.1f, 1.1f, d));
      });
  // Frame bars across the glass.
  for (float x : {9.8f, 22.2f})
    big.FillSdf(
        P(x - 1, 11).x, P(0, 11).y, P(x + 1, 26).x, P(0, 26).y,
        [&](Vec2 p) { return SdSegment(p, P(x, 11.5f), P(x, 25.5f), 0.9f * s); }, metal);
  // Flame.
  big.FillSdf(
      P(13, 14).x, P(13, 14).y, P(19, 24).x, P(19, 24).y,
      [&](Vec2 p) {
        // A round body blended with a thin upright spike makes a teardrop. In its colouring Smooth
        // gets its edges high to low, so the mix runs from 0 at height 21 to 1 at height 14,
        // reddening towards the tip.
        return SmoothMin(SdCircle(p, P(16, 20.5f), 2.3f * s), SdSegment(p, P(16, 20), P(16, 15), 0.2f * s), 2.0f * s);
      },
      [&](Vec2 p) { return Mix(Hex(0xFFC040), Hex(0xF05A10), Smooth(21 * s, 14 * s, p.y)); });
  big.FillSdf(
      P(13, 16).x, P(13, 16).y, P(19, 24).x, P(19, 24).y, [&](Vec2 p) { return SdCircle(p, P(16, 20.8f), 1.5f * s); },
      Hex(0xFFE040));
  // Base.
  std::vector<Vec2> base = {P(8, 25.5f), P(24, 25.5f), P(22, 29.5f), P(10, 29.5f)};
  big.FillSdf(
      P(7, 25).x, P(7, 25).y, P(25, 30).x, P(25, 30).y, [&](Vec2 p) { return SdPolygon(p, base); }, metal);

  Canvas logo = big.Resized(32, 32);
  Canvas out(144, 32, Rgb{1, 1, 1});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) out.At(x + 2, y) = logo.At(x, y);
  // The name, its first part dark and "works" in the lantern's orange.
  std::string first = name, second;
  // The longer-than-5 test keeps a name that is just "works" whole and dark. "Lampworks" would
  // split into "Lamp" and "works".
  if (name.size() > 5 && name.compare(name.size() - 5, 5, "works") == 0) {
    first = name.substr(0, name.size() - 5);
    second = "works";
  }
  TextMask a = RenderText(first, Face::Bold, 15, true);
  TextMask b = RenderText(second, Face::Bold, 15, true);
  int top, bottom;
  InkRows(a, top, bottom);
  // Only the first part's ink is centred; the second shares its baseline and starts where the
  // first mask ends, so the two read as one word. The lantern fills columns 2 to 33, and the text
  // begins at 37.
  int baseline = a.baseline + (32 - (bottom - top)) / 2 - top;
  int left = 37;
  DrawText(out, a, left, baseline, metal);
  if (!second.empty()) DrawText(out, b, left + a.width, baseline, Hex(0xE0701C));
  return ToImage8(out, false);
}

}  // namespace resgen
