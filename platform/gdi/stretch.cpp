// SurfaceStretch: the box-filter stretch that StretchBlt and the picture decoder's scaling
// end in.
//
// A destination pixel that shrinks is the average of the source pixels under it, each
// weighed by how much of it the destination pixel covers. The weights are exact integers
// and so is the sum; only the average is rounded, once, to the nearest integer. The filter
// is separable and goes a destination row at a time: the source rows under it are added up
// with their weights (the vertical pass, over whole rows that stay in cache), then that
// row's sums under each destination column (the horizontal pass), then each sum is divided
// by its weights' total. The passes are plain loops over the channels' bytes, which the
// compiler vectorises: for every x86-64 processor, again for those with AVX2 (chosen when
// the program runs), and for WebAssembly's SIMD.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "gdi/surface.h"

// On x86-64 the passes are compiled twice, for the processors' common SSE2 and for AVX2, and
// the processor is asked once, when the stretch first runs, which of them it can run.
// WebAssembly has one kind of SIMD.
#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#define HANDHELD_STRETCH_AVX2 1
#endif

namespace handheld {

namespace {

// Four bytes a pixel, red, green, blue and the unused fourth, which the passes carry along
// as a fourth lane so that every loop runs over whole pixels; it is dropped at the end.
constexpr size_t kLanes = 4;

// How the destination pixels along one axis take their source pixels. A destination pixel
// covers an equal share of the source span; when shrinking, each source pixel inside that
// share counts with the length of its overlap; when enlarging, the source pixel under the
// destination pixel's centre is taken. Source pixels outside the source surface are left
// out, and a destination pixel left with nothing is not drawn.
//
// Overlaps are measured in units of 1 / (destination length) of a source pixel, then divided
// by the greatest common divisor of the two lengths, which every overlap shares: smaller
// weights, the same averages.
struct Tap {
  int first = 0;   // first source index, counted from the axis's `from`
  int count = 0;   // number of source pixels; 0 when the destination pixel is not drawn
  int offset = 0;  // into weights
  uint32_t total = 0;
};

struct Axis {
  std::vector<Tap> taps;  // one for each destination index in [from, to) of BuildAxis
  std::vector<uint32_t> weights;
  // The source indices that the taps take, [from, to) (absolute).
  int from = 0;
  int to = 0;
  // The total of a tap that lies wholly inside the source; the others are `irregular`.
  uint32_t fullTotal = 1;
  uint32_t largestWeight = 0;
  std::vector<int> irregular;  // the drawn taps whose total is not fullTotal
  // The drawn taps, [drawnFrom, drawnTo): those that take nothing lie at the ends.
  int drawnFrom = 0;
  int drawnTo = 0;
  // When no tap takes more than kMaxFixedSpan pixels: every tap as `span` pixels from
  // spanStarts[tap] (counted from `from`; zero weights for the pixels a shorter tap does not
  // take), so that the horizontal pass runs without branches. It takes the taps in pairs:
  // pixel k of taps 2j and 2j + 1 weigh spanWeights[((j * span + k) * 2 + t) * kLanes + l],
  // t the tap of the pair, once for each lane l. An odd last tap is paired with one that
  // takes nothing.
  int span = 0;
  std::vector<int> spanStarts;
  std::vector<uint32_t> spanWeights;
};

constexpr int kMaxFixedSpan = 8;

// dstLength and srcLength are positive; from..to are destination indices relative to the
// destination rectangle's start.
Axis BuildAxis(int dstLength, int srcStart, int srcLength, bool mirror, int srcLimit, int from, int to) {
  Axis axis;
  axis.taps.resize(size_t(to - from));
  const int64_t D = dstLength, S = srcLength;
  const bool shrinks = S > D;
  const int64_t unit = shrinks ? std::gcd(D, S) : 1;
  axis.fullTotal = shrinks ? uint32_t(S / unit) : 1;
  int64_t lowest = INT64_MAX, highest = INT64_MIN;
  for (int d = from; d < to; ++d) {
    const int64_t e = mirror ? D - 1 - d : d;
    Tap& tap = axis.taps[size_t(d - from)];
    tap.offset = static_cast<int>(axis.weights.size());
    if (!shrinks) {
      // 1:1 or enlarging: the nearest source pixel.
      int64_t i = S == D ? e : ((2 * e + 1) * S) / (2 * D);
      int64_t absolute = srcStart + i;
      if (absolute >= 0 && absolute < srcLimit) {
        tap.first = static_cast<int>(absolute);
        tap.count = 1;
        tap.total = 1;
        axis.weights.push_back(1);
      }
    } else {
      const int64_t spanStart = e * S, spanEnd = (e + 1) * S;
      int64_t first = spanStart / D, last = (spanEnd - 1) / D;
      // Leave out what lies outside the source surface.
      first = std::max<int64_t>(first, -int64_t(srcStart));
      last = std::min<int64_t>(last, int64_t(srcLimit) - 1 - srcStart);
      if (first <= last) {
        tap.first = static_cast<int>(srcStart + first);
        tap.count = static_cast<int>(last - first + 1);
        for (int64_t i = first; i <= last; ++i) {
          const int64_t w = (std::min((i + 1) * D, spanEnd) - std::max(i * D, spanStart)) / unit;
          axis.weights.push_back(static_cast<uint32_t>(w));
          tap.total += static_cast<uint32_t>(w);
        }
      }
    }
    if (tap.count > 0) {
      lowest = std::min<int64_t>(lowest, tap.first);
      highest = std::max<int64_t>(highest, tap.first + tap.count);
    }
  }
  if (lowest > highest) return axis;  // nothing is drawn
  axis.from = static_cast<int>(lowest);
  axis.to = static_cast<int>(highest);
  axis.drawnFrom = int(axis.taps.size());
  for (int i = 0; i < int(axis.taps.size()); ++i) {
    Tap& tap = axis.taps[size_t(i)];
    if (tap.count == 0) continue;
    tap.first -= axis.from;
    axis.drawnFrom = std::min(axis.drawnFrom, i);
    axis.drawnTo = i + 1;
    if (tap.total != axis.fullTotal) axis.irregular.push_back(i);
    for (int k = 0; k < tap.count; ++k)
      axis.largestWeight = std::max(axis.largestWeight, axis.weights[size_t(tap.offset + k)]);
    axis.span = std::max(axis.span, tap.count);
  }
  if (axis.span > kMaxFixedSpan) {
    axis.span = 0;
    return axis;
  }
  // A tap near the far end starts early enough for its span to stay inside [from, to), which
  // holds the longest tap.
  const int length = axis.to - axis.from;
  const size_t pairs = (axis.taps.size() + 1) / 2;
  axis.spanStarts.assign(pairs * 2, 0);
  axis.spanWeights.assign(pairs * 2 * size_t(axis.span) * kLanes, 0);
  for (size_t i = 0; i < axis.taps.size(); ++i) {
    const Tap& tap = axis.taps[i];
    if (tap.count == 0) continue;
    const int start = std::min(tap.first, length - axis.span);
    axis.spanStarts[i] = start;
    for (int k = 0; k < tap.count; ++k) {
      const size_t pixel = size_t(tap.first - start + k);
      uint32_t* lanes = &axis.spanWeights[(((i / 2) * size_t(axis.span) + pixel) * 2 + i % 2) * kLanes];
      std::fill(lanes, lanes + kLanes, axis.weights[size_t(tap.offset + k)]);
    }
  }
  return axis;
}

// The passes keep their sums in 32 bits when every destination pixel's total is at most
// kNarrowTotal, which it is when the full totals of the two axes multiply to no more: every
// sum and its rounding then stays below 2^30 (see DivideSums).
constexpr uint64_t kNarrowTotal = uint64_t(1) << 22;
// The vertical pass multiplies in 16 bits, so a row's weights must fit them: a weight is at
// most the destination's height (reduced), so only a destination taller than 65,535 pixels
// shrinking a taller source goes without.
constexpr uint32_t kMaxWeight = UINT16_MAX;

// The vertical pass: sums[i] = the sum over k < count of weights[k] * rows[k][i], for the
// bytes i < lanes of the source rows under one destination row. The rows between the first
// and the last all weigh the same, so they are added up in 16 bits first (257 rows of 255
// fit) and multiplied once.
[[gnu::always_inline]] inline void SumRows(uint32_t* __restrict sums, uint16_t* __restrict inner,
                                           const uint8_t* const* rows, const uint32_t* weights, int count,
                                           size_t lanes) {
  // Sixteen bits times sixteen, which every SIMD multiplies without the 32-bit product's
  // cost (the weights fit: see kMaxWeight).
  auto times = [](uint16_t w, uint16_t v) { return uint32_t(w) * uint32_t(v); };
  const uint8_t* __restrict a = rows[0];
  const uint16_t wa = uint16_t(weights[0]);
  if (count == 1) {
    for (size_t i = 0; i < lanes; ++i) sums[i] = times(wa, a[i]);
    return;
  }
  const uint8_t* __restrict b = rows[count - 1];
  const uint16_t wb = uint16_t(weights[count - 1]);
  if (count == 2) {
    for (size_t i = 0; i < lanes; ++i) sums[i] = times(wa, a[i]) + times(wb, b[i]);
    return;
  }
  const uint16_t wInner = uint16_t(weights[1]);
  if (count == 3) {
    const uint8_t* __restrict m = rows[1];
    for (size_t i = 0; i < lanes; ++i) sums[i] = times(wa, a[i]) + times(wInner, m[i]) + times(wb, b[i]);
    return;
  }
  if (count == 4) {
    const uint8_t* __restrict m = rows[1];
    const uint8_t* __restrict n = rows[2];
    for (size_t i = 0; i < lanes; ++i)
      sums[i] = times(wa, a[i]) + times(wInner, uint16_t(m[i] + n[i])) + times(wb, b[i]);
    return;
  }
  for (size_t i = 0; i < lanes; ++i) sums[i] = times(wa, a[i]) + times(wb, b[i]);
  for (int k = 1; k < count - 1;) {
    const int end = std::min(count - 1, k + 257);
    std::fill(inner, inner + lanes, 0);
    // Four rows at a time, so that `inner` is read and written once for the four.
    for (; k + 4 <= end; k += 4) {
      const uint8_t* __restrict r0 = rows[k];
      const uint8_t* __restrict r1 = rows[k + 1];
      const uint8_t* __restrict r2 = rows[k + 2];
      const uint8_t* __restrict r3 = rows[k + 3];
      for (size_t i = 0; i < lanes; ++i) inner[i] = uint16_t(inner[i] + ((r0[i] + r1[i]) + (r2[i] + r3[i])));
    }
    for (; k < end; ++k) {
      const uint8_t* __restrict row = rows[k];
      for (size_t i = 0; i < lanes; ++i) inner[i] = uint16_t(inner[i] + row[i]);
    }
    for (size_t i = 0; i < lanes; ++i) sums[i] += times(wInner, inner[i]);
  }
}

// The vertical pass when no destination row's total exceeds kNarrowRowTotal: then every sum
// and every product fits 16 bits, and the pass does twice the lanes in each instruction.
constexpr uint32_t kNarrowRowTotal = 65535 / 255;

[[gnu::always_inline]] inline void SumRowsNarrow(uint16_t* __restrict sums, uint16_t* __restrict unused,
                                                 const uint8_t* const* rows, const uint32_t* weights, int count,
                                                 size_t lanes) {
  (void)unused;
  const uint8_t* __restrict a = rows[0];
  const uint16_t wa = uint16_t(weights[0]);
  if (count == 1) {
    for (size_t i = 0; i < lanes; ++i) sums[i] = uint16_t(wa * a[i]);
    return;
  }
  const uint8_t* __restrict b = rows[count - 1];
  const uint16_t wb = uint16_t(weights[count - 1]);
  if (count == 2) {
    for (size_t i = 0; i < lanes; ++i) sums[i] = uint16_t(wa * a[i] + wb * b[i]);
    return;
  }
  const uint16_t wInner = uint16_t(weights[1]);
  const uint8_t* __restrict m = rows[1];
  if (count == 3) {
    for (size_t i = 0; i < lanes; ++i) sums[i] = uint16_t(wa * a[i] + wInner * m[i] + wb * b[i]);
    return;
  }
  const uint8_t* __restrict n = rows[2];
  if (count == 4) {
    for (size_t i = 0; i < lanes; ++i) sums[i] = uint16_t(wa * a[i] + wInner * (m[i] + n[i]) + wb * b[i]);
    return;
  }
  const uint8_t* __restrict o = rows[3];
  for (size_t i = 0; i < lanes; ++i) sums[i] = uint16_t(wa * a[i] + wInner * (m[i] + n[i] + o[i]) + wb * b[i]);
  for (int k = 4; k < count - 1; ++k) {
    const uint8_t* __restrict row = rows[k];
    for (size_t i = 0; i < lanes; ++i) sums[i] = uint16_t(sums[i] + wInner * row[i]);
  }
}

// One pixel's four lanes as the compiler's own vector type, which it turns into the SIMD of
// whatever it compiles for. The horizontal pass takes its sums a pixel at a time: as plain
// loops, its irregular spans would be vectorised across columns, with a load for each lane.
typedef uint32_t PixelLanes __attribute__((vector_size(kLanes * sizeof(uint32_t))));

inline PixelLanes LoadLanes(const uint32_t* p) {
  PixelLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline PixelLanes LoadLanes(const uint16_t* p) {
  typedef uint16_t NarrowLanes __attribute__((vector_size(kLanes * sizeof(uint16_t))));
  NarrowLanes v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_convertvector(v, PixelLanes);
}

inline void StoreLanes(uint32_t* p, PixelLanes v) { std::memcpy(p, &v, sizeof v); }

// The horizontal pass: the weighted sums, four lanes a destination column, of the row sums
// under each column in [from, to). As in the vertical pass, the pixels between a span's two
// ends weigh the same and are added up first.
template <class Sum>
[[gnu::always_inline]] inline void SumColumns(uint32_t* __restrict out, const Sum* __restrict sums, const Tap* taps,
                                              const uint32_t* weights, int from, int to) {
  for (int c = from; c < to; ++c) {
    const Tap& tap = taps[c];
    const Sum* p = sums + size_t(tap.first) * kLanes;
    const uint32_t* w = weights + tap.offset;
    const int last = tap.count - 1;
    PixelLanes s = w[0] * LoadLanes(p);
    if (last > 0) s += w[last] * LoadLanes(p + size_t(last) * kLanes);
    if (last > 1) {
      PixelLanes between = LoadLanes(p + kLanes);
      for (int k = 2; k < last; ++k) between += LoadLanes(p + size_t(k) * kLanes);
      s += w[1] * between;
    }
    StoreLanes(out + size_t(c) * kLanes, s);
  }
}

// The horizontal pass for taps of at most kMaxFixedSpan pixels, each taken as `Span` pixels
// (see Axis::span), two destination columns at a time: the columns [2 * from, 2 * to).
typedef uint32_t PairLanes __attribute__((vector_size(2 * sizeof(PixelLanes))));

// Two pixels' lanes, from p and from q. (Inlined: a function of its own cannot return a
// vector wider than the baseline's registers the same way everywhere.)
[[gnu::always_inline]] inline void LoadPair(const uint32_t* p, const uint32_t* q, PairLanes& out) {
  out = __builtin_shufflevector(LoadLanes(p), LoadLanes(q), 0, 1, 2, 3, 4, 5, 6, 7);
}

[[gnu::always_inline]] inline void LoadPair(const uint16_t* p, const uint16_t* q, PairLanes& out) {
  typedef uint16_t NarrowLanes __attribute__((vector_size(kLanes * sizeof(uint16_t))));
  NarrowLanes a, b;
  std::memcpy(&a, p, sizeof a);
  std::memcpy(&b, q, sizeof b);
  out = __builtin_convertvector(__builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7), PairLanes);
}

template <int Span, class Sum>
[[gnu::always_inline]] inline void SumSpansOf(uint32_t* __restrict out, const Sum* __restrict sums, const int* starts,
                                              const uint32_t* weights, int from, int to) {
  for (int pair = from; pair < to; ++pair) {
    const Sum* p = sums + size_t(starts[2 * pair]) * kLanes;
    const Sum* q = sums + size_t(starts[2 * pair + 1]) * kLanes;
    const uint32_t* w = weights + size_t(pair) * Span * 2 * kLanes;
    PairLanes s = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < Span; ++k) {
      PairLanes wk, v;
      std::memcpy(&wk, w + k * 2 * kLanes, sizeof wk);
      LoadPair(p + k * kLanes, q + k * kLanes, v);
      s += wk * v;
    }
    std::memcpy(out + size_t(pair) * 2 * kLanes, &s, sizeof s);
  }
}

template <class Sum>
[[gnu::always_inline]] inline void SumSpans(int span, uint32_t* __restrict out, const Sum* __restrict sums,
                                            const int* starts, const uint32_t* weights, int from, int to) {
  static_assert(kMaxFixedSpan == 8, "one case for each span");
  switch (span) {
    case 1:
      return SumSpansOf<1>(out, sums, starts, weights, from, to);
    case 2:
      return SumSpansOf<2>(out, sums, starts, weights, from, to);
    case 3:
      return SumSpansOf<3>(out, sums, starts, weights, from, to);
    case 4:
      return SumSpansOf<4>(out, sums, starts, weights, from, to);
    case 5:
      return SumSpansOf<5>(out, sums, starts, weights, from, to);
    case 6:
      return SumSpansOf<6>(out, sums, starts, weights, from, to);
    case 7:
      return SumSpansOf<7>(out, sums, starts, weights, from, to);
    default:
      return SumSpansOf<8>(out, sums, starts, weights, from, to);
  }
}

// The averages of a row's sums that share one total, rounded to the nearest, one byte a
// lane: the bytes make up the destination pixels, whose fourth byte is then cleared. The
// quotient comes from a single-precision product with the total's reciprocal, which is
// never more than one off (its error is below 2^-14, as the dividend is below 2^30 and the
// quotient below 256), and the remainder puts it right.
[[gnu::always_inline]] inline void DivideSums(uint32_t* __restrict pixels, const uint32_t* __restrict sums,
                                              size_t count, uint32_t total) {
  const int32_t t = int32_t(total), half = t / 2;
  const float inverse = 1.0f / float(t);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(pixels);
  for (size_t i = 0; i < count * kLanes; ++i) {
    const int32_t n = int32_t(sums[i]) + half;
    int32_t q = int32_t(float(n) * inverse);
    const int32_t r = n - q * t;
    q += int32_t(r >= t) - int32_t(r < 0);
    bytes[i] = uint8_t(q);
  }
  for (size_t c = 0; c < count; ++c) pixels[c] &= 0x00FFFFFF;
}

// The passes as the stretch calls them, compiled for the baseline and, where it can choose,
// for AVX2.
template <class Pass>
struct Compiled;
template <class... Args>
struct Compiled<void (*)(Args...)> {
  template <void (*Body)(Args...)>
  static void Baseline(Args... args) {
    Body(args...);
  }
#if HANDHELD_STRETCH_AVX2
  template <void (*Body)(Args...)>
  __attribute__((target("avx2"))) static void Avx2(Args... args) {
    Body(args...);
  }
#endif
};

// The passes for sums of one width.
template <class Sum>
struct Passes {
  void (*sumRows)(Sum*, uint16_t*, const uint8_t* const*, const uint32_t*, int, size_t);
  void (*sumColumns)(uint32_t*, const Sum*, const Tap*, const uint32_t*, int, int);
  void (*sumSpans)(int, uint32_t*, const Sum*, const int*, const uint32_t*, int, int);
  void (*divideSums)(uint32_t*, const uint32_t*, size_t, uint32_t);
};

template <class Sum, void (*RowsBody)(Sum*, uint16_t*, const uint8_t* const*, const uint32_t*, int, size_t)>
Passes<Sum> BaselinePasses() {
  return {&Compiled<decltype(RowsBody)>::template Baseline<RowsBody>,
          &Compiled<decltype(&SumColumns<Sum>)>::template Baseline<SumColumns<Sum>>,
          &Compiled<decltype(&SumSpans<Sum>)>::template Baseline<SumSpans<Sum>>,
          &Compiled<decltype(&DivideSums)>::template Baseline<DivideSums>};
}

#if HANDHELD_STRETCH_AVX2
template <class Sum, void (*RowsBody)(Sum*, uint16_t*, const uint8_t* const*, const uint32_t*, int, size_t)>
Passes<Sum> Avx2Passes() {
  return {&Compiled<decltype(RowsBody)>::template Avx2<RowsBody>,
          &Compiled<decltype(&SumColumns<Sum>)>::template Avx2<SumColumns<Sum>>,
          &Compiled<decltype(&SumSpans<Sum>)>::template Avx2<SumSpans<Sum>>,
          &Compiled<decltype(&DivideSums)>::template Avx2<DivideSums>};
}
#endif

bool g_baselineOnly = false;  // see SetStretchBaselineOnly

#if HANDHELD_STRETCH_AVX2
// Whether the processor has AVX2 and the system saves its registers.
bool ProcessorHasAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 0x6) != 0x6) return false;  // the SSE and AVX halves of the registers
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & bit_AVX2) != 0;
}
#endif

