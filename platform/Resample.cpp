#include "platform/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

#include <emmintrin.h>

namespace vx {

namespace {

constexpr int kOne = 16384;  // weight scale

// Cubic convolution kernel, a = -0.5.
double Cubic(double t) {
  constexpr double a = -0.5;
  t = std::fabs(t);
  if (t <= 1.0) return ((a + 2.0) * t - (a + 3.0)) * t * t + 1.0;
  if (t < 2.0) return ((a * t - 5.0 * a) * t + 8.0 * a) * t - 4.0 * a;
  return 0.0;
}

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

// Appends one target pixel's taps: indices relative to the span (clamped
// into 0 .. m-1), real weights normalised and turned into integers of sum
// kOne.
struct TapBuilder {
  std::vector<int> idx;
  std::vector<double> w;
  void Clear() {
    idx.clear();
    w.clear();
  }
  void Add(int64_t j, double weight, int m) {
    if (weight == 0.0) return;
    int jj = int(std::clamp<int64_t>(j, 0, m - 1));
    // Neighbouring taps clamped onto the same edge pixel are joined.
    if (!idx.empty() && idx.back() == jj) {
      w.back() += weight;
      return;
    }
    idx.push_back(jj);
    w.push_back(weight);
  }
  void Emit(TResampleAxis& ax, int s0) {
    double sum = 0;
    for (double v : w) sum += v;
    if (idx.empty() || !(sum != 0.0)) {
      // Not reached by the kinds below; keeps the axis well formed.
      ax.Index.push_back(s0 + (idx.empty() ? 0 : idx.front()));
      ax.Weight.push_back(kOne);
    } else {
      size_t first = ax.Weight.size();
      int32_t total = 0;
      for (size_t k = 0; k < idx.size(); ++k) {
        int32_t iw = int32_t(RoundHalfEven(w[k] / sum * kOne));
        ax.Index.push_back(s0 + idx[k]);
        ax.Weight.push_back(iw);
        total += iw;
      }
      size_t best = first;
      for (size_t k = first; k < ax.Weight.size(); ++k)
        if (ax.Weight[k] > ax.Weight[best]) best = k;
      ax.Weight[best] += kOne - total;
    }
    ax.Start.push_back(int(ax.Index.size()));
    ax.MaxTaps = std::max(ax.MaxTaps, ax.Start.back() - ax.Start[ax.Start.size() - 2]);
  }
};

}  // namespace

TResampleAxis BuildResampleAxis(TResamplerKind kind, int s0, int m, int n, int first, int count) {
  TResampleAxis ax;
  ax.Start.reserve(size_t(count) + 1);
  ax.Start.push_back(0);
  TapBuilder tb;
  const bool reducing = n < m;
  for (int i = first; i < first + count; ++i) {
    tb.Clear();
    const int64_t I = i, M = m, N = n;
    if (kind == TResamplerKind::rkNearest || (kind == TResamplerKind::rkDraft && !reducing)) {
      tb.Add(FloorDiv((2 * I + 1) * M, 2 * N), 1.0, m);
    } else if (kind == TResamplerKind::rkDraft) {
      int64_t lo = FloorDiv(I * M, N), hi = FloorDiv((I + 1) * M, N);
      for (int64_t j = lo; j < hi; ++j) tb.Add(j, 1.0, m);
    } else if (kind == TResamplerKind::rkLinear && !reducing) {
      // Centre x = ((2i + 1) m - n) / (2n) in source pixel indices.
      int64_t num = (2 * I + 1) * M - N, den = 2 * N;
      int64_t j0 = FloorDiv(num, den);
      int64_t rem = num - j0 * den;  // 0 <= rem < den
      tb.Add(j0, double(den - rem), m);
      tb.Add(j0 + 1, double(rem), m);
    } else if (kind == TResamplerKind::rkLinear) {
      // Footprint [i m, (i + 1) m) in units of 1/n; pixel j is [j n, (j + 1) n).
      int64_t a = I * M, b = (I + 1) * M;
      for (int64_t j = FloorDiv(a, N); j * N < b; ++j) {
        int64_t ov = std::min(b, (j + 1) * N) - std::max(a, j * N);
        tb.Add(j, double(ov), m);
      }
    } else {
      double scale = reducing ? double(m) / double(n) : 1.0;
      double x = (double(i) + 0.5) * double(m) / double(n) - 0.5;
      double support = 2.0 * scale;
      int64_t lo = int64_t(std::ceil(x - support)), hi = int64_t(std::floor(x + support));
      for (int64_t j = lo; j <= hi; ++j) tb.Add(j, Cubic((x - double(j)) / scale), m);
    }
    tb.Emit(ax, s0);
  }
  return ax;
}

namespace {

// One source row filtered along the row: 4 channels per target pixel, 6
// fraction bits, (sum + 128) >> 8.  SSE2: a pixel's four bytes become four
// 32-bit lanes (b, 0, g, 0, r, 0, a, 0 as 16-bit pairs) and
// _mm_madd_epi16 with (w, 0) gives the exact products.
void FilterRow(const TColor32* srow, const TResampleAxis& h, int visW, int16_t* out) {
  const int* start = h.Start.data();
  const int* index = h.Index.data();
  const int32_t* weight = h.Weight.data();
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi32(128);
  for (int k = 0; k < visW; ++k) {
    __m128i acc = zero;
    for (int t = start[k]; t < start[k + 1]; ++t) {
      const __m128i px = _mm_cvtsi32_si128(int(srow[index[t]]));
      const __m128i p32 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(px, zero), zero);
      const __m128i wv = _mm_set1_epi32(weight[t] & 0xFFFF);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(p32, wv));
    }
    const __m128i v = _mm_srai_epi32(_mm_add_epi32(acc, round), 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * k), _mm_packs_epi32(v, v));
  }
}

