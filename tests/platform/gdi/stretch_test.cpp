// SurfaceStretch against a plain per-pixel reference of the same exact box-filter weights,
// and against the stretch's former implementation (support/stretch_reference.h) on sizes
// the plain reference is too slow for: every destination pixel must match bit for bit, and
// every pixel the stretch must not touch must keep its old colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gdi/region.h"
#include "gdi/surface.h"
#include "support/stretch_reference.h"

namespace {

using handheld::Region;
using handheld::Surface;

// The source pixels that make up destination index d along one axis, with their weights:
// when shrinking, each source pixel counts with the length of its overlap with the
// destination pixel's share (in units of 1 / dstLength); otherwise the pixel under the
// destination pixel's centre counts once. Pixels outside [0, limit) are left out.
struct Weight {
  int64_t index;
  uint64_t weight;
};

std::vector<Weight> ReferenceWeights(int64_t d, int64_t dstLength, int64_t srcStart, int64_t srcLength, bool mirror,
                                     int64_t limit) {
  const int64_t e = mirror ? dstLength - 1 - d : d;
  std::vector<Weight> out;
  if (srcLength <= dstLength) {
    const int64_t i = srcStart + (srcLength == dstLength ? e : ((2 * e + 1) * srcLength) / (2 * dstLength));
    if (i >= 0 && i < limit) out.push_back({i, 1});
    return out;
  }
  const int64_t from = e * srcLength, to = (e + 1) * srcLength;
  for (int64_t i = 0; i < srcLength; ++i) {
    const int64_t overlap = std::min(to, (i + 1) * dstLength) - std::max(from, i * dstLength);
    const int64_t absolute = srcStart + i;
    if (overlap > 0 && absolute >= 0 && absolute < limit) out.push_back({absolute, uint64_t(overlap)});
  }
  return out;
}

// The whole stretch, one destination pixel at a time, straight from the weights.
void ReferenceStretch(Surface& dst, int x, int y, int width, int height, const Surface& src, int srcX, int srcY,
                      int srcWidth, int srcHeight, const Region* clip) {
  if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return;
  const bool mirrorX = (width < 0) != (srcWidth < 0), mirrorY = (height < 0) != (srcHeight < 0);
  if (width < 0) x += width, width = -width;
  if (height < 0) y += height, height = -height;
  if (srcWidth < 0) srcX += srcWidth, srcWidth = -srcWidth;
  if (srcHeight < 0) srcY += srcHeight, srcHeight = -srcHeight;
  const Surface source = src;  // the stretch may read and write one surface
  for (int dy = std::max(y, 0); dy < std::min(y + height, dst.height); ++dy) {
    const auto wy = ReferenceWeights(dy - y, height, srcY, srcHeight, mirrorY, source.height);
    for (int dx = std::max(x, 0); dx < std::min(x + width, dst.width); ++dx) {
      if (clip != nullptr && !clip->Contains(dx, dy)) continue;
      const auto wx = ReferenceWeights(dx - x, width, srcX, srcWidth, mirrorX, source.width);
      uint64_t sum[3] = {0, 0, 0}, total = 0;
      for (const Weight& v : wy) {
        for (const Weight& h : wx) {
          const uint32_t px = source.Row(int(v.index))[h.index];
          const uint64_t w = v.weight * h.weight;
          for (int c = 0; c < 3; ++c) sum[c] += w * ((px >> (8 * c)) & 0xFF);
          total += w;
        }
      }
      if (total == 0) continue;
      uint32_t colour = 0;
      for (int c = 0; c < 3; ++c) colour |= uint32_t((sum[c] + total / 2) / total) << (8 * c);
      dst.Row(dy)[dx] = colour;
    }
  }
}

Surface RandomSurface(int width, int height, std::mt19937& random) {
  Surface s(width, height);
  for (uint32_t& p : s.pixels) p = random() & 0x00FFFFFF;
  return s;
}

std::string FirstDifference(const Surface& got, const Surface& want) {
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (got.Row(y)[x] != want.Row(y)[x]) {
        std::ostringstream out;
        out << "first difference at (" << x << ", " << y << "): got " << std::hex << got.Row(y)[x] << ", want "
            << want.Row(y)[x];
        return out.str();
      }
  return "none";
}

struct StretchCase {
  const char* what;
  int srcW, srcH;  // the source surface
  int dstW, dstH;  // the destination surface
  int x, y, width, height;
  int srcX, srcY, srcWidth, srcHeight;
  std::optional<RECT> clip[2];  // up to two clip rectangles
};

constexpr uint32_t kUntouched = 0x00123456;

TEST(StretchReference, MatchesThePlainWeightsBitForBit) {
  const StretchCase cases[] = {
      {"one pixel from many", 37, 23, 1, 1, 0, 0, 1, 1, 0, 0, 37, 23, {}},
      {"one pixel to one pixel", 1, 1, 3, 3, 1, 1, 1, 1, 0, 0, 1, 1, {}},
      {"one pixel spread out", 1, 1, 5, 4, 0, 0, 5, 4, 0, 0, 1, 1, {}},
      {"one column", 1, 29, 1, 4, 0, 0, 1, 4, 0, 0, 1, 29, {}},
      {"one row", 31, 1, 6, 1, 0, 0, 6, 1, 0, 0, 31, 1, {}},
      {"awkward ratio", 101, 67, 13, 11, 0, 0, 13, 11, 0, 0, 101, 67, {}},
      {"spans of one to five inner pixels", 53, 9, 40, 9, 0, 0, 40, 9, 0, 0, 53, 9, {}},
      {"spans of 2 to 7 pixels", 61, 7, 11, 7, 0, 0, 11, 2, 0, 0, 61, 7, {}},
      {"spans longer than a chunk", 1203, 3, 2, 1, 0, 0, 2, 1, 0, 0, 1203, 3, {}},
      {"one span of 600 pixels", 600, 2, 1, 1, 0, 0, 1, 1, 0, 0, 600, 2, {}},
      {"too wide to pack", 9001, 2, 4, 2, 0, 0, 4, 1, 0, 0, 9001, 2, {}},
      {"tall to short", 5, 700, 3, 2, 0, 0, 3, 2, 0, 0, 5, 700, {}},
      {"more rows in a span than a plain sum holds", 3, 4200, 2, 2, 0, 0, 2, 2, 0, 0, 3, 4200, {}},
      {"source of no columns", 0, 5, 3, 3, 0, 0, 3, 3, 0, 0, 4, 5, {}},
      {"shrink across, enlarge down", 47, 3, 9, 10, 0, 0, 9, 10, 0, 0, 47, 3, {}},
      {"enlarge across, shrink down", 3, 47, 10, 9, 0, 0, 10, 9, 0, 0, 3, 47, {}},
      {"enlarge both", 7, 5, 23, 19, 0, 0, 23, 19, 0, 0, 7, 5, {}},
      {"mirrored across", 45, 17, 8, 5, 7, 0, -8, 5, 0, 0, 45, 17, {}},
      {"mirrored down by the source", 45, 17, 8, 5, 0, 0, 8, 5, 0, 17, 45, -17, {}},
      {"mirrored both ways", 45, 17, 8, 5, 8, 5, -8, -5, 0, 0, 45, 17, {}},
      {"negative on both sides: no mirror", 45, 17, 8, 5, 8, 5, -8, -5, 45, 17, -45, -17, {}},
      {"source partly outside", 40, 30, 10, 10, 0, 0, 10, 10, -15, -7, 50, 45, {}},
      {"source wholly outside", 20, 20, 6, 6, 0, 0, 6, 6, 30, 30, 40, 40, {}},
      {"destination partly outside", 64, 48, 10, 10, -3, -4, 16, 12, 0, 0, 64, 48, {}},
      {"destination past the far edges", 64, 48, 10, 10, 6, 5, 16, 12, 0, 0, 64, 48, {}},
      {"clip rectangle", 90, 70, 16, 16, 0, 0, 16, 16, 0, 0, 90, 70, {RECT{3, 2, 11, 13}}},
      {"two clip rectangles", 90, 70, 16, 16, 0, 0, 16, 16, 0, 0, 90, 70, {RECT{0, 0, 5, 4}, RECT{9, 8, 15, 16}}},
      {"clipped and mirrored", 77, 33, 12, 12, 12, 1, -12, 10, 5, 3, 60, 29, {RECT{2, 0, 7, 12}, RECT{7, 5, 12, 9}}},
  };
  std::mt19937 random(20261222);
  for (const StretchCase& k : cases) {
    SCOPED_TRACE(k.what);
    const Surface src = RandomSurface(k.srcW, k.srcH, random);
    Region clip;
    for (const auto& r : k.clip)
      if (r) clip.Add(*r);
    const Region* clipArg = clip.Empty() ? nullptr : &clip;
    Surface got(k.dstW, k.dstH, kUntouched), want(k.dstW, k.dstH, kUntouched);
    handheld::SurfaceStretch(got, k.x, k.y, k.width, k.height, src, k.srcX, k.srcY, k.srcWidth, k.srcHeight, clipArg);
    ReferenceStretch(want, k.x, k.y, k.width, k.height, src, k.srcX, k.srcY, k.srcWidth, k.srcHeight, clipArg);
    EXPECT_TRUE(got.pixels == want.pixels) << FirstDifference(got, want);
  }
}

// A stretch of random rectangles of random sizes, mirrored or not, reaching past either
// surface or not, clipped or not, within the limits given.
struct RandomCase {
  int srcW, srcH, dstW, dstH;
  int x, y, width, height;
  int srcX, srcY, srcWidth, srcHeight;
  Region clip;
  const Region* Clip() const { return clip.Empty() ? nullptr : &clip; }
  std::string Describe() const {
    std::ostringstream out;
    out << srcW << "x" << srcH << " (" << srcX << ", " << srcY << ", " << srcWidth << ", " << srcHeight << ") onto "
        << dstW << "x" << dstH << " (" << x << ", " << y << ", " << width << ", " << height << ")";
    return out.str();
  }
};

struct RandomLimits {
  int srcW, srcH;  // the largest source surface
  int dst;         // the largest destination surface, across and down
  int rect;        // the largest destination rectangle
  int past;        // how far rectangles reach past the surfaces' edges
};

RandomCase MakeRandomCase(std::mt19937& random, const RandomLimits& limits) {
  auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  RandomCase k;
  k.srcW = between(1, limits.srcW);
  k.srcH = between(1, limits.srcH);
  k.dstW = between(1, limits.dst);
  k.dstH = between(1, limits.dst);
  k.width = between(1, limits.rect);
  k.height = between(1, limits.rect);
  k.srcWidth = between(1, k.srcW + limits.past);
  k.srcHeight = between(1, k.srcH + limits.past);
  k.x = between(-limits.past, k.dstW);
  k.y = between(-limits.past, k.dstH);
  k.srcX = between(-limits.past, k.srcW);
  k.srcY = between(-limits.past, k.srcH);
  if (between(0, 3) == 0) k.width = -k.width;
  if (between(0, 3) == 0) k.srcHeight = -k.srcHeight;
  if (between(0, 2) == 0) {
    k.clip.Add(RECT{between(0, k.dstW), between(0, k.dstH), between(0, k.dstW), between(0, k.dstH)});
    k.clip.Add(RECT{between(0, k.dstW), between(0, k.dstH), between(0, k.dstW), between(0, k.dstH)});
  }
  return k;
}

TEST(StretchReference, RandomRectanglesMatch) {
  std::mt19937 random(4000 * 3000);
  for (int round = 0; round < 300; ++round) {
    const RandomCase k = MakeRandomCase(random, RandomLimits{90, 60, 24, 30, 5});
    const Surface src = RandomSurface(k.srcW, k.srcH, random);
    Surface got(k.dstW, k.dstH, kUntouched), want(k.dstW, k.dstH, kUntouched);
    handheld::SurfaceStretch(got, k.x, k.y, k.width, k.height, src, k.srcX, k.srcY, k.srcWidth, k.srcHeight, k.Clip());
    ReferenceStretch(want, k.x, k.y, k.width, k.height, src, k.srcX, k.srcY, k.srcWidth, k.srcHeight, k.Clip());
    ASSERT_TRUE(got.pixels == want.pixels)
        << "round " << round << ": " << k.Describe() << "; " << FirstDifference(got, want);
  }
}

// A shrink of one colour keeps that colour exactly, however many pixels a span adds up:
// the brightest colours are the ones that would overflow a narrow sum.
TEST(StretchReference, OneColourStaysThatColour) {
  const int widths[] = {2, 3, 5, 17, 255, 257, 258, 513, 600, 1203, 8224, 8225, 9001};
  const uint32_t colours[] = {0x00FFFFFF, 0x00FF00FF, 0x0000FF00, 0x00808080, 0x00010203};
  for (int width : widths) {
    for (uint32_t colour : colours) {
      const Surface src(width, 3, colour);
      for (int dstWidth : {1, 2, 3}) {
        Surface dst(3, 1, kUntouched);
        handheld::SurfaceStretch(dst, 0, 0, dstWidth, 1, src, 0, 0, width, 3, nullptr);
        for (int x = 0; x < 3; ++x) {
          EXPECT_EQ(dst.Row(0)[x], x < dstWidth ? colour : kUntouched)
              << width << " pixels onto " << dstWidth << ", column " << x;
        }
      }
    }
  }
}

// The largest sums an exact shrink can make: the widest span that still packs, white, down
// more rows than a 32-bit sum of rows could hold.
TEST(StretchReference, WhiteAtTheLargestSumsStaysWhite) {
  const Surface src(8224, 2051, 0x00FFFFFF);
  Surface dst(1, 1, kUntouched);
  handheld::SurfaceStretch(dst, 0, 0, 1, 1, src, 0, 0, 8224, 2051, nullptr);
  EXPECT_EQ(dst.Row(0)[0], 0x00FFFFFFu);
}

// A photograph-sized shrink: long spans on both axes, as the board's start-up does it.
TEST(StretchReference, LargeShrinkMatches) {
  std::mt19937 random(268);
  const Surface src = RandomSurface(1333, 997, random);
  Surface got(24, 27, kUntouched), want(24, 27, kUntouched);
  handheld::SurfaceStretch(got, 0, 0, 24, 27, src, 0, 0, 1333, 997, nullptr);
  ReferenceStretch(want, 0, 0, 24, 27, src, 0, 0, 1333, 997, nullptr);
  EXPECT_TRUE(got.pixels == want.pixels) << FirstDifference(got, want);
}

// A surface of the given size in a busy pattern, cheaper to make than RandomSurface at the
// sizes of photographs.
Surface BusySurface(int width, int height, uint32_t seed) {
  Surface s(width, height);
  for (uint32_t& p : s.pixels) {
    seed = seed * 1664525u + 1013904223u;
    p = (seed >> 8) & 0x00FFFFFF;
  }
  return s;
}

// Runs a test body with the processor's own compilation of the stretch's loops, then with
// the baseline's, which the processor may never pick by itself.
template <class Body>
void WithEachCompilation(Body body) {
  for (bool baseline : {false, true}) {
    SCOPED_TRACE(baseline ? "the baseline's loops" : "the processor's loops");
    handheld::SetStretchBaselineOnly(baseline);
    body();
  }
  handheld::SetStretchBaselineOnly(false);
}

TEST(StretchFormer, MatchesTheFormerStretchPixelForPixel) {
  // Whole pictures onto a destination of their own, unless a case says otherwise.
  auto whole = [](const char* what, int srcW, int srcH, int dstW, int dstH) {
    return StretchCase{what, srcW, srcH, dstW, dstH, 0, 0, dstW, dstH, 0, 0, srcW, srcH, {}};
  };
  const StretchCase cases[] = {
      whole("a 0.3 MP photograph onto the board", 640, 480, 240, 268),
      whole("a 1 MP photograph halved, onto the board", 576, 432, 240, 268),
      whole("twice the board", 480, 536, 240, 268),
      whole("a camera photograph reduced by 8 (no common divisor down)", 500, 375, 240, 268),
      whole("a camera photograph whole", 4000, 3000, 240, 268),
      whole("a photograph onto the preview", 640, 480, 140, 140),
      whole("tall onto the board", 331, 997, 240, 268),
      whole("wide onto the board", 997, 331, 240, 268),
      whole("prime sizes onto an odd number of columns", 1009, 751, 241, 269),
      whole("onto one column", 640, 480, 1, 268),
      whole("onto one row", 640, 480, 240, 1),
      whole("spans of more than four pixels across", 640, 480, 100, 240),
      whole("257 rows onto one (16-bit sums)", 5, 257, 3, 1),
      whole("258 rows onto one (32-bit sums)", 5, 258, 3, 1),
      whole("sums beyond 32 bits", 2049, 2049, 1, 1),
      whole("shrink across, enlarge down", 640, 100, 240, 268),
      whole("enlarge across, shrink down", 100, 640, 240, 268),
      whole("a small picture enlarged", 120, 90, 240, 268),
      whole("an odd enlargement", 7, 5, 240, 268),
      whole("one pixel onto the board", 1, 1, 240, 268),
      {"mirrored across", 640, 480, 240, 268, 240, 0, -240, 268, 0, 0, 640, 480, {}},
      {"mirrored down by the source", 640, 480, 240, 268, 0, 0, 240, 268, 0, 480, 640, -480, {}},
      {"source partly outside on every side", 640, 480, 240, 268, 0, 0, 240, 268, -101, -57, 843, 611, {}},
      {"destination partly outside", 640, 480, 240, 268, -30, -41, 300, 320, 0, 0, 640, 480, {}},
      {"clipped to two rectangles",
       640,
       480,
       240,
       268,
       0,
       0,
       240,
       268,
       0,
       0,
       640,
       480,
       {RECT{7, 3, 101, 140}, RECT{150, 100, 239, 267}}},
      {"a destination of more than 65,535 rows (weights beyond 16 bits)",
       1,
       65538,
       1,
       8,
       0,
       0,
       1,
       65537,
       0,
       0,
       1,
       65538,
       {}},
  };
  uint32_t seed = 20270101;
  for (const StretchCase& k : cases) {
    SCOPED_TRACE(k.what);
    const Surface src = BusySurface(k.srcW, k.srcH, seed++);
    Region clip;
    for (const auto& r : k.clip)
      if (r) clip.Add(*r);
    const Region* clipArg = clip.Empty() ? nullptr : &clip;
    Surface want(k.dstW, k.dstH, kUntouched);
    stretchreference::SurfaceStretch(want, k.x, k.y, k.width, k.height, src, k.srcX, k.srcY, k.srcWidth, k.srcHeight,
                                     clipArg);
    WithEachCompilation([&] {
      Surface got(k.dstW, k.dstH, kUntouched);
      handheld::SurfaceStretch(got, k.x, k.y, k.width, k.height, src, k.srcX, k.srcY, k.srcWidth, k.srcHeight, clipArg);
      EXPECT_TRUE(got.pixels == want.pixels) << FirstDifference(got, want);
    });
  }
}

// Random rectangles as in RandomRectanglesMatch, at the sizes of pictures.
TEST(StretchFormer, RandomPicturesMatch) {
  std::mt19937 random(268 * 240);
  for (int round = 0; round < 300; ++round) {
    const RandomCase k = MakeRandomCase(random, RandomLimits{400, 400, 150, 200, 20});
    const Surface src = BusySurface(k.srcW, k.srcH, uint32_t(round));
    Surface want(k.dstW, k.dstH, kUntouched);
    stretchreference::SurfaceStretch(want, k.x, k.y, k.width, k.height, src, k.srcX, k.srcY, k.srcWidth, k.srcHeight,
                                     k.Clip());
    WithEachCompilation([&] {
      Surface got(k.dstW, k.dstH, kUntouched);
      handheld::SurfaceStretch(got, k.x, k.y, k.width, k.height, src, k.srcX, k.srcY, k.srcWidth, k.srcHeight,
                               k.Clip());
      ASSERT_TRUE(got.pixels == want.pixels)
          << "round " << round << ": " << k.Describe() << "; " << FirstDifference(got, want);
    });
  }
}

// A shrink to one pixel of half ones and half zeros is exactly one half, which rounds up; one
// one fewer and it rounds down. Sizes for each width of sums: 16 bits, 32 bits, and more.
TEST(StretchFormer, RoundsAnExactHalfUpAndJustBelowItDown) {
  struct Case {
    const char* what;
    int width, height;
  };
  for (const Case& k : {Case{"16-bit sums", 2, 128}, Case{"32-bit sums", 2, 300}, Case{"64-bit sums", 2050, 2049}}) {
    SCOPED_TRACE(k.what);
    for (bool oneFewer : {false, true}) {
      // Every other pixel is one (the width is even, so half of them are), save perhaps the
      // first one of them.
      Surface src(k.width, k.height, 0);
      for (int y = 0; y < k.height; ++y)
        for (int x = 0; x < k.width; ++x)
          if ((x + y) % 2 == 1) src.Row(y)[x] = 0x00010101;
      if (oneFewer) src.Row(0)[1] = 0;
      WithEachCompilation([&] {
        Surface dst(1, 1, kUntouched);
        handheld::SurfaceStretch(dst, 0, 0, 1, 1, src, 0, 0, k.width, k.height, nullptr);
        EXPECT_EQ(dst.Row(0)[0], oneFewer ? 0x00000000u : 0x00010101u) << (oneFewer ? "just below a half" : "a half");
      });
    }
  }
}

}  // namespace
