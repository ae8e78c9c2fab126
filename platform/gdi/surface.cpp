// Surfaces: fills, copies and stretches, clipped to both surfaces and to a region.
#include "gdi/surface.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define HANDHELD_SURFACE_SSE2 1
#endif

namespace handheld {

Surface::Surface(int w, int h, uint32_t fill)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(size_t(width) * size_t(height), fill) {}

namespace {

// Calls fn for every part of area (already within the destination) that the clip allows.
// A region's rectangles do not overlap, so every pixel is visited at most once.
template <class Fn>
void ForEachClipRect(const RECT& area, const Region* clip, Fn fn) {
  if (RectEmpty(area)) return;
  if (clip == nullptr) {
    fn(area);
    return;
  }
  for (const RECT& r : clip->Rects()) {
    RECT part = RectIntersection(area, r);
    if (!RectEmpty(part)) fn(part);
  }
}

}  // namespace

void SurfaceFill(Surface& dst, const RECT& rect, uint32_t colour, const Region* clip) {
  RECT area = RectIntersection(rect, dst.Bounds());
  ForEachClipRect(area, clip, [&](const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y) std::fill(dst.Row(y) + r.left, dst.Row(y) + r.right, colour);
  });
}

void SurfaceCopy(Surface& dst, int x, int y, int width, int height, const Surface& src, int srcX, int srcY,
                 const Region* clip) {
  if (width <= 0 || height <= 0) return;
  // Clip the source rectangle to the source, carry that over to the destination, and clip
  // to the destination.
  RECT source = RectIntersection(RECT{srcX, srcY, srcX + width, srcY + height}, src.Bounds());
  if (RectEmpty(source)) return;
  const int dx = x - srcX, dy = y - srcY;
  RECT area = RectIntersection(RECT{source.left + dx, source.top + dy, source.right + dx, source.bottom + dy},
                               dst.Bounds());
  if (RectEmpty(area)) return;
  if (&dst == &src) {
    // Copying a surface onto itself: with several clip rectangles, one part could read
    // pixels that an earlier part already overwrote, so read from a snapshot instead.
    RECT from{area.left - dx, area.top - dy, area.right - dx, area.bottom - dy};
    if (!RectEmpty(RectIntersection(from, area))) {
      Surface snapshot(from.right - from.left, from.bottom - from.top);
      for (int row = from.top; row < from.bottom; ++row) {
        std::memcpy(snapshot.Row(row - from.top), src.Row(row) + from.left, size_t(snapshot.width) * 4);
      }
      SurfaceCopy(dst, area.left, area.top, snapshot.width, snapshot.height, snapshot, 0, 0, clip);
      return;
    }
  }
  ForEachClipRect(area, clip, [&](const RECT& r) {
    size_t bytes = size_t(r.right - r.left) * 4;
    for (int row = r.top; row < r.bottom; ++row) {
      std::memcpy(dst.Row(row) + r.left, src.Row(row - dy) + (r.left - dx), bytes);
    }
  });
}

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

// One pixel's red, green and blue, 21 bits apart (see `packable`).
inline uint64_t Spread(uint64_t px) { return (px & 0xFF) | ((px & 0xFF00) << 13) | ((px & 0xFF0000) << 26); }

// The channel sums of count pixels, packed as Spread packs one. The caller makes sure that
// no sum outgrows its 21 bits.
inline uint64_t SumSpread(const uint32_t* p, int count) {
#ifdef HANDHELD_SURFACE_SSE2
  // Each pixel's bytes widen to four 16-bit lanes; the two halves of the accumulator take
  // every other pixel. Chunks of 256 pixels keep a lane within 256 * 255 < 65536.
  const __m128i zero = _mm_setzero_si128();
  uint64_t total = 0;
  while (count > 0) {
    const int chunk = std::min(count, 256);
    __m128i acc = zero;
    int k = 0;
    for (; k + 4 <= chunk; k += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(v, zero));
      acc = _mm_add_epi16(acc, _mm_unpackhi_epi8(v, zero));
    }
    if (k + 2 <= chunk) {
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k));
      acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(v, zero));
      k += 2;
    }
    if (k < chunk) {
      acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p[k])), zero));
    }
    acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 8));
    const uint64_t lanes = static_cast<uint64_t>(_mm_cvtsi128_si64(acc));
    total += (lanes & 0xFFFF) | ((lanes & 0xFFFF0000) << 5) | ((lanes & 0xFFFF00000000) << 10);
    p += chunk;
    count -= chunk;
  }
  return total;
