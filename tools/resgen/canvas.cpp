/*
 * Paints procedural pictures in floating-point RGB and converts them to 8-bit images. Noise and
 * cell patterns hash lattice coordinates with a seed instead of drawing from a running generator,
 * so pixels can be computed in any order. Shapes are signed distances, negative inside, which
 * FillSdf turns into edge coverage for Blend, the clipped write DrawMask uses too. Pixel centres
 * lie at half-integers, and colours are limited to the 8-bit range only in ToImage8.
 */
#include "canvas.h"

namespace resgen {

Rgb Hsv(float hue, float sat, float val) {
  // Hue counts in turns and wraps: 1.25 and -0.75 both become 0.25.
  hue = hue - std::floor(hue);
  float h = hue * 6.0f;
  // A tiny negative hue can round up to exactly 1, giving h = 6; the remainder brings it back to
  // sector 0.
  int i = static_cast<int>(h) % 6;
  float f = h - std::floor(h);
  // Within a sector p is the low channel, q falls and t rises. Hue 0.25 at full sat and val has i
  // = 1, f = 0.5, giving {0.5, 1, 0}.
  float p = val * (1 - sat), q = val * (1 - sat * f), t = val * (1 - sat * (1 - f));
  switch (i) {
    case 0:
      return {val, t, p};
    case 1:
      return {q, val, p};
    case 2:
      return {p, val, t};
    case 3:
      return {p, q, val};
    case 4:
      return {t, p, val};
    default:
      return {val, p, q};
  }
}

uint64_t Rng::Next() {
  // SplitMix64: the state only steps by a constant and the output is mixed from it, so a zero
  // state works too.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
  // Separate multipliers make the order of the arguments matter; the shifts below carry high bits
  // into the low ones.
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

float Noise(float x, float y, uint32_t seed) {
  // Floor, not a cast, keeps cells even across zero: -0.3 is cell -1 with fraction 0.7.
  float fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = x - fx, ty = y - fy;
  // This fade has zero slope at 0 and 1, so cell borders do not show as creases.
  tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
  ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
  auto v = [&](int dx, int dy) {
    return HashFloat(static_cast<uint32_t>(ix + dx), static_cast<uint32_t>(iy + dy), seed);
  };
  float a = v(0, 0) + (v(1, 0) - v(0, 0)) * tx;
  float b = v(0, 1) + (v(1, 1) - v(0, 1)) * tx;
  return a + (b - a) * ty;
}

float Fbm(float x, float y, int octaves, uint32_t seed, float gain) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * Noise(x, y, seed + static_cast<uint32_t>(i) * 1013u);
    norm += amp;
    amp *= gain;
    // A slight rotation between octaves hides the lattice.
    float nx = x * 1.6f - y * 1.2f, ny = x * 1.2f + y * 1.6f;
    // The step above scales by 2 and turns by about 37 degrees. The offsets keep the octaves from
    // sharing a fixed point at the origin.
    x = nx + 17.3f;
    y = ny + 9.1f;
  }
  // Dividing by the summed weights (0.875 for three octaves at gain 0.5) keeps Noise's range. It
  // needs at least one octave.
  return sum / norm;
}

Cell Voronoi(float x, float y, uint32_t seed, float jitter) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  Cell best{1e9f, 1e9f, 0, {}};
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      uint32_t cx = static_cast<uint32_t>(ix + dx), cy = static_cast<uint32_t>(iy + dy);
      // One point per cell, at the cell's centre when jitter is 0. The seed offsets give x, y and
      // id separate hashes.
      Vec2 c{ix + dx + 0.5f + (HashFloat(cx, cy, seed) - 0.5f) * jitter,
             iy + dy + 0.5f + (HashFloat(cx, cy, seed + 77) - 0.5f) * jitter};
      float d = Length(Vec2{x, y} - c);
      if (d < best.d1) {
        // The old nearest becomes second nearest, so d2 - d1 approaches zero on a border between
        // cells.
        best.d2 = best.d1;
        best.d1 = d;
        best.id = Hash(cx, cy, seed + 5);
        best.centre = c;
      } else if (d < best.d2) {
        best.d2 = d;
      }
    }
  }
  return best;
}

