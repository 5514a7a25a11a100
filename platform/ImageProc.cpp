#include "platform/ImageProc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <immintrin.h>

#include "platform/CpuFeatures.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

TGaussKernel MakeGaussKernel(double sigma) {
  constexpr int kR = 100;
  if (!(sigma > 0)) {
    // No blur: the identity (the operations themselves skip such radii).
    TGaussKernel id;
    id.R = 1;
    id.Taps = {0, 65536, 0};
    return id;
  }
  double w[2 * kR + 1];
  double sum = 0;
  for (int i = -kR; i <= kR; ++i) {
    double q = double(i) / sigma;
    w[i + kR] = std::exp(-(q * q) / 2.0);
  }
  for (int i = 0; i < 2 * kR + 1; ++i) sum += w[i];
  int32_t k[2 * kR + 1];
  for (int i = 0; i < 2 * kR + 1; ++i) k[i] = int32_t(RoundHalfEven64(w[i] * 65536.0 / sum));
  int r = kR;
  while (r > 1 && k[r + kR] == 0 && k[-r + kR] == 0) --r;
  TGaussKernel out;
  out.R = r;
  out.Taps.assign(k + kR - r, k + kR + r + 1);
  return out;
}

namespace {

// The kernel as the line loops use it: k0 and the taps 1 .. r (the kernel
// is symmetric, w[-i] being the same number as w[i]).
struct HalfKernel {
  int r = 0;
  uint32_t k[101] = {};
  explicit HalfKernel(const TGaussKernel& g) : r(g.R) {
    for (int i = 0; i <= r; ++i) k[i] = uint32_t(g.At(i));
  }
};

inline uint8_t Out16(uint32_t acc) {
  uint32_t v = acc >> 16;
  return uint8_t(v > 255 ? 255 : v);
}

// The line sums of both passes, on 16-bit copies of the values with the
// line ends already repeated: c points at the first output's centre value,
// the tap i of output j reads c[j + i * step], so for j < n
//   out[j] = (32768 + k0 c[j] + sum_i k_i (c[j - i step] + c[j + i step])) >> 16,
// which is the line formula with its L * first and R * last terms.  Exact
// integer sums; the AVX2 form computes the same sums 64 at a time.
void BlurTapsPlain(const uint16_t* c, ptrdiff_t step, const HalfKernel& hk, int j0, int n, uint8_t* out) {
  constexpr int kBlock = 256;
  uint32_t acc[kBlock];
  const int r = hk.r;
  for (int b0 = j0; b0 < n; b0 += kBlock) {
    const int nb = std::min(kBlock, n - b0);
    const uint16_t* cc = c + b0;
    for (int j = 0; j < nb; ++j) acc[j] = 32768u + hk.k[0] * uint32_t(cc[j]);
    for (int i = 1; i <= r; ++i) {
      const uint32_t ki = hk.k[i];
      const uint16_t* lo = cc - i * step;
      const uint16_t* hi = cc + i * step;
      for (int j = 0; j < nb; ++j) acc[j] += ki * (uint32_t(lo[j]) + uint32_t(hi[j]));
    }
    for (int j = 0; j < nb; ++j) out[b0 + j] = Out16(acc[j]);
  }
}

// The taps beyond the centre go in pairs through _mm256_madd_epi16:
// (s_i, s_i+1) . (k_i, k_i+1) with s = lo + hi <= 510; every k_i with i >= 1
// is at most 65536 / 3 (the centre and both i-th taps share the sum), so
// all products and sums are exact.  The unpacks work within 128-bit
// halves; the accumulators keep that order and the final packs undo it.
#define VX_LOAD16(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
__attribute__((target("avx2"))) void BlurTapsAvx2(const uint16_t* c, ptrdiff_t step, const HalfKernel& hk, int n,
                                                  uint8_t* out) {
  const int r = hk.r;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi32(32768);
  const __m256i k0 = _mm256_set1_epi32(int(hk.k[0]));
  int j = 0;
  constexpr int kH = 4;  // 16-value groups per step
  for (; j + 16 * kH <= n; j += 16 * kH) {
    __m256i acc[2 * kH];  // per group: values 0-3|8-11 and 4-7|12-15
    for (int h = 0; h < kH; ++h) {
      const __m256i v = VX_LOAD16(c + j + 16 * h);
      acc[2 * h] = _mm256_add_epi32(half, _mm256_mullo_epi32(_mm256_unpacklo_epi16(v, zero), k0));
      acc[2 * h + 1] = _mm256_add_epi32(half, _mm256_mullo_epi32(_mm256_unpackhi_epi16(v, zero), k0));
    }
    for (int i = 1; i <= r; i += 2) {
      const bool pair = i + 1 <= r;
      const uint32_t kk = hk.k[i] | ((pair ? hk.k[i + 1] : 0u) << 16);
      const __m256i kv = _mm256_set1_epi32(int(kk));
      const uint16_t* lo0 = c + j - i * step;
      const uint16_t* hi0 = c + j + i * step;
      const uint16_t* lo1 = lo0 - step;
      const uint16_t* hi1 = hi0 + step;
      for (int h = 0; h < kH; ++h) {
        const int o = 16 * h;
        const __m256i s0 = _mm256_add_epi16(VX_LOAD16(lo0 + o), VX_LOAD16(hi0 + o));
        const __m256i s1 = pair ? _mm256_add_epi16(VX_LOAD16(lo1 + o), VX_LOAD16(hi1 + o)) : zero;
        acc[2 * h] = _mm256_add_epi32(acc[2 * h], _mm256_madd_epi16(_mm256_unpacklo_epi16(s0, s1), kv));
        acc[2 * h + 1] = _mm256_add_epi32(acc[2 * h + 1], _mm256_madd_epi16(_mm256_unpackhi_epi16(s0, s1), kv));
      }
    }
    for (int h = 0; h < kH; h += 2) {
      const __m256i p0 = _mm256_packus_epi32(_mm256_srli_epi32(acc[2 * h], 16), _mm256_srli_epi32(acc[2 * h + 1], 16));
      const __m256i p1 =
          _mm256_packus_epi32(_mm256_srli_epi32(acc[2 * h + 2], 16), _mm256_srli_epi32(acc[2 * h + 3], 16));
      const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(p0, p1), 0xD8);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j + 16 * h), bytes);
    }
  }
  if (j < n) BlurTapsPlain(c, step, hk, j, n, out);
}
#undef VX_LOAD16
void BlurTaps(const uint16_t* c, ptrdiff_t step, const HalfKernel& hk, int n, uint8_t* out) {
  if (UseAvx2()) return BlurTapsAvx2(c, step, hk, n, out);
  BlurTapsPlain(c, step, hk, 0, n, out);
}

