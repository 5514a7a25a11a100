// Separable Gaussian blur of a 32-bit image in place.
//
// Every output's level is that of the same straight sum in doubles
//   w[0]*c[i] + w[1]*(c[i-1] + c[i+1]) + w[2]*(c[i-2] + c[i+2]) + ...
// taken in that order, with the edge pixels repeated outward by the
// kernel's reach.  Faster sums stand in for it wherever they are proven to
// give its level, and the sum itself is taken where they cannot tell.
// Short kernels (at most four weights) go straight from the pixels, sixteen
// outputs side by side in fixed point.  Longer ones split each run (a row,
// then a column) into three planes of floats, one per colour channel, and
// sum in floats, sixteen side by side; neighbouring outputs are side by
// side along the row in the row pass and across a band of neighbouring
// columns in the column pass.  The levels go straight back into the pixels,
// the three channels packed at once.  blur32 runs both passes in one sweep
// down the image; they are also exported over ranges of rows and columns,
// for callers that split the work over their threads.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "plixel/Simd.h"
#include "plixel/plixel.h"

namespace plixel {
namespace {

constexpr int kMaxTaps = 100;
constexpr int kFixedBits = 22;  // fraction bits of the fixed-point sums of short kernels

struct Kernel {
  double w[kMaxTaps];
  float wf[kMaxTaps];  // w rounded to floats, for the fast sums
  int32_t fixed[4];    // the first of w in fixed point (kFixedBits), for the sums straight from the pixels
  int size = 0;
  int32_t doubtBits = 0;  // bits of 1/2 - margin, where a fast sum is too close to a whole level
  // Bit c (of word c / 32) is set where a run of level c throughout sums to
  // c - 1 rather than c: the normalised weights add up to 1 only up to
  // rounding.  Valid when `flatKnown`.
  V16u flatLoss{};
  bool flatKnown = false;
};

void Normalise(Kernel& k) {
  double sum = 0.0;
  for (int i = 0; i < k.size; ++i) sum += k.w[i];
  const double total = 2.0 * sum - k.w[0];
  const double scale = 1.0 / total;
  for (int i = 0; i < k.size; ++i) k.w[i] *= scale;
}

// sigma must be positive (and not NaN).  w[0] is always 1 before the first
// normalisation, so the totals are at least 1 and the kernel is finite.
Kernel MakeKernel(double sigma) {
  Kernel k;
  k.size = kMaxTaps;
  for (int i = 0; i < kMaxTaps; ++i) {
    const double x = i / sigma;
    k.w[i] = std::exp2(1.4426950408889634 * (-0.5 * (x * x)));
  }
  Normalise(k);
  // Drop the outer weights while their share stays below half a level of an
  // 8-bit channel in 256; the weight that reaches that share goes too.
  const double limit = 0.5 / (256 + 256);
  double dropped = 0.0;
  while (k.size > 1) {
    dropped += 2.0 * k.w[k.size - 1];
    --k.size;
    if (dropped >= limit) break;
  }
  Normalise(k);
  // A sum of `size` weighted levels (at most 255 in all) taken in floats is
  // off the exact sum by less than (size + 1) rounding steps of 2^-24 of
  // 256, the weights' own rounding included; the sum in doubles is off by a
  // far smaller amount.  The margin covers both, rounded up to a power of
  // two so that 1 - margin is exact.
  for (int i = 0; i < k.size; ++i) k.wf[i] = float(k.w[i]);
  for (int i = 0; i < 4; ++i) k.fixed[i] = i < k.size ? int32_t(std::lround(std::ldexp(k.w[i], kFixedBits))) : 0;
  const double bound = (k.size + 3) * 0x1p-16;
  float margin = 0x1p-16f;
  while (margin < bound) margin *= 2;
  const float doubt = 0.5f - margin;
  std::memcpy(&k.doubtBits, &doubt, sizeof doubt);
  // The level of a centre whose every pair of neighbours adds up to twice
  // its own level, summed as every output is.
  k.flatKnown = true;
  for (int c = 0; c < 256; ++c) {
    double sum = k.w[0] * double(c);
    for (int t = 1; t < k.size; ++t) sum += k.w[t] * (double(c) + double(c));
    const double loss = double(c) - std::trunc(sum);
    if (loss == 1.0)
      k.flatLoss[c / 32] |= 1u << (c % 32);
    else if (loss != 0.0)
      k.flatKnown = false;
  }
  return k;
}

// Truncate toward zero, then limit to 0..255 (the sums are never negative;
// rounding can carry them a hair above 255).
PLIXEL_INLINE void StoreLevels(int32_t* out, const V8d& sum) {
  V8i v = __builtin_convertvector(sum, V8i);
  v = v > 255 ? V8i{255, 255, 255, 255, 255, 255, 255, 255} : v;
  v = v < 0 ? V8i{0, 0, 0, 0, 0, 0, 0, 0} : v;
  std::memcpy(out, &v, sizeof v);
}

PLIXEL_INLINE V16f LoadV16f(const float* p) {
  V16f v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

PLIXEL_INLINE V8d Wide8(const float* p) {
  V8f v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_convertvector(v, V8d);
}

// Whether the sign bit is set in any lane.
PLIXEL_INLINE bool AnySign(const V16i& m) {
  const V8i h = __builtin_shufflevector(m, m, 0, 1, 2, 3, 4, 5, 6, 7) |
                __builtin_shufflevector(m, m, 8, 9, 10, 11, 12, 13, 14, 15);
  const V4i q = __builtin_shufflevector(h, h, 0, 1, 2, 3) | __builtin_shufflevector(h, h, 4, 5, 6, 7);
  uint64_t u[2];
  std::memcpy(u, &q, sizeof u);
  return ((u[0] | u[1]) & 0x8000000080000000ull) != 0;
}

// ---------------------------------------------------------------------------
// Planes.  A plane holds the values of one channel for one segment of a run,
// cell by cell; a cell is one pixel in the row pass and one row of a band of
// kBand neighbouring columns in the column pass.  Cells -reach ..
// len - 1 + reach (and a block beyond) are readable.  The values are whole
// levels, held in floats (exact for whole levels).

constexpr size_t kRowBlock = 32;  // row pass: outputs summed side by side
constexpr size_t kBand = 32;      // column pass: columns per band (two cache lines of pixels)
constexpr size_t kLanes = 32;     // column pass: columns summed side by side

// The sums of 8 outputs in doubles, exactly as the plain loop takes them
// (the sum of two whole levels is exact in floats as in doubles).
PLIXEL_INLINE V8d Exact8(const float* p, ptrdiff_t tap, const Kernel& k) {
  V8d a = k.w[0] * Wide8(p);
  for (int t = 1; t < k.size; ++t) {
    const ptrdiff_t d = ptrdiff_t(t) * tap;
    a += k.w[t] * (Wide8(p - d) + Wide8(p + d));
  }
  return a;
}

PLIXEL_INLINE V16f Pair(const float* lo, const float* hi) { return LoadV16f(lo) + LoadV16f(hi); }

// The levels of 16 sums taken in floats, and in the sign bit of each lane
// whether it is in doubt.  Both the float sum and the double sum of the
// plain loop lie within the kernel's margin of the true weighted sum, so a
// float sum at least the margin away from every whole number truncates to
// the level of the double one.  A lane is in doubt when its distance from
// the middle between two whole numbers, |frac - 1/2|, reaches 1/2 - margin
// (rounding of frac - 1/2 only ever puts more lanes in doubt); the test
// compares the bits of positive floats as integers.
PLIXEL_INLINE V16i FastLevels(const V16f& s, int32_t doubtBits, V16i& v) {
  const V16i t = __builtin_convertvector(s, V16i);
  const V16f mid = (s - __builtin_convertvector(t, V16f)) - 0.5f;  // s is in [t, t + 1): exact
  v = t > 255 ? V16i{} + 255 : t;
  V16i dist;
  std::memcpy(&dist, &mid, sizeof dist);
  dist &= 0x7FFFFFFF;
  return ~(dist - doubtBits);
}

// Mends the levels of 16 outputs whose fast sums are in doubt (sign bits
// of `doubt`).  Where every pair of neighbours adds up to twice the centre,
// as throughout flat areas, the level is the kernel's level for that
// centre; otherwise the 16 are summed again exactly.
PLIXEL_INLINE void Mend16(const float* p, ptrdiff_t tap, const Kernel& k, const V16i& doubt, int32_t* o) {
  const V16f centre = LoadV16f(p);
  const V16f twice = centre + centre;
  V16u uneven{};
  for (int t = 1; t < k.size; ++t) {
    const ptrdiff_t d = ptrdiff_t(t) * tap;
    const V16f off = Pair(p - d, p + d) - twice;  // a whole number, +0 only where even
    V16u bits;
    std::memcpy(&bits, &off, sizeof bits);
    uneven |= bits;
  }
  uneven |= V16u{} - uneven;  // sign bit set where any pair was uneven
  if (!k.flatKnown || AnySign(doubt & V16i(uneven))) {
    StoreLevels(o, Exact8(p, tap, k));
    StoreLevels(o + 8, Exact8(p + 8, tap, k));
    return;
  }
  const V16i c = __builtin_convertvector(centre, V16i);
  const V16u word = __builtin_shuffle(k.flatLoss, V16u(c >> 5));
  const V16i flat = c - V16i((word >> V16u(c & 31)) & 1u);
  V16i fast;
  std::memcpy(&fast, o, sizeof fast);
  const V16i take = doubt >> 31;  // all ones in the lanes in doubt
  const V16i v = (flat & take) | (fast & ~take);
  std::memcpy(o, &v, sizeof v);
}

// Thirty-two outputs side by side, out[j] for j in [0, 32): cell j of `p`
// is the centre of output j and its neighbours at distance t lie t * tap
// cells away.  The sums are taken in floats, two accumulators of sixteen
// lanes, each output's in the order of the kernel, and mended where in
// doubt.
PLIXEL_INLINE void Sum32(const float* p, ptrdiff_t tap, const Kernel& k, int32_t* o) {
  const float w0 = k.wf[0];
  V16f a0 = w0 * LoadV16f(p), a1 = w0 * LoadV16f(p + 16);
  for (int t = 1; t < k.size; ++t) {
    const float wt = k.wf[t];
    const ptrdiff_t d = ptrdiff_t(t) * tap;
    const float* lo = p - d;
    const float* hi = p + d;
    a0 += wt * Pair(lo, hi);
    a1 += wt * Pair(lo + 16, hi + 16);
  }
  V16i v0, v1;
  const V16i d0 = FastLevels(a0, k.doubtBits, v0);
  const V16i d1 = FastLevels(a1, k.doubtBits, v1);
  std::memcpy(o, &v0, sizeof v0);
  std::memcpy(o + 16, &v1, sizeof v1);
  if (__builtin_expect(AnySign(d0 | d1), 0)) {
    if (AnySign(d0)) Mend16(p, tap, k, d0, o);
    if (AnySign(d1)) Mend16(p + 16, tap, k, d1, o + 16);
  }
}

// The levels of up to 32 outputs into the pixels, each keeping its alpha.
PLIXEL_INLINE void Pack32(uint32_t* dst, size_t n, const int32_t* b, const int32_t* g, const int32_t* r) {
  if (n == kLanes) {
    for (size_t j = 0; j < kLanes; ++j)
      dst[j] = (dst[j] & 0xFF000000u) | (uint32_t(r[j]) << 16) | (uint32_t(g[j]) << 8) | uint32_t(b[j]);
    return;
  }
  for (size_t j = 0; j < n; ++j)
    dst[j] = (dst[j] & 0xFF000000u) | (uint32_t(r[j]) << 16) | (uint32_t(g[j]) << 8) | uint32_t(b[j]);
}

// Row pass: the n outputs of a segment straight into its pixels.
template <class T>
PLIXEL_INLINE void SumRowOf(const T* pb, const T* pg, const T* pr, size_t n, const Kernel& k, uint32_t* dst) {
  static_assert(kRowBlock == kLanes, "one block of Sum32 per step");
  alignas(64) int32_t lb[kLanes], lg[kLanes], lr[kLanes];
  for (size_t i0 = 0; i0 < n; i0 += kRowBlock) {
    Sum32(pb + i0, 1, k, lb);
    Sum32(pg + i0, 1, k, lg);
    Sum32(pr + i0, 1, k, lr);
    Pack32(dst + i0, n - i0 < kLanes ? n - i0 : kLanes, lb, lg, lr);
  }
}

PLIXEL_CLONES void SumRow(const float* pb, const float* pg, const float* pr, size_t n, const Kernel& k,
                          uint32_t* dst) {
  SumRowOf(pb, pg, pr, n, k, dst);
}

// Column pass: rows [0, n) of a band of `lanes` columns, kBand cells a row
// in each plane (each column's neighbours one band apart), straight into
// the pixels, rows `step` apart.  The band's rows go by one at a time, so
// the rows they read stay in the core's first cache.
template <class T>
PLIXEL_INLINE void SumBandOf(const T* pb, const T* pg, const T* pr, size_t n, size_t lanes, const Kernel& k,
                             uint32_t* dst, size_t step) {
  static_assert(kBand == kLanes, "one block of Sum32 per row of a band");
  alignas(64) int32_t lb[kLanes], lg[kLanes], lr[kLanes];
  for (size_t y = 0; y < n; ++y) {
    const size_t c = y * kBand;
    Sum32(pb + c, ptrdiff_t(kBand), k, lb);
    Sum32(pg + c, ptrdiff_t(kBand), k, lg);
    Sum32(pr + c, ptrdiff_t(kBand), k, lr);
    Pack32(dst + y * step, lanes, lb, lg, lr);
  }
}

PLIXEL_CLONES void SumBand(const float* pb, const float* pg, const float* pr, size_t n, size_t lanes,
                           const Kernel& k, uint32_t* dst, size_t step) {
  SumBandOf(pb, pg, pr, n, lanes, k, dst, step);
}

// Sixteen pixels into three planes.
PLIXEL_INLINE void Split16(const uint32_t* src, float* b, float* g, float* r) {
  V16u px;
  std::memcpy(&px, src, sizeof px);
  const V16f vb = __builtin_convertvector(V16i(px & 0xFFu), V16f);
  const V16f vg = __builtin_convertvector(V16i((px >> 8) & 0xFFu), V16f);
  const V16f vr = __builtin_convertvector(V16i((px >> 16) & 0xFFu), V16f);
  std::memcpy(b, &vb, sizeof vb);
  std::memcpy(g, &vg, sizeof vg);
  std::memcpy(r, &vr, sizeof vr);
}

// Splits m contiguous pixels into three planes.
template <class T>
PLIXEL_INLINE void LoadRowOf(const uint32_t* src, size_t m, T* b, T* g, T* r) {
  size_t i = 0;
  for (; i + 16 <= m; i += 16) Split16(src + i, b + i, g + i, r + i);
  for (; i < m; ++i) {
    b[i] = T(src[i] & 0xFFu);
    g[i] = T((src[i] >> 8) & 0xFFu);
    r[i] = T((src[i] >> 16) & 0xFFu);
  }
}

PLIXEL_CLONES void LoadRow(const uint32_t* src, size_t m, float* b, float* g, float* r) {
  LoadRowOf(src, m, b, g, r);
}

// Splits m rows of a band (`lanes` columns, `step` apart row to row) into
// three planes of kBand cells; lanes past the image repeat its last column.
template <class T>
PLIXEL_INLINE void LoadBandOf(const uint32_t* src, size_t m, size_t step, size_t lanes, T* b, T* g, T* r) {
  for (size_t i = 0; i < m; ++i) {
    const uint32_t* row = src + i * step;
    alignas(64) uint32_t px[kBand];
    if (lanes == kBand) {
      std::memcpy(px, row, sizeof px);
    } else {
      for (size_t j = 0; j < kBand; ++j) px[j] = row[j < lanes ? j : lanes - 1];
    }
    for (size_t j = 0; j < kBand; j += 16)
      Split16(px + j, b + i * kBand + j, g + i * kBand + j, r + i * kBand + j);
  }
}

PLIXEL_CLONES void LoadBand(const uint32_t* src, size_t m, size_t step, size_t lanes, float* b, float* g,
                            float* r) {
  LoadBandOf(src, m, step, lanes, b, g, r);
}

// The working memory of one pass: three planes for a segment of up to `cap`
// cells of `cell` values.
// Long runs go through in segments, so the memory stays small whatever the
// image size; the inputs a segment needs from the one before are kept aside
// between segments.
template <class T>
class Segments {
 public:
  Segments(size_t longest, size_t segment, size_t cell, size_t block, int reach)
      : cell_(cell),
        reach_(size_t(reach)),
        cap_(longest < segment ? longest : segment),
        block_(block),
        cells_(cap_ + 2 * reach_ + block_),
        data_(3 * cells_ * cell_) {}

  size_t Cap() const { return cap_; }
  T* Plane(int ch) { return data_.data() + (size_t(ch) * cells_ + reach_) * cell_; }
  const T* PlaneAt(int ch) const { return data_.data() + (size_t(ch) * cells_ + reach_) * cell_; }

  // After cells 0 .. loaded - 1 are filled: repeats the first cell to the
  // left (first segment only) and the last loaded cell to the right (the
  // run's last pixel when the run ends here, otherwise only into cells whose
  // outputs are dropped).
  void Edges(bool first, size_t loaded, size_t len) {
    for (int ch = 0; ch < 3; ++ch) {
      T* p = Plane(ch);
      if (first) Repeat(p, p - reach_ * cell_, reach_);
      if (loaded < len + reach_ + block_) Repeat(p + (loaded - 1) * cell_, p + loaded * cell_, len + reach_ + block_ - loaded);
    }
  }

  // Copies the cell at `from` into the `count` cells from `to` on.
  void Repeat(const T* from, T* to, size_t count) const {
    for (size_t j = 0; j < count; ++j)
      for (size_t c = 0; c < cell_; ++c) to[j * cell_ + c] = from[c];
  }

  // The next segment's left neighbours are this one's last `reach` inputs.
  void KeepTail(size_t len) {
    for (int ch = 0; ch < 3; ++ch) {
      T* p = Plane(ch);
      std::memmove(p - reach_ * cell_, p + (len - reach_) * cell_, reach_ * cell_ * sizeof(T));
    }
  }

  // The kept inputs of a run put aside while other runs use the planes
  // (3 * reach * cell values at `to`), and put back.
  void SaveTail(size_t len, T* to) const {
    for (int ch = 0; ch < 3; ++ch)
      std::memcpy(to + size_t(ch) * reach_ * cell_, PlaneAt(ch) + (len - reach_) * cell_, reach_ * cell_ * sizeof(T));
  }
  void RestoreTail(const T* from) {
    for (int ch = 0; ch < 3; ++ch)
      std::memcpy(Plane(ch) - reach_ * cell_, from + size_t(ch) * reach_ * cell_, reach_ * cell_ * sizeof(T));
  }

  // Walks a run of n cells segment by segment: load(s, m) fills cells 0..m-1
  // from run positions s.., sum(s, len) computes the outputs of positions
  // s .. s + len - 1 and writes them back.  The outputs of a segment are
  // written only after every input they share with the next one is kept.
  template <class Load, class Sum>
  void Run(size_t n, Load load, Sum sum) {
    for (size_t s = 0; s < n; s += cap_) {
      const size_t e = n - s > cap_ ? s + cap_ : n;
      const size_t len = e - s;
      const size_t loadEnd = n - e > reach_ ? e + reach_ : n;
      load(s, loadEnd - s);
      Edges(s == 0, loadEnd - s, len);
      sum(s, len);
      if (e < n) KeepTail(len);  // a full segment, so len >= reach
    }
  }

 private:
  size_t cell_;
  size_t reach_;
  size_t cap_;
  size_t block_;
  size_t cells_;
  std::vector<T> data_;
};

// Segment lengths: long enough that the repeated neighbours cost little, short
// enough that a segment's planes stay in the core's own caches.  A band
// segment must hold at least the kernel's reach (99 cells).
constexpr size_t kRowSegment = 4096;
constexpr size_t kBandSegment = 256;
constexpr size_t kStrip = 64;  // rows of the one-sweep column pass, at least

// Rows [y0, y1) of a w-pixel-wide image along the row.
template <class T>
void RowPass(Segments<T>& seg, uint32_t* pixels, size_t w, size_t y0, size_t y1, const Kernel& k) {
  T* b = seg.Plane(0);
  T* g = seg.Plane(1);
  T* r = seg.Plane(2);
  for (size_t y = y0; y < y1; ++y) {
    uint32_t* row = pixels + y * w;
    seg.Run(
        w, [&](size_t s, size_t m) { LoadRow(row + s, m, b, g, r); },
        [&](size_t s, size_t len) { SumRow(b, g, r, len, k, row + s); });
  }
}

// Columns [x0, x1) of a w x h image down the column; only they are read and
// written.
template <class T>
void ColumnPass(Segments<T>& seg, uint32_t* pixels, size_t w, size_t h, size_t x0, size_t x1,
                const Kernel& k) {
  T* b = seg.Plane(0);
  T* g = seg.Plane(1);
  T* r = seg.Plane(2);
  for (size_t x = x0; x < x1; x += kBand) {
    uint32_t* top = pixels + x;
    const size_t lanes = x1 - x < kBand ? x1 - x : kBand;
    seg.Run(
        h, [&](size_t s, size_t m) { LoadBand(top + s * w, m, w, lanes, b, g, r); },
        [&](size_t s, size_t len) {
          SumBand(b, g, r, len, lanes, k, top + s * w, w);
        });
  }
}

// Both passes over the whole image in one sweep down it, for a single
// caller: the rows are blurred a strip ahead of the columns, and each band of
// columns goes down the strip that follows with its kept inputs from the
// strip before, so the image passes through the caches once rather than
// twice.  Every output is the sum it is in the two passes apart: a column
// reads only rows already blurred along the row, and a row is blurred
// before any of its pixels is written by the column pass.
template <class T>
class Sweep {
 public:
  Sweep(size_t w, size_t h, const Kernel& k)
      : w_(w),
        h_(h),
        reach_(size_t(k.size - 1)),
        rows_(w, kRowSegment, 1, kRowBlock, k.size - 1),
        bands_(h, StripRows(size_t(k.size - 1)), kBand, 1, k.size - 1),
        tails_((w + kBand - 1) / kBand * 3 * reach_ * kBand) {}

  void Run(uint32_t* pixels, const Kernel& k) {
    T* b = bands_.Plane(0);
    T* g = bands_.Plane(1);
    T* r = bands_.Plane(2);
    const size_t cap = bands_.Cap();
    size_t blurred = 0;  // rows [0, blurred) are blurred along the row
    for (size_t s = 0; s < h_; s += cap) {
      const size_t e = h_ - s > cap ? s + cap : h_;
      const size_t len = e - s;
      const size_t loadEnd = h_ - e > reach_ ? e + reach_ : h_;
      RowPass(rows_, pixels, w_, blurred, loadEnd, k);
      blurred = loadEnd;
      for (size_t x = 0, band = 0; x < w_; x += kBand, ++band) {
        uint32_t* top = pixels + x;
        const size_t lanes = w_ - x < kBand ? w_ - x : kBand;
        T* tail = tails_.data() + band * 3 * reach_ * kBand;
        if (s != 0 && reach_ != 0) bands_.RestoreTail(tail);
        LoadBand(top + s * w_, loadEnd - s, w_, lanes, b, g, r);
        bands_.Edges(s == 0, loadEnd - s, len);
        if (e < h_ && reach_ != 0) bands_.SaveTail(len, tail);  // a full strip, so len >= reach
        SumBand(b, g, r, len, lanes, k, top + s * w_, w_);
      }
    }
  }

 private:
  // Strips long enough that the band's repeated neighbours cost little,
  // short enough that a strip of the image stays in the caches.
  static size_t StripRows(size_t reach) { return reach * 4 > kStrip ? reach * 4 : kStrip; }

  size_t w_, h_, reach_;
  Segments<T> rows_;
  Segments<T> bands_;
  std::vector<T> tails_;  // per band: the kept inputs of its three planes
};

// ---------------------------------------------------------------------------
// Short kernels straight from the pixels, without planes.  Sixteen
// neighbouring outputs are taken side by side from the 32-bit pixels
// themselves, in 32-bit integer lanes.  With d[t] = c[i-t] + c[i+t] - 2c[i],
// the exact weighted sum of the plain loop is
//   R = S * c[i] + g,  g = w[1]*d[1] + w[2]*d[2] + ...,
// where S, the sum of all the weights, is 1 to within 2^-45, and the plain
// loop's sum in doubles is off R by less than 2^-40.  g is taken in fixed
// point, G = W[1]*d[1] + ... with W[t] = w[t] * 2^22 rounded, off g * 2^22
// by at most (size - 1) * 255 units, less than 2^-12 of a level.  Where G is
// at least that far from a whole level, the level is c[i] + floor(g), that
// of the plain loop.  Where every d[t] is 0 (flat areas, even ramps) g is 0
// and the level is the kernel's level for that centre: one unit taken off G
// where that level is c[i] - 1 gives it, and moves the other sums by less
// than the margin.  The other outputs within the margin of a whole level,
// rare, are summed again exactly.  The row pass reads a copy of the row with
// its edges repeated and writes a ring of the last rows blurred along the
// row; the column pass reads the ring (rows past the edges are the edge
// rows) and writes the finished rows into the image, so the image is read
// once and written once.

constexpr size_t kPixels = 16;  // outputs summed side by side
constexpr size_t kGroup = 4;    // blocks of 16 outputs whose doubts are looked at together
constexpr int kDirectTaps = 4;  // kernels of at most this many weights go straight from the pixels
constexpr int32_t kFixedOne = int32_t(1) << kFixedBits;
constexpr int32_t kFixedMargin = kFixedOne >> 12;

PLIXEL_INLINE V16u LoadPixels(const uint32_t* p) {
  V16u v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

PLIXEL_INLINE void StorePixels(uint32_t* p, const V16u& v) { std::memcpy(p, &v, sizeof v); }

// Where 16 outputs' inputs lie: the centres at c + i, the neighbours t away
// at lo[t] + i and hi[t] + i.
template <int N>
struct Taps {
  const uint32_t* c;
  const uint32_t* lo[N];
  const uint32_t* hi[N];
};

// The whole-number inputs of 16 outputs in one channel: the centres' levels
// and, for each distance t from 1, the sums of the two neighbours t away.
template <int N>
struct Inputs16 {
  V16i centre;
  V16i pair[N];  // pair[t] for t in [1, N)
};

// The inputs of 16 outputs at i in each channel (blue, green, red), and the
// centre pixels.
template <int N>
PLIXEL_INLINE V16u Gather16(const Taps<N>& p, size_t i, Inputs16<N> (&in)[3]) {
  const V16u centre = LoadPixels(p.c + i);
  in[0].centre = V16i(centre & 0xFFu);
  in[1].centre = V16i((centre >> 8) & 0xFFu);
  in[2].centre = V16i((centre >> 16) & 0xFFu);
  for (int t = 1; t < N; ++t) {
    const V16u l = LoadPixels(p.lo[t] + i);
    const V16u h = LoadPixels(p.hi[t] + i);
    const V16u br = (l & 0x00FF00FFu) + (h & 0x00FF00FFu);  // blue and red sums, 16 bits apart
    const V16u g = (l & 0xFF00u) + (h & 0xFF00u);
    in[0].pair[t] = V16i(br & 0xFFFFu);
    in[1].pair[t] = V16i(g >> 8);
    in[2].pair[t] = V16i(br >> 16);
  }
  return centre;
}

// The levels of 16 outputs in one channel from the fixed-point sums; the
// lanes in doubt get the sign bit set in `doubt` (and any level).
template <int N>
PLIXEL_INLINE V16i FixedLevels(const Inputs16<N>& in, const Kernel& k, V16i& doubt) {
  const V16i c = in.centre;
  const V16i twice = c + c;
  const V16u word = __builtin_shuffle(k.flatLoss, V16u(c >> 5));
  V16i g = V16i(word << V16u(~c & 31)) >> 31;  // -1 where the flat level is c - 1
  V16i uneven{};
  for (int t = 1; t < N; ++t) {
    const V16i d = in.pair[t] - twice;
    g += k.fixed[t] * d;
    uneven |= d;
  }
  // The sign bit where the distance to a whole level is below the margin,
  // and where some d[t] is not 0.
  doubt = (((g + kFixedMargin) & (kFixedOne - 1)) - 2 * kFixedMargin) & (uneven | -uneven);
  return c + (g >> kFixedBits);
}

// Lanes 8h .. 8h + 7 of v in doubles.
PLIXEL_INLINE V8d Half(const V16i& v, int h) {
  V8i x;
  std::memcpy(&x, reinterpret_cast<const int32_t*>(&v) + 8 * h, sizeof x);
  return __builtin_convertvector(x, V8d);
}

// The exact levels of 16 outputs, summed in doubles as the plain loop sums
// them (the sum of two whole levels is exact).
template <int N>
PLIXEL_INLINE V16i ExactLevels(const Inputs16<N>& in, const Kernel& k) {
  alignas(64) int32_t o[kPixels];
  for (int h = 0; h < 2; ++h) {
    V8d a = k.w[0] * Half(in.centre, h);
    for (int t = 1; t < N; ++t) a += k.w[t] * Half(in.pair[t], h);
    StoreLevels(o + 8 * h, a);
  }
  V16i v;
  std::memcpy(&v, o, sizeof v);
  return v;
}

PLIXEL_INLINE V16u Pack(const V16u& centre, const V16i& b, const V16i& g, const V16i& r) {
  return (centre & 0xFF000000u) | V16u(r) << 16 | V16u(g) << 8 | V16u(b);
}

// Sixteen blurred pixels at i, each keeping its centre's alpha; `doubt`
// gets the sign bit set in the lanes where any channel is in doubt.
template <int N>
PLIXEL_INLINE V16u Fast16(const Taps<N>& p, size_t i, const Kernel& k, V16i& doubt) {
  Inputs16<N> in[3];
  const V16u centre = Gather16(p, i, in);
  V16i db, dg, dr;
  const V16i b = FixedLevels(in[0], k, db);
  const V16i g = FixedLevels(in[1], k, dg);
  const V16i r = FixedLevels(in[2], k, dr);
  doubt = db | dg | dr;
  return Pack(centre, b, g, r);
}

// Sixteen blurred pixels at i summed exactly.
template <int N>
PLIXEL_INLINE V16u Exact16(const Taps<N>& p, size_t i, const Kernel& k) {
  Inputs16<N> in[3];
  const V16u centre = Gather16(p, i, in);
  return Pack(centre, ExactLevels(in[0], k), ExactLevels(in[1], k), ExactLevels(in[2], k));
}

// The n blocks of 16 blurred pixels from 0 on into dst, a group of blocks
// at a time: the group's doubts are looked at once, and its blocks in doubt
// summed again exactly.
template <int N>
PLIXEL_INLINE void BlurBlocks(const Taps<N>& p, size_t n, const Kernel& k, uint32_t* dst) {
  for (size_t b = 0; b < n; b += kGroup) {
    const size_t m = n - b > kGroup ? kGroup : n - b;
    V16i doubt[kGroup];
    V16i any{};
    for (size_t j = 0; j < m; ++j) {
      StorePixels(dst + (b + j) * kPixels, Fast16(p, (b + j) * kPixels, k, doubt[j]));
      any |= doubt[j];
    }
    if (__builtin_expect(AnySign(any), 0)) {
      for (size_t j = 0; j < m; ++j)
        if (AnySign(doubt[j])) StorePixels(dst + (b + j) * kPixels, Exact16(p, (b + j) * kPixels, k));
    }
  }
}

// Rounds n up to whole vectors of pixels.
constexpr size_t Vectors(size_t n) { return (n + kPixels - 1) / kPixels * kPixels; }

// The n blurred pixels from 0 on into dst: whole blocks straight, the rest
// of the last one through a buffer.
template <int N>
PLIXEL_INLINE void BlurRun(Taps<N> p, size_t n, const Kernel& k, uint32_t* dst) {
  const size_t whole = n / kPixels * kPixels;
  BlurBlocks(p, whole / kPixels, k, dst);
  if (whole < n) {
    alignas(64) uint32_t last[kPixels];
    p.c += whole;
    for (int t = 1; t < N; ++t) {
      p.lo[t] += whole;
      p.hi[t] += whole;
    }
    BlurBlocks(p, 1, k, last);
    std::memcpy(dst + whole, last, (n - whole) * sizeof *dst);
  }
}

// The row's cells from `from` - reach on, for Vectors(count) outputs, into
// `padded`: the edge pixels repeated outward.
template <int N>
PLIXEL_INLINE const uint32_t* PadRow(const uint32_t* src, size_t w, size_t from, size_t count, uint32_t* padded) {
  constexpr size_t reach = N - 1;
  const size_t cells = Vectors(count) + 2 * reach;
  size_t j = 0;
  for (; j < cells && from + j < reach; ++j) padded[j] = src[0];
  const size_t inside = w + reach - from > cells ? cells : w + reach - from;  // cells before the right edge
  if (j < inside) std::memcpy(padded + j, src + (from + j - reach), (inside - j) * sizeof *src);
  for (j = inside > j ? inside : j; j < cells; ++j) padded[j] = src[w - 1];
  return padded + reach;
}

template <int N>
PLIXEL_INLINE Taps<N> AlongRow(const uint32_t* c) {
  Taps<N> p;
  p.c = c;
  for (int t = 1; t < N; ++t) {
    p.lo[t] = c - t;
    p.hi[t] = c + t;
  }
  return p;
}

// Row pass of one row of w pixels from src into dst, through `padded`
// (Vectors(w) + 2 * reach cells).  In place (dst == src) the row is read
// from a copy with its edge pixels repeated outward; into another row, only
// the first block and the last ones, whose neighbours reach past the edges,
// are read from such a copy, and the blocks between straight from the row.
template <int N>
PLIXEL_INLINE void DirectRow(const uint32_t* src, size_t w, uint32_t* padded, uint32_t* dst, const Kernel& k) {
  constexpr size_t reach = N - 1;
  static_assert(reach <= kPixels, "the first block holds the left edge's reach");
  if (dst == src || w < 2 * kPixels + reach) {
    BlurRun(AlongRow<N>(PadRow<N>(src, w, 0, w, padded)), w, k, dst);
    return;
  }
  BlurRun(AlongRow<N>(PadRow<N>(src, w, 0, kPixels, padded)), kPixels, k, dst);
  const size_t inner = (w - kPixels - reach) / kPixels;  // blocks from kPixels on clear of the right edge
  BlurBlocks(AlongRow<N>(src + kPixels), inner, k, dst + kPixels);
  const size_t rest = kPixels + inner * kPixels;
  BlurRun(AlongRow<N>(PadRow<N>(src, w, rest, w - rest, padded)), w - rest, k, dst + rest);
}

// The working rows of the direct passes, w pixels wide: the padded copy of
// the row in hand and a ring of `slots` rows.
class DirectRows {
 public:
  DirectRows(size_t w, int reach, size_t slots)
      : pitch_(Vectors(w)), slots_(slots), padded_(Vectors(w) + 2 * size_t(reach)), ring_(slots_ * pitch_) {}

  uint32_t* Padded() { return padded_.data(); }
  const uint32_t* Slot(size_t row) const { return ring_.data() + row % slots_ * pitch_; }
  uint32_t* Slot(size_t row) { return ring_.data() + row % slots_ * pitch_; }

 private:
  size_t pitch_, slots_;
  std::vector<uint32_t> padded_;
  std::vector<uint32_t> ring_;
};

// Slots of the ring of the column pass: every row within the kernel's reach
// of the one in hand.
constexpr size_t RingSlots(int reach) { return 2 * size_t(reach) + 1; }

// Column pass over h rows of w pixels from `pixels` on, rows `step` apart,
// through a ring of RingSlots(reach) rows.  Each row goes into the ring
// before any output row within reach of it is written: blurred along the
// row first when `alongRows` (then the w pixels are whole rows), copied as
// it is otherwise.
template <int N>
PLIXEL_INLINE void DirectSweepOf(uint32_t* pixels, size_t w, size_t h, size_t step, bool alongRows, const Kernel& k,
                                 DirectRows& work) {
  constexpr size_t reach = N - 1;
  size_t ready = 0;  // rows [0, ready) are in the ring
  for (size_t y = 0; y < h; ++y) {
    for (; ready < h && ready <= y + reach; ++ready) {
      if (alongRows)
        DirectRow<N>(pixels + ready * step, w, work.Padded(), work.Slot(ready), k);
      else
        std::memcpy(work.Slot(ready), pixels + ready * step, w * sizeof *pixels);
    }
    Taps<N> p;
    p.c = work.Slot(y);
    for (int t = 1; t < N; ++t) {
      p.lo[t] = work.Slot(y >= size_t(t) ? y - t : 0);
      p.hi[t] = work.Slot(y + t < h ? y + t : h - 1);
    }
    BlurRun(p, w, k, pixels + y * step);
  }
}

template <int N>
PLIXEL_INLINE void DirectRowsOf(uint32_t* pixels, size_t w, size_t y0, size_t y1, const Kernel& k, DirectRows& work) {
  for (size_t y = y0; y < y1; ++y) DirectRow<N>(pixels + y * w, w, work.Padded(), pixels + y * w, k);
}

PLIXEL_CLONES void DirectSweep(uint32_t* pixels, size_t w, size_t h, size_t step, bool alongRows, const Kernel& k,
                               DirectRows& work) {
  static_assert(kDirectTaps == 4, "one case per kernel size");
  switch (k.size) {
    case 1: DirectSweepOf<1>(pixels, w, h, step, alongRows, k, work); break;
    case 2: DirectSweepOf<2>(pixels, w, h, step, alongRows, k, work); break;
    case 3: DirectSweepOf<3>(pixels, w, h, step, alongRows, k, work); break;
    default: DirectSweepOf<4>(pixels, w, h, step, alongRows, k, work); break;
  }
}

PLIXEL_CLONES void DirectRowPass(uint32_t* pixels, size_t w, size_t y0, size_t y1, const Kernel& k,
                                 DirectRows& work) {
  switch (k.size) {
    case 1: DirectRowsOf<1>(pixels, w, y0, y1, k, work); break;
    case 2: DirectRowsOf<2>(pixels, w, y0, y1, k, work); break;
    case 3: DirectRowsOf<3>(pixels, w, y0, y1, k, work); break;
    default: DirectRowsOf<4>(pixels, w, y0, y1, k, work); break;
  }
}

// Whether kernel k goes straight from the pixels.
bool Direct(const Kernel& k) { return k.size <= kDirectTaps && k.flatKnown; }

bool Defined(const uint32_t* pixels, uint32_t width, uint32_t height, double sigma) {
  return pixels != nullptr && width != 0 && height != 0 && sigma > 0.0;  // also false for NaN
}

}  // namespace
}  // namespace plixel

extern "C" PLIXEL_API void PLIXEL_CALL blur32(uint32_t* pixels, uint32_t width, uint32_t height,
                                              double sigma) {
  using namespace plixel;
  if (!Defined(pixels, width, height, sigma)) return;
  const Kernel k = MakeKernel(sigma);
  try {
    // The buffers are taken before the first pixel changes, so a failure
    // to get them leaves the image as it was; the passes themselves
    // allocate nothing.
    if (Direct(k)) {
      DirectRows work(width, k.size - 1, RingSlots(k.size - 1));
      DirectSweep(pixels, width, height, width, true, k, work);
    } else {
      Sweep<float> sweep(width, height, k);
      sweep.Run(pixels, k);
    }
  } catch (const std::exception&) {
    // Nothing crosses the C boundary: without its buffers the image stays as it was.
  }
}

extern "C" PLIXEL_API void PLIXEL_CALL blur32_rows(uint32_t* pixels, uint32_t width, uint32_t height,
                                                   double sigma, uint32_t first, uint32_t last) {
  using namespace plixel;
  if (!Defined(pixels, width, height, sigma)) return;
  if (last > height) last = height;
  if (first >= last) return;
  const Kernel k = MakeKernel(sigma);
  try {
    if (Direct(k)) {
      DirectRows work(width, k.size - 1, 0);
      DirectRowPass(pixels, width, first, last, k, work);
    } else {
      Segments<float> rows(width, kRowSegment, 1, kRowBlock, k.size - 1);
      RowPass(rows, pixels, width, first, last, k);
    }
  } catch (const std::exception&) {
    // Nothing crosses the C boundary: without its buffers the image stays as it was.
  }
}

extern "C" PLIXEL_API void PLIXEL_CALL blur32_columns(uint32_t* pixels, uint32_t width,
                                                      uint32_t height, double sigma, uint32_t first,
                                                      uint32_t last) {
  using namespace plixel;
  if (!Defined(pixels, width, height, sigma)) return;
  if (last > width) last = width;
  if (first >= last) return;
  const Kernel k = MakeKernel(sigma);
  try {
    if (Direct(k)) {
      DirectRows work(last - first, k.size - 1, RingSlots(k.size - 1));
      DirectSweep(pixels + first, last - first, height, width, false, k, work);
    } else {
      Segments<float> bands(height, kBandSegment, kBand, 1, k.size - 1);
      ColumnPass(bands, pixels, width, height, first, last, k);
    }
  } catch (const std::exception&) {
    // Nothing crosses the C boundary: without its buffers the image stays as it was.
  }
}
