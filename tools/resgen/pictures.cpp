// The standard pictures: procedurally painted scenes, each busy enough everywhere that any
// one of its sixteen tiles can be told apart from the others.
#include <cmath>

#include "resgen.h"

namespace resgen {
namespace {

const float kPi = 3.14159265f;

// A vertical gradient through colour stops at the given fractions.
Rgb Ramp(std::initializer_list<std::pair<float, Rgb>> stops, float t) {
    auto it = stops.begin();
    if (t <= it->first) return it->second;
    for (auto prev = it++; it != stops.end(); prev = it++)
        if (t <= it->first) return Mix(prev->second, it->second, (t - prev->first) / (it->first - prev->first));
    return (stops.end() - 1)->second;
}

// Grain that keeps even smooth areas alive: a fine fractal shimmer of +-amount.
Rgb Grain(Rgb c, float x, float y, float scale, float amount, uint32_t seed) {
    float n = Fbm(x / scale, y / scale, 3, seed) - 0.5f;
    return c * (1 + n * amount * 2);
}

// Adds light (glows, halos) over a box, on top of what is painted there.
void AddLight(Canvas& c, float x0, float y0, float x1, float y1, const std::function<Rgb(Vec2)>& fn) {
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min(c.Height(), static_cast<int>(y1) + 1); ++y)
        for (int x = std::max(0, static_cast<int>(x0)); x < std::min(c.Width(), static_cast<int>(x1) + 1); ++x)
            c.At(x, y) = c.At(x, y) + fn({x + 0.5f, y + 0.5f});
}

// ---------------------------------------------------------------------------------------
// Hot-air balloons over a patchwork valley.

void DrawBalloon(Canvas& c, Vec2 centre, float r, Rgb a, Rgb b, Rgb band, int gores) {
    std::vector<Vec2> taper = {centre + Vec2{-0.93f * r, 0.15f * r}, centre + Vec2{0.93f * r, 0.15f * r},
                               centre + Vec2{0.30f * r, 1.22f * r}, centre + Vec2{-0.30f * r, 1.22f * r}};
    auto envelope = [=](Vec2 p) { return SmoothMin(SdCircle(p, centre, r), SdPolygon(p, taper), 0.25f * r); };
    auto paint = [=](Vec2 p) {
        Vec2 q = (p - centre) * (1 / r);
        float hw = q.y < 0.15f ? std::sqrt(std::max(0.02f, 1 - q.y * q.y)) : 0.99f - (q.y - 0.15f) * 0.64f;
        float u = std::clamp(q.x / hw, -0.999f, 0.999f);
        float angle = std::asin(u);
        int gore = static_cast<int>(std::floor((angle / kPi + 0.5f) * gores));
        Rgb col = gore % 2 == 0 ? a : b;
        if (std::fabs(q.y - 0.62f) < 0.09f) col = band;
        if (q.y > 1.05f) col = Hex(0x5A3A28);
        float nz = std::sqrt(1 - u * u);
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
        Vec2 from = centre + Vec2{s * 0.27f * r, 1.2f * r}, to = basket + Vec2{s * bh.x * 0.9f, -bh.y};
        c.FillSdf(std::min(from.x, to.x) - 1, from.y - 1, std::max(from.x, to.x) + 1, to.y + 1,
                  [=](Vec2 p) { return SdSegment(p, from, to, rope); }, Hex(0x3A2A1A), 0.8f);
    }
    c.FillSdf(basket.x - bh.x - 1, basket.y - bh.y - 1, basket.x + bh.x + 1, basket.y + bh.y + 1,
              [=](Vec2 p) { return SdBox(p, basket, bh, 0.04f * r); },
              [=](Vec2 p) {
                  float weave = 0.85f + 0.15f * std::sin((p.x - basket.x) / std::max(1.0f, r * 0.05f));
                  return Hex(0x9A6A36) * (weave * (1.05f - 0.35f * (p.y - basket.y + bh.y) / (2 * bh.y)));
              });
}

void PaintBalloons(Canvas& c) {
    const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
    const float horizon = 0.60f * H;
    c.Shade([&](float x, float y, Rgb) {
        float t = y / horizon;
        Rgb sky = Ramp({{0.0f, Hex(0x2E6CCB)}, {0.45f, Hex(0x79B0EA)}, {0.85f, Hex(0xD9E4EE)}, {1.0f, Hex(0xFBDDB0)}}, t);
        // Fair-weather clouds, flattened and lit from above.
        float n = Fbm(x / (W * 0.22f), y / (H * 0.07f), 5, 11);
        float cloud = Smooth(0.52f, 0.72f, n) * (1.0f - 0.6f * Smooth(0.7f, 1.0f, t));
        float shade = Fbm(x / (W * 0.1f), (y + H * 0.01f) / (H * 0.05f), 3, 12);
        Rgb cloudCol = Mix(Hex(0xFFFFFF), Hex(0xB8C6DC), Smooth(0.45f, 0.7f, shade) * 0.8f);
        return Grain(Mix(sky, cloudCol, cloud), x, y, W * 0.02f, 0.03f, 13);
    });
    // Three rows of hills, hazy far away and patched with fields near by.
    struct Layer {
        float base, amp, freq;
        Rgb tint;
        uint32_t seed;
    };
    const Layer layers[] = {{0.57f, 0.16f, 3.0f, Hex(0x6E9878), 21},
                            {0.66f, 0.10f, 2.6f, Hex(0x6E9E5A), 22},
                            {0.76f, 0.09f, 3.2f, Hex(0x4E8E3E), 23}};
    for (int li = 0; li < 3; ++li) {
        const Layer& L = layers[li];
        auto ridge = [&](float x) { return H * (L.base + L.amp * (Fbm(x / W * L.freq, 0.5f, 4, L.seed) - 0.5f)); };
        for (int xi = 0; xi < c.Width(); ++xi) {
            float x = xi + 0.5f, top = ridge(x);
            for (int yi = std::max(0, static_cast<int>(top) - 1); yi < c.Height(); ++yi) {
                float y = yi + 0.5f;
                float cover = Clamp01(y - top + 0.5f);
                if (cover <= 0) continue;
                Rgb col = L.tint;
                {
                    // Fields: Voronoi patches squashed by perspective, with hedges between.
                    float depth = (y - top) / H;
                    Cell cell = Voronoi(x / (W * 0.09f), (y - top) / (H * (0.025f + depth * 0.25f)) + li * 7,
                                        30 + li);
                    static const uint32_t kFields[] = {0x8DBE4A, 0xC9C25A, 0x5FA23E, 0xA7C95A, 0xD8B85A, 0x74B04C};
                    col = Hex(kFields[cell.id % 6]);
                    float stripes = 0.92f + 0.08f * std::sin((x * 0.8f + y * 1.7f) / std::max(1.0f, W * 0.006f) +
                                                             cell.id);
                    col = col * stripes;
                    if (cell.d2 - cell.d1 < 0.08f) col = Hex(0x2F6A2A);
                    col = Mix(col, L.tint, li == 0 ? 0.55f : 0.25f);
                }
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
            float r = W * (li == 0 ? 0.006f : 0.008f + 0.006f * li) * rng.Range(0.7f, 1.3f);
            Rgb leaf = Mix(Hex(0x2E5E24), Hex(0x4A7E2E), rng.Uniform());
            c.FillSdf(x - r, y - 2 * r, x + r, y + r, [=](Vec2 p) { return SdCircle(p, {x, y - r}, r); },
                      [=](Vec2 p) { return leaf * (1.15f - 0.5f * (p.y - (y - 2 * r)) / (2 * r)); });
        }
    }
    // A village on the nearest hill.
    Rng houses(77);
    for (int i = 0; i < 9; ++i) {
        float x = W * (0.12f + 0.09f * i + houses.Range(-0.02f, 0.02f));
        float y = H * (0.84f + houses.Range(0.0f, 0.1f));
        float s = W * houses.Range(0.018f, 0.026f);
        Rgb wall = Mix(Hex(0xF4EAD8), Hex(0xE8D2B0), houses.Uniform());
        c.FillSdf(x - s, y - s, x + s, y + s, [=](Vec2 p) { return SdBox(p, {x, y}, {s, s * 0.7f}); }, wall);
        std::vector<Vec2> roof = {{x - s * 1.25f, y - s * 0.6f}, {x + s * 1.25f, y - s * 0.6f}, {x, y - s * 1.6f}};
        c.FillSdf(x - 2 * s, y - 2 * s, x + 2 * s, y, [=](Vec2 p) { return SdPolygon(p, roof); },
                  Mix(Hex(0xB8402A), Hex(0x8A3A2A), houses.Uniform()));
        c.FillSdf(x - s, y - s, x + s, y + s, [=](Vec2 p) { return SdBox(p, {x + s * 0.3f, y + s * 0.2f}, {s * 0.22f, s * 0.3f}); },
                  Hex(0x5A3A24));
    }
    // The balloons, far (small) ones first, spread so every part of the sky has one.
    struct B {
        float x, y, r;
        uint32_t a, b, band;
        int gores;
    };
    const B balloons[] = {
        {0.88f, 0.30f, 0.035f, 0x3A7ADC, 0xF2F2F2, 0xE0B030, 8},  {0.40f, 0.40f, 0.040f, 0x44B04A, 0xF4E04A, 0x2A4A9A, 8},
        {0.10f, 0.47f, 0.045f, 0xE86A2A, 0xF8D04A, 0x9A2A4A, 8}, {0.66f, 0.47f, 0.05f, 0x8A4AC8, 0xF27AB0, 0xF8E060, 10},
        {0.92f, 0.08f, 0.06f, 0x2AA6A0, 0xF6F0D8, 0xE0502A, 10},  {0.56f, 0.10f, 0.075f, 0xF2C230, 0xE0402A, 0x2A5AC0, 12},
        {0.14f, 0.12f, 0.10f, 0xD8283A, 0xF6F2EA, 0x1E5AB8, 12},  {0.80f, 0.28f, 0.085f, 0x2A58C8, 0xF4C83A, 0xD8283A, 12},
        {0.34f, 0.28f, 0.115f, 0xF08A24, 0x8A2AA0, 0xF4E8C8, 14},
    };
    for (const B& b : balloons)
        DrawBalloon(c, {b.x * W, b.y * H}, b.r * W * 1.25f, Hex(b.a), Hex(b.b), Hex(b.band), b.gores);
}


// ---------------------------------------------------------------------------------------
// A coral reef with fish.

struct Segment {
    Vec2 a, b;
    float width;
    int depth;
};

void Branch(std::vector<Segment>& out, Rng& rng, Vec2 from, float angle, float length, float width, int depth,
            float spread) {
    Vec2 to = from + Vec2{std::sin(angle), -std::cos(angle)} * length;
    out.push_back({from, to, width, depth});
    if (depth == 0) return;
    int children = rng.Uniform() < 0.35f ? 3 : 2;
    for (int i = 0; i < children; ++i) {
        float a = angle + spread * (i - (children - 1) * 0.5f) + rng.Range(-0.25f, 0.25f);
        Branch(out, rng, to, a, length * rng.Range(0.62f, 0.8f), width * 0.75f, depth - 1, spread);
    }
}

void DrawBranches(Canvas& c, const std::vector<Segment>& segs, Rgb base, Rgb tip, int maxDepth) {
    for (const Segment& s : segs) {
        float t = 1.0f - static_cast<float>(s.depth) / maxDepth;
        Rgb col = Mix(base, tip, t);
        float w = s.width;
        c.FillSdf(std::min(s.a.x, s.b.x) - w, std::min(s.a.y, s.b.y) - w, std::max(s.a.x, s.b.x) + w,
                  std::max(s.a.y, s.b.y) + w, [=](Vec2 p) { return SdSegment(p, s.a, s.b, w); },
                  [=](Vec2 p) {
                      // Lit from above: the upper side of each branch is brighter.
                      Vec2 d = s.b - s.a;
                      float len = std::max(0.001f, Length(d));
                      float side = ((p.x - s.a.x) * d.y - (p.y - s.a.y) * d.x) / len / w;
                      return col * (0.8f + 0.25f * side + 0.1f * std::sin(p.x * 0.9f + p.y * 0.7f));
                  });
    }
}

void DrawFish(Canvas& c, Vec2 at, float len, bool facingLeft, int species, Rng& rng) {
    float dir = facingLeft ? -1.0f : 1.0f;
    Vec2 radii{len * 0.5f, len * (species == 3 ? 0.42f : 0.24f)};
    auto local = [=](Vec2 p) { return Vec2{(p.x - at.x) * dir, p.y - at.y}; };
    std::vector<Vec2> tail = {{-0.38f * len, 0}, {-0.72f * len, -0.22f * len}, {-0.68f * len, 0.22f * len}};
    if (species == 3) tail = {{-0.3f * len, 0}, {-0.6f * len, -0.3f * len}, {-0.6f * len, 0.3f * len}};
    Rgb bodyA, bodyB, finCol;
    switch (species) {
        case 0: bodyA = Hex(0xFF7A1A); bodyB = Hex(0xFFFFFF); finCol = Hex(0xFF8A2A); break;  // clown
        case 1: bodyA = Hex(0x1E5AE0); bodyB = Hex(0x0A1A40); finCol = Hex(0xFFD21E); break;  // blue tang
        case 2: bodyA = Hex(0xFFE03A); bodyB = Hex(0xF0B020); finCol = Hex(0xFFE86A); break;  // yellow tang
        default: bodyA = Hex(0xF0F0F0); bodyB = Hex(0x202020); finCol = Hex(0xF4D040); break; // angelfish
    }
    float wobble = rng.Range(-0.04f, 0.04f);
    auto sd = [=](Vec2 p) {
        Vec2 q = local(p);
        float body = SdEllipse(q, {0, 0}, radii);
        float t = SdPolygon(q, tail);
        float fin = species == 3 ? SdPolygon(q, {{-0.1f * len, -0.3f * len}, {0.1f * len, -0.3f * len}, {-0.35f * len, -0.62f * len}})
                                 : SdPolygon(q, {{-0.15f * len, -0.18f * len}, {0.15f * len, -0.2f * len}, {-0.22f * len, -0.36f * len}});
        if (species == 3) fin = std::min(fin, SdPolygon(q, {{-0.1f * len, 0.3f * len}, {0.1f * len, 0.3f * len}, {-0.35f * len, 0.62f * len}}));
        return std::min(body, std::min(t, fin));
    };
    auto paint = [=](Vec2 p) {
        Vec2 q = local(p);
        float u = q.x / len, v = q.y / radii.y;
        Rgb col = bodyA;
        if (SdEllipse(q, {0, 0}, radii) > 0.5f) {
            col = species == 1 && u < -0.35f ? Hex(0xFFD21E) : finCol;
        } else if (species == 0) {
            float band = std::fabs(std::fabs(u - 0.12f) - 0.0f);
            for (float b : {0.22f, -0.08f, -0.32f}) band = std::min(band, std::fabs(u - b));
            if (band < 0.045f) col = bodyB;
            else if (band < 0.065f) col = Hex(0x1A1A1A);
        } else if (species == 1) {
            if (std::fabs(v + 0.1f - 0.25f * std::sin(u * 6)) < 0.22f && u < 0.25f) col = bodyB;
        } else if (species == 2) {
            col = Mix(bodyA, bodyB, Clamp01(v * 0.5f + 0.5f));
        } else {
            int stripe = static_cast<int>(std::floor((u + 0.5f + wobble) * 7));
            col = stripe % 2 ? bodyA : bodyB;
        }
        float shade = 1.05f - 0.35f * Clamp01(v * 0.5f + 0.5f);
        Rgb out = col * shade;
        // The eye: white ring, black pupil.
        float eye = Length(q - Vec2{0.3f * len, -0.05f * len});
        if (eye < 0.06f * len) out = eye < 0.035f * len ? Hex(0x101010) : Hex(0xFFFFFF);
        return out;
    };
    float ext = len * 0.8f;
    c.FillSdf(at.x - ext, at.y - ext, at.x + ext, at.y + ext, sd, paint);
}

void PaintReef(Canvas& c) {
    const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
    const float floorY = 0.80f * H;
    c.Shade([&](float x, float y, Rgb) {
        float t = y / H;
        Rgb water = Ramp({{0.0f, Hex(0x7FE0E8)}, {0.25f, Hex(0x2AB0D0)}, {0.6f, Hex(0x1670B0)}, {1.0f, Hex(0x0C3C80)}}, t);
        // Shafts of light slanting down from the surface.
        float along = x + (y - 0.0f) * 0.35f;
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
            c.Blend(xi, yi, Mix(Hex(0x1A5A8A), Hex(0x2A7A9A), n), Clamp01(y - top) * 0.85f);
        }
    }
    // Sand with ripples.
    for (int xi = 0; xi < c.Width(); ++xi) {
        float x = xi + 0.5f;
        float top = floorY + H * 0.03f * (Fbm(x / W * 3, 0.8f, 3, 72) - 0.5f);
        for (int yi = static_cast<int>(top); yi < c.Height(); ++yi) {
            float y = yi + 0.5f;
            float ripple = std::sin((y + 6 * std::sin(x / (W * 0.05f))) / (H * 0.006f) + Fbm(x / 30, y / 30, 2, 73) * 4);
            Rgb sand = Mix(Hex(0xE8D49A), Hex(0xC8AE72), 0.5f + 0.3f * ripple);
            sand = Mix(sand, Hex(0x8AA8B0), Smooth(floorY + H * 0.05f, floorY - H * 0.02f, y) * 0.4f);
            c.Blend(xi, yi, Grain(sand, x, y, 4, 0.08f, 74), Clamp01(y - top));
        }
    }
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
            Vec2 p{x0 + std::sin(phase + t * 5) * W * 0.03f * t, H - height * t};
            float ww = w * (1.2f - 0.6f * t);
            c.FillSdf(std::min(prev.x, p.x) - ww * 3, p.y - ww, std::max(prev.x, p.x) + ww * 3, prev.y + ww,
                      [=](Vec2 q) { return SdSegment(q, prev, p, ww); }, col * (0.8f + 0.3f * t));
            if (s % 3 == 0) {
                float side = (s / 3) % 2 ? 1.0f : -1.0f;
                Vec2 leafEnd = p + Vec2{side * W * 0.035f, -H * 0.01f};
                c.FillSdf(std::min(p.x, leafEnd.x) - ww * 2, leafEnd.y - ww * 2, std::max(p.x, leafEnd.x) + ww * 2,
                          p.y + ww * 2, [=](Vec2 q) { return SdSegment(q, p, leafEnd, ww * 0.9f); }, col * 1.1f);
            }
            prev = p;
        }
    }
    // Coral heads across the floor: brain corals, branching corals and fans.
    for (int i = 0; i < 7; ++i) {
        float x = W * (0.07f + i * 0.145f + rng.Range(-0.03f, 0.03f));
        float y = floorY + H * rng.Range(0.02f, 0.12f);
        float r = W * rng.Range(0.06f, 0.1f);
        Rgb a = Hsv(rng.Range(0.02f, 0.14f), 0.55f, 0.95f), b = a * 0.6f;
        c.FillSdf(x - r, y - r, x + r, y + 2, [=](Vec2 p) { return std::max(SdEllipse(p, {x, y}, {r, r * 0.75f}), p.y - y); },
                  [=](Vec2 p) {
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
        DrawBranches(c, segs, Hex(kBase[i % 6]), Hex(kTip[i % 6]), fan ? 6 : 4);
    }
    // Anemones between the corals.
    for (int i = 0; i < 6; ++i) {
        Vec2 base{W * rng.Range(0.05f, 0.95f), floorY + H * rng.Range(0.06f, 0.18f)};
        float r = W * rng.Range(0.03f, 0.05f);
        for (int t = 0; t < 22; ++t) {
            float a = -1.3f + 2.6f * t / 21.0f + rng.Range(-0.05f, 0.05f);
            Vec2 tip = base + Vec2{std::sin(a) * r, -std::cos(a) * r * 1.2f};
            c.FillSdf(std::min(base.x, tip.x) - 3, tip.y - 3, std::max(base.x, tip.x) + 3, base.y + 3,
                      [=](Vec2 p) { return SdSegment(p, base, tip, r * 0.07f); },
                      [=](Vec2 p) { return Mix(Hex(0xB02A7A), Hex(0xFFB0E8), Clamp01(Length(p - base) / r)); });
        }
    }
    // Fish everywhere in the water, smaller ones further up.
    for (int i = 0; i < 34; ++i) {
        float gx = (i % 6 + rng.Range(0.1f, 0.9f)) / 6.0f, gy = (i / 6 + rng.Range(0.1f, 0.9f)) / 6.0f;
        Vec2 at{gx * W, (0.03f + gy * 0.78f) * H};
        float len = W * rng.Range(0.07f, 0.13f) * (0.7f + 0.5f * gy);
        static const int kSpecies[] = {0, 1, 2, 0, 1, 2, 3};
        DrawFish(c, at, len, rng.Uniform() < 0.5f, kSpecies[rng.Int(0, 6)], rng);
    }
    // Rising bubbles.
    for (int i = 0; i < 60; ++i) {
        Vec2 at{W * rng.Range(0.0f, 1.0f), H * rng.Range(0.0f, 0.85f)};
        float r = W * rng.Range(0.004f, 0.012f);
        c.FillSdf(at.x - r, at.y - r, at.x + r, at.y + r, [=](Vec2 p) { return std::fabs(SdCircle(p, at, r)) - std::max(0.5f, r * 0.15f); },
                  Hex(0xE8FAFF), 0.7f);
    }
}


// ---------------------------------------------------------------------------------------
// A city skyline at sunset, lit windows doubled in the harbour.

void PaintSkyline(Canvas& c) {
    const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
    const float shore = 0.70f * H;
    const Vec2 sun{0.80f * W, 0.52f * H};
    const float sunR = 0.05f * W;
    const Vec2 moon{0.13f * W, 0.13f * H};
    const float moonR = 0.035f * W;
    c.Shade([&](float x, float y, Rgb) {
        float t = y / shore;
        Rgb sky = Ramp({{0.0f, Hex(0x1E1850)}, {0.25f, Hex(0x4A2A78)}, {0.5f, Hex(0xA83A7A)}, {0.7f, Hex(0xF06A5A)},
                        {0.87f, Hex(0xFFA050)}, {1.0f, Hex(0xFFD890)}},
                       t);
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
        float star = HashFloat(cellX, cellY, 92);
        if (star > 0.993f && t < 0.35f) {
            float d = Length(Vec2{x - (cellX + 0.5f) * 7, y - (cellY + 0.5f) * 7});
            sky = Mix(sky, Rgb{1, 0.97f, 0.9f}, Clamp01(1.6f - d) * (1 - t / 0.35f) * (1 - cloud));
        }
        float md = std::max(Length(Vec2{x, y} - moon) - moonR, -(Length(Vec2{x, y} - moon - Vec2{moonR * 0.45f, -moonR * 0.2f}) - moonR * 0.85f));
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
            uint32_t id = rng.Int(0, 1 << 30);
            Rgb wall = rank == 0 ? Mix(Hex(0x7A4A7A), Hex(0x8A5A80), rng.Uniform())
                                 : Mix(Hex(0x241E3A), Hex(0x3A2A48), rng.Uniform());
            int style = rng.Int(0, 3);
            float cellW = W * 0.0075f, cellH = H * 0.014f;
            float litShare = rng.Range(0.25f, 0.65f);
            Rgb lamp = Hsv(rng.Range(0.09f, 0.15f), rng.Range(0.25f, 0.6f), 1.0f);
            auto sdf = [=](Vec2 p) {
                float d = SdBox(p, {(left + right) / 2, (top + shore) / 2 + 2}, {w / 2, (shore - top) / 2 + 2});
                if (style == 1) {  // stepped crown
                    d = std::max(d, -SdBox(p, {left, top}, {w * 0.2f, h * 0.06f}));
                    d = std::max(d, -SdBox(p, {right, top}, {w * 0.2f, h * 0.06f}));
                } else if (style == 2) {  // spire
                    d = std::min(d, SdPolygon(p, {{left + w * 0.3f, top}, {right - w * 0.3f, top}, {(left + right) / 2, top - h * 0.18f}}));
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
                if (p.y > top + cellH * 0.5f && p.x > left + cellW * 0.5f && p.x < right - cellW * 0.5f && ux > 0.25f &&
                    ux < 0.8f && uy > 0.2f && uy < 0.75f) {
                    float hash = HashFloat(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), id);
                    bool lit = hash < litShare;
                    if (rank == 0) col = lit ? Mix(wall, lamp, 0.35f) : wall * 0.9f;
                    else col = lit ? lamp * (0.8f + 0.25f * HashFloat(cx, cy, id + 1)) : Mix(wall, Hex(0x5A4A8A), 0.4f);
                }
                return col;
            };
            c.FillSdf(left - 2, top - h * 0.2f, right + 2, shore + 4, sdf, paint);
            // A red beacon on the tallest ones.
            if (rank == 1 && h > 0.4f * H) {
                Vec2 b{(left + right) / 2, top - (style >= 2 ? h * (style == 2 ? 0.18f : 0.15f) : 0)};
                c.FillSdf(b.x - 8, b.y - 8, b.x + 8, b.y + 8, [=](Vec2 p) { return SdCircle(p, b, W * 0.0025f); }, Hex(0xFF3A2A));
            }
            x = right + W * (rank == 0 ? rng.Range(-0.01f, 0.0f) : rng.Range(0.002f, 0.012f));
        }
    }
    // The quay.
    c.FillSdf(0, shore - 2, W, shore + H * 0.012f, [=](Vec2 p) { return SdBox(p, {W / 2, shore + H * 0.004f}, {W, H * 0.006f}); },
              [=](Vec2 p) {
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
            float wave = (Fbm(x / (W * 0.08f), y / (H * (0.004f + depth * 0.01f)), 4, 95) - 0.5f);
            float sx = x + wave * W * 0.02f * (0.3f + depth);
            float sy = 2 * waterTop - y - wave * H * 0.01f;
            Rgb refl = c.Sample(sx, std::max(0.5f, sy));
            Rgb water = Mix(refl * Rgb{0.7f, 0.72f, 0.85f}, Hex(0x1A1A40), 0.25f + 0.35f * depth);
            float sparkle = Smooth(0.18f, 0.26f, wave) * std::exp(-std::fabs(x - sun.x) / (W * 0.05f));
            water = water + Hex(0xFFD080) * (sparkle * 0.6f);
            c.At(xi, yi) = water;
        }
    }
    // Boats with their lamps on the water.
    for (int i = 0; i < 6; ++i) {
        float bx = W * (0.08f + 0.16f * i + rng.Range(-0.03f, 0.03f)), by = H * rng.Range(0.8f, 0.95f);
        float bl = W * rng.Range(0.03f, 0.05f);
        std::vector<Vec2> hull = {{bx - bl, by}, {bx + bl, by}, {bx + bl * 0.7f, by + bl * 0.25f}, {bx - bl * 0.8f, by + bl * 0.25f}};
        c.FillSdf(bx - bl - 2, by - bl, bx + bl + 2, by + bl, [=](Vec2 p) { return SdPolygon(p, hull); }, Hex(0x14101E));
        c.FillSdf(bx - bl, by - bl, bx + bl, by, [=](Vec2 p) { return SdBox(p, {bx - bl * 0.1f, by - bl * 0.15f}, {bl * 0.35f, bl * 0.15f}); },
                  Hex(0x2A2236));
        for (int l = 0; l < 3; ++l) {
            Vec2 lp{bx - bl * 0.35f + l * bl * 0.25f, by - bl * 0.17f};
            c.FillSdf(lp.x - 6, lp.y - 6, lp.x + 6, lp.y + 6, [=](Vec2 p) { return SdCircle(p, lp, W * 0.0022f); }, Hex(0xFFE0A0));
        }
    }
}


// ---------------------------------------------------------------------------------------
// A stained-glass rose window with medallions, backlit.

Rgb GlassColour(uint32_t id, int family) {
    static const uint32_t kFamilies[5][5] = {
        {0x1E3C9A, 0x2A5AC8, 0x3A2A8A, 0x1A6AB0, 0x4A3AB0},  // blues and violets
        {0x1E8A4A, 0x3AA040, 0x0E6A5A, 0x6AAA2A, 0x2A7A3A},  // greens
        {0xC8202A, 0xE0502A, 0xA01A4A, 0xF07A1A, 0xD0303A},  // reds and oranges
        {0xF0C020, 0xE8A018, 0xFFD850, 0xD89020, 0xF4E070},  // golds
        {0x8A2AA0, 0xB03A8A, 0x6A2A9A, 0xC04AA0, 0x7A3AC0},  // purples
    };
    return Hex(kFamilies[family][id % 5]);
}

void PaintGlass(Canvas& c) {
    const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
    const Vec2 centre{0.5f * W, 0.5f * H};
    const float R = 0.44f * H;
    const Vec2 corners[4] = {{0.11f * W, 0.16f * H}, {0.89f * W, 0.16f * H}, {0.11f * W, 0.84f * H}, {0.89f * W, 0.84f * H}};
    const float medR = 0.13f * H;
    const float lead = std::max(1.0f, H / 200.0f);
    c.Shade([&](float x, float y, Rgb) {
        Vec2 p{x, y};
        Vec2 d = p - centre;
        float r = Length(d);
        float angle = std::atan2(d.y, d.x) / (2 * kPi) + 0.5f;
        Rgb col;
        float edge;   // distance in pixels to the nearest lead line
        uint32_t piece;
        if (r < R) {
            float rr = r / R;
            if (rr < 0.18f) {
                piece = 1;
                col = GlassColour(2, 3);
                edge = R * 0.18f - r;
                // A star of gold and orange in the heart.
                float star = std::fabs(std::fmod(angle * 8 + 0.5f, 1.0f) - 0.5f);
                if (rr < 0.14f && rr > star * 0.25f + 0.04f) col = GlassColour(3, 2);
                edge = std::min(edge, std::fabs(rr - (star * 0.25f + 0.04f)) * R);
            } else if (rr < 0.55f) {
                int n = 12;
                float seg = angle * n;
                int k = static_cast<int>(seg);
                piece = 100 + k;
                // Petals: a pointed arch in each segment.
                float f = seg - k;
                float petal = 0.2f + 0.33f * std::sin(f * kPi);
                bool inPetal = rr < petal + 0.2f;
                col = inPetal ? GlassColour(k, k % 2 ? 2 : 4) : GlassColour(k + 2, 0);
                edge = std::min({std::fabs(rr - (petal + 0.2f)) * R, std::min(f, 1 - f) * r * 2 * kPi / n,
                                 (rr - 0.18f) * R, (0.55f - rr) * R});
                if (inPetal) piece += 50;
            } else if (rr < 0.9f) {
                int n = 24;
                float seg = angle * n + 0.5f;
                int k = static_cast<int>(seg);
                float f = seg - k;
                piece = 200 + k;
                float mid = 0.725f;
                bool inner = rr < mid;
                col = inner ? GlassColour(k, k % 3 == 0 ? 3 : 0) : GlassColour(k + 1, k % 2 ? 1 : 4);
                edge = std::min({std::min(f, 1 - f) * r * 2 * kPi / n, (rr - 0.55f) * R, (0.9f - rr) * R,
                                 std::fabs(rr - mid) * R});
                if (inner) piece += 40;
            } else {
                piece = 300;
                // The stone-coloured border ring with little roundels.
                int k = static_cast<int>(angle * 36);
                Vec2 roundel = centre + Vec2{std::cos(((k + 0.5f) / 36 - 0.5f) * 2 * kPi), std::sin(((k + 0.5f) / 36 - 0.5f) * 2 * kPi)} * (0.95f * R);
                float dr = Length(p - roundel) - 0.035f * R;
                col = dr < 0 ? GlassColour(k, k % 2 ? 2 : 3) : Hex(0xE8DCC0);
                edge = std::min({std::fabs(dr), (rr - 0.9f) * R, (1 - rr) * R});
                if (dr < 0) piece += 1 + k;
            }
        } else {
            // Medallions in the corners, each with its own colours.
            int near = -1;
            float md = 1e9f;
            for (int i = 0; i < 4; ++i) {
                float dm = Length(p - corners[i]);
                if (dm < md) {
                    md = dm;
                    near = i;
                }
            }
            if (md < medR) {
                float mr = md / medR;
                Vec2 dd = p - corners[near];
                float ma = std::atan2(dd.y, dd.x) / (2 * kPi) + 0.5f;
                int k = static_cast<int>(ma * 8);
                static const int kFam[4][2] = {{2, 3}, {4, 3}, {0, 3}, {1, 2}};
                if (mr < 0.3f) {
                    col = GlassColour(near, kFam[near][1]);
                    piece = 400 + near;
                    edge = (0.3f - mr) * medR;
                } else {
                    col = GlassColour(k + near, kFam[near][0]);
                    piece = 410 + near * 8 + k;
                    float f = ma * 8 - k;
                    edge = std::min({(mr - 0.3f) * medR, (1 - mr) * medR, std::min(f, 1 - f) * md * 2 * kPi / 8});
                }
            } else {
                // The field: irregular pieces, blue above shading to green below.
                Cell cell = Voronoi(x / (H * 0.085f), y / (H * 0.085f), 501, 0.8f);
                piece = cell.id;
                float t = y / H + (HashFloat(cell.id) - 0.5f) * 0.35f;
                int fam = t < 0.55f ? 0 : 1;
                if (HashFloat(cell.id, 7) < 0.12f) fam = 3;
                col = GlassColour(cell.id >> 3, fam);
                edge = (cell.d2 - cell.d1) * H * 0.085f * 0.5f;
                edge = std::min({edge, r - R, md - medR});
            }
        }
        // Backlight: brighter towards the middle; each piece has its own density and mottle.
        float density = 0.8f + 0.35f * HashFloat(piece, 3);
        float mottle = 0.85f + 0.3f * Fbm(x / (H * 0.03f), y / (H * 0.03f), 4, 510 + piece % 7);
        float light = 1.15f - 0.45f * Length(Vec2{(x - centre.x) / W, (y - centre.y) / H});
        Rgb glassLit = col * (density * mottle * light);
        glassLit = Mix(glassLit, Rgb{1, 1, 0.9f}, 0.12f * Smooth(0.6f, 0.9f, Fbm(x / (H * 0.02f), y / (H * 0.02f), 2, 520)));
        // Lead cames: dark with a faint highlight along their middle.
        float came = Clamp01(lead + 0.5f - edge);
        Rgb leadCol = Mix(Hex(0x1A1612), Hex(0x4A4238), Clamp01(1 - edge / lead) * 0.6f);
        return Mix(glassLit, leadCol, came);
    });
}


// ---------------------------------------------------------------------------------------
// A summer meadow full of flowers under a big tree.

void DrawFlower(Canvas& c, Vec2 at, float size, int kind, Rng& rng) {
    float spin = rng.Range(0, 2 * kPi);
    switch (kind) {
        case 0: {  // daisy
            for (int i = 0; i < 10; ++i) {
                float a = spin + i * 2 * kPi / 10;
                Vec2 tip = at + Vec2{std::cos(a), std::sin(a) * 0.6f} * size;
                c.FillSdf(at.x - size - 1, at.y - size - 1, at.x + size + 1, at.y + size + 1,
                          [=](Vec2 p) { return SdSegment(p, at, tip, size * 0.22f); },
                          [=](Vec2 p) { return Mix(Hex(0xFFFFFF), Hex(0xD8D8E8), Clamp01((p.y - at.y) / size + 0.3f)); });
            }
            c.FillSdf(at.x - size, at.y - size, at.x + size, at.y + size, [=](Vec2 p) { return SdEllipse(p, at, {size * 0.32f, size * 0.24f}); },
                      Hex(0xF4C020));
            break;
        }
        case 1: {  // poppy
            for (int i = 0; i < 4; ++i) {
                float a = spin + i * kPi / 2;
                Vec2 cpos = at + Vec2{std::cos(a), std::sin(a) * 0.65f} * (size * 0.45f);
                c.FillSdf(at.x - size * 1.2f, at.y - size, at.x + size * 1.2f, at.y + size,
                          [=](Vec2 p) { return SdEllipse(p, cpos, {size * 0.6f, size * 0.45f}); },
                          [=](Vec2 p) { return Hex(0xE0201A) * (0.75f + 0.35f * Clamp01(Length(p - at) / size)); });
            }
            c.FillSdf(at.x - size, at.y - size, at.x + size, at.y + size, [=](Vec2 p) { return SdCircle(p, at, size * 0.22f); },
                      Hex(0x201018));
            break;
        }
        case 2: {  // cornflower: a ragged blue rosette
            c.FillSdf(at.x - size, at.y - size, at.x + size, at.y + size,
                      [=](Vec2 p) {
                          Vec2 d = p - at;
                          float a = std::atan2(d.y / 0.7f, d.x);
                          return Length(Vec2{d.x, d.y / 0.7f}) - size * (0.75f + 0.25f * std::cos(a * 9 + spin));
                      },
                      [=](Vec2 p) { return Mix(Hex(0x2A4AE0), Hex(0x6A8AFF), Clamp01(Length(p - at) / size)); });
            c.FillSdf(at.x - size, at.y - size, at.x + size, at.y + size, [=](Vec2 p) { return SdCircle(p, at, size * 0.2f); },
                      Hex(0x3A1A6A));
            break;
        }
        case 3: {  // buttercups
            for (int i = 0; i < 5; ++i) {
                float a = spin + i * 2 * kPi / 5;
                Vec2 cpos = at + Vec2{std::cos(a), std::sin(a) * 0.7f} * (size * 0.4f);
                c.FillSdf(at.x - size, at.y - size, at.x + size, at.y + size, [=](Vec2 p) { return SdCircle(p, cpos, size * 0.38f); },
                          [=](Vec2 p) { return Hex(0xFFD818) * (0.8f + 0.3f * Clamp01(1 - (p.y - at.y + size) / (2 * size))); });
            }
            break;
        }
        default: {  // lavender spike
            for (int i = 0; i < 6; ++i) {
                Vec2 cpos = at + Vec2{0, -i * size * 0.4f};
                float r = size * (0.32f - i * 0.03f);
                c.FillSdf(cpos.x - r, cpos.y - r, cpos.x + r, cpos.y + r, [=](Vec2 p) { return SdEllipse(p, cpos, {r, r * 1.3f}); },
                          Mix(Hex(0x8A4AD0), Hex(0xB888F0), i / 6.0f));
            }
            break;
        }
    }
}

void PaintMeadow(Canvas& c) {
    const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
    const float horizon = 0.34f * H;
    c.Shade([&](float x, float y, Rgb) {
        float t = y / horizon;
        Rgb sky = Ramp({{0.0f, Hex(0x3A82D8)}, {0.6f, Hex(0x86BEEE)}, {1.0f, Hex(0xD8ECF6)}}, t);
        float n = Fbm(x / (W * 0.18f), y / (H * 0.09f), 6, 601);
        float cloud = Smooth(0.45f, 0.58f, n);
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
        float y = horizon + (H - horizon) * std::sqrt(rng.Uniform());
        float depth = (y - horizon) / (H - horizon);
        float x = rng.Range(0, W);
        float len = H * (0.005f + 0.05f * depth) * rng.Range(0.6f, 1.2f);
        Vec2 base{x, y}, tip{x + rng.Range(-0.4f, 0.4f) * len, y - len};
        float w = std::max(0.35f, W * 0.0015f * (0.5f + depth * 2));
        Rgb col = Mix(Hex(0x3A8A2A), Hex(0x9ACA50), rng.Uniform()) * (0.8f + 0.3f * depth);
        c.FillSdf(std::min(base.x, tip.x) - w, tip.y - w, std::max(base.x, tip.x) + w, base.y + w,
                  [=](Vec2 p) { return SdSegment(p, base, tip, w * Clamp01((p.y - tip.y) / len + 0.2f)); }, col);
    }
    // A broad tree on the right, its crown reaching into the sky.
    Vec2 trunkBase{0.80f * W, 0.58f * H};
    std::vector<Vec2> trunk = {{trunkBase.x - W * 0.035f, trunkBase.y}, {trunkBase.x + W * 0.04f, trunkBase.y},
                               {trunkBase.x + W * 0.015f, 0.25f * H}, {trunkBase.x - W * 0.015f, 0.25f * H}};
    c.FillSdf(trunkBase.x - W * 0.06f, 0.2f * H, trunkBase.x + W * 0.06f, trunkBase.y + 2, [=](Vec2 p) { return SdPolygon(p, trunk); },
              [=](Vec2 p) { return Mix(Hex(0x5A3A22), Hex(0x3A2414), Fbm(p.x / 3, p.y / 30, 3, 610)); });
    for (int i = 0; i < 90; ++i) {
        float a = rng.Range(0, 2 * kPi), d = std::sqrt(rng.Uniform());
        Vec2 cpos{trunkBase.x + std::cos(a) * d * W * 0.2f, 0.2f * H + std::sin(a) * d * H * 0.15f};
        float r = W * rng.Range(0.035f, 0.06f);
        float lift = (cpos.y - 0.05f * H) / (0.35f * H);
        Rgb leaf = Mix(Hex(0x5AAA3A), Hex(0x1E5A22), Clamp01(lift * 0.8f + rng.Range(-0.2f, 0.2f)));
        c.FillSdf(cpos.x - r, cpos.y - r, cpos.x + r, cpos.y + r,
                  [=](Vec2 p) { return SdCircle(p, cpos, r * (0.85f + 0.15f * Noise(p.x / 3, p.y / 3, 611))); },
                  [=](Vec2 p) { return leaf * (0.85f + 0.3f * Fbm(p.x / 4, p.y / 4, 2, 612)) * (1.1f - 0.3f * (p.y - cpos.y + r) / (2 * r)); });
    }
    // Flowers, back to front, in drifts of one kind.
    struct F {
        Vec2 at;
        float size;
        int kind;
    };
    std::vector<F> flowers;
    for (int i = 0; i < 1700; ++i) {
        float y = horizon + (H - horizon) * (0.02f + 0.98f * std::pow(rng.Uniform(), 0.7f));
        float depth = (y - horizon) / (H - horizon);
        float x = rng.Range(-0.02f, 1.02f) * W;
        float drift = Fbm(x / (W * 0.35f), y / (H * 0.2f), 3, 620);
        int kind = drift < 0.4f ? 1 : drift < 0.48f ? 3 : drift < 0.56f ? 0 : drift < 0.64f ? 2 : 4;
        if (rng.Uniform() < 0.25f) kind = rng.Int(0, 4);
        flowers.push_back({{x, y}, W * (0.004f + 0.035f * depth * depth) * rng.Range(0.7f, 1.2f) + 0.8f, kind});
    }
    std::sort(flowers.begin(), flowers.end(), [](const F& a, const F& b) { return a.at.y < b.at.y; });
    for (const F& f : flowers) DrawFlower(c, f.at, f.size, f.kind, rng);
    // Butterflies.
    for (int i = 0; i < 6; ++i) {
        Vec2 at{W * rng.Range(0.05f, 0.95f), H * rng.Range(0.25f, 0.8f)};
        float s = W * rng.Range(0.02f, 0.03f);
        Rgb wing = i % 2 ? Hex(0xFF9A20) : Hex(0x3AB8F0);
        for (float side : {-1.0f, 1.0f}) {
            Vec2 up = at + Vec2{side * s * 0.6f, -s * 0.35f}, low = at + Vec2{side * s * 0.45f, s * 0.45f};
            c.FillSdf(at.x - 2 * s, at.y - 2 * s, at.x + 2 * s, at.y + 2 * s,
                      [=](Vec2 p) { return std::min(SdEllipse(p, up, {s * 0.6f, s * 0.45f}), SdEllipse(p, low, {s * 0.4f, s * 0.32f})); },
                      [=](Vec2 p) { return Length(p - up) < s * 0.18f ? Hex(0xFFFFFF) : wing * (1.1f - 0.4f * Clamp01(Length(p - at) / s)); });
        }
        c.FillSdf(at.x - s, at.y - s, at.x + s, at.y + s, [=](Vec2 p) { return SdSegment(p, at + Vec2{0, -s * 0.5f}, at + Vec2{0, s * 0.5f}, s * 0.1f); },
                  Hex(0x201810));
    }
}


// ---------------------------------------------------------------------------------------
// A mosaic of planets in a starry nebula.

Rgb PlanetSurface(int type, float lon, float lat, uint32_t seed) {
    float x = lon * 2.0f, y = lat * 2.0f;
    switch (type) {
        case 0: {  // banded giant
            float b = std::sin(lat * 14 + Fbm(x * 1.5f, y * 4, 4, seed) * 4);
            return Mix(Hex(0xE8C89A), Hex(0xB86A3A), 0.5f + 0.5f * b);
        }
        case 1: {  // ocean world
            float land = Fbm(x * 1.2f, y * 1.2f, 6, seed);
            Rgb col = land > 0.55f ? Mix(Hex(0x4A8A3A), Hex(0xB8A068), Smooth(0.55f, 0.7f, land)) : Mix(Hex(0x1A4AA8), Hex(0x2A7AD0), land);
            if (std::fabs(lat) > 1.2f) col = Hex(0xF4F8FF);
            float cloud = Smooth(0.55f, 0.7f, Fbm(x * 2 + 9, y * 3, 5, seed + 1));
            return Mix(col, Hex(0xFFFFFF), cloud * 0.85f);
        }
        case 2: {  // cratered rock
            Cell cell = Voronoi(x * 2.5f, y * 2.5f, seed, 0.8f);
            float size = 0.15f + 0.2f * HashFloat(cell.id);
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
            return Mix(crust, Mix(Hex(0xFF5A10), Hex(0xFFD040), glow), glow);
        }
        case 5: {  // violet giant with a storm
            float b = std::sin(lat * 10 + Fbm(x * 2, y * 5, 4, seed) * 3);
            Rgb col = Mix(Hex(0x7A4AC0), Hex(0xD0A8F0), 0.5f + 0.5f * b);
            float storm = Length(Vec2{(lon - 0.4f) * 1.0f, (lat + 0.3f) * 1.8f});
            if (storm < 0.3f) col = Mix(Hex(0xF0E0FF), Hex(0xA04AA0), Smooth(0.0f, 0.3f, storm + 0.1f * std::sin(storm * 40)));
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
    c.FillSdf(centre.x - outer, centre.y - outer * tilt - 2, centre.x + outer, centre.y + outer * tilt + 2,
              [=](Vec2 p) {
                  Vec2 q{p.x - centre.x, (p.y - centre.y) / tilt};
                  float d = Length(q);
                  bool isFront = p.y > centre.y;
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
        return haloCol * (d < 1 ? 0.0f : 0.45f * std::exp(-(d - 1) * 12));
    });
    c.FillSdf(centre.x - r, centre.y - r, centre.x + r, centre.y + r, [=](Vec2 p) { return SdCircle(p, centre, r); },
              [=](Vec2 p) {
                  float u = (p.x - centre.x) / r, v = (p.y - centre.y) / r;
                  float z = std::sqrt(std::max(0.0f, 1 - u * u - v * v));
                  float lon = std::atan2(u, z), lat = std::asin(std::clamp(v, -1.0f, 1.0f));
                  Rgb surface = PlanetSurface(type, lon, lat, seed);
                  float lambert = std::max(0.0f, u * light.x + v * light.y + z * 0.70f);
                  float shade = 0.03f + 1.05f * std::pow(lambert, 1.2f);
                  Rgb out = surface * shade;
                  if (type == 4) out = out + Mix(Hex(0x000000), surface, 0.5f) * 0.5f;  // lava glows in the dark
                  return out + Hex(0xA8C8FF) * (std::pow(1 - z, 3.0f) * 0.35f * lambert);
              });
    if (type == 0) DrawRing(c, centre, r, 0.28f, true);
}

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
            Vec2 sc{(cx + 0.5f) * 5 + (HashFloat(cx, cy, 704) - 0.5f) * 3, (cy + 0.5f) * 5 + (HashFloat(cx, cy, 705) - 0.5f) * 3};
            float d = Length(Vec2{x, y} - sc);
            float b = (h - 0.97f) / 0.03f;
            space = space + Mix(Hex(0xFFD8B0), Hex(0xB8D0FF), HashFloat(cx, cy, 706)) * (Clamp01(1.2f - d) * (0.4f + 0.6f * b));
        }
        return space;
    });
    // A few bright stars with flares.
    Rng rng(7070);
    for (int i = 0; i < 14; ++i) {
        Vec2 at{rng.Range(0, W), rng.Range(0, H)};
        float len = W * rng.Range(0.01f, 0.025f);
        c.FillSdf(at.x - len, at.y - len, at.x + len, at.y + len,
                  [=](Vec2 p) {
                      Vec2 d = p - at;
                      return std::min(std::fabs(d.x) * 6 + std::fabs(d.y) - len * 0.6f, std::fabs(d.y) * 6 + std::fabs(d.x) - len * 0.6f) * 0.3f;
                  },
                  Hex(0xF0F4FF), 0.9f, 2.0f);
    }
    // A comet whose tail fades away from its head.
    Vec2 head{0.70f * W, 0.55f * H}, tail{0.47f * W, 0.36f * H};
    AddLight(c, tail.x - W * 0.04f, tail.y - W * 0.04f, head.x + W * 0.02f, head.y + W * 0.02f, [=](Vec2 p) {
        Vec2 ba = tail - head, pa = p - head;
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
        {0.13f, 0.16f, 0.10f, 1}, {0.40f, 0.12f, 0.06f, 2}, {0.66f, 0.20f, 0.11f, 5}, {0.90f, 0.10f, 0.05f, 3},
        {0.30f, 0.47f, 0.13f, 0}, {0.88f, 0.45f, 0.09f, 6}, {0.08f, 0.60f, 0.06f, 4}, {0.58f, 0.72f, 0.07f, 3},
        {0.14f, 0.88f, 0.075f, 0}, {0.38f, 0.90f, 0.05f, 2}, {0.82f, 0.84f, 0.13f, 7}, {0.57f, 0.42f, 0.035f, 2},
    };
    uint32_t seed = 720;
    for (const P& p : planets) DrawPlanet(c, {p.x * W, p.y * H}, p.r * H, p.type, seed++);
}


// ---------------------------------------------------------------------------------------
// Paper lanterns over a river at night, strung between the banks and drifting up.

void DrawLantern(Canvas& c, Vec2 at, float r, Rgb paper, int ribs) {
    AddLight(c, at.x - r * 3, at.y - r * 3, at.x + r * 3, at.y + r * 3, [=](Vec2 p) {
        float d = Length(p - at) / r;
        return paper * (0.35f * std::exp(-(d - 0.8f) * 1.6f) * (d > 0.9f ? 1.0f : 0.0f));
    });
    Vec2 radii{r, r * 0.82f};
    c.FillSdf(at.x - r - 1, at.y - r - 1, at.x + r + 1, at.y + r + 1, [=](Vec2 p) { return SdEllipse(p, at, radii); },
              [=](Vec2 p) {
                  float u = (p.x - at.x) / radii.x, v = (p.y - at.y) / radii.y;
                  float hw = std::sqrt(std::max(0.01f, 1 - v * v));
                  float across = std::clamp(u / hw, -1.0f, 1.0f);
                  // Bright in the middle where the flame shines through, ribs across.
                  float glow = 1.25f - 0.55f * std::fabs(across) - 0.25f * v * v;
                  float rib = std::fabs(std::sin(std::asin(across) * ribs * 0.5f));
                  Rgb col = Mix(paper * glow, paper * 0.55f, Smooth(0.92f, 1.0f, 1 - rib) * 0.6f);
                  return Mix(col, Hex(0xFFF4D0), Smooth(0.5f, 0.0f, Length(Vec2{u, v * 1.3f})) * 0.5f);
              });
    for (float s : {-1.0f, 1.0f}) {
        float y = at.y + s * radii.y * 0.95f;
        c.FillSdf(at.x - r * 0.5f, y - r * 0.2f, at.x + r * 0.5f, y + r * 0.2f,
                  [=](Vec2 p) { return SdBox(p, {at.x, y}, {r * 0.38f, r * 0.09f}, r * 0.03f); }, Hex(0x2A1A14));
    }
}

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
        c.FillSdf(x - w, top - h, x + w, bank + 1, [=](Vec2 p) { return SdBox(p, {x, top + h / 2 + 1}, {w / 2, h / 2 + 1}); },
                  [=](Vec2 p) {
                      bool window = std::fmod(p.x - x + w, w * 0.25f) < w * 0.1f && std::fmod(p.y - top, h * 0.4f) < h * 0.18f &&
                                    p.y > top + h * 0.2f;
                      return window ? Hex(0xFFC870) : Hex(0x1A1A30);
                  });
        std::vector<Vec2> roof = {{x - w * 0.75f, top}, {x + w * 0.75f, top}, {x + w * 0.3f, top - h * 0.45f}, {x - w * 0.3f, top - h * 0.45f}};
        c.FillSdf(x - w, top - h, x + w, top + 1, [=](Vec2 p) { return SdPolygon(p, roof); }, Hex(0x2A1A2A));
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
            c.FillSdf(prev.x - 1, std::min(prev.y, p.y) - 1, p.x + 1, std::max(prev.y, p.y) + 1,
                      [=](Vec2 q) { return SdSegment(q, prev, p, 0.5f); }, Hex(0x2A2A3A));
            prev = p;
        }
        int count = 6 + s;
        for (int k = 0; k < count; ++k) {
            float t = (k + 0.5f) / count;
            Vec2 hang{W * t, y0 + sag * 4 * t * (1 - t) + H * 0.02f * std::sin(t * 6 + s)};
            float r = W * (0.035f + 0.012f * s) * rng.Range(0.85f, 1.15f);
            c.FillSdf(hang.x - 1, hang.y - 1, hang.x + 1, hang.y + r * 0.6f,
                      [=](Vec2 q) { return SdSegment(q, hang, hang + Vec2{0, r * 0.5f}, 0.5f); }, Hex(0x2A2A3A));
            DrawLantern(c, hang + Vec2{0, r * 1.3f}, r, Hex(kPaper[rng.Int(0, 5)]), 6);
        }
    }
    // The river mirrors the sky and town with a shimmer.
    for (int yi = static_cast<int>(bank); yi < c.Height(); ++yi) {
        float y = yi + 0.5f, depth = (y - bank) / (H - bank);
        for (int xi = 0; xi < c.Width(); ++xi) {
            float x = xi + 0.5f;
            float wave = Fbm(x / (W * 0.1f), y / (H * (0.005f + depth * 0.02f)), 4, 804) - 0.5f;
            Rgb refl = c.Sample(x + wave * W * 0.03f, std::max(0.5f, 2 * bank - y));
            c.At(xi, yi) = Mix(refl * 0.7f, Hex(0x0A1030), 0.3f + 0.3f * depth) + Hex(0x3A4A8A) * (Smooth(0.15f, 0.3f, wave) * 0.25f);
        }
    }
    for (int i = 0; i < 12; ++i) {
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

}  // namespace

bool PaintPicture(const std::string& painter, Canvas& c) {
    static const std::pair<const char*, void (*)(Canvas&)> kPainters[] = {
        {"balloons", PaintBalloons}, {"reef", PaintReef},     {"skyline", PaintSkyline},
        {"glass", PaintGlass},       {"meadow", PaintMeadow}, {"planets", PaintPlanets},
        {"lanterns", PaintLanterns},
    };
    for (const auto& [name, paint] : kPainters)
        if (painter == name) {
            paint(c);
            return true;
        }
    return false;
}

}  // namespace resgen
