#include "platform/Numeric.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

// ---------------------------------------------------------------- KISS generator

namespace {

std::mutex g_kissLock;
TRandomState g_kiss;  // the load-time seeds

}  // namespace

uint32_t KissStep(TRandomState& s) {
  s.X = 69069u * s.X + 12345u;
  s.Y ^= s.Y << 13;
  s.Y ^= s.Y >> 17;
  s.Y ^= s.Y << 5;
  uint64_t t = 698769069ull * uint64_t(s.Z) + uint64_t(s.C);
  s.C = uint32_t(t >> 32);
  s.Z = uint32_t(t);
  return s.X + s.Y + s.Z;
}

namespace {

// The defining evaluation: extended precision, truncated toward zero.
int RandomIntExtended(uint32_t cardinal, int n) {
  long double v = static_cast<long double>(cardinal) / 4294967295.0L * static_cast<long double>(n);
  return static_cast<int>(v);
}

}  // namespace

int RandomIntFrom(uint32_t cardinal, int n) {
  // cardinal * |n| / (2^32 - 1) in integers.  The extended evaluation is off
  // the exact quotient by far less than 2^-31, so it truncates to the same
  // integer unless the exact value lies within a few units of 2^-32 of an
  // integer; those few cases take the extended evaluation itself.
  constexpr uint64_t M = 4294967295u;
  const uint64_t an = n < 0 ? uint64_t(-int64_t(n)) : uint64_t(n);
  const uint64_t p = uint64_t(cardinal) * an;
  const uint64_t q = p / M, r = p % M;
  if (r <= 2 || r >= M - 3) return RandomIntExtended(cardinal, n);
  return n < 0 ? int(-int64_t(q)) : int(q);
}

uint32_t RandomCardinal() {
  std::lock_guard<std::mutex> g(g_kissLock);
  return KissStep(g_kiss);
}

int RandomInt(int n) { return RandomIntFrom(RandomCardinal(), n); }

TRandomState GetRandomState() {
  std::lock_guard<std::mutex> g(g_kissLock);
  return g_kiss;
}

void SetRandomState(const TRandomState& s) {
  std::lock_guard<std::mutex> g(g_kissLock);
  g_kiss = s;
}

void ResetRandomState() { SetRandomState(TRandomState{}); }

TRandomSession::TRandomSession() { g_kissLock.lock(); }
TRandomSession::~TRandomSession() { g_kissLock.unlock(); }
uint32_t TRandomSession::Cardinal() { return KissStep(g_kiss); }

// ---------------------------------------------------------------- noise generator

