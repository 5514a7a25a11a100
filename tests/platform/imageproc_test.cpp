// The picture processing operations against plain references written from
// their formulas.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>

#include "platform/ImageProc.h"
#include "platform/ThreadPool.h"

namespace vx {
namespace {

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on each
// run. Alpha is drawn after the colours, so asking for it doesn't change them.
TIEBitmap NoisePicture(int w, int h, TIEPixelFormat f, uint32_t seed, bool alpha = false) {
  TIEBitmap b(w, h, f);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (size_t i = 0; i < b.RowBytes(); ++i) b.ScanLine(y)[i] = uint8_t(rng());
  if (alpha) {
    b.EnsureAlpha();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.AlphaLine(y)[x] = uint8_t(rng());
  }
  return b;
}

// Sizes and the presence of alpha are compared before any row is read. The pixel format is not
// compared: both pictures must share it, since rows are compared over the row length of the first.
bool SamePixels(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.HasAlphaChannel() != b.HasAlphaChannel()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowBytes()) != 0) return false;
    if (a.HasAlphaChannel() && std::memcmp(a.AlphaLine(y), b.AlphaLine(y), size_t(a.Width())) != 0) return false;
  }
  return true;
}

// ---- Reference blur, literally: L and R edge sums, the rounding half, >> 16.

void RefLine(std::vector<int>& v, const TGaussKernel& k) {
  const int n = int(v.size());
  std::vector<int> out(v.size());
  for (int x = 0; x < n; ++x) {
    int64_t L = 0, R = 0, acc = 0;
    for (int i = -k.R; i <= k.R; ++i) {
      if (x + i < 0)
        L += k.At(i);
      else if (x + i > n - 1)
        R += k.At(i);
      else
        acc += int64_t(k.At(i)) * v[size_t(x + i)];
    }
    acc += L * v.front() + 32768 + R * v.back();
    out[size_t(x)] = int(uint32_t(acc) >> 16);
  }
  // Stored only when the whole line is done, because each output needs its unblurred neighbours.
  v = out;
}

// Blurs the rectangle (x1..x2, y1..y2) of a plane of `ch` interleaved
// channels.
void RefBlur(uint8_t* data, size_t stride, int ch, int x1, int y1, int x2, int y2, double sigma) {
  // Rows first, then columns over the row results. Each pass rounds to whole bytes, so swapping
  // them could change the output. Both corners belong to the rectangle, and its edges serve as the
  // line ends: pixels outside are neither read nor written.
  TGaussKernel k = MakeGaussKernel(sigma);
  for (int y = y1; y <= y2; ++y)
    for (int c = 0; c < ch; ++c) {
      std::vector<int> v;
      for (int x = x1; x <= x2; ++x) v.push_back(data[size_t(y) * stride + size_t(x * ch + c)]);
      RefLine(v, k);
      for (int x = x1; x <= x2; ++x) data[size_t(y) * stride + size_t(x * ch + c)] = uint8_t(v[size_t(x - x1)]);
    }
  for (int x = x1; x <= x2; ++x)
    for (int c = 0; c < ch; ++c) {
      std::vector<int> v;
      for (int y = y1; y <= y2; ++y) v.push_back(data[size_t(y) * stride + size_t(x * ch + c)]);
      RefLine(v, k);
      for (int y = y1; y <= y2; ++y) data[size_t(y) * stride + size_t(x * ch + c)] = uint8_t(v[size_t(y - y1)]);
    }
}

