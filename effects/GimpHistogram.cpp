/*
 * Counts an image's pixels into 256 bins per channel, draws one channel's bins as columns, and
 * paints colour ramps for the panels. The histogram has to be counted before
 * gimp_histogram_view_expose shows anything but background, and a change of scale or colour
 * appears only at the next expose. The colour bar paints whatever ramp was loaded last, by channel
 * or from buffers. The gimpdraw primitives write pixels directly, inside the clip rectangle.
 */
#include "effects/GimpHistogram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

// ---------------------------------------------------------------------------
// Drawing primitives

namespace gimpdraw {

void SetPixel(TBitmap32& b, int x, int y, TColor32 c) {
  const TRect& r = b.ClipRect();
  if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) b.Pixel(x, y) = c;
}

void Line(TBitmap32& b, int x1, int y1, int x2, int y2, TColor32 c) {
  // Bresenham over 64-bit steps; the run is cut to the bitmap's bounds
  // first so that far-away end points cost nothing.
  int64_t dx = std::llabs(int64_t(x2) - x1), dy = -std::llabs(int64_t(y2) - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // A longer run is dropped whole, not drawn in part: on a 256 x 256 bitmap the limit is 4 * 516 =
  // 2064 steps.
  if (std::max(dx, -dy) > int64_t(4) * (b.Width() + b.Height() + 4)) return;  // nothing sane to draw
  int64_t err = dx + dy;
  int64_t x = x1, y = y1;
  for (;;) {
    if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX) SetPixel(b, int(x), int(y), c);
    if (x == x2 && y == y2) break;
    // dy is zero or negative, and both tests use the same e2, so one pass can step in x and y
    // together. From (0, 0) to (3, 1), err starts at 2 and the pixels are (0, 0), (1, 0), (2, 1),
    // (3, 1).
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void Arc(TBitmap32& b, bool filled, int x, int y, int w, int h, int start64, int extent64, TColor32 c) {
  if (w <= 0 || h <= 0) return;
  const TRect box = IntersectRect(TRect{x, y, int(std::min<int64_t>(int64_t(x) + w, INT32_MAX)),
                                        int(std::min<int64_t>(int64_t(y) + h, INT32_MAX))},
                                  b.ClipRect());
  if (box.IsEmpty()) return;
  const double cx = x + w / 2.0, cy = y + h / 2.0, rx = w / 2.0, ry = h / 2.0;
  const bool whole = std::abs(extent64) >= 23040;
  double a0 = start64 / 64.0, a1 = (start64 + extent64) / 64.0;
  if (a1 < a0) std::swap(a0, a1);
  auto inSweep = [&](double px, double py) {
    if (whole) return true;
    double a = std::atan2(-(py - cy), px - cx) * 180.0 / M_PI;  // counter-clockwise, y up
    while (a < a0) a += 360.0;
    while (a >= a0 + 360.0) a -= 360.0;
    return a <= a1;
  };
  for (int py = box.Top; py < box.Bottom; ++py)
    for (int px = box.Left; px < box.Right; ++px) {
      // Pixels are judged by their centres: in a 6 x 6 box the corner gives 0.69 + 0.69 > 1 and
      // stays out, while its neighbour gives 0.25 + 0.69 and is in.
      const double ux = (px + 0.5 - cx) / rx, uy = (py + 0.5 - cy) / ry;
      const double d = ux * ux + uy * uy;
      if (d > 1.0) continue;
      if (!filled) {
        // Outline: the pixel has a neighbour outside the ellipse.
        const double ox = 1.0 / rx, oy = 1.0 / ry;
        const double dOut = std::max({(std::abs(ux) + ox) * (std::abs(ux) + ox) + uy * uy,
                                      ux * ux + (std::abs(uy) + oy) * (std::abs(uy) + oy)});
        if (dOut <= 1.0) continue;
      }
      if (inSweep(px + 0.5, py + 0.5)) b.Pixel(px, py) = c;
    }
}

}  // namespace gimpdraw

// ---------------------------------------------------------------------------
// TGimpHistogram32

TGimpHistogram32::TGimpHistogram32() { f_HistogramMap.SetSize(256, 256); }

void TGimpHistogram32::gimp_histogram_calculate(const TBitmap32& a_region) {
  for (auto& ch : f_values) ch.fill(0.0);
  f_n_channels = 4;
  f_px_sum = double(a_region.Width()) * double(std::max(0, a_region.Height()));
  if (a_region.Empty()) return;
  const int w = a_region.Width(), h = a_region.Height();
  // Integer counts per chunk of rows, added up afterwards: exact, so the
  // split cannot change a count.
  std::vector<std::array<uint64_t, 4 * 256>> parts;
  const int bands = RowBandCount(h, w);
  parts.assign(size_t(bands), {});
  ForEachCountedRowBand(0, h, bands, [&](int band, int y0, int y1) {
    // Each band writes only to its own block of counters, so the bands need no locking.
    auto& cnt = parts[size_t(band)];
    for (int y = y0; y < y1; ++y) {
      const TColor32* row = a_region.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        const uint32_t c = row[x];
        const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        // The weights add up to 1024, so white gives (255 * 1024 + 512) >> 10 = 255 and the index
        // stays within the first 256 counters.
        ++cnt[(306 * r + 601 * g + 117 * b + 512) >> 10];
        ++cnt[256 + r];
        ++cnt[512 + g];
        ++cnt[768 + b];
      }
    }
  });
  for (const auto& cnt : parts)
    for (int ch = 0; ch < 4; ++ch)
      for (int i = 0; i < 256; ++i) f_values[size_t(ch)][size_t(i)] += double(cnt[size_t(ch * 256 + i)]);
}