namespace {

constexpr uint32_t kLcgMul = 134775813u;  // $08088405
constexpr uint32_t kLcgAdd = 1u;

std::mutex g_noiseLock;
uint32_t g_noiseSeed = 0;

inline uint32_t LcgNext(uint32_t s) { return s * kLcgMul + kLcgAdd; }
inline int LcgScale(uint32_t s, int range) {
  return range <= 0 ? 0 : int((uint64_t(s) * uint64_t(uint32_t(range))) >> 32);
}

// The state after n steps from s (affine map composed by squaring).
uint32_t LcgAdvance(uint32_t s, uint64_t n) {
  uint32_t mul = kLcgMul, add = kLcgAdd;  // the map for 2^k steps
  uint32_t accMul = 1, accAdd = 0;        // the map for the steps taken so far
  while (n) {
    if (n & 1) {
      accMul = accMul * mul;
      accAdd = accAdd * mul + add;
    }
    add = add * mul + add;
    mul = mul * mul;
    n >>= 1;
  }
  return s * accMul + accAdd;
}

// Reserves `draws` steps of the process-wide noise generator and returns the
// state before them.
uint32_t ReserveNoiseDraws(uint64_t draws) {
  std::lock_guard<std::mutex> g(g_noiseLock);
  uint32_t start = g_noiseSeed;
  g_noiseSeed = LcgAdvance(start, draws);
  return start;
}

// Walks rows of B, G, R pixels; `pixelAt(y)` gives the first byte of row y
// and `stride` the bytes from one pixel to the next.
template <class RowFn>
void NoiseRows(int width, int height, int drawsPerPixel, const RowFn& row) {
  if (width <= 0 || height <= 0) return;
  const uint64_t perRow = uint64_t(width) * uint64_t(drawsPerPixel);
  const uint32_t start = ReserveNoiseDraws(perRow * uint64_t(height));
  ForEachRowBand(0, height, int64_t(perRow), [&](int lo, int hi) {
    uint32_t s = LcgAdvance(start, perRow * uint64_t(lo));
    for (int y = lo; y < hi; ++y) row(y, s);
  });
}

// Channel plus offset clamped to a byte.  The offset of a draw and its shift
// reach about 1.5 * 2^31 for ranges near INT32_MAX, so the sum is taken in
// 64 bits (the same value wherever the 32-bit sum did not overflow).
inline uint8_t AddClampByte(uint8_t c, int64_t offset) {
  const int64_t v = int64_t(c) + offset;
  return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

template <int Stride>
void ColorNoiseRow(uint8_t* p, int width, int range, uint32_t& s) {
  const int64_t half = range / 2;
  for (int x = 0; x < width; ++x, p += Stride) {
    s = LcgNext(s);
    const int64_t rb = LcgScale(s, range);
    s = LcgNext(s);
    const int64_t rg = LcgScale(s, range);
    s = LcgNext(s);
    const int64_t rr = LcgScale(s, range);
    p[0] = AddClampByte(p[0], rb - half);
    p[1] = AddClampByte(p[1], rg - half);
    p[2] = AddClampByte(p[2], rr - half);
  }
}

template <int Stride>
void GrayNoiseRow(uint8_t* p, int width, int range, bool brighten, uint32_t& s) {
  const int64_t shift = brighten ? range / 2 : -(range / 2);
  for (int x = 0; x < width; ++x, p += Stride) {
    s = LcgNext(s);
    const int64_t r = int64_t(LcgScale(s, range)) + shift;
    p[0] = AddClampByte(p[0], r);
    p[1] = AddClampByte(p[1], r);
    p[2] = AddClampByte(p[2], r);
  }
}

void EnsureRgb24(TIEBitmap& bmp) {
  if (bmp.PixelFormat() == TIEPixelFormat::ie24RGB) return;
  TIEBitmap rgb(bmp.Width(), bmp.Height(), TIEPixelFormat::ie24RGB);
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* s = bmp.ScanLine(y);
    uint8_t* d = rgb.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
  }
  if (bmp.HasAlphaChannel()) {
    rgb.EnsureAlpha();
    for (int y = 0; y < bmp.Height(); ++y)
      std::copy(bmp.AlphaLine(y), bmp.AlphaLine(y) + bmp.Width(), rgb.AlphaLine(y));
  }
  rgb.DpiX = bmp.DpiX;
  rgb.DpiY = bmp.DpiY;
  bmp = std::move(rgb);
}

}  // namespace

uint32_t GetNoiseRandSeed() {
  std::lock_guard<std::mutex> g(g_noiseLock);
  return g_noiseSeed;
}

void SetNoiseRandSeed(uint32_t seed) {
  std::lock_guard<std::mutex> g(g_noiseLock);
  g_noiseSeed = seed;
}

int NoiseRandom(int range) {
  std::lock_guard<std::mutex> g(g_noiseLock);
  g_noiseSeed = LcgNext(g_noiseSeed);
  return LcgScale(g_noiseSeed, range);
}

void ApplyColorNoise(TIEBitmap& bitmap, int range) {
  EnsureRgb24(bitmap);
  if (range < 0) range = 0;
  NoiseRows(bitmap.Width(), bitmap.Height(), 3,
            [&](int y, uint32_t& s) { ColorNoiseRow<3>(bitmap.ScanLine(y), bitmap.Width(), range, s); });
}

void ApplyGrayNoise(TIEBitmap& bitmap, int range, bool brighten) {
  EnsureRgb24(bitmap);
  if (range < 0) range = 0;
  NoiseRows(bitmap.Width(), bitmap.Height(), 1, [&](int y, uint32_t& s) {
    GrayNoiseRow<3>(bitmap.ScanLine(y), bitmap.Width(), range, brighten, s);
  });
}