// Blurs the w x h block at `data` (pixels of pb bytes, rows `stride` bytes
// apart): rows first, then columns.  The first ch bytes of each pixel are
// its channels, blurred each on its own; bytes beyond them (the alpha of a
// 32-bit pixel) are neither read nor written.  The line sums see only the
// channel values, so a channel gives the same bytes whatever pb is.
void BlurBlock(uint8_t* data, int w, int h, size_t stride, int ch, int pb, const TGaussKernel& kernel) {
  if (w <= 0 || h <= 0 || int64_t(w) * pb > (int64_t(1) << 30)) return;
  const HalfKernel hk(kernel);
  const int r = hk.r;
  const int count = w * ch;
  const bool packed = pb == ch;
  // Byte offset within a row of channel value j (pixel j / ch, channel j % ch).
  auto offset = [&](int j) { return packed ? size_t(j) : size_t(j / ch) * size_t(pb) + size_t(j % ch); };
  // Rows: each line is copied with r repeats of its end pixels on each side.
  ForEachRowBand(0, h, int64_t(count) * 4, [&](int lo, int hi) {
    std::vector<uint16_t> pad(size_t(w + 2 * r) * size_t(ch));
    std::vector<uint8_t> line(packed ? 0 : size_t(count));
    for (int y = lo; y < hi; ++y) {
      uint8_t* row = data + size_t(y) * stride;
      const uint8_t* last = row + size_t(w - 1) * size_t(pb);
      uint16_t* p = pad.data();
      for (int i = 0; i < r; ++i)
        for (int c = 0; c < ch; ++c) *p++ = row[c];
      if (packed) {
        for (int j = 0; j < count; ++j) *p++ = row[j];
      } else {
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < ch; ++c) *p++ = row[size_t(x) * size_t(pb) + size_t(c)];
      }
      for (int i = 0; i < r; ++i)
        for (int c = 0; c < ch; ++c) *p++ = last[c];
      uint8_t* out = packed ? row : line.data();
      BlurTaps(pad.data() + size_t(r) * size_t(ch), ch, hk, count, out);  // reads only pad
      if (!packed)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < ch; ++c) row[size_t(x) * size_t(pb) + size_t(c)] = out[size_t(x) * size_t(ch) + size_t(c)];
    }
  });
  // Columns, in strips of up to kStrip channel values of every row: the
  // strip is copied with r repeats of its first and last rows, then each row
  // of it is computed back into the image.
  constexpr int kStrip = 64;
  const int strips = (count + kStrip - 1) / kStrip;
  ParallelFor(0, strips, RowBandRows(int64_t(h) * kStrip), [&](int lo, int hi) {
    std::vector<uint16_t> buf(size_t(h + 2 * r) * kStrip);
    size_t at[kStrip];
    uint8_t res[kStrip];
    for (int s = lo; s < hi; ++s) {
      const int j0 = s * kStrip, n = std::min(kStrip, count - j0);
      for (int j = 0; j < n; ++j) at[j] = offset(j0 + j);
      for (int t = 0; t < h + 2 * r; ++t) {
        const uint8_t* src = data + size_t(std::clamp(t - r, 0, h - 1)) * stride;
        uint16_t* d = buf.data() + size_t(t) * kStrip;
        if (packed)
          for (int j = 0; j < n; ++j) d[j] = src[size_t(j0) + size_t(j)];
        else
          for (int j = 0; j < n; ++j) d[j] = src[at[j]];
      }
      for (int y = 0; y < h; ++y) {
        uint8_t* row = data + size_t(y) * stride;
        if (packed) {
          BlurTaps(buf.data() + size_t(y + r) * kStrip, kStrip, hk, n, row + size_t(j0));
        } else {
          BlurTaps(buf.data() + size_t(y + r) * kStrip, kStrip, hk, n, res);
          for (int j = 0; j < n; ++j) row[at[j]] = res[j];
        }
      }
    }
  });
}

}  // namespace

