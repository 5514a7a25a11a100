#include "platform/PixelFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/Numeric.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

namespace {

// fn(row, y) with row pointing at the clip rectangle's first pixel of row y;
// the rows are split over the pool.
template <class Fn>
void ForClipRows(TBitmap32& bmp, const Fn& fn) {
  const TRect r = bmp.ClipRect();
  if (r.IsEmpty()) return;
  ForEachRowBand(r.Top, r.Bottom, r.Width(), [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) fn(bmp.ScanLine(y) + r.Left, r.Width(), y);
  });
}

// Applies one 256-entry table to R, G and B of every clip pixel.
void ApplyRgbTable(TBitmap32& bmp, const std::array<uint8_t, 256>& t) {
  ForClipRows(bmp, [&](TColor32* p, int n, int) {
    for (int x = 0; x < n; ++x) {
      const TColor32 c = p[x];
      p[x] = (c & 0xFF000000u) | (TColor32(t[(c >> 16) & 0xFF]) << 16) | (TColor32(t[(c >> 8) & 0xFF]) << 8) |
             TColor32(t[c & 0xFF]);
    }
  });
}

constexpr TColor32 Rgb(int r, int g, int b, TColor32 alphaFrom) {
  return (alphaFrom & 0xFF000000u) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}

}  // namespace

// ---------------------------------------------------------------- blending

namespace {

// alpha(colour) - bias held to 0..255; taken in 64 bits, as a bias from a
// file may be any integer.
inline int BlendWeight(TColor32 colour, int bias) {
  return int(std::clamp<int64_t>(int64_t(AlphaComponent(colour)) - bias, 0, 255));
}

// c + ((255 - c) * a >> 8) and c - (c * a >> 8) for every channel value,
// a in 0..255: the lighten and darken steps (also sepia's amount step).
std::array<uint8_t, 256> LightenTable(int a) {
  std::array<uint8_t, 256> t;
  for (int c = 0; c < 256; ++c) t[size_t(c)] = uint8_t(c + (((255 - c) * a) >> 8));
  return t;
}
std::array<uint8_t, 256> DarkenTable(int a) {
  std::array<uint8_t, 256> t;
  for (int c = 0; c < 256; ++c) t[size_t(c)] = uint8_t(c - ((c * a) >> 8));
  return t;
}

}  // namespace

void BlendPixel32(TColor32& pixel, TColor32 colour, int bias) {
  const int w = BlendWeight(colour, bias);
  if (w == 255) {
    pixel = colour;
  } else if (w > 0) {
    const TColor32 c = pixel;
    auto ch = [&](int sh) {
      const int pc = int((c >> sh) & 0xFF), cc = int((colour >> sh) & 0xFF);
      return TColor32(((pc * (255 - w)) >> 8) + ((w * cc) >> 8)) << sh;
    };
    pixel = (c & 0xFF000000u) | ch(16) | ch(8) | ch(0);
  }
}

void BlendColor32(TBitmap32& bitmap, TColor32 colour, int bias) {
  const int w = BlendWeight(colour, bias);
  if (w == 0) return;
  ForClipRows(bitmap, [&](TColor32* p, int n, int) {
    for (int x = 0; x < n; ++x) BlendPixel32(p[x], colour, bias);
  });
}

// ---------------------------------------------------------------- tone

void SepiaTone32(TBitmap32& bitmap, int amount) {
  // The amount step is one table per channel value (amount 0: none).
  const std::array<uint8_t, 256> post =
      amount > 0 ? LightenTable(std::min(amount, 255)) : DarkenTable(amount < -255 ? 255 : -amount);
  ForClipRows(bitmap, [&](TColor32* p, int n, int) {
    for (int x = 0; x < n; ++x) {
      const int i = Intensity(p[x]);
      const int r = i > 206 ? 255 : i + 49;
      const int g = i < 14 ? 0 : i - 14;
      const int b = i < 56 ? 0 : i - 56;
      p[x] = Rgb(post[size_t(r)], post[size_t(g)], post[size_t(b)], p[x]);
    }
  });
}

void Grayscale32(TBitmap32& bitmap) {
  ForClipRows(bitmap, [](TColor32* p, int n, int) {
    for (int x = 0; x < n; ++x) {
      const int i = Intensity(p[x]);
      p[x] = Rgb(i, i, i, p[x]);
    }
  });
}

