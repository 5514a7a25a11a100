// Vector types of the pixel loops (GCC/Clang vector extensions).  A vector of
// four doubles is one AVX register, or two SSE2 registers on the baseline
// target; every lane does exactly the scalar IEEE operation, so a vector loop
// gives the bytes of the plain loop.
#pragma once

#include <cstdint>
#include <cstring>

// The vector helpers are inlined into the library's own loops and never cross
// an exported interface, so GCC's note on how 32-byte vectors are passed
// without AVX does not apply to them.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace plixel {

typedef double V4d __attribute__((vector_size(32)));
typedef double V8d __attribute__((vector_size(64)));
typedef int32_t V8i __attribute__((vector_size(32)));
typedef uint32_t V8u __attribute__((vector_size(32)));
typedef int64_t V4l __attribute__((vector_size(32)));
typedef int32_t V4i __attribute__((vector_size(16)));
typedef float V8f __attribute__((vector_size(32)));
typedef float V16f __attribute__((vector_size(64)));
typedef int32_t V16i __attribute__((vector_size(64)));
typedef uint32_t V16u __attribute__((vector_size(64)));
typedef uint32_t V4u __attribute__((vector_size(16)));

#define PLIXEL_INLINE inline __attribute__((always_inline))

PLIXEL_INLINE V4d Splat(double x) { return V4d{x, x, x, x}; }

PLIXEL_INLINE V4d LoadV4d(const double* p) {
  V4d v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

PLIXEL_INLINE void StoreV4d(double* p, const V4d& v) { std::memcpy(p, &v, sizeof v); }

PLIXEL_INLINE V8d LoadV8d(const double* p) {
  V8d v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

PLIXEL_INLINE V4u LoadV4u(const uint32_t* p) {
  V4u v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

PLIXEL_INLINE void StoreV4u(uint32_t* p, const V4u& v) { std::memcpy(p, &v, sizeof v); }

// Clones of the hot loops: an AVX-512 one and an AVX2 one, the widest the
// CPU has picked at load time, and the baseline one.  All compile the same
// source; contraction into fused multiply-adds is off for the whole build,
// so they agree to the bit.  PLIXEL_BASELINE_ONLY builds the baseline alone
// and PLIXEL_NO_AVX512 leaves the AVX-512 clone out (the copies the tests
// load to check each on a machine that has the wider ones).
#if !defined(__clang__) && !defined(PLIXEL_BASELINE_ONLY)
#if defined(PLIXEL_NO_AVX512)
#define PLIXEL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PLIXEL_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
#else
#define PLIXEL_CLONES
#endif

}  // namespace plixel
