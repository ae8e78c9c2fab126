// What the standard pictures' painters share: the helpers every scene uses, and the
// painters themselves, one scene to a file in this folder.
#pragma once

#include <cmath>

#include "resgen.h"

namespace resgen {

constexpr float kPi = 3.14159265f;

// A vertical gradient through colour stops at the given fractions.
inline Rgb Ramp(std::initializer_list<std::pair<float, Rgb>> stops, float t) {
  auto it = stops.begin();
  if (t <= it->first) return it->second;
  for (auto prev = it++; it != stops.end(); prev = it++)
    if (t <= it->first) return Mix(prev->second, it->second, (t - prev->first) / (it->first - prev->first));
  return (stops.end() - 1)->second;
}

// Grain that keeps even smooth areas alive: a fine fractal shimmer of +-amount.
inline Rgb Grain(Rgb c, float x, float y, float scale, float amount, uint32_t seed) {
  float n = Fbm(x / scale, y / scale, 3, seed) - 0.5f;
  return c * (1 + n * amount * 2);
}

// Adds light (glows, halos) over a box, on top of what is painted there.
inline void AddLight(Canvas& c, float x0, float y0, float x1, float y1, const std::function<Rgb(Vec2)>& fn) {
  for (int y = std::max(0, static_cast<int>(y0)); y < std::min(c.Height(), static_cast<int>(y1) + 1); ++y)
    for (int x = std::max(0, static_cast<int>(x0)); x < std::min(c.Width(), static_cast<int>(x1) + 1); ++x)
      c.At(x, y) = c.At(x, y) + fn({x + 0.5f, y + 0.5f});
}

// The scenes, each busy enough everywhere that any one of its sixteen tiles can be told
// apart from the others.
void PaintBalloons(Canvas& c);
void PaintReef(Canvas& c);
void PaintSkyline(Canvas& c);
void PaintGlass(Canvas& c);
void PaintMeadow(Canvas& c);
void PaintPlanets(Canvas& c);
void PaintLanterns(Canvas& c);

}  // namespace resgen