// acc[k] += w0 * h0[k] + w1 * h1[k] for k < n (exact in 32 bits: the row
// values stay below 2^15 and the weights' magnitudes sum to well under 2).
void AccumulateRows(int32_t* acc, const int16_t* h0, int32_t w0, const int16_t* h1, int32_t w1, size_t n) {
  size_t k = 0;
  const __m128i wv = _mm_set1_epi32(int((uint32_t(w0) & 0xFFFFu) | (uint32_t(w1) << 16)));
  for (; k + 8 <= n; k += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h0 + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h1 + k));
    __m128i* p = reinterpret_cast<__m128i*>(acc + k);
    _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), _mm_madd_epi16(_mm_unpacklo_epi16(a, b), wv)));
    _mm_storeu_si128(p + 1, _mm_add_epi32(_mm_loadu_si128(p + 1), _mm_madd_epi16(_mm_unpackhi_epi16(a, b), wv)));
  }
  for (; k < n; ++k) acc[k] += w0 * int32_t(h0[k]) + w1 * int32_t(h1[k]);
}

// The column pass's end: (acc + 2^19) >> 20 clamped to 0..255, written as
// bytes B, G, R, A of the target pixels.
void FinishRow(const int32_t* acc, size_t n, uint8_t* out) {
  size_t k = 0;
  const __m128i round = _mm_set1_epi32(1 << 19);
  for (; k + 16 <= n; k += 16) {
    __m128i v[4];
    for (int q = 0; q < 4; ++q)
      v[q] = _mm_srai_epi32(_mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + k + 4 * q)), round), 20);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), bytes);
  }
  for (; k < n; ++k) {
    int32_t v = (acc[k] + (1 << 19)) >> 20;
    out[k] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
}

// Row-pass cache budget per worker, in int16 values.
constexpr size_t kCacheBudget = size_t(4) << 20;

}  // namespace

