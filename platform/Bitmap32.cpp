#include "platform/Bitmap32.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/CpuFeatures.h"
#include "platform/Resample.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

#include <immintrin.h>

namespace vx {

namespace {

inline uint32_t ClampMaster(uint32_t m) { return m > 255 ? 255 : m; }

// n / d rounded to nearest, halves to even (d > 0).
inline uint32_t RoundDivEven(uint32_t n, uint32_t d) {
  uint32_t q = n / d, r = n % d;
  if (2 * r > d || (2 * r == d && (q & 1u))) ++q;
  return q;
}

}  // namespace

// ---- Blend helpers ----------------------------------------------------------

TColor32 BlendRegEx(TColor32 F, TColor32 B, uint32_t M) {
  uint32_t a = Div255Round(AlphaComponent(F) * ClampMaster(M));
  if (a == 0) return B;
  uint32_t ia = 255 - a;
  uint32_t r = Div255Round(RedComponent(F) * a + RedComponent(B) * ia);
  uint32_t g = Div255Round(GreenComponent(F) * a + GreenComponent(B) * ia);
  uint32_t b = Div255Round(BlueComponent(F) * a + BlueComponent(B) * ia);
  uint32_t al = Div255Round(255 * a + AlphaComponent(B) * ia);
  return (al << 24) | (r << 16) | (g << 8) | b;
}

TColor32 MergeRegEx(TColor32 F, TColor32 B, uint32_t M) {
  uint32_t a = Div255Round(AlphaComponent(F) * ClampMaster(M));
  if (a == 0) return B;
  if (a == 255) return F;
  // Over an opaque background the weights share the factor 255 and the
  // rule is the blend rule (whose quotients never fall on a half).
  if (AlphaComponent(B) == 255) return BlendRegEx(F, B, M);
  uint32_t wF = 255 * a, wB = AlphaComponent(B) * (255 - a), w = wF + wB;
  uint32_t r = RoundDivEven(RedComponent(F) * wF + RedComponent(B) * wB, w);
  uint32_t g = RoundDivEven(GreenComponent(F) * wF + GreenComponent(B) * wB, w);
  uint32_t b = RoundDivEven(BlueComponent(F) * wF + BlueComponent(B) * wB, w);
  uint32_t al = Div255Round(w);
  return (al << 24) | (r << 16) | (g << 8) | b;
}

TColor32 CombineReg(TColor32 X, TColor32 Y, uint32_t W) {
  W = ClampMaster(W);
  uint32_t iw = 255 - W, out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    uint32_t x = (X >> sh) & 0xFF, y = (Y >> sh) & 0xFF;
    out |= Div255Round(x * W + y * iw) << sh;
  }
  return out;
}

TColor32 ColorAdd(TColor32 C1, TColor32 C2) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) out |= std::min<uint32_t>(((C1 >> sh) & 0xFF) + ((C2 >> sh) & 0xFF), 255) << sh;
  return out;
}

TColor32 ColorSub(TColor32 C1, TColor32 C2) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    int v = int((C1 >> sh) & 0xFF) - int((C2 >> sh) & 0xFF);
    out |= uint32_t(v < 0 ? 0 : v) << sh;
  }
  return out;
}

TColor32 ColorMax(TColor32 C1, TColor32 C2) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) out |= std::max((C1 >> sh) & 0xFF, (C2 >> sh) & 0xFF) << sh;
  return out;
}

TColor32 ColorMin(TColor32 C1, TColor32 C2) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) out |= std::min((C1 >> sh) & 0xFF, (C2 >> sh) & 0xFF) << sh;
  return out;
}