void Negative32(TBitmap32& bitmap) {
  ForClipRows(bitmap, [](TColor32* p, int n, int) {
    for (int x = 0; x < n; ++x) p[x] ^= 0x00FFFFFFu;
  });
}

// ---------------------------------------------------------------- masks

namespace {

// The area shared by a bitmap and a mask; fn(dst row, mask row, count).
template <class Fn>
void ForMaskArea(TBitmap32& bmp, const TBitmap32& mask, const Fn& fn) {
  const TRect bc = bmp.ClipRect(), mc = mask.ClipRect();
  const TRect moved{mc.Left + bc.Left, mc.Top + bc.Top, mc.Right + bc.Left, mc.Bottom + bc.Top};
  const TRect area = IntersectRect(moved, bc);
  if (area.IsEmpty()) return;
  // The mask is read from its pixel (0, 0): never beyond its own size.
  const int rows = std::min(area.Height(), mask.Height());
  const int cols = std::min(area.Width(), mask.Width());
  if (rows <= 0 || cols <= 0) return;
  ForEachRowBand(0, rows, cols, [&](int lo, int hi) {
    for (int k = lo; k < hi; ++k) fn(bmp.ScanLine(area.Top + k) + area.Left, mask.ScanLine(k), cols);
  });
}

}  // namespace

void MaskToAlpha32(TBitmap32& bitmap, const TBitmap32& mask, bool keepLower, bool invert) {
  ForMaskArea(bitmap, mask, [&](TColor32* p, const TColor32* m, int n) {
    for (int x = 0; x < n; ++x) {
      int v = Intensity(m[x]);
      if (invert) v = 255 - v;
      const int a = keepLower ? std::min<int>(AlphaComponent(p[x]), v) : v;
      p[x] = SetAlpha(p[x], uint8_t(a));
    }
  });
}

void BlendByMask32(TBitmap32& bitmap, const TBitmap32& mask, TColor32 colour, bool useIntensity) {
  ForMaskArea(bitmap, mask, [&](TColor32* p, const TColor32* m, int n) {
    for (int x = 0; x < n; ++x) {
      const int i = Intensity(m[x]);
      BlendPixel32(p[x], colour, useIntensity ? i : 255 - i);
    }
  });
}

void Threshold32(TBitmap32& bitmap, uint8_t level, TColor32 colourAbove, bool keepAlpha, TColor32 colourBelow) {
  ForClipRows(bitmap, [&](TColor32* p, int n, int) {
    for (int x = 0; x < n; ++x) {
      const TColor32 c = Intensity(p[x]) > level ? colourAbove : colourBelow;
      p[x] = keepAlpha ? ((p[x] & 0xFF000000u) | (c & 0x00FFFFFFu)) : c;
    }
  });
}

// ---------------------------------------------------------------- geometry

namespace {

void FlipRows(TBitmap32& bitmap, const TRect& r, bool horizontal, bool vertical) {
  const int H = bitmap.Height(), n = r.Width();
  if (!vertical) {
    // Each row mirrors within itself: a copy of one row at a time suffices.
    ForEachRowBand(r.Top, r.Bottom, n, [&](int lo, int hi) {
      std::vector<TColor32> row(static_cast<size_t>(n));
      for (int y = lo; y < hi; ++y) {
        TColor32* d = bitmap.ScanLine(y) + r.Left;
        std::copy_n(d, n, row.data());
        for (int k = 0; k < n; ++k) d[k] = row[size_t(n - 1 - k)];
      }
    });
    return;
  }
  // The rows read are H - Bottom .. H - 1 - Top, over the clip columns.
  const int srcTop = H - r.Bottom;
  // Not zeroed: every element is written by the copy below.
  std::unique_ptr<TColor32[]> copy(new TColor32[size_t(r.Height()) * size_t(n)]);
  ForEachRowBand(0, r.Height(), n, [&](int lo, int hi) {
    for (int k = lo; k < hi; ++k) std::copy_n(bitmap.ScanLine(srcTop + k) + r.Left, n, copy.get() + size_t(k) * n);
  });
  ForEachRowBand(r.Top, r.Bottom, n, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      const TColor32* s = copy.get() + size_t(H - 1 - y - srcTop) * n;
      TColor32* d = bitmap.ScanLine(y) + r.Left;
      if (horizontal)
        for (int k = 0; k < n; ++k) d[k] = s[n - 1 - k];
      else
        std::copy_n(s, n, d);
    }
  });
}

}  // namespace

