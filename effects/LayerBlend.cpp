#include "effects/LayerBlend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/CpuFeatures.h"
#include "platform/ImageHelpers.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

#include <immintrin.h>

namespace vx {
namespace {

constexpr double kPi = 3.14159265358979323846;

// T[i] = round(64 - 64 cos(pi i / 255)), the curve of ielInterpolation.
const std::array<uint8_t, 256>& InterpolationTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = ClampByte(RoundHalfEven(64.0 - 64.0 * std::cos(kPi * i / 255.0)));
    return t;
  }();
  return table;
}

// ---- HSL (operations 34..37) ----

struct Hsl {
  double h, s, l;
};

Hsl RgbToHsl(int r8, int g8, int b8) {
  double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
  double mx = std::max(r, std::max(g, b));
  double mn = std::min(r, std::min(g, b));
  Hsl o{0.0, 0.0, (mx + mn) / 2.0};
  if (mx == mn) return o;
  double d = mx - mn;
  o.s = o.l < 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
  double h;
  if (mx == r)
    h = (g - b) / d;
  else if (mx == g)
    h = (b - r) / d + 2.0;
  else
    h = (r - g) / d + 4.0;
  h /= 6.0;
  if (h < 0.0) h += 1.0;
  o.h = h;
  return o;
}

double HueToChannel(double p, double q, double t) {
  if (t < 0.0) t += 1.0;
  if (t > 1.0) t -= 1.0;
  if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
  return p;
}

inline uint8_t UnitToByte(double v) { return ClampByte(RoundHalfEven(v * 255.0)); }

void HslToBgr(Hsl c, uint8_t* out) {
  double h = c.h - std::floor(c.h);
  double s = std::clamp(c.s, 0.0, 1.0);
  double l = std::clamp(c.l, 0.0, 1.0);
  if (s == 0.0) {
    out[0] = out[1] = out[2] = UnitToByte(l);
    return;
  }
  double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
  double p = 2.0 * l - q;
  out[2] = UnitToByte(HueToChannel(p, q, h + 1.0 / 3.0));
  out[1] = UnitToByte(HueToChannel(p, q, h));
  out[0] = UnitToByte(HueToChannel(p, q, h - 1.0 / 3.0));
}

inline int StereoGrey(const uint8_t* bgr) { return (21 * bgr[2] + 71 * bgr[1] + 8 * bgr[0]) / 100; }

// The operations that are not one formula per channel (31..42).  lower,
// upper and out are B, G, R; out may alias lower.
inline void PixelOperation(TIERenderOperation op, const uint8_t* lo, const uint8_t* up, int row, uint8_t* out) {
  uint8_t l[3] = {lo[0], lo[1], lo[2]};
  uint8_t u[3] = {up[0], up[1], up[2]};
  switch (op) {
    case ielRed:
      out[0] = l[0], out[1] = l[1], out[2] = u[2];
      return;
    case ielGreen:
      out[0] = l[0], out[1] = u[1], out[2] = l[2];
      return;
    case ielBlue:
      out[0] = u[0], out[1] = l[1], out[2] = l[2];
      return;
    case ielHue:
    case ielSaturation:
    case ielColor:
    case ielLuminosity: {
      Hsl a = RgbToHsl(l[2], l[1], l[0]);
      Hsl b = RgbToHsl(u[2], u[1], u[0]);
      Hsl r = a;
      if (op == ielHue) r.h = b.h;
      if (op == ielSaturation) r.s = b.s;
      if (op == ielColor) r.h = b.h, r.s = b.s;
      if (op == ielLuminosity) r.h = b.h, r.l = b.l;
      HslToBgr(r, out);
      return;
    }
    case ielStereoBW: {
      uint8_t gl = uint8_t(StereoGrey(l)), gu = uint8_t(StereoGrey(u));
      out[2] = gl;
      out[1] = out[0] = gu;
      return;
    }
    case ielStereoColor:
      out[0] = u[0], out[1] = u[1], out[2] = l[2];
      return;
    case ielStereoColorDubois: {
      double lR = l[2], lG = l[1], lB = l[0], uR = u[2], uG = u[1], uB = u[0];
      double r = 0.4561 * lR + 0.500484 * lG + 0.176381 * lB - 0.0434706 * uR - 0.0879388 * uG - 0.00155529 * uB;
      double g = -0.0400822 * lR - 0.0378246 * lG - 0.0157589 * lB + 0.378476 * uR + 0.73364 * uG - 0.0184503 * uB;
      double b = -0.0152161 * lR - 0.0205971 * lG - 0.00546856 * lB - 0.0721527 * uR - 0.112961 * uG + 1.2264 * uB;
      out[2] = ClampByte(RoundHalfEven(r));
      out[1] = ClampByte(RoundHalfEven(g));
      out[0] = ClampByte(RoundHalfEven(b));
      return;
    }
    case ielStereoEven:
    case ielStereoOdd: {
      bool even = (row % 2) == 0;
      const uint8_t* src = (even == (op == ielStereoEven)) ? u : l;
      out[0] = src[0], out[1] = src[1], out[2] = src[2];
      return;
    }
    default:
      for (int k = 0; k < 3; ++k) out[k] = BlendChannel(op, l[k], u[k]);
      return;
  }
}

// ---- per-channel lookup tables, built once per operation ----

