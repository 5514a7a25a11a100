// Drawing one bitmap onto another: draw modes, clipping, source cutting,
// stretching, and the parallel path against a plain loop.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "platform/Bitmap32.h"
#include "platform/ThreadPool.h"

namespace vx {
namespace {

// A fixed seed makes the pixels repeatable from run to run. All 32 bits are random, alpha
// included, so tests that need an opaque source must reset the alpha themselves.
TBitmap32 Noise(int w, int h, uint32_t seed) {
  TBitmap32 b(w, h);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] = rng();
  return b;
}

// Takes a snapshot that stays unchanged when the bitmap is drawn on later, and that the test
// macros can compare as one value.
std::vector<TColor32> Pixels(const TBitmap32& b) { return {b.Bits(), b.Bits() + b.PixelCount()}; }

// Plain reference of a one-to-one draw of the whole source at (dx, dy).
TBitmap32 RefDraw(TBitmap32 dst, int dx, int dy, const TBitmap32& src) {
  // The target was passed by value, so the caller's bitmap stays as it was. The clip is read from
  // that copy, which means the reference depends on a copied bitmap keeping its clip rectangle.
  const TRect c = dst.ClipRect();
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) {
      int tx = dx + x, ty = dy + y;
      // Right and Bottom are exclusive: a clip from 3 to 33 lets columns 3 to 32 through.
      if (tx < c.Left || ty < c.Top || tx >= c.Right || ty >= c.Bottom) continue;
      TColor32 s = src.Pixel(x, y);
      TColor32& d = dst.Pixel(tx, ty);
      // The draw mode, combine mode, master alpha and colour key are all taken from the source;
      // the target contributes just its pixels and its clip.
      switch (src.DrawMode) {
        case TDrawMode::dmOpaque: d = s; break;
        case TDrawMode::dmBlend:
          d = src.CombineMode == TCombineMode::cmMerge ? MergeRegEx(s, d, src.MasterAlpha)
                                                        : BlendRegEx(s, d, src.MasterAlpha);
          break;
        case TDrawMode::dmTransparent:
          // The key is compared as a full 32-bit value, so a pixel with the same colour but
          // another alpha is still drawn.
          if (s != src.OuterColor) d = s;
          break;
        case TDrawMode::dmCustom:
          if (src.OnPixelCombine) src.OnPixelCombine(s, d, src.MasterAlpha);
          break;
      }
    }
  return dst;
}

struct ModeCase {
  const char* name;
  TDrawMode mode;
  TCombineMode combine;
  uint32_t master;
};

class DrawModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(DrawModes, OneToOneMatchesThePlainLoopIncludingClipAndOverhang) {
  const ModeCase& c = GetParam();
  TBitmap32 src = Noise(37, 23, 1);
  src.DrawMode = c.mode;
  src.CombineMode = c.combine;
  src.MasterAlpha = c.master;
  src.OuterColor = src.Pixel(3, 3);  // the colour key hits at least one pixel
  // The result depends on the source, the old target value and the master alpha, so swapping or
  // dropping an argument changes the pixels. The unsigned addition simply wraps.
  src.OnPixelCombine = [](TColor32 s, TColor32& d, uint32_t m) { d = (s ^ d) + m; };
  // For a 37x23 source on a 41x29 target these cover a full fit, overhang at the left and top, and
  // overhang at the right and bottom. At x = -36 one source column (36) remains visible, while
  // {40, 40} and {-100, 3} miss the target completely.
  struct Pos {
    int x, y;
  } positions[] = {{0, 0}, {5, 4}, {-10, -7}, {30, 15}, {-36, 0}, {40, 40}, {-100, 3}};
  for (const Pos& p : positions) {
    for (bool clipped : {false, true}) {
      TBitmap32 dst = Noise(41, 29, 2);
      if (clipped) dst.SetClipRect(TRect{3, 2, 33, 20});
      // Must be computed before the real draw, since it starts from the same untouched target.
      TBitmap32 want = RefDraw(dst, p.x, p.y, src);
      dst.Draw(p.x, p.y, src);
      ASSERT_EQ(Pixels(dst), Pixels(want)) << c.name << " at " << p.x << "," << p.y << " clipped " << clipped;
    }
  }
}

