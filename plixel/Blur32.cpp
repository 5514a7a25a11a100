// Separable Gaussian blur of a 32-bit image in place.
//
// Each run (a row, then a column) is split into three planes of doubles, one
// per colour channel, with the edge pixels repeated outward by the kernel's
// reach, so that every output is the same straight sum
//   w[0]*c[i] + w[1]*(c[i-1] + c[i+1]) + w[2]*(c[i-2] + c[i+2]) + ...
// taken in that order.  Neighbouring outputs are summed side by side in
// vector registers (along the row in the row pass, across a band of
// neighbouring columns in the column pass); no output's own sum is reordered.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plixel/Simd.h"
#include "plixel/plixel.h"

namespace plixel {
namespace {

constexpr int kMaxTaps = 100;

struct Kernel {
  double w[kMaxTaps];
  int size = 0;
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
  return k;
}

// Truncate toward zero, then limit to 0..255 (the sums are never negative;
// rounding can carry them a hair above 255).
PLIXEL_INLINE void StoreLevels(int32_t* out, const V4d& sum) {
  V4i v = __builtin_convertvector(sum, V4i);
  v = v > 255 ? V4i{255, 255, 255, 255} : v;
  v = v < 0 ? V4i{0, 0, 0, 0} : v;
  std::memcpy(out, &v, sizeof v);
}

PLIXEL_INLINE V4d Pair(const double* lo, const double* hi) { return LoadV4d(lo) + LoadV4d(hi); }

// ---------------------------------------------------------------------------
// Planes.  A plane holds the values of one channel for one segment of a run,
// cell by cell; a cell is one pixel in the row pass and a band of kBand
// neighbouring columns in the column pass.  Cells -reach .. len - 1 + reach
// (and a block beyond) are readable.

constexpr size_t kRowBlock = 32;  // row pass: outputs summed side by side
constexpr size_t kBand = 16;      // column pass: columns summed side by side
constexpr size_t kBandBlock = 2;  // column pass: rows per step

// Thirty-two outputs side by side, out[j] for j in [0, 32): cell j of `c`
// is the centre of output j and its neighbours at distance t lie t * tap
// cells away.  Eight named accumulators stay in registers and keep the
// adders busy; each output's sum keeps the order of the kernel.
PLIXEL_INLINE void Sum32(const double* p, ptrdiff_t tap, const Kernel& k, int32_t* o) {
  const double w0 = k.w[0];
  V4d a0 = w0 * LoadV4d(p), a1 = w0 * LoadV4d(p + 4);
  V4d a2 = w0 * LoadV4d(p + 8), a3 = w0 * LoadV4d(p + 12);
  V4d a4 = w0 * LoadV4d(p + 16), a5 = w0 * LoadV4d(p + 20);
  V4d a6 = w0 * LoadV4d(p + 24), a7 = w0 * LoadV4d(p + 28);
  for (int t = 1; t < k.size; ++t) {
    const double wt = k.w[t];
    const ptrdiff_t d = ptrdiff_t(t) * tap;
    const double* lo = p - d;
    const double* hi = p + d;
    a0 += wt * Pair(lo, hi);
    a1 += wt * Pair(lo + 4, hi + 4);
    a2 += wt * Pair(lo + 8, hi + 8);
    a3 += wt * Pair(lo + 12, hi + 12);
    a4 += wt * Pair(lo + 16, hi + 16);
    a5 += wt * Pair(lo + 20, hi + 20);
    a6 += wt * Pair(lo + 24, hi + 24);
    a7 += wt * Pair(lo + 28, hi + 28);
  }
  StoreLevels(o, a0); StoreLevels(o + 4, a1); StoreLevels(o + 8, a2); StoreLevels(o + 12, a3);
  StoreLevels(o + 16, a4); StoreLevels(o + 20, a5); StoreLevels(o + 24, a6);
  StoreLevels(o + 28, a7);
}

// Row pass: out[i] for i in [0, n rounded up to kRowBlock).
PLIXEL_CLONES void SumRow(const double* c, size_t n, const Kernel& k, int32_t* out) {
  static_assert(kRowBlock == 32, "one block of Sum32 per step");
  for (size_t i0 = 0; i0 < n; i0 += kRowBlock) Sum32(c + i0, 1, k, out + i0);
}

// Column pass: rows [0, n rounded up to kBandBlock) of a band, kBand outputs
// per row, out[row * kBand + lane].  Two rows of a band are 32 neighbouring
// cells, each column's neighbours one band apart.
PLIXEL_CLONES void SumBand(const double* c, size_t n, const Kernel& k, int32_t* out) {
  static_assert(kBand * kBandBlock == 32, "two rows of a band per Sum32");
  for (size_t y = 0; y < n; y += kBandBlock) Sum32(c + y * kBand, ptrdiff_t(kBand), k, out + y * kBand);
}

PLIXEL_INLINE V4d Level(const V4u& px, int shift) {
  return __builtin_convertvector(V4i((px >> shift) & 0xFFu), V4d);
}

// Splits m contiguous pixels into three planes.
PLIXEL_CLONES void LoadRow(const uint32_t* src, size_t m, double* b, double* g, double* r) {
  size_t i = 0;
  for (; i + 4 <= m; i += 4) {
    const V4u px = LoadV4u(src + i);
    StoreV4d(b + i, Level(px, 0));
    StoreV4d(g + i, Level(px, 8));
    StoreV4d(r + i, Level(px, 16));
  }
  for (; i < m; ++i) {
    b[i] = double(src[i] & 0xFFu);
    g[i] = double((src[i] >> 8) & 0xFFu);
    r[i] = double((src[i] >> 16) & 0xFFu);
  }
}

// Splits m rows of a band (`lanes` columns, `step` apart row to row) into
// three planes of kBand cells; lanes past the image repeat its last column.
PLIXEL_CLONES void LoadBand(const uint32_t* src, size_t m, size_t step, size_t lanes, double* b,
                            double* g, double* r) {
  for (size_t i = 0; i < m; ++i) {
    const uint32_t* row = src + i * step;
    uint32_t px[kBand];
    if (lanes == kBand) {
      std::memcpy(px, row, sizeof px);
    } else {
      for (size_t j = 0; j < kBand; ++j) px[j] = row[j < lanes ? j : lanes - 1];
    }
    for (size_t j = 0; j < kBand; j += 4) {
      const V4u v = LoadV4u(px + j);
      StoreV4d(b + i * kBand + j, Level(v, 0));
      StoreV4d(g + i * kBand + j, Level(v, 8));
      StoreV4d(r + i * kBand + j, Level(v, 16));
    }
  }
}

PLIXEL_INLINE uint32_t Pack(uint32_t old, int32_t b, int32_t g, int32_t r) {
  return (old & 0xFF000000u) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

void StoreRow(uint32_t* dst, size_t len, const int32_t* b, const int32_t* g, const int32_t* r) {
  for (size_t i = 0; i < len; ++i) dst[i] = Pack(dst[i], b[i], g[i], r[i]);
}

void StoreBand(uint32_t* dst, size_t len, size_t step, size_t lanes, const int32_t* b,
               const int32_t* g, const int32_t* r) {
  for (size_t i = 0; i < len; ++i) {
    uint32_t* row = dst + i * step;
    const size_t c = i * kBand;
    for (size_t j = 0; j < lanes; ++j) row[j] = Pack(row[j], b[c + j], g[c + j], r[c + j]);
  }
}

// The working memory of one pass: three planes and three output arrays for a
// segment of up to `cap` cells of `cell` doubles.  Long runs go through in
// segments, so the memory stays small whatever the image size; the inputs a
// segment needs from the one before are kept aside between segments.
class Segments {
 public:
  Segments(size_t longest, size_t segment, size_t cell, size_t block, int reach)
      : cell_(cell),
        reach_(size_t(reach)),
        cap_(longest < segment ? longest : segment),
        block_(block),
        cells_(cap_ + 2 * reach_ + block_),
        data_(3 * cells_ * cell_),
        out_(3 * (cap_ + block_) * cell_) {}

  size_t Cap() const { return cap_; }
  double* Plane(int ch) { return data_.data() + (size_t(ch) * cells_ + reach_) * cell_; }
  int32_t* Out(int ch) { return out_.data() + size_t(ch) * (cap_ + block_) * cell_; }

  // After cells 0 .. loaded - 1 are filled: repeats the first cell to the
  // left (first segment only) and the last loaded cell to the right (the
  // run's last pixel when the run ends here, otherwise only into cells whose
  // outputs are dropped).
  void Edges(bool first, size_t loaded, size_t len) {
    for (int ch = 0; ch < 3; ++ch) {
      double* p = Plane(ch);
      if (first)
        for (size_t j = 1; j <= reach_; ++j) std::memcpy(p - j * cell_, p, cell_ * sizeof(double));
      for (size_t j = loaded; j < len + reach_ + block_; ++j)
        std::memcpy(p + j * cell_, p + (loaded - 1) * cell_, cell_ * sizeof(double));
    }
  }

  // The next segment's left neighbours are this one's last `reach` inputs.
  void KeepTail(size_t len) {
    for (int ch = 0; ch < 3; ++ch) {
      double* p = Plane(ch);
      std::memmove(p - reach_ * cell_, p + (len - reach_) * cell_, reach_ * cell_ * sizeof(double));
    }
  }

  // Walks a run of n cells segment by segment: load(s, m) fills cells 0..m-1
  // from run positions s.., sum(len) computes the outputs, store(s, len)
  // writes them back.
  template <class Load, class Sum, class Store>
  void Run(size_t n, Load load, Sum sum, Store store) {
    for (size_t s = 0; s < n; s += cap_) {
      const size_t e = n - s > cap_ ? s + cap_ : n;
      const size_t len = e - s;
      const size_t loadEnd = n - e > reach_ ? e + reach_ : n;
      load(s, loadEnd - s);
      Edges(s == 0, loadEnd - s, len);
      sum(len);
      if (e < n) KeepTail(len);  // a full segment, so len >= reach
      store(s, len);
    }
  }

 private:
  size_t cell_;
  size_t reach_;
  size_t cap_;
  size_t block_;
  size_t cells_;
  std::vector<double> data_;
  std::vector<int32_t> out_;
};

// Segment lengths: long enough that the repeated neighbours cost little, short
// enough that a segment's planes stay in the core's own caches.
constexpr size_t kRowSegment = 4096;
constexpr size_t kBandSegment = 1024;

void RowPass(Segments& seg, uint32_t* pixels, size_t w, size_t h, const Kernel& k) {
  double* b = seg.Plane(0);
  double* g = seg.Plane(1);
  double* r = seg.Plane(2);
  for (size_t y = 0; y < h; ++y) {
    uint32_t* row = pixels + y * w;
    seg.Run(
        w, [&](size_t s, size_t m) { LoadRow(row + s, m, b, g, r); },
        [&](size_t len) {
          for (int ch = 0; ch < 3; ++ch) SumRow(seg.Plane(ch), len, k, seg.Out(ch));
        },
        [&](size_t s, size_t len) { StoreRow(row + s, len, seg.Out(0), seg.Out(1), seg.Out(2)); });
  }
}

void ColumnPass(Segments& seg, uint32_t* pixels, size_t w, size_t h, const Kernel& k) {
  double* b = seg.Plane(0);
  double* g = seg.Plane(1);
  double* r = seg.Plane(2);
  for (size_t x = 0; x < w; x += kBand) {
    uint32_t* top = pixels + x;
    const size_t lanes = w - x < kBand ? w - x : kBand;
    seg.Run(
        h, [&](size_t s, size_t m) { LoadBand(top + s * w, m, w, lanes, b, g, r); },
        [&](size_t len) {
          for (int ch = 0; ch < 3; ++ch) SumBand(seg.Plane(ch), len, k, seg.Out(ch));
        },
        [&](size_t s, size_t len) {
          StoreBand(top + s * w, len, w, lanes, seg.Out(0), seg.Out(1), seg.Out(2));
        });
  }
}

}  // namespace
}  // namespace plixel

extern "C" PLIXEL_API void PLIXEL_CALL blur32(uint32_t* pixels, uint32_t width, uint32_t height,
                                              double sigma) {
  using namespace plixel;
  if (pixels == nullptr || width == 0 || height == 0) return;
  if (!(sigma > 0.0)) return;  // also NaN
  const Kernel k = MakeKernel(sigma);
  try {
    // Both passes' buffers are taken before the first pixel changes, so a
    // failure to get them leaves the image as it was; the passes themselves
    // allocate nothing.
    Segments rows(width, kRowSegment, 1, kRowBlock, k.size - 1);
    Segments bands(height, kBandSegment, kBand, kBandBlock, k.size - 1);
    RowPass(rows, pixels, width, height, k);
    ColumnPass(bands, pixels, width, height, k);
  } catch (...) {
  }
}
