// A city skyline at sunset, lit windows doubled in the harbour.
#include "pictures/painting.h"

namespace resgen {

// Paints a city at sunset in a strict order: sky with sun and moon, two ranks of towers, the quay,
// then the water, and the boats last. The water is made by sampling the canvas itself, so whatever
// should be mirrored has to be painted before that loop; the boats come after it and cast no
// reflection. The shore line ties the layers together, being the foot of the towers and the end of
// the sky's colour ramp, while the sun's position also limits roof heights and places the sparkle
// on the water.
void PaintSkyline(Canvas& c) {
  const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
  const float shore = 0.70f * H;
  const Vec2 sun{0.80f * W, 0.52f * H};
  const float sunR = 0.05f * W;
  const Vec2 moon{0.13f * W, 0.13f * H};
  const float moonR = 0.035f * W;
  c.Shade([&](float x, float y, Rgb) {
    // Reaches 1 at the shore, not at the bottom of the canvas; most of the sky below that is later
    // replaced by water.
    float t = y / shore;
    Rgb sky = Ramp({{0.0f, Hex(0x1E1850)},
                    {0.25f, Hex(0x4A2A78)},
                    {0.5f, Hex(0xA83A7A)},
                    {0.7f, Hex(0xF06A5A)},
                    {0.87f, Hex(0xFFA050)},
                    {1.0f, Hex(0xFFD890)}},
                   t);
    // Strongest at the sun's centre and falling off exponentially: a tenth of the width to the
    // side it is exp(-0.6), about 0.55. Scaling y by 1.6 flattens the glow.
    float glow = std::exp(-Length(Vec2{(x - sun.x) / W, (y - sun.y) / H * 1.6f}) * 6.0f);
    sky = sky + Hex(0xFFB060) * (glow * 0.35f);
    // Streaks of cloud: lit warm from below, cool on top.
    float n = Fbm(x / (W * 0.35f), y / (H * 0.035f), 6, 91);
    float cloud = Smooth(0.5f, 0.7f, n) * Smooth(0.05f, 0.2f, t) * (1 - Smooth(0.85f, 1.0f, t));
    float under = Fbm(x / (W * 0.35f), (y - H * 0.01f) / (H * 0.035f), 6, 91);
    Rgb lit = Mix(Hex(0x6A3A7A), Hex(0xFFB070), Clamp01((n - under) * 6 + 0.5f) * (0.5f + 0.5f * t));
    sky = Mix(sky, lit, cloud * 0.85f);
    // Stars in the darkest sky.
    uint32_t cellX = static_cast<uint32_t>(x / 7), cellY = static_cast<uint32_t>(y / 7);
    // One hash per 7-pixel cell decides whether it holds a star, which about 7 in 1000 do. The
    // same hash for the whole cell lets its pixels agree on a single star at the centre.
    float star = HashFloat(cellX, cellY, 92);
    if (star > 0.993f && t < 0.35f) {
      float d = Length(Vec2{x - (cellX + 0.5f) * 7, y - (cellY + 0.5f) * 7});
      // The fade reaches zero at t = 0.35, the same limit as the test above, so the stars end
      // without a visible line. Clouds hide them too.
      sky = Mix(sky, Rgb{1, 0.97f, 0.9f}, Clamp01(1.6f - d) * (1 - t / 0.35f) * (1 - cloud));
    }
    // Subtracts a smaller disc, shifted up and to the right, from the moon's disc to leave a
    // crescent.
    float md = std::max(Length(Vec2{x, y} - moon) - moonR,
                        -(Length(Vec2{x, y} - moon - Vec2{moonR * 0.45f, -moonR * 0.2f}) - moonR * 0.85f));
    // Turns distance into coverage over one pixel: 0.5 exactly on the edge, full from half a pixel
    // inside.
    sky = Mix(sky, Hex(0xFFF6DC), Clamp01(0.5f - md));
    float sd = Length(Vec2{x, y} - sun) - sunR;
    sky = Mix(sky, Mix(Hex(0xFFF4C8), Hex(0xFFD070), Clamp01((y - sun.y + sunR) / (2 * sunR))), Clamp01(0.5f - sd));
    return Grain(sky, x, y, 6, 0.015f, 93);
  });
  Rng rng(4242);
  // Two ranks of towers: a hazy far one, then the lit city.
  for (int rank = 0; rank < 2; ++rank) {
    float x = -0.01f * W;
    while (x < W) {
      float w = W * (rank == 0 ? rng.Range(0.02f, 0.05f) : rng.Range(0.03f, 0.075f));
      float h = H * (rank == 0 ? rng.Range(0.08f, 0.22f) : rng.Range(0.12f, 0.45f));
      if (rank == 1 && rng.Uniform() < 0.18f) h = H * rng.Range(0.48f, 0.62f);
      // Keep the setting sun in view above the roofs.
      if (x < sun.x + sunR * 1.6f && x + w > sun.x - sunR * 1.6f)
        h = std::min(h, shore - sun.y - sunR * (rank == 0 ? 0.5f : 1.3f));
      float left = x, right = x + w, top = shore - h;
      // Seeds this tower's window hashes, so the same grid cell can be lit in one tower and dark
      // in the next.
      uint32_t id = rng.Int(0, 1 << 30);
      Rgb wall = rank == 0 ? Mix(Hex(0x7A4A7A), Hex(0x8A5A80), rng.Uniform())
                           : Mix(Hex(0x241E3A), Hex(0x3A2A48), rng.Uniform());
      int style = rng.Int(0, 3);
      float cellW = W * 0.0075f, cellH = H * 0.014f;
      float litShare = rng.Range(0.25f, 0.65f);
      Rgb lamp = Hsv(rng.Range(0.09f, 0.15f), rng.Range(0.25f, 0.6f), 1.0f);
      auto sdf = [=](Vec2 p) {
        // Both offsets of 2 cancel at the roof and add up at the foot, which therefore reaches 4
        // below the shore and leaves no gap.
        float d = SdBox(p, {(left + right) / 2, (top + shore) / 2 + 2}, {w / 2, (shore - top) / 2 + 2});
        if (style == 1) {  // stepped crown
          // The box is centred on the corner, so only a quarter of it cuts into the tower: a notch
          // 0.2 of the width by 0.06 of the height.
          d = std::max(d, -SdBox(p, {left, top}, {w * 0.2f, h * 0.06f}));
          d = std::max(d, -SdBox(p, {right, top}, {w * 0.2f, h * 0.06f}));
        } else if (style == 2) {  // spire
          d = std::min(
              d,
              SdPolygon(p, {{left + w * 0.3f, top}, {right - w * 0.3f, top}, {(left + right) / 2, top - h * 0.18f}}));
        } else if (style == 3) {  // antenna
          d = std::min(d, SdSegment(p, {(left + right) / 2, top}, {(left + right) / 2, top - h * 0.15f}, W * 0.0012f));
        }
        return d;
      };
      auto paint = [=](Vec2 p) {
        float fx = (p.x - left) / cellW, fy = (p.y - top) / cellH;
        int cx = static_cast<int>(std::floor(fx)), cy = static_cast<int>(std::floor(fy));
        float ux = fx - cx, uy = fy - cy;
        // The facade catches a little of the sky on its left edge.
        Rgb col = wall * (1.0f + 0.25f * Smooth(left + w * 0.25f, left, p.x));
        // Windows fill only the middle of each grid cell, and a margin of half a cell keeps them
        // off the roof line and the side edges.
        if (p.y > top + cellH * 0.5f && p.x > left + cellW * 0.5f && p.x < right - cellW * 0.5f && ux > 0.25f &&
            ux < 0.8f && uy > 0.2f && uy < 0.75f) {
          // The state comes from the cell's numbers and not from rng, because paint works on
          // single points: each pixel of a window has to reach the same answer.
          float hash = HashFloat(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), id);
          bool lit = hash < litShare;
          if (rank == 0)
            col = lit ? Mix(wall, lamp, 0.35f) : wall * 0.9f;
          else
            col = lit ? lamp * (0.8f + 0.25f * HashFloat(cx, cy, id + 1)) : Mix(wall, Hex(0x5A4A8A), 0.4f);
        }
        return col;
      };
      // The 0.2 of extra height must cover the tallest top, a spire at 0.18.
      c.FillSdf(left - 2, top - h * 0.2f, right + 2, shore + 4, sdf, paint);
      // A red beacon on the tallest ones.
      if (rank == 1 && h > 0.4f * H) {
        // These factors must match those of the spire and antenna shapes, or the beacon leaves the
        // tip: a spire on a tower 100 high puts it 18 above the roof.
        Vec2 b{(left + right) / 2, top - (style >= 2 ? h * (style == 2 ? 0.18f : 0.15f) : 0)};
        c.FillSdf(
            b.x - 8, b.y - 8, b.x + 8, b.y + 8, [=](Vec2 p) { return SdCircle(p, b, W * 0.0025f); }, Hex(0xFF3A2A));
      }
      // Far towers touch or overlap into a solid band, while front ones leave gaps that show it.
      // The overlap is at most 0.01 of the width and the narrowest tower 0.02, so x still advances
      // and the loop ends.
      x = right + W * (rank == 0 ? rng.Range(-0.01f, 0.0f) : rng.Range(0.002f, 0.012f));
    }
  }
  // The quay.
  c.FillSdf(
      0, shore - 2, W, shore + H * 0.012f,
      [=](Vec2 p) {
        return SdBox(p, {W / 2, shore + H * 0.004f}, {W, H * 0.006f});
      },
      [=](Vec2 p) {
        // The remainder repeats along the quay, placing a lamp 0.004 of the width wide at each
        // 0.03.
        bool lamp = std::fmod(p.x, W * 0.03f) < W * 0.004f && p.y < shore + H * 0.002f;
        return lamp ? Hex(0xFFE0A0) : Hex(0x1A1428);
      });
  // The harbour mirrors everything above it, broken up by ripples.
  const float waterTop = shore + H * 0.01f;
  for (int yi = static_cast<int>(waterTop); yi < c.Height(); ++yi) {
    float y = yi + 0.5f;
    float depth = (y - waterTop) / (H - waterTop);
    for (int xi = 0; xi < c.Width(); ++xi) {
      float x = xi + 0.5f;
      // Subtracting 0.5 lets the wave push both ways. The vertical scale grows with depth, so
      // ripples look larger towards the viewer.
      float wave = (Fbm(x / (W * 0.08f), y / (H * (0.004f + depth * 0.01f)), 4, 95) - 0.5f);
      float sx = x + wave * W * 0.02f * (0.3f + depth);
      // Reflects the row about the waterline: 10 below it reads 10 above, before the wave shifts
      // it.
      float sy = 2 * waterTop - y - wave * H * 0.01f;
      Rgb refl = c.Sample(sx, std::max(0.5f, sy));
      // The reflection's share falls from 0.75 at the waterline to 0.4 at the bottom edge.
      Rgb water = Mix(refl * Rgb{0.7f, 0.72f, 0.85f}, Hex(0x1A1A40), 0.25f + 0.35f * depth);
      // Glints need a high wave and fade sideways from the sun, to about 0.37 at 0.05 of the
      // width.
      float sparkle = Smooth(0.18f, 0.26f, wave) * std::exp(-std::fabs(x - sun.x) / (W * 0.05f));
      water = water + Hex(0xFFD080) * (sparkle * 0.6f);
      c.At(xi, yi) = water;
    }
  }
  // Boats with their lamps on the water.
  for (int i = 0; i < 6; ++i) {
    float bx = W * (0.08f + 0.16f * i + rng.Range(-0.03f, 0.03f)), by = H * rng.Range(0.8f, 0.95f);
    float bl = W * rng.Range(0.03f, 0.05f);
    std::vector<Vec2> hull = {
        {bx - bl, by}, {bx + bl, by}, {bx + bl * 0.7f, by + bl * 0.25f}, {bx - bl * 0.8f, by + bl * 0.25f}};
    c.FillSdf(
        bx - bl - 2, by - bl, bx + bl + 2, by + bl, [=](Vec2 p) { return SdPolygon(p, hull); }, Hex(0x14101E));
    c.FillSdf(
        bx - bl, by - bl, bx + bl, by,
        [=](Vec2 p) {
          return SdBox(p, {bx - bl * 0.1f, by - bl * 0.15f}, {bl * 0.35f, bl * 0.15f});
        },
        Hex(0x2A2236));
    for (int l = 0; l < 3; ++l) {
      // Lamps sit at -0.35, -0.1 and 0.15 of bl, which keeps their centres within the cabin, whose
      // sides are at -0.45 and 0.25.
      Vec2 lp{bx - bl * 0.35f + l * bl * 0.25f, by - bl * 0.17f};
      c.FillSdf(
          lp.x - 6, lp.y - 6, lp.x + 6, lp.y + 6, [=](Vec2 p) { return SdCircle(p, lp, W * 0.0022f); }, Hex(0xFFE0A0));
    }
  }
}

}  // namespace resgen
