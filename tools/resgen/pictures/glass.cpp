// A stained-glass rose window with medallions, backlit.
#include "pictures/painting.h"

namespace resgen {
namespace {

// Paints a backlit round window in a single Shade pass. Each pixel is sorted by its distance from
// the centre into a ring of the rose, or outside it into a corner medallion or the irregular
// field. Whichever branch runs must set three values: the glass colour, the distance in pixels to
// the nearest lead line, and an id that fixes the density and mottle. The code after the branches
// turns these into lit glass with lead over it. GlassColour wraps its id into five shades but not
// its family, which must be 0 to 4.
Rgb GlassColour(uint32_t id, int family) {
  static const uint32_t kFamilies[5][5] = {
      {0x1E3C9A, 0x2A5AC8, 0x3A2A8A, 0x1A6AB0, 0x4A3AB0},  // blues and violets
      {0x1E8A4A, 0x3AA040, 0x0E6A5A, 0x6AAA2A, 0x2A7A3A},  // greens
      {0xC8202A, 0xE0502A, 0xA01A4A, 0xF07A1A, 0xD0303A},  // reds and oranges
      {0xF0C020, 0xE8A018, 0xFFD850, 0xD89020, 0xF4E070},  // golds
      {0x8A2AA0, 0xB03A8A, 0x6A2A9A, 0xC04AA0, 0x7A3AC0},  // purples
  };
  return Hex(kFamilies[family][id % 5]);
}

}  // namespace

void PaintGlass(Canvas& c) {
  const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
  const Vec2 centre{0.5f * W, 0.5f * H};
  const float R = 0.44f * H;
  const Vec2 corners[4] = {
      {0.11f * W, 0.16f * H}, {0.89f * W, 0.16f * H}, {0.11f * W, 0.84f * H}, {0.89f * W, 0.84f * H}};
  const float medR = 0.13f * H;
  const float lead = std::max(1.0f, H / 200.0f);
  c.Shade([&](float x, float y, Rgb) {
    Vec2 p{x, y};
    Vec2 d = p - centre;
    float r = Length(d);
    // Maps a whole turn to 0 to 1, starting at the left and running clockwise on screen: up is
    // 0.25, right 0.5, down 0.75.
    float angle = std::atan2(d.y, d.x) / (2 * kPi) + 0.5f;
    Rgb col;
    float edge;  // distance in pixels to the nearest lead line
    uint32_t piece;
    if (r < R) {
      float rr = r / R;
      if (rr < 0.18f) {
        piece = 1;
        col = GlassColour(2, 3);
        edge = R * 0.18f - r;
        // A star of gold and orange in the heart.
        float star = std::fabs(std::fmod(angle * 8 + 0.5f, 1.0f) - 0.5f);
        // The star's outline swings between 0.04 and 0.165 eight times a turn. Orange stops at
        // 0.14, so the gold points run on into the gold rim.
        if (rr < 0.14f && rr > star * 0.25f + 0.04f) col = GlassColour(3, 2);
        edge = std::min(edge, std::fabs(rr - (star * 0.25f + 0.04f)) * R);
      } else if (rr < 0.55f) {
        int n = 12;
        float seg = angle * n;
        int k = static_cast<int>(seg);
        piece = 100 + k;
        // Petals: a pointed arch in each segment.
        float f = seg - k;
        // The arch, petal + 0.2, rises from 0.4 at a segment's sides to 0.73 in its middle. The
        // ring ends at 0.55, so for f from about 0.15 to 0.85 the petal fills it to the top.
        float petal = 0.2f + 0.33f * std::sin(f * kPi);
        bool inPetal = rr < petal + 0.2f;
        col = inPetal ? GlassColour(k, k % 2 ? 2 : 4) : GlassColour(k + 2, 0);
        // The fraction f becomes an arc length so that it compares with the radial distances: a
        // quarter segment at r = 100 is 0.25 * 628 / 12, about 13 pixels.
        edge = std::min({std::fabs(rr - (petal + 0.2f)) * R, std::min(f, 1 - f) * r * 2 * kPi / n, (rr - 0.18f) * R,
                         (0.55f - rr) * R});
        if (inPetal) piece += 50;
      } else if (rr < 0.9f) {
        int n = 24;
        float seg = angle * n + 0.5f;
        int k = static_cast<int>(seg);
        float f = seg - k;
        piece = 200 + k;
        float mid = 0.725f;
        bool inner = rr < mid;
        col = inner ? GlassColour(k, k % 3 == 0 ? 3 : 0) : GlassColour(k + 1, k % 2 ? 1 : 4);
        edge = std::min(
            {std::min(f, 1 - f) * r * 2 * kPi / n, (rr - 0.55f) * R, (0.9f - rr) * R, std::fabs(rr - mid) * R});
        if (inner) piece += 40;
      } else {
        piece = 300;
        // The stone-coloured border ring with little roundels.
        int k = static_cast<int>(angle * 36);
        // Takes back the 0.5 added to angle. A sector is about 0.166 R wide here and a roundel
        // 0.07 R, so testing the pixel's own sector is enough.
        Vec2 roundel =
            centre + Vec2{std::cos(((k + 0.5f) / 36 - 0.5f) * 2 * kPi), std::sin(((k + 0.5f) / 36 - 0.5f) * 2 * kPi)} *
                         (0.95f * R);
        float dr = Length(p - roundel) - 0.035f * R;
        col = dr < 0 ? GlassColour(k, k % 2 ? 2 : 3) : Hex(0xE8DCC0);
        edge = std::min({std::fabs(dr), (rr - 0.9f) * R, (1 - rr) * R});
        if (dr < 0) piece += 1 + k;
      }
    } else {
      // Medallions in the corners, each with its own colours.
      int near = -1;
      float md = 1e9f;
      for (int i = 0; i < 4; ++i) {
        float dm = Length(p - corners[i]);
        if (dm < md) {
          md = dm;
          near = i;
        }
      }
      if (md < medR) {
        float mr = md / medR;
        Vec2 dd = p - corners[near];
        float ma = std::atan2(dd.y, dd.x) / (2 * kPi) + 0.5f;
        int k = static_cast<int>(ma * 8);
        static const int kFam[4][2] = {{2, 3}, {4, 3}, {0, 3}, {1, 2}};
        if (mr < 0.3f) {
          col = GlassColour(near, kFam[near][1]);
          piece = 400 + near;
          edge = (0.3f - mr) * medR;
        } else {
          col = GlassColour(k + near, kFam[near][0]);
          piece = 410 + near * 8 + k;
          float f = ma * 8 - k;
          edge = std::min({(mr - 0.3f) * medR, (1 - mr) * medR, std::min(f, 1 - f) * md * 2 * kPi / 8});
        }
      } else {
        // The field: irregular pieces, blue above shading to green below.
        Cell cell = Voronoi(x / (H * 0.085f), y / (H * 0.085f), 501, 0.8f);
        piece = cell.id;
        // The hash shifts the height where blue turns to green: at 0.5 the change is at 0.55 H, at
        // 0.1 it drops to 0.69 H.
        float t = y / H + (HashFloat(cell.id) - 0.5f) * 0.35f;
        int fam = t < 0.55f ? 0 : 1;
        if (HashFloat(cell.id, 7) < 0.12f) fam = 3;
        col = GlassColour(cell.id >> 3, fam);
        edge = (cell.d2 - cell.d1) * H * 0.085f * 0.5f;
        edge = std::min({edge, r - R, md - medR});
      }
    }
    // Backlight: brighter towards the middle; each piece has its own density and mottle.
    float density = 0.8f + 0.35f * HashFloat(piece, 3);
    float mottle = 0.85f + 0.3f * Fbm(x / (H * 0.03f), y / (H * 0.03f), 4, 510 + piece % 7);
    float light = 1.15f - 0.45f * Length(Vec2{(x - centre.x) / W, (y - centre.y) / H});
    Rgb glassLit = col * (density * mottle * light);
    glassLit =
        Mix(glassLit, Rgb{1, 1, 0.9f}, 0.12f * Smooth(0.6f, 0.9f, Fbm(x / (H * 0.02f), y / (H * 0.02f), 2, 520)));
    // Lead cames: dark with a faint highlight along their middle.
    float came = Clamp01(lead + 0.5f - edge);
    Rgb leadCol = Mix(Hex(0x1A1612), Hex(0x4A4238), Clamp01(1 - edge / lead) * 0.6f);
    return Mix(glassLit, leadCol, came);
  });
}

}  // namespace resgen
