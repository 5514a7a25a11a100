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
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace plixel {

typedef double V4d __attribute__((vector_size(32)));
typedef int64_t V4l __attribute__((vector_size(32)));
typedef int32_t V4i __attribute__((vector_size(16)));
typedef uint32_t V4u __attribute__((vector_size(16)));

#define PLIXEL_INLINE inline __attribute__((always_inline))

PLIXEL_INLINE V4d Splat(double x) { return V4d{x, x, x, x}; }

PLIXEL_INLINE V4d LoadV4d(const double* p) {
  V4d v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

PLIXEL_INLINE void StoreV4d(double* p, const V4d& v) { std::memcpy(p, &v, sizeof v); }

PLIXEL_INLINE V4u LoadV4u(const uint32_t* p) {
  V4u v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

PLIXEL_INLINE void StoreV4u(uint32_t* p, const V4u& v) { std::memcpy(p, &v, sizeof v); }

// Clones of the hot loops: an AVX2 one picked at load time where the CPU has
// it, and the baseline one.  Both compile the same source; contraction into
// fused multiply-adds is off for the whole build, so they agree to the bit.
// PLIXEL_BASELINE_ONLY builds the baseline alone (the copy the tests load to
// check it on machines that have AVX2).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(PLIXEL_BASELINE_ONLY)
#define PLIXEL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PLIXEL_CLONES
#endif

}  // namespace plixel
