// The box-filter stretch exactly as the platform had it before its separable rewrite: the
// reference that SurfaceStretch must match pixel for pixel (tests/gdi/stretch_test.cpp) and
// the figure the benchmark measures it against (bench/stretch.cpp). Keep it as it is.
#include "support/stretch_reference.h"

#include <algorithm>
#include <cstring>
#include <vector>

// SSE2 is part of every x86-64 processor. Defining HANDHELD_SURFACE_SCALAR builds the plain
// C++ paths instead, which other processors use, so that they can be tested here too.
#if defined(__SSE2__) && defined(__x86_64__) && !defined(HANDHELD_SURFACE_SCALAR)
#include <emmintrin.h>
#define HANDHELD_SURFACE_SSE2 1
#endif

namespace stretchreference {

using handheld::Region;
using handheld::Surface;

namespace {

// How the destination pixels along one axis take their source pixels. A destination pixel
// covers an equal share of the source span; when shrinking, each source pixel inside that
// share counts with the length of its overlap (in units of 1 / destination length, so the
// weights are exact integers); when enlarging, the source pixel under the destination
// pixel's centre is taken. Source pixels outside the source surface are left out, and a
// destination pixel left with nothing is not drawn.
struct Tap {
  int first = 0;   // first source index (absolute)
  int count = 0;   // number of source pixels
  int offset = 0;  // into weights
  uint32_t total = 0;
};

struct Axis {
  std::vector<Tap> taps;  // one for each destination index in [from, to)
  std::vector<uint32_t> weights;
  // Every column's weighted channel sum fits in 21 bits, so FilterRow may add the three
  // channels in one word.
  bool packable = false;
};

constexpr uint64_t kLaneMask = (uint64_t(1) << 21) - 1;
// Filtered rows and their sums keep four values a destination column, so that one pixel's
// channels fill one SIMD register.
constexpr size_t kLanes = 4;

// One pixel's red, green and blue, 21 bits apart (see `packable`).
inline uint64_t Spread(uint64_t px) { return (px & 0xFF) | ((px & 0xFF00) << 13) | ((px & 0xFF0000) << 26); }

// The channel sums of count pixels, packed as Spread packs one. The caller makes sure that
// no sum outgrows its 21 bits.
inline uint64_t SumSpread(const uint32_t* p, int count) {
  uint64_t total = 0;
  for (int k = 0; k < count; ++k) total += Spread(p[k]);
  return total;
}

// dstLength and srcLength are positive; from..to are destination indices relative to the
// destination rectangle's start.
Axis BuildAxis(int dstLength, int srcStart, int srcLength, bool mirror, int srcLimit, int from, int to) {
  Axis axis;
  axis.taps.resize(size_t(to - from));
  const int64_t D = dstLength, S = srcLength;
  for (int d = from; d < to; ++d) {
    const int64_t e = mirror ? D - 1 - d : d;
    Tap& tap = axis.taps[size_t(d - from)];
    tap.offset = static_cast<int>(axis.weights.size());
    if (S <= D) {
      // 1:1 or enlarging: the nearest source pixel.
      int64_t i = S == D ? e : ((2 * e + 1) * S) / (2 * D);
      int64_t absolute = srcStart + i;
      if (absolute >= 0 && absolute < srcLimit) {
        tap.first = static_cast<int>(absolute);
        tap.count = 1;
        tap.total = 1;
        axis.weights.push_back(1);
      }
      continue;
    }
    const int64_t spanStart = e * S, spanEnd = (e + 1) * S;
    int64_t first = spanStart / D, last = (spanEnd - 1) / D;
    // Leave out what lies outside the source surface.
    first = std::max<int64_t>(first, -int64_t(srcStart));
    last = std::min<int64_t>(last, int64_t(srcLimit) - 1 - srcStart);
    if (first > last) continue;
    tap.first = static_cast<int>(srcStart + first);
    tap.count = static_cast<int>(last - first + 1);
    for (int64_t i = first; i <= last; ++i) {
      int64_t w = std::min((i + 1) * D, spanEnd) - std::max(i * D, spanStart);
      axis.weights.push_back(static_cast<uint32_t>(w));
      tap.total += static_cast<uint32_t>(w);
    }
  }
  uint64_t largest = 0;
  for (const Tap& tap : axis.taps) largest = std::max<uint64_t>(largest, tap.total);
  axis.packable = largest * 255 <= kLaneMask;
  return axis;
}

// Weighted channel sums of one source row for every destination column: four values a
// column (red, green, blue and a fourth that is never used). A packable axis gives 32-bit
// sums, any other 64-bit ones.
[[maybe_unused]] void FilterRow(const uint32_t* row, const Axis& axis, uint32_t* out) {
  const uint32_t* weights = axis.weights.data();
  {
    // The three channels side by side in one 64-bit word, 21 bits apart; no lane can carry
    // into the next (see `packable`). Only the two end pixels of a span overlap it in part:
    // the ones between all weigh the same (the destination length), so they are added up
    // first and multiplied once.
    for (const Tap& tap : axis.taps) {
      const uint32_t* p = row + tap.first;
      const uint32_t* w = weights + tap.offset;
      const int last = tap.count - 1;
      uint64_t sum = last >= 0 ? w[0] * Spread(p[0]) : 0;
      if (last > 0) {
        sum += w[last] * Spread(p[last]);
        if (last > 1) sum += uint64_t(w[1]) * SumSpread(p + 1, last - 1);
      }
      out[0] = static_cast<uint32_t>(sum & kLaneMask);
      out[1] = static_cast<uint32_t>((sum >> 21) & kLaneMask);
      out[2] = static_cast<uint32_t>(sum >> 42);
      out[3] = 0;
      out += kLanes;
    }
  }
}

void FilterRow(const uint32_t* row, const Axis& axis, uint64_t* out) {
  const uint32_t* weights = axis.weights.data();
  for (const Tap& tap : axis.taps) {
    uint64_t r = 0, g = 0, b = 0;
    const uint32_t* p = row + tap.first;
    const uint32_t* w = weights + tap.offset;
    for (int k = 0; k < tap.count; ++k) {
      const uint64_t px = p[k], wk = w[k];
      r += wk * (px & 0xFF);
      g += wk * ((px >> 8) & 0xFF);
      b += wk * ((px >> 16) & 0xFF);
    }
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = 0;
    out += kLanes;
  }
}

// sums += weight * filtered, lane by lane.
template <class Sum>
void AddWeighted(uint64_t* sums, const Sum* filtered, size_t count, uint32_t weight) {
  for (size_t i = 0; i < count; ++i) sums[i] += uint64_t(weight) * filtered[i];
}

// inner += filtered, lane by lane: the rows between the two ends of a span all weigh the
// same, so they are added first and multiplied once.
[[maybe_unused]] void AddPlain(uint32_t* inner, const uint32_t* filtered, size_t count) {
  for (size_t i = 0; i < count; ++i) inner[i] += filtered[i];
}

#ifdef HANDHELD_SURFACE_SSE2
// A packable axis's taps as the SIMD filter takes them: the two end pixels' weights side
// by side as 16-bit lanes (a packable axis has no weight above 8224), and the span's
// length; the pixels between its ends all weigh `innerWeight`.
struct VectorTap {
  __m128i endWeights;  // four lanes of the first pixel's weight, four of the last's
  int first = 0;
  int last = -1;  // index of the last pixel, relative to first; -1 when the tap has none
};

struct VectorAxis {
  std::vector<VectorTap> taps;
  __m128i innerWeight;  // eight 16-bit lanes
};

VectorAxis BuildVectorAxis(const Axis& axis) {
  VectorAxis v;
  v.taps.resize(axis.taps.size());
  uint32_t inner = 0;
  for (size_t i = 0; i < axis.taps.size(); ++i) {
    const Tap& tap = axis.taps[i];
    VectorTap& t = v.taps[i];
    t.first = tap.first;
    uint32_t w0 = 0, w1 = 0;
    if (tap.count > 0) {
      t.last = tap.count - 1;
      w0 = axis.weights[size_t(tap.offset)];
      // A single pixel is its own last pixel; it counts once.
      if (tap.count > 1) w1 = axis.weights[size_t(tap.offset + t.last)];
      if (tap.count > 2) inner = axis.weights[size_t(tap.offset + 1)];
    }
    const short a = static_cast<short>(w0), b = static_cast<short>(w1);
    t.endWeights = _mm_set_epi16(b, b, b, b, a, a, a, a);
  }
  v.innerWeight = _mm_set1_epi16(static_cast<short>(inner));
  return v;
}

// The widened channels of a pixel: four 16-bit lanes in the low half.
inline __m128i Widen(uint32_t px) {
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(px)), _mm_setzero_si128());
}