// The opaque case carries a master alpha of 100 to show that opaque drawing ignores it.
INSTANTIATE_TEST_SUITE_P(All, DrawModes,
                         ::testing::Values(ModeCase{"opaque", TDrawMode::dmOpaque, TCombineMode::cmBlend, 100},
                                           ModeCase{"blend", TDrawMode::dmBlend, TCombineMode::cmBlend, 255},
                                           ModeCase{"blend-ma", TDrawMode::dmBlend, TCombineMode::cmBlend, 77},
                                           ModeCase{"merge", TDrawMode::dmBlend, TCombineMode::cmMerge, 200},
                                           ModeCase{"transparent", TDrawMode::dmTransparent, TCombineMode::cmBlend, 255},
                                           ModeCase{"custom", TDrawMode::dmCustom, TCombineMode::cmBlend, 9}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "blend-ma" becomes "blend_ma".
                           std::string n = info.param.name;
                           for (auto& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

TEST(Draw, MasterAlphaExtremes) {
  TBitmap32 src = Noise(16, 16, 3), dst = Noise(16, 16, 4);
  // Random alpha would let the target show through even at master alpha 255, and the exact
  // comparison at the end would not hold.
  src.ResetAlpha(255);
  src.DrawMode = TDrawMode::dmBlend;
  const auto before = Pixels(dst);
  src.MasterAlpha = 0;
  dst.Draw(0, 0, src);
  EXPECT_EQ(Pixels(dst), before) << "master alpha 0 must leave the target";
  src.MasterAlpha = 255;
  dst.Draw(0, 0, src);
  EXPECT_EQ(Pixels(dst), Pixels(src)) << "opaque at 255 must give the source exactly";
}

TEST(Draw, CustomModeWithoutCallbackDrawsNothing) {
  TBitmap32 src = Noise(8, 8, 3), dst = Noise(8, 8, 4);
  src.DrawMode = TDrawMode::dmCustom;
  const auto before = Pixels(dst);
  dst.Draw(0, 0, src);
  // Repeats the check with a stretch from 8x8 to 5x5, so that both ways of drawing have to cope
  // with the empty callback.
  dst.Draw(TRect{0, 0, 5, 5}, src.BoundsRect(), src);
  EXPECT_EQ(Pixels(dst), before);
}

TEST(Draw, CustomCombinationRunsInRowOrderOnTheCallingThread) {
  // A callback with state (here a running counter) sees the covered target
  // pixels exactly once each, rows top to bottom, each row left to right,
  // even on images large enough for the pool.
  for (bool stretch : {false, true}) {
    TBitmap32 src(400, 300);
    src.Clear(0xFF000000u);
    src.DrawMode = TDrawMode::dmCustom;
    src.Resampler = TResamplerKind::rkLinear;
    uint32_t counter = 0;
    const auto caller = std::this_thread::get_id();
    bool sameThread = true;
    src.OnPixelCombine = [&](TColor32, TColor32& d, uint32_t) {
      // Once false it stays false, so a single call from another thread is enough to fail the
      // test.
      sameThread = sameThread && std::this_thread::get_id() == caller;
      d = ++counter;
    };
    TBitmap32 dst(420, 320);
    dst.SetClipRect(TRect{10, 5, 410, 315});
    if (stretch)
      dst.Draw(TRect{0, 0, 420, 320}, src.BoundsRect(), src);
    else
      dst.Draw(-5, 8, src);
    // The plain draw at (-5, 8) spans x -5 to 395 and y 8 to 308; cut by the clip this leaves 10
    // to 395 and 8 to 308. The stretched target encloses the clip, so there the clip itself is the
    // covered area.
    const TRect cov = stretch ? TRect{10, 5, 410, 315} : TRect{10, 8, 395, 308};
    uint32_t want = 0;
    // Walks the area in the order the callback must have used. The first pixel has to hold 1, the
    // next 2, and so on, so a skipped, repeated or reordered call shows at the first wrong pixel.
    for (int y = cov.Top; y < cov.Bottom; ++y)
      for (int x = cov.Left; x < cov.Right; ++x) ASSERT_EQ(dst.Pixel(x, y), ++want) << x << "," << y;
    // Catches extra calls for pixels that were clipped away, which the loop over the covered area
    // cannot see.
    EXPECT_EQ(counter, want);
    EXPECT_TRUE(sameThread);
  }
}

TEST(Draw, SourceRectangleIsCutToTheSourceAndTheTargetShrinks) {
  TBitmap32 src = Noise(10, 10, 5);
  // One to one: a source rectangle reaching out on the left and top keeps
  // the pixel correspondence.
  TBitmap32 dst(20, 20);
  // Three columns and two rows of the source rectangle lie outside the source. Cutting them off
  // moves the target corner from (5, 5) to (8, 7) and leaves a 4x4 block.
  dst.Draw(5, 5, TRect{-3, -2, 4, 4}, src);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      bool inside = x >= 8 && x < 12 && y >= 7 && y < 11;
      ASSERT_EQ(dst.Pixel(x, y), inside ? src.Pixel(x - 8, y - 7) : 0u) << x << "," << y;
    }
  // Stretched by 2: the visible part of the source lands on the matching
  // part of the target.
  TBitmap32 big(40, 40);
  // The 20x20 source rectangle is doubled, so source pixel (0, 0) lands at target (20, 20). Target
  // column 39 then reads source column (39 - 20) / 2 = 9, the last one.
  big.Draw(TRect{0, 0, 40, 40}, TRect{-10, -10, 10, 10}, src);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      bool inside = x >= 20 && y >= 20;
      ASSERT_EQ(big.Pixel(x, y), inside ? src.Pixel((x - 20) / 2, (y - 20) / 2) : 0u) << x << "," << y;
    }
}

TEST(Draw, RandomRectanglesAgainstAPlainNearestLoop) {
  // Random target rectangles (often partly outside, sometimes huge or
  // empty), random clip rectangles, source rectangles inside the source:
  // every covered pixel takes the nearest source pixel, no other changes.
  std::mt19937 rng(31);
  // Both ends are included, so r(0, 18) can return 18. Casting the remainder to int before adding
  // keeps negative lower bounds working.
  auto r = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
  TBitmap32 src = Noise(19, 14, 32);
  src.Resampler = TResamplerKind::rkNearest;
  for (int iter = 0; iter < 400; ++iter) {
    TBitmap32 dst = Noise(25, 21, uint32_t(100 + iter));
    dst.SetClipRect(TRect{r(-3, 10), r(-3, 10), r(12, 28), r(12, 24)});
    // The corner is drawn first because the limits of the next rectangle depend on it. Braced
    // lists are evaluated left to right, so the random sequence, and with it each case, is the
    // same on every compiler.
    const TRect sr{r(0, 18), r(0, 13), 0, 0};
    // Right may equal Left here, which gives an empty source; the upper limits 19 and 14 are the
    // exclusive edges of the source.
    const TRect srcRect{sr.Left, sr.Top, r(sr.Left, 19), r(sr.Top, 14)};
    const TRect dr{r(-30, 30), r(-30, 30), 0, 0};
    const TRect dstRect{dr.Left, dr.Top, dr.Left + r(-2, 60), dr.Top + r(-2, 50)};
    TBitmap32 want = dst;
    const int sw = srcRect.Width(), sh = srcRect.Height(), dw = dstRect.Width(), dh = dstRect.Height();
    // Empty or inverted rectangles must leave the target unchanged. The test also keeps the
    // divisions below away from zero.
    if (sw > 0 && sh > 0 && dw > 0 && dh > 0) {
      const TRect c = dst.ClipRect();
      for (int y = std::max(c.Top, dstRect.Top); y < std::min(c.Bottom, dstRect.Bottom); ++y)
        for (int x = std::max(c.Left, dstRect.Left); x < std::min(c.Right, dstRect.Right); ++x) {
          // Samples at the centre of the target pixel in integer arithmetic. With sw = 3 and dw =
          // 6, offset 2 gives 5 * 3 / 12 = 1 and offset 5 gives 11 * 3 / 12 = 2. As 2 * offset + 1
          // stays below 2 * dw, the result never reaches sw.
          int sx = srcRect.Left + (2 * (x - dstRect.Left) + 1) * sw / (2 * dw);
          int sy = srcRect.Top + (2 * (y - dstRect.Top) + 1) * sh / (2 * dh);
          want.Pixel(x, y) = src.Pixel(sx, sy);
        }
    }
    dst.Draw(dstRect, srcRect, src);
    ASSERT_EQ(Pixels(dst), Pixels(want)) << "iteration " << iter;
  }
}

TEST(Draw, DegenerateRectanglesAndHugeCoordinatesAreHarmless) {
  TBitmap32 src = Noise(10, 10, 6), dst = Noise(10, 10, 7);
  const auto before = Pixels(dst);
  dst.Draw(TRect{5, 5, 5, 9}, src.BoundsRect(), src);                       // empty target
  dst.Draw(TRect{0, 0, 5, 5}, TRect{4, 4, 2, 8}, src);                      // inverted source
  dst.Draw(TRect{0, 0, 5, 5}, TRect{20, 20, 30, 30}, src);                  // source outside
  // The width of 4000000000 does not fit a signed 32-bit int. Although the rectangle crosses the
  // bitmap, the target is expected to stay unchanged.
  dst.Draw(TRect{-2000000000, 0, 2000000000, 5}, src.BoundsRect(), src);    // absurd target
  dst.Draw(2147483000, 2147483000, src);                                    // far away
  dst.Draw(TRect{20, 20, 40, 40}, src.BoundsRect(), src);                   // target outside
  TBitmap32 empty;
  // An empty bitmap is tried as the source here and as the target in the next call.
  dst.Draw(0, 0, empty);
  empty.Draw(0, 0, src);
  EXPECT_EQ(Pixels(dst), before);
}

TEST(Draw, OntoItself) {
  // The render pipeline draws a copy of an image over the same image; a
  // bitmap drawn onto itself must behave as if drawn from a copy.
  TBitmap32 b = Noise(30, 20, 8);
  TBitmap32 copy = b;
  TBitmap32 want = b;
  want.Draw(4, 3, copy);
  // Source and target overlap. A plain top-down copy would write row 3 from row 0 and later read
  // the changed row 3 for row 6.
  b.Draw(4, 3, b);
  EXPECT_EQ(Pixels(b), Pixels(want));
  TBitmap32 s = Noise(30, 20, 9), sc = s, w2 = s;
  w2.Draw(TRect{0, 0, 15, 10}, sc.BoundsRect(), sc);
  // Does the same for a stretch, where the reduced image is written over source pixels that may
  // still be needed.
  s.Draw(TRect{0, 0, 15, 10}, s.BoundsRect(), s);
  EXPECT_EQ(Pixels(s), Pixels(w2));
}

TEST(Draw, DrawToFormsAreTheTargetsDraw) {
  TBitmap32 src = Noise(12, 9, 10);
  src.DrawMode = TDrawMode::dmBlend;
  src.MasterAlpha = 140;
  src.Resampler = TResamplerKind::rkLinear;
  // Both targets start out equal and keep the results of each step, so every comparison also
  // includes the draws before it.
  TBitmap32 a = Noise(30, 30, 11), b = a;
  src.DrawTo(a, 3, 4);
  b.Draw(3, 4, src);
  EXPECT_EQ(Pixels(a), Pixels(b));
  src.DrawTo(a, TRect{1, 2, 28, 25});
  // The form without a source rectangle has to mean the whole source, hence the explicit bounds
  // here.
  b.Draw(TRect{1, 2, 28, 25}, src.BoundsRect(), src);
  EXPECT_EQ(Pixels(a), Pixels(b));
  src.DrawTo(a, TRect{0, 0, 7, 7}, TRect{2, 2, 9, 8});
  b.Draw(TRect{0, 0, 7, 7}, TRect{2, 2, 9, 8}, src);
  EXPECT_EQ(Pixels(a), Pixels(b));
}

TEST(Draw, StretchBlendsTheStretchedSourceWithTheTargetsClip) {
  // A constant translucent source stretched with every resampler blends
  // every covered, unclipped pixel the same way.
  for (auto kind : {TResamplerKind::rkNearest, TResamplerKind::rkDraft, TResamplerKind::rkLinear,
                    TResamplerKind::rkKernel}) {
    TBitmap32 src(7, 5);
    src.Clear(0x80FF4010u);
    src.DrawMode = TDrawMode::dmBlend;
    src.MasterAlpha = 200;
    src.Resampler = kind;
    TBitmap32 dst(50, 40);
    dst.Clear(0xFF102030u);
    dst.SetClipRect(TRect{5, 5, 45, 30});
    // The target rectangle spans x -10 to 31 and y 2 to 60; with the clip, columns 5 to 30 and
    // rows 5 to 29 remain.
    dst.Draw(TRect{-10, 2, 31, 60}, src.BoundsRect(), src);
    // Resampling a constant image must return the same constant, also at its edges, so one blend
    // gives the expected value for every resampler.
    const TColor32 mixed = BlendRegEx(0x80FF4010u, 0xFF102030u, 200);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 50; ++x) {
        bool in = x >= 5 && x < 31 && y >= 5 && y < 30;
        ASSERT_EQ(dst.Pixel(x, y), in ? mixed : 0xFF102030u) << int(kind) << " " << x << "," << y;
      }
  }
}