// The passes for the processor, with sums of 16 bits (narrow) or 32.
template <class Sum, void (*RowsBody)(Sum*, uint16_t*, const uint8_t* const*, const uint32_t*, int, size_t)>
const Passes<Sum>& ChosenPasses() {
  static const Passes<Sum> baseline = BaselinePasses<Sum, RowsBody>();
#if HANDHELD_STRETCH_AVX2
  static const Passes<Sum> avx2 = Avx2Passes<Sum, RowsBody>();
  static const bool hasAvx2 = ProcessorHasAvx2();
  if (hasAvx2 && !g_baselineOnly) return avx2;
#endif
  return baseline;
}

// One source row's bytes, from the axis's first source pixel on.
const uint8_t* RowBytes(const Surface& src, int y, int from) {
  return reinterpret_cast<const uint8_t*>(src.Row(y) + from);
}

// Writes the destination row's pixels [left, right) (absolute), within the clip.
void WriteRow(Surface& dst, int dy, const uint32_t* pixels, int originX, int left, int right, const Region* clip) {
  uint32_t* row = dst.Row(dy);
  auto write = [&](int from, int to) {
    if (from < to) std::memcpy(row + from, pixels + (from - originX), size_t(to - from) * sizeof(uint32_t));
  };
  if (clip == nullptr) {
    write(left, right);
    return;
  }
  for (const RECT& r : clip->Rects()) {
    if (dy < r.top || dy >= r.bottom) continue;
    write(std::max<int>(r.left, left), std::min<int>(r.right, right));
  }
}