TEST(GaussKernel, TrimmingAndSymmetry) {
  // A sigma this small has nothing but its centre tap left after rounding. The radius still stays
  // at 1, and 65536 stands for a weight of 1, so the kernel copies its input.
  TGaussKernel tiny = MakeGaussKernel(0.1);
  EXPECT_EQ(tiny.R, 1);
  EXPECT_EQ(tiny.At(0), 65536);
  EXPECT_EQ(tiny.At(1), 0);
  EXPECT_EQ(tiny.At(-1), 0);
  // Invalid sigmas give that same copying kernel instead of an error, NaN included, which fails
  // ordinary range comparisons.
  for (double bad : {0.0, -2.0, std::nan("")}) {
    TGaussKernel id = MakeGaussKernel(bad);
    EXPECT_EQ(id.R, 1);
    EXPECT_EQ(id.At(0), 65536);
  }
  // sigma 30 still has non-zero taps at 100: nothing is trimmed.
  EXPECT_EQ(MakeGaussKernel(30).R, 100);
  for (double s : {0.7, 1.0, 2.5, 8.0, 30.0, 500.0}) {
    TGaussKernel k = MakeGaussKernel(s);
    int64_t sum = 0;
    for (int i = -k.R; i <= k.R; ++i) {
      EXPECT_EQ(k.At(i), k.At(-i));
      sum += k.At(i);
    }
    // At R = 100 there are 201 taps. Rounding each one is off by at most 0.5, together 100.5,
    // which the tolerance of 101 covers.
    EXPECT_NEAR(double(sum), 65536.0, 101.0) << s;
    // Zero taps are trimmed from the ends, so the outermost one must count, except at the minimum
    // radius of 1.
    EXPECT_TRUE(k.At(k.R) != 0 || k.R == 1) << s;
  }
  // sigma 2: exp(-(i/2)^2/2) reaches 0 after rounding near i = 12.
  TGaussKernel two = MakeGaussKernel(2.0);
  EXPECT_GT(two.At(two.R), 0);
  EXPECT_LT(two.R, 20);
}

TEST(Blur, MatchesTheLineFormulaOnEveryShape) {
  // The shapes include lines of a single pixel and lines much shorter than the kernel. In the 300
  // x 7 picture with sigma 30 the radius is 100, so a column's kernel overhangs both ends at once
  // and L and R both contribute.
  struct Case {
    int w, h;
    TIEPixelFormat f;
    double sigma;
  } cases[] = {{37, 23, TIEPixelFormat::ie24RGB, 1.3},  {37, 23, TIEPixelFormat::ie8g, 4.0},
               {1, 9, TIEPixelFormat::ie24RGB, 2.0},    {9, 1, TIEPixelFormat::ie8g, 2.0},
               {300, 7, TIEPixelFormat::ie24RGB, 30.0}, {5, 260, TIEPixelFormat::ie8g, 30.0},
               {12, 12, TIEPixelFormat::ie24RGB, 0.1},  {90, 70, TIEPixelFormat::ie24RGB, 0.6}};
  for (const Case& c : cases) {
    // The alpha is noise too, and RefBlur is given just the colour plane, so the comparison also
    // shows that Blur leaves alpha alone.
    TIEBitmap pic = NoisePicture(c.w, c.h, c.f, uint32_t(c.w * 31 + c.h), true);
    TIEBitmap want = pic;
    RefBlur(want.ScanLine(0), want.RowBytes(), want.BytesPerPixel(), 0, 0, c.w - 1, c.h - 1, c.sigma);
    TImageEnProc proc(&pic);
    proc.Blur(c.sigma);
    EXPECT_TRUE(SamePixels(pic, want)) << c.w << "x" << c.h << " sigma " << c.sigma;
  }
}

TEST(Blur, UniformStaysUniformAndSmallOrInvalidRadiusChangesNothing) {
  for (uint8_t v : {0, 1, 127, 254, 255}) {
    TIEBitmap pic(40, 30);
    std::memset(pic.ScanLine(0), v, pic.RowBytes() * 30);
    // Works although the taps may not add up to exactly 65536. With the sum off by 101, the limit
    // in the kernel test, 255 * 101 = 25755 is still below the rounding half of 32768, so the
    // value doesn't change.
    TImageEnProc(&pic).Blur(7.5);
    for (int y = 0; y < 30; ++y)
      for (size_t i = 0; i < pic.RowBytes(); ++i) ASSERT_EQ(pic.ScanLine(y)[i], v);
  }
  TIEBitmap pic = NoisePicture(20, 20, TIEPixelFormat::ie24RGB, 5, true), orig = pic;
  TImageEnProc proc(&pic);
  // 0.1 is a valid radius, but its kernel copies the input, so it joins the invalid ones here.
  for (double r : {0.0, -3.0, 0.1, std::nan("")}) {
    proc.Blur(r);
    EXPECT_TRUE(SamePixels(pic, orig)) << r;
  }
  TImageEnProc none;
  none.Blur(3);  // no picture: nothing
}