struct ChannelTable {
  std::once_flag once;
  std::unique_ptr<uint8_t[]> t;  // index (l << 8) | u
};

const uint8_t* ChannelLut(TIERenderOperation op) {
  static ChannelTable tables[ielStamp + 1];
  ChannelTable& ct = tables[op];
  std::call_once(ct.once, [&] {
    ct.t.reset(new uint8_t[65536]);
    for (int l = 0; l < 256; ++l)
      for (int u = 0; u < 256; ++u) ct.t[size_t(l << 8 | u)] = BlendChannel(op, uint8_t(l), uint8_t(u));
  });
  return ct.t.get();
}

inline uint8_t B0(TColor32 c) { return uint8_t(c); }
inline uint8_t B1(TColor32 c) { return uint8_t(c >> 8); }
inline uint8_t B2(TColor32 c) { return uint8_t(c >> 16); }

// ---- AVX2 forms of the integer per-channel operations ----
//
// Eight pixels at a time, every byte through the operation's formula: the
// byte-wise ones with saturating and min/max steps, the others widened to
// 16-bit lanes, where every product of two bytes fits.  Each gives exactly
// BlendChannel (tested over all 65,536 pairs); the alpha bytes come out as
// `alpha` says.
#define VX_AVX2 __attribute__((target("avx2")))

// The 16-bit operations on byte values widened to 16-bit lanes; results
// in 0..255, or beyond it where the byte is the clamped value (the pack
// saturates).
template <TIERenderOperation Op>
VX_AVX2 inline __m256i Channel16(__m256i l, __m256i u) {
  const __m256i c255 = _mm256_set1_epi16(255);
  if constexpr (Op == ielMul) {
    return _mm256_srli_epi16(_mm256_mullo_epi16(l, u), 8);
  } else if constexpr (Op == ielScreen) {
    // Trunc(255 - p / 255.0) with p = (255 - l)(255 - u) is the quotient
    // floor((65025 - p) / 255): the double quotient is exact where it is a
    // whole number and at least 1/255 away from one elsewhere.
    // floor(q / 255) = (q * 0x8081) >> 23 for every 16-bit q.
    const __m256i p = _mm256_mullo_epi16(_mm256_sub_epi16(c255, l), _mm256_sub_epi16(c255, u));
    const __m256i q = _mm256_sub_epi16(_mm256_set1_epi16(int16_t(65025 - 65536)), p);
    return _mm256_srli_epi16(_mm256_mulhi_epu16(q, _mm256_set1_epi16(int16_t(0x8081 - 65536))), 7);
  } else if constexpr (Op == ielExclusion) {
    const __m256i m = _mm256_srli_epi16(_mm256_mullo_epi16(l, u), 7);
    return _mm256_and_si256(_mm256_sub_epi16(_mm256_add_epi16(l, u), m), c255);
  } else if constexpr (Op == ielOverlay || Op == ielHardLight) {
    // (255 - l)(255 - u) reaches 65025: the shift is a logical one.
    const __m256i dark = _mm256_srli_epi16(_mm256_mullo_epi16(l, u), 7);
    const __m256i light = _mm256_sub_epi16(
        c255, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(c255, l), _mm256_sub_epi16(c255, u)), 7));
    const __m256i below = _mm256_cmpgt_epi16(_mm256_set1_epi16(128), Op == ielOverlay ? l : u);
    return _mm256_blendv_epi8(light, dark, below);
  } else {
    static_assert(Op == ielStamp);
    return _mm256_sub_epi16(_mm256_add_epi16(l, _mm256_add_epi16(u, u)), _mm256_set1_epi16(256));
  }
}

template <TIERenderOperation Op>
VX_AVX2 inline __m256i ChannelBytes(__m256i l, __m256i u) {
  const __m256i ones = _mm256_set1_epi8(-1);
  if constexpr (Op == ielAdd) {
    return _mm256_adds_epu8(l, u);
  } else if constexpr (Op == ielSub) {
    return _mm256_or_si256(_mm256_subs_epu8(l, u), _mm256_subs_epu8(u, l));
  } else if constexpr (Op == ielOR) {
    return _mm256_or_si256(l, u);
  } else if constexpr (Op == ielAND) {
    return _mm256_and_si256(l, u);
  } else if constexpr (Op == ielXOR) {
    return _mm256_xor_si256(l, u);
  } else if constexpr (Op == ielMAX) {
    return _mm256_max_epu8(l, u);
  } else if constexpr (Op == ielMIN) {
    return _mm256_min_epu8(l, u);
  } else if constexpr (Op == ielAverage) {
    // The rounding-up average less the carry of an odd sum.
    return _mm256_sub_epi8(_mm256_avg_epu8(l, u), _mm256_and_si256(_mm256_xor_si256(l, u), _mm256_set1_epi8(1)));
  } else if constexpr (Op == ielNegation) {
    // 255 - |255 - l - u| = min(l + u, (255 - l) + (255 - u)), the larger
    // of the two sums being at least 255.
    return _mm256_min_epu8(_mm256_adds_epu8(l, u),
                           _mm256_adds_epu8(_mm256_xor_si256(l, ones), _mm256_xor_si256(u, ones)));
  } else if constexpr (Op == ielSubtractive) {
    // max(0, l + u - 256) = max(0, max(0, l - (255 - u)) - 1).
    return _mm256_subs_epu8(_mm256_subs_epu8(l, _mm256_xor_si256(u, ones)), _mm256_set1_epi8(1));
  } else {
    // The unpacks and the pack work within 128-bit halves and undo each
    // other: the bytes keep their places.
    const __m256i z = _mm256_setzero_si256();
    const __m256i lo = Channel16<Op>(_mm256_unpacklo_epi8(l, z), _mm256_unpacklo_epi8(u, z));
    const __m256i hi = Channel16<Op>(_mm256_unpackhi_epi8(l, z), _mm256_unpackhi_epi8(u, z));
    return _mm256_packus_epi16(lo, hi);
  }
}