#else
  uint64_t total = 0;
  for (int k = 0; k < count; ++k) total += Spread(p[k]);
  return total;
#endif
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

// Weighted channel sums of one source row for every destination column: three values a
// column (red, green, blue). A packable axis gives 32-bit sums, any other 64-bit ones.
void FilterRow(const uint32_t* row, const Axis& axis, uint32_t* out) {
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
      out += 3;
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
    out += 3;
  }
}

// sums += weight * filtered, lane by lane. With 32-bit filtered sums this is a widening
// multiply that the compiler does two lanes at a time.
template <class Sum>
void AddWeighted(uint64_t* sums, const Sum* filtered, size_t count, uint32_t weight) {
  for (size_t i = 0; i < count; ++i) sums[i] += uint64_t(weight) * filtered[i];
}

}  // namespace

void SurfaceStretch(Surface& dst, int x, int y, int width, int height, const Surface& src, int srcX, int srcY,
                    int srcWidth, int srcHeight, const Region* clip) {
  if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return;
  if (&dst == &src) {
    Surface snapshot = src;
    SurfaceStretch(dst, x, y, width, height, snapshot, srcX, srcY, srcWidth, srcHeight, clip);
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
    SurfaceCopy(dst, x, y, width, height, src, srcX, srcY, clip);
    return;
  }

  RECT area = RectIntersection(RECT{x, y, x + width, y + height}, dst.Bounds());
  if (clip != nullptr) area = RectIntersection(area, clip->Bounds());
  if (RectEmpty(area)) return;

  const Axis ax = BuildAxis(width, srcX, srcWidth, mirrorX, src.width, area.left - x, area.right - x);
  const Axis ay = BuildAxis(height, srcY, srcHeight, mirrorY, src.height, area.top - y, area.bottom - y);
  const int columns = area.right - area.left;

  // One source row filtered along x: 32-bit sums when the x axis is packable.
  const size_t lanes = size_t(columns) * 3;
  std::vector<uint32_t> narrow(ax.packable ? lanes : 0);
  std::vector<uint64_t> wide(ax.packable ? 0 : lanes);
  std::vector<uint64_t> sums(lanes);
  std::vector<uint32_t> out(static_cast<size_t>(columns));
  int cachedRow = -1;  // the source row that `narrow` or `wide` holds

  const bool nearest = srcWidth <= width && srcHeight <= height;
  // Destination row `ty` as the weighted sums of the source rows under it, normalised by
  // the weights that fell inside the source.
  auto average = [&](const Tap& ty) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int k = 0; k < ty.count; ++k) {
      const int sy = ty.first + k;
      if (sy != cachedRow) {
        if (ax.packable) FilterRow(src.Row(sy), ax, narrow.data());
        else FilterRow(src.Row(sy), ax, wide.data());
        cachedRow = sy;
      }
      const uint32_t wy = ay.weights[size_t(ty.offset + k)];
      if (ax.packable) AddWeighted(sums.data(), narrow.data(), lanes, wy);
      else AddWeighted(sums.data(), wide.data(), lanes, wy);
    }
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
        if (q * total > n) --q;
        else if ((q + 1) * total <= n) ++q;
        return static_cast<uint32_t>(q);
      };
      const uint64_t* sum = &sums[size_t(c) * 3];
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

}  // namespace handheld