TEST(Blur, RegionFormClampsTheRectangleAndUsesItsEdgesAsLineEnds) {
  struct Case {
    // Corners are inclusive. The last case lies entirely to the right of the 30-wide picture and
    // is clamped to column 29 rather than skipped, so that column is blurred from row 2 to 5.
    int x1, y1, x2, y2;     // as passed
    int cx1, cy1, cx2, cy2;  // after clamping
  } cases[] = {{5, 4, 20, 15, 5, 4, 20, 15}, {-7, -3, 8, 100, 0, 0, 8, 24}, {10, 10, 10, 10, 10, 10, 10, 10},
               {30, 2, 99, 5, 29, 2, 29, 5}};
  for (const Case& c : cases) {
    TIEBitmap pic = NoisePicture(30, 25, TIEPixelFormat::ie8g, 9);
    TIEBitmap want = pic;
    RefBlur(want.ScanLine(0), want.RowBytes(), 1, c.cx1, c.cy1, c.cx2, c.cy2, 2.2);
    TImageEnProc(&pic).BlurRect8(c.x1, c.y1, c.x2, c.y2, 2.2);
    EXPECT_TRUE(SamePixels(pic, want)) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
  }
  // Only 8-bit pictures take the region form.
  TIEBitmap rgb = NoisePicture(10, 10, TIEPixelFormat::ie24RGB, 1), orig = rgb;
  TImageEnProc(&rgb).BlurRect8(0, 0, 9, 9, 2);
  EXPECT_TRUE(SamePixels(rgb, orig));
}

TEST(Blur, ParallelEqualsSerial) {
  // Both copies are made before either is blurred, so a difference can come only from how the work
  // is split, such as a column pass starting before its rows are finished.
  TIEBitmap a = NoisePicture(613, 411, TIEPixelFormat::ie24RGB, 21), b = a;
  SetThreadPoolSerial(true);
  TImageEnProc(&a).Blur(12.0);
  SetThreadPoolSerial(false);
  TImageEnProc(&b).Blur(12.0);
  EXPECT_TRUE(SamePixels(a, b));
}

// ---- Soft shadow ------------------------------------------------------------------

// An opaque 6 x 4 block with a half-transparent rim on a transparent
// picture, colours all 200.
TIEBitmap Shape(int w, int h) {
  TIEBitmap b(w, h);
  std::memset(b.ScanLine(0), 200, b.RowBytes() * size_t(h));
  b.EnsureAlpha();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The block sits away from the borders to leave room for blur and offsets; the picture must
      // be at least 15 x 13 to hold it with its rim. The three alpha levels lead to the different
      // branches of the shadow formula.
      bool core = x >= 8 && x < 14 && y >= 8 && y < 12;
      bool rim = x >= 7 && x < 15 && y >= 7 && y < 13;
      b.AlphaLine(y)[x] = core ? 255 : (rim ? 100 : 0);
    }
  return b;
}

// Truncates, but first adds a hair so that a whole result that floating point puts just below
// itself isn't lost: 0.29 * 100 comes out as 28.999999999999996 and must count as 29. Meant for
// values that are not negative.
int Trunc9(double v) { return int(std::trunc(v + 1e-9)); }