// Eight pixels: o[k] = the operation's colour of l[k] and u[k] with the
// alpha byte of `alpha`.  o may alias l.
template <TIERenderOperation Op>
VX_AVX2 inline void OperationBlockAvx2(const TColor32* l, const TColor32* u, TColor32* o, __m256i alpha) {
  const __m256i lv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l));
  const __m256i uv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u));
  const __m256i c = _mm256_and_si256(ChannelBytes<Op>(lv, uv), _mm256_set1_epi32(0x00FFFFFF));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_or_si256(c, alpha));
}

// OperationRow's per-channel case for one of these operations; the last
// n % 8 pixels go through a block of eight of their own.
template <TIERenderOperation Op>
VX_AVX2 void OperationRowAvx2(const TColor32* low, const TColor32* up, int n, TColor32* c, TColor32 alpha) {
  const __m256i a = _mm256_set1_epi32(int(alpha & 0xFF000000u));
  int i = 0;
  for (; i + 8 <= n; i += 8) OperationBlockAvx2<Op>(low + i, up + i, c + i, a);
  if (i < n) {
    const size_t rest = size_t(n - i) * sizeof(TColor32);
    TColor32 l[8] = {}, u[8] = {}, o[8];
    std::memcpy(l, low + i, rest);
    std::memcpy(u, up + i, rest);
    OperationBlockAvx2<Op>(l, u, o, a);
    std::memcpy(c + i, o, rest);
  }
}

using TOperationRowFn = void (*)(const TColor32*, const TColor32*, int, TColor32*, TColor32);

// The AVX2 row of a per-channel operation, or null where it has none.
TOperationRowFn VectorOperationRow(TIERenderOperation op) {
  switch (op) {
#define VX_OP(o) \
  case o:        \
    return OperationRowAvx2<o>;
    VX_OP(ielAdd) VX_OP(ielSub) VX_OP(ielMul) VX_OP(ielOR) VX_OP(ielAND) VX_OP(ielXOR) VX_OP(ielMAX)
    VX_OP(ielMIN) VX_OP(ielAverage) VX_OP(ielScreen) VX_OP(ielNegation) VX_OP(ielExclusion)
    VX_OP(ielOverlay) VX_OP(ielHardLight) VX_OP(ielSubtractive) VX_OP(ielStamp)
#undef VX_OP
    default:
      return nullptr;
  }
}
#undef VX_AVX2

// C for one row, the plain form: c[i] gets the operation's colour of low[i]
// and up[i] (the alpha byte of c is left 0).  c may alias low.
void OperationRowPlain(TIERenderOperation op, const TColor32* low, const TColor32* up, int n, int row, TColor32* c) {
  if (op == ielNormal) {
    for (int i = 0; i < n; ++i) c[i] = up[i] & 0x00FFFFFFu;
    return;
  }
  if (IsPerChannelOperation(op)) {
    const uint8_t* lut = ChannelLut(op);
    for (int i = 0; i < n; ++i) {
      TColor32 L = low[i], U = up[i];
      uint32_t b = lut[(L & 0xFFu) << 8 | (U & 0xFFu)];
      uint32_t g = lut[(L & 0xFF00u) | ((U >> 8) & 0xFFu)];
      uint32_t r = lut[((L >> 8) & 0xFF00u) | ((U >> 16) & 0xFFu)];
      c[i] = (r << 16) | (g << 8) | b;
    }
    return;
  }
  switch (op) {
    case ielRed:
      for (int i = 0; i < n; ++i) c[i] = (low[i] & 0x0000FFFFu) | (up[i] & 0x00FF0000u);
      return;
    case ielGreen:
      for (int i = 0; i < n; ++i) c[i] = (low[i] & 0x00FF00FFu) | (up[i] & 0x0000FF00u);
      return;
    case ielBlue:
      for (int i = 0; i < n; ++i) c[i] = (low[i] & 0x00FFFF00u) | (up[i] & 0x000000FFu);
      return;
    case ielStereoColor:
      for (int i = 0; i < n; ++i) c[i] = (low[i] & 0x00FF0000u) | (up[i] & 0x0000FFFFu);
      return;
    case ielStereoBW:
      for (int i = 0; i < n; ++i) {
        TColor32 L = low[i], U = up[i];
        uint32_t gl = uint32_t(21 * B2(L) + 71 * B1(L) + 8 * B0(L)) / 100u;
        uint32_t gu = uint32_t(21 * B2(U) + 71 * B1(U) + 8 * B0(U)) / 100u;
        c[i] = (gl << 16) | (gu << 8) | gu;
      }
      return;
    case ielStereoEven:
    case ielStereoOdd: {
      bool takeUpper = ((row % 2) == 0) == (op == ielStereoEven);
      const TColor32* src = takeUpper ? up : low;
      for (int i = 0; i < n; ++i) c[i] = src[i] & 0x00FFFFFFu;
      return;
    }
    default:
      for (int i = 0; i < n; ++i) {
        TColor32 L = low[i], U = up[i];
        uint8_t l[3] = {B0(L), B1(L), B2(L)}, u[3] = {B0(U), B1(U), B2(U)}, o[3];
        PixelOperation(op, l, u, row, o);
        c[i] = Color32(o[2], o[1], o[0], 0) & 0x00FFFFFFu;
      }
      return;
  }
}

