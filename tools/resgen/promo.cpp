// IMAGE 119: the exit screen's poster for another title of the same maker, "Marble
// Cascade": glossy marbles rolling down wooden runs under lantern light.
#include <cmath>

#include "resgen.h"
#include "text.h"

namespace resgen {
namespace {

void DrawMarble(Canvas& c, Vec2 at, float r, Rgb base, Rgb swirl, uint32_t seed) {
  // Its shadow on the run first.
  c.FillSdf(
      at.x - r * 1.2f, at.y, at.x + r * 1.2f, at.y + r * 1.3f,
      [=](Vec2 p) {
        return SdEllipse(p, at + Vec2{r * 0.2f, r * 0.95f}, {r * 0.9f, r * 0.25f});
      },
      Hex(0x1A0E08), 0.45f, 2.0f);
  c.FillSdf(
      at.x - r, at.y - r, at.x + r, at.y + r, [=](Vec2 p) { return SdCircle(p, at, r); },
      [=](Vec2 p) {
        float u = (p.x - at.x) / r, v = (p.y - at.y) / r;
        float z = std::sqrt(std::max(0.0f, 1 - u * u - v * v));
        float a = std::atan2(v, u);
        // Twisted ribbons inside clear tinted glass, like a cat's-eye marble.
        float twist = a * 2 + (1 - z) * 5 + HashFloat(seed) * 6.28f;
        float ribbon = std::sin(twist);
        Rgb col = Mix(Mix(base, base * 0.7f, 1 - z), swirl, Smooth(0.6f, 0.9f, ribbon));
        float lambert = std::max(0.0f, -0.5f * u - 0.55f * v + 0.67f * z);
        Rgb out = col * (0.25f + 0.9f * lambert);
        // Light passes through the glass and brightens the far side.
        out = out + col * (Smooth(0.3f, 1.0f, 0.6f * u + 0.6f * v) * 0.35f);
        float spec = std::pow(std::max(0.0f, 1 - Length(Vec2{u + 0.38f, v + 0.42f}) / 0.3f), 2.0f);
        return Mix(out, Rgb{1, 1, 1}, spec);
      });
}

void DrawText(Canvas& c, const TextMask& m, int left, int top, Rgb colour, float opacity = 1.0f) {
  c.DrawMask(m.cover, m.width, m.height, left, top, colour, opacity);
}

// Text with a dark outline all round and a drop shadow, centred on x.
void PosterText(Canvas& c, const std::string& text, float size, int centreX, int top, Rgb fill, Rgb outline) {
  TextMask m = RenderText(text, Face::Bold, size, true, 0, size > 20 ? 1.0f : 0.0f);
  int left = centreX - m.width / 2;
  DrawText(c, m, left + 2, top + 3, Hex(0x000000), 0.45f);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) DrawText(c, m, left + dx, top + dy, outline);
  DrawText(c, m, left, top, fill);
}

}  // namespace

Canvas MakePromo() {
  const int W = 240, H = 268;
  Canvas c(W, H);
  c.Shade([&](float x, float y, Rgb) {
    Rgb bg = Mix(Hex(0x1A2A5A), Hex(0x3A1A3A), y / H);
    float n = Fbm(x / 60, y / 60, 4, 901);
    bg = bg * (0.85f + 0.3f * n);
    return bg;
  });
  // Lantern glows scattered behind, as out-of-focus lights.
  Rng rng(9119);
  for (int i = 0; i < 26; ++i) {
    Vec2 at{rng.Range(0, W), rng.Range(0, H)};
    float r = rng.Range(6, 22);
    Rgb col = Hsv(rng.Range(0.02f, 0.13f), 0.7f, 1.0f);
    c.FillSdf(
        at.x - r, at.y - r, at.x + r, at.y + r, [=](Vec2 p) { return SdCircle(p, at, r); },
        [=](Vec2 p) { return Mix(col, col * 0.7f, Length(p - at) / r); }, rng.Range(0.12f, 0.3f), 2.0f);
  }
  // Three wooden runs zigzagging down the poster.
  struct Run {
    Vec2 a, b;
  };
  const Run runs[] = {{{250, 104}, {34, 124}}, {{-10, 156}, {206, 180}}, {{250, 212}, {34, 236}}};
  const float plank = 5.0f;
  for (const Run& run : runs) {
    c.FillSdf(
        std::min(run.a.x, run.b.x) - 8, std::min(run.a.y, run.b.y) - 8, std::max(run.a.x, run.b.x) + 8,
        std::max(run.a.y, run.b.y) + 10, [=](Vec2 p) { return SdSegment(p, run.a, run.b, plank); },
        [=](Vec2 p) {
          Vec2 d = run.b - run.a;
          float len = Length(d);
          float across = ((p.x - run.a.x) * d.y - (p.y - run.a.y) * d.x) / len;
          float grain = Fbm(p.x / 14, across / 1.2f, 3, 902);
          Rgb wood = Mix(Hex(0xC88A4A), Hex(0x8A5228), grain);
          return wood * (1.15f - 0.12f * (across + plank));
        });
  }
  // Marbles resting on the runs.
  struct M {
    int run;
    float t, r;
    uint32_t base, swirl;
  };
  const M marbles[] = {
      {0, 0.15f, 9, 0xE0302A, 0xFFD0A0},  {0, 0.40f, 11, 0x2A6AE0, 0xA0E0FF}, {0, 0.68f, 8, 0xF0C020, 0xFFFFFF},
      {0, 0.90f, 10, 0x2AB05A, 0xE0FFB0}, {1, 0.10f, 10, 0x8A3AC8, 0xF0B0FF}, {1, 0.36f, 12, 0xFF7A1A, 0xFFE080},
      {1, 0.62f, 9, 0x1AA8B8, 0xFFFFFF},  {1, 0.86f, 11, 0xE02A7A, 0xFFC0E0}, {2, 0.2f, 12, 0x3A4AD0, 0xF0C040},
      {2, 0.48f, 9, 0xF04A2A, 0x2A2A2A},  {2, 0.75f, 11, 0x4AC04A, 0xFFF0A0},
  };
  uint32_t seed = 930;
  for (const M& m : marbles) {
    const Run& run = runs[m.run];
    Vec2 on = run.a + (run.b - run.a) * m.t;
    DrawMarble(c, on + Vec2{0, -plank - m.r + 1}, m.r, Hex(m.base), Hex(m.swirl), seed++);
  }
  // The title, a tagline and the maker.
  PosterText(c, "MARBLE", 34, W / 2, 8, Hex(0xFFF0C8), Hex(0xA0401A));
  PosterText(c, "CASCADE", 30, W / 2, 46, Hex(0xFFB050), Hex(0x6A2410));
  PosterText(c, "Roll, match and clear!", 13, W / 2, 82, Hex(0xFFFFFF), Hex(0x1A1030));
  // A band at the foot with the maker's name.
  c.FillSdf(
      0, 244, W, H,
      [](Vec2 p) {
        return SdBox(p, {120, 256}, {130, 12});
      },
      Rgb8(255, 128, 64));
  TextMask by = RenderText("A new game by Lanternworks", Face::Bold, 12, true);
  DrawText(c, by, (W - by.width) / 2, 249, Hex(0xFFFFFF));
  return c;
}

}  // namespace resgen