void ApplyColorNoise(TBitmap32& bitmap, int range) {
  if (range < 0) range = 0;
  NoiseRows(bitmap.Width(), bitmap.Height(), 3, [&](int y, uint32_t& s) {
    ColorNoiseRow<4>(reinterpret_cast<uint8_t*>(bitmap.ScanLine(y)), bitmap.Width(), range, s);
  });
}

void ApplyGrayNoise(TBitmap32& bitmap, int range, bool brighten) {
  if (range < 0) range = 0;
  NoiseRows(bitmap.Width(), bitmap.Height(), 1, [&](int y, uint32_t& s) {
    GrayNoiseRow<4>(reinterpret_cast<uint8_t*>(bitmap.ScanLine(y)), bitmap.Width(), range, brighten, s);
  });
}

// ---------------------------------------------------------------- bitmaps

void CopyBitmap32(TBitmap32* target, const TBitmap32* source, bool copyProperties) {
  if (!target || !source || target == source) return;
  if (!target->SameSize(*source)) target->SetSize(source->Width(), source->Height());
  if (copyProperties) {
    target->DrawMode = source->DrawMode;
    target->MasterAlpha = source->MasterAlpha;
    target->OuterColor = source->OuterColor;
  }
  if (!source->Empty()) std::copy(source->Bits(), source->Bits() + source->PixelCount(), target->Bits());
}

namespace {

template <class Acc>
void ConvolveRows(const std::array<int, 9>& k, int divisor, int bias, const TColor32* src, TColor32* dst, int w,
                  int y0, int y1) {
  for (int y = y0; y < y1; ++y) {
    const TColor32* rows[3] = {src + size_t(y - 1) * w, src + size_t(y) * w, src + size_t(y + 1) * w};
    TColor32* out = dst + size_t(y) * w;
    for (int x = 1; x < w - 1; ++x) {
      Acc sr = 0, sg = 0, sb = 0;
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
          const TColor32 p = rows[r][x - 1 + c];
          const Acc kv = k[r * 3 + c];
          sr += kv * Acc((p >> 16) & 0xFF);
          sg += kv * Acc((p >> 8) & 0xFF);
          sb += kv * Acc(p & 0xFF);
        }
      }
      Acc vr, vg, vb;
      if (divisor == 1) {
        vr = sr + bias;
        vg = sg + bias;
        vb = sb + bias;
      } else {
        vr = bias + sr / divisor;
        vg = bias + sg / divisor;
        vb = bias + sb / divisor;
      }
      auto cl = [](Acc v) -> TColor32 { return TColor32(v < 0 ? 0 : (v > 255 ? 255 : v)); };
      out[x] = (out[x] & 0xFF000000u) | (cl(vr) << 16) | (cl(vg) << 8) | cl(vb);
    }
  }
}

}  // namespace

namespace {

// The small-weight path: the three rows are unpacked into channel planes and
// each channel's sums run over whole rows in 32-bit lanes.  A quotient of
// two 32-bit integers is exact after a double division and truncation (it
// lies at least 1/|divisor| from the next integer, far more than the
// rounding error), so the division vectorises too.
void ConvolveRowsPlanar(const std::array<int, 9>& k, int divisor, int bias, const TColor32* src, TColor32* dst, int w,
                        int y0, int y1) {
  const size_t W = size_t(w);
  std::unique_ptr<int32_t[]> buf(new int32_t[W * 12]);
  int32_t* plane[3][3];  // [row above/at/below][R, G, B]
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) plane[r][c] = buf.get() + W * size_t(r * 3 + c);
  int32_t* sum = buf.get() + W * 9;  // one channel's sums at a time
  const double dv = double(divisor);
  for (int y = y0; y < y1; ++y) {
    for (int r = 0; r < 3; ++r) {
      const TColor32* row = src + size_t(y - 1 + r) * W;
      int32_t *R = plane[r][0], *G = plane[r][1], *B = plane[r][2];
      for (size_t x = 0; x < W; ++x) {
        R[x] = int32_t((row[x] >> 16) & 0xFF);
        G[x] = int32_t((row[x] >> 8) & 0xFF);
        B[x] = int32_t(row[x] & 0xFF);
      }
    }
    TColor32* out = dst + size_t(y) * W;
    // Alpha and the first and last column stay; the three channels are
    // rebuilt one after another in out.
    for (size_t x = 1; x + 1 < W; ++x) out[x] &= 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      const int shift = 16 - 8 * c;
      std::fill(sum, sum + W, 0);
      for (int r = 0; r < 3; ++r) {
        const int32_t* p = plane[r][c];
        const int32_t k0 = k[size_t(r * 3)], k1 = k[size_t(r * 3 + 1)], k2 = k[size_t(r * 3 + 2)];
        for (size_t x = 1; x + 1 < W; ++x) sum[x] += k0 * p[x - 1] + k1 * p[x] + k2 * p[x + 1];
      }
      if (divisor == 1) {
        for (size_t x = 1; x + 1 < W; ++x) {
          int32_t v = sum[x] + bias;
          v = v < 0 ? 0 : (v > 255 ? 255 : v);
          out[x] |= TColor32(v) << shift;
        }
      } else {
        for (size_t x = 1; x + 1 < W; ++x) {
          int32_t v = bias + int32_t(double(sum[x]) / dv);
          v = v < 0 ? 0 : (v > 255 ? 255 : v);
          out[x] |= TColor32(v) << shift;
        }
      }
    }
  }
}