// C for one row with the alpha byte of `alpha` (0 or 0xFF000000): c[i]
// gets the operation's colour of low[i] and up[i].  c may alias low.
void OperationRow(TIERenderOperation op, const TColor32* low, const TColor32* up, int n, int row, TColor32* c,
                  TColor32 alpha) {
  if (IsPerChannelOperation(op) && UseAvx2()) {
    if (const TOperationRowFn vector = VectorOperationRow(op)) return vector(low, up, n, c, alpha);
  }
  OperationRowPlain(op, low, up, n, row, c);
  if (alpha != 0)
    for (int i = 0; i < n; ++i) c[i] |= alpha;
}

// Round to nearest with ties to even for values near the byte range: the
// SSE2 conversion follows the current rounding mode exactly as
// RoundHalfEven's nearbyint does, without a library call.
inline int RoundSmall(double v) {
  return _mm_cvtsd_si32(_mm_set_sd(v));
}

// The merge rule for one pixel both layers cover.  A0 and A1 are the
// effective alphas (alpha limited by transparency and mask).
inline TColor32 CombinePixel(TColor32 L, TColor32 C, uint32_t A0, uint32_t A1) {
  double a1 = A1 / 255.0;
  double a0 = A0 / 255.0;
  double x = (1.0 - a1) * a0;
  double a = a1 + x;
  uint32_t ch[3];
  for (int k = 0; k < 3; ++k) {
    uint32_t cv = (C >> (8 * k)) & 0xFFu;
    if (a != 0.0) {
      uint32_t lv = (L >> (8 * k)) & 0xFFu;
      ch[k] = ClampByte(RoundSmall((cv * a1 + lv * x) / a));
    } else {
      ch[k] = cv;
    }
  }
  uint32_t alpha = ClampByte(RoundSmall(a * 255.0));
  return (alpha << 24) | (ch[2] << 16) | (ch[1] << 8) | ch[0];
}

// v * a1 and v * x for an opaque lower pixel (a0 = 1), per upper alpha.
struct OpaqueLowerTables {
  double upper[256][256];
  double lower[256][256];
};

const OpaqueLowerTables& OpaqueLower() {
  static const std::unique_ptr<OpaqueLowerTables> tables = [] {
    auto t = std::make_unique<OpaqueLowerTables>();
    for (int A1 = 0; A1 < 256; ++A1) {
      double a1 = A1 / 255.0;
      double x = (1.0 - a1) * (255 / 255.0);
      for (uint32_t v = 0; v < 256; ++v) {
        t->upper[A1][v] = v * a1;
        t->lower[A1][v] = v * x;
      }
    }
    return t;
  }();
  return *tables;
}