void Flip32(TBitmap32& bitmap, bool horizontal, bool vertical) {
  if (!horizontal && !vertical) return;
  const TRect r = bitmap.ClipRect();
  if (r.IsEmpty()) return;
  try {
    FlipRows(bitmap, r, horizontal, vertical);
  } catch (const std::exception&) {
    // The filter gives up on a failed copy; the bitmap stays as far as it got.
  }
}

void CropToFraction32(TBitmap32& target, const TBitmap32& source, const TFloatRect& fractions) {
  const TFloatRect scaled = ScaleFloatRect(fractions, float(source.Width()), float(source.Height()));
  const TRect want{RoundHalfEven(scaled.Left), RoundHalfEven(scaled.Top), RoundHalfEven(scaled.Right),
                   RoundHalfEven(scaled.Bottom)};
  const TRect r = IntersectRect(want, source.BoundsRect());
  if (&target == &source) {
    const TBitmap32 copy = source;
    CropToFraction32(target, copy, fractions);
    return;
  }
  target.SetSize(r.Width(), r.Height());
  if (r.IsEmpty()) return;
  target.Draw(0, 0, r, source);
}

// ---------------------------------------------------------------- light

void Lighten32(TBitmap32& bitmap, int amount) {
  ApplyRgbTable(bitmap, LightenTable(ClampInt(0, amount, 255)));
}

void Darken32(TBitmap32& bitmap, int amount) {
  ApplyRgbTable(bitmap, DarkenTable(ClampInt(0, amount, 255)));
}

void RotateChannels32(TBitmap32& bitmap, bool forward) {
  ForClipRows(bitmap, [&](TColor32* p, int n, int) {
    for (int x = 0; x < n; ++x) {
      const TColor32 c = p[x];
      const TColor32 r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      p[x] = forward ? ((c & 0xFF000000u) | (b << 16) | (r << 8) | g) : ((c & 0xFF000000u) | (g << 16) | (b << 8) | r);
    }
  });
}

// ---------------------------------------------------------------- HSL

namespace {

inline TColor32 HslPixel(TColor32 c, int hue, int f, const std::array<uint8_t, 256>& t) {
  const int R = int((c >> 16) & 0xFF), G = int((c >> 8) & 0xFF), B = int(c & 0xFF);
  int mn = R, mx = G, base = 120, num = (B - R) * 60;
  if (R > G) {
    mn = G;
    mx = R;
    base = 0;
    num = (G - B) * 60;
  }
  if (B > mx) {
    mx = B;
    base = 240;
    num = (R - G) * 60;
  } else if (B < mn) {
    mn = B;
  }
  const int sum = mx + mn, delta = mx - mn;
  int L = sum >> 1, S, H;
  if (mx == mn) {
    H = hue;
    S = 0;
  } else {
    S = L < 128 ? (delta * 255) / sum : (delta * 255) / (512 - sum);
    H = num / delta + hue + base;
    S = S + ((S * f) >> 8);
  }
  L = ClampInt(0, L, 255);
  S = ClampInt(0, S, 255);
  if (H > 359)
    H -= 360;
  else if (H < 0)
    H += 360;
  int r, g, b;
  if (S == 0) {
    r = g = b = t[size_t(L)];
  } else {
    const int P = L < 128 ? (S + 255) * L : (L + S) * 255 - L * S;
    const int Q = 511 * L - P;
    constexpr int D = 15300;
    if (H < 60) {
      r = P / 255;
      g = (Q * 60 + (P - Q) * H) / D;
      b = Q / 255;
    } else if (H < 120) {
      r = ((P - Q) * (120 - H) + Q * 60) / D;
      g = P >> 8;
      b = Q >> 8;
    } else if (H < 180) {
      r = Q >> 8;
      g = P >> 8;
      b = ((P - Q) * (H - 120) + Q * 60) / D;
    } else if (H < 240) {
      r = Q >> 8;
      g = ((P - Q) * (240 - H) + Q * 60) / D;
      b = P >> 8;
    } else if (H < 300) {
      r = ((P - Q) * (H - 240) + Q * 60) / D;
      g = Q >> 8;
      b = P >> 8;
    } else {
      r = P >> 8;
      g = Q >> 8;
      b = ((P - Q) * (360 - H) + Q * 60) / D;
    }
    r = t[size_t(ClampInt(0, r, 255))];
    g = t[size_t(ClampInt(0, g, 255))];
    b = t[size_t(ClampInt(0, b, 255))];
  }
  return Rgb(r, g, b, c);
}

}  // namespace

