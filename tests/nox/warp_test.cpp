// The projective warp of layers: where the corners go, the fast warp equal
// to the plain one byte for byte, and the quadrilaterals that draw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "nox/NoxWarp.h"

using namespace nox;

namespace {

// A source whose every pixel differs from its neighbours.
vx::TBitmap32 Pattern(int W, int H) {
  vx::TBitmap32 b(W, H);
  // The start value is fixed, so equal sizes give equal pictures. The comparison of the two warps
  // relies on this when it calls Pattern again to get the untouched picture.
  uint32_t s = 12345;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      s = s * 1103515245u + 12345u;
      // The colour fills bits 0 to 23. The alpha is x * 7 + y with bit 6 forced on, so no pixel is
      // fully transparent: at x = 1, y = 0 it is 7 | 0x40 = 0x47.
      b.Pixel(x, y) = (s >> 8) | 0x40000000u | (uint32_t(x * 7 + y) << 24);
    }
  return b;
}

// The corners keep the order in which the warp matches source corners: (0, 0), (w, 0), (w, h), (0,
// h) before the turn. Rotated(50, 50, 60, 30, 90) takes the first one from (-30, -15) off the
// centre to (65, 20).
TNoxQuad Rotated(double cx, double cy, double w, double h, double deg) {
  const double a = deg * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
  const double px[4] = {-w / 2, w / 2, w / 2, -w / 2}, py[4] = {-h / 2, -h / 2, h / 2, h / 2};
  TNoxQuad q;
  for (int i = 0; i < 4; ++i) q[size_t(i)] = {cx + px[i] * c - py[i] * s, cy + px[i] * s + py[i] * c};
  return q;
}

}  // namespace

TEST(NoxWarp, MapsTheSourceCornersOntoTheQuad) {
  TNoxProjective m;
  const TNoxQuad q{{{10, 5}, {90, 20}, {70, 80}, {0, 60}}};
  ASSERT_TRUE(m.Build(40, 30, q));
  const double src[4][2] = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
  for (int i = 0; i < 4; ++i) {
    double x, y;
    ASSERT_TRUE(m.Transform(src[i][0], src[i][1], x, y));
    EXPECT_NEAR(x, q[size_t(i)].X, 1e-9);
    EXPECT_NEAR(y, q[size_t(i)].Y, 1e-9);
  }
  TNoxProjective inv;
  ASSERT_TRUE(m.Invert(inv));
  double u, v;
  // The third corner of the quad must lead back to the far corner of the 40 x 30 source.
  ASSERT_TRUE(inv.Transform(70, 80, u, v));
  EXPECT_NEAR(u, 40, 1e-9);
  EXPECT_NEAR(v, 30, 1e-9);
}

TEST(NoxWarp, TheRectangleItselfCopiesTheSource) {
  const vx::TBitmap32 src = Pattern(17, 9);
  for (vx::TResamplerKind k : {vx::TResamplerKind::rkNearest, vx::TResamplerKind::rkLinear}) {
    vx::TBitmap32 s = src;
    s.Resampler = k;
    // The pattern is translucent, so blending would mix it with the target; opaque drawing has to
    // carry colour and alpha over unchanged.
    s.DrawMode = vx::TDrawMode::dmOpaque;
    vx::TBitmap32 dst(17, 9);
    // Corners are pixel edges, so 17 columns span 0 to 17 and not 0 to 16. Linear sampling must
    // then take nothing from neighbouring pixels.
    ProjectiveWarp(dst, s, TNoxQuad{{{0, 0}, {17, 0}, {17, 9}, {0, 9}}});
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 17; ++x) ASSERT_EQ(dst.Pixel(x, y), src.Pixel(x, y)) << x << "," << y;
  }
}