TEST(SoftShadow, EveryPixelFollowsTheFormula) {
  struct Case {
    int ox, oy, intensity;
  } cases[] = {{0, 0, 100}, {0, 0, 0}, {3, -2, 50}, {-4, 5, 73}, {2, 2, 150}, {1, 0, -20}};
  const uint32_t colour = 0x00336699;  // Windows colour: red 0x99, green 0x66, blue 0x33
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ox << "," << c.oy << " I=" << c.intensity);
    TIEBitmap pic = Shape(24, 20), before = pic;
    TImageEnProc(&pic).AddSoftShadow(c.ox, c.oy, c.intensity, colour, false, 2.0);
    // S: the blurred alpha moved by the offset, 0 where it moved away from.
    std::vector<uint8_t> blurred(24 * 20);
    for (int y = 0; y < 20; ++y) std::memcpy(&blurred[size_t(y) * 24], before.AlphaLine(y), 24);
    // Uses the library's own plane blur; the Blur tests above compare the picture blur with the
    // reference formula.
    BlurPlane8(blurred.data(), 24, 20, 24, 2.0);
    // Intensities outside 0 to 100 are clamped, so the cases 150 and -20 act as 100 and 0.
    const int I = std::clamp(c.intensity, 0, 100);
    // The divisor of the shadow's alpha runs from 3 at intensity 0 to 1 at 100. Intensity 0
    // therefore still leaves a third of the shadow; at 50 a blurred alpha of 100 becomes 50.
    const double d = 3.0 - 2.0 * I / 100.0;
    const int sh[3] = {0x33, 0x66, 0x99};  // B, G, R bytes
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 24; ++x) {
        // Looks back by the offset, so a positive offset moves the shadow right and down. With (3,
        // -2), pixel (0, 0) would read (-3, 2), which is outside and gives 0.
        int sx = x - c.ox, sy = y - c.oy;
        int S = (sx >= 0 && sy >= 0 && sx < 24 && sy < 20) ? blurred[size_t(sy) * 24 + size_t(sx)] : 0;
        int A0 = before.AlphaLine(y)[x];
        const uint8_t* p = pic.ScanLine(y) + 3 * x;
        const uint8_t* q = before.ScanLine(y) + 3 * x;
        int alpha = pic.AlphaLine(y)[x];
        // A fully transparent pixel takes the shadow colour outright, with no mixing in of its
        // hidden colour, and the strength goes into its alpha.
        if (A0 == 0 && S != 0) {
          for (int k = 0; k < 3; ++k) ASSERT_EQ(p[k], sh[k]) << x << "," << y;
          ASSERT_EQ(alpha, d == 1.0 ? S : Trunc9(S / d)) << x << "," << y;
        } else if (A0 == 255) {
          ASSERT_EQ(alpha, 255);
          for (int k = 0; k < 3; ++k) ASSERT_EQ(p[k], q[k]);
        } else if (A0 > 0) {
          // Half-transparent pixels lie over the shadow, and the intensity plays no part here.
          // With A0 = 100, S = 51 and colour 200, the blue shadow byte 51 gives c1 = 51 * 0.2 +
          // 200 * 0.8 = 170, then 0.392 * 200 + 0.608 * 170 = 181 after truncation, and the alpha
          // becomes 100 + 0.2 * 155 = 131.
          double e = S / 255.0, l = A0 / 255.0;
          for (int k = 0; k < 3; ++k) {
            int c1 = Trunc9(sh[k] * e + (1 - e) * q[k]);
            ASSERT_EQ(p[k], Trunc9(l * q[k] + (1 - l) * c1)) << x << "," << y << " ch " << k;
          }
          ASSERT_EQ(alpha, Trunc9((l + e * (1 - l)) * 255)) << x << "," << y;
        } else {
          ASSERT_EQ(alpha, 0);
          for (int k = 0; k < 3; ++k) ASSERT_EQ(p[k], q[k]);
        }
      }
  }
}