void AdjustHSL32(TBitmap32& bitmap, int hue, int saturation, int lightness) {
  hue = ClampInt(-180, hue, 180);
  saturation = ClampInt(-255, saturation, 255);
  lightness = ClampInt(-255, lightness, 255);
  const int f = saturation > 0 ? RoundHalfEven(std::pow(saturation / 25.5, 1.7) * 14.5) : saturation;
  std::array<uint8_t, 256> t;
  for (int i = 0; i < 256; ++i) {
    const int v = lightness < 0 ? i - ((-lightness * i) >> 8) : i + (((255 - i) * lightness) >> 8);
    t[size_t(i)] = uint8_t(ClampInt(0, v, 255));
  }
  ForClipRows(bitmap, [&](TColor32* p, int n, int) {
    for (int x = 0; x < n; ++x) p[x] = HslPixel(p[x], hue, f, t);
  });
}

// ---------------------------------------------------------------- pixelize

void Pixelize32(TBitmap32& bitmap, int cellWidth, int cellHeight) {
  if (cellWidth < 1 || cellHeight < 1) return;
  const TRect r = bitmap.ClipRect();
  const int W = r.Width() - 1;  // the last column is never read or written
  const int lastRow = r.Bottom - 1;
  if (W <= 0 || r.Top >= lastRow) return;
  const int full = W / cellWidth, rest = W % cellWidth;
  const int cells = full + 1;
  const int bands = int((int64_t(lastRow - r.Top) + cellHeight - 1) / cellHeight);
  ForEachRowBand(0, bands, int64_t(W) * cellHeight, [&](int lo, int hi) {
    std::vector<int64_t> sums(static_cast<size_t>(cells) * 4);
    std::vector<TColor32> mean(static_cast<size_t>(cells));
    for (int band = lo; band < hi; ++band) {
      const int y0 = r.Top + int(int64_t(band) * cellHeight);
      const int y1 = int(std::min<int64_t>(int64_t(y0) + cellHeight, lastRow));
      std::fill(sums.begin(), sums.end(), 0);
      for (int y = y0; y < y1; ++y) {
        const TColor32* p = bitmap.ScanLine(y) + r.Left;
        for (int k = 0; k < W; ++k) {
          int64_t* s = &sums[size_t(k / cellWidth) * 4];
          const TColor32 c = p[k];
          s[0] += (c >> 16) & 0xFF;
          s[1] += (c >> 8) & 0xFF;
          s[2] += c & 0xFF;
          s[3] += c >> 24;
        }
      }
      const int64_t n = y1 - y0;
      std::fill(mean.begin(), mean.end(), 0);
      for (int i = 0; i < cells; ++i) {
        const int64_t div = n * (i < full ? cellWidth : rest);
        if (div <= 0) continue;
        const int64_t* s = &sums[size_t(i) * 4];
        auto cl = [](int64_t v) { return TColor32(v < 0 ? 0 : (v > 255 ? 255 : v)); };
        mean[size_t(i)] = (cl(s[3] / div) << 24) | (cl(s[0] / div) << 16) | (cl(s[1] / div) << 8) | cl(s[2] / div);
      }
      for (int y = y0; y < y1; ++y) {
        TColor32* p = bitmap.ScanLine(y) + r.Left;
        for (int k = 0; k < W; ++k) p[k] = mean[size_t(k / cellWidth)];
      }
    }
  });
}

// ---------------------------------------------------------------- jitter