void BlurPlane8(uint8_t* plane, int w, int h, size_t stride, double radius) {
  if (!plane || w <= 0 || h <= 0 || !(radius > 0)) return;
  BlurBlock(plane, w, h, stride, 1, 1, MakeGaussKernel(radius));
}

void BlurPlane8Rect(uint8_t* plane, int w, int h, size_t stride, int x1, int y1, int x2, int y2, double radius) {
  if (!plane || w <= 0 || h <= 0 || !(radius > 0)) return;
  x1 = std::clamp(x1, 0, w - 1);
  x2 = std::clamp(x2, 0, w - 1);
  y1 = std::clamp(y1, 0, h - 1);
  y2 = std::clamp(y2, 0, h - 1);
  if (x2 < x1 || y2 < y1) return;
  BlurBlock(plane + size_t(y1) * stride + size_t(x1), x2 - x1 + 1, y2 - y1 + 1, stride, 1, 1, MakeGaussKernel(radius));
}

void TImageEnProc::Blur(double radius) {
  if (!bmp_ || bmp_->Empty() || !(radius > 0)) return;
  BlurBlock(bmp_->ScanLine(0), bmp_->Width(), bmp_->Height(), bmp_->RowBytes(), bmp_->BytesPerPixel(),
            bmp_->BytesPerPixel(), MakeGaussKernel(radius));
}