// 16-bit lanes times 16-bit weights, as 32-bit products of the low four lanes plus those of
// the high four.
inline __m128i MultiplyAdd(__m128i values, __m128i weights) {
  const __m128i lo = _mm_mullo_epi16(values, weights), hi = _mm_mulhi_epu16(values, weights);
  return _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi));
}

// FilterRow for a packable axis, one tap at a time in SIMD registers. Sums of up to 256
// pixels fit a 16-bit lane (256 * 255 < 65536); longer spans go in chunks.
void FilterRowVector(const uint32_t* row, const VectorAxis& axis, uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i innerWeight = axis.innerWeight;
  for (const VectorTap& tap : axis.taps) {
    if (tap.last < 0) {
      // Nothing of the source falls here; the column is never drawn.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), zero);
      out += kLanes;
      continue;
    }
    const uint32_t* p = row + tap.first;
    __m128i sum = MultiplyAdd(_mm_unpacklo_epi64(Widen(p[0]), Widen(p[tap.last])), tap.endWeights);
    for (int k = 1; k < tap.last;) {
      const int end = std::min(tap.last, k + 256);
      // The two halves of acc take every other pixel; they are added at the end.
      __m128i acc = zero;
      for (; k + 4 <= end; k += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(v, zero));
        acc = _mm_add_epi16(acc, _mm_unpackhi_epi8(v, zero));
      }
      if (k + 2 <= end) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k));
        acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(v, zero));
        k += 2;
      }
      if (k < end) {
        acc = _mm_add_epi16(acc, Widen(p[k]));
        ++k;
      }
      acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 8));
      // Only the low half holds sums; the high half multiplies to nothing.
      sum = _mm_add_epi32(sum, MultiplyAdd(_mm_unpacklo_epi64(acc, zero), innerWeight));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), sum);
    out += kLanes;
  }
}