bool RowReached(int dy, const Region* clip) {
  if (clip == nullptr) return true;
  for (const RECT& r : clip->Rects())
    if (dy >= r.top && dy < r.bottom) return true;
  return false;
}

// Totals beyond kNarrowTotal (millions of source pixels in one destination pixel), or weights
// beyond kMaxWeight: the same passes in 64 bits, one value at a time.
void AverageWide(const Surface& src, const Axis& ax, const Axis& ay, int dy0, int areaLeft, Surface& dst,
                 const Region* clip) {
  const size_t width = size_t(ax.to - ax.from);
  std::vector<uint64_t> sums(width * kLanes);
  std::vector<uint32_t> out(ax.taps.size());
  for (int r = ay.drawnFrom; r < ay.drawnTo; ++r) {
    const int dy = dy0 + r;
    if (!RowReached(dy, clip)) continue;
    const Tap& ty = ay.taps[size_t(r)];
    std::fill(sums.begin(), sums.end(), 0);
    for (int k = 0; k < ty.count; ++k) {
      const uint8_t* row = RowBytes(src, ay.from + ty.first + k, ax.from);
      const uint64_t w = ay.weights[size_t(ty.offset + k)];
      for (size_t i = 0; i < sums.size(); ++i) sums[i] += w * row[i];
    }
    for (int c = ax.drawnFrom; c < ax.drawnTo; ++c) {
      const Tap& tx = ax.taps[size_t(c)];
      const uint64_t total = uint64_t(tx.total) * ty.total;
      uint32_t pixel = 0;
      for (size_t l = 0; l < 3; ++l) {
        uint64_t s = 0;
        for (int k = 0; k < tx.count; ++k)
          s += ax.weights[size_t(tx.offset + k)] * sums[size_t(tx.first + k) * kLanes + l];
        pixel |= uint32_t((s + total / 2) / total) << (8 * l);
      }
      out[size_t(c)] = pixel;
    }
    WriteRow(dst, dy, out.data(), areaLeft, areaLeft + ax.drawnFrom, areaLeft + ax.drawnTo, clip);
  }
}