// One row of the merge where both layers cover every pixel.  low and up
// carry their pixels with alpha; t0/t1 further limit the alphas.  out may
// alias low or up: each pixel is read before it is written.  `scratch`
// holds n pixels.
void MergeRowFast(TIERenderOperation op, const TColor32* low, const TColor32* up, int n, int row, uint8_t t0,
                  uint8_t t1, TColor32* out, TColor32* scratch) {
  if (t1 == 255 && RowOpaque(up, size_t(n))) {
    // a1 = 1: x = 0, a = 1, every channel is C and the alpha 255.
    OperationRow(op, low, up, n, row, out, 0xFF000000u);
    return;
  }
  OperationRow(op, low, up, n, row, scratch, 0);
  const OpaqueLowerTables& t = OpaqueLower();
  for (int i = 0; i < n; ++i) {
    uint32_t A1 = std::min<uint32_t>(up[i] >> 24, t1);
    uint32_t A0 = std::min<uint32_t>(low[i] >> 24, t0);
    TColor32 L = low[i];
    if (A1 == 255) {
      out[i] = scratch[i] | 0xFF000000u;
    } else if (A0 == 255) {
      // Opaque lower: a = a1 + (1 - a1) is exactly 1 for every a1 (so the
      // division is the identity) and the two products come from tables
      // holding the very same doubles.
      const double* pa = t.upper[A1];
      const double* px = t.lower[A1];
      TColor32 C = scratch[i];
      uint32_t b = ClampByte(RoundSmall(pa[C & 0xFFu] + px[L & 0xFFu]));
      uint32_t g = ClampByte(RoundSmall(pa[(C >> 8) & 0xFFu] + px[(L >> 8) & 0xFFu]));
      uint32_t r = ClampByte(RoundSmall(pa[(C >> 16) & 0xFFu] + px[(L >> 16) & 0xFFu]));
      out[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    } else {
      out[i] = CombinePixel(L, scratch[i], A0, A1);
    }
  }
}

// ---- resampling of layer images to their displayed size ----

// A layer image at another size, through the system's resamplers (the
// layer's or the view's filter), alpha plane kept when it has one.
TIEBitmap ResampleLayerImage(const TIEBitmap& src, int w, int h, TResamplerKind filter) {
  if (src.Empty() || w <= 0 || h <= 0) return TIEBitmap(std::max(0, w), std::max(0, h), src.PixelFormat());
  TBitmap32 s;
  IEBitmapToBitmap32(&src, &s);
  TBitmap32 d(w, h);
  TDrawSettings st;
  st.Mode = TDrawMode::dmOpaque;
  st.Kind = filter;
  StretchTransfer(d, d.BoundsRect(), d.BoundsRect(), s, s.BoundsRect(), st);
  TIEBitmap out = Bitmap32ToIEBitmap(d);
  if (!src.HasAlphaChannel()) out.RemoveAlphaChannel();
  return out;
}

// A layer's image as it takes part in a merge: at its displayed size.
struct PreparedLayer {
  const TIEBitmap* img = nullptr;
  TIEBitmap resized;
  TRect rect;  // in view coordinates
  uint8_t transparency = 255;
};

void PrepareLayer(const TIELayer& layer, TResamplerKind zoomFilter, PreparedLayer& p) {
  int w = layer.DisplayedWidth(), h = layer.DisplayedHeight();
  if (w != layer.Bitmap.Width() || h != layer.Bitmap.Height()) {
    p.resized = ResampleLayerImage(layer.Bitmap, w, h, layer.UseResampleFilter ? layer.ResampleFilter : zoomFilter);
    p.img = &p.resized;
  } else {
    p.img = &layer.Bitmap;
  }
  p.rect = TRect{layer.PosX, layer.PosY, layer.PosX + w, layer.PosY + h};
  p.transparency = layer.Transparency;
}

inline bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// Pixel of a prepared layer at view coordinates inside its rectangle, with
// alpha min(alpha, Transparency).
inline TColor32 LayerPixel(const PreparedLayer& p, int x, int y) {
  const TIEBitmap& b = *p.img;
  int lx = x - p.rect.Left, ly = y - p.rect.Top;
  const uint8_t* s = b.ScanLine(ly);
  uint8_t bl, gr, rd;
  if (b.PixelFormat() == TIEPixelFormat::ie8g) {
    bl = gr = rd = s[lx];
  } else {
    bl = s[lx * 3], gr = s[lx * 3 + 1], rd = s[lx * 3 + 2];
  }
  uint8_t a = std::min(b.AlphaAt(lx, ly), p.transparency);
  return Color32(rd, gr, bl, a);
}

// The mask's value at view coordinates: its grey level (the mean of the
// three channels for a colour mask); 0 outside the mask.
inline uint8_t MaskValue(const PreparedLayer& m, int x, int y) {
  if (!Inside(m.rect, x, y)) return 0;
  const TIEBitmap& b = *m.img;
  int lx = x - m.rect.Left, ly = y - m.rect.Top;
  const uint8_t* s = b.ScanLine(ly);
  if (b.PixelFormat() == TIEPixelFormat::ie8g) return s[lx];
  return uint8_t((s[lx * 3] + s[lx * 3 + 1] + s[lx * 3 + 2]) / 3);
}

bool MergeLayers(const std::vector<TIELayer>& layers, int layer0, int layer1, TColor32 background,
                 TResamplerKind zoomFilter, TIEBitmap& dst, TRect* resultRect) {
  int n = int(layers.size());
  if (layer0 < 0 || layer1 < 0 || layer0 >= n || layer1 >= n || layer0 == layer1) return false;
  int lowerIdx = std::min(layer0, layer1), upperIdx = std::max(layer0, layer1);
  // Positions and sizes far outside any real picture are refused rather
  // than overflowing or allocating absurdly.
  for (int i : {lowerIdx, upperIdx, std::min(upperIdx + 1, n - 1)}) {
    const TIELayer& l = layers[size_t(i)];
    const int64_t lim = int64_t(1) << 30;
    if (std::llabs(int64_t(l.PosX)) > lim || std::llabs(int64_t(l.PosY)) > lim || l.DisplayedWidth() > (1 << 20) ||
        l.DisplayedHeight() > (1 << 20))
      return false;
  }
  PreparedLayer lo, up, mask;
  PrepareLayer(layers[size_t(lowerIdx)], zoomFilter, lo);
  PrepareLayer(layers[size_t(upperIdx)], zoomFilter, up);
  bool hasMask = upperIdx + 1 < n && layers[size_t(upperIdx + 1)].IsMask;
  if (hasMask) PrepareLayer(layers[size_t(upperIdx + 1)], zoomFilter, mask);
  const TIERenderOperation op = layers[size_t(upperIdx)].Operation;

  TRect r;
  r.Right = std::max(lo.rect.Right, up.rect.Right);
  r.Bottom = std::max(lo.rect.Bottom, up.rect.Bottom);
  if (lowerIdx == 0) {
    r.Left = 0, r.Top = 0;
  } else {
    r.Left = std::min(lo.rect.Left, up.rect.Left);
    r.Top = std::min(lo.rect.Top, up.rect.Top);
  }
  int W = std::max(0, r.Width()), H = std::max(0, r.Height());
  if (int64_t(W) * H > (int64_t(1) << 28)) return false;
  if (resultRect) *resultRect = TRect{r.Left, r.Top, r.Left + W, r.Top + H};
  dst.Allocate(W, H, TIEPixelFormat::ie24RGB);
  dst.EnsureAlpha();
  std::vector<uint8_t> rowOpaque(size_t(H), 1);
  const TColor32 bg = background & 0x00FFFFFFu;

  ForEachRowBand(0, H, int64_t(W) * 8, [&](int y0, int y1) {
    const size_t wn = static_cast<size_t>(W);
    std::vector<TColor32> lowRow(wn), upRow(wn), outRow(wn), scratch(wn);
    for (int yy = y0; yy < y1; ++yy) {
      int y = r.Top + yy;
      // Split the row into spans of equal coverage; the span covered by
      // both goes through the row kernel.
      int x = r.Left;
      while (x < r.Left + W) {
        bool inL = Inside(lo.rect, x, y), inU = Inside(up.rect, x, y);
        int end = r.Left + W;
        auto cut = [&](const TRect& rc) {
          if (y < rc.Top || y >= rc.Bottom) return;
          if (x < rc.Left) end = std::min(end, rc.Left);
          else if (x < rc.Right) end = std::min(end, rc.Right);
        };
        cut(lo.rect);
        cut(up.rect);
        int cnt = end - x;
        TColor32* out = outRow.data() + (x - r.Left);
        if (inL && inU) {
          for (int i = 0; i < cnt; ++i) {
            lowRow[size_t(i)] = LayerPixel(lo, x + i, y);
            TColor32 u = LayerPixel(up, x + i, y);
            if (hasMask) u = SetAlpha(u, std::min(AlphaComponent(u), MaskValue(mask, x + i, y)));
            upRow[size_t(i)] = u;
          }
          MergeRowFast(op, lowRow.data(), upRow.data(), cnt, yy, 255, 255, out, scratch.data());
        } else if (inL) {
          for (int i = 0; i < cnt; ++i) out[i] = LayerPixel(lo, x + i, y);
        } else if (inU) {
          for (int i = 0; i < cnt; ++i) {
            TColor32 u = LayerPixel(up, x + i, y);
            if (hasMask) u = SetAlpha(u, std::min(AlphaComponent(u), MaskValue(mask, x + i, y)));
            out[i] = u;
          }
        } else {
          for (int i = 0; i < cnt; ++i) out[i] = bg;
        }
        x = end;
      }
      uint8_t* d = dst.ScanLine(yy);
      uint8_t* da = dst.AlphaLine(yy);
      bool opaque = true;
      for (int i = 0; i < W; ++i) {
        TColor32 c = outRow[size_t(i)];
        d[i * 3] = BlueComponent(c), d[i * 3 + 1] = GreenComponent(c), d[i * 3 + 2] = RedComponent(c);
        da[i] = AlphaComponent(c);
        opaque = opaque && da[i] == 255;
      }
      rowOpaque[size_t(yy)] = opaque;
    }
  });
  if (std::all_of(rowOpaque.begin(), rowOpaque.end(), [](uint8_t v) { return v != 0; })) dst.RemoveAlphaChannel();
  return true;
}

// Lower and upper of different sizes: the general merge over a view of two.
void MergeDifferentSizes(TBitmap32& lower, const TBitmap32& upper, TIERenderOperation op, uint8_t t) {
  std::vector<TIELayer> layers(2);
  auto toLayer = [](const TBitmap32& b, TIELayer& l) {
    l.Bitmap.Allocate(b.Width(), b.Height());
    l.Bitmap.EnsureAlpha();
    for (int y = 0; y < b.Height(); ++y) {
      const TColor32* s = b.ScanLine(y);
      uint8_t* d = l.Bitmap.ScanLine(y);
      uint8_t* a = l.Bitmap.AlphaLine(y);
      for (int x = 0; x < b.Width(); ++x) {
        d[x * 3] = BlueComponent(s[x]), d[x * 3 + 1] = GreenComponent(s[x]), d[x * 3 + 2] = RedComponent(s[x]);
        a[x] = AlphaComponent(s[x]);
      }
    }
  };
  toLayer(lower, layers[0]);
  toLayer(upper, layers[1]);
  layers[1].Transparency = t;
  layers[1].Operation = op;
  TIEBitmap res;
  MergeLayers(layers, 0, 1, 0, TResamplerKind::rkLinear, res, nullptr);
  lower.SetSize(res.Width(), res.Height());  // keeps the draw properties
  for (int y = 0; y < res.Height(); ++y) {
    const uint8_t* s = res.ScanLine(y);
    TColor32* d = lower.ScanLine(y);
    for (int x = 0; x < res.Width(); ++x) d[x] = Color32(s[x * 3 + 2], s[x * 3 + 1], s[x * 3], res.AlphaAt(x, y));
  }
}

}  // namespace

