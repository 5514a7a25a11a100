// Shadow and highlight correction against a blurred copy.
//
// The per-pixel arithmetic is written once, as a template over the number
// type: `double` for single pixels and a vector of four doubles for four
// pixels side by side.  Each lane performs the same IEEE operations in the
// same order as the scalar form, so the vector loop gives the same bytes.

#include <cstddef>
#include <cstdint>

#include "plixel/Simd.h"
#include "plixel/plixel.h"

namespace plixel {
namespace {

// Values derived from the parameter record once per call.
struct Amounts {
  double dim;         // highlight dimming
  double lighten;     // shadow lightening
  double localMean;   // weight of the local mean against the pixel's mean
  double keepHigh;    // colour kept in the highlight step
  double keepShadow;  // colour kept in the shadow step
  double cap;         // limit of both gains
};

template <class T>
PLIXEL_INLINE T Broadcast(double x);
template <>
PLIXEL_INLINE double Broadcast<double>(double x) {
  return x;
}
template <>
PLIXEL_INLINE V4d Broadcast<V4d>(double x) {
  return Splat(x);
}

// A channel value as the correction sees it: black channels become a tiny
// positive number so that the ratios below stay defined.
template <class T>
PLIXEL_INLINE T Lift(const T& c) {
  return c < 0.3 ? Broadcast<T>(0.00001) : c;
}

// The corrected value of channel c (lifted) given the pixel mean u, the
// shadow gain a, and the highlight terms.
template <class T, bool Lighten>
PLIXEL_INLINE T Channel(const T& c, const T& u, const T& a, const T& bigU, const T& h,
                        const Amounts& k) {
  T shadow;
  if constexpr (Lighten) {
    T e = a * k.lighten;
    shadow = c + e * u + e * k.keepShadow * (c - u);
  } else {
    shadow = c + a * k.keepShadow * (c - u);
  }
  T low = u - (u - shadow) * h * k.keepHigh;
  return (1.0 - (bigU - low) / low) * shadow;
}

// Byte of a result: above 255 gives 255, below 0 or not a number gives 0,
// the rest is truncated toward zero.
template <class T>
PLIXEL_INLINE T ClampForByte(const T& o) {
  const T top = o > 255.0 ? Broadcast<T>(255.0) : o;
  return top >= 0.0 ? top : Broadcast<T>(0.0);
}

// One pixel (or four) from source channels and blurred-copy channels, all
// already numbers 0..255.  Writes the three results, ready for truncation.
template <class T, bool Lighten>
PLIXEL_INLINE void Correct(const T& sr, const T& sg, const T& sb, const T& mr, const T& mg,
                           const T& mb, const Amounts& k, T& outR, T& outG, T& outB) {
  const T r = Lift(sr);
  const T g = Lift(sg);
  const T b = Lift(sb);
  const T u = (b + g + r) * 0.3333333333333333;
  const T m = (mb + mg + mr) * 0.3333333333333333;
  const T v = (m - u) * k.localMean + u;

  T a = 50.0 / (v + 10.0) - 0.2399999999999999;
  a = a < 0.0 ? Broadcast<T>(0.0) : a;
  a = a > k.cap ? Broadcast<T>(k.cap) : a;

  T h = 50.0 / ((255.0 - v) + 10.0) - 0.3;
  h = h < 0.0 ? Broadcast<T>(0.0) : h;
  h = h > k.cap ? Broadcast<T>(k.cap) : h;

  const T bigU = u + k.dim * h * (255.0 - u);
  outR = ClampForByte(Channel<T, Lighten>(r, u, a, bigU, h, k));
  outG = ClampForByte(Channel<T, Lighten>(g, u, a, bigU, h, k));
  outB = ClampForByte(Channel<T, Lighten>(b, u, a, bigU, h, k));
}

template <bool Lighten>
PLIXEL_INLINE uint32_t CorrectOne(uint32_t s, uint32_t t, const Amounts& k) {
  double r, g, b;
  Correct<double, Lighten>(double((s >> 16) & 0xFFu), double((s >> 8) & 0xFFu), double(s & 0xFFu),
                           double((t >> 16) & 0xFFu), double((t >> 8) & 0xFFu), double(t & 0xFFu),
                           k, r, g, b);
  return (s & 0xFF000000u) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

PLIXEL_INLINE V4d ChannelOf(const V4u& px, int shift) {
  const V4i c = V4i((px >> shift) & 0xFFu);
  return __builtin_convertvector(c, V4d);
}

PLIXEL_INLINE V4u ByteOf(const V4d& x) {
  return V4u(__builtin_convertvector(x, V4i));  // truncation toward zero
}

template <bool Lighten>
PLIXEL_CLONES void CorrectAll(const uint32_t* src, uint32_t* dst, size_t n, const Amounts& k) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const V4u s = LoadV4u(src + i);
    const V4u t = LoadV4u(dst + i);
    V4d r, g, b;
    Correct<V4d, Lighten>(ChannelOf(s, 16), ChannelOf(s, 8), ChannelOf(s, 0), ChannelOf(t, 16),
                          ChannelOf(t, 8), ChannelOf(t, 0), k, r, g, b);
    const V4u out = (s & 0xFF000000u) | (ByteOf(r) << 16) | (ByteOf(g) << 8) | ByteOf(b);
    StoreV4u(dst + i, out);
  }
  for (; i < n; ++i) dst[i] = CorrectOne<Lighten>(src[i], dst[i], k);
}

}  // namespace
}  // namespace plixel

extern "C" PLIXEL_API void PLIXEL_CALL adjust_sh(const uint32_t* source, uint32_t* target,
                                                 int32_t width, int32_t height,
                                                 const AdjustShParams* params) {
  using namespace plixel;
  if (source == nullptr || target == nullptr || params == nullptr || width <= 0 || height <= 0)
    return;
  const size_t n = size_t(width) * size_t(height);
  Amounts k;
  k.dim = params->highlight_dimming * 0.01;
  k.lighten = params->shadow_lightening * 0.01;
  k.localMean = params->local_mean_weight * 0.01;
  k.keepHigh = params->highlight_colour * 0.01;
  k.keepShadow = params->shadow_colour * 0.01;
  k.cap = (params->gain_limit * 0.1 + 1.0) * 0.3333333333333333;
  if (params->shadow_lightening > 0)
    CorrectAll<true>(source, target, n, k);
  else
    CorrectAll<false>(source, target, n, k);
}