TEST(SoftShadow, AdaptSizeGrowsCentredWithTheOddPixelRightAndBottom) {
  struct Case {
    int ox, oy;
    double radius;
    int g;
  } cases[] = {{3, -1, 1.5, 13}, {0, 0, 0.1, 1}, {-2, 4, 0.0, 8}, {3, 0, -0.2, 5}, {0, 0, 2.0, 10}};
  for (const Case& c : cases) {
    // The growth is one number for width and height alike. With no radius, the offset (-2, 4)
    // gives 8, twice its larger part.
    EXPECT_EQ(ShadowGrowth(c.ox, c.oy, c.radius), c.g);
    TIEBitmap pic = NoisePicture(10, 8, TIEPixelFormat::ie24RGB, 3, true), before = pic;
    // Made opaque because the shadow leaves opaque pixels untouched, so the old content can be
    // looked for unchanged at its new place.
    for (int y = 0; y < 8; ++y) std::memset(before.AlphaLine(y), 255, 10);  // opaque content
    pic = before;
    TImageEnProc(&pic).AddSoftShadow(c.ox, c.oy, 100, 0, true, c.radius);
    ASSERT_EQ(pic.Width(), 10 + c.g);
    ASSERT_EQ(pic.Height(), 8 + c.g);
    // Rounds down: a growth of 13 puts 6 pixels left and above, 7 right and below.
    const int half = c.g / 2;
    for (int y = 0; y < 8; ++y) {
      EXPECT_EQ(0, std::memcmp(pic.ScanLine(y + half) + 3 * half, before.ScanLine(y), 30)) << "row " << y;
      for (int x = 0; x < 10; ++x) EXPECT_EQ(pic.AlphaLine(y + half)[x + half], 255);
    }
    // Without a positive radius no shadow is drawn, even when the offset is not zero.
    if (c.radius <= 0) {
      // Growth only: every new pixel is transparent black.
      for (int y = 0; y < pic.Height(); ++y)
        for (int x = 0; x < pic.Width(); ++x) {
          bool old = x >= half && x < half + 10 && y >= half && y < half + 8;
          if (old) continue;
          ASSERT_EQ(pic.AlphaLine(y)[x], 0);
          for (int k = 0; k < 3; ++k) ASSERT_EQ(pic.ScanLine(y)[3 * x + k], 0);
        }
    }
  }
}

TEST(SoftShadow, NoRadiusAndNoGrowthChangesNothing) {
  // Run without alpha as well, because the call must not add an alpha channel when it has nothing
  // to draw; SamePixels would report one.
  for (bool alpha : {false, true}) {
    TIEBitmap pic = NoisePicture(9, 7, TIEPixelFormat::ie24RGB, 2, alpha), orig = pic;
    TImageEnProc(&pic).AddSoftShadow(3, 3, 50, 0x00FFFFFF, false, 0.0);
    EXPECT_TRUE(SamePixels(pic, orig)) << alpha;
  }
}

TEST(SoftShadow, HostileArgumentsDoNothing) {
  TIEBitmap pic = Shape(24, 20), orig = pic;
  TImageEnProc proc(&pic);
  proc.AddSoftShadow(INT_MIN, 0, 100, 0, true, 2.0);
  proc.AddSoftShadow(0, 0, 100, 0, true, 1e12);
  proc.AddInnerShadow(INT_MAX, INT_MIN, 0, 2.0);
  proc.AddInnerShadow(0, 0, 0, std::nan(""));
  EXPECT_TRUE(SamePixels(pic, orig));
  // -1 reports an offset that can't be handled: the magnitude of INT_MIN doesn't fit in an int.
  EXPECT_EQ(ShadowGrowth(INT_MIN, 0, 1), -1);
  TIEBitmap grey(5, 5, TIEPixelFormat::ie8g), g0 = grey;
  // Growth is requested here, so the check also shows that the grey picture keeps its size.
  TImageEnProc(&grey).AddSoftShadow(1, 1, 100, 0, true, 2);
  EXPECT_TRUE(SamePixels(grey, g0));
}

// ---- Inner shadow ------------------------------------------------------------------