uint8_t BlendChannel(TIERenderOperation op, uint8_t l8, uint8_t u8) {
  const int l = l8, u = u8;
  switch (op) {
    case ielNormal: return u8;
    case ielAdd: return uint8_t(std::min(255, l + u));
    case ielSub: return uint8_t(std::abs(l - u));
    case ielDiv: return uint8_t(l / std::max(1, u));
    case ielMul: return uint8_t((l * u) >> 8);
    case ielOR: return uint8_t(l | u);
    case ielAND: return uint8_t(l & u);
    case ielXOR: return uint8_t(l ^ u);
    case ielMAX: return uint8_t(std::max(l, u));
    case ielMIN: return uint8_t(std::min(l, u));
    case ielAverage: return uint8_t((l + u) >> 1);
    case ielScreen: return ClampByte(Trunc(255.0 - double((255 - l) * (255 - u)) / 255.0));
    case ielNegation: return uint8_t(255 - std::abs(255 - l - u));
    case ielExclusion: return uint8_t((l + u - ((l * u) >> 7)) & 255);
    case ielOverlay: return uint8_t(l < 128 ? (l * u) >> 7 : 255 - (((255 - l) * (255 - u)) >> 7));
    case ielHardLight: return uint8_t(u < 128 ? (l * u) >> 7 : 255 - (((255 - l) * (255 - u)) >> 7));
    case ielSoftLight: {
      double c = u / 255.0, d = l / 255.0, e;
      if (c >= 0.5)
        e = std::sqrt(d) * (2.0 * c - 1.0) + 2.0 * d * (1.0 - c);
      else
        e = d * d * (1.0 - 2.0 * c) + 2.0 * c * d;
      return ClampByte(Trunc(e * 255.0));
    }
    case ielXFader: {
      int m = (u * l) / 256;
      int s = 255 - ((255 - u) * (255 - l)) / 256;
      return ClampByte(m + (((s - m) * l) >> 8));
    }
    case ielColorEdge: return u == 255 ? 255 : uint8_t(std::min(255, (l * 256) / (255 - u)));
    case ielColorBurn: return u == 0 ? 0 : uint8_t(std::max(0, 255 - ((255 - l) * 256) / u));
    case ielInverseColorDodge: return l == 255 ? 255 : uint8_t(std::min(255, (u * 256) / (255 - l)));
    case ielInverseColorBurn: return l == 0 ? 0 : uint8_t(std::max(0, 255 - ((255 - u) * 256) / l));
    case ielSoftDodge:
      if (l + u > 255) return uint8_t(std::max(0, 255 - ((255 - u) * 128) / l));
      return u == 255 ? 255 : uint8_t(std::min(255, (l * 128) / (255 - u)));
    case ielSoftBurn:
      if (l + u > 255) return uint8_t(std::max(0, 255 - ((255 - l) * 128) / u));
      return l == 255 ? 255 : uint8_t(std::min(255, (u * 128) / (255 - l)));
    case ielReflect: return u == 255 ? 255 : uint8_t(std::min(255, (l * l) / (255 - u)));
    case ielGlow: return l == 255 ? 255 : uint8_t(std::min(255, (u * u) / (255 - l)));
    case ielFreeze: return u == 0 ? 0 : uint8_t(std::max(0, 255 - ((255 - l) * (255 - l)) / u));
    case ielEat: return l == 0 ? 0 : uint8_t(std::max(0, 255 - ((255 - u) * (255 - u)) / l));
    case ielSubtractive: return uint8_t(std::max(0, l + u - 256));
    case ielInterpolation: {
      const auto& t = InterpolationTable();
      return uint8_t(std::min(255, t[size_t(l)] + t[size_t(u)]));
    }
    case ielStamp: return ClampByte(l + 2 * u - 256);
    default: return u8;
  }
}

