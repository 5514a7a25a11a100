/*
 * Draws lines into a TBitmap32 with colours drawn from a TStipple, whose counter is the state
 * shared between calls. The horizontal and vertical routines work out which steps fall inside the
 * clip rectangle, pass over the others with Skip and write without a test per pixel; the free line
 * tests each pixel in Put instead. FrameRectS chains the straight routines and relies on each
 * leaving the counter where the next begins.
 */
#include "platform/StippleLines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vx {

namespace {

inline bool InClip(const TBitmap32& B, int x, int y) {
  const TRect& c = B.ClipRect();
  return x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom;
}

// Callers evaluate Stipple.Next() as the argument, so a pixel rejected here has still used up its
// colour.
inline void Put(TBitmap32& B, int x, int y, TColor32 c) {
  if (InClip(B, x, y)) B.Pixel(x, y) = BlendReg(c, B.Pixel(x, y));
}

}  // namespace

void HorzLineS(TBitmap32& Bitmap, int X1, int Y, int X2, TStipple& Stipple) {
  int step = X2 >= X1 ? 1 : -1;
  // Widened before subtracting, since the distance between two ints can overflow an int.
  long long n = std::llabs((long long)X2 - X1) + 1;
  const TRect& c = Bitmap.ClipRect();
  if (Y < c.Top || Y >= c.Bottom || c.IsEmpty()) {
    Stipple.Skip(n);
    return;
  }
  // Walk only the clipped part; skip the rest of the pattern arithmetically.
  long long lo = std::max<long long>(0, step > 0 ? (long long)c.Left - X1 : (long long)X1 - (c.Right - 1));
  // With columns 0..9 in the clip and a line from -3 to 12, n is 16, lo is 3 and hi is 12: skip 3,
  // draw 10, skip 3.
  long long hi = std::min<long long>(n - 1, step > 0 ? (long long)c.Right - 1 - X1 : (long long)X1 - c.Left);
  if (lo > hi) {
    Stipple.Skip(n);
    return;
  }
  Stipple.Skip(lo);
  TColor32* row = Bitmap.ScanLine(Y);
  for (long long i = lo; i <= hi; ++i) {
    int x = int(X1 + step * i);
    row[x] = BlendReg(Stipple.Next(), row[x]);
  }
  Stipple.Skip(n - 1 - hi);
}

// Same scheme as HorzLineS with the axes swapped; lo and hi count steps from Y1, not rows.
void VertLineS(TBitmap32& Bitmap, int X, int Y1, int Y2, TStipple& Stipple) {
  int step = Y2 >= Y1 ? 1 : -1;
  long long n = std::llabs((long long)Y2 - Y1) + 1;
  const TRect& c = Bitmap.ClipRect();
  if (X < c.Left || X >= c.Right || c.IsEmpty()) {
    Stipple.Skip(n);
    return;
  }
  long long lo = std::max<long long>(0, step > 0 ? (long long)c.Top - Y1 : (long long)Y1 - (c.Bottom - 1));
  long long hi = std::min<long long>(n - 1, step > 0 ? (long long)c.Bottom - 1 - Y1 : (long long)Y1 - c.Top);
  if (lo > hi) {
    Stipple.Skip(n);
    return;
  }
  Stipple.Skip(lo);
  for (long long i = lo; i <= hi; ++i) {
    int y = int(Y1 + step * i);
    TColor32& p = Bitmap.Pixel(X, y);
    p = BlendReg(Stipple.Next(), p);
  }
  Stipple.Skip(n - 1 - hi);
}

void FrameRectS(TBitmap32& Bitmap, const TRect& R, TStipple& Stipple) {
  if (R.IsEmpty()) return;
  int l = R.Left, t = R.Top, r = R.Right - 1, b = R.Bottom - 1;
  // One pixel wide or high: the four-sided walk below would step back past the edge (r - 1 < l),
  // so a single line is drawn.
  if (l == r || t == b) {
    if (l == r)
      VertLineS(Bitmap, l, t, b, Stipple);
    else
      HorzLineS(Bitmap, l, t, r, Stipple);
    return;
  }
  // Each side stops one pixel before the next corner, so no corner is blended twice. A 4 x 3 frame
  // takes 3 + 2 + 3 + 2 = 10 colours.
  HorzLineS(Bitmap, l, t, r - 1, Stipple);
  VertLineS(Bitmap, r, t, b - 1, Stipple);
  HorzLineS(Bitmap, r, b, l + 1, Stipple);
  VertLineS(Bitmap, l, b, t + 1, Stipple);
}

void LineS(TBitmap32& Bitmap, double X1, double Y1, double X2, double Y2, TStipple& Stipple) {
  if (!std::isfinite(X1) || !std::isfinite(Y1) || !std::isfinite(X2) || !std::isfinite(Y2)) return;
  // Liang-Barsky against the bitmap grown by one pixel, so far ends cost
  // nothing.
  double xmin = -1, ymin = -1, xmax = Bitmap.Width() + 1, ymax = Bitmap.Height() + 1;
  double dx = X2 - X1, dy = Y2 - Y1, t0 = 0, t1 = 1;
  // Narrows t0..t1 by one edge: p < 0 means the line is entering, p > 0 leaving, p == 0 parallel
  // to it. From x = -5 to 15 on a width of 10, t0 becomes 4/20 = 0.2 and t1 16/20 = 0.8.
  auto clip = [&](double p, double q) {
    if (p == 0) return q >= 0;
    double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  if (!clip(-dx, X1 - xmin) || !clip(dx, xmax - X1) || !clip(-dy, Y1 - ymin) || !clip(dy, ymax - Y1)) return;
  double ax = X1 + t0 * dx, ay = Y1 + t0 * dy, bx = X1 + t1 * dx, by = Y1 + t1 * dy;
  long long n = (long long)std::ceil(std::max(std::fabs(bx - ax), std::fabs(by - ay)));
  // Both ends coincide; dividing by n below would fail.
  if (n <= 0) {
    Put(Bitmap, int(std::floor(ax)), int(std::floor(ay)), Stipple.Next());
    return;
  }
  // Rounding n up keeps each step at one pixel or less, so the line has no gaps.
  double sx = (bx - ax) / double(n), sy = (by - ay) / double(n);
  for (long long i = 0; i <= n; ++i)
    Put(Bitmap, int(std::floor(ax + sx * double(i))), int(std::floor(ay + sy * double(i))), Stipple.Next());
}

}  // namespace vx
