/*
 * Shifts hue, saturation and lightness by colour range and can then turn the result grey, one
 * pixel at a time. The export clamps the caller's arrays into one Params record, which the row
 * loops only read. CorrectPixel takes each pixel to HSL, weights the settings by its hue, and goes
 * back to RGB only if something shifted. Large images are cut into bands of rows, and the threads
 * are joined before the export returns because they use its locals by reference.
 */
#include "saturation/Saturation.h"

#include "platform/Rounding.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr double kCentres[8] = {0, 30, 60, 120, 180, 240, 280, 320};

struct Weights {
  int i0, i1;  // the two ranges
  double w0, w1;
};

// Ranges enclosing hue h (0 <= h < 360).
Weights RangeWeights(double h) {
  // Hue 45 gives ranges 1 and 2 at 0.5 each; hue 340 lies halfway from 320 to 360 and gives ranges
  // 7 and 0.
  for (int i = 0; i < 8; ++i) {
    double c0 = kCentres[i];
    double c1 = i == 7 ? 360.0 : kCentres[i + 1];
    if (h >= c0 && h < c1) {
      double t = (h - c0) / (c1 - c0);
      return {i, (i + 1) % 8, 1.0 - t, t};
    }
  }
  return {0, 1, 1.0, 0.0};
}

struct Hsl {
  double h, s, l;  // h in degrees 0..360
};

Hsl ToHsl(double r, double g, double b) {
  double mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
  Hsl o{0.0, 0.0, (mx + mn) / 2.0};
  // Greys leave here with hue and saturation 0, which also keeps the divisions below from dividing
  // by zero.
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
  h *= 60.0;
  if (h < 0.0) h += 360.0;
  // Adding 360 to a tiny negative hue can round to exactly 360, outside the range RangeWeights
  // expects.
  if (h >= 360.0) h -= 360.0;
  o.h = h;
  return o;
}

double Channel(double p, double q, double t) {
  // One wrap is enough, as ToRgb passes a hue in 0..1 moved by at most a third.
  if (t < 0.0) t += 1.0;
  if (t > 1.0) t -= 1.0;
  if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
  return p;
}

void ToRgb(Hsl c, double& r, double& g, double& b) {
  double s = std::clamp(c.s, 0.0, 1.0), l = std::clamp(c.l, 0.0, 1.0);
  if (s == 0.0) {
    r = g = b = l;
    return;
  }
  double h = c.h / 360.0;
  // Wraps a shifted hue: -30 degrees becomes 330.
  h -= std::floor(h);
  double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
  double p = 2.0 * l - q;
  r = Channel(p, q, h + 1.0 / 3.0);
  g = Channel(p, q, h);
  b = Channel(p, q, h - 1.0 / 3.0);
}

inline uint32_t ToByte(double v) {
  return vx::ClampByte(vx::RoundHalfEven(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Moves v towards 1 or 0 by a percentage: 0.4 becomes 0.7 at 50 and 0.2 at -50.
inline double Move(double v, double pct) {
  if (pct >= 0.0) return v + (1.0 - v) * pct / 100.0;
  return v * (1.0 + pct / 100.0);
}

struct Params {
  int hue[8], sat[8], light[8], bw[8];
  bool mono;
  bool shifts;  // any hue, saturation or lightness value is not 0
};

uint32_t CorrectPixel(uint32_t px, const Params& p) {
  const uint32_t alpha = px & 0xFF000000u;
  double r = ((px >> 16) & 0xFF) / 255.0, g = ((px >> 8) & 0xFF) / 255.0, b = (px & 0xFF) / 255.0;
  Hsl c = ToHsl(r, g, b);
  Weights w = RangeWeights(c.h);
  bool changed = false;
  // Greys are skipped because their hue of 0 is only a placeholder; raising their saturation would
  // tint them red.
  if (p.shifts && c.s > 0.0) {
    double dh = w.w0 * p.hue[w.i0] + w.w1 * p.hue[w.i1];
    double ds = w.w0 * p.sat[w.i0] + w.w1 * p.sat[w.i1];
    double dl = c.s * (w.w0 * p.light[w.i0] + w.w1 * p.light[w.i1]);
    if (dh != 0.0 || ds != 0.0 || dl != 0.0) {
      c.h += dh;
      c.s = Move(c.s, ds);
      c.l = Move(c.l, dl);
      ToRgb(c, r, g, b);
      changed = true;
    }
  }
  if (p.mono) {
    double y = 0.299 * r + 0.587 * g + 0.114 * b;
    // The grey weights follow the shifted colour, so its hue and saturation are computed again.
    if (changed) c = ToHsl(r, g, b);
    Weights w2 = RangeWeights(c.h);
    double k = w2.w0 * p.bw[w2.i0] + w2.w1 * p.bw[w2.i1];
    // Pure red with a weight of 100 gives 0.299 * 2 = 0.598, so byte 152.
    uint32_t v = ToByte(y * (1.0 + c.s * k / 100.0));
    return alpha | (v << 16) | (v << 8) | v;
  }
  if (!changed) return px;
  return alpha | (ToByte(r) << 16) | (ToByte(g) << 8) | ToByte(b);
}

}  // namespace

extern "C" SATURATION_EXPORT void colorCorrection(int32_t width, int32_t height, const uint32_t* source,
                                                  uint32_t* target, const int32_t* hue, const int32_t* saturation,
                                                  const int32_t* lightness, const int32_t* bwColors, int32_t bw) {
  if (width < 1 || height < 1 || !source || !target || !hue || !saturation || !lightness || !bwColors) return;
  Params p{};
  p.mono = (bw & 0xFF) != 0;
  p.shifts = false;
  for (int i = 0; i < 8; ++i) {
    p.hue[i] = std::clamp(hue[i], -180, 180);
    p.sat[i] = std::clamp(saturation[i], -100, 100);
    p.light[i] = std::clamp(lightness[i], -100, 100);
    p.bw[i] = std::clamp(bwColors[i], -200, 300);
    p.shifts = p.shifts || p.hue[i] != 0 || p.sat[i] != 0 || p.light[i] != 0;
  }
  const size_t w = size_t(width), h = size_t(height);
  auto rows = [&](size_t y0, size_t y1) {
    for (size_t y = y0; y < y1; ++y) {
      const uint32_t* s = source + y * w;
      uint32_t* d = target + y * w;
      for (size_t x = 0; x < w; ++x) d[x] = CorrectPixel(s[x], p);
    }
  };
  // Large images are split over a few threads of the library's own; the
  // rows are independent, so the split never changes the result.
  unsigned n = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  if (w * h < (1u << 18) || n == 1) {
    rows(0, h);
    return;
  }
  std::vector<std::thread> threads;
  // Rounded up so that the bands cover every row; with 10 rows and n = 8 the chunk is 2, and the
  // last three bands are empty and get no thread.
  size_t chunk = (h + n - 1) / n;
  for (unsigned t = 1; t < n; ++t) {
    size_t y0 = t * chunk, y1 = std::min(h, y0 + chunk);
    if (y0 < y1) threads.emplace_back(rows, y0, y1);
  }
  rows(0, std::min(h, chunk));
  for (auto& t : threads) t.join();
}