void BlendPixelBGR(TIERenderOperation op, const uint8_t* lower, const uint8_t* upper, int row, uint8_t* out) {
  PixelOperation(RenderOperationFromInt(int(op)), lower, upper, row, out);
}

void MergeLayerInto(TBitmap32& lower, const TBitmap32& upper, int operation, uint8_t upperTransparency) {
  const TIERenderOperation op = RenderOperationFromInt(operation);
  if (!lower.SameSize(upper)) {
    MergeDifferentSizes(lower, upper, op, upperTransparency);
    return;
  }
  const int w = lower.Width(), h = lower.Height();
  if (w <= 0 || h <= 0) return;
  if (IsPerChannelOperation(op)) ChannelLut(op);  // build outside the workers
  OpaqueLower();
  ForEachRowBand(0, h, int64_t(w) * 4, [&](int y0, int y1) {
    std::vector<TColor32> scratch(static_cast<size_t>(w));
    for (int y = y0; y < y1; ++y) {
      TColor32* lo = lower.ScanLine(y);
      MergeRowFast(op, lo, upper.ScanLine(y), w, y, 255, upperTransparency, lo, scratch.data());
    }
  });
}

void MergeLayerOnto(const TBitmap32& lower, TBitmap32& upper, int operation) {
  const TIERenderOperation op = RenderOperationFromInt(operation);
  const int w = upper.Width(), h = upper.Height();
  if (w <= 0 || h <= 0) return;
  if (IsPerChannelOperation(op)) ChannelLut(op);
  OpaqueLower();
  ForEachRowBand(0, h, int64_t(w) * 4, [&](int y0, int y1) {
    std::vector<TColor32> scratch(static_cast<size_t>(w));
    for (int y = y0; y < y1; ++y)
      MergeLayerRowOnto(operation, lower.ScanLine(y), upper.ScanLine(y), w, y, scratch.data());
  });
}