double TGimpHistogram32::gimp_histogram_get_value(int a_channel, int a_bin) const {
  if (a_channel < 0 || a_channel >= f_n_channels || a_bin < 0 || a_bin > 255) return 0;
  return f_values[size_t(a_channel)][size_t(a_bin)];
}

double TGimpHistogram32::gimp_histogram_get_count(int a_channel, int a_start, int a_end) const {
  if (f_n_channels <= 0 || a_end < a_start) return 0;
  // Has to come before the range check below, which would turn channel 5 away.
  if (a_channel == 5)
    return gimp_histogram_get_count(1, a_start, a_end) + gimp_histogram_get_count(2, a_start, a_end) +
           gimp_histogram_get_count(3, a_start, a_end);
  if (f_n_channels == 3 && a_channel == 4) a_channel = 1;
  if (a_channel < 0 || a_channel >= f_n_channels) return 0;
  const int s = std::clamp(a_start, 0, 255), e = std::clamp(a_end, 0, 255);
  double sum = 0;
  for (int i = s; i <= e; ++i) sum += f_values[size_t(a_channel)][size_t(i)];
  return sum;
}

void TGimpHistogram32::gimp_histogram_view_expose(int a_channel) {
  TBitmap32& map = f_HistogramMap;
  map.FillRect(map.ClipRect(), f_BackgroundColor);
  const int W = map.Width(), H = map.Height();
  if (W <= 0 || H <= 0) return;
  const bool known = a_channel >= 0 && a_channel < f_n_channels;
  auto value = [&](int bin) { return known ? f_values[size_t(a_channel)][size_t(bin)] : 0.0; };

  double maxv = 0;
  if (f_scale == GIMP_HISTOGRAM_SCALE_LINEAR) {
    // Bins with 5% of the pixels or more do not set the scale, so one spike cannot flatten the
    // rest. Of 10000 pixels the limit is 500: with bins of 3000 and 400, 400 sets the scale and
    // the 3000 column is cut to full height by the clamp below.
    const double limit = f_px_sum * 0.05;
    for (int i = 0; i < 256; ++i)
      if (value(i) < limit) maxv = std::max(maxv, value(i));
  } else {
    double largest = 0;
    for (int i = 0; i < 256; ++i) largest = std::max(largest, value(i));
    maxv = largest > 0 ? std::log(largest) : 1.0;
  }
  const double M = double(RoundHalfEven(maxv));
  for (int x = 0; x < W; ++x) {
    // A column shows the highest of its bins: at W = 128 column 5 covers bins 10 and 11. When W
    // exceeds 256, the max keeps at least one bin per column.
    const int b0 = int(int64_t(x) * 256 / W);
    const int b1 = std::max(b0 + 1, int(int64_t(x + 1) * 256 / W));
    double v = 0;
    for (int i = b0; i < b1 && i < 256; ++i) v = std::max(v, value(i));
    if (v <= 0) continue;
    int y;
    // Reached on the linear scale when an image has a single colour, as its one filled bin is over
    // the limit, and on the logarithmic scale when no bin exceeds 1, since log(1) = 0.
    if (M <= 0) {
      y = H - 1;  // no usable scale: full-height columns
    } else if (f_scale == GIMP_HISTOGRAM_SCALE_LINEAR) {
      y = RoundHalfEven(v * (H - 1) / M);
    } else {
      y = RoundHalfEven(std::log(v) * (H - 1) / M);
    }
    y = std::clamp(y, 0, H - 1);
    gimpdraw::Line(map, x, H - 1, x, H - 1 - y, f_LineColor);
  }
}

// ---------------------------------------------------------------------------
// TGimpColorBar32

TGimpColorBar32::TGimpColorBar32() { prty_Channel(0); }

// Overwrites any ramp loaded by gimp_color_bar_set_buffers, which in turn leaves f_Channel
// unchanged.
void TGimpColorBar32::prty_Channel(int a_channel) {
  f_Channel = a_channel;
  int r = 1, g = 1, b = 1;
  if (a_channel == 1) g = b = 0;
  if (a_channel == 2) r = b = 0;
  if (a_channel == 3) r = g = 0;
  for (int i = 0; i < 256; ++i) f_buf[size_t(i)] = {uint8_t(i * r), uint8_t(i * g), uint8_t(i * b)};
}

void TGimpColorBar32::gimp_color_bar_set_buffers(const uint8_t* a_red, const uint8_t* a_green,
                                                 const uint8_t* a_blue) {
  if (!a_red || !a_green || !a_blue) return;
  for (int i = 0; i < 256; ++i) f_buf[size_t(i)] = {a_red[i], a_green[i], a_blue[i]};
}

void TGimpColorBar32::gimp_color_bar_expose(TBitmap32& a_dest) {
  const int W = a_dest.Width(), H = a_dest.Height();
  if (W <= 0 || H <= 0) return;
  auto paint = [&](int x, int y, int entry) {
    const auto& e = f_buf[size_t(std::clamp(entry, 0, 255))];
    TColor32& p = a_dest.Pixel(x, y);
    p = Color32(e[0], e[1], e[2], AlphaComponent(p));
  };
  if (f_orientation == GTK_ORIENTATION_HORIZONTAL) {
    const int rows = f_Half_Process ? H / 2 : H;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < W; ++x) paint(x, y, int(int64_t(x) * 256 / W));
    // From here on the lower rows of a reused bitmap keep what they held, until
    // prty_Half_Process(false) is called.
    f_Half_Process = true;
  } else {
    for (int y = 0; y < H; ++y) {
      // Row 0 shows the brightest entry, 255; at H = 256 the last row shows entry 0.
      const int entry = 255 - int(int64_t(y) * 256 / H);
      for (int x = 0; x < W; ++x) paint(x, y, entry);
    }
  }
}

}  // namespace vx