template <class Sum, void (*RowsBody)(Sum*, uint16_t*, const uint8_t* const*, const uint32_t*, int, size_t)>
void Average(const Surface& src, const Axis& ax, const Axis& ay, int dy0, int areaLeft, Surface& dst,
             const Region* clip) {
  const size_t lanes = size_t(ax.to - ax.from) * kLanes;
  const size_t columns = ax.taps.size();
  std::vector<Sum> sums(lanes);
  std::vector<uint16_t> inner(sizeof(Sum) > sizeof(uint16_t) ? lanes : 0);
  std::vector<uint32_t> columnSums((columns + 1) / 2 * 2 * kLanes);  // whole pairs of columns
  std::vector<uint32_t> out(columns);
  std::vector<const uint8_t*> rows;
  const Passes<Sum>& passes = ChosenPasses<Sum, RowsBody>();
  for (int r = ay.drawnFrom; r < ay.drawnTo; ++r) {
    const int dy = dy0 + r;
    if (!RowReached(dy, clip)) continue;
    const Tap& ty = ay.taps[size_t(r)];
    rows.resize(size_t(ty.count));
    for (int k = 0; k < ty.count; ++k) rows[size_t(k)] = RowBytes(src, ay.from + ty.first + k, ax.from);
    passes.sumRows(sums.data(), inner.data(), rows.data(), ay.weights.data() + ty.offset, ty.count, lanes);
    if (ax.span > 0)
      passes.sumSpans(ax.span, columnSums.data(), sums.data(), ax.spanStarts.data(), ax.spanWeights.data(),
                      ax.drawnFrom / 2, (ax.drawnTo + 1) / 2);
    else
      passes.sumColumns(columnSums.data(), sums.data(), ax.taps.data(), ax.weights.data(), ax.drawnFrom, ax.drawnTo);
    const uint32_t rowTotal = ty.total;
    const size_t first = size_t(ax.drawnFrom);
    passes.divideSums(out.data() + first, columnSums.data() + first * kLanes, size_t(ax.drawnTo - ax.drawnFrom),
                      ax.fullTotal * rowTotal);
    // The columns that reach past the source's edge have totals of their own.
    for (int c : ax.irregular) {
      const uint32_t t = ax.taps[size_t(c)].total * rowTotal;
      const uint32_t* s = columnSums.data() + size_t(c) * kLanes;
      out[size_t(c)] = ((s[0] + t / 2) / t) | (((s[1] + t / 2) / t) << 8) | (((s[2] + t / 2) / t) << 16);
    }
    WriteRow(dst, dy, out.data(), areaLeft, areaLeft + ax.drawnFrom, areaLeft + ax.drawnTo, clip);
  }
}

