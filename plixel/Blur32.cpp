// Separable Gaussian blur of a 32-bit image in place.
//
// Each run (a row, then a column) is split into three planes of doubles, one
// per colour channel, with the edge pixels repeated outward by the kernel's
// reach, so that every output is the same straight sum
//   w[0]*c[i] + w[1]*(c[i-1] + c[i+1]) + w[2]*(c[i-2] + c[i+2]) + ...
// taken in that order.  Neighbouring outputs are summed side by side in
// vector registers of eight doubles (along the row in the row pass, across
// a band of neighbouring columns in the column pass); no output's own sum is
// reordered.  The levels go straight back into the pixels, the three
// channels packed at once.  The two passes are also exported over ranges of
// rows and columns, for callers that split the work over their threads.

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
PLIXEL_INLINE void StoreLevels(int32_t* out, const V8d& sum) {
  V8i v = __builtin_convertvector(sum, V8i);
  v = v > 255 ? V8i{255, 255, 255, 255, 255, 255, 255, 255} : v;
  v = v < 0 ? V8i{0, 0, 0, 0, 0, 0, 0, 0} : v;
  std::memcpy(out, &v, sizeof v);
}

PLIXEL_INLINE V8d Pair(const double* lo, const double* hi) { return LoadV8d(lo) + LoadV8d(hi); }

// ---------------------------------------------------------------------------
// Planes.  A plane holds the values of one channel for one segment of a run,
// cell by cell; a cell is one pixel in the row pass and one row of a band of
// kBand neighbouring columns in the column pass.  Cells -reach ..
// len - 1 + reach (and a block beyond) are readable.

constexpr size_t kRowBlock = 32;  // row pass: outputs summed side by side
constexpr size_t kBand = 32;      // column pass: columns per band (two cache lines of pixels)
constexpr size_t kLanes = 32;     // column pass: columns summed side by side

// Thirty-two outputs side by side, out[j] for j in [0, 32): cell j of `c`
// is the centre of output j and its neighbours at distance t lie t * tap
// cells away.  Four accumulators of eight lanes (one AVX-512 register each,
// two AVX2 ones) stay in registers and keep the adders busy; each output's
// sum keeps the order of the kernel.
PLIXEL_INLINE void Sum32(const double* p, ptrdiff_t tap, const Kernel& k, int32_t* o) {
  const double w0 = k.w[0];
  V8d a0 = w0 * LoadV8d(p), a1 = w0 * LoadV8d(p + 8);
  V8d a2 = w0 * LoadV8d(p + 16), a3 = w0 * LoadV8d(p + 24);
  for (int t = 1; t < k.size; ++t) {
    const double wt = k.w[t];
    const ptrdiff_t d = ptrdiff_t(t) * tap;
    const double* lo = p - d;
    const double* hi = p + d;
    a0 += wt * Pair(lo, hi);
    a1 += wt * Pair(lo + 8, hi + 8);
    a2 += wt * Pair(lo + 16, hi + 16);
    a3 += wt * Pair(lo + 24, hi + 24);
  }
  StoreLevels(o, a0);
  StoreLevels(o + 8, a1);
  StoreLevels(o + 16, a2);
  StoreLevels(o + 24, a3);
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
PLIXEL_CLONES void SumRow(const double* pb, const double* pg, const double* pr, size_t n, const Kernel& k,
                          uint32_t* dst) {
  static_assert(kRowBlock == kLanes, "one block of Sum32 per step");
  alignas(64) int32_t lb[kLanes], lg[kLanes], lr[kLanes];
  for (size_t i0 = 0; i0 < n; i0 += kRowBlock) {
    Sum32(pb + i0, 1, k, lb);
    Sum32(pg + i0, 1, k, lg);
    Sum32(pr + i0, 1, k, lr);
    Pack32(dst + i0, n - i0 < kLanes ? n - i0 : kLanes, lb, lg, lr);
  }
}

// Column pass: rows [0, n) of a band of `lanes` columns for one channel,
// kBand cells a row (each column's neighbours one band apart), into
// out[row * kBand + lane].  Thirty-two columns at a time go down the whole
// segment, so the rows they read stay in the core's first cache.
PLIXEL_CLONES void SumBand(const double* c, size_t n, size_t lanes, const Kernel& k, int32_t* out) {
  for (size_t j = 0; j < lanes; j += kLanes)
    for (size_t y = 0; y < n; ++y) Sum32(c + y * kBand + j, ptrdiff_t(kBand), k, out + y * kBand + j);
}

// The levels of rows [0, n) of a band into the pixels, rows `step` apart.
PLIXEL_CLONES void StoreBand(uint32_t* dst, size_t n, size_t step, size_t lanes, const int32_t* b,
                             const int32_t* g, const int32_t* r) {
  for (size_t y = 0; y < n; ++y) {
    const size_t c = y * kBand;
    for (size_t j = 0; j < lanes; j += kLanes)
      Pack32(dst + y * step + j, lanes - j < kLanes ? lanes - j : kLanes, b + c + j, g + c + j, r + c + j);
  }
}

PLIXEL_INLINE V8d Level(const V8u& px, int shift) {
  return __builtin_convertvector(V8i((px >> shift) & 0xFFu), V8d);
}

PLIXEL_INLINE void Split8(const uint32_t* src, double* b, double* g, double* r) {
  V8u px;
  std::memcpy(&px, src, sizeof px);
  const V8d vb = Level(px, 0), vg = Level(px, 8), vr = Level(px, 16);
  std::memcpy(b, &vb, sizeof vb);
  std::memcpy(g, &vg, sizeof vg);
  std::memcpy(r, &vr, sizeof vr);
}

// Splits m contiguous pixels into three planes.
PLIXEL_CLONES void LoadRow(const uint32_t* src, size_t m, double* b, double* g, double* r) {
  size_t i = 0;
  for (; i + 8 <= m; i += 8) Split8(src + i, b + i, g + i, r + i);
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
    alignas(64) uint32_t px[kBand];
    if (lanes == kBand) {
      std::memcpy(px, row, sizeof px);
    } else {
      for (size_t j = 0; j < kBand; ++j) px[j] = row[j < lanes ? j : lanes - 1];
    }
    for (size_t j = 0; j < kBand; j += 8) Split8(px + j, b + i * kBand + j, g + i * kBand + j, r + i * kBand + j);
  }
}