TEST(Draw, ParallelEqualsSerial) {
  // Big enough for the pool to split rows; every mode and a stretch.
  TBitmap32 src = Noise(700, 300, 12);
  for (auto mode : {TDrawMode::dmBlend, TDrawMode::dmOpaque}) {
    for (auto kind : {TResamplerKind::rkLinear, TResamplerKind::rkKernel, TResamplerKind::rkDraft}) {
      src.DrawMode = mode;
      src.MasterAlpha = 150;
      src.Resampler = kind;
      TBitmap32 a = Noise(640, 480, 13), b = a;
      // The setting lasts until it is changed again. It has to be switched off before b is drawn,
      // or both bitmaps would take the serial path and the comparison would show nothing.
      SetThreadPoolSerial(true);
      a.Draw(TRect{-5, 3, 630, 470}, src.BoundsRect(), src);
      a.Draw(10, 10, src);
      SetThreadPoolSerial(false);
      b.Draw(TRect{-5, 3, 630, 470}, src.BoundsRect(), src);
      b.Draw(10, 10, src);
      ASSERT_EQ(Pixels(a), Pixels(b)) << int(mode) << " " << int(kind);
    }
  }
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST(Transform, AxisAlignedCasesEqualTheDirectOperations) {
  TBitmap32 src = Noise(13, 9, 20);
  src.DrawMode = TDrawMode::dmOpaque;
  // Whole-pixel moves and quarter turns put each target centre exactly on a source centre. Linear
  // sampling must therefore return the source pixels unmixed, just as nearest does.
  for (auto kind : {TResamplerKind::rkNearest, TResamplerKind::rkLinear}) {
    src.Resampler = kind;
    // Translation by whole pixels: the one-to-one draw.
    TAffineTransformation move;
    move.Translate(5, 3);
    TBitmap32 a = Noise(30, 20, 21), want = a;
    want.Draw(5, 3, src);
    Transform(a, src, move);
    EXPECT_EQ(Pixels(a), Pixels(want)) << "translate, kind " << int(kind);
    // A quarter turn clockwise (negative angle) moved back into view, and
    // one counter-clockwise.
    TAffineTransformation cw, ccw;
    // The turn about the origin carries the 13x9 image to x from -9 to 0, so moving it right by
    // the height brings it back into view. The opposite turn ends at y from -13 to 0 and is moved
    // down by the width.
    cw.Rotate(0, 0, -90);
    cw.Translate(src.Height(), 0);
    ccw.Rotate(0, 0, 90);
    ccw.Translate(0, src.Width());
    TBitmap32 r90, r270;
    src.Rotate90(r90);
    src.Rotate270(r270);
    // Width and height change places in a quarter turn.
    TBitmap32 t90(src.Height(), src.Width()), t270(src.Height(), src.Width());
    Transform(t90, src, cw);
    Transform(t270, src, ccw);
    EXPECT_EQ(Pixels(t90), Pixels(r90)) << "clockwise, kind " << int(kind);
    EXPECT_EQ(Pixels(t270), Pixels(r270)) << "counter-clockwise, kind " << int(kind);
  }
}

TEST(Transform, TurnedConstantImageKeepsItsColourInsideAndTouchesNothingOutside) {
  TBitmap32 src(40, 20);
  src.Clear(0xFF336699u);
  src.DrawMode = TDrawMode::dmBlend;
  src.Resampler = TResamplerKind::rkLinear;
  TAffineTransformation t;
  // (20, 10) is the centre of the 40x20 source, so the image turns in place before it is moved.
  t.Rotate(20, 10, 30);
  t.Translate(15, 20);
  const TFloatRect b = t.GetTransformedBounds(TFloatRect{0, 0, 40, 20});
  TBitmap32 dst(80, 60);
  dst.Clear(0xFF000000u);
  Transform(dst, src, t);
  TAffineTransformation inv;
  ASSERT_TRUE(t.Invert(inv));
  int inside = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      // Takes the centre of the target pixel back into source coordinates, where the image is an
      // upright rectangle and its edges are easy to test.
      TFloatPoint p = inv.Transform({x + 0.5, y + 0.5});
      // Keeps 1.5 source pixels away from the edges, where linear sampling mixes in the
      // transparent outside. Pixels between this zone and the widened bounds are not compared one
      // by one.
      bool deep = p.X > 1.5 && p.Y > 1.5 && p.X < 38.5 && p.Y < 18.5;
      bool near = x + 1 >= b.Left && x - 1 <= b.Right && y + 1 >= b.Top && y - 1 <= b.Bottom;
      if (deep) {
        ++inside;
        ASSERT_EQ(dst.Pixel(x, y), 0xFF336699u) << x << "," << y;
      }
      if (!near) {
        ASSERT_EQ(dst.Pixel(x, y), 0xFF000000u) << x << "," << y;
      }
    }
  // Makes sure the exact check ran on a real area. The deep zone is 37 by 17 source pixels, about
  // 629 target pixels, as the turn keeps the scale.
  EXPECT_GT(inside, 400);
  // The edges fade into the transparent outside: some pixels are mixed.
  int mixed = 0;
  for (size_t i = 0; i < dst.PixelCount(); ++i)
    mixed += dst.Bits()[i] != 0xFF336699u && dst.Bits()[i] != 0xFF000000u;
  EXPECT_GT(mixed, 0);
}

TEST(Transform, SingularMatrixAndParallelism) {
  TBitmap32 src = Noise(300, 200, 22);
  src.DrawMode = TDrawMode::dmBlend;
  src.Resampler = TResamplerKind::rkLinear;
  TBitmap32 dst = Noise(400, 400, 23);
  const auto before = Pixels(dst);
  TAffineTransformation flat;
  // A zero x scale collapses the image to a line and has no inverse, so nothing may be drawn.
  flat.Scale(0, 1);
  Transform(dst, src, flat);
  EXPECT_EQ(Pixels(dst), before);
  TAffineTransformation t;
  t.Rotate(150, 100, 17.5);
  t.Scale(1.3, 0.9);
  t.Translate(20, 60);
  TBitmap32 a = dst, b = dst;
  SetThreadPoolSerial(true);
  Transform(a, src, t);
  SetThreadPoolSerial(false);
  Transform(b, src, t);
  EXPECT_EQ(Pixels(a), Pixels(b));
  // Without this, two draws that both did nothing would also count as equal.
  EXPECT_NE(Pixels(a), before);
}

}  // namespace
}  // namespace vx