namespace {

// The row blend in a form the compiler turns into vector code: two
// channels per 32-bit lane (red with blue, green with alpha), each field
// at most 255 * 255, and round(x / 255) = (x + 128 + ((x + 128) >> 8)) >> 8
// for 0 <= x <= 255 * 255, which equals Div255Round.  Gives exactly
// BlendRegEx for every pixel (tested against it).  M is 1..255.
void BlendLinePlain(const TColor32* src, TColor32* dst, int count, uint32_t M) {
  for (int i = 0; i < count; ++i) {
    const uint32_t F = src[i], B = dst[i];
    uint32_t a = (F >> 24) * M + 128;
    a = (a + (a >> 8)) >> 8;
    const uint32_t ia = 255 - a;
    uint32_t rb = (F & 0x00FF00FFu) * a + (B & 0x00FF00FFu) * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    // Green in the low field, alpha (255 for the foreground) in the high one.
    uint32_t ga = (((F >> 8) & 0xFFu) | 0x00FF0000u) * a + ((B >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
    ga = (ga + ((ga >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    dst[i] = rb | ga;
  }
}

// The same rule in 16-bit lanes, one per channel.  a = round(Fa * M / 255)
// per pixel, then per channel round((F * a + B * (255 - a)) / 255) with F's
// alpha taken as 255.  The sum comes from one multiply-add of unsigned
// weights (a, 255 - a) and signed values (F - 128, B - 128): it lies in
// -128 * 255 .. 127 * 255, so it never saturates, and adding 128 * 255 + 128
// gives F * a + B * (255 - a) + 128 <= 65153 for the rounding division.
#define VX_AVX2 __attribute__((target("avx2")))

// The weights (a, 255 - a) of the eight pixels of f in the byte pairs of
// their channel lanes: pixels 0, 1 of each 128-bit half in wlo, 2, 3 in
// whi, as the unpacks of BlendBlockAvx2 place the channels.
VX_AVX2 inline void BlendWeightsAvx2(__m256i f, __m256i m, __m256i& wlo, __m256i& whi) {
  // a in the low byte of each pixel's lane, 255 - a in the byte above.
  __m256i a = _mm256_add_epi32(_mm256_mullo_epi16(_mm256_srli_epi32(f, 24), m), _mm256_set1_epi32(128));
  a = _mm256_srli_epi16(_mm256_add_epi16(a, _mm256_srli_epi16(a, 8)), 8);
  const __m256i w = _mm256_or_si256(a, _mm256_slli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(255), a), 8));
  wlo = _mm256_shuffle_epi8(w, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1, 0, 1, 4,
                                                5, 4, 5, 4, 5, 4, 5));
  whi = _mm256_shuffle_epi8(w, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9, 8, 9, 8, 9,
                                                8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
}

// Eight pixels.  `opaque` holds the weights of an opaque foreground pixel
// (a = M) in every lane: eight opaque pixels, the common case, take them
// without working them out.
VX_AVX2 inline void BlendBlockAvx2(const TColor32* src, TColor32* dst, __m256i m, __m256i opaque) {
  const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
  const __m256i alphaBytes = _mm256_set1_epi32(int32_t(0xFF000000u));
  __m256i wlo = opaque, whi = opaque;
  if (!_mm256_testc_si256(f, alphaBytes)) BlendWeightsAvx2(f, m, wlo, whi);
  const __m256i bias = _mm256_set1_epi8(-128);
  const __m256i fs = _mm256_xor_si256(_mm256_or_si256(f, alphaBytes), bias);
  const __m256i bs = _mm256_xor_si256(b, bias);
  // round(x / 255) = floor((x + 127) / 255), and floor(t / 255) is
  // (t * 0x8081) >> 23 for every 16-bit t.
  const __m256i offset = _mm256_set1_epi16(int16_t(128 * 255 + 127 - 65536));
  const __m256i recip = _mm256_set1_epi16(int16_t(0x8081 - 65536));
  __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(wlo, _mm256_unpacklo_epi8(fs, bs)), offset);
  __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(whi, _mm256_unpackhi_epi8(fs, bs)), offset);
  lo = _mm256_srli_epi16(_mm256_mulhi_epu16(lo, recip), 7);
  hi = _mm256_srli_epi16(_mm256_mulhi_epu16(hi, recip), 7);
  // The unpacks and the pack work within 128-bit halves and undo each other.
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(lo, hi));
}

// Eight pixels a step; the last count % 8 through a block of their own.
VX_AVX2 void BlendLineAvx2(const TColor32* src, TColor32* dst, int count, uint32_t M) {
  const __m256i m = _mm256_set1_epi32(int32_t(M));
  const __m256i opaque = _mm256_set1_epi16(int16_t(((255 - M) << 8) | M));
  int i = 0;
  for (; i + 8 <= count; i += 8) BlendBlockAvx2(src + i, dst + i, m, opaque);
  if (i < count) {
    const size_t rest = size_t(count - i) * sizeof(TColor32);
    TColor32 f[8] = {}, b[8] = {};
    std::memcpy(f, src + i, rest);
    std::memcpy(b, dst + i, rest);
    BlendBlockAvx2(f, b, m, opaque);
    std::memcpy(dst + i, b, rest);
  }
}
#undef VX_AVX2

}  // namespace