void ResampleRows(const TBitmap32& src, const TRect& srcRect, int dstW, int dstH, const TRect& visible,
                  TResamplerKind kind, const TResampleSink& sink, bool parallel) {
  if (src.Empty() || srcRect.IsEmpty() || visible.IsEmpty() || dstW <= 0 || dstH <= 0) return;
  const TRect sr = IntersectRect(srcRect, src.BoundsRect());
  const TRect vis = IntersectRect(visible, TRect{0, 0, dstW, dstH});
  if (sr.IsEmpty() || vis.IsEmpty()) return;
  const int visW = vis.Width();
  const TResampleAxis h = BuildResampleAxis(kind, sr.Left, sr.Width(), dstW, vis.Left, visW);
  const TResampleAxis v = BuildResampleAxis(kind, sr.Top, sr.Height(), dstH, vis.Top, vis.Height());
  const int64_t rowCost = int64_t(visW) * 2;

  if (h.MaxTaps == 1 && v.MaxTaps == 1) {
    // Every target pixel is one source pixel: a gather, no arithmetic.
    ForEachRowBand(0, vis.Height(), rowCost, [&](int lo, int hi) {
      std::vector<TColor32> row(static_cast<size_t>(visW));
      for (int y = lo; y < hi; ++y) {
        const TColor32* s = src.ScanLine(v.Index[size_t(y)]);
        for (int k = 0; k < visW; ++k) row[size_t(k)] = s[h.Index[size_t(k)]];
        sink(vis.Top + y, row.data());
      }
    }, parallel);
    return;
  }

  ForEachRowBand(0, vis.Height(), rowCost, [&](int lo, int hi) {
    const size_t rowLen = size_t(visW) * 4;
    size_t slots = std::clamp<size_t>(kCacheBudget / rowLen, 1, size_t(v.MaxTaps));
    std::vector<int16_t> cache(slots * rowLen);
    std::vector<int> tag(slots, -1);
    std::vector<int32_t> acc(rowLen);
    std::vector<TColor32> out(static_cast<size_t>(visW));
    auto rowOf = [&](int sy) {
      const size_t slot = size_t(sy) % slots;
      int16_t* hr = cache.data() + slot * rowLen;
      if (tag[slot] != sy) {
        FilterRow(src.ScanLine(sy), h, visW, hr);
        tag[slot] = sy;
      }
      return hr;
    };
    for (int y = lo; y < hi; ++y) {
      std::fill(acc.begin(), acc.end(), 0);
      const int t0 = v.Start[size_t(y)], t1 = v.Start[size_t(y) + 1];
      for (int t = t0; t < t1; t += 2) {
        // Two taps at a time; the second row must be in the cache together
        // with the first, so with a one-slot cache the taps go singly.
        const int16_t* h0 = rowOf(v.Index[size_t(t)]);
        if (t + 1 < t1 && slots > 1 && size_t(v.Index[size_t(t)]) % slots != size_t(v.Index[size_t(t) + 1]) % slots) {
          const int16_t* h1 = rowOf(v.Index[size_t(t) + 1]);
          AccumulateRows(acc.data(), h0, v.Weight[size_t(t)], h1, v.Weight[size_t(t) + 1], rowLen);
        } else {
          AccumulateRows(acc.data(), h0, v.Weight[size_t(t)], h0, 0, rowLen);
          --t;
        }
      }
      FinishRow(acc.data(), rowLen, reinterpret_cast<uint8_t*>(out.data()));
      sink(vis.Top + y, out.data());
    }
  }, parallel);
}

void ResampleBitmap(const TBitmap32& src, TBitmap32& dst, TResamplerKind kind) {
  if (src.Empty() || dst.Empty() || &src == &dst) return;
  const int w = dst.Width();
  ResampleRows(src, src.BoundsRect(), dst.Width(), dst.Height(), dst.BoundsRect(), kind,
               [&](int y, const TColor32* row) { std::memcpy(dst.ScanLine(y), row, size_t(w) * sizeof(TColor32)); });
}

}  // namespace vx