void Jitter32(TBitmap32& target, const TBitmap32& source, int radius) {
  const TRect area = IntersectRect(target.ClipRect(), source.ClipRect());
  if (area.IsEmpty()) return;
  // 2 * radius must stay an integer; no image is that large anyway.
  radius = ClampInt(-(1 << 29), radius, 1 << 29);
  const int span = 2 * radius;
  const int n = area.Width();
  // The offsets do not depend on the pixels: a row's draws are taken first
  // (x before y, pixel by pixel, as always), then the moves run in pixel
  // order with the reads fetched ahead.
  std::vector<int64_t> from(static_cast<size_t>(n));  // source index from the area's first row, -1: keep
  const int64_t stride = source.Width();
  for (int y = area.Top; y < area.Bottom; ++y) {
    {
      TRandomSession rnd;  // one lock per row
      for (int i = 0; i < n; ++i) {
        const int x = area.Left + i;
        const int64_t dx = int64_t(rnd.Int(span)) + x - radius;
        const int64_t dy = int64_t(rnd.Int(span)) + y - radius;
        from[size_t(i)] = (dx >= area.Left && dx < area.Right && dy >= area.Top && dy < area.Bottom)
                              ? (dy - area.Top) * stride + dx
                              : -1;
      }
    }
    const TColor32* src = source.ScanLine(area.Top);  // indices are relative to the area's first row
    TColor32* d = target.ScanLine(y) + area.Left;
    constexpr int kAhead = 16;
    for (int i = 0; i < n; ++i) {
      if (i + kAhead < n && from[size_t(i + kAhead)] >= 0) __builtin_prefetch(src + from[size_t(i + kAhead)]);
      const int64_t f = from[size_t(i)];
      if (f >= 0) d[i] = src[f];
    }
  }
}

// ---------------------------------------------------------------- emboss

namespace {

struct EmbossLight {
  float Lx, Ly, Lz, Nz, Nz2, NzLz, background;
};

inline int HeightOf(TColor32 c) { return int(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) >> 2; }

// One output row from the heights of the rows above, at and below it.
void EmbossRow(const EmbossLight& L, const int16_t* above, const int16_t* mid, const int16_t* below, TColor32* out,
               int n) {
  const int background = RoundHalfEven(double(L.background));
  for (int i = 1; i < n - 1; ++i) {
    const int Nx = above[i - 1] + mid[i - 1] + below[i - 1] - above[i + 1] - mid[i + 1] - below[i + 1];
    const int Ny = below[i - 1] + below[i] + below[i + 1] - above[i - 1] - above[i] - above[i + 1];
    int shade;
    if (Nx == 0 && Ny == 0) {
      shade = background;
    } else {
      const double ndotl = double(Nx) * double(L.Lx) + double(Ny) * double(L.Ly) + double(L.NzLz);
      const int NdotL = RoundHalfEven(ndotl);
      if (NdotL < 0)
        shade = 0;
      else
        shade = RoundHalfEven(double(NdotL) / std::sqrt(double(Nx) * Nx + double(Ny) * Ny + double(L.Nz2)));
    }
    shade = ClampInt(0, shade, 255);
    out[i] = Rgb(shade, shade, shade, out[i]);
  }
  for (int i : {0, n - 1}) {
    const int g = Intensity(out[i]);
    out[i] = Rgb(g, g, g, out[i]);
  }
}

}  // namespace