TEST(NoxWarp, FastWarpEqualsThePlainOne) {
  const struct {
    const char* name;
    TNoxQuad quad;
  } quads[] = {
      {"turned 30", Rotated(60, 50, 70, 40, 30)},
      {"turned 90", Rotated(50, 50, 60, 30, 90)},
      {"perspective", {{{12, 8}, {100, 20}, {85, 95}, {3, 70}}}},
      {"strong perspective", {{{40, 10}, {60, 10}, {118, 110}, {-20, 110}}}},
      {"partly outside", Rotated(0, 100, 90, 70, 17)},
      {"mirrored", {{{90, 10}, {10, 10}, {10, 90}, {90, 90}}}},
      {"sub-pixel", {{{3.3, 4.4}, {9.1, 4.5}, {9.2, 9.9}, {3.1, 10.2}}}},
  };
  const vx::TBitmap32 src = Pattern(53, 37);
  for (const auto& c : quads)
    for (vx::TResamplerKind k : {vx::TResamplerKind::rkNearest, vx::TResamplerKind::rkLinear})
      for (vx::TCombineMode m : {vx::TCombineMode::cmBlend, vx::TCombineMode::cmMerge}) {
        vx::TBitmap32 s = src;
        s.Resampler = k;
        s.DrawMode = vx::TDrawMode::dmBlend;
        s.CombineMode = m;
        s.MasterAlpha = 200;
        vx::TBitmap32 fast = Pattern(120, 110), plain = fast;
        // The clip rectangle leaves a margin on all four sides, and the comparison below covers
        // the whole bitmap, so a stray write by one warp into the margin shows up too.
        fast.SetClipRect({5, 3, 115, 104});
        plain.SetClipRect({5, 3, 115, 104});
        ProjectiveWarp(fast, s, c.quad);
        ProjectiveWarpPlain(plain, s, c.quad);
        const vx::TBitmap32 before = Pattern(120, 110);
        int changed = 0;
        for (int y = 0; y < 110; ++y)
          for (int x = 0; x < 120; ++x) {
            ASSERT_EQ(fast.Pixel(x, y), plain.Pixel(x, y)) << c.name << " at " << x << "," << y;
            changed += fast.Pixel(x, y) != before.Pixel(x, y);
          }
        // Two warps that both drew nothing would also be equal.
        EXPECT_GT(changed, 0) << c.name;
      }
}

TEST(NoxWarp, QuadrilateralsWithoutAConvexAreaDrawNothing) {
  const vx::TBitmap32 src = Pattern(10, 10);
  // In the dented case (2, 2) lies inside the triangle of the other three corners, which makes the
  // outline concave there.
  const TNoxQuad bad[] = {
      {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}},  // crossed
      {{{0, 0}, {10, 0}, {2, 2}, {0, 10}}},    // dented
      {{{0, 0}, {10, 0}, {20, 0}, {5, 0}}},    // flat
      {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}},      // a point
  };
  for (const TNoxQuad& q : bad) {
    vx::TBitmap32 dst(30, 30);
    dst.Clear(0xFF123456u);
    ProjectiveWarp(dst, src, q);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) ASSERT_EQ(dst.Pixel(x, y), 0xFF123456u);
  }
}

TEST(NoxWarp, SamplingRoundsAsTheLibraryCalls) {
  // The warp's sampling rounds without library calls; it must agree with
  // them on halves, negatives and large values.
  for (double v : {0.0, 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 3.4999999, -3.5000001, 255.5, 1e10 + 0.5, -1e10 - 0.5,
                   123456789.25, -0.0000001, 68719476735.5}) {
    // Halves go to the even neighbour in the default rounding mode: 0.5 gives 0, while 1.5 and 2.5
    // both give 2.
    EXPECT_EQ(vx::RoundHalfEvenSmall(v), std::nearbyint(v)) << v;
    // A plain cast cuts toward zero and would give 0 for -0.5, where the floor is -1. The values
    // near 1e10 do not fit in 32 bits.
    EXPECT_EQ(vx::FloorToInt64(v), int64_t(std::floor(v))) << v;
  }
}