bool SmallKernel(const std::array<int, 9>& kernel, int bias) {
  // 32-bit sums cannot overflow while every weight stays within 2^16 and the
  // bias within 2^20; anything larger takes 64-bit sums.
  bool small = std::abs(int64_t(bias)) <= (1 << 20);
  for (int v : kernel) small = small && std::abs(int64_t(v)) <= 65536;
  return small;
}

}  // namespace

void Convolve3x3Reference(const std::array<int, 9>& kernel, int divisor, int bias, TBitmap32& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (divisor == 0 || w <= 2 || h <= 2) return;
  const std::vector<TColor32> copy(bitmap.Bits(), bitmap.Bits() + bitmap.PixelCount());
  if (SmallKernel(kernel, bias))
    ConvolveRows<int32_t>(kernel, divisor, bias, copy.data(), bitmap.Bits(), w, 1, h - 1);
  else
    ConvolveRows<int64_t>(kernel, divisor, bias, copy.data(), bitmap.Bits(), w, 1, h - 1);
}

void Convolve3x3(const std::array<int, 9>& kernel, int divisor, int bias, TBitmap32& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (divisor == 0 || w <= 2 || h <= 2) return;
  const size_t count = bitmap.PixelCount();
  std::unique_ptr<TColor32[]> copy(new TColor32[count]);  // every element copied below
  TColor32* dst = bitmap.Bits();
  ForEachRowBand(0, h, w, [&](int lo, int hi) {
    std::copy(dst + size_t(lo) * size_t(w), dst + size_t(hi) * size_t(w), copy.get() + size_t(lo) * size_t(w));
  });
  const bool small = SmallKernel(kernel, bias);
  ForEachRowBand(1, h - 1, int64_t(w) * 4, [&](int lo, int hi) {
    if (small)
      ConvolveRowsPlanar(kernel, divisor, bias, copy.get(), dst, w, lo, hi);
    else
      ConvolveRows<int64_t>(kernel, divisor, bias, copy.get(), dst, w, lo, hi);
  });
}