// The working memory of one pass: three planes for a segment of up to `cap`
// cells of `cell` doubles, and for the column pass the segment's levels.  Long runs go through in segments, so the memory
// stays small whatever the image size; the inputs a segment needs from the
// one before are kept aside between segments.
class Segments {
 public:
  Segments(size_t longest, size_t segment, size_t cell, size_t block, int reach, bool outputs)
      : cell_(cell),
        reach_(size_t(reach)),
        cap_(longest < segment ? longest : segment),
        block_(block),
        cells_(cap_ + 2 * reach_ + block_),
        data_(3 * cells_ * cell_),
        out_(outputs ? 3 * cap_ * cell_ : 0) {}

  size_t Cap() const { return cap_; }
  double* Plane(int ch) { return data_.data() + (size_t(ch) * cells_ + reach_) * cell_; }
  // The levels of a segment, when the pass keeps them apart.
  int32_t* Out(int ch) { return out_.data() + size_t(ch) * cap_ * cell_; }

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
  std::vector<double> data_;
  std::vector<int32_t> out_;
};

// Segment lengths: long enough that the repeated neighbours cost little, short
// enough that a segment's planes stay in the core's own caches.  A band
// segment must hold at least the kernel's reach (99 cells).
constexpr size_t kRowSegment = 4096;
constexpr size_t kBandSegment = 256;

// Rows [y0, y1) of a w-pixel-wide image along the row.
void RowPass(Segments& seg, uint32_t* pixels, size_t w, size_t y0, size_t y1, const Kernel& k) {
  double* b = seg.Plane(0);
  double* g = seg.Plane(1);
  double* r = seg.Plane(2);
  for (size_t y = y0; y < y1; ++y) {
    uint32_t* row = pixels + y * w;
    seg.Run(
        w, [&](size_t s, size_t m) { LoadRow(row + s, m, b, g, r); },
        [&](size_t s, size_t len) { SumRow(b, g, r, len, k, row + s); });
  }
}

// Columns [x0, x1) of a w x h image down the column; only they are read and
// written.
void ColumnPass(Segments& seg, uint32_t* pixels, size_t w, size_t h, size_t x0, size_t x1,
                const Kernel& k) {
  double* b = seg.Plane(0);
  double* g = seg.Plane(1);
  double* r = seg.Plane(2);
  for (size_t x = x0; x < x1; x += kBand) {
    uint32_t* top = pixels + x;
    const size_t lanes = x1 - x < kBand ? x1 - x : kBand;
    seg.Run(
        h, [&](size_t s, size_t m) { LoadBand(top + s * w, m, w, lanes, b, g, r); },
        [&](size_t s, size_t len) {
          for (int ch = 0; ch < 3; ++ch) SumBand(seg.Plane(ch), len, lanes, k, seg.Out(ch));
          StoreBand(top + s * w, len, w, lanes, seg.Out(0), seg.Out(1), seg.Out(2));
        });
  }
}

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
    // Both passes' buffers are taken before the first pixel changes, so a
    // failure to get them leaves the image as it was; the passes themselves
    // allocate nothing.
    Segments rows(width, kRowSegment, 1, kRowBlock, k.size - 1, false);
    Segments bands(height, kBandSegment, kBand, 1, k.size - 1, true);
    RowPass(rows, pixels, width, 0, height, k);
    ColumnPass(bands, pixels, width, height, 0, width, k);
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
    Segments rows(width, kRowSegment, 1, kRowBlock, k.size - 1, false);
    RowPass(rows, pixels, width, first, last, k);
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
    Segments bands(height, kBandSegment, kBand, 1, k.size - 1, true);
    ColumnPass(bands, pixels, width, height, first, last, k);
  } catch (const std::exception&) {
    // Nothing crosses the C boundary: without its buffers the image stays as it was.
  }
}