void BlendLineEx(const TColor32* src, TColor32* dst, int count, uint32_t M) {
  M = ClampMaster(M);
  if (M == 0) return;
  if (UseAvx2()) return BlendLineAvx2(src, dst, count, M);
  BlendLinePlain(src, dst, count, M);
}

void MergeLineEx(const TColor32* src, TColor32* dst, int count, uint32_t M) {
  M = ClampMaster(M);
  if (M == 0) return;
  for (int i = 0; i < count; ++i) dst[i] = MergeRegEx(src[i], dst[i], M);
}

// ---- Storage ------------------------------------------------------------------

void TBitmap32::SetSize(int w, int h) {
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  width_ = w;
  height_ = h;
  pixels_.assign(size_t(w) * size_t(h), 0u);
  clip_ = BoundsRect();
}

void TBitmap32::Clear(TColor32 c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void TBitmap32::FillRect(const TRect& r, TColor32 c) {
  TRect q = IntersectRect(r, clip_);
  for (int y = q.Top; y < q.Bottom; ++y) std::fill(ScanLine(y) + q.Left, ScanLine(y) + q.Right, c);
}

void TBitmap32::ResetAlpha(uint8_t a) {
  if (clip_.IsEmpty()) return;
  const int l = clip_.Left, r = clip_.Right;
  ForEachRowBand(clip_.Top, clip_.Bottom, r - l, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) SetRowAlpha(ScanLine(y) + l, r - l, a);
  });
}

namespace {

// The loops of SetRowAlpha and RowOpaque, for the compiler to vectorise at
// the width of the form they are inlined into.
__attribute__((always_inline)) inline void SetRowAlphaLoop(TColor32* p, int n, TColor32 high) {
  for (int i = 0; i < n; ++i) p[i] = (p[i] & 0x00FFFFFFu) | high;
}

// An AND over blocks of pixels, stopping after the first block with a
// translucent pixel.
__attribute__((always_inline)) inline bool RowOpaqueLoop(const TColor32* p, size_t n) {
  constexpr size_t kBlock = 1024;
  for (size_t i = 0; i < n; i += kBlock) {
    const size_t end = std::min(n, i + kBlock);
    TColor32 all = 0xFF000000u;
    for (size_t j = i; j < end; ++j) all &= p[j];
    if (all != 0xFF000000u) return false;
  }
  return true;
}

__attribute__((target("avx2"))) void SetRowAlphaAvx2(TColor32* p, int n, TColor32 high) { SetRowAlphaLoop(p, n, high); }
__attribute__((target("avx2"))) bool RowOpaqueAvx2(const TColor32* p, size_t n) { return RowOpaqueLoop(p, n); }

}  // namespace

void SetRowAlpha(TColor32* p, int n, uint8_t a) {
  const TColor32 high = TColor32(a) << 24;
  if (UseAvx2()) return SetRowAlphaAvx2(p, n, high);
  SetRowAlphaLoop(p, n, high);
}

bool RowOpaque(const TColor32* p, size_t n) { return UseAvx2() ? RowOpaqueAvx2(p, n) : RowOpaqueLoop(p, n); }

bool IsOpaque(const TBitmap32& b) {
  std::atomic<bool> opaque{true};
  const int w = b.Width();
  ForEachRowBand(0, b.Height(), w / 4, [&](int lo, int hi) {
    const TColor32* p = b.ScanLine(lo);
    const size_t n = size_t(hi - lo) * size_t(w);
    for (size_t i = 0; i < n && opaque.load(std::memory_order_relaxed); i += 4096)
      if (!RowOpaque(p + i, std::min<size_t>(4096, n - i))) opaque.store(false, std::memory_order_relaxed);
  });
  return opaque.load();
}