bool SharpenHighPass32(TBitmap32* target, const TBitmap32* source, int mode, float amount) {
  if (!target || !source) return false;
  if (target != source && !target->SameSize(*source)) target->SetSize(source->Width(), source->Height());
  if (mode != 0 && mode != 1) return false;
  const int w = source->Width(), h = source->Height();
  const size_t count = source->PixelCount();
  const TColor32* src = source->Bits();
  // The work image: the source, then blurred (mode 0) or edge-filtered
  // (mode 1) inside its border, read from the untouched source.
  std::unique_ptr<TColor32[]> work(new TColor32[count]);  // every element copied below
  ForEachRowBand(0, h, w, [&](int lo, int hi) {
    std::copy(src + size_t(lo) * size_t(w), src + size_t(hi) * size_t(w), work.get() + size_t(lo) * size_t(w));
  });
  if (w > 2 && h > 2) {
    const std::array<int, 9> blur{1, 2, 1, 2, 4, 2, 1, 2, 1}, edges{0, -1, 0, -1, 4, -1, 0, -1, 0};
    ForEachRowBand(1, h - 1, int64_t(w) * 4, [&](int lo, int hi) {
      if (mode == 0)
        ConvolveRowsPlanar(blur, 16, 0, src, work.get(), w, lo, hi);
      else
        ConvolveRowsPlanar(edges, 1, 0, src, work.get(), w, lo, hi);
    });
  }
  // round(v * amount) only ever sees v in -255 .. 255, so a table holds it;
  // entries are bounded to +-1024, which ClampToByte(entry + source) cannot tell
  // apart from the true value.
  int lut[511];
  for (int v = -255; v <= 255; ++v) {
    int64_t r = RoundHalfEven64(double(v) * double(amount));
    lut[v + 255] = int(r < -1024 ? -1024 : (r > 1024 ? 1024 : r));
  }
  const TColor32* wk = work.get();
  TColor32* dst = target->Bits();
  ForEachRowBand(0, h, w, [&](int lo, int hi) {
    for (size_t i = size_t(lo) * w, e = size_t(hi) * w; i < e; ++i) {
      const TColor32 s = src[i], b = wk[i];
      TColor32 out = s & 0xFF000000u;
      for (int sh = 0; sh <= 16; sh += 8) {
        const int sc = int((s >> sh) & 0xFF), bc = int((b >> sh) & 0xFF);
        const int delta = mode == 0 ? lut[sc - bc + 255] : lut[bc + 255];
        out |= TColor32(ClampToByte(delta + sc)) << sh;
      }
      dst[i] = out;
    }
  });
  return true;
}

void ScaleFloatRect(const TFloatRect& rect, TFloatRect& result, float scaleX, float scaleY) {
  const TFloatRect r = rect;  // result may alias rect
  result.Left = r.Left * double(scaleX);
  result.Right = r.Right * double(scaleX);
  result.Top = r.Top * double(scaleY);
  result.Bottom = r.Bottom * double(scaleY);
}

// ---------------------------------------------------------------- resampling kernels

namespace {

float BoxKernel(float t) { return (t > -0.5f && t <= 0.5f) ? 1.0f : 0.0f; }
float TriangleKernel(float t) {
  float a = std::fabs(t);
  return a < 1.0f ? 1.0f - a : 0.0f;
}
float HermiteKernel(float t) {
  float a = std::fabs(t);
  return a < 1.0f ? (2.0f * a - 3.0f) * a * a + 1.0f : 0.0f;
}
float BellKernel(float t) {
  float a = std::fabs(t);
  if (a < 0.5f) return 0.75f - a * a;
  if (a < 1.5f) {
    float d = a - 1.5f;
    return 0.5f * d * d;
  }
  return 0.0f;
}
float BSplineKernel(float t) {
  double a = std::fabs(t);
  if (a < 1.0) return float(a * a * a / 2.0 - a * a + 2.0 / 3.0);
  if (a < 2.0) {
    double d = 2.0 - a;
    return float(d * d * d / 6.0);
  }
  return 0.0f;
}
double Sinc(double u) {
  if (u == 0.0) return 1.0;
  const double pu = 3.14159265358979323846 * u;
  return std::sin(pu) / pu;
}
float Lanczos3Kernel(float t) {
  double a = std::fabs(t);
  return a < 3.0 ? float(Sinc(a) * Sinc(a / 3.0)) : 0.0f;
}
float MitchellKernel(float t) {
  double a = std::fabs(t);
  if (a < 1.0) return float((7.0 * a * a * a - 12.0 * a * a + 16.0 / 3.0) / 6.0);
  if (a < 2.0) return float((-(7.0 / 3.0) * a * a * a + 12.0 * a * a - 20.0 * a + 32.0 / 3.0) / 6.0);
  return 0.0f;
}

}  // namespace

const std::array<TResampleKernel, 7> ResampleKernels = {{
    {"Box", BoxKernel, 0.5f},
    {"Triangle", TriangleKernel, 1.0f},
    {"Hermite", HermiteKernel, 1.0f},
    {"Bell", BellKernel, 1.5f},
    {"B-Spline", BSplineKernel, 2.0f},
    {"Lanczos3", Lanczos3Kernel, 3.0f},
    {"Mitchell", MitchellKernel, 2.0f},
}};

}  // namespace vx