TEST(InnerShadow, ChannelsMoveTowardTheShadowByTheBlurredAlpha) {
  struct Case {
    int ox, oy;
    double radius;
  } cases[] = {{0, 0, 2.0}, {2, -3, 1.5}, {0, 0, 0.0}, {-1, 1, 4.0}};
  const uint32_t colour = 0x00102030;  // red 0x30, green 0x20, blue 0x10
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ox << "," << c.oy << " r=" << c.radius);
    TIEBitmap pic = NoisePicture(24, 20, TIEPixelFormat::ie24RGB, 8), before;
    TIEBitmap shape = Shape(24, 20);
    pic.EnsureAlpha();
    // Only the alpha comes from the shape; the colours stay noise, so the channels are tested over
    // many values. The copy for comparison is taken after this step.
    for (int y = 0; y < 20; ++y) std::memcpy(pic.AlphaLine(y), shape.AlphaLine(y), 24);
    before = pic;
    TImageEnProc(&pic).AddInnerShadow(c.ox, c.oy, colour, c.radius);
    // The alpha is blurred on a plane enlarged by the growth, with the picture at g / 2, so that
    // the blur and the offset can run past the picture's edges instead of being cut there.
    const int g = int(ShadowGrowth(c.ox, c.oy, c.radius)), pw = 24 + g, ph = 20 + g;
    std::vector<uint8_t> plane(size_t(pw * ph), 0), moved(plane.size(), 0);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 24; ++x) plane[size_t((y + g / 2) * pw + x + g / 2)] = before.AlphaLine(y)[x];
    BlurPlane8(plane.data(), pw, ph, size_t(pw), c.radius);
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) {
        int sx = x - c.ox, sy = y - c.oy;
        if (sx >= 0 && sy >= 0 && sx < pw && sy < ph) moved[size_t(y * pw + x)] = plane[size_t(sy * pw + sx)];
      }
    const int sh[3] = {0x10, 0x20, 0x30};
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 24; ++x) {
        // Low blurred alpha means close to an edge, and there the shadow is strongest. The step is
        // (255 - q) / 256 of the way to the shadow colour.
        int q = moved[size_t((y + g / 2) * pw + x + g / 2)];
        double e = (255 - q) * 1024.0;
        for (int k = 0; k < 3; ++k) {
          int cv = before.ScanLine(y)[3 * x + k];
          // Rounds toward minus infinity, which matters when the channel gets darker. With q =
          // 155, cv = 200 and a shadow byte of 16, the step is 100 / 256 * -184 = -71.875, taken
          // as -72, so the result is 128; truncation would give 129.
          ASSERT_EQ(pic.ScanLine(y)[3 * x + k], cv + int(std::floor(e * (sh[k] - cv) / 262144.0)))
              << x << "," << y << " ch " << k;
        }
        ASSERT_EQ(pic.AlphaLine(y)[x], before.AlphaLine(y)[x]);
      }
  }
}

// ---- Brightness, contrast, saturation -------------------------------------------------

// The pass literally: real-valued b and a, the tables, the clamps.
void RefBCS(TIEBitmap& pic, int B, int C, int S) {
  // At 100 the cosine below would be that of a right angle, practically 0, and the slope would
  // explode.
  if (C == 100) C = 99;
  double f = C > 0 ? 1.0 / std::cos(C * M_PI / 200.0) : std::cos(C * 0.015708);
  int Ct[256], T[256], s[256], G[766];
  // Contrast turns around 170, which maps to itself. C = 50 gives f = 1.414, so 100 becomes -70 *
  // 1.414 + 170 = 71. At C = -100 f is almost 0 and each entry is 170.
  for (int i = 0; i < 256; ++i) Ct[i] = std::clamp(int(std::nearbyint((i - 170) * f + 170)), 0, 255);
  int b = int(std::trunc((B / 100.0 + 1) * 256));
  // Brightness is applied first and contrast is looked up on its result. B = 50 gives b = 384, so
  // 100 becomes (38400 + 256 - 384) / 256 = 149 before the contrast table.
  for (int i = 0; i < 256; ++i) T[i] = Ct[std::clamp((b * i + 256 - b) / 256, 0, 255)];
  int a = int(std::trunc((S / 100.0 + 1) * 256));
  for (int v = 0; v < 256; ++v) s[v] = ((v + 1) * a) >> 8;
  // G holds the grey part that saturation leaves over. At S = 0, a is 256, s[v] is v + 1 and G is
  // -1, so their sum is exactly v and the neutral setting changes nothing. At S = -100, s is 0 and
  // the mean remains.
  for (int t = 0; t <= 765; ++t) G[t] = t / 3 - s[t / 3];
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x) {
      uint8_t* p = pic.ScanLine(y) + 3 * x;
      // Summed before the loop, which overwrites the bytes it depends on.
      int t = p[0] + p[1] + p[2];
      // Needs the clamp because strong saturation leaves the byte range. Pure red at S = 100 has
      // s[255] = 512 and G = 85 - 172 = -87, in total 425, taken as 255.
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(T[std::clamp(G[t] + s[p[k]], 0, 255)]);
    }
}