// AddWeighted for 32-bit filtered sums, one column (four lanes) at a time.
void AddWeightedVector(uint64_t* sums, const uint32_t* filtered, size_t count, uint32_t weight) {
  const __m128i w = _mm_set1_epi32(static_cast<int>(weight));
  for (size_t i = 0; i < count; i += kLanes) {
    // Lanes 0, 2, 1, 3, so that the even-lane and odd-lane products land in order.
    const __m128i v =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(filtered + i)), _MM_SHUFFLE(3, 1, 2, 0));
    __m128i* s = reinterpret_cast<__m128i*>(sums + i);
    _mm_storeu_si128(s, _mm_add_epi64(_mm_loadu_si128(s), _mm_mul_epu32(v, w)));
    _mm_storeu_si128(s + 1, _mm_add_epi64(_mm_loadu_si128(s + 1), _mm_mul_epu32(_mm_srli_epi64(v, 32), w)));
  }
}

void AddPlainVector(uint32_t* inner, const uint32_t* filtered, size_t count) {
  for (size_t i = 0; i < count; i += kLanes) {
    __m128i* s = reinterpret_cast<__m128i*>(inner + i);
    _mm_storeu_si128(
        s, _mm_add_epi32(_mm_loadu_si128(s), _mm_loadu_si128(reinterpret_cast<const __m128i*>(filtered + i))));
  }
}
#endif

}  // namespace