void BlurColours32(TBitmap32& bmp, double radius) {
  if (bmp.Empty() || !(radius > 0)) return;
  BlurBlock(reinterpret_cast<uint8_t*>(bmp.Bits()), bmp.Width(), bmp.Height(), size_t(bmp.Width()) * 4, 3, 4,
            MakeGaussKernel(radius));
}

void TImageEnProc::BlurRect8(int x1, int y1, int x2, int y2, double radius) {
  if (!bmp_ || bmp_->Empty() || bmp_->PixelFormat() != TIEPixelFormat::ie8g) return;
  BlurPlane8Rect(bmp_->ScanLine(0), bmp_->Width(), bmp_->Height(), bmp_->RowBytes(), x1, y1, x2, y2, radius);
}

// ---- Shadows --------------------------------------------------------------------

int64_t ShadowGrowth(int OffSetX, int OffSetY, double radius) {
  int64_t off = std::max(std::llabs(int64_t(OffSetX)), std::llabs(int64_t(OffSetY)));
  double r5 = radius * 5.0;
  if (std::isnan(r5) || r5 >= double(kMaxProcSide) || off >= kMaxProcSide) return -1;
  int64_t g = 2 * off + int64_t(Trunc(r5));
  g = std::max<int64_t>(g, 1);
  return g > kMaxProcSide ? -1 : g;
}

namespace {

// out(x, y) = in(x - dx, y - dy), 0 where that falls outside.
void MovePlane(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int w, int h, int dx, int dy) {
  out.assign(in.size(), 0);
  for (int y = 0; y < h; ++y) {
    int64_t sy = int64_t(y) - dy;
    if (sy < 0 || sy >= h) continue;
    int64_t xs = std::max<int64_t>(0, dx), xe = std::min<int64_t>(w, int64_t(w) + dx);
    if (xs >= xe) continue;
    std::memcpy(out.data() + size_t(y) * size_t(w) + size_t(xs), in.data() + size_t(sy) * size_t(w) + size_t(xs - dx),
                size_t(xe - xs));
  }
}

}  // namespace