TEST(AdjustBCS, MatchesTheTablesOverTheWholeRange) {
  const TIEBitmap base = NoisePicture(64, 16, TIEPixelFormat::ie24RGB, 17, true);
  const int values[] = {-100, -99, -75, -50, -33, -1, 0, 1, 10, 25, 50, 67, 99, 100};
  for (int B : values)
    for (int C : values)
      for (int S : {-100, -40, 0, 33, 100}) {
        TIEBitmap pic = base, want = base;
        // The reference clamps no percentages, so the values here stay within -100 to 100; larger
        // ones are covered in the next test.
        RefBCS(want, B, C, S);
        TImageEnProc(&pic).AdjustBrightnessContrastSaturation(B, C, S);
        ASSERT_TRUE(SamePixels(pic, want)) << B << "," << C << "," << S;
      }
}

TEST(AdjustBCS, IdentityGreyAndOutOfRangeArguments) {
  TIEBitmap pic = NoisePicture(50, 20, TIEPixelFormat::ie24RGB, 4), orig = pic;
  TImageEnProc proc(&pic);
  proc.AdjustBrightnessContrastSaturation(0, 0, 0);
  EXPECT_TRUE(SamePixels(pic, orig));
  // Runs on the same picture, still unchanged after the neutral call. Removing saturation must
  // make the three channels equal.
  proc.AdjustBrightnessContrastSaturation(0, 0, -100);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 50; ++x) {
      const uint8_t* p = pic.ScanLine(y) + 3 * x;
      ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
    }
  // Percentages beyond +-100 count as +-100.
  TIEBitmap a = orig, b = orig;
  TImageEnProc(&a).AdjustBrightnessContrastSaturation(500, -300, 1000);
  TImageEnProc(&b).AdjustBrightnessContrastSaturation(100, -100, 100);
  EXPECT_TRUE(SamePixels(a, b));
  // Contrast 100 is taken as 99.
  TIEBitmap c100 = orig, c99 = orig;
  TImageEnProc(&c100).AdjustBrightnessContrastSaturation(0, 100, 0);
  TImageEnProc(&c99).AdjustBrightnessContrastSaturation(0, 99, 0);
  EXPECT_TRUE(SamePixels(c100, c99));
  // Grey pictures are not taken.
  TIEBitmap g = NoisePicture(5, 5, TIEPixelFormat::ie8g, 1), g0 = g;
  TImageEnProc(&g).AdjustBrightnessContrastSaturation(50, 50, 50);
  EXPECT_TRUE(SamePixels(g, g0));
}

TEST(AdjustBCS, ParallelEqualsSerial) {
  // The reference test uses a small picture; this one is large enough for a split into row bands
  // to matter.
  TIEBitmap a = NoisePicture(700, 300, TIEPixelFormat::ie24RGB, 30), b = a;
  SetThreadPoolSerial(true);
  TImageEnProc(&a).AdjustBrightnessContrastSaturation(20, -35, 60);
  SetThreadPoolSerial(false);
  TImageEnProc(&b).AdjustBrightnessContrastSaturation(20, -35, 60);
  EXPECT_TRUE(SamePixels(a, b));
}

}  // namespace
}  // namespace vx
