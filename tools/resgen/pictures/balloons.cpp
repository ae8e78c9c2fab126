// Hot-air balloons over a patchwork valley.
#include "pictures/painting.h"

namespace resgen {
namespace {

// Paints envelope, ropes and basket in proportion to r. centre is the middle of the round upper
// part, not of the whole balloon: the basket's bottom hangs 1.77 r below it.
void DrawBalloon(Canvas& c, Vec2 centre, float r, Rgb a, Rgb b, Rgb band, int gores) {
  // The taper's upper corners lie just inside the circle, so the two shapes overlap and SmoothMin
  // can join them without a visible shoulder.
  std::vector<Vec2> taper = {centre + Vec2{-0.93f * r, 0.15f * r}, centre + Vec2{0.93f * r, 0.15f * r},
                             centre + Vec2{0.30f * r, 1.22f * r}, centre + Vec2{-0.30f * r, 1.22f * r}};
  auto envelope = [=](Vec2 p) { return SmoothMin(SdCircle(p, centre, r), SdPolygon(p, taper), 0.25f * r); };
  auto paint = [=](Vec2 p) {
    Vec2 q = (p - centre) * (1 / r);
    // Half the envelope's width at this height, in units of r: the circle's down to 0.15, then a
    // straight line following the taper. Both give about 0.99 at the join, and the line reaches
    // about 0.31 at 1.22, close to the taper's 0.30. The floor of 0.02 keeps the root, and so the
    // divisor below, above zero at the crown.
    float hw = q.y < 0.15f ? std::sqrt(std::max(0.02f, 1 - q.y * q.y)) : 0.99f - (q.y - 0.15f) * 0.64f;
    // Staying short of 1 keeps asin in its domain and the gore number between 0 and gores - 1.
    float u = std::clamp(q.x / hw, -0.999f, 0.999f);
    float angle = std::asin(u);
    // Dividing by angle instead of by width makes the stripes narrow towards the sides, as on a
    // round body. With 8 gores, u = 0 falls in gore 4 and takes colour a, while u = 0.5 is 30
    // degrees round, in gore 5, and takes b.
    int gore = static_cast<int>(std::floor((angle / kPi + 0.5f) * gores));
    Rgb col = gore % 2 == 0 ? a : b;
    // The later tests win: the band covers the gores from 0.53 to 0.71, and the brown skirt covers
    // everything below 1.05.
    if (std::fabs(q.y - 0.62f) < 0.09f) col = band;
    if (q.y > 1.05f) col = Hex(0x5A3A28);
    float nz = std::sqrt(1 - u * u);
    // nz is how far the surface faces the viewer. Subtracting u and q.y puts the light at the
    // upper left, and the rim term darkens the outer quarter of each side.
    float light = 0.50f + 0.55f * (nz * 0.75f - u * 0.30f - q.y * 0.18f);
    float rim = Smooth(0.75f, 1.0f, std::fabs(u)) * 0.25f;
    Rgb out = col * std::clamp(light - rim, 0.35f, 1.15f);
    // A soft specular glint on the upper left.
    float glint = std::exp(-(std::pow(q.x + 0.38f, 2.0f) + std::pow(q.y + 0.45f, 2.0f)) / 0.03f);
    return Mix(out, Rgb{1, 1, 0.95f}, glint * 0.45f);
  };
  c.FillSdf(centre.x - r - 2, centre.y - r - 2, centre.x + r + 2, centre.y + 1.3f * r, envelope, paint);
  // Ropes and the wicker basket.
  float rope = std::max(0.35f, r * 0.025f);
  Vec2 basket = centre + Vec2{0, 1.62f * r};
  Vec2 bh{0.2f * r, 0.15f * r};
  for (float s : {-1.0f, 1.0f}) {
    // Each rope runs inwards from 0.27 r at the envelope's mouth to 0.18 r at the basket's top.
    // The left one therefore leans right and the right one left, which is why the fill box sorts
    // the two x values.
    Vec2 from = centre + Vec2{s * 0.27f * r, 1.2f * r}, to = basket + Vec2{s * bh.x * 0.9f, -bh.y};
    c.FillSdf(
        std::min(from.x, to.x) - 1, from.y - 1, std::max(from.x, to.x) + 1, to.y + 1,
        [=](Vec2 p) { return SdSegment(p, from, to, rope); }, Hex(0x3A2A1A), 0.8f);
  }
  c.FillSdf(
      basket.x - bh.x - 1, basket.y - bh.y - 1, basket.x + bh.x + 1, basket.y + bh.y + 1,
      [=](Vec2 p) { return SdBox(p, basket, bh, 0.04f * r); },
      [=](Vec2 p) {
        // The divisor never drops below one pixel, so the weave does not become finer than that on
        // small balloons.
        float weave = 0.85f + 0.15f * std::sin((p.x - basket.x) / std::max(1.0f, r * 0.05f));
        return Hex(0x9A6A36) * (weave * (1.05f - 0.35f * (p.y - basket.y + bh.y) / (2 * bh.y)));
      });
}

}  // namespace

// Works from back to front, since later paint covers earlier: sky, hills, village, balloons. Sizes
// are mostly fractions of W and H, so the scene scales with the canvas.
void PaintBalloons(Canvas& c) {
  const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
  const float horizon = 0.60f * H;
  c.Shade([&](float x, float y, Rgb) {
    float t = y / horizon;
    Rgb sky = Ramp({{0.0f, Hex(0x2E6CCB)}, {0.45f, Hex(0x79B0EA)}, {0.85f, Hex(0xD9E4EE)}, {1.0f, Hex(0xFBDDB0)}}, t);
    // Fair-weather clouds, flattened and lit from above.
    float n = Fbm(x / (W * 0.22f), y / (H * 0.07f), 5, 11);
    // Noise under 0.52 is clear sky and over 0.72 full cloud. Towards the horizon the clouds fade
    // to 40 per cent.
    float cloud = Smooth(0.52f, 0.72f, n) * (1.0f - 0.6f * Smooth(0.7f, 1.0f, t));
    float shade = Fbm(x / (W * 0.1f), (y + H * 0.01f) / (H * 0.05f), 3, 12);
    Rgb cloudCol = Mix(Hex(0xFFFFFF), Hex(0xB8C6DC), Smooth(0.45f, 0.7f, shade) * 0.8f);
    return Grain(Mix(sky, cloudCol, cloud), x, y, W * 0.02f, 0.03f, 13);
  });
  // Three rows of hills, hazy far away and patched with fields near by.
  struct Layer {
    // base and amp are fractions of the height. Noise from 0 to 1 moves a ridge by half of amp
    // either way, so the first layer's lies between 0.49 and 0.65 of H.
    float base, amp, freq;
    Rgb tint;
    uint32_t seed;
  };
  const Layer layers[] = {{0.57f, 0.16f, 3.0f, Hex(0x6E9878), 21},
                          {0.66f, 0.10f, 2.6f, Hex(0x6E9E5A), 22},
                          {0.76f, 0.09f, 3.2f, Hex(0x4E8E3E), 23}};
  for (int li = 0; li < 3; ++li) {
    const Layer& L = layers[li];
    // The trees call this again with their own x, so they stand on the same line as the hill
    // painted here.
    auto ridge = [&](float x) { return H * (L.base + L.amp * (Fbm(x / W * L.freq, 0.5f, 4, L.seed) - 0.5f)); };
    for (int xi = 0; xi < c.Width(); ++xi) {
      float x = xi + 0.5f, top = ridge(x);
      // Starts a row early so that the partly covered edge row is not missed. With top at 100.3,
      // row 99 gets no cover and is skipped, row 100 gets 0.7 and the rows below are full.
      for (int yi = std::max(0, static_cast<int>(top) - 1); yi < c.Height(); ++yi) {
        float y = yi + 0.5f;
        float cover = Clamp01(y - top + 0.5f);
        if (cover <= 0) continue;
        Rgb col = L.tint;
        {
          // Fields: Voronoi patches squashed by perspective, with hedges between.
          float depth = (y - top) / H;
          // Dividing by a length that grows with depth makes the fields flat near the ridge and
          // taller towards the viewer. The offset and the seed differ by layer, so the hills do
          // not repeat one pattern.
          Cell cell = Voronoi(x / (W * 0.09f), (y - top) / (H * (0.025f + depth * 0.25f)) + li * 7, 30 + li);
          static const uint32_t kFields[] = {0x8DBE4A, 0xC9C25A, 0x5FA23E, 0xA7C95A, 0xD8B85A, 0x74B04C};
          col = Hex(kFields[cell.id % 6]);
          // Adding the cell's id shifts the phase, so the furrows do not run unbroken from one
          // field into the next.
          float stripes = 0.92f + 0.08f * std::sin((x * 0.8f + y * 1.7f) / std::max(1.0f, W * 0.006f) + cell.id);
          col = col * stripes;
          // The two nearest centres are almost equally far away only along a border between cells,
          // which is where the hedge belongs.
          if (cell.d2 - cell.d1 < 0.08f) col = Hex(0x2F6A2A);
          col = Mix(col, L.tint, li == 0 ? 0.55f : 0.25f);
        }
        // The light falls off over the first fifth of H below the ridge, from 1.15 to 0.85 on the
        // nearer hills but only from 0.94 on the farthest.
        col = col * (0.85f + 0.3f * Clamp01(1 - (y - top) / (H * 0.2f)) * (li == 0 ? 0.3f : 1.0f));
        col = Mix(col, Hex(0xB8CCD0), li == 0 ? 0.25f : 0.0f);
        c.Blend(xi, yi, Grain(col, x, y, W * 0.01f, 0.05f, 40 + li), cover);
      }
    }
    // Trees along the ridge and in the fields of the nearer layers.
    Rng rng(500 + li);
    int trees = li == 0 ? 40 : 70;
    for (int i = 0; i < trees; ++i) {
      float x = rng.Range(0, W);
      float y = ridge(x) + rng.Range(0.0f, li == 0 ? 0.01f : 0.12f) * H;
      // Before the random factor the radius is 0.006, 0.014 and 0.020 of W from the far layer to
      // the near one. The generator's calls form one sequence, so adding or moving one changes all
      // later trees in the layer.
      float r = W * (li == 0 ? 0.006f : 0.008f + 0.006f * li) * rng.Range(0.7f, 1.3f);
      Rgb leaf = Mix(Hex(0x2E5E24), Hex(0x4A7E2E), rng.Uniform());
      c.FillSdf(
          x - r, y - 2 * r, x + r, y + r,
          [=](Vec2 p) {
            return SdCircle(p, {x, y - r}, r);
          },
          [=](Vec2 p) { return leaf * (1.15f - 0.5f * (p.y - (y - 2 * r)) / (2 * r)); });
    }
  }
  // A village on the nearest hill.
  Rng houses(77);
  for (int i = 0; i < 9; ++i) {
    // The houses step 0.09 of W from 0.12 to 0.84. With at most 0.02 of shift each, neighbouring
    // centres stay at least 0.05 apart.
    float x = W * (0.12f + 0.09f * i + houses.Range(-0.02f, 0.02f));
    float y = H * (0.84f + houses.Range(0.0f, 0.1f));
    float s = W * houses.Range(0.018f, 0.026f);
    Rgb wall = Mix(Hex(0xF4EAD8), Hex(0xE8D2B0), houses.Uniform());
    c.FillSdf(
        x - s, y - s, x + s, y + s,
        [=](Vec2 p) {
          return SdBox(p, {x, y}, {s, s * 0.7f});
        },
        wall);
    // The eaves sit at 0.6 s above the centre while the wall reaches 0.7 s, so the roof overlaps
    // the wall and leaves no gap.
    std::vector<Vec2> roof = {{x - s * 1.25f, y - s * 0.6f}, {x + s * 1.25f, y - s * 0.6f}, {x, y - s * 1.6f}};
    c.FillSdf(
        x - 2 * s, y - 2 * s, x + 2 * s, y, [=](Vec2 p) { return SdPolygon(p, roof); },
        Mix(Hex(0xB8402A), Hex(0x8A3A2A), houses.Uniform()));
    c.FillSdf(
        x - s, y - s, x + s, y + s,
        [=](Vec2 p) {
          return SdBox(p, {x + s * 0.3f, y + s * 0.2f}, {s * 0.22f, s * 0.3f});
        },
        Hex(0x5A3A24));
  }
  // The balloons, far (small) ones first, spread so every part of the sky has one.
  struct B {
    // x is a fraction of the width and y of the height, while r is a fraction of the width that is
    // enlarged when drawn.
    float x, y, r;
    uint32_t a, b, band;
    int gores;
  };
  const B balloons[] = {
      {0.88f, 0.30f, 0.035f, 0x3A7ADC, 0xF2F2F2, 0xE0B030, 8},
      {0.40f, 0.40f, 0.040f, 0x44B04A, 0xF4E04A, 0x2A4A9A, 8},
      {0.10f, 0.47f, 0.045f, 0xE86A2A, 0xF8D04A, 0x9A2A4A, 8},
      {0.66f, 0.47f, 0.05f, 0x8A4AC8, 0xF27AB0, 0xF8E060, 10},
      {0.92f, 0.08f, 0.06f, 0x2AA6A0, 0xF6F0D8, 0xE0502A, 10},
      {0.56f, 0.10f, 0.075f, 0xF2C230, 0xE0402A, 0x2A5AC0, 12},
      {0.14f, 0.12f, 0.10f, 0xD8283A, 0xF6F2EA, 0x1E5AB8, 12},
      {0.80f, 0.28f, 0.085f, 0x2A58C8, 0xF4C83A, 0xD8283A, 12},
      {0.34f, 0.28f, 0.115f, 0xF08A24, 0x8A2AA0, 0xF4E8C8, 14},
  };
  // The radius is scaled by 1.25 here, so an r of 0.10 on a canvas 800 wide gives 100 pixels.
  // Array order decides which balloon overlaps another.
  for (const B& b : balloons)
    DrawBalloon(c, {b.x * W, b.y * H}, b.r * W * 1.25f, Hex(b.a), Hex(b.b), Hex(b.band), b.gores);
}

}  // namespace resgen