void SurfaceStretch(Surface& dst, int x, int y, int width, int height, const Surface& src, int srcX, int srcY,
                    int srcWidth, int srcHeight, const Region* clip) {
  if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return;
  if (&dst == &src) {
    Surface snapshot = src;
    stretchreference::SurfaceStretch(dst, x, y, width, height, snapshot, srcX, srcY, srcWidth, srcHeight, clip);
    return;
  }
  // A negative size names the rectangle that ends at the given coordinate; a sign that
  // differs between source and destination mirrors along that axis.
  const bool mirrorX = (width < 0) != (srcWidth < 0);
  const bool mirrorY = (height < 0) != (srcHeight < 0);
  if (width < 0) x += width, width = -width;
  if (height < 0) y += height, height = -height;
  if (srcWidth < 0) srcX += srcWidth, srcWidth = -srcWidth;
  if (srcHeight < 0) srcY += srcHeight, srcHeight = -srcHeight;
  if (width == srcWidth && height == srcHeight && !mirrorX && !mirrorY) {
    handheld::SurfaceCopy(dst, x, y, width, height, src, srcX, srcY, clip);
    return;
  }

  RECT area = handheld::RectIntersection(RECT{x, y, x + width, y + height}, dst.Bounds());
  if (clip != nullptr) area = handheld::RectIntersection(area, clip->Bounds());
  if (handheld::RectEmpty(area)) return;

  const Axis ax = BuildAxis(width, srcX, srcWidth, mirrorX, src.width, area.left - x, area.right - x);
  const Axis ay = BuildAxis(height, srcY, srcHeight, mirrorY, src.height, area.top - y, area.bottom - y);
  const int columns = area.right - area.left;

  // One source row filtered along x: 32-bit sums when the x axis is packable.
  const size_t lanes = size_t(columns) * kLanes;
  std::vector<uint32_t> narrow(ax.packable ? lanes : 0);
  std::vector<uint64_t> wide(ax.packable ? 0 : lanes);
  std::vector<uint64_t> sums(lanes);
  // The rows between the ends of a span, added without their weight. Each narrow sum is
  // below 2^21, so up to 2048 of them fit 32 bits.
  std::vector<uint32_t> inner(ax.packable ? lanes : 0);
  constexpr int kMaxInnerRows = 2048;
  std::vector<uint32_t> out(static_cast<size_t>(columns));
  int cachedRow = -1;  // the source row that `narrow` or `wide` holds
#ifdef HANDHELD_SURFACE_SSE2
  const VectorAxis vx = ax.packable ? BuildVectorAxis(ax) : VectorAxis{};
  auto filterNarrow = [&](const uint32_t* row) { FilterRowVector(row, vx, narrow.data()); };
  auto addWeighted = [&](const uint32_t* f, uint32_t w) { AddWeightedVector(sums.data(), f, lanes, w); };
  auto addPlain = [&]() { AddPlainVector(inner.data(), narrow.data(), lanes); };
#else
  auto filterNarrow = [&](const uint32_t* row) { FilterRow(row, ax, narrow.data()); };
  auto addWeighted = [&](const uint32_t* f, uint32_t w) { AddWeighted(sums.data(), f, lanes, w); };
  auto addPlain = [&]() { AddPlain(inner.data(), narrow.data(), lanes); };
#endif

  const bool nearest = srcWidth <= width && srcHeight <= height;
  // Destination row `ty` as the weighted sums of the source rows under it, normalised by
  // the weights that fell inside the source.
  auto average = [&](const Tap& ty) {
    std::fill(sums.begin(), sums.end(), 0);
    const bool plainInner = ax.packable && ty.count > 2 && ty.count - 2 <= kMaxInnerRows;
    if (plainInner) std::fill(inner.begin(), inner.end(), 0);
    for (int k = 0; k < ty.count; ++k) {
      const int sy = ty.first + k;
      if (sy != cachedRow) {
        if (ax.packable)
          filterNarrow(src.Row(sy));
        else
          FilterRow(src.Row(sy), ax, wide.data());
        cachedRow = sy;
      }
      const uint32_t wy = ay.weights[size_t(ty.offset + k)];
      if (!ax.packable)
        AddWeighted(sums.data(), wide.data(), lanes, wy);
      else if (plainInner && k > 0 && k < ty.count - 1)
        addPlain();
      else
        addWeighted(narrow.data(), wy);
    }
    if (plainInner) addWeighted(inner.data(), ay.weights[size_t(ty.offset + 1)]);
    for (int c = 0; c < columns; ++c) {
      const uint64_t total = uint64_t(ax.taps[size_t(c)].total) * ty.total;
      if (total == 0) continue;
      const uint64_t half = total / 2;
      const double inverse = 1.0 / double(total);
      // Rounded division by multiplying with the reciprocal, corrected to the exact
      // integer quotient: a 64-bit division for each channel would cost more than the
      // rest of the pixel.
      auto divide = [&](uint64_t sum) {
        const uint64_t n = sum + half;
        uint64_t q = static_cast<uint64_t>(double(n) * inverse);
        if (q * total > n)
          --q;
        else if ((q + 1) * total <= n)
          ++q;
        return static_cast<uint32_t>(q);
      };
      const uint64_t* sum = &sums[size_t(c) * kLanes];
      out[size_t(c)] = divide(sum[0]) | (divide(sum[1]) << 8) | (divide(sum[2]) << 16);
    }
  };

  for (int dy = area.top; dy < area.bottom; ++dy) {
    const Tap& ty = ay.taps[size_t(dy - area.top)];
    if (ty.count == 0) continue;
    // Skip rows that no clip rectangle reaches before doing any work for them.
    if (clip != nullptr) {
      bool reached = false;
      for (const RECT& r : clip->Rects()) reached |= dy >= r.top && dy < r.bottom;
      if (!reached) continue;
    }
    if (nearest) {
      // Neither axis shrinks: every destination pixel is one source pixel.
      const uint32_t* srcRow = src.Row(ty.first);
      for (int c = 0; c < columns; ++c) {
        const Tap& tx = ax.taps[size_t(c)];
        if (tx.count != 0) out[size_t(c)] = srcRow[tx.first] & 0x00FFFFFF;
      }
    } else {
      average(ty);
    }
    uint32_t* row = dst.Row(dy);
    auto write = [&](int left, int right) {
      for (int c = left; c < right; ++c) {
        if (ax.taps[size_t(c - area.left)].total != 0) row[c] = out[size_t(c - area.left)];
      }
    };
    if (clip == nullptr) {
      write(area.left, area.right);
    } else {
      for (const RECT& r : clip->Rects()) {
        if (dy < r.top || dy >= r.bottom) continue;
        write(std::max(r.left, area.left), std::min(r.right, area.right));
      }
    }
  }
}

}  // namespace stretchreference