void TImageEnProc::AddSoftShadow(int OffSetX, int OffSetY, int Intensity, uint32_t ShadowColor, bool AdaptSize,
                                 double radius) {
  if (!bmp_ || bmp_->Empty() || bmp_->PixelFormat() != TIEPixelFormat::ie24RGB) return;
  TIEBitmap& bmp = *bmp_;
  const uint32_t sr = ShadowColor & 0xFF, sg = (ShadowColor >> 8) & 0xFF, sb = (ShadowColor >> 16) & 0xFF;
  if (AdaptSize) {
    int64_t g = ShadowGrowth(OffSetX, OffSetY, radius);
    if (g < 0 || bmp.Width() + g > kMaxProcSide || bmp.Height() + g > kMaxProcSide) return;
    bmp.EnsureAlpha();
    const int ow = bmp.Width(), oh = bmp.Height(), gi = int(g), half = gi / 2;
    TIEBitmap grown(ow + gi, oh + gi, TIEPixelFormat::ie24RGB);
    grown.DpiX = bmp.DpiX;
    grown.DpiY = bmp.DpiY;
    grown.EnsureAlpha();
    for (int y = 0; y < grown.Height(); ++y) std::memset(grown.AlphaLine(y), 0, size_t(grown.Width()));
    for (int y = 0; y < oh; ++y) {
      std::memcpy(grown.ScanLine(y + half) + size_t(half) * 3, bmp.ScanLine(y), bmp.RowBytes());
      std::memcpy(grown.AlphaLine(y + half) + half, bmp.AlphaLine(y), size_t(ow));
    }
    bmp = std::move(grown);
  }
  if (!(radius > 0)) return;
  bmp.EnsureAlpha();

  const int w = bmp.Width(), h = bmp.Height();
  const size_t n = size_t(w) * size_t(h);
  std::vector<uint8_t> a0(bmp.AlphaLine(0), bmp.AlphaLine(0) + n);
  std::vector<uint8_t> blurred = a0, s;
  BlurPlane8(blurred.data(), w, h, size_t(w), radius);
  if (OffSetX != 0 || OffSetY != 0)
    MovePlane(blurred, s, w, h, OffSetX, OffSetY);
  else
    s.swap(blurred);

  // d = 3 - 2 I / 100 = (300 - 2 I) / 100; S / d = 100 S / (300 - 2 I).
  const int I = std::clamp(Intensity, 0, 100);
  const uint32_t dNum = uint32_t(300 - 2 * I);
  const uint32_t shadow[3] = {sb, sg, sr};  // in pixel byte order
  ForEachRowBand(0, h, w, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      uint8_t* px = bmp.ScanLine(y);
      uint8_t* al = bmp.AlphaLine(y);
      const uint8_t* A0 = a0.data() + size_t(y) * size_t(w);
      const uint8_t* S = s.data() + size_t(y) * size_t(w);
      for (int x = 0; x < w; ++x) {
        const uint32_t A = A0[x], Sv = S[x];
        uint8_t* p = px + size_t(x) * 3;
        if (A == 0) {
          if (Sv != 0) {
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(shadow[c]);
            al[x] = uint8_t(dNum == 100 ? Sv : (100 * Sv) / dNum);
          } else {
            al[x] = 0;
          }
        } else if (A == 255) {
          al[x] = 255;
        } else {
          // e = S / 255, l = A / 255:
          //   c1 = Trunc(shadow e + (1 - e) c)        = (shadow S + (255 - S) c) div 255
          //   c' = Trunc(l c + (1 - l) c1)            = (A c + (255 - A) c1) div 255
          //   a' = Trunc((l + e (1 - l)) 255)         = (255 A + S (255 - A)) div 255
          for (int c = 0; c < 3; ++c) {
            const uint32_t cv = p[c];
            const uint32_t c1 = (shadow[c] * Sv + (255 - Sv) * cv) / 255;
            p[c] = uint8_t((A * cv + (255 - A) * c1) / 255);
          }
          al[x] = uint8_t((255 * A + Sv * (255 - A)) / 255);
        }
      }
    }
  });
}

void TImageEnProc::AddInnerShadow(int OffSetX, int OffSetY, uint32_t ShadowColor, double radius) {
  if (!bmp_ || bmp_->Empty() || bmp_->PixelFormat() != TIEPixelFormat::ie24RGB) return;
  TIEBitmap& bmp = *bmp_;
  const int64_t g = ShadowGrowth(OffSetX, OffSetY, radius);
  if (g < 0 || bmp.Width() + g > kMaxProcSide || bmp.Height() + g > kMaxProcSide) return;
  const int w = bmp.Width(), h = bmp.Height(), gi = int(g), half = gi / 2;
  const int pw = w + gi, ph = h + gi;
  std::vector<uint8_t> plane(size_t(pw) * size_t(ph), 0), moved;
  for (int y = 0; y < h; ++y) {
    uint8_t* d = plane.data() + size_t(y + half) * size_t(pw) + size_t(half);
    if (bmp.HasAlphaChannel())
      std::memcpy(d, bmp.AlphaLine(y), size_t(w));
    else
      std::memset(d, 255, size_t(w));
  }
  BlurPlane8(plane.data(), pw, ph, size_t(pw), radius);
  if (OffSetX != 0 || OffSetY != 0) {
    MovePlane(plane, moved, pw, ph, OffSetX, OffSetY);
    plane.swap(moved);
  }
  const int32_t shadow[3] = {int32_t((ShadowColor >> 16) & 0xFF), int32_t((ShadowColor >> 8) & 0xFF),
                             int32_t(ShadowColor & 0xFF)};  // B, G, R
  ForEachRowBand(0, h, w, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      uint8_t* px = bmp.ScanLine(y);
      const uint8_t* q = plane.data() + size_t(y + half) * size_t(pw) + size_t(half);
      for (int x = 0; x < w; ++x) {
        const int32_t e = (255 - int32_t(q[x])) * 1024;
        uint8_t* p = px + size_t(x) * 3;
        for (int c = 0; c < 3; ++c) {
          const int32_t cv = p[c];
          p[c] = uint8_t(cv + ((e * (shadow[c] - cv)) >> 18));  // >> floors
        }
      }
    }
  });
}