void MergeLayerRowOnto(int operation, const TColor32* low, TColor32* up, int w, int row, TColor32* scratch) {
  // The row merge reads each pixel before it writes it (and the whole upper
  // row for its opaque check before any write), so it merges in place.
  MergeRowFast(RenderOperationFromInt(operation), low, up, w, row, 255, 255, up, scratch);
}

void MergeSolidInto(TBitmap32& lower, TColor32 color, int operation, uint8_t upperTransparency) {
  const TIERenderOperation op = RenderOperationFromInt(operation);
  const int w = lower.Width(), h = lower.Height();
  if (w <= 0 || h <= 0) return;
  if (IsPerChannelOperation(op)) ChannelLut(op);
  OpaqueLower();
  ForEachRowBand(0, h, int64_t(w) * 4, [&](int y0, int y1) {
    std::vector<TColor32> up(static_cast<size_t>(w), color), scratch(static_cast<size_t>(w));
    for (int y = y0; y < y1; ++y) {
      TColor32* lo = lower.ScanLine(y);
      MergeRowFast(op, lo, up.data(), w, y, 255, upperTransparency, lo, scratch.data());
    }
  });
}

void MergeLayerIntoReference(TBitmap32& lower, const TBitmap32& upper, int operation, uint8_t upperTransparency) {
  const TIERenderOperation op = RenderOperationFromInt(operation);
  if (!lower.SameSize(upper)) {
    MergeDifferentSizes(lower, upper, op, upperTransparency);
    return;
  }
  for (int y = 0; y < lower.Height(); ++y) {
    for (int x = 0; x < lower.Width(); ++x) {
      TColor32 L = lower.Pixel(x, y), U = upper.Pixel(x, y);
      uint8_t l[3] = {BlueComponent(L), GreenComponent(L), RedComponent(L)};
      uint8_t u[3] = {BlueComponent(U), GreenComponent(U), RedComponent(U)};
      uint8_t c[3];
      PixelOperation(op, l, u, y, c);
      double a0 = std::min<int>(AlphaComponent(L), 255) / 255.0;
      double a1 = std::min<int>(AlphaComponent(U), upperTransparency) / 255.0;
      double x1 = (1.0 - a1) * a0;
      double a = a1 + x1;
      uint8_t res[3];
      for (int k = 0; k < 3; ++k)
        res[k] = a != 0.0 ? ClampByte(RoundHalfEven((c[k] * a1 + l[k] * x1) / a)) : c[k];
      lower.Pixel(x, y) = Color32(res[2], res[1], res[0], ClampByte(RoundHalfEven(a * 255.0)));
    }
  }
}

// ---------------------------------------------------------------------------

TIELayerView::TIELayerView() { layers_.emplace_back(); }

int TIELayerView::LayersAdd() {
  layers_.emplace_back();
  current_ = int(layers_.size()) - 1;
  return current_;
}

int TIELayerView::LayersAdd(const TIEBitmap& bitmap) {
  int i = LayersAdd();
  layers_[size_t(i)].Bitmap = bitmap;
  return i;
}

void TIELayerView::LayersRemove(int i) {
  if (i < 0 || i >= LayersCount() || LayersCount() == 1) return;
  layers_.erase(layers_.begin() + i);
  if (current_ >= LayersCount()) current_ = LayersCount() - 1;
}

void TIELayerView::SetLayersCurrent(int i) {
  if (i >= 0 && i < LayersCount()) current_ = i;
}

int TIELayerView::AddBlendLayer() {
  const TIELayer& base = layers_[0];
  int w = base.DisplayedWidth(), h = base.DisplayedHeight();
  int px = base.PosX, py = base.PosY;
  int i = LayersAdd();
  TIELayer& l = layers_[size_t(i)];
  l.Bitmap.Allocate(w, h);
  l.ResizedWidth = w;
  l.ResizedHeight = h;
  l.PosX = px;
  l.PosY = py;
  l.ResampleFilter = TResamplerKind::rkLinear;
  l.UseResampleFilter = true;
  l.Transparency = 255;
  l.Visible = true;
  current_ = 0;
  return i;
}

bool TIELayerView::LayersMergeTo(int layer0, int layer1, TIEBitmap& destination) const {
  return MergeLayers(layers_, layer0, layer1, Background, ZoomFilter, destination, nullptr);
}

bool TIELayerView::LayersMerge(int layer0, int layer1, bool removeUpperLayer) {
  TIEBitmap merged;
  TRect rect;
  if (!MergeLayers(layers_, layer0, layer1, Background, ZoomFilter, merged, &rect)) return false;
  int lowerIdx = std::min(layer0, layer1), upperIdx = std::max(layer0, layer1);
  const TIELayer& old = layers_[size_t(lowerIdx)];
  TIELayer m;
  m.Bitmap = std::move(merged);
  m.Locked = old.Locked;
  m.VisibleBox = old.VisibleBox;
  m.Selectable = old.Selectable;
  if (lowerIdx > 0) {
    m.PosX = rect.Left;
    m.PosY = rect.Top;
  }
  layers_[size_t(lowerIdx)] = std::move(m);
  if (removeUpperLayer) {
    bool maskAbove = upperIdx + 1 < LayersCount() && layers_[size_t(upperIdx + 1)].IsMask;
    if (maskAbove) layers_.erase(layers_.begin() + upperIdx + 1);
    layers_.erase(layers_.begin() + upperIdx);
  }
  current_ = lowerIdx;
  return true;
}

}  // namespace vx