void CopyPixelsInto(TBitmap32& dst, const TBitmap32& src) {
  if (&dst == &src) return;
  if (!dst.SameSize(src)) {
    // A buffer of another size is given back before the new one is made,
    // so that the two are never alive together.
    dst = TBitmap32();
    dst.SetSize(src.Width(), src.Height());
  }
  const int w = src.Width();
  ForEachRowBand(0, src.Height(), w, [&](int lo, int hi) {
    std::memcpy(dst.ScanLine(lo), src.ScanLine(lo), size_t(hi - lo) * size_t(w) * sizeof(TColor32));
  });
  dst.AssignDrawProperties(src);
  dst.SetClipRect(src.ClipRect());
}

void TBitmap32::AssignDrawProperties(const TBitmap32& src) {
  DrawMode = src.DrawMode;
  MasterAlpha = src.MasterAlpha;
  CombineMode = src.CombineMode;
  OuterColor = src.OuterColor;
  Resampler = src.Resampler;
  OnPixelCombine = src.OnPixelCombine;
}

// ---- Drawing --------------------------------------------------------------------

TDrawSettings DrawSettingsOf(const TBitmap32& src) {
  TDrawSettings s;
  s.Mode = src.DrawMode;
  s.MasterAlpha = src.MasterAlpha;
  s.Combine = src.CombineMode;
  s.OuterColor = src.OuterColor;
  s.Kind = src.Resampler;
  s.OnPixelCombine = &src.OnPixelCombine;
  return s;
}

void CombineRow(const TColor32* s, TColor32* d, int n, const TDrawSettings& st) {
  switch (st.Mode) {
    case TDrawMode::dmOpaque:
      std::memmove(d, s, size_t(n) * sizeof(TColor32));
      break;
    case TDrawMode::dmBlend:
      if (st.Combine == TCombineMode::cmMerge)
        MergeLineEx(s, d, n, st.MasterAlpha);
      else
        BlendLineEx(s, d, n, st.MasterAlpha);
      break;
    case TDrawMode::dmTransparent:
      for (int i = 0; i < n; ++i)
        if (s[i] != st.OuterColor) d[i] = s[i];
      break;
    case TDrawMode::dmCustom:
      if (st.OnPixelCombine && *st.OnPixelCombine) {
        const TPixelCombine& cb = *st.OnPixelCombine;
        for (int i = 0; i < n; ++i) cb(s[i], d[i], st.MasterAlpha);
      }
      break;
  }
}

namespace {

// Largest side of a target rectangle that is drawn at all.
constexpr int64_t kMaxDrawSide = int64_t(1) << 28;

}  // namespace

