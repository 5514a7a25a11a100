// The four resampler kinds: weights, sizes, edges and constant images.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <random>

#include "platform/Resample.h"
#include "platform/ThreadPool.h"

namespace vx {
namespace {

// Tests that must hold for each kind loop over this array, so a resampler kind added later is
// covered by them only once it is listed here.
constexpr TResamplerKind kKinds[] = {TResamplerKind::rkNearest, TResamplerKind::rkDraft, TResamplerKind::rkLinear,
                                     TResamplerKind::rkKernel};

// The target size reaches ResampleBitmap through the dimensions of dst, which is why the bitmap is
// created at w by h before the call.
TBitmap32 Stretch(const TBitmap32& src, int w, int h, TResamplerKind kind) {
  TBitmap32 dst(w, h);
  ResampleBitmap(src, dst, kind);
  return dst;
}

// Equality is exact because the weights of a target add up to 16384. A byte c becomes c * 64 after
// the first pass and exactly c << 20 before the last shift, so rounding adds nothing. The colours
// include bytes larger than their alpha, which must come through unchanged.
TEST(Resample, ConstantImagesStayConstantUnderEveryKindAndSize) {
  const TColor32 colours[] = {0x00000000u, 0xFFFFFFFFu, 0x80FF0001u, 0x01020304u, 0xFE7F80FFu};
  struct Size {
    int sw, sh, dw, dh;
  } sizes[] = {{1, 1, 9, 4}, {5, 3, 1, 1}, {7, 7, 7, 3}, {3, 8, 17, 2}, {64, 48, 13, 11}, {13, 11, 64, 48},
               {100, 1, 3, 7}, {2, 2, 200, 3}};
  for (auto kind : kKinds)
    for (const Size& s : sizes)
      for (TColor32 c : colours) {
        TBitmap32 src(s.sw, s.sh);
        src.Clear(c);
        TBitmap32 dst = Stretch(src, s.dw, s.dh, kind);
        for (size_t i = 0; i < dst.PixelCount(); ++i)
          ASSERT_EQ(dst.Bits()[i], c) << "kind " << int(kind) << " " << s.sw << "x" << s.sh << "->" << s.dw << "x"
                                      << s.dh;
      }
}

TEST(ResampleAxis, WeightsSumToOneAndStayInsideTheSpan) {
  struct Span {
    int s0, m, n;
  } spans[] = {{0, 1, 5}, {3, 10, 3}, {2, 7, 7}, {0, 100, 7}, {5, 6, 37}, {0, 3, 2}};
  for (auto kind : kKinds)
    for (const Span& s : spans) {
      TResampleAxis ax = BuildResampleAxis(kind, s.s0, s.m, s.n, 0, s.n);
      // One entry more than there are targets: the taps of target i run from Start[i] up to, but
      // not including, Start[i + 1], and the last entry closes the last target.
      ASSERT_EQ(ax.Start.size(), size_t(s.n) + 1);
      for (int i = 0; i < s.n; ++i) {
        int32_t sum = 0;
        for (int t = ax.Start[size_t(i)]; t < ax.Start[size_t(i) + 1]; ++t) {
          sum += ax.Weight[size_t(t)];
          EXPECT_GE(ax.Index[size_t(t)], s.s0);
          EXPECT_LT(ax.Index[size_t(t)], s.s0 + s.m);
        }
        // 16384 is 1.0 with 14 fraction bits. The sum has to hit it exactly, with no tolerance,
        // because a single unit too few or too many could shift a flat area by one level.
        EXPECT_EQ(sum, 16384) << int(kind) << " span " << s.m << "->" << s.n << " i " << i;
      }
      // A part of the axis is the same as the slice of the whole axis.
      if (s.n > 2) {
        TResampleAxis part = BuildResampleAxis(kind, s.s0, s.m, s.n, 1, s.n - 2);
        // Start[1] is the number of taps target 0 uses, so adding it to a tap number of the part,
        // which begins at target 1, gives the same tap in the whole axis.
        int off = ax.Start[1];
        for (size_t t = 0; t < part.Index.size(); ++t) {
          EXPECT_EQ(part.Index[t], ax.Index[t + size_t(off)]);
          EXPECT_EQ(part.Weight[t], ax.Weight[t + size_t(off)]);
        }
      }
    }
}

// A single row of grey values for axis checks.
TBitmap32 Row(std::initializer_list<int> v) {
  TBitmap32 b(int(v.size()), 1);
  int i = 0;
  for (int g : v) b.Pixel(i++, 0) = Color32(uint8_t(g), uint8_t(g), uint8_t(g), 255);
  return b;
}

// Reading blue alone is enough, as Row gives the three colour bytes one value and the channels are
// filtered alike.
std::vector<int> Greys(const TBitmap32& b) {
  std::vector<int> out;
  for (int x = 0; x < b.Width(); ++x) out.push_back(BlueComponent(b.Pixel(x, 0)));
  return out;
}

// The nearest rows follow from integer division. For 3 -> 7, target 2 takes source 5 * 3 / 14 = 1,
// which is 20; for 7 -> 3, target 1 takes 3 * 7 / 6 = 3, which is 40. In the kernel row 52 and 203
// add up to 255, because the step is symmetric about its middle.
TEST(Resample, KnownRows) {
  struct Case {
    const char* name;
    TResamplerKind kind;
    TBitmap32 src;
    int w;
    std::vector<int> want;
  } cases[] = {
      // Nearest: target centre (2i + 1) m / 2n.
      {"nearest up", TResamplerKind::rkNearest, Row({10, 20, 30}), 7, {10, 10, 20, 20, 20, 30, 30}},
      {"nearest down", TResamplerKind::rkNearest, Row({10, 20, 30, 40, 50, 60, 70}), 3, {20, 40, 60}},
      // Draft down: the plain mean of whole blocks (7 -> 3: 2, 2, 3 pixels).
      {"draft down", TResamplerKind::rkDraft, Row({10, 20, 30, 40, 50, 60, 70}), 3, {15, 35, 60}},
      {"draft up", TResamplerKind::rkDraft, Row({10, 20, 30}), 7, {10, 10, 20, 20, 20, 30, 30}},
      // Linear up by 2: weights 3/4, 1/4 around each centre, edges repeat.
      {"linear up", TResamplerKind::rkLinear, Row({0, 100, 200}), 6, {0, 25, 75, 125, 175, 200}},
      // Linear down: area weights (3 -> 2: 1, 1/2 | 1/2, 1 of 1.5).
      {"linear down", TResamplerKind::rkLinear, Row({0, 90, 210}), 2, {30, 170}},
      {"linear down 2", TResamplerKind::rkLinear, Row({0, 100, 200, 40}), 2, {50, 120}},
      // Cubic on a step overshoots and is clamped to 0 .. 255.
      {"kernel step", TResamplerKind::rkKernel, Row({0, 0, 255, 255}), 8, {0, 0, 0, 52, 203, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    TBitmap32 out = Stretch(c.src, c.w, 1, c.kind);
    EXPECT_EQ(Greys(out), c.want) << c.name;
  }
}

TEST(Resample, ReductionFiltersInsteadOfPickingPixels) {
  // A one-pixel checkerboard reduced by 4: nearest picks one phase, the
  // filtering kinds give the mean grey.
  TBitmap32 src(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) src.Pixel(x, y) = ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
  for (auto kind : {TResamplerKind::rkDraft, TResamplerKind::rkLinear, TResamplerKind::rkKernel}) {
    TBitmap32 out = Stretch(src, 16, 16, kind);
    for (size_t i = 0; i < out.PixelCount(); ++i) {
      // The exact mean is 127.5, so the range leaves room for rounding and for the different
      // filter shapes. Alpha is 255 in both source colours and therefore has to stay exactly 255.
      int g = GreenComponent(out.Bits()[i]);
      ASSERT_GE(g, 120) << int(kind);
      ASSERT_LE(g, 135) << int(kind);
      ASSERT_EQ(AlphaComponent(out.Bits()[i]), 255);
    }
  }
  // Here the source position is (2i + 1) * 64 / 32 = 4i + 2, even on both axes, so the samples all
  // fall on squares of one colour. The check accepts either colour, as long as none is blended.
  TBitmap32 nearest = Stretch(src, 16, 16, TResamplerKind::rkNearest);
  for (size_t i = 0; i < nearest.PixelCount(); ++i) {
    TColor32 p = nearest.Bits()[i];
    ASSERT_TRUE(p == 0xFFFFFFFFu || p == 0xFF000000u);
  }
}

TEST(Resample, ChannelsAreFilteredSeparately) {
  TBitmap32 src(2, 1);
  src.Pixel(0, 0) = 0x00FF0000u;
  src.Pixel(1, 0) = 0xFF0000FFu;
  // Area reduction of two pixels into one: the mean of each byte.
  TBitmap32 out = Stretch(src, 1, 1, TResamplerKind::rkLinear);
  // With weights of 8192 each, 255 gives 2088960, then 8160 after the first shift, and 128 after
  // the second: 127.5 rounds up to 0x80. The red of the fully transparent pixel counts at full
  // weight, so alpha does not scale the colours.
  EXPECT_EQ(out.Pixel(0, 0), 0x80800080u);
}

TEST(Resample, VisiblePartEqualsTheCropOfTheWhole) {
  // The fixed seed makes the noise the same on each run, and one 32-bit number fills all four
  // channels of a pixel.
  std::mt19937 rng(2);
  TBitmap32 src(23, 17);
  for (size_t i = 0; i < src.PixelCount(); ++i) src.Bits()[i] = rng();
  for (auto kind : kKinds) {
    for (auto [w, h] : {std::pair{61, 40}, std::pair{9, 5}}) {
      TBitmap32 whole = Stretch(src, w, h, kind);
      // Right and Bottom are exclusive. For 61 x 40 this is columns 3 to 58 and rows 2 to 38, so
      // the part is cut on all four sides.
      TRect vis{3, 2, w - 2, h - 1};
      // The callback gets y in coordinates of the whole target, but its row starts at the visible
      // part: row[0] is column vis.Left.
      ResampleRows(src, src.BoundsRect(), w, h, vis, kind, [&](int y, const TColor32* row) {
        for (int x = vis.Left; x < vis.Right; ++x)
          ASSERT_EQ(row[x - vis.Left], whole.Pixel(x, y)) << int(kind) << " " << x << "," << y;
      });
    }
  }
}

// The documented fixed point, as a plain loop over the axes' taps.
TBitmap32 RefStretch(const TBitmap32& src, int w, int h, TResamplerKind kind) {
  // The horizontal pass runs first, over all source rows, and the vertical pass reads its rounded
  // results. Swapping the passes would round at other places and could change the low bit.
  TResampleAxis ax = BuildResampleAxis(kind, 0, src.Width(), w, 0, w);
  TResampleAxis ay = BuildResampleAxis(kind, 0, src.Height(), h, 0, h);
  std::vector<int32_t> rows(size_t(src.Height()) * size_t(w) * 4);
  for (int sy = 0; sy < src.Height(); ++sy)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        int32_t sum = 0;
        for (int t = ax.Start[size_t(x)]; t < ax.Start[size_t(x) + 1]; ++t)
          sum += ax.Weight[size_t(t)] * int32_t((src.Pixel(ax.Index[size_t(t)], sy) >> (8 * c)) & 0xFF);
        // Weights carry 14 fraction bits; dropping 8 with rounding keeps 6. Intermediate values
        // stay signed and unclamped, since negative kernel weights can take them below 0 or above
        // 255.
        rows[(size_t(sy) * size_t(w) + size_t(x)) * 4 + size_t(c)] = (sum + 128) >> 8;
      }
  TBitmap32 out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TColor32 p = 0;
      for (int c = 0; c < 4; ++c) {
        int32_t sum = 0;
        for (int t = ay.Start[size_t(y)]; t < ay.Start[size_t(y) + 1]; ++t)
          sum += ay.Weight[size_t(t)] * rows[(size_t(ay.Index[size_t(t)]) * size_t(w) + size_t(x)) * 4 + size_t(c)];
        // The 6 bits kept earlier and 14 new ones make 20, so 1 << 19 is one half. The clamp comes
        // only here, before the byte is packed, or an overshoot would spill into the next channel.
        p |= TColor32(std::clamp((sum + (1 << 19)) >> 20, 0, 255)) << (8 * c);
      }
      out.Pixel(x, y) = p;
    }
  return out;
}

TEST(Resample, FastPathEqualsThePlainFixedPointLoop) {
  std::mt19937 rng(9);
  TBitmap32 src(41, 29);
  for (size_t i = 0; i < src.PixelCount(); ++i) src.Bits()[i] = rng();
  struct Size {
    // The sizes mix enlarging and reducing, and two of them leave one axis at its source length:
    // 41 wide and 29 high.
    int w, h;
  } sizes[] = {{97, 73}, {13, 7}, {41, 100}, {150, 3}, {5, 29}};
  for (auto kind : kKinds)
    for (const Size& sz : sizes) {
      TBitmap32 fast = Stretch(src, sz.w, sz.h, kind), ref = RefStretch(src, sz.w, sz.h, kind);
      ASSERT_EQ(0, std::memcmp(fast.Bits(), ref.Bits(), fast.PixelCount() * 4))
          << int(kind) << " " << sz.w << "x" << sz.h;
    }
}

TEST(Resample, ParallelEqualsSerial) {
  std::mt19937 rng(4);
  TBitmap32 src(500, 333);
  for (size_t i = 0; i < src.PixelCount(); ++i) src.Bits()[i] = rng();
  for (auto kind : kKinds) {
    for (auto [w, h] : {std::pair{1203, 801}, std::pair{97, 61}, std::pair{640, 100}}) {
      // The switch outlives this call, so it is set back before the second stretch and ahead of
      // the assertion; a failure then cannot leave later tests running serially.
      SetThreadPoolSerial(true);
      TBitmap32 a = Stretch(src, w, h, kind);
      SetThreadPoolSerial(false);
      TBitmap32 b = Stretch(src, w, h, kind);
      ASSERT_EQ(0, std::memcmp(a.Bits(), b.Bits(), a.PixelCount() * 4)) << int(kind) << " " << w << "x" << h;
    }
  }
}

}  // namespace
}  // namespace vx