float SdCircle(Vec2 p, Vec2 c, float r) { return Length(p - c) - r; }

float SdBox(Vec2 p, Vec2 c, Vec2 half, float radius) {
  // The corner radius is taken out of half here and added back at the end, so rounding does not
  // enlarge the box. With half 10 by 10 and radius 2, a point 13 right of centre gives q = (5, -8)
  // and distance 5 - 2 = 3.
  Vec2 q{std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
  Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
  return Length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float SdSegment(Vec2 p, Vec2 a, Vec2 b, float halfWidth) {
  Vec2 pa = p - a, ba = b - a;
  float len2 = Dot(ba, ba);
  // Clamping measures to an end point beyond either end, which rounds the caps; a zero-length
  // segment becomes a circle.
  float h = len2 > 0 ? Clamp01(Dot(pa, ba) / len2) : 0.0f;
  return Length(pa - ba * h) - halfWidth;
}

float SdEllipse(Vec2 p, Vec2 c, Vec2 radii) {
  // A first-order estimate: exact on the axes, good enough for one pixel of smoothing.
  Vec2 q{(p.x - c.x) / radii.x, (p.y - c.y) / radii.y};
  float k0 = Length(q);
  Vec2 q2{q.x / radii.x, q.y / radii.y};
  float k1 = Length(q2);
  // At the centre the formula below would be 0/0.
  if (k1 == 0) return -std::min(radii.x, radii.y);
  return k0 * (k0 - 1.0f) / k1;
}

// Needs at least one vertex, and neighbours must differ, since each edge's squared length is a
// divisor. Either winding works.
float SdPolygon(Vec2 p, const std::vector<Vec2>& v) {
  float d = Dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    Vec2 e = v[j] - v[i], w = p - v[i];
    float h = Clamp01(Dot(w, e) / Dot(e, e));
    Vec2 b = w - e * h;
    d = std::min(d, Dot(b, b));
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    // Flips the sign for each edge crossed on one side of p; an odd count means inside. The
    // half-open height test counts a shared vertex once.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// Equals the plain minimum once a and b differ by k or more, and dips k/4 below it where they are
// equal. k must be positive.
float SmoothMin(float a, float b, float k) {
  float h = Clamp01(0.5f + 0.5f * (b - a) / k);
  return b + (a - b) * h - k * h * (1 - h);
}

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void Canvas::Blend(int x, int y, Rgb c, float alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0) return;
  Rgb& p = At(x, y);
  p = alpha >= 1 ? c : Mix(p, c, alpha);
}

Rgb Canvas::Sample(float x, float y) const {
  // Sampling at (0.5, 0.5) lands on pixel (0, 0); positions outside repeat the edge. The canvas
  // must not be empty.
  x = std::clamp(x - 0.5f, 0.0f, static_cast<float>(width_ - 1));
  y = std::clamp(y - 0.5f, 0.0f, static_cast<float>(height_ - 1));
  int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  int x1 = std::min(x0 + 1, width_ - 1), y1 = std::min(y0 + 1, height_ - 1);
  float tx = x - x0, ty = y - y0;
  Rgb a = Mix(At(x0, y0), At(x1, y0), tx), b = Mix(At(x0, y1), At(x1, y1), tx);
  return Mix(a, b, ty);
}

// Pixels are replaced in place, row by row, so an fn that reads its neighbours would see some
// already changed.
void Canvas::Shade(const std::function<Rgb(float, float, Rgb)>& fn) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) At(x, y) = fn(x + 0.5f, y + 0.5f, At(x, y));
}

