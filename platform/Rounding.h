// Integer conversions used throughout the system.  One home for each rule:
//  - RoundHalfEven: a real turned into an integer, halves to even (50 % of 255
//    gives 128); the default rule everywhere unless a routine says otherwise.
//  - Trunc: a real truncated toward zero.
//  - MulDiv: a * b / c in 64 bits, rounded half away from zero; -1 when c is 0
//    (the contract of the desktop call the engine was written against).
//  - TruncDiv: integer division truncating toward zero (C++'s own rule, named
//    so the intent is visible at the call site).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vx {

// Round to nearest, ties to even.  NaN gives 0; values outside the int64
// range saturate.
inline int64_t RoundHalfEven64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::nearbyint(v));  // default FE_TONEAREST
}

inline int RoundHalfEven(double v) {
  int64_t r = RoundHalfEven64(v);
  if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (r < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

inline int Trunc(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

inline int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t p = static_cast<int64_t>(a) * b;
  bool neg = (p < 0) != (c < 0);
  uint64_t ap = p < 0 ? static_cast<uint64_t>(-p) : static_cast<uint64_t>(p);
  uint64_t ac = c < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
  uint64_t q = (ap + ac / 2) / ac;
  if (q > static_cast<uint64_t>(std::numeric_limits<int>::max())) return -1;
  return neg ? -static_cast<int>(q) : static_cast<int>(q);
}

constexpr int TruncDiv(int a, int b) { return a / b; }

inline uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace vx
