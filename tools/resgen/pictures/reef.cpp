// A coral reef with fish.
#include "pictures/painting.h"

namespace resgen {
namespace {

// Paints an underwater scene back to front on one canvas, each layer covering part of what lies
// behind it: water, distant reef, sand, kelp, corals, anemones, fish, then bubbles. Branching
// corals take two steps: Branch grows a tree recursively into a flat list of segments, and
// DrawBranches then fills them in list order. Fish are described in a frame of their own and
// mirrored to face either way. One random generator is handed by reference through the whole
// scene, so the order of drawing also decides the layout.
struct Segment {
  Vec2 a, b;
  float width;
  int depth;
};

void Branch(std::vector<Segment>& out, Rng& rng, Vec2 from, float angle, float length, float width, int depth,
            float spread) {
  // Canvas y grows downward, so the cosine is negated and angle 0 points straight up: length 10 at
  // angle 0 moves by (0, -10).
  Vec2 to = from + Vec2{std::sin(angle), -std::cos(angle)} * length;
  // Stored before the recursion, so a parent precedes its children in the list and twigs are
  // painted over the limb they grow from.
  out.push_back({from, to, width, depth});
  if (depth == 0) return;
  int children = rng.Uniform() < 0.35f ? 3 : 2;
  for (int i = 0; i < children; ++i) {
    // Centres the children on the parent's direction: two sit at -0.5 and +0.5 of spread, three at
    // -1, 0 and +1. With spread 0.7, two children start at -0.35 and +0.35 radians before the
    // jitter.
    float a = angle + spread * (i - (children - 1) * 0.5f) + rng.Range(-0.25f, 0.25f);
    // The cost grows steeply with depth: starting at 4 gives 31 to 121 segments, starting at 6
    // gives 127 to 1093.
    Branch(out, rng, to, a, length * rng.Range(0.62f, 0.8f), width * 0.75f, depth - 1, spread);
  }
}

void DrawBranches(Canvas& c, const std::vector<Segment>& segs, Rgb base, Rgb tip, int maxDepth) {
  for (const Segment& s : segs) {
    // Depth counts down towards the tips, so t is 0 at the root and 1 at the last twigs. maxDepth
    // must be nonzero and equal to the depth Branch started with; a tree of depth 6 drawn with 4
    // would begin at t = -0.5.
    float t = 1.0f - static_cast<float>(s.depth) / maxDepth;
    Rgb col = Mix(base, tip, t);
    float w = s.width;
    c.FillSdf(
        std::min(s.a.x, s.b.x) - w, std::min(s.a.y, s.b.y) - w, std::max(s.a.x, s.b.x) + w, std::max(s.a.y, s.b.y) + w,
        [=](Vec2 p) { return SdSegment(p, s.a, s.b, w); },
        [=](Vec2 p) {
          // Lit from above: the upper side of each branch is brighter.
          Vec2 d = s.b - s.a;
          // The floor avoids dividing by zero when a segment has no length.
          float len = std::max(0.001f, Length(d));
          float side = ((p.x - s.a.x) * d.y - (p.y - s.a.y) * d.x) / len / w;
          return col * (0.8f + 0.25f * side + 0.1f * std::sin(p.x * 0.9f + p.y * 0.7f));
        });
  }
}

void DrawFish(Canvas& c, Vec2 at, float len, bool facingLeft, int species, Rng& rng) {
  float dir = facingLeft ? -1.0f : 1.0f;
  Vec2 radii{len * 0.5f, len * (species == 3 ? 0.42f : 0.24f)};
  // Moves a canvas point into the fish's frame, where the nose is at positive x. For a fish facing
  // left, a point 10 to the left of centre becomes x = +10, so shape and markings flip together.
  auto local = [=](Vec2 p) { return Vec2{(p.x - at.x) * dir, p.y - at.y}; };
  // The tail's front point lies inside the body, which ends at -0.5 of the length, so the two join
  // without a gap.
  std::vector<Vec2> tail = {{-0.38f * len, 0}, {-0.72f * len, -0.22f * len}, {-0.68f * len, 0.22f * len}};
  if (species == 3) tail = {{-0.3f * len, 0}, {-0.6f * len, -0.3f * len}, {-0.6f * len, 0.3f * len}};
  Rgb bodyA, bodyB, finCol;
  switch (species) {
    case 0:
      bodyA = Hex(0xFF7A1A);
      bodyB = Hex(0xFFFFFF);
      finCol = Hex(0xFF8A2A);
      break;  // clown
    case 1:
      bodyA = Hex(0x1E5AE0);
      bodyB = Hex(0x0A1A40);
      finCol = Hex(0xFFD21E);
      break;  // blue tang
    case 2:
      bodyA = Hex(0xFFE03A);
      bodyB = Hex(0xF0B020);
      finCol = Hex(0xFFE86A);
      break;  // yellow tang
    default:
      bodyA = Hex(0xF0F0F0);
      bodyB = Hex(0x202020);
      finCol = Hex(0xF4D040);
      break;  // angelfish
  }
  // Drawn for each species although only the striped default uses it, so the number of random
  // draws in here doesn't depend on the species.
  float wobble = rng.Range(-0.04f, 0.04f);
  auto sd = [=](Vec2 p) {
    Vec2 q = local(p);
    float body = SdEllipse(q, {0, 0}, radii);
    float t = SdPolygon(q, tail);
    float fin =
        species == 3
            ? SdPolygon(q, {{-0.1f * len, -0.3f * len}, {0.1f * len, -0.3f * len}, {-0.35f * len, -0.62f * len}})
            : SdPolygon(q, {{-0.15f * len, -0.18f * len}, {0.15f * len, -0.2f * len}, {-0.22f * len, -0.36f * len}});
    if (species == 3)
      fin = std::min(fin,
                     SdPolygon(q, {{-0.1f * len, 0.3f * len}, {0.1f * len, 0.3f * len}, {-0.35f * len, 0.62f * len}}));
    // The minimum of the distances is the union of body, tail and fins.
    return std::min(body, std::min(t, fin));
  };
  auto paint = [=](Vec2 p) {
    Vec2 q = local(p);
    float u = q.x / len, v = q.y / radii.y;
    Rgb col = bodyA;
    // Measures the body again to tell it from fins and tail; points up to 0.5 outside it still
    // take the body's markings.
    if (SdEllipse(q, {0, 0}, radii) > 0.5f) {
      col = species == 1 && u < -0.35f ? Hex(0xFFD21E) : finCol;
    } else if (species == 0) {
      float band = std::fabs(std::fabs(u - 0.12f) - 0.0f);
      // Leaves the distance to the nearest of four stripe centres: 0.12, 0.22, -0.08 and -0.32.
      // Under 0.045 is white, and the next 0.02 is a dark rim.
      for (float b : {0.22f, -0.08f, -0.32f}) band = std::min(band, std::fabs(u - b));
      if (band < 0.045f)
        col = bodyB;
      else if (band < 0.065f)
        col = Hex(0x1A1A1A);
    } else if (species == 1) {
      if (std::fabs(v + 0.1f - 0.25f * std::sin(u * 6)) < 0.22f && u < 0.25f) col = bodyB;
    } else if (species == 2) {
      col = Mix(bodyA, bodyB, Clamp01(v * 0.5f + 0.5f));
    } else {
      // floor keeps the stripes alternating when wobble pushes the tail end below zero: u = -0.5
      // with wobble -0.04 gives -0.28, hence stripe -1, where a bare cast would give 0 and widen
      // that stripe.
      int stripe = static_cast<int>(std::floor((u + 0.5f + wobble) * 7));
      col = stripe % 2 ? bodyA : bodyB;
    }
    float shade = 1.05f - 0.35f * Clamp01(v * 0.5f + 0.5f);
    Rgb out = col * shade;
    // The eye: white ring, black pupil.
    float eye = Length(q - Vec2{0.3f * len, -0.05f * len});
    // Replaces the shaded colour, so the eye keeps its contrast whatever the species.
    if (eye < 0.06f * len) out = eye < 0.035f * len ? Hex(0x101010) : Hex(0xFFFFFF);
    return out;
  };
  // Must cover the farthest parts in both facings: tail tips reach 0.72 of the length and the tall
  // fins 0.62.
  float ext = len * 0.8f;
  c.FillSdf(at.x - ext, at.y - ext, at.x + ext, at.y + ext, sd, paint);
}

}  // namespace

void PaintReef(Canvas& c) {
  const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
  const float floorY = 0.80f * H;
  c.Shade([&](float x, float y, Rgb) {
    float t = y / H;
    Rgb water = Ramp({{0.0f, Hex(0x7FE0E8)}, {0.25f, Hex(0x2AB0D0)}, {0.6f, Hex(0x1670B0)}, {1.0f, Hex(0x0C3C80)}}, t);
    // Shafts of light slanting down from the surface.
    float along = x + (y - 0.0f) * 0.35f;
    // The noise changes only with the slanted coordinate, so brightness is constant along each
    // shaft. Cubing keeps just the peaks: 0.5 drops to 0.275 after scaling, while 0.8 stays near
    // 1.13.
    float shaft = std::pow(Fbm(along / (W * 0.06f), 0.3f, 3, 61), 3.0f) * 2.2f * (1.0f - t);
    // Caustic net near the surface.
    Cell cell = Voronoi(x / (W * 0.035f) + Fbm(x / W * 6, y / H * 6, 2, 62) * 1.5f, y / (W * 0.025f), 63);
    float caustic = Smooth(0.12f, 0.0f, cell.d2 - cell.d1) * Smooth(0.35f, 0.0f, t);
    Rgb out = water + Rgb{0.75f, 0.95f, 1.0f} * (shaft * 0.35f + caustic * 0.18f);
    return Grain(out, x, y, W * 0.01f, 0.03f, 64);
  });
  // Distant reef, blue with depth.
  for (int xi = 0; xi < c.Width(); ++xi) {
    float x = xi + 0.5f;
    float top = H * (0.62f + 0.08f * Fbm(x / W * 5, 0.2f, 4, 70));
    for (int yi = static_cast<int>(top); yi < c.Height(); ++yi) {
      float y = yi + 0.5f;
      float n = Fbm(x / (W * 0.03f), y / (W * 0.03f), 3, 71);
      // The distance below the edge serves as coverage and softens the outline: with top = 100.7,
      // row 100 gets 0, row 101 gets 0.8 and row 102 gets 1. The factor 0.85 lets some water show
      // through.
      c.Blend(xi, yi, Mix(Hex(0x1A5A8A), Hex(0x2A7A9A), n), Clamp01(y - top) * 0.85f);
    }
  }
  // Sand with ripples.
  for (int xi = 0; xi < c.Width(); ++xi) {
    float x = xi + 0.5f;
    float top = floorY + H * 0.03f * (Fbm(x / W * 3, 0.8f, 3, 72) - 0.5f);
    for (int yi = static_cast<int>(top); yi < c.Height(); ++yi) {
      float y = yi + 0.5f;
      // The inner sine bends the rows and the noise shifts their phase, so the ripples don't run
      // as straight lines.
      float ripple = std::sin((y + 6 * std::sin(x / (W * 0.05f))) / (H * 0.006f) + Fbm(x / 30, y / 30, 2, 73) * 4);
      Rgb sand = Mix(Hex(0xE8D49A), Hex(0xC8AE72), 0.5f + 0.3f * ripple);
      sand = Mix(sand, Hex(0x8AA8B0), Smooth(floorY + H * 0.05f, floorY - H * 0.02f, y) * 0.4f);
      c.Blend(xi, yi, Grain(sand, x, y, 4, 0.08f, 74), Clamp01(y - top));
    }
  }
  // The fixed seed repeats the same layout on each run. Adding, removing or reordering a draw
  // moves everything placed after it.
  Rng rng(9001);
  // Kelp along the sides reaches high into the water.
  for (int k = 0; k < 14; ++k) {
    float x0 = k < 7 ? rng.Range(0.0f, 0.22f) * W : rng.Range(0.78f, 1.0f) * W;
    float height = rng.Range(0.35f, 0.7f) * H;
    float phase = rng.Range(0, 6.28f), w = W * rng.Range(0.008f, 0.014f);
    Rgb col = Mix(Hex(0x4A7A2A), Hex(0x7A9A3A), rng.Uniform());
    Vec2 prev{x0, H};
    for (int s = 1; s <= 24; ++s) {
      float t = s / 24.0f;
      // Sway is scaled by t, so the root stays fixed and the top swings furthest, up to 0.03 of
      // the width.
      Vec2 p{x0 + std::sin(phase + t * 5) * W * 0.03f * t, H - height * t};
      float ww = w * (1.2f - 0.6f * t);
      c.FillSdf(
          std::min(prev.x, p.x) - ww * 3, p.y - ww, std::max(prev.x, p.x) + ww * 3, prev.y + ww,
          [=](Vec2 q) { return SdSegment(q, prev, p, ww); }, col * (0.8f + 0.3f * t));
      if (s % 3 == 0) {
        // Leaves alternate: step 3 goes right, step 6 left, and so on.
        float side = (s / 3) % 2 ? 1.0f : -1.0f;
        Vec2 leafEnd = p + Vec2{side * W * 0.035f, -H * 0.01f};
        c.FillSdf(
            std::min(p.x, leafEnd.x) - ww * 2, leafEnd.y - ww * 2, std::max(p.x, leafEnd.x) + ww * 2, p.y + ww * 2,
            [=](Vec2 q) { return SdSegment(q, p, leafEnd, ww * 0.9f); }, col * 1.1f);
      }
      prev = p;
    }
  }
  // Coral heads across the floor: brain corals, branching corals and fans.
  for (int i = 0; i < 7; ++i) {
    // The jitter of 0.03 is under half the 0.145 spacing, so the heads can't swap places or bunch
    // up.
    float x = W * (0.07f + i * 0.145f + rng.Range(-0.03f, 0.03f));
    float y = floorY + H * rng.Range(0.02f, 0.12f);
    float r = W * rng.Range(0.06f, 0.1f);
    Rgb a = Hsv(rng.Range(0.02f, 0.14f), 0.55f, 0.95f), b = a * 0.6f;
    c.FillSdf(
        x - r, y - r, x + r, y + 2,
        [=](Vec2 p) {
          // Taking the maximum with p.y - y cuts the ellipse off below its centre, leaving a dome
          // with a flat base.
          return std::max(SdEllipse(p, {x, y}, {r, r * 0.75f}), p.y - y);
        },
        [=](Vec2 p) {
          // Passing smooth noise through a fast sine turns its contours into winding ridges; the
          // seed 80 + i gives each head its own pattern.
          float m = std::sin(Fbm(p.x / (r * 0.2f), p.y / (r * 0.2f), 3, 80 + i) * 25);
          float lit = 1.1f - 0.5f * (p.y - (y - r * 0.75f)) / (r * 0.75f);
          return Mix(a, b, 0.5f + 0.5f * m) * lit;
        });
  }
  for (int i = 0; i < 9; ++i) {
    std::vector<Segment> segs;
    Vec2 root{W * (0.04f + i * 0.115f + rng.Range(-0.03f, 0.03f)), floorY + H * rng.Range(0.0f, 0.15f)};
    bool fan = i % 3 == 1;
    float len = H * (fan ? 0.07f : 0.06f) * rng.Range(0.8f, 1.3f);
    Branch(segs, rng, root, rng.Range(-0.2f, 0.2f), len, W * (fan ? 0.006f : 0.012f), fan ? 6 : 4, fan ? 0.45f : 0.7f);
    static const uint32_t kBase[] = {0xC83A6A, 0x8A3AB0, 0xE0603A, 0xD04A8A, 0x6A3AC0, 0xF0803A};
    static const uint32_t kTip[] = {0xFFA8C8, 0xD8A0FF, 0xFFC070, 0xFFB0E0, 0xB8A8FF, 0xFFE0A0};
    // The last argument must repeat the starting depth passed to Branch above.
    DrawBranches(c, segs, Hex(kBase[i % 6]), Hex(kTip[i % 6]), fan ? 6 : 4);
  }
  // Anemones between the corals.
  for (int i = 0; i < 6; ++i) {
    Vec2 base{W * rng.Range(0.05f, 0.95f), floorY + H * rng.Range(0.06f, 0.18f)};
    float r = W * rng.Range(0.03f, 0.05f);
    for (int t = 0; t < 22; ++t) {
      // Dividing by 21, one less than the count, makes the fan run the full way from -1.3 to 1.3
      // radians before jitter.
      float a = -1.3f + 2.6f * t / 21.0f + rng.Range(-0.05f, 0.05f);
      Vec2 tip = base + Vec2{std::sin(a) * r, -std::cos(a) * r * 1.2f};
      c.FillSdf(
          std::min(base.x, tip.x) - 3, tip.y - 3, std::max(base.x, tip.x) + 3, base.y + 3,
          [=](Vec2 p) { return SdSegment(p, base, tip, r * 0.07f); },
          [=](Vec2 p) { return Mix(Hex(0xB02A7A), Hex(0xFFB0E8), Clamp01(Length(p - base) / r)); });
    }
  }
  // Fish everywhere in the water, smaller ones further up.
  for (int i = 0; i < 34; ++i) {
    // One fish per cell of a 6 by 6 grid, kept off the cell's borders: i = 8 lands in column 2,
    // row 1. With 34 fish the last two cells stay empty.
    float gx = (i % 6 + rng.Range(0.1f, 0.9f)) / 6.0f, gy = (i / 6 + rng.Range(0.1f, 0.9f)) / 6.0f;
    Vec2 at{gx * W, (0.03f + gy * 0.78f) * H};
    float len = W * rng.Range(0.07f, 0.13f) * (0.7f + 0.5f * gy);
    // Repeated entries act as weights: species 0, 1 and 2 have two chances in seven each, species
    // 3 has one.
    static const int kSpecies[] = {0, 1, 2, 0, 1, 2, 3};
    DrawFish(c, at, len, rng.Uniform() < 0.5f, kSpecies[rng.Int(0, 6)], rng);
  }
  // Rising bubbles.
  for (int i = 0; i < 60; ++i) {
    Vec2 at{W * rng.Range(0.0f, 1.0f), H * rng.Range(0.0f, 0.85f)};
    float r = W * rng.Range(0.004f, 0.012f);
    c.FillSdf(
        at.x - r, at.y - r, at.x + r, at.y + r,
        [=](Vec2 p) { return std::fabs(SdCircle(p, at, r)) - std::max(0.5f, r * 0.15f); }, Hex(0xE8FAFF), 0.7f);
  }
}

}  // namespace resgen