void StretchTransfer(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src,
                     const TRect& srcRect, const TDrawSettings& s) {
  if (src.Empty() || dst.Empty()) return;
  if (s.Mode == TDrawMode::dmCustom && !(s.OnPixelCombine && *s.OnPixelCombine)) return;
  int64_t sW = int64_t(srcRect.Right) - srcRect.Left, sH = int64_t(srcRect.Bottom) - srcRect.Top;
  int64_t dW = int64_t(dstRect.Right) - dstRect.Left, dH = int64_t(dstRect.Bottom) - dstRect.Top;
  if (sW <= 0 || sH <= 0 || dW <= 0 || dH <= 0 || dW > kMaxDrawSide || dH > kMaxDrawSide) return;

  TRect sr = IntersectRect(srcRect, src.BoundsRect());
  if (sr.IsEmpty()) return;
  int64_t dl = dstRect.Left, dt = dstRect.Top, dr = dstRect.Right, db = dstRect.Bottom;
  if (!(sr == srcRect)) {
    // The target shrinks in proportion to the part of the source cut away.
    auto scale = [](int64_t off, int64_t dLen, int64_t sLen) {
      return RoundHalfEven64(double(off) * double(dLen) / double(sLen));
    };
    dl = dstRect.Left + scale(int64_t(sr.Left) - srcRect.Left, dW, sW);
    dr = dstRect.Left + scale(int64_t(sr.Right) - srcRect.Left, dW, sW);
    dt = dstRect.Top + scale(int64_t(sr.Top) - srcRect.Top, dH, sH);
    db = dstRect.Top + scale(int64_t(sr.Bottom) - srcRect.Top, dH, sH);
    if (dr <= dl || db <= dt) return;
  }
  TRect clip = IntersectRect(dstClip, dst.BoundsRect());
  int64_t cl = std::max<int64_t>(clip.Left, dl), ct = std::max<int64_t>(clip.Top, dt);
  int64_t cr = std::min<int64_t>(clip.Right, dr), cb = std::min<int64_t>(clip.Bottom, db);
  if (clip.IsEmpty() || cr <= cl || cb <= ct) return;

  if (&src == &dst) {
    // Drawing a bitmap onto itself reads from a copy of the source part.
    TBitmap32 part(sr.Width(), sr.Height());
    for (int y = 0; y < sr.Height(); ++y)
      std::memcpy(part.ScanLine(y), src.ScanLine(sr.Top + y) + sr.Left, size_t(sr.Width()) * sizeof(TColor32));
    StretchTransfer(dst, TRect{int(dl), int(dt), int(dr), int(db)}, dstClip, part, part.BoundsRect(), s);
    return;
  }

  const int visW = int(cr - cl);
  if (dr - dl == sr.Width() && db - dt == sr.Height()) {
    const int sx = int(sr.Left + (cl - dl));
    const int sy0 = int(sr.Top + (ct - dt));
    // A custom combination runs on the calling thread in row order: the
    // callback may keep state.
    ForEachRowBand(
        int(ct), int(cb), visW,
        [&](int lo, int hi) {
          for (int y = lo; y < hi; ++y)
            CombineRow(src.ScanLine(sy0 + (y - int(ct))) + sx, dst.ScanLine(y) + cl, visW, s);
        },
        s.Mode != TDrawMode::dmCustom);
    return;
  }

  TRect visible{int(cl - dl), int(ct - dt), int(cr - dl), int(cb - dt)};
  ResampleRows(src, sr, int(dr - dl), int(db - dt), visible, s.Kind, [&](int y, const TColor32* row) {
    CombineRow(row, dst.ScanLine(int(dt + y)) + cl, visW, s);
  }, s.Mode != TDrawMode::dmCustom);
}

void TBitmap32::Draw(int dstX, int dstY, const TBitmap32& src) { Draw(dstX, dstY, src.BoundsRect(), src); }

void TBitmap32::Draw(int dstX, int dstY, const TRect& srcRect, const TBitmap32& src) {
  int64_t w = int64_t(srcRect.Right) - srcRect.Left, h = int64_t(srcRect.Bottom) - srcRect.Top;
  if (w <= 0 || h <= 0) return;
  int64_t r = dstX + w, b = dstY + h;
  if (r > INT32_MAX || b > INT32_MAX) return;
  StretchTransfer(*this, TRect{dstX, dstY, int(r), int(b)}, clip_, src, srcRect, DrawSettingsOf(src));
}

void TBitmap32::Draw(const TRect& dstRect, const TRect& srcRect, const TBitmap32& src) {
  StretchTransfer(*this, dstRect, clip_, src, srcRect, DrawSettingsOf(src));
}

// ---- Turns and mirrors ----------------------------------------------------------

namespace {

// The quarter turns, over 64 x 64 tiles of the target and, inside them,
// 4 x 4 blocks moved with one SSE2 transpose (plain moves of the 32-bit
// words; the cast to float lanes only reinterprets the bits).
//   clockwise:         dst(x, y) = src(y, Hs - 1 - x)
//   counter-clockwise: dst(x, y) = src(Ws - 1 - y, x)
constexpr int kTile = 64;

template <bool Clockwise>
void QuarterTurn(const TBitmap32& src, TBitmap32& dst) {
  const int W = dst.Width(), H = dst.Height();
  const int Hs = src.Height(), Ws = src.Width();
  auto at = [&](int x, int y) { return Clockwise ? src.Pixel(y, Hs - 1 - x) : src.Pixel(Ws - 1 - y, x); };
  const int tilesY = (H + kTile - 1) / kTile;
  ForEachRowBand(0, tilesY, int64_t(kTile) * W / 2, [&](int lo, int hi) {
    for (int ty = lo; ty < hi; ++ty) {
      const int y0 = ty * kTile, y1 = std::min(H, y0 + kTile);
      for (int x0 = 0; x0 < W; x0 += kTile) {
        const int x1 = std::min(W, x0 + kTile);
        int by = y0;
        for (; by + 4 <= y1; by += 4) {
          int bx = x0;
          for (; bx + 4 <= x1; bx += 4) {
            __m128 v[4];
            for (int i = 0; i < 4; ++i) {
              const TColor32* p = Clockwise ? src.ScanLine(Hs - 1 - (bx + i)) + by : src.ScanLine(bx + i) + (Ws - 4 - by);
              v[i] = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            }
            _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
            for (int k = 0; k < 4; ++k) {
              const int row = Clockwise ? by + k : by + 3 - k;
              _mm_storeu_si128(reinterpret_cast<__m128i*>(dst.ScanLine(row) + bx), _mm_castps_si128(v[k]));
            }
          }
          for (int y = by; y < by + 4; ++y)
            for (int x = bx; x < x1; ++x) dst.ScanLine(y)[x] = at(x, y);
        }
        for (int y = by; y < y1; ++y)
          for (int x = x0; x < x1; ++x) dst.ScanLine(y)[x] = at(x, y);
      }
    }
  });
}

void PrepareTurned(const TBitmap32& src, TBitmap32& dst, int w, int h) {
  dst.SetSize(w, h);
  dst.AssignDrawProperties(src);
}

}  // namespace