// Neither axis shrinks: every destination pixel is one source pixel. Rows that repeat one
// source row (enlarging downwards) are made once.
void Nearest(const Surface& src, const Axis& ax, const Axis& ay, int dy0, int areaLeft, Surface& dst,
             const Region* clip) {
  std::vector<uint32_t> out(ax.taps.size());
  int made = -1;  // the source row that `out` holds
  for (int r = ay.drawnFrom; r < ay.drawnTo; ++r) {
    const int dy = dy0 + r;
    if (!RowReached(dy, clip)) continue;
    const int sy = ay.from + ay.taps[size_t(r)].first;
    if (sy != made) {
      const uint32_t* row = src.Row(sy) + ax.from;
      for (int c = ax.drawnFrom; c < ax.drawnTo; ++c) out[size_t(c)] = row[ax.taps[size_t(c)].first] & 0x00FFFFFF;
      made = sy;
    }
    WriteRow(dst, dy, out.data(), areaLeft, areaLeft + ax.drawnFrom, areaLeft + ax.drawnTo, clip);
  }
}

}  // namespace

void SetStretchBaselineOnly(bool baselineOnly) { g_baselineOnly = baselineOnly; }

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
  if (ax.drawnFrom >= ax.drawnTo || ay.drawnFrom >= ay.drawnTo) return;
  if (srcWidth <= width && srcHeight <= height)
    Nearest(src, ax, ay, area.top, area.left, dst, clip);
  else if (uint64_t(ax.fullTotal) * ay.fullTotal > kNarrowTotal || ay.largestWeight > kMaxWeight)
    AverageWide(src, ax, ay, area.top, area.left, dst, clip);
  else if (ay.fullTotal <= kNarrowRowTotal)
    Average<uint16_t, SumRowsNarrow>(src, ax, ay, area.top, area.left, dst, clip);
  else
    Average<uint32_t, SumRows>(src, ax, ay, area.top, area.left, dst, clip);
}

}  // namespace handheld
