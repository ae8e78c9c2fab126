// A summer meadow full of flowers under a big tree.
#include "pictures/painting.h"

namespace resgen {
namespace {

// Paints a flower meadow from back to front: sky, hills, ground, blades of grass, a tree, flowers
// and butterflies. Each layer covers the one before, so the order of the blocks is the depth
// order. Flowers are first collected, then sorted by height on the canvas and handed to
// DrawFlower, which builds each from a few overlapping shapes, squashed in most kinds as if seen
// at a slant. A single seeded Rng is passed through it all, so adding or moving a draw changes
// everything that comes later.
void DrawFlower(Canvas& c, Vec2 at, float size, int kind, Rng& rng) {
  // Drawn before the switch even though the lavender does not use it. Every kind thus takes
  // exactly one number, and changing a flower's kind leaves the later ones as they were.
  float spin = rng.Range(0, 2 * kPi);
  switch (kind) {
    case 0: {  // daisy
      for (int i = 0; i < 10; ++i) {
        float a = spin + i * 2 * kPi / 10;
        Vec2 tip = at + Vec2{std::cos(a), std::sin(a) * 0.6f} * size;
        c.FillSdf(
            at.x - size - 1, at.y - size - 1, at.x + size + 1, at.y + size + 1,
            [=](Vec2 p) { return SdSegment(p, at, tip, size * 0.22f); },
            [=](Vec2 p) { return Mix(Hex(0xFFFFFF), Hex(0xD8D8E8), Clamp01((p.y - at.y) / size + 0.3f)); });
      }
      c.FillSdf(
          at.x - size, at.y - size, at.x + size, at.y + size,
          [=](Vec2 p) {
            return SdEllipse(p, at, {size * 0.32f, size * 0.24f});
          },
          Hex(0xF4C020));
      break;
    }
    case 1: {  // poppy
      for (int i = 0; i < 4; ++i) {
        float a = spin + i * kPi / 2;
        // Petal centres lie 0.45 of size out and the petals are 0.6 wide, so they reach 1.05 of
        // size sideways. The fill box is widened to 1.2 to hold them.
        Vec2 cpos = at + Vec2{std::cos(a), std::sin(a) * 0.65f} * (size * 0.45f);
        c.FillSdf(
            at.x - size * 1.2f, at.y - size, at.x + size * 1.2f, at.y + size,
            [=](Vec2 p) {
              return SdEllipse(p, cpos, {size * 0.6f, size * 0.45f});
            },
            [=](Vec2 p) { return Hex(0xE0201A) * (0.75f + 0.35f * Clamp01(Length(p - at) / size)); });
      }
      c.FillSdf(
          at.x - size, at.y - size, at.x + size, at.y + size, [=](Vec2 p) { return SdCircle(p, at, size * 0.22f); },
          Hex(0x201018));
      break;
    }
    case 2: {  // cornflower: a ragged blue rosette
      c.FillSdf(
          at.x - size, at.y - size, at.x + size, at.y + size,
          [=](Vec2 p) {
            Vec2 d = p - at;
            float a = std::atan2(d.y / 0.7f, d.x);
            // The outline swings between 0.5 and 1.0 of size, nine times round. Dividing y by 0.7
            // both here and in the angle keeps the nine points evenly spread on the flattened
            // shape.
            return Length(Vec2{d.x, d.y / 0.7f}) - size * (0.75f + 0.25f * std::cos(a * 9 + spin));
          },
          [=](Vec2 p) { return Mix(Hex(0x2A4AE0), Hex(0x6A8AFF), Clamp01(Length(p - at) / size)); });
      c.FillSdf(
          at.x - size, at.y - size, at.x + size, at.y + size, [=](Vec2 p) { return SdCircle(p, at, size * 0.2f); },
          Hex(0x3A1A6A));
      break;
    }
    case 3: {  // buttercups
      for (int i = 0; i < 5; ++i) {
        float a = spin + i * 2 * kPi / 5;
        Vec2 cpos = at + Vec2{std::cos(a), std::sin(a) * 0.7f} * (size * 0.4f);
        c.FillSdf(
            at.x - size, at.y - size, at.x + size, at.y + size, [=](Vec2 p) { return SdCircle(p, cpos, size * 0.38f); },
            [=](Vec2 p) { return Hex(0xFFD818) * (0.8f + 0.3f * Clamp01(1 - (p.y - at.y + size) / (2 * size))); });
      }
      break;
    }
    default: {  // lavender spike
      for (int i = 0; i < 6; ++i) {
        // Blossoms stack upwards from at, shrinking from 0.32 to 0.17 of size, so at is the foot
        // of the spike and the top one sits two sizes above it.
        Vec2 cpos = at + Vec2{0, -i * size * 0.4f};
        float r = size * (0.32f - i * 0.03f);
        c.FillSdf(
            cpos.x - r, cpos.y - r, cpos.x + r, cpos.y + r,
            [=](Vec2 p) {
              return SdEllipse(p, cpos, {r, r * 1.3f});
            },
            Mix(Hex(0x8A4AD0), Hex(0xB888F0), i / 6.0f));
      }
      break;
    }
  }
}

}  // namespace

void PaintMeadow(Canvas& c) {
  const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
  const float horizon = 0.34f * H;
  c.Shade([&](float x, float y, Rgb) {
    float t = y / horizon;
    Rgb sky = Ramp({{0.0f, Hex(0x3A82D8)}, {0.6f, Hex(0x86BEEE)}, {1.0f, Hex(0xD8ECF6)}}, t);
    float n = Fbm(x / (W * 0.18f), y / (H * 0.09f), 6, 601);
    float cloud = Smooth(0.45f, 0.58f, n);
    // The same noise read slightly higher up, so scales, octaves and seed must match those of n.
    // Where the cloud is thicker above, shade exceeds n and the colour turns grey, which darkens
    // the undersides: a difference of 0.05 gives 0.7 grey, none gives 0.3.
    float shade = Fbm(x / (W * 0.18f), (y - H * 0.012f) / (H * 0.09f), 6, 601);
    Rgb cloudCol = Mix(Hex(0xFFFFFF), Hex(0xA8B8D0), Clamp01((shade - n) * 8 + 0.3f));
    return Grain(Mix(sky, cloudCol, cloud), x, y, 5, 0.02f, 602);
  });
  // Distant wooded hills.
  for (int xi = 0; xi < c.Width(); ++xi) {
    float x = xi + 0.5f;
    float top = horizon - H * (0.03f + 0.05f * Fbm(x / W * 3, 0.1f, 4, 603));
    float crowns = H * 0.012f * Fbm(x / (W * 0.015f), 0.5f, 2, 604);
    top -= crowns;
    // Runs 0.03 H past the horizon so that no sky shows at the seam; the meadow then overwrites
    // the surplus.
    for (int yi = std::max(0, static_cast<int>(top)); yi < static_cast<int>(horizon + H * 0.03f); ++yi) {
      float y = yi + 0.5f;
      Rgb col = Mix(Hex(0x5A8A6A), Hex(0x3A6A4A), Fbm(x / 6, y / 6, 3, 605));
      c.Blend(xi, yi, col, Clamp01(y - top));
    }
  }
  // The meadow: a grass ground, then blades of grass.
  for (int yi = static_cast<int>(horizon); yi < c.Height(); ++yi) {
    float y = yi + 0.5f, depth = (y - horizon) / (H - horizon);
    for (int xi = 0; xi < c.Width(); ++xi) {
      float x = xi + 0.5f;
      float n = Fbm(x / (W * 0.1f), y / (H * 0.03f + depth * H * 0.1f), 4, 606);
      Rgb grass = Mix(Mix(Hex(0xA8C860), Hex(0x5AA03A), depth), Hex(0x2E7A2A), n * 0.7f * depth + 0.1f);
      c.At(xi, yi) = Grain(grass, x, y, 2 + depth * 4, 0.12f, 607);
    }
  }
  Rng rng(6060);
  for (int i = 0; i < 5000; ++i) {
    // The square root crowds blades towards the viewer: a draw of 0.25 lands at depth 0.5, so only
    // a quarter of them stand in the far half.
    float y = horizon + (H - horizon) * std::sqrt(rng.Uniform());
    float depth = (y - horizon) / (H - horizon);
    float x = rng.Range(0, W);
    float len = H * (0.005f + 0.05f * depth) * rng.Range(0.6f, 1.2f);
    Vec2 base{x, y}, tip{x + rng.Range(-0.4f, 0.4f) * len, y - len};
    float w = std::max(0.35f, W * 0.0015f * (0.5f + depth * 2));
    Rgb col = Mix(Hex(0x3A8A2A), Hex(0x9ACA50), rng.Uniform()) * (0.8f + 0.3f * depth);
    c.FillSdf(
        std::min(base.x, tip.x) - w, tip.y - w, std::max(base.x, tip.x) + w, base.y + w,
        [=](Vec2 p) { return SdSegment(p, base, tip, w * Clamp01((p.y - tip.y) / len + 0.2f)); }, col);
  }
  // A broad tree on the right, its crown reaching into the sky.
  Vec2 trunkBase{0.80f * W, 0.58f * H};
  std::vector<Vec2> trunk = {{trunkBase.x - W * 0.035f, trunkBase.y},
                             {trunkBase.x + W * 0.04f, trunkBase.y},
                             {trunkBase.x + W * 0.015f, 0.25f * H},
                             {trunkBase.x - W * 0.015f, 0.25f * H}};
  c.FillSdf(
      trunkBase.x - W * 0.06f, 0.2f * H, trunkBase.x + W * 0.06f, trunkBase.y + 2,
      [=](Vec2 p) { return SdPolygon(p, trunk); },
      [=](Vec2 p) { return Mix(Hex(0x5A3A22), Hex(0x3A2414), Fbm(p.x / 3, p.y / 30, 3, 610)); });
  for (int i = 0; i < 90; ++i) {
    // The square root spreads the clumps evenly over the crown's ellipse. A plain uniform distance
    // would bunch them in the middle.
    float a = rng.Range(0, 2 * kPi), d = std::sqrt(rng.Uniform());
    Vec2 cpos{trunkBase.x + std::cos(a) * d * W * 0.2f, 0.2f * H + std::sin(a) * d * H * 0.15f};
    float r = W * rng.Range(0.035f, 0.06f);
    // 0 at the top of the crown and about 0.86 at its lowest clump centres, so leaves go from
    // light to dark downwards.
    float lift = (cpos.y - 0.05f * H) / (0.35f * H);
    Rgb leaf = Mix(Hex(0x5AAA3A), Hex(0x1E5A22), Clamp01(lift * 0.8f + rng.Range(-0.2f, 0.2f)));
    c.FillSdf(
        cpos.x - r, cpos.y - r, cpos.x + r, cpos.y + r,
        [=](Vec2 p) { return SdCircle(p, cpos, r * (0.85f + 0.15f * Noise(p.x / 3, p.y / 3, 611))); },
        [=](Vec2 p) {
          return leaf * (0.85f + 0.3f * Fbm(p.x / 4, p.y / 4, 2, 612)) * (1.1f - 0.3f * (p.y - cpos.y + r) / (2 * r));
        });
  }
  // Flowers, back to front, in drifts of one kind.
  struct F {
    Vec2 at;
    float size;
    int kind;
  };
  std::vector<F> flowers;
  for (int i = 0; i < 1700; ++i) {
    // The power below 1 leans towards the front: a draw of 0.5 gives 0.62, so about half the
    // flowers stand in the nearest 38 percent of the meadow.
    float y = horizon + (H - horizon) * (0.02f + 0.98f * std::pow(rng.Uniform(), 0.7f));
    float depth = (y - horizon) / (H - horizon);
    float x = rng.Range(-0.02f, 1.02f) * W;
    float drift = Fbm(x / (W * 0.35f), y / (H * 0.2f), 3, 620);
    // Slow noise cut into bands, so neighbours mostly share a kind: 0.45 gives kind 3 and 0.5
    // gives kind 0. The next line picks a quarter of them afresh to break up the drifts.
    int kind = drift < 0.4f ? 1 : drift < 0.48f ? 3 : drift < 0.56f ? 0 : drift < 0.64f ? 2 : 4;
    if (rng.Uniform() < 0.25f) kind = rng.Int(0, 4);
    // Growing with depth squared, the size factor is about 0.013 W halfway down and 0.039 W in
    // front. The extra 0.8 pixel keeps the farthest flowers from vanishing.
    flowers.push_back({{x, y}, W * (0.004f + 0.035f * depth * depth) * rng.Range(0.7f, 1.2f) + 0.8f, kind});
  }
  // Nearer flowers must cover those behind. DrawFlower takes its spin from the same rng, so this
  // order also decides which flower gets which spin.
  std::sort(flowers.begin(), flowers.end(), [](const F& a, const F& b) { return a.at.y < b.at.y; });
  for (const F& f : flowers) DrawFlower(c, f.at, f.size, f.kind, rng);
  // Butterflies.
  for (int i = 0; i < 6; ++i) {
    Vec2 at{W * rng.Range(0.05f, 0.95f), H * rng.Range(0.25f, 0.8f)};
    float s = W * rng.Range(0.02f, 0.03f);
    Rgb wing = i % 2 ? Hex(0xFF9A20) : Hex(0x3AB8F0);
    for (float side : {-1.0f, 1.0f}) {
      Vec2 up = at + Vec2{side * s * 0.6f, -s * 0.35f}, low = at + Vec2{side * s * 0.45f, s * 0.45f};
      c.FillSdf(
          at.x - 2 * s, at.y - 2 * s, at.x + 2 * s, at.y + 2 * s,
          [=](Vec2 p) {
            return std::min(SdEllipse(p, up, {s * 0.6f, s * 0.45f}), SdEllipse(p, low, {s * 0.4f, s * 0.32f}));
          },
          [=](Vec2 p) {
            return Length(p - up) < s * 0.18f ? Hex(0xFFFFFF) : wing * (1.1f - 0.4f * Clamp01(Length(p - at) / s));
          });
    }
    c.FillSdf(
        at.x - s, at.y - s, at.x + s, at.y + s,
        [=](Vec2 p) {
          return SdSegment(p, at + Vec2{0, -s * 0.5f}, at + Vec2{0, s * 0.5f}, s * 0.1f);
        },
        Hex(0x201810));
  }
}

}  // namespace resgen