// ---- Brightness, contrast, saturation ----------------------------------------------

namespace {

// The lookup tables of one brightness, contrast and saturation setting.
struct BcsTables {
  static constexpr int kOff = 600;
  int s[256];
  int G[766];
  uint8_t TC[kOff + 1200];

  BcsTables(int Brightness, int Contrast, int Saturation) {
    Brightness = std::clamp(Brightness, -100, 100);
    Contrast = std::clamp(Contrast, -100, 100);
    Saturation = std::clamp(Saturation, -100, 100);
    if (Contrast == 100) Contrast = 99;
    const double f = Contrast > 0 ? 1.0 / std::cos(double(Contrast) * std::numbers::pi / 200.0)
                                  : std::cos(double(Contrast) * 0.015708);
    uint8_t C[256], T[256];
    for (int i = 0; i < 256; ++i) C[i] = ClampByte(RoundHalfEven(double(i - 170) * f + 170.0));
    // b = Trunc((B / 100 + 1) * 256) = (B + 100) * 256 / 100, exactly.
    const int b = (Brightness + 100) * 64 / 25;
    for (int i = 0; i < 256; ++i) {
      int v = (b * i + 256 - b) / 256;
      T[i] = C[std::clamp(v, 0, 255)];
    }
    const int a = (Saturation + 100) * 64 / 25;
    for (int v = 0; v < 256; ++v) s[v] = ((v + 1) * a) >> 8;
    for (int t = 0; t <= 765; ++t) G[t] = t / 3 - s[t / 3];
    // G[t] + s(c) lies in [-(a >> 8) - 255, 255 + s(255)] c [-512, 768]:
    // one table does the clamp and T.
    for (int v = -kOff; v < 1200; ++v) TC[v + kOff] = T[std::clamp(v, 0, 255)];
  }
};

// The first three bytes of each pixel (pb bytes apart) of a w x h block;
// the others are left alone.
void AdjustBcsBlock(uint8_t* data, int w, int h, size_t stride, int pb, const BcsTables& t) {
  ForEachRowBand(0, h, w, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      uint8_t* p = data + size_t(y) * stride;
      for (int x = 0; x < w; ++x, p += pb) {
        const int g = t.G[p[0] + p[1] + p[2]] + BcsTables::kOff;
        p[0] = t.TC[g + t.s[p[0]]];
        p[1] = t.TC[g + t.s[p[1]]];
        p[2] = t.TC[g + t.s[p[2]]];
      }
    }
  });
}

}  // namespace

void TImageEnProc::AdjustBrightnessContrastSaturation(int Brightness, int Contrast, int Saturation) {
  if (!bmp_ || bmp_->Empty() || bmp_->PixelFormat() != TIEPixelFormat::ie24RGB) return;
  const BcsTables t(Brightness, Contrast, Saturation);
  AdjustBcsBlock(bmp_->ScanLine(0), bmp_->Width(), bmp_->Height(), bmp_->RowBytes(), 3, t);
}

void AdjustBrightnessContrastSaturation32(TBitmap32& bmp, int Brightness, int Contrast, int Saturation) {
  if (bmp.Empty()) return;
  const BcsTables t(Brightness, Contrast, Saturation);
  AdjustBcsBlock(reinterpret_cast<uint8_t*>(bmp.Bits()), bmp.Width(), bmp.Height(), size_t(bmp.Width()) * 4, 4, t);
}

}  // namespace vx
