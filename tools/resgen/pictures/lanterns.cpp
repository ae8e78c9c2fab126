// Paper lanterns over a river at night, strung between the banks and drifting up.
#include "pictures/painting.h"

namespace resgen {
namespace {

// Paints a night river scene from back to front: sky and stars, hills, town, three strings of
// lanterns, then the water and the lanterns floating on it. The river is made by reading back the
// canvas above the bank, so whatever should be reflected has to be painted before it, and whatever
// floats after it. DrawLantern serves both the hanging and the floating lanterns, adding a glow
// first and then the paper body and its two dark caps. One seeded Rng runs through the whole
// scene, so an extra draw changes everything placed later.
void DrawLantern(Canvas& c, Vec2 at, float r, Rgb paper, int ribs) {
  AddLight(c, at.x - r * 3, at.y - r * 3, at.x + r * 3, at.y + r * 3, [=](Vec2 p) {
    float d = Length(p - at) / r;
    return paper * (0.35f * std::exp(-(d - 0.8f) * 1.6f) * (d > 0.9f ? 1.0f : 0.0f));
  });
  Vec2 radii{r, r * 0.82f};
  c.FillSdf(
      at.x - r - 1, at.y - r - 1, at.x + r + 1, at.y + r + 1, [=](Vec2 p) { return SdEllipse(p, at, radii); },
      [=](Vec2 p) {
        float u = (p.x - at.x) / radii.x, v = (p.y - at.y) / radii.y;
        // Half the body's width at this height, so that across reaches 1 at the outline in each
        // row. The floor of 0.01 avoids dividing by zero at the top and bottom.
        float hw = std::sqrt(std::max(0.01f, 1 - v * v));
        float across = std::clamp(u / hw, -1.0f, 1.0f);
        // Bright in the middle where the flame shines through, ribs across.
        float glow = 1.25f - 0.55f * std::fabs(across) - 0.25f * v * v;
        // asin turns the flat position into an angle round the lantern, which crowds the ribs
        // towards the sides. With 6 ribs the dark lines fall at 0 and 60 degrees either way, that
        // is at across = 0 and about 0.87.
        float rib = std::fabs(std::sin(std::asin(across) * ribs * 0.5f));
        Rgb col = Mix(paper * glow, paper * 0.55f, Smooth(0.92f, 1.0f, 1 - rib) * 0.6f);
        return Mix(col, Hex(0xFFF4D0), Smooth(0.5f, 0.0f, Length(Vec2{u, v * 1.3f})) * 0.5f);
      });
  for (float s : {-1.0f, 1.0f}) {
    float y = at.y + s * radii.y * 0.95f;
    c.FillSdf(
        at.x - r * 0.5f, y - r * 0.2f, at.x + r * 0.5f, y + r * 0.2f,
        [=](Vec2 p) {
          return SdBox(p, {at.x, y}, {r * 0.38f, r * 0.09f}, r * 0.03f);
        },
        Hex(0x2A1A14));
  }
}

}  // namespace

void PaintLanterns(Canvas& c) {
  const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
  const float bank = 0.62f * H;
  c.Shade([&](float x, float y, Rgb) {
    float t = y / bank;
    Rgb sky = Ramp({{0.0f, Hex(0x0A0E2A)}, {0.6f, Hex(0x1A2456)}, {1.0f, Hex(0x3A3A6A)}}, t);
    float n = Fbm(x / (W * 0.3f), y / (H * 0.06f), 5, 801);
    sky = Mix(sky, Hex(0x4A4A7A), Smooth(0.55f, 0.75f, n) * 0.5f);
    uint32_t cx = static_cast<uint32_t>(x / 4), cy = static_cast<uint32_t>(y / 4);
    float h = HashFloat(cx, cy, 802);
    if (h > 0.985f) {
      float d = Length(Vec2{x - (cx + 0.5f) * 4, y - (cy + 0.5f) * 4});
      sky = Mix(sky, Hex(0xFFFFFF), Clamp01(1.3f - d) * (1 - t) * (h - 0.985f) / 0.015f);
    }
    return sky;
  });
  // Hills and a pagoda-roofed town on the far bank, windows lit.
  for (int xi = 0; xi < c.Width(); ++xi) {
    float x = xi + 0.5f;
    float top = bank - H * (0.06f + 0.08f * Fbm(x / W * 2.5f, 0.3f, 4, 803));
    for (int yi = static_cast<int>(top); yi < static_cast<int>(bank) + 1; ++yi)
      c.Blend(xi, yi, Mix(Hex(0x141A38), Hex(0x0E1228), (yi - top) / (bank - top)), Clamp01(yi + 0.5f - top));
  }
  Rng rng(8080);
  for (int i = 0; i < 11; ++i) {
    float x = W * (i + rng.Range(0.1f, 0.6f)) / 11, w = W * rng.Range(0.05f, 0.08f), h = H * rng.Range(0.03f, 0.07f);
    float top = bank - h;
    c.FillSdf(
        x - w, top - h, x + w, bank + 1,
        [=](Vec2 p) {
          return SdBox(p, {x, top + h / 2 + 1}, {w / 2, h / 2 + 1});
        },
        [=](Vec2 p) {
          // Adding w keeps the first argument positive, since fmod of a negative number is
          // negative and would pass the test. The result is four columns of windows, with lit rows
          // starting at 0.4 h and 0.8 h; the last condition drops the row at the very top.
          bool window = std::fmod(p.x - x + w, w * 0.25f) < w * 0.1f && std::fmod(p.y - top, h * 0.4f) < h * 0.18f &&
                        p.y > top + h * 0.2f;
          return window ? Hex(0xFFC870) : Hex(0x1A1A30);
        });
    std::vector<Vec2> roof = {
        {x - w * 0.75f, top}, {x + w * 0.75f, top}, {x + w * 0.3f, top - h * 0.45f}, {x - w * 0.3f, top - h * 0.45f}};
    c.FillSdf(
        x - w, top - h, x + w, top + 1, [=](Vec2 p) { return SdPolygon(p, roof); }, Hex(0x2A1A2A));
  }
  // Strings of lanterns sagging across the sky, mirrored in the river with the town, then
  // lanterns floating on the water.
  static const uint32_t kPaper[] = {0xE8402A, 0xF08A2A, 0xF0C040, 0xE85A7A, 0xD8302A, 0xF4A040};
  for (int s = 0; s < 3; ++s) {
    float y0 = H * (0.10f + 0.16f * s), sag = H * 0.06f;
    Vec2 prev{0, y0};
    for (int k = 1; k <= 40; ++k) {
      float t = k / 40.0f;
      Vec2 p{W * t, y0 + sag * 4 * t * (1 - t) + H * 0.02f * std::sin(t * 6 + s)};
      c.FillSdf(
          prev.x - 1, std::min(prev.y, p.y) - 1, p.x + 1, std::max(prev.y, p.y) + 1,
          [=](Vec2 q) { return SdSegment(q, prev, p, 0.5f); }, Hex(0x2A2A3A));
      prev = p;
    }
    int count = 6 + s;
    for (int k = 0; k < count; ++k) {
      float t = (k + 0.5f) / count;
      // The same curve as the string above, term for term. Change both together or the lanterns
      // come off their string.
      Vec2 hang{W * t, y0 + sag * 4 * t * (1 - t) + H * 0.02f * std::sin(t * 6 + s)};
      float r = W * (0.035f + 0.012f * s) * rng.Range(0.85f, 1.15f);
      c.FillSdf(
          hang.x - 1, hang.y - 1, hang.x + 1, hang.y + r * 0.6f,
          [=](Vec2 q) {
            return SdSegment(q, hang, hang + Vec2{0, r * 0.5f}, 0.5f);
          },
          Hex(0x2A2A3A));
      DrawLantern(c, hang + Vec2{0, r * 1.3f}, r, Hex(kPaper[rng.Int(0, 5)]), 6);
    }
  }
  // The river mirrors the sky and town with a shimmer.
  for (int yi = static_cast<int>(bank); yi < c.Height(); ++yi) {
    float y = yi + 0.5f, depth = (y - bank) / (H - bank);
    for (int xi = 0; xi < c.Width(); ++xi) {
      float x = xi + 0.5f;
      float wave = Fbm(x / (W * 0.1f), y / (H * (0.005f + depth * 0.02f)), 4, 804) - 0.5f;
      // Mirrors the row about the bank: with H = 500 the bank is at 310, and y = 400.5 reads row
      // 219.5. Sources lie above the water, so rows already turned into river are not read again.
      // The lowest row reads from about 0.24 H, so the sky higher up has no reflection.
      Rgb refl = c.Sample(x + wave * W * 0.03f, std::max(0.5f, 2 * bank - y));
      c.At(xi, yi) =
          Mix(refl * 0.7f, Hex(0x0A1030), 0.3f + 0.3f * depth) + Hex(0x3A4A8A) * (Smooth(0.15f, 0.3f, wave) * 0.25f);
    }
  }
  for (int i = 0; i < 12; ++i) {
    // Four columns by three rows, with i / 4 as whole-number division: i = 6 is column 2, row 1,
    // between 0.77 H and 0.82 H. Braces fix the order of the two random draws, x before y.
    Vec2 at{W * ((i % 4) + rng.Range(0.15f, 0.85f)) / 4, H * (0.68f + 0.09f * (i / 4) + rng.Range(0.0f, 0.05f))};
    float r = W * (0.025f + 0.03f * (at.y / H - 0.6f) * 2.5f);
    Rgb paper = Hex(kPaper[rng.Int(0, 5)]);
    AddLight(c, at.x - r * 1.5f, at.y, at.x + r * 1.5f, std::min(H, at.y + r * 6), [=](Vec2 p) {
      float dx = (p.x - at.x) / r, dy = (p.y - at.y) / (r * 5);
      return paper * (0.35f * std::exp(-dx * dx * 2) * (1 - dy) * (0.6f + 0.4f * std::sin(p.y * 0.8f)));
    });
    DrawLantern(c, at, r, paper, 4);
  }
}

}  // namespace resgen