void Canvas::FillSdf(float x0, float y0, float x1, float y1, const std::function<float(Vec2)>& sd,
                     const std::function<Rgb(Vec2)>& paint, float opacity, float softness) {
  // The box must enclose the shape, or the shape is cut off; softness widens it for the fading
  // edge.
  int ix0 = std::max(0, static_cast<int>(std::floor(x0 - softness)));
  int iy0 = std::max(0, static_cast<int>(std::floor(y0 - softness)));
  int ix1 = std::min(width_, static_cast<int>(std::ceil(x1 + softness)) + 1);
  int iy1 = std::min(height_, static_cast<int>(std::ceil(y1 + softness)) + 1);
  for (int y = iy0; y < iy1; ++y) {
    for (int x = ix0; x < ix1; ++x) {
      Vec2 p{x + 0.5f, y + 0.5f};
      // With softness 1, distances -0.5, 0 and 0.5 give coverage 1, 0.5 and 0.
      float cover = Clamp01(0.5f - sd(p) / softness);
      if (cover > 0) Blend(x, y, paint(p), cover * opacity);
    }
  }
}

void Canvas::FillSdf(float x0, float y0, float x1, float y1, const std::function<float(Vec2)>& sd, Rgb colour,
                     float opacity, float softness) {
  FillSdf(
      x0, y0, x1, y1, sd, [colour](Vec2) { return colour; }, opacity, softness);
}

void Canvas::DrawMask(const std::vector<float>& mask, int maskWidth, int maskHeight, int left, int top, Rgb colour,
                      float opacity) {
  for (int y = 0; y < maskHeight; ++y)
    for (int x = 0; x < maskWidth; ++x)
      Blend(left + x, top + y, colour, mask[static_cast<size_t>(y) * maskWidth + x] * opacity);
}

Canvas Canvas::Resized(int width, int height) const {
  Canvas out(width, height);
  float sx = static_cast<float>(width_) / width, sy = static_cast<float>(height_) / height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Interpolates only if neither axis shrinks; otherwise the box filter handles both.
      if (sx <= 1 && sy <= 1) {
        out.At(x, y) = Sample((x + 0.5f) * sx, (y + 0.5f) * sy);
        continue;
      }
      // Box filter over the source footprint, with fractional edge weights.
      float fx0 = x * sx, fx1 = (x + 1) * sx, fy0 = y * sy, fy1 = (y + 1) * sy;
      Rgb sum{};
      float wsum = 0;
      for (int yy = static_cast<int>(fy0); yy < std::min(height_, static_cast<int>(std::ceil(fy1))); ++yy) {
        // The weight is the overlap with the footprint: shrinking 3 pixels to 2, the first output
        // covers 0 to 1.5 and weighs its sources 1 and 0.5.
        float wy = std::min(fy1, yy + 1.0f) - std::max(fy0, static_cast<float>(yy));
        for (int xx = static_cast<int>(fx0); xx < std::min(width_, static_cast<int>(std::ceil(fx1))); ++xx) {
          float w = wy * (std::min(fx1, xx + 1.0f) - std::max(fx0, static_cast<float>(xx)));
          sum = sum + At(xx, yy) * w;
          wsum += w;
        }
      }
      out.At(x, y) = wsum > 0 ? sum * (1 / wsum) : Rgb{};
    }
  }
  return out;
}

Image8 ToImage8(const Canvas& c, bool dither) {
  static const float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  Image8 img;
  img.width = c.Width();
  img.height = c.Height();
  img.channels = 3;
  img.data.resize(static_cast<size_t>(img.width) * img.height * 3);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      // Dithering swaps the rounding offset 0.5 for one between 1/32 and 31/32. A level of 100.25
      // becomes 101 in 4 of 16 positions, keeping the average.
      float d = dither ? (kBayer[y & 3][x & 3] + 0.5f) / 16.0f : 0.5f;
      const Rgb& p = c.At(x, y);
      uint8_t* o = img.Px(x, y);
      // Clamped before the cast, because converting an out-of-range float to uint8_t is undefined.
      o[0] = static_cast<uint8_t>(std::clamp(std::floor(p.r * 255.0f + d), 0.0f, 255.0f));
      o[1] = static_cast<uint8_t>(std::clamp(std::floor(p.g * 255.0f + d), 0.0f, 255.0f));
      o[2] = static_cast<uint8_t>(std::clamp(std::floor(p.b * 255.0f + d), 0.0f, 255.0f));
    }
  }
  return img;
}

}  // namespace resgen
