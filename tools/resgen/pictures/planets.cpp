// A mosaic of planets in a starry nebula.
#include "pictures/painting.h"

namespace resgen {
namespace {

// Paints twelve planets over a nebula with stars and a comet. For each entry of a table,
// DrawPlanet finds the point of the sphere under a pixel, asks PlanetSurface for the unlit colour
// at that longitude and latitude, and applies the light itself. Type 0 also gets a ring, which
// DrawRing paints in two halves, one before the globe and one after, so that the planet seems to
// sit inside it. Angles are in radians, and negative latitudes are the upper half of the picture.
// The seed picks the noise, so planets of one type still differ.
Rgb PlanetSurface(int type, float lon, float lat, uint32_t seed) {
  float x = lon * 2.0f, y = lat * 2.0f;
  switch (type) {
    case 0: {  // banded giant
      float b = std::sin(lat * 14 + Fbm(x * 1.5f, y * 4, 4, seed) * 4);
      return Mix(Hex(0xE8C89A), Hex(0xB86A3A), 0.5f + 0.5f * b);
    }
    case 1: {  // ocean world
      float land = Fbm(x * 1.2f, y * 1.2f, 6, seed);
      Rgb col = land > 0.55f ? Mix(Hex(0x4A8A3A), Hex(0xB8A068), Smooth(0.55f, 0.7f, land))
                             : Mix(Hex(0x1A4AA8), Hex(0x2A7AD0), land);
      // Ice beyond about 69 degrees either way. It is set before the clouds are mixed in, so they
      // drift over the caps too.
      if (std::fabs(lat) > 1.2f) col = Hex(0xF4F8FF);
      float cloud = Smooth(0.55f, 0.7f, Fbm(x * 2 + 9, y * 3, 5, seed + 1));
      return Mix(col, Hex(0xFFFFFF), cloud * 0.85f);
    }
    case 2: {  // cratered rock
      Cell cell = Voronoi(x * 2.5f, y * 2.5f, seed, 0.8f);
      float size = 0.15f + 0.2f * HashFloat(cell.id);
      // The first term is 1 inside the crater and fades out 0.08 beyond its edge; the second takes
      // 0.6 off the floor. That leaves 1 on the rim, 0.4 inside and 0 outside.
      float rim = Smooth(size + 0.08f, size, cell.d1) - Smooth(size, size - 0.05f, cell.d1) * 0.6f;
      Rgb base = Mix(Hex(0x8A8478), Hex(0xB8B0A0), Fbm(x * 3, y * 3, 4, seed + 2));
      return base * (1 + rim * 0.25f - Smooth(size, 0.0f, cell.d1) * 0.25f);
    }
    case 3: {  // ice with cracks
      Cell cell = Voronoi(x * 3, y * 3, seed, 0.9f);
      Rgb col = Mix(Hex(0xD8F0FA), Hex(0x9AD0E8), Fbm(x * 2, y * 2, 4, seed + 3));
      return Mix(col, Hex(0x3A7AA8), Smooth(0.06f, 0.0f, cell.d2 - cell.d1) * 0.8f);
    }
    case 4: {  // lava
      Cell cell = Voronoi(x * 3, y * 3, seed, 0.9f);
      Rgb crust = Mix(Hex(0x2A1A18), Hex(0x4A2A20), Fbm(x * 4, y * 4, 3, seed + 4));
      float glow = Smooth(0.12f, 0.0f, cell.d2 - cell.d1);
      // glow is used twice, for the colour and for the strength, so a crack is yellow along its
      // middle and sinks through orange into the crust.
      return Mix(crust, Mix(Hex(0xFF5A10), Hex(0xFFD040), glow), glow);
    }
    case 5: {  // violet giant with a storm
      float b = std::sin(lat * 10 + Fbm(x * 2, y * 5, 4, seed) * 3);
      Rgb col = Mix(Hex(0x7A4AC0), Hex(0xD0A8F0), 0.5f + 0.5f * b);
      // Centred to the upper right of the disc. The factor 1.8 flattens it: it reaches 0.3 in
      // longitude but only about 0.17 in latitude.
      float storm = Length(Vec2{(lon - 0.4f) * 1.0f, (lat + 0.3f) * 1.8f});
      if (storm < 0.3f)
        col = Mix(Hex(0xF0E0FF), Hex(0xA04AA0), Smooth(0.0f, 0.3f, storm + 0.1f * std::sin(storm * 40)));
      return col;
    }
    case 6: {  // red desert
      Rgb col = Mix(Hex(0xC0522A), Hex(0xE89A5A), Fbm(x * 2, y * 2, 6, seed));
      if (std::fabs(lat) > 1.15f) col = Hex(0xFFF4EC);
      return col;
    }
    default: {  // green-teal giant
      float b = std::sin(lat * 8 + Fbm(x * 1.5f, y * 3, 4, seed) * 3);
      return Mix(Hex(0x2AA89A), Hex(0x9AE0C8), 0.5f + 0.5f * b);
    }
  }
}

void DrawRing(Canvas& c, Vec2 centre, float r, float tilt, bool front) {
  float outer = r * 2.1f, inner = r * 1.35f;
  c.FillSdf(
      centre.x - outer, centre.y - outer * tilt - 2, centre.x + outer, centre.y + outer * tilt + 2,
      [=](Vec2 p) {
        // Dividing by tilt turns the flattened ring back into a circle, so plain radii can be
        // compared. With r = 100 and tilt 0.28 the inner edge passes 38 pixels below the centre,
        // which is why the front half crosses the globe.
        Vec2 q{p.x - centre.x, (p.y - centre.y) / tilt};
        float d = Length(q);
        bool isFront = p.y > centre.y;
        // A huge distance counts as far outside, so this call leaves the other half unpainted.
        if (isFront != front) return 1e9f;
        // Behind the planet only the part outside its disc shows.
        return std::max(d - outer, inner - d) * tilt;
      },
      [=](Vec2 p) {
        Vec2 q{p.x - centre.x, (p.y - centre.y) / tilt};
        float d = Length(q) / r;
        float bands = 0.6f + 0.4f * std::sin(d * 30);
        return Mix(Hex(0xC8B088), Hex(0xF0E0C0), bands);
      },
      0.85f);
}

void DrawPlanet(Canvas& c, Vec2 centre, float r, int type, uint32_t seed) {
  const Vec2 light{-0.55f, -0.45f};  // with 0.70 towards the viewer: roughly unit length
  if (type == 0) DrawRing(c, centre, r, 0.28f, false);
  // An atmosphere's soft halo first, then the lit globe.
  Rgb haloCol = Hex(type == 1 ? 0x6AB0FF : type == 4 ? 0xFF7A3A : 0x7A8AC8);
  AddLight(c, centre.x - r * 1.4f, centre.y - r * 1.4f, centre.x + r * 1.4f, centre.y + r * 1.4f, [=](Vec2 p) {
    float d = Length(p - centre) / r;
    // By the edge of the box, at d = 1.4, the halo is down to about 0.004, so the box leaves no
    // visible border.
    return haloCol * (d < 1 ? 0.0f : 0.45f * std::exp(-(d - 1) * 12));
  });
  c.FillSdf(
      centre.x - r, centre.y - r, centre.x + r, centre.y + r, [=](Vec2 p) { return SdCircle(p, centre, r); },
      [=](Vec2 p) {
        float u = (p.x - centre.x) / r, v = (p.y - centre.y) / r;
        // Height of the sphere towards the viewer. Pixels on the rim can lie just outside the
        // disc, where the root would be of a negative number; the max here and the clamp on v
        // below keep NaN out of the colour.
        float z = std::sqrt(std::max(0.0f, 1 - u * u - v * v));
        float lon = std::atan2(u, z), lat = std::asin(std::clamp(v, -1.0f, 1.0f));
        Rgb surface = PlanetSurface(type, lon, lat, seed);
        float lambert = std::max(0.0f, u * light.x + v * light.y + z * 0.70f);
        float shade = 0.03f + 1.05f * std::pow(lambert, 1.2f);
        Rgb out = surface * shade;
        // Adds a quarter of the surface colour whatever the light, so the cracks still show on the
        // night side.
        if (type == 4) out = out + Mix(Hex(0x000000), surface, 0.5f) * 0.5f;  // lava glows in the dark
        // Haze along the limb: 1 - z is 0 in the middle of the disc and 1 at its edge. Multiplying
        // by lambert keeps it to the lit side.
        return out + Hex(0xA8C8FF) * (std::pow(1 - z, 3.0f) * 0.35f * lambert);
      });
  if (type == 0) DrawRing(c, centre, r, 0.28f, true);
}

}  // namespace

void PaintPlanets(Canvas& c) {
  const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
  c.Shade([&](float x, float y, Rgb) {
    float n1 = Fbm(x / (W * 0.25f), y / (W * 0.25f), 6, 701);
    float n2 = Fbm(x / (W * 0.18f) + 5, y / (W * 0.18f), 6, 702);
    Rgb space = Mix(Hex(0x06081A), Hex(0x141038), y / H);
    space = space + Hex(0x8A2A7A) * (Smooth(0.45f, 0.8f, n1) * 0.45f) + Hex(0x1A7A9A) * (Smooth(0.5f, 0.8f, n2) * 0.4f);
    uint32_t cx = static_cast<uint32_t>(x / 5), cy = static_cast<uint32_t>(y / 5);
    float h = HashFloat(cx, cy, 703);
    if (h > 0.97f) {
      // Moves the star up to 1.5 pixels off the middle of its 5 pixel cell. Pixels look only at
      // their own cell, so a larger shift would cut stars off at the border.
      Vec2 sc{(cx + 0.5f) * 5 + (HashFloat(cx, cy, 704) - 0.5f) * 3,
              (cy + 0.5f) * 5 + (HashFloat(cx, cy, 705) - 0.5f) * 3};
      float d = Length(Vec2{x, y} - sc);
      float b = (h - 0.97f) / 0.03f;
      space =
          space + Mix(Hex(0xFFD8B0), Hex(0xB8D0FF), HashFloat(cx, cy, 706)) * (Clamp01(1.2f - d) * (0.4f + 0.6f * b));
    }
    return space;
  });
  // A few bright stars with flares.
  Rng rng(7070);
  for (int i = 0; i < 14; ++i) {
    Vec2 at{rng.Range(0, W), rng.Range(0, H)};
    float len = W * rng.Range(0.01f, 0.025f);
    c.FillSdf(
        at.x - len, at.y - len, at.x + len, at.y + len,
        [=](Vec2 p) {
          Vec2 d = p - at;
          // Two thin diamonds crossed: each reaches 0.6 of len along its own axis and 0.1 across
          // it.
          return std::min(std::fabs(d.x) * 6 + std::fabs(d.y) - len * 0.6f,
                          std::fabs(d.y) * 6 + std::fabs(d.x) - len * 0.6f) *
                 0.3f;
        },
        Hex(0xF0F4FF), 0.9f, 2.0f);
  }
  // A comet whose tail fades away from its head.
  Vec2 head{0.70f * W, 0.55f * H}, tail{0.47f * W, 0.36f * H};
  // The box runs from tail to head, so the tail has to stay above and to the left of the head, or
  // the loops in AddLight find nothing to paint.
  AddLight(c, tail.x - W * 0.04f, tail.y - W * 0.04f, head.x + W * 0.02f, head.y + W * 0.02f, [=](Vec2 p) {
    Vec2 ba = tail - head, pa = p - head;
    // 0 at the head and 1 at the tail's end. The tail widens with it from 0.002 W to 0.022 W while
    // its light fades to nothing; ahead of the head the light dies off within a few pixels.
    float h = Clamp01(Dot(pa, ba) / Dot(ba, ba));
    float d = Length(pa - ba * h) / (W * 0.002f + h * W * 0.02f);
    float fall = std::exp(-d * d * 1.5f) * (1 - h) * (Dot(pa, ba) > 0 ? 1.0f : std::exp(-Length(pa) / 3));
    return Mix(Hex(0xFFFFFF), Hex(0x5AB0FF), h) * (fall * 0.9f);
  });
  // The planets, loosely on a grid so each part of the picture has its own.
  struct P {
    float x, y, r;
    int type;
  };
  const P planets[] = {
      {0.13f, 0.16f, 0.10f, 1},  {0.40f, 0.12f, 0.06f, 2}, {0.66f, 0.20f, 0.11f, 5}, {0.90f, 0.10f, 0.05f, 3},
      {0.30f, 0.47f, 0.13f, 0},  {0.88f, 0.45f, 0.09f, 6}, {0.08f, 0.60f, 0.06f, 4}, {0.58f, 0.72f, 0.07f, 3},
      {0.14f, 0.88f, 0.075f, 0}, {0.38f, 0.90f, 0.05f, 2}, {0.82f, 0.84f, 0.13f, 7}, {0.57f, 0.42f, 0.035f, 2},
  };
  uint32_t seed = 720;
  // Positions are fractions of the width and height, but radii are of the height alone, which
  // keeps the globes round. Seeds follow the table's order, so inserting an entry changes the
  // surface of each planet after it.
  for (const P& p : planets) DrawPlanet(c, {p.x * W, p.y * H}, p.r * H, p.type, seed++);
}

}  // namespace resgen
