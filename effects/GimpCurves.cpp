/*
 * Turns control points into 256-entry tone tables, chains the tables per channel, and drives the
 * panel that shows and applies them. The free functions work on a TCurves record passed in;
 * TGimpCurvesTool32 holds one beside a source bitmap and its histogram. Points edited through
 * Curves() do not change a table by themselves: curves_calculate_curve has to run before
 * gimp_curves_tool_map or the drawn curve follows them.
 */
#include "effects/GimpCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Rounding.h"

namespace vx {

void CopyCurvesData(const TCurves& source, TCurves& target) {
  if (&source != &target) std::memcpy(&target, &source, sizeof(TCurves));
}

// Byte equality is value equality here: the int32 members take 700 bytes, the tables 1280, and no
// padding lies between. Types and empty slots count too.
bool SameCurves(const TCurves& a, const TCurves& b) { return std::memcmp(&a, &b, sizeof(TCurves)) == 0; }

int gimp_round_clamp(double v, int lo, int hi) {
  if (std::isnan(v)) return lo;
  return gimp_clamp_int(RoundHalfEven(v), lo, hi);
}

void curves_channel_reset(TCurves& c, int a_channel) {
  if (a_channel < 0 || a_channel >= kCurveChannels) return;
  const int ch = a_channel;
  for (int i = 0; i < 256; ++i) c.curve[ch][i] = uint8_t(i);
  for (int p = 0; p < kCurvePoints; ++p) {
    c.points[ch][p][0] = -1;
    c.points[ch][p][1] = -1;
  }
  c.points[ch][0][0] = 0;
  c.points[ch][0][1] = 0;
  c.points[ch][kCurvePoints - 1][0] = 255;
  c.points[ch][kCurvePoints - 1][1] = 255;
}

void curves_init(TCurves& c) {
  for (int ch = 0; ch < kCurveChannels; ++ch) {
    c.curve_type[ch] = GIMP_CURVE_SMOOTH;
    curves_channel_reset(c, ch);
  }
}

TGimpMatrix4 gimp_curves_matrix_compose(const TGimpMatrix4& a, const TGimpMatrix4& b) {
  TGimpMatrix4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[size_t(i)][size_t(k)] * b[size_t(k)][size_t(j)];
      r[size_t(i)][size_t(j)] = s;
    }
  return r;
}

