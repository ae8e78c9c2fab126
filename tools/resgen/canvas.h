// A floating-point RGB canvas with anti-aliased shape filling and procedural noise: the
// painter's kit every generated image is drawn with.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace resgen {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb Mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }
// A colour given as 0..255 channels.
inline Rgb Rgb8(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }
inline Rgb Hex(uint32_t rgb) { return Rgb8((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }
Rgb Hsv(float hue, float sat, float val);

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

struct Vec2 {
  float x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float k) { return {a.x * k, a.y * k}; }
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Length(Vec2 a) { return std::sqrt(Dot(a, a)); }

// Deterministic generator (splitmix64), so every run paints the same pixels.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  float Uniform() { return static_cast<float>(Next() >> 40) / 16777216.0f; }
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
  int Int(int lo, int hiInclusive) {
    return lo + static_cast<int>(Next() % static_cast<uint64_t>(hiInclusive - lo + 1));
  }

 private:
  uint64_t state_;
};

// Smooth value noise in [0, 1] and its fractal sum, both tileless and seedable.
float Noise(float x, float y, uint32_t seed);
float Fbm(float x, float y, int octaves, uint32_t seed, float gain = 0.5f);
// Distance to the nearest and second-nearest jittered cell centre (cell size 1), and the
// nearest cell's id, for Voronoi patterns.
struct Cell {
  float d1, d2;
  uint32_t id;
  Vec2 centre;
};
Cell Voronoi(float x, float y, uint32_t seed, float jitter = 0.9f);
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);
inline float HashFloat(uint32_t a, uint32_t b = 0, uint32_t c = 0) {
  return static_cast<float>(Hash(a, b, c) >> 8) / 16777216.0f;
}

// Signed distances, negative inside, in the caller's units.
float SdCircle(Vec2 p, Vec2 c, float r);
float SdBox(Vec2 p, Vec2 c, Vec2 half, float radius = 0);
float SdSegment(Vec2 p, Vec2 a, Vec2 b, float halfWidth);
float SdEllipse(Vec2 p, Vec2 c, Vec2 radii);
float SdPolygon(Vec2 p, const std::vector<Vec2>& v);
// Smooth union of two distances with blend radius k.
float SmoothMin(float a, float b, float k);

class Canvas {
 public:
  Canvas(int width, int height, Rgb fill = {});

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgb& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  const Rgb& At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void Blend(int x, int y, Rgb c, float alpha);
  // Bilinear sample with clamped edges.
  Rgb Sample(float x, float y) const;

  // Paints every pixel from a function of its centre.
  void Shade(const std::function<Rgb(float x, float y, Rgb under)>& fn);
  // Fills the shape whose signed distance (in pixels) `sd` gives, with one pixel of
  // anti-aliasing, within the bounding box; `paint` colours each covered pixel.
  void FillSdf(float x0, float y0, float x1, float y1, const std::function<float(Vec2)>& sd,
               const std::function<Rgb(Vec2)>& paint, float opacity = 1.0f, float softness = 1.0f);
  void FillSdf(float x0, float y0, float x1, float y1, const std::function<float(Vec2)>& sd, Rgb colour,
               float opacity = 1.0f, float softness = 1.0f);
  // Blends a coverage mask (values 0..1, maskWidth wide) at (left, top).
  void DrawMask(const std::vector<float>& mask, int maskWidth, int maskHeight, int left, int top, Rgb colour,
                float opacity = 1.0f);
  // Resamples to another size by box filtering (down) or bilinear (up).
  Canvas Resized(int width, int height) const;

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
};

// An 8-bit image, RGB or RGBA, top row first.
struct Image8 {
  int width = 0, height = 0, channels = 3;
  std::vector<uint8_t> data;
  uint8_t* Px(int x, int y) { return &data[(static_cast<size_t>(y) * width + x) * channels]; }
  const uint8_t* Px(int x, int y) const { return &data[(static_cast<size_t>(y) * width + x) * channels]; }
};

// Rounds to 8 bits; with `dither`, a faint ordered dither hides banding in gradients.
Image8 ToImage8(const Canvas& c, bool dither = true);

}  // namespace resgen