void Emboss32(TBitmap32& bitmap, int depth, double azimuth, double elevation) {
  const TRect r = bitmap.ClipRect();
  // A depth of 0 divides by zero in the set-up: the filter gives up before
  // touching a pixel.
  if (r.Width() <= 2 || r.Height() <= 2 || depth == 0) return;
  const double az = azimuth * std::numbers::pi / 180.0, el = elevation * std::numbers::pi / 180.0;
  EmbossLight L;
  L.Lx = float(std::cos(az) * std::cos(el) * 255.9);
  L.Ly = float(std::sin(az) * std::cos(el) * 255.9);
  L.Lz = float(std::sin(el) * 255.9);
  L.Nz = float(1530.0 / depth);
  L.Nz2 = L.Nz * L.Nz;
  L.NzLz = L.Nz * L.Lz;
  L.background = L.Lz;
  const int n = r.Width();
  try {
    // The copy the relief reads is kept as heights, (R + G + B) >> 2, of the
    // clip columns.
    std::unique_ptr<int16_t[]> heights(new int16_t[size_t(r.Height()) * size_t(n)]);  // all written below
    auto row = [&](int y) { return heights.get() + size_t(y - r.Top) * size_t(n); };
    ForEachRowBand(r.Top, r.Bottom, n, [&](int lo, int hi) {
      for (int y = lo; y < hi; ++y) {
        const TColor32* p = bitmap.ScanLine(y) + r.Left;
        int16_t* h = row(y);
        for (int i = 0; i < n; ++i) h[i] = int16_t(HeightOf(p[i]));
      }
    });
    auto out = [&](int y) { return bitmap.ScanLine(y) + r.Left; };
    const int top = r.Top, bottom = r.Bottom;
    // The first row is computed with the copy's top row replaced by the
    // second, the last with its bottom row replaced by the one above; the
    // rows between then see both replacements.
    std::copy_n(row(top + 1), n, row(top));
    EmbossRow(L, row(top), row(top + 1), row(top + 2), out(top), n);
    std::copy_n(row(bottom - 2), n, row(bottom - 1));
    EmbossRow(L, row(bottom - 3), row(bottom - 2), row(bottom - 1), out(bottom - 1), n);
    ForEachRowBand(top, bottom - 2, n, [&](int lo, int hi) {
      for (int b = lo; b < hi; ++b) EmbossRow(L, row(b), row(b + 1), row(b + 2), out(b + 1), n);
    });
  } catch (const std::exception&) {
    // The filter gives up; the bitmap stays as far as it got.
  }
}

// ---------------------------------------------------------------- auto levels

void AutoLevels32(TBitmap32& bitmap, float clipPercent) {
  const TRect r = bitmap.ClipRect();
  if (r.IsEmpty()) return;
  clipPercent = ClampFloat(0.1f, clipPercent, 99.99f);
  const int64_t N = int64_t(r.Width()) * r.Height();
  const long double mv = static_cast<long double>(N) * clipPercent / 200.0L + 0.5L;
  const int64_t m = RoundHalfEven64(double(mv));
  // Histograms per band of rows, added up afterwards.
  const int bands = RowBandCount(r.Height(), r.Width());
  std::vector<std::array<int64_t, 768>> parts(static_cast<size_t>(bands));
  ForEachCountedRowBand(r.Top, r.Bottom, bands, [&](int band, int y0, int y1) {
    auto& h = parts[size_t(band)];
    h.fill(0);
    for (int y = y0; y < y1; ++y) {
      const TColor32* p = bitmap.ScanLine(y) + r.Left;
      for (int x = 0; x < r.Width(); ++x) {
        ++h[(p[x] >> 16) & 0xFF];
        ++h[256 + ((p[x] >> 8) & 0xFF)];
        ++h[512 + (p[x] & 0xFF)];
      }
    }
  });
  std::array<int64_t, 768> hist{};
  for (const auto& h : parts)
    for (size_t i = 0; i < 768; ++i) hist[i] += h[i];
  std::array<std::array<uint8_t, 256>, 3> table;
  for (int ch = 0; ch < 3; ++ch) {
    const int64_t* hc = hist.data() + 256 * ch;
    int low = 0, high = 255;
    int64_t lowSum = 0, highSum = 0;
    for (int i = 0; i < 256; ++i) {
      const int j = 255 - i;
      if (m >= lowSum) {
        lowSum += hc[i];
        ++low;
      }
      if (m >= highSum) {
        highSum += hc[j];
        --high;
      }
    }
    ++high;
    --low;
    if (low >= high) return;
    for (int i = 0; i < 256; ++i)
      table[size_t(ch)][size_t(i)] = uint8_t(ClampInt(0, ((i - low) * 255) / (high - low), 255));
  }
  ForClipRows(bitmap, [&](TColor32* p, int n, int) {
    for (int x = 0; x < n; ++x) {
      const TColor32 c = p[x];
      // BlendPixel32 with an opaque colour and bias 0 replaces the pixel.
      p[x] = 0xFF000000u | (TColor32(table[0][(c >> 16) & 0xFF]) << 16) |
             (TColor32(table[1][(c >> 8) & 0xFF]) << 8) | TColor32(table[2][c & 0xFF]);
    }
  });
}

}  // namespace vx
