/*
 * Composes affine matrices and draws one bitmap through such a matrix onto another. Translate,
 * Scale and Rotate each add a step to M through Then, so the order of calls matters. Drawing works
 * backwards: the matrix is inverted and each target pixel in reach looks up its own source
 * position, so enlarging leaves no holes. SampleSource fetches the colour, and CombineSample
 * writes it by the source's draw settings.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

void TAffineTransformation::Clear() {
  M[0][0] = 1, M[0][1] = 0, M[0][2] = 0;
  M[1][0] = 0, M[1][1] = 1, M[1][2] = 0;
}

namespace {

// this := a applied after this.
void Then(double (&m)[2][3], const double (&a)[2][3]) {
  // The product is built in r because each of its rows needs both old rows of m. Scale(2, 2) then
  // Translate(10, 0) takes x = 5 to 20; the other order gives 30.
  double r[2][3];
  for (int i = 0; i < 2; ++i) {
    r[i][0] = a[i][0] * m[0][0] + a[i][1] * m[1][0];
    r[i][1] = a[i][0] * m[0][1] + a[i][1] * m[1][1];
    r[i][2] = a[i][0] * m[0][2] + a[i][1] * m[1][2] + a[i][2];
  }
  std::copy(&r[0][0], &r[0][0] + 6, &m[0][0]);
}

}  // namespace

void TAffineTransformation::Translate(double dx, double dy) {
  const double a[2][3] = {{1, 0, dx}, {0, 1, dy}};
  Then(M, a);
}

void TAffineTransformation::Scale(double sx, double sy) {
  const double a[2][3] = {{sx, 0, 0}, {0, sy, 0}};
  Then(M, a);
}

void TAffineTransformation::Rotate(double cx, double cy, double degrees) {
  const double r = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(r), s = std::sin(r);
  // Moves the centre to the origin, turns, then moves it back. Rotate(10, 10, 90) takes (20, 10)
  // to (10, 0): relative to the centre, (10, 0) becomes (0, -10).
  Translate(-cx, -cy);
  const double a[2][3] = {{c, s, 0}, {-s, c, 0}};
  Then(M, a);
  Translate(cx, cy);
}

TFloatPoint TAffineTransformation::Transform(TFloatPoint p) const {
  return TFloatPoint{M[0][0] * p.X + M[0][1] * p.Y + M[0][2], M[1][0] * p.X + M[1][1] * p.Y + M[1][2]};
}

TFloatRect TAffineTransformation::GetTransformedBounds(const TFloatRect& r) const {
  const TFloatPoint c[4] = {Transform({r.Left, r.Top}), Transform({r.Right, r.Top}), Transform({r.Left, r.Bottom}),
                            Transform({r.Right, r.Bottom})};
  TFloatRect b{c[0].X, c[0].Y, c[0].X, c[0].Y};
  for (const TFloatPoint& p : c) {
    b.Left = std::min(b.Left, p.X);
    b.Top = std::min(b.Top, p.Y);
    b.Right = std::max(b.Right, p.X);
    b.Bottom = std::max(b.Bottom, p.Y);
  }
  return b;
}

bool TAffineTransformation::Invert(TAffineTransformation& inv) const {
  const double det = M[0][0] * M[1][1] - M[0][1] * M[1][0];
  // Written as a negated test so that a NaN determinant is refused too; inv is untouched on
  // failure.
  if (!(std::fabs(det) > 1e-300) || !std::isfinite(det)) return false;
  const double a = M[1][1] / det, b = -M[0][1] / det, c = -M[1][0] / det, d = M[0][0] / det;
  inv.M[0][0] = a, inv.M[0][1] = b, inv.M[0][2] = -(a * M[0][2] + b * M[1][2]);
  inv.M[1][0] = c, inv.M[1][1] = d, inv.M[1][2] = -(c * M[0][2] + d * M[1][2]);
  return true;
}

void Transform(TBitmap32& dst, const TBitmap32& src, const TAffineTransformation& t) {
  if (dst.Empty() || src.Empty() || &dst == &src) return;
  // CombineSample calls the callback without testing it, and calling an empty std::function
  // throws.
  if (src.DrawMode == TDrawMode::dmCustom && !src.OnPixelCombine) return;
  TAffineTransformation inv;
  if (!t.Invert(inv)) return;
  // Target pixels that can see the source: its bounds grown by a pixel.
  const TFloatRect b = t.GetTransformedBounds(TFloatRect{-1.0, -1.0, src.Width() + 1.0, src.Height() + 1.0});
  if (!(std::isfinite(b.Left) && std::isfinite(b.Top) && std::isfinite(b.Right) && std::isfinite(b.Bottom))) return;
  const TRect clip = dst.ClipRect();
  // Clamping happens in double, before the cast, because converting a value beyond int's range is
  // undefined.
  const int x0 = int(std::clamp(std::floor(b.Left), double(clip.Left), double(clip.Right)));
  const int x1 = int(std::clamp(std::ceil(b.Right), double(clip.Left), double(clip.Right)));
  const int y0 = int(std::clamp(std::floor(b.Top), double(clip.Top), double(clip.Bottom)));
  const int y1 = int(std::clamp(std::ceil(b.Bottom), double(clip.Top), double(clip.Bottom)));
  if (x1 <= x0 || y1 <= y0) return;
  const TDrawSettings s = DrawSettingsOf(src);
  const bool linear = src.Resampler == TResamplerKind::rkLinear || src.Resampler == TResamplerKind::rkKernel;

  auto row = [&](int y, std::vector<TColor32>& px, std::vector<uint8_t>& hit) {
    for (int x = x0; x < x1; ++x) {
      // The inverse maps pixel centres, while SampleSource counts from them, hence + 0.5 and -
      // 0.5. At scale 2, target x = 4 gives 4.5 / 2 - 0.5 = 1.75: bilinear takes a quarter of
      // pixel 1 and three quarters of pixel 2, nearest takes pixel 2.
      const TFloatPoint p = inv.Transform({x + 0.5, y + 0.5});
      const size_t k = size_t(x - x0);
      hit[k] = SampleSource(src, p.X - 0.5, p.Y - 0.5, linear, px[k]) ? 1 : 0;
    }
  };
  // Blend and opaque modes write disjoint rows in parallel; a custom
  // combination runs on the calling thread in row order.
  ForEachRowBand(y0, y1, int64_t(x1 - x0) * 4, [&](int lo, int hi) {
    // Each band has its own buffers, so bands on different threads share none; where hit is 0, px
    // holds no valid sample.
    std::vector<TColor32> px(size_t(x1 - x0));
    std::vector<uint8_t> hit(size_t(x1 - x0));
    for (int y = lo; y < hi; ++y) {
      row(y, px, hit);
      TColor32* d = dst.ScanLine(y) + x0;
      for (int k = 0; k < x1 - x0; ++k) {
        if (!hit[size_t(k)]) continue;
        CombineSample(px[size_t(k)], d[k], s, src);
      }
    }
  }, s.Mode != TDrawMode::dmCustom);
}

}  // namespace vx
