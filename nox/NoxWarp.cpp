#include "nox/NoxWarp.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ThreadPool.h"

namespace nox {

bool TNoxProjective::Build(double W, double H, const TNoxQuad& Q) {
  if (!(W > 0) || !(H > 0)) return false;
  // The unit square onto the quadrilateral (Heckbert's square-to-quad form).
  const double x0 = Q[0].X, y0 = Q[0].Y, x1 = Q[1].X, y1 = Q[1].Y;
  const double x2 = Q[2].X, y2 = Q[2].Y, x3 = Q[3].X, y3 = Q[3].Y;
  const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  double g = 0, h = 0;
  if (sx != 0 || sy != 0) {
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double det = dx1 * dy2 - dx2 * dy1;
    if (det == 0 || !std::isfinite(det)) return false;
    g = (sx * dy2 - dx2 * sy) / det;
    h = (dx1 * sy - sx * dy1) / det;
  }
  const double a = x1 - x0 + g * x1, b = x3 - x0 + h * x3;
  const double d = y1 - y0 + g * y1, e = y3 - y0 + h * y3;
  // Then the source rectangle onto the unit square.
  M[0][0] = a / W, M[0][1] = b / H, M[0][2] = x0;
  M[1][0] = d / W, M[1][1] = e / H, M[1][2] = y0;
  M[2][0] = g / W, M[2][1] = h / H, M[2][2] = 1;
  for (auto& r : M)
    for (double v : r)
      if (!std::isfinite(v)) return false;
  return true;
}

bool TNoxProjective::Invert(TNoxProjective& I) const {
  const double(&m)[3][3] = M;
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[0][2] * m[2][1] - m[0][1] * m[2][2];
  const double c02 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
  const double c10 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c11 = m[0][0] * m[2][2] - m[0][2] * m[2][0];
  const double c12 = m[0][2] * m[1][0] - m[0][0] * m[1][2];
  const double c20 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double c21 = m[0][1] * m[2][0] - m[0][0] * m[2][1];
  const double c22 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  const double det = m[0][0] * c00 + m[0][1] * c10 + m[0][2] * c20;
  if (!(std::fabs(det) > 1e-300) || !std::isfinite(det)) return false;
  const double c[3][3] = {{c00, c01, c02}, {c10, c11, c12}, {c20, c21, c22}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) I.M[i][j] = c[i][j] / det;
  return true;
}

bool TNoxProjective::Transform(double X, double Y, double& OX, double& OY) const {
  const double w = M[2][0] * X + M[2][1] * Y + M[2][2];
  if (w == 0) return false;
  OX = (M[0][0] * X + M[0][1] * Y + M[0][2]) / w;
  OY = (M[1][0] * X + M[1][1] * Y + M[1][2]) / w;
  return true;
}

bool QuadIsConvex(const TNoxQuad& Q) {
  int sign = 0;
  for (size_t i = 0; i < 4; ++i) {
    const TFloatPoint& a = Q[i];
    const TFloatPoint& b = Q[(i + 1) % 4];
    const TFloatPoint& c = Q[(i + 2) % 4];
    const double cross = (b.X - a.X) * (c.Y - b.Y) - (b.Y - a.Y) * (c.X - b.X);
    if (!std::isfinite(cross) || cross == 0) return false;
    const int s = cross > 0 ? 1 : -1;
    if (sign == 0)
      sign = s;
    else if (s != sign)
      return false;
  }
  return true;
}

namespace {

// What both warps share: the inverse map, with its sign chosen so that the
// denominator is positive inside the quadrilateral, and the draw settings.
struct TWarpSetup {
  TNoxProjective Forward, Inverse;
  vx::TDrawSettings Settings;
  bool Linear = false;
};

bool Prepare(const vx::TBitmap32& Dst, const vx::TBitmap32& Src, const TNoxQuad& Quad, TWarpSetup& S) {
  if (Dst.Empty() || Src.Empty() || &Dst == &Src) return false;
  if (Src.DrawMode == vx::TDrawMode::dmCustom && !Src.OnPixelCombine) return false;
  if (!QuadIsConvex(Quad)) return false;
  if (!S.Forward.Build(Src.Width(), Src.Height(), Quad) || !S.Forward.Invert(S.Inverse)) return false;
  double cx = 0, cy = 0;
  for (const TFloatPoint& p : Quad) cx += p.X / 4, cy += p.Y / 4;
  const double wc = S.Inverse.M[2][0] * cx + S.Inverse.M[2][1] * cy + S.Inverse.M[2][2];
  if (!(wc != 0) || !std::isfinite(wc)) return false;
  if (wc < 0)
    for (auto& r : S.Inverse.M)
      for (double& v : r) v = -v;
  S.Settings = vx::DrawSettingsOf(Src);
  S.Linear = Src.Resampler == vx::TResamplerKind::rkLinear || Src.Resampler == vx::TResamplerKind::rkKernel;
  return true;
}

// One target pixel: the inverse image of its centre, sampled and drawn.
// Both warps run exactly this, so they agree to the byte.
inline void WarpPixel(const TWarpSetup& S, const vx::TBitmap32& Src, int x, int y, vx::TColor32& d) {
  const double(&I)[3][3] = S.Inverse.M;
  const double X = x + 0.5, Y = y + 0.5;
  const double w = I[2][0] * X + I[2][1] * Y + I[2][2];
  if (!(w > 0)) return;
  const double u = (I[0][0] * X + I[0][1] * Y + I[0][2]) / w;
  const double v = (I[1][0] * X + I[1][1] * Y + I[1][2]) / w;
  vx::TColor32 c;
  if (vx::SampleSource(Src, u - 0.5, v - 0.5, S.Linear, c)) vx::CombineSample(c, d, S.Settings, Src);
}

}  // namespace

void ProjectiveWarpPlain(vx::TBitmap32& Dst, const vx::TBitmap32& Src, const TNoxQuad& Quad) {
  TWarpSetup S;
  if (!Prepare(Dst, Src, Quad, S)) return;
  const TRect clip = Dst.ClipRect();
  for (int y = clip.Top; y < clip.Bottom; ++y)
    for (int x = clip.Left; x < clip.Right; ++x) WarpPixel(S, Src, x, y, Dst.Pixel(x, y));
}

void ProjectiveWarp(vx::TBitmap32& Dst, const vx::TBitmap32& Src, const TNoxQuad& Quad) {
  TWarpSetup S;
  if (!Prepare(Dst, Src, Quad, S)) return;
  const TRect clip = Dst.ClipRect();
  if (clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;

  // Every sample that draws lies less than a pixel outside the source
  // (its centre within (-0.5, W + 0.5)), so the pixels that can draw lie
  // inside the image of the source grown by one pixel.  When that image
  // stays on this side of the horizon it is a convex quadrilateral, and
  // each row needs only the span between its edges (widened by a pixel
  // against rounding); else each row runs over the whole clip.
  const double W = Src.Width(), H = Src.Height();
  const double gx[4] = {-1, W + 1, W + 1, -1}, gy[4] = {-1, -1, H + 1, H + 1};
  TNoxQuad grown;
  bool spans = true;
  for (size_t i = 0; i < 4 && spans; ++i) {
    const double(&F)[3][3] = S.Forward.M;
    const double w = F[2][0] * gx[i] + F[2][1] * gy[i] + F[2][2];
    spans = w > 0 && S.Forward.Transform(gx[i], gy[i], grown[i].X, grown[i].Y) && std::isfinite(grown[i].X) &&
            std::isfinite(grown[i].Y);
  }
  spans = spans && QuadIsConvex(grown);

  int y0 = clip.Top, y1 = clip.Bottom;
  if (spans) {
    double top = grown[0].Y, bottom = grown[0].Y;
    for (const TFloatPoint& p : grown) top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
    y0 = int(std::clamp(std::floor(top) - 1, double(clip.Top), double(clip.Bottom)));
    y1 = int(std::clamp(std::ceil(bottom) + 1, double(clip.Top), double(clip.Bottom)));
  }
  if (y1 <= y0) return;

  auto span = [&](int y, int& x0, int& x1) {
    x0 = clip.Left, x1 = clip.Right;
    if (!spans) return;
    const double Y = y + 0.5;
    double lo = INFINITY, hi = -INFINITY;
    for (size_t i = 0; i < 4; ++i) {
      const TFloatPoint& a = grown[i];
      const TFloatPoint& b = grown[(i + 1) % 4];
      if ((Y < a.Y && Y < b.Y) || (Y > a.Y && Y > b.Y)) continue;
      double x;
      if (a.Y == b.Y) {
        lo = std::min({lo, a.X, b.X});
        hi = std::max({hi, a.X, b.X});
        continue;
      }
      x = a.X + (Y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    if (!(lo <= hi)) {
      x1 = x0;  // the row misses the quadrilateral
      return;
    }
    x0 = int(std::clamp(std::floor(lo - 0.5) - 1, double(clip.Left), double(clip.Right)));
    x1 = int(std::clamp(std::ceil(hi - 0.5) + 2, double(clip.Left), double(clip.Right)));
  };

  const bool parallel = S.Settings.Mode != vx::TDrawMode::dmCustom;
  vx::ForEachRowBand(y0, y1, int64_t(clip.Right - clip.Left) * 8, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      int x0, x1;
      span(y, x0, x1);
      vx::TColor32* d = Dst.ScanLine(y);
      for (int x = x0; x < x1; ++x) WarpPixel(S, Src, x, y, d[x]);
    }
  }, parallel);
}

}  // namespace nox
