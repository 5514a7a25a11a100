/*
 * Checks the pixel filters against results worked out by hand, then against two rules shared by
 * the routines listed in AllRoutines: pixels outside the clip rectangle stay as they were, and a
 * run split over the thread pool gives the same pixels as a serial one. Inputs are built from a
 * fixed seed or from the pixel coordinates, so a failure repeats exactly. Two pieces of global
 * state matter for order: the random generator, reset before each run whose draws are compared,
 * and the thread pool's serial switch, turned off again before the parallel run.
 */
#include "platform/PixelFilters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Numeric.h"
#include "platform/ThreadPool.h"
#include "platform/support/RenderCompare.h"

namespace vx {
namespace {

// The casts keep only the low eight bits, so a component above 255 would wrap silently instead of
// clamping; computed arguments have to stay within 0..255.
constexpr TColor32 C(int r, int g, int b, int a = 255) {
  return Color32(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
}

TBitmap32 One(TColor32 c) {
  TBitmap32 b(1, 1);
  b.Pixel(0, 0) = c;
  return b;
}

// A linear congruential generator in wrapping 32-bit arithmetic: equal size and seed give equal
// bitmaps. Alpha is random too, so filters that should keep it are tested with varied values.
TBitmap32 Random32(int w, int h, uint32_t seed) {
  TBitmap32 b(w, h);
  uint32_t s = seed;
  for (size_t i = 0; i < b.PixelCount(); ++i) {
    s = s * 1664525u + 1013904223u;
    // With an odd multiplier and an odd increment the lowest bit of s merely alternates; folding
    // in higher bits breaks that pattern up.
    b.Bits()[i] = s ^ (s >> 13);
  }
  return b;
}

using vx::test::SamePixels;

// The weight is the colour's alpha minus the bias, clamped to 0..255. Weight 0 leaves the pixel
// alone, 255 copies the colour with its alpha, and values between mix red, green and blue but keep
// the pixel's alpha. Both products are shifted separately, so each loses its fraction: green in
// the w = 128 row is (10 * 127 >> 8) + (128 * 20 >> 8) = 4 + 10 = 14. For the INT32_MIN row, 0
// minus the bias does not fit in a 32-bit int, so the subtraction needs a wider type.
TEST(BlendPixel32Test, Table) {
  struct Case {
    TColor32 pixel, colour;
    int bias;
    TColor32 want;
  } cases[] = {
      {C(200, 10, 0, 50), C(100, 20, 255, 77), 77, C(200, 10, 0, 50)},  // weight 0
      {C(200, 10, 0, 50), C(100, 20, 255, 255), 0, C(100, 20, 255, 255)},  // copies alpha too
      {C(200, 10, 0, 50), C(100, 20, 255, 100), -200, C(100, 20, 255, 100)},  // clamped to 255
      // w = 128: (200 * 127 >> 8) + (128 * 100 >> 8) = 99 + 50
      {C(200, 10, 0, 50), C(100, 20, 255, 128), 0, C(149, 14, 127, 50)},
      {C(255, 255, 255, 9), C(0, 0, 0, 255), 1, C(0, 0, 0, 9)},  // w = 254: 255 * 1 >> 8 = 0
      // Biases from files may be any integer: the weight is still clamped.
      {C(200, 10, 0, 50), C(100, 20, 255, 0), INT32_MIN, C(100, 20, 255, 0)},
      {C(200, 10, 0, 50), C(100, 20, 255, 255), INT32_MAX, C(200, 10, 0, 50)},
  };
  for (const auto& c : cases) {
    TColor32 p = c.pixel;
    BlendPixel32(p, c.colour, c.bias);
    EXPECT_EQ(p, c.want) << std::hex << c.pixel << " " << c.colour << " " << std::dec << c.bias;
    // The same case goes through the whole-bitmap routine, which has to agree with the
    // single-pixel one. Reading the second pixel shows that the loop goes past the first.
    TBitmap32 b(2, 1);
    b.Clear(c.pixel);
    BlendColor32(b, c.colour, c.bias);
    EXPECT_EQ(b.Pixel(1, 0), c.want) << "BlendColor32 " << c.bias;
  }
}

// One row of the table: run is applied to a bitmap holding just the pixel in, and want is what
// must be there afterwards. The name becomes part of the test name, so it must be unique and use
// only letters, digits and underscores.
struct PixelCase {
  std::string name;
  std::function<void(TBitmap32&)> run;
  TColor32 in, want;
};

// Fits routines whose result for a pixel depends on that pixel alone; filters that read neighbours
// or the whole bitmap have their own tests below.
class PerPixelTable : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PerPixelTable, Value) {
  const PixelCase& c = GetParam();
  TBitmap32 b = One(c.in);
  c.run(b);
  EXPECT_EQ(b.Pixel(0, 0), c.want) << std::hex << b.Pixel(0, 0) << " want " << c.want;
}

// Expected values include the truncation of >> 8. Lighten adds amount * (255 - c) >> 8: for 81 on
// 100 that is 81 * 155 >> 8 = 49, giving 149. Darken subtracts amount * c >> 8: 81 * 100 >> 8 =
// 31, giving 69. An amount clamped to 255 therefore takes black to 255 * 255 >> 8 = 254, not 255.
// SepiaDarker follows the same pattern after toning: 255 - 127 = 128. HslDesaturate ends at the
// mean of the largest and smallest channel, (200 + 50) / 2 = 125.
INSTANTIATE_TEST_SUITE_P(
    Filters, PerPixelTable,
    ::testing::Values(
        PixelCase{"SepiaWhite", [](TBitmap32& b) { SepiaTone32(b, 0); }, C(255, 255, 255, 3), C(255, 241, 199, 3)},
        PixelCase{"SepiaBlack", [](TBitmap32& b) { SepiaTone32(b, 0); }, C(0, 0, 0), C(49, 0, 0)},
        // Intensity (61*100 + 174*150 + 21*200) >> 8 = 142.
        PixelCase{"SepiaMid", [](TBitmap32& b) { SepiaTone32(b, 0); }, C(100, 150, 200), C(191, 128, 86)},
        PixelCase{"SepiaBrighter", [](TBitmap32& b) { SepiaTone32(b, 128); }, C(0, 0, 0), C(152, 127, 127)},
        PixelCase{"SepiaDarker", [](TBitmap32& b) { SepiaTone32(b, -128); }, C(255, 255, 255), C(128, 121, 100)},
        PixelCase{"SepiaClampedAmount", [](TBitmap32& b) { SepiaTone32(b, 1000); }, C(0, 0, 0), C(254, 254, 254)},
        PixelCase{"Grayscale", [](TBitmap32& b) { Grayscale32(b); }, C(100, 150, 200, 7), C(142, 142, 142, 7)},
        PixelCase{"Negative", [](TBitmap32& b) { Negative32(b); }, C(0, 100, 255, 7), C(255, 155, 0, 7)},
        PixelCase{"ThresholdAtLevelIsBelow", [](TBitmap32& b) { Threshold32(b, 127, clWhite32, false, C(0, 0, 0)); },
                  C(127, 127, 127, 5), C(0, 0, 0)},
        PixelCase{"ThresholdAbove", [](TBitmap32& b) { Threshold32(b, 127, clWhite32, false, C(0, 0, 0)); },
                  C(128, 128, 128, 5), clWhite32},
        PixelCase{"ThresholdKeepAlpha", [](TBitmap32& b) { Threshold32(b, 127, C(1, 2, 3, 4), true, 0); },
                  C(128, 128, 128, 5), C(1, 2, 3, 5)},
        PixelCase{"Lighten81", [](TBitmap32& b) { Lighten32(b, 81); }, C(100, 0, 255, 1), C(149, 80, 255, 1)},
        PixelCase{"Darken81", [](TBitmap32& b) { Darken32(b, 81); }, C(100, 0, 255, 1), C(69, 0, 175, 1)},
        PixelCase{"LightenClamped", [](TBitmap32& b) { Lighten32(b, 300); }, C(0, 0, 0), C(254, 254, 254)},
        PixelCase{"DarkenNegativeIsZero", [](TBitmap32& b) { Darken32(b, -40); }, C(9, 8, 7), C(9, 8, 7)},
        PixelCase{"RotateForward", [](TBitmap32& b) { RotateChannels32(b, true); }, C(1, 2, 3, 4), C(3, 1, 2, 4)},
        PixelCase{"RotateBack", [](TBitmap32& b) { RotateChannels32(b, false); }, C(1, 2, 3, 4), C(2, 3, 1, 4)},
        // HSL: pure red at no change loses one step through the 255 / 256 seam.
        PixelCase{"HslIdentityRed", [](TBitmap32& b) { AdjustHSL32(b, 0, 0, 0); }, C(255, 0, 0, 9), C(254, 0, 0, 9)},
        PixelCase{"HslHue120", [](TBitmap32& b) { AdjustHSL32(b, 120, 0, 0); }, C(255, 0, 0), C(0, 253, 0)},
        PixelCase{"HslGreyOnlyLightness", [](TBitmap32& b) { AdjustHSL32(b, 77, 200, 128); }, C(100, 100, 100),
                  C(177, 177, 177)},
        PixelCase{"HslDesaturate", [](TBitmap32& b) { AdjustHSL32(b, 0, -255, 0); }, C(200, 100, 50),
                  C(125, 125, 125)},
        PixelCase{"HslSaturate", [](TBitmap32& b) { AdjustHSL32(b, 0, 255, 0); }, C(200, 100, 50), C(250, 83, 0)},
        PixelCase{"HslClampsArguments", [](TBitmap32& b) { AdjustHSL32(b, 0, 9999, 0); }, C(200, 100, 50),
                  C(250, 83, 0)},
        PixelCase{"BlendColor", [](TBitmap32& b) { BlendColor32(b, C(100, 20, 255, 128), 0); }, C(200, 10, 0, 50),
                  C(149, 14, 127, 50)}),
    [](const auto& info) { return info.param.name; });

// Hue shifts of 180 and -180 degrees reach the same point on the colour circle, so the pixels must
// match exactly, also with saturation and lightness changed.
TEST(AdjustHSL32Test, HueEndsAgree) {
  TBitmap32 a = Random32(16, 16, 3), b = a;
  AdjustHSL32(a, 180, 40, -30);
  AdjustHSL32(b, -180, 40, -30);
  EXPECT_TRUE(SamePixels(a, b));
  // Lowering saturation never raises it: max - min never grows.
  TBitmap32 c = Random32(16, 16, 4), d = c;
  AdjustHSL32(d, 0, -255, 0);
  for (size_t i = 0; i < c.PixelCount(); ++i) {
    auto spread = [](TColor32 p) {
      int r = RedComponent(p), g = GreenComponent(p), bl = BlueComponent(p);
      return std::max({r, g, bl}) - std::min({r, g, bl});
    };
    // A spread of up to 2 passes even where the source pixel was grey or nearly so, leaving room
    // for integer rounding in the HSL conversion.
    EXPECT_LE(spread(d.Bits()[i]), std::max(2, spread(c.Bits()[i])));
  }
}

// The clip starts at (1, 1), so mask pixel (0, 0) acts on bitmap pixel (1, 1) and the 2 x 2 mask
// reaches as far as (2, 2). The mask pixels are greys, whose intensity equals their channel value
// because the weights 61 + 174 + 21 add up to 256.
TEST(MaskTest, AreaStartsAtClipOriginAndReadsMaskFromZero) {
  TBitmap32 b(4, 4);
  b.Clear(C(200, 200, 200, 200));
  b.SetClipRect({1, 1, 4, 4});
  TBitmap32 mask(2, 2);
  mask.Pixel(0, 0) = C(0, 0, 0);
  mask.Pixel(1, 0) = C(255, 255, 255);
  mask.Pixel(0, 1) = C(100, 100, 100);
  mask.Pixel(1, 1) = C(250, 250, 250);
  // Each copy has to carry the clip rectangle along with the pixels; otherwise the mask would land
  // at (0, 0) and the expected positions would be wrong.
  TBitmap32 a = b;
  MaskToAlpha32(a, mask, false, false);
  EXPECT_EQ(AlphaComponent(a.Pixel(1, 1)), 0);
  EXPECT_EQ(AlphaComponent(a.Pixel(2, 1)), 255);
  EXPECT_EQ(AlphaComponent(a.Pixel(1, 2)), 100);
  EXPECT_EQ(AlphaComponent(a.Pixel(3, 3)), 200);  // beyond the mask
  EXPECT_EQ(AlphaComponent(a.Pixel(0, 0)), 200);  // outside the clip
  EXPECT_EQ(RedComponent(a.Pixel(1, 1)), 200);
  TBitmap32 k = b;
  MaskToAlpha32(k, mask, true, true);  // min(alpha, 255 - v)
  EXPECT_EQ(AlphaComponent(k.Pixel(1, 1)), 200);
  EXPECT_EQ(AlphaComponent(k.Pixel(2, 1)), 0);
  EXPECT_EQ(AlphaComponent(k.Pixel(1, 2)), 155);
  // Blend towards black with weight alpha - m (intensity) or alpha - 255 + m.
  TBitmap32 v = b;
  // The mask value is subtracted from the colour's alpha 200: black mask gives 200, grey 100 gives
  // 100, and white gives -55, which is clamped to 0.
  BlendByMask32(v, mask, C(0, 0, 0, 200), true);
  EXPECT_EQ(RedComponent(v.Pixel(1, 1)), (200 * 55) >> 8);   // w = 200
  EXPECT_EQ(RedComponent(v.Pixel(2, 1)), 200);               // w = 0
  EXPECT_EQ(RedComponent(v.Pixel(1, 2)), (200 * 155) >> 8);  // w = 100
  TBitmap32 o = b;
  // With alpha 255 the second form reduces to w = m, so white copies the colour whole, alpha
  // included, and black leaves the pixel alone.
  BlendByMask32(o, mask, C(0, 0, 0, 255), false);
  EXPECT_EQ(RedComponent(o.Pixel(2, 1)), 0);                 // w = 255: the colour itself
  EXPECT_EQ(AlphaComponent(o.Pixel(2, 1)), 255);
  EXPECT_EQ(RedComponent(o.Pixel(1, 1)), 200);               // w = 0
  // A mask's clip rectangle moves the area but the mask is still read from (0, 0).
  TBitmap32 s = b;
  mask.SetClipRect({1, 1, 2, 2});
  MaskToAlpha32(s, mask, false, false);
  // Alpha 0 comes from mask pixel (0, 0). Had the mask been read from its own clip origin (1, 1),
  // the result would be 250.
  EXPECT_EQ(AlphaComponent(s.Pixel(2, 2)), 0);
  EXPECT_EQ(AlphaComponent(s.Pixel(1, 1)), 200);
  // An empty mask changes nothing.
  TBitmap32 e = b;
  MaskToAlpha32(e, TBitmap32(), false, false);
  BlendByMask32(e, TBitmap32(), clBlack32, false);
  EXPECT_TRUE(SamePixels(e, b));
}

// Writes each pixel's position into its value: x in the lowest four bits, y in the next four, and
// x + 1 in the top byte. Positions stay distinct and can be read back while x and y are below 16,
// which holds for the sizes used here.
TBitmap32 Numbered(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel(x, y) = TColor32(0x01000000u * (x + 1) + 16 * y + x);
  return b;
}

// Each row says which source pixel must end up at (x, y). Horizontally the mirror is taken inside
// the clip: with columns 1..2, column 1 gets column 2, whereas mirroring over the full width of 3
// would leave column 1 in place.
TEST(Flip32Test, Table) {
  struct Case {
    bool h, v;
    TRect clip;
    int x, y, fromX, fromY;
  } cases[] = {
      {true, false, {0, 0, 3, 2}, 0, 0, 2, 0},   {true, false, {0, 0, 3, 2}, 2, 1, 0, 1},
      {false, true, {0, 0, 3, 2}, 1, 0, 1, 1},   {true, true, {0, 0, 3, 2}, 0, 0, 2, 1},
      {true, false, {1, 0, 3, 2}, 1, 0, 2, 0},   {true, false, {1, 0, 3, 2}, 0, 0, 0, 0},
      // The mirror row is taken over the whole height, not the clip rows.
      {false, true, {0, 0, 3, 1}, 0, 0, 0, 1},   {false, true, {0, 0, 3, 1}, 0, 1, 0, 1},
      {false, false, {0, 0, 3, 2}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TBitmap32 b = Numbered(3, 2);
    const TBitmap32 src = b;
    b.SetClipRect(c.clip);
    Flip32(b, c.h, c.v);
    EXPECT_EQ(b.Pixel(c.x, c.y), src.Pixel(c.fromX, c.fromY)) << c.h << c.v << " " << c.x << "," << c.y;
  }
}

// The last column and row are outside the processed area, so a 5 x 3 bitmap is handled as 4 x 2.
// Means are truncated, alpha included: the second cell's reds 20, 30, 21 and 31 sum to 102, and
// 102 div 4 = 25.
TEST(Pixelize32Test, CellMeansSkipLastColumnAndRow) {
  // 5 x 3, cells 2 x 2: columns 0..3 in two full cells, rows 0..1 in one band.
  TBitmap32 b(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) b.Pixel(x, y) = C(10 * x + y, 0, 0, 100 + 10 * x + y);
  const TBitmap32 before = b;
  Pixelize32(b, 2, 2);
  // Cell 0: red 0, 10, 1, 11 -> 22 div 4 = 5; alpha 100 + the same.
  EXPECT_EQ(b.Pixel(0, 0), C(5, 0, 0, 105));
  EXPECT_EQ(b.Pixel(1, 1), C(5, 0, 0, 105));
  EXPECT_EQ(b.Pixel(2, 0), C(25, 0, 0, 125));
  for (int y = 0; y < 3; ++y) EXPECT_EQ(b.Pixel(4, y), before.Pixel(4, y));
  for (int x = 0; x < 5; ++x) EXPECT_EQ(b.Pixel(x, 2), before.Pixel(x, 2));
  // A partial last cell is averaged over its own columns.
  TBitmap32 p(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) p.Pixel(x, y) = C(x * 40, y * 50, 0, 255);
  Pixelize32(p, 2, 5);  // W = 5: cells {0,1} {2,3} {4}; one band of rows 0..2
  // The last cell has one column and three rows: red stays 160 and green is (0 + 50 + 100) / 3 =
  // 50.
  EXPECT_EQ(p.Pixel(4, 0), C(160, 50, 0, 255));
  EXPECT_EQ(p.Pixel(0, 2), C(20, 50, 0, 255));
  EXPECT_EQ(p.Pixel(5, 0), C(200, 0, 0, 255));
  EXPECT_EQ(p.Pixel(0, 3), C(0, 150, 0, 255));
  // Cell sizes below 1 do nothing.
  TBitmap32 z = Random32(5, 5, 1);
  const TBitmap32 zb = z;
  Pixelize32(z, 0, 3);
  Pixelize32(z, 3, -1);
  EXPECT_TRUE(SamePixels(z, zb));
}

// The relief shade replaces red, green and blue while alpha is kept. The first and last columns
// get no relief, only the pixel's own intensity, which is why columns 0 and 3 stay pure white and
// black in the first case.
TEST(Emboss32Test, ReliefTable) {
  // Left half white, right half black: Nx = 3 * 191 - 0 = 573 on both inner
  // columns -> round(103635 / sqrt(573^2 + 76.5^2)) = 179.
  TBitmap32 a(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) a.Pixel(x, y) = x < 2 ? C(255, 255, 255, 9) : C(0, 0, 0, 9);
  Emboss32(a, 20, 30, 45);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(a.Pixel(0, y), C(255, 255, 255, 9));
    EXPECT_EQ(a.Pixel(1, y), C(179, 179, 179, 9));
    EXPECT_EQ(a.Pixel(2, y), C(179, 179, 179, 9));
    EXPECT_EQ(a.Pixel(3, y), C(0, 0, 0, 9));
  }
  // Top half black, bottom half white: Ny = 573 on every row, including the
  // first and last (their copies repeat the neighbouring row) -> 114.
  TBitmap32 v(3, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) v.Pixel(x, y) = y < 2 ? C(0, 0, 0) : C(255, 255, 255);
  Emboss32(v, 20, 30, 45);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(RedComponent(v.Pixel(1, y)), 114) << y;
  // Flat: the background shade round(sin 45 * 255.9) = 181; edges keep their intensity.
  TBitmap32 f(5, 5);
  f.Clear(C(10, 200, 30));
  Emboss32(f, 20, 30, 45);
  EXPECT_EQ(f.Pixel(2, 2), C(181, 181, 181));
  EXPECT_EQ(f.Pixel(0, 2), C(Intensity(C(10, 200, 30)), Intensity(C(10, 200, 30)), Intensity(C(10, 200, 30))));
  // Too small or depth 0: unchanged.
  for (auto [w, h, d] : {std::tuple{2, 5, 20}, std::tuple{5, 2, 20}, std::tuple{5, 5, 0}}) {
    TBitmap32 s = Random32(w, h, 8);
    const TBitmap32 sb = s;
    Emboss32(s, d, 30, 45);
    EXPECT_TRUE(SamePixels(s, sb));
  }
}

// Halves go to the even neighbour, so 2.5 becomes 2 and 7.5 becomes 8, and the crop is 6 wide
// rather than 5. Fractions outside 0..1 are cut to the bitmap, and a reversed rectangle gives an
// empty result.
TEST(CropToFraction32Test, RoundedAndClipped) {
  const TBitmap32 src = Numbered(10, 10);
  TBitmap32 t;
  CropToFraction32(t, src, {0.25, 0.25, 0.75, 0.75});  // 2.5 -> 2, 7.5 -> 8
  ASSERT_EQ(t.Width(), 6);
  ASSERT_EQ(t.Height(), 6);
  EXPECT_EQ(t.Pixel(0, 0), src.Pixel(2, 2));
  EXPECT_EQ(t.Pixel(5, 5), src.Pixel(7, 7));
  CropToFraction32(t, src, {-1, 0.5, 2, 3});
  EXPECT_EQ(t.Width(), 10);
  EXPECT_EQ(t.Height(), 5);
  EXPECT_EQ(t.Pixel(0, 0), src.Pixel(0, 5));
  CropToFraction32(t, src, {0.9, 0.9, 0.1, 0.1});
  EXPECT_TRUE(t.Empty());
  TBitmap32 self = src;
  // Target and source are the same object here, so the source pixels must not be lost when the
  // target is resized.
  CropToFraction32(self, self, {0.5, 0.5, 1, 1});
  ASSERT_EQ(self.Width(), 5);
  EXPECT_EQ(self.Pixel(0, 0), src.Pixel(5, 5));
}

// Levels between low and high are stretched to 0..255 and the rest are clamped: 2 becomes (2 - 1)
// * 255 / 253, about 1. Alpha becomes 255 only when the stretch happens; the bitmaps without a
// spread keep theirs.
TEST(AutoLevels32Test, StretchesAndSetsAlpha) {
  // A grey ramp 0..255: m = round(256 * 0.4 / 200 + 0.5) = 1, low 1, high 254.
  TBitmap32 b(256, 1);
  for (int x = 0; x < 256; ++x) b.Pixel(x, 0) = C(x, x, x, 10);
  AutoLevels32(b, 0.4f);
  struct Case {
    int x, want;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {128, 128}, {254, 255}, {255, 255}};
  for (const auto& c : cases) EXPECT_EQ(b.Pixel(c.x, 0), C(c.want, c.want, c.want, 255)) << c.x;
  // One colour (no spread in a channel) changes nothing.
  TBitmap32 one(7, 5);
  one.Clear(C(10, 20, 30, 40));
  AutoLevels32(one, 0.4f);
  EXPECT_EQ(one.Pixel(3, 3), C(10, 20, 30, 40));
  TBitmap32 partly(2, 1);
  partly.Pixel(0, 0) = C(0, 5, 0, 1);
  partly.Pixel(1, 0) = C(255, 5, 255, 1);  // two pixels: no channel keeps a spread
  // Here m = round(2 * 0.4 / 200 + 0.5) = 1, so trimming one pixel at each end of a two-pixel
  // bitmap uses up even the 0 and 255 of red.
  AutoLevels32(partly, 0.4f);
  EXPECT_EQ(partly.Pixel(1, 0), C(255, 5, 255, 1));
}

// The filter draws from the shared random generator, so its results can be compared only if the
// generator is reset first and the draws are made in the same number and order.
TEST(Jitter32Test, DrawOrderRangeAndRadiusZero) {
  const TBitmap32 src = Numbered(6, 5);
  // Radius 0 keeps every pixel, with the target being the source.
  TBitmap32 same = src;
  Jitter32(same, same, 0);
  EXPECT_TRUE(SamePixels(same, src));
  // The x offset is drawn before the y offset, pixel by pixel in row order.
  ResetRandomState();
  TBitmap32 want = src;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // The declarators are evaluated left to right, which fixes x before y. Both numbers are
      // drawn even if the position turns out to lie outside the bitmap; skipping one would shift
      // the draws for all later pixels.
      const int dx = RandomInt(4) + x - 2, dy = RandomInt(4) + y - 2;
      // The read is from want itself, so a pixel may pick up one already replaced earlier in the
      // loop. That matches a call whose target is also its source.
      if (dx >= 0 && dx < 6 && dy >= 0 && dy < 5) want.Pixel(x, y) = want.Pixel(dx, dy);
    }
  ResetRandomState();
  TBitmap32 got = src;
  Jitter32(got, got, 2);
  EXPECT_TRUE(SamePixels(got, want));
  // Separate target: every pixel comes from within the radius or stays.
  ResetRandomState();
  TBitmap32 t(6, 5);
  // Marks pixels that are not written. The marker cannot be mistaken for a source pixel, whose top
  // byte is at most 6 here.
  t.Clear(0x12345678u);
  Jitter32(t, src, 1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const TColor32 p = t.Pixel(x, y);
      if (p == 0x12345678u) continue;
      const int fx = int(p & 0xF), fy = int((p >> 4) & 0xF);
      EXPECT_LE(std::abs(fx - x), 1);
      EXPECT_LE(std::abs(fy - y), 1);
    }
  ResetRandomState();
}

// ---------------------------------------------------------------- over all routines

struct Routine {
  std::string name;
  std::function<void(TBitmap32&)> run;
};

// Built once on first use and then shared, so all runs see the same mask. At 40 x 40 it covers the
// small test bitmap completely but only a corner of the large one, which leaves pixels beyond the
// mask there.
const TBitmap32& TestMask() {
  static const TBitmap32 m = Random32(40, 40, 77);
  return m;
}

// The arguments are chosen so that each routine changes something in a random bitmap; one set to
// do nothing would fail the changedInside check. A new routine added here goes through both tests
// below.
std::vector<Routine> AllRoutines() {
  return {
      {"BlendColor", [](TBitmap32& b) { BlendColor32(b, C(10, 200, 30, 150), 20); }},
      {"Sepia", [](TBitmap32& b) { SepiaTone32(b, 40); }},
      {"Grayscale", [](TBitmap32& b) { Grayscale32(b); }},
      {"Negative", [](TBitmap32& b) { Negative32(b); }},
      {"MaskToAlpha", [](TBitmap32& b) { MaskToAlpha32(b, TestMask(), true, true); }},
      {"BlendByMask", [](TBitmap32& b) { BlendByMask32(b, TestMask(), C(0, 0, 0, 200), true); }},
      {"Threshold", [](TBitmap32& b) { Threshold32(b, 127, clWhite32, false, clBlack32); }},
      {"FlipH", [](TBitmap32& b) { Flip32(b, true, false); }},
      {"FlipV", [](TBitmap32& b) { Flip32(b, false, true); }},
      {"FlipHV", [](TBitmap32& b) { Flip32(b, true, true); }},
      {"Lighten", [](TBitmap32& b) { Lighten32(b, 81); }},
      {"Darken", [](TBitmap32& b) { Darken32(b, 81); }},
      {"HSL", [](TBitmap32& b) { AdjustHSL32(b, 35, 120, -20); }},
      {"Pixelize", [](TBitmap32& b) { Pixelize32(b, 3, 4); }},
      {"Jitter", [](TBitmap32& b) {
         // The reset belongs inside the lambda: each run then starts from the same random
         // sequence, without which the serial and parallel results could not be compared.
         ResetRandomState();
         Jitter32(b, b, 3);
       }},
      {"RotateChannels", [](TBitmap32& b) { RotateChannels32(b, false); }},
      {"Emboss", [](TBitmap32& b) { Emboss32(b, 20, 30, 45); }},
      {"AutoLevels", [](TBitmap32& b) { AutoLevels32(b, 0.4f); }},
      {"Mosaic", [](TBitmap32& b) { Mosaic32(b, 30, 45, true, 0, 1); }},
      {"MosaicHex", [](TBitmap32& b) { Mosaic32(b, 30, 0, false, 1, 2); }},
  };
}

class AllRoutinesTest : public ::testing::TestWithParam<Routine> {};

// The right and bottom edges of the clip are exclusive. The copy in before is taken ahead of the
// run and serves as reference for the pixels both inside and outside.
TEST_P(AllRoutinesTest, NarrowedClipLeavesTheRestUntouched) {
  TBitmap32 b = Random32(23, 19, 11);
  const TBitmap32 before = b;
  const TRect clip{4, 3, 17, 15};
  b.SetClipRect(clip);
  GetParam().run(b);
  int changedInside = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const bool inside = x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
      if (!inside) {
        ASSERT_EQ(b.Pixel(x, y), before.Pixel(x, y)) << GetParam().name << " at " << x << "," << y;
      } else if (b.Pixel(x, y) != before.Pixel(x, y)) {
        ++changedInside;
      }
    }
  // Without this check a routine that did nothing at all would pass.
  EXPECT_GT(changedInside, 0) << GetParam().name;
  // An empty clip rectangle is a no-op.
  TBitmap32 e = before;
  // Left equals right, so the rectangle has no width although it spans four rows.
  e.SetClipRect({5, 5, 5, 9});
  GetParam().run(e);
  EXPECT_TRUE(SamePixels(e, before)) << GetParam().name;
}

// The clip starts at row 2 and column 1, so a chunk that counted rows from the top of the bitmap
// instead of from the clip would show up as a difference.
TEST_P(AllRoutinesTest, RowSplitEqualsPlainLoop) {
  // Large enough to be split into several chunks.
  TBitmap32 a = Random32(301, 523, 5);
  a.SetClipRect({1, 2, 300, 520});
  TBitmap32 b = a;
  SetThreadPoolSerial(true);
  GetParam().run(a);
  // The switch is global: left on, it would make the second run serial as well, so the comparison
  // would prove nothing, and later tests would run serially too.
  SetThreadPoolSerial(false);
  GetParam().run(b);
  EXPECT_TRUE(SamePixels(a, b)) << GetParam().name;
}

// ValuesIn copies the routines out of the temporary vector, so nothing refers to it once
// registration is done.
INSTANTIATE_TEST_SUITE_P(Filters, AllRoutinesTest, ::testing::ValuesIn(AllRoutines()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vx