void TBitmap32::Rotate90(TBitmap32& dst) const {
  if (&dst == this) return const_cast<TBitmap32*>(this)->Rotate90();
  PrepareTurned(*this, dst, height_, width_);
  // Clockwise: the source's left column becomes the top row, read upward.
  QuarterTurn<true>(*this, dst);
}

void TBitmap32::Rotate270(TBitmap32& dst) const {
  if (&dst == this) return const_cast<TBitmap32*>(this)->Rotate270();
  PrepareTurned(*this, dst, height_, width_);
  QuarterTurn<false>(*this, dst);
}

void TBitmap32::Rotate180(TBitmap32& dst) const {
  if (&dst == this) return const_cast<TBitmap32*>(this)->Rotate180();
  PrepareTurned(*this, dst, width_, height_);
  const int W = width_, H = height_;
  ForEachRowBand(0, H, W, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) std::reverse_copy(ScanLine(H - 1 - y), ScanLine(H - 1 - y) + W, dst.ScanLine(y));
  });
}

void TBitmap32::FlipHorz(TBitmap32& dst) const {
  if (&dst == this) return const_cast<TBitmap32*>(this)->FlipHorz();
  PrepareTurned(*this, dst, width_, height_);
  const int W = width_;
  ForEachRowBand(0, height_, W, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) std::reverse_copy(ScanLine(y), ScanLine(y) + W, dst.ScanLine(y));
  });
}

void TBitmap32::FlipVert(TBitmap32& dst) const {
  if (&dst == this) return const_cast<TBitmap32*>(this)->FlipVert();
  PrepareTurned(*this, dst, width_, height_);
  const int W = width_, H = height_;
  ForEachRowBand(0, H, W, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) std::memcpy(dst.ScanLine(y), ScanLine(H - 1 - y), size_t(W) * sizeof(TColor32));
  });
}

void TBitmap32::Rotate90() {
  TBitmap32 t;
  Rotate90(t);
  *this = std::move(t);
}

void TBitmap32::Rotate270() {
  TBitmap32 t;
  Rotate270(t);
  *this = std::move(t);
}

void TBitmap32::Rotate180() {
  const int W = width_, H = height_;
  ForEachRowBand(0, (H + 1) / 2, W, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      TColor32* a = ScanLine(y);
      TColor32* b = ScanLine(H - 1 - y);
      if (a == b) {
        std::reverse(a, a + W);
      } else {
        std::reverse(a, a + W);
        std::reverse(b, b + W);
        std::swap_ranges(a, a + W, b);
      }
    }
  });
}

void TBitmap32::FlipHorz() {
  const int W = width_;
  ForEachRowBand(0, height_, W, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) std::reverse(ScanLine(y), ScanLine(y) + W);
  });
}

void TBitmap32::FlipVert() {
  const int W = width_, H = height_;
  ForEachRowBand(0, H / 2, W, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) std::swap_ranges(ScanLine(y), ScanLine(y) + W, ScanLine(H - 1 - y));
  });
}

}  // namespace vx
