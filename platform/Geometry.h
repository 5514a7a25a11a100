// Rectangles and points in the forms the engine uses: integer TRect (left,
// top, right, bottom; right and bottom exclusive) and real TFloatRect.
#pragma once

#include <algorithm>

namespace vx {

struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TFloatRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr double Width() const { return Right - Left; }
  constexpr double Height() const { return Bottom - Top; }
  friend bool operator==(const TFloatRect&, const TFloatRect&) = default;
};

constexpr TRect MakeRect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }

inline TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return TRect{};
  return r;
}

}  // namespace vx