namespace {

inline uint8_t Byte(int64_t v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

namespace {

__extension__ typedef __int128 i128;

// round(n / d) for d > 0, halves to even, clamped to 0..255.
int RoundDivClamp(i128 n, i128 d) {
  // Division cuts towards zero, so a negative remainder is first moved to floor form: -1 / 4 gives
  // q = 0, r = -1, then q = -1, r = 3, and 2 * 3 > 4 rounds up to 0. On a tie only an odd q steps
  // up: 5 / 2 stays 2, 7 / 2 becomes 4.
  i128 q = n / d, r = n % d;
  if (r < 0) {
    r += d;
    q -= 1;
  }
  if (2 * r > d || (2 * r == d && (q & 1) != 0)) q += 1;
  return q < 0 ? 0 : (q > 255 ? 255 : int(q));
}

}  // namespace

void curves_plot_curve(TCurves& c, int a_channel, const int64_t p1[2], const int64_t p2[2], const int64_t p3[2],
                       const int64_t p4[2]) {
  if (a_channel < 0 || a_channel >= kCurveChannels) return;
  uint8_t* curve = c.curve[a_channel];
  // Catmull-Rom: 2 P(t) = 2 p2 + (p3 - p1) t + (2 p1 - 5 p2 + 4 p3 - p4) t^2
  //                      + (-p1 + 3 p2 - 3 p3 + p4) t^3, with t = i / 1000,
  // so 2e9 P(i / 1000) is an integer.
  i128 k0[2], k1[2], k2[2], k3[2];
  // Coordinates near the int32 limits would push these sums past 64 bits, hence i128.
  for (int j = 0; j < 2; ++j) {
    const i128 a = p1[j], b = p2[j], cc = p3[j], d = p4[j];
    k0[j] = 2 * b * 1000000000;
    k1[j] = (cc - a) * 1000000;
    k2[j] = (2 * a - 5 * b + 4 * cc - d) * 1000;
    k3[j] = -a + 3 * b - 3 * cc + d;
  }
  const i128 den = 2000000000;
  int lastx = -1, lasty = -1;
  for (int i = 0; i <= 1000; ++i) {
    const i128 t = i;
    // With p1 = p2 = (0, 0) and p3 = p4 = (255, 255), i = 500 gives 255e9 / 2e9 = 127.5 for x and
    // y, a tie that goes to 128.
    const int x = RoundDivClamp(((k3[0] * t + k2[0]) * t + k1[0]) * t + k0[0], den);
    const int y = RoundDivClamp(((k3[1] * t + k2[1]) * t + k1[1]) * t + k0[1], den);
    if (i == 0 || x != lastx || y != lasty) curve[x] = uint8_t(y);
    lastx = x;
    lasty = y;
  }
}

// Fills the flat ends, then the segments, then the points; a later step may overwrite an earlier
// one. Slot order is taken as left-to-right order and nothing here sorts, so x has to rise across
// the used slots. A single point gives a flat table.
void curves_calculate_curve(TCurves& c, int a_channel) {
  if (a_channel < 0 || a_channel >= kCurveChannels) return;
  if (c.curve_type[a_channel] != GIMP_CURVE_SMOOTH) return;
  const int ch = a_channel;
  int used[kCurvePoints];
  int n = 0;
  for (int p = 0; p < kCurvePoints; ++p)
    if (c.points[ch][p][0] != -1) used[n++] = p;
  if (n == 0) return;
  const auto X = [&](int k) { return int64_t(c.points[ch][used[k]][0]); };
  const auto Y = [&](int k) { return int64_t(c.points[ch][used[k]][1]); };
  for (int64_t i = 0; i < std::min<int64_t>(X(0), 256); ++i) c.curve[ch][i] = Byte(Y(0));
  for (int64_t i = std::max<int64_t>(X(n - 1), 0); i < 256; ++i) c.curve[ch][i] = Byte(Y(n - 1));
  for (int k = 0; k + 1 < n; ++k) {
    // An end segment has no outer neighbour, so its own end point is used twice: of three points,
    // k = 0 takes 0, 0, 1, 2 and k = 1 takes 0, 1, 2, 2.
    const int k1 = k == 0 ? 0 : k - 1;
    const int k4 = k == n - 2 ? n - 1 : k + 2;
    const int64_t p1[2] = {X(k1), Y(k1)};
    const int64_t p2[2] = {X(k), Y(k)};
    const int64_t p3[2] = {X(k + 1), Y(k + 1)};
    const int64_t p4[2] = {X(k4), Y(k4)};
    curves_plot_curve(c, ch, p1, p2, p3, p4);
  }
  // Samples next to a control point can round into its column with another y, so the exact points
  // go last.
  for (int k = 0; k < n; ++k)
    if (X(k) >= 0 && X(k) <= 255) c.curve[ch][X(k)] = Byte(Y(k));
}

namespace {

// Interpolates between neighbouring entries: v = 0.5 gives s = 127.5, halfway between curve[127]
// and curve[128]. NaN must leave first, since converting it to int is undefined.
double CurvePass(const uint8_t* curve, double v) {
  if (std::isnan(v) || v < 0) return curve[0] / 255.0;
  if (v >= 1) return curve[255] / 255.0;
  const double s = 255.0 * v;
  int i = int(std::floor(s));
  if (i > 254) i = 254;  // 255 v can round up to 255 itself
  const double f = s - i;
  return ((1 - f) * curve[i] + f * curve[i + 1]) / 255.0;
}

}  // namespace

double curves_lut_func(const TCurves& c, int a_n_channels, int a_channel, double a_value) {
  double v = a_value;
  const int step = a_channel + 1;
  if (step <= 0) return v;
  // The step makes the second stop land on 0: with three channels, a_channel = 2 visits j = 3,
  // then j = 0, so the value curve takes the result of the channel's own curve.
  for (int j = a_n_channels > 2 ? a_channel + 1 : a_channel; j >= 0; j -= step) {
    // With four channels the last one passes through curve 4 only, not the value curve.
    if (j == 0 && (a_n_channels == 2 || a_n_channels == 4) && a_channel == a_n_channels - 1) continue;
    if (j >= kCurveChannels) continue;
    v = CurvePass(c.curve[j], v);
  }
  return v;
}

// ---------------------------------------------------------------------------
// TGimpCurvesTool32

TGimpCurvesTool32::TGimpCurvesTool32(const TBitmap32& a_Source)
    : f_hist(std::make_unique<TGimpHistogram32>()),
      f_colorbar(std::make_unique<TGimpColorBar32>()),
      f_SourceBmp(a_Source) {
  // gimp_color_bar_expose keeps the alpha it finds, so the Clear calls decide the alpha of both
  // strips.
  f_XRange.SetSize(256, 12);
  f_YRange.SetSize(12, 256);
  f_XRange.Clear(clBlack32);
  f_YRange.Clear(clBlack32);
  curves_init(f_curves);
  f_hist->gimp_histogram_calculate(f_SourceBmp);
  f_hist->gimp_histogram_view_expose(0);
}

void TGimpCurvesTool32::prty_Channel(int a_channel) {
  if (a_channel == f_channel) return;
  f_channel = a_channel;
  if (ChannelOk() && f_curves.curve_type[f_channel] != f_CurveType) f_curves.curve_type[f_channel] = f_CurveType;
  f_hist->gimp_histogram_view_expose(f_channel);
}

void TGimpCurvesTool32::prty_Scale(TGimpHistogramScale s) {
  if (s == f_Scale) return;
  f_Scale = s;
  f_hist->prty_scale(s);
  f_hist->gimp_histogram_view_expose(f_channel);
}

void TGimpCurvesTool32::prty_CurveType(int t) {
  if (t == f_CurveType) return;
  f_CurveType = t;
  if (!ChannelOk() || f_curves.curve_type[f_channel] == t) return;
  f_curves.curve_type[f_channel] = t;
  if (t == GIMP_CURVE_SMOOTH) {
    // Nine points are sampled from the table, 32 apart, the last at min(256, 255) = 255. This must
    // precede curves_calculate_curve, which overwrites that table and returns early unless the
    // type is already smooth.
    for (int i = 0; i <= 8; ++i) {
      const int x = std::min(i * 32, 255);
      f_curves.points[f_channel][i * 2][0] = x;
      f_curves.points[f_channel][i * 2][1] = f_curves.curve[f_channel][x];
    }
    curves_calculate_curve(f_curves, f_channel);
  }
}

void TGimpCurvesTool32::Curves_Current_Channel_Reset() {
  f_grab_point = -1;
  curves_channel_reset(f_curves, f_channel);
}

void TGimpCurvesTool32::Curves_All_Channel_Reset() {
  f_grab_point = -1;
  for (int ch = 0; ch < kCurveChannels; ++ch) curves_channel_reset(f_curves, ch);
}

void TGimpCurvesTool32::gimp_curves_tool_map(TBitmap32& a_dest) {
  GimpLutSetup(f_lut, 3);
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 256; ++j)
      f_lut.luts[size_t(c)][size_t(j)] = GimpLutEntry(curves_lut_func(f_curves, 3, c, j / 255.0));
  GimpLutApply32(f_lut, f_SourceBmp, a_dest);
}

void TGimpCurvesTool32::curves_update(int a_update, TBitmap32* a_graph, TBitmap32* a_xrange, TBitmap32* a_yrange) {
  const int ch = ChannelOk() ? f_channel : 0;
  if ((a_update & 4) && a_graph) {
    TBitmap32& g = *a_graph;
    TBitmap32 hist = f_hist->prty_HistogramMap();
    hist.DrawMode = TDrawMode::dmOpaque;
    g.Draw(0, 0, hist);
    const int W = g.Width() - 6, H = g.Height() - 6;
    if (W >= 1 && H >= 1) {
      constexpr TColor32 kGrid = 0xFF7F7F7Fu;
      for (int k = 1; k <= 3; ++k) {
        gimpdraw::Line(g, 3, H / 4 * k + 3, W + 2, H / 4 * k + 3, kGrid);
        gimpdraw::Line(g, W / 4 * k + 3, 3, W / 4 * k + 3, H + 2, kGrid);
      }
      gimpdraw::Line(g, 3, 3, W + 2, 3, kGrid);
      gimpdraw::Line(g, 3, H + 2, W + 2, H + 2, kGrid);
      gimpdraw::Line(g, 3, 3, 3, H + 2, kGrid);
      gimpdraw::Line(g, W + 2, 3, W + 2, H + 2, kGrid);
      const auto px = [&](double x) { return RoundHalfEven(W * x / 256.0); };
      const auto py = [&](double y) { return RoundHalfEven(H * (255.0 - y) / 256.0); };
      for (int i = 0; i < 255; ++i)
        gimpdraw::Line(g, px(i) + 3, py(f_curves.curve[ch][i]) + 3, px(i + 1) + 3, py(f_curves.curve[ch][i + 1]) + 3,
                       clBlack32);
      if (f_curves.curve_type[ch] == GIMP_CURVE_SMOOTH)
        for (int p = 0; p < kCurvePoints; ++p) {
          const int x = f_curves.points[ch][p][0];
          if (x == -1) continue;
          const int y = f_curves.points[ch][p][1];
          // The 6 x 6 box starts without the + 3 used for the curve, which centres it on the curve
          // point.
          gimpdraw::Arc(g, true, px(gimp_clamp_int(x, -16, 272)), py(gimp_clamp_int(y, -16, 272)), 6, 6, 0, 23040,
                        clBlack32);
        }
    }
  }
  if ((a_update & 1) && a_xrange) {
    uint8_t r[256], gg[256], b[256];
    for (int i = 0; i < 256; ++i) {
      if (ch >= 1 && ch <= 3) {
        r[i] = f_curves.curve[1][i];
        gg[i] = f_curves.curve[2][i];
        b[i] = f_curves.curve[3][i];
      } else {
        r[i] = gg[i] = b[i] = f_curves.curve[ch][i];
      }
    }
    f_colorbar->gimp_color_bar_set_buffers(r, gg, b);
    f_colorbar->prty_orientation(GTK_ORIENTATION_HORIZONTAL);
    f_colorbar->gimp_color_bar_expose(f_XRange);
    TBitmap32 bar = f_XRange;
    bar.DrawMode = TDrawMode::dmOpaque;
    a_xrange->Draw(0, 0, bar);
  }
  if ((a_update & 2) && a_yrange) {
    // Reloads the plain ramp, replacing the curve buffers the horizontal bar may have left in the
    // shared painter.
    f_colorbar->prty_Channel(ch);
    f_colorbar->prty_orientation(GTK_ORIENTATION_VERTICAL);
    f_colorbar->gimp_color_bar_expose(f_YRange);
    TBitmap32 bar = f_YRange;
    bar.DrawMode = TDrawMode::dmOpaque;
    a_yrange->Draw(0, 0, bar);
  }
}

}  // namespace vx
