/*
 * Checks gradients in three stages: the colour ramp indexed 0 to 255, the pattern bitmap in which
 * a style assigns a ramp index to each pixel, and the TGradient object that combines them. Ramp
 * and style tests are tables with known results; the style tests use a black-to-white ramp so that
 * indexes can be read back as grey levels. The TGradient tests follow its setters, which normally
 * rebuild the pattern at once, through held updates, loading, custom patterns and painting.
 */
#include "platform/Gradient.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Red sits in the lowest byte and blue in the third, the Windows colour order. Bitmap pixels use
// another layout, which is why expected values there go through Color32.
constexpr uint32_t kRedWin = 0x000000FF, kBlueWin = 0x00FF0000;

struct RampCase {
  const char* what;
  uint32_t begin, end;
  int shift, rotation;
  bool reverse;
  int index;
  int r, g, b;
};

// Rotation 50 folds the ramp at index 127, which leaves 127 steps up and 128 down. Index 100 gives
// 100 * 255 / 127 = 200 and index 200 gives 55 * 255 / 128 = 109, both truncated.
const RampCase kRampCases[] = {
    {"plain ramp start", clBlack, clWhite, 0, 0, false, 0, 0, 0, 0},
    {"plain ramp middle", clBlack, clWhite, 0, 0, false, 77, 77, 77, 77},
    {"plain ramp end", clBlack, clWhite, 0, 0, false, 255, 255, 255, 255},
    {"falling ramp truncates toward zero", clWhite, clBlack, 0, 0, false, 1, 254, 254, 254},
    {"channels apart", kRedWin, kBlueWin, 0, 0, false, 128, 127, 0, 128},
    {"reverse", kRedWin, kBlueWin, 0, 0, true, 0, 0, 0, 255},
    {"shift 100 gives the end colour", kRedWin, kBlueWin, 100, 0, false, 0, 0, 0, 255},
    {"shift 100 gives the end colour", kRedWin, kBlueWin, 100, 0, false, 200, 0, 0, 255},
    {"shift -100 gives the begin colour", kRedWin, kBlueWin, -100, 0, false, 255, 255, 0, 0},
    {"shift 50 moves from (MulDiv 127.5 -> 128)", clBlack, clWhite, 50, 0, false, 0, 128, 128, 128},
    {"shift 50 keeps to", clBlack, clWhite, 50, 0, false, 255, 255, 255, 255},
    {"shift -50 moves to", clBlack, clWhite, -50, 0, false, 255, 127, 127, 127},
    {"shift clamps to 100", kRedWin, kBlueWin, 250, 0, false, 0, 0, 0, 255},
    {"rotation 50 peaks at 127", clBlack, clWhite, 0, 50, false, 127, 255, 255, 255},
    {"rotation 50 returns at 255", clBlack, clWhite, 0, 50, false, 255, 0, 0, 0},
    {"rotation 50 rising half", clBlack, clWhite, 0, 50, false, 100, 200, 200, 200},
    {"rotation 50 falling half", clBlack, clWhite, 0, 50, false, 200, 109, 109, 109},
    {"rotation 100 reverses (start)", clBlack, clWhite, 0, 100, false, 0, 255, 255, 255},
    {"rotation 100 reverses (end)", clBlack, clWhite, 0, 100, false, 255, 0, 0, 0},
    {"rotation -100 reverses (start)", clBlack, clWhite, 0, -100, false, 0, 255, 255, 255},
    {"rotation -100 reverses (end)", clBlack, clWhite, 0, -100, false, 255, 0, 0, 0},
    {"rotation -50 starts at to", clBlack, clWhite, 0, -50, false, 0, 255, 255, 255},
    {"rotation -50 reaches from at 128", clBlack, clWhite, 0, -50, false, 128, 0, 0, 0},
    {"rotation -50 back at to", clBlack, clWhite, 0, -50, false, 255, 255, 255, 255},
    {"rotation -50 second half", clBlack, clWhite, 0, -50, false, 200, 145, 145, 145},
    {"system colour resolved", clBlack, 0x8000000Fu /* button face */, 0, 0, false, 255, 240, 240, 240},
};

TEST(GradientRamp, TableOfParameters) {
  for (const auto& c : kRampCases) {
    TGradientColors ramp = BuildGradientRamp(c.begin, c.end, c.shift, c.rotation, c.reverse);
    const TRGBQuad& q = ramp[size_t(c.index)];
    EXPECT_EQ(q.rgbRed, c.r) << c.what;
    EXPECT_EQ(q.rgbGreen, c.g) << c.what;
    EXPECT_EQ(q.rgbBlue, c.b) << c.what;
  }
}

struct StyleCase {
  TGradientStyle style;
  int w, h;
  int tl, tr, bl, br, centre;  // ramp indexes; centre is (w / 2, h / 2)
};

// The sizes let the indexes run up to 255. For a corner radial of 181x181 the far corner is
// sqrt(180² + 180²) = 254.6 away, expected as 255, and the centre (90, 90) is 127.3 away, expected
// as 127. In the 128x129 gsDiagonalLF the index is x + y: 127 at the top right, 128 at the bottom
// left and 255 at the bottom right.
const StyleCase kStyleCases[] = {
    {gsRadialC, 362, 362, 255, 255, 255, 255, 0},
    {gsRadialT, 362, 181, 180, 180, 255, 255, 90},
    {gsRadialB, 362, 181, 255, 255, 180, 180, 90},
    {gsRadialL, 181, 362, 180, 255, 180, 255, 90},
    {gsRadialR, 181, 362, 255, 180, 255, 180, 90},
    {gsRadialTL, 181, 181, 0, 180, 180, 255, 127},
    {gsRadialTR, 181, 181, 180, 0, 255, 180, 127},
    {gsRadialBL, 181, 181, 180, 255, 0, 180, 127},
    {gsRadialBR, 181, 181, 255, 180, 180, 0, 127},
    {gsLinearH, 256, 1, 0, 255, 0, 255, 128},
    {gsLinearV, 1, 256, 0, 0, 255, 255, 128},
    {gsReflectedH, 1, 512, 255, 255, 255, 255, 0},
    {gsReflectedV, 512, 1, 255, 255, 255, 255, 0},
    {gsDiagonalLF, 128, 129, 0, 127, 128, 255, 128},
    {gsDiagonalLB, 128, 129, 127, 0, 255, 128, 127},
    {gsDiagonalRF, 256, 256, 255, 0, 0, 255, 1},
    {gsDiagonalRB, 256, 256, 0, 255, 255, 0, 0},
    {gsArrowL, 129, 256, 255, 127, 255, 127, 64},
    {gsArrowR, 129, 256, 127, 255, 127, 255, 64},
    {gsArrowU, 256, 129, 255, 255, 127, 127, 64},
    {gsArrowD, 256, 129, 127, 127, 255, 255, 64},
    {gsDiamond, 256, 256, 255, 255, 255, 255, 1},
    {gsButterfly, 256, 256, 128, 128, 127, 128, 128},
};

// With a black-to-white ramp a pattern pixel's grey level is its index.
TEST(GradientStyles, SizeCornersAndCentre) {
  const TGradientColors ramp = BuildGradientRamp(clBlack, clWhite, 0, 0, false);
  // Fails when rows are added or dropped without adjusting the count.
  ASSERT_EQ(sizeof(kStyleCases) / sizeof(kStyleCases[0]), 23u);
  for (const auto& c : kStyleCases) {
    TBitmap32 p;
    ASSERT_TRUE(RenderGradientPattern(c.style, ramp, p)) << c.style;
    ASSERT_EQ(p.Width(), c.w) << c.style;
    ASSERT_EQ(p.Height(), c.h) << c.style;
    // Reading one channel is enough, since the three are equal on a grey ramp.
    auto grey = [&](int x, int y) { return int(RedComponent(p.Pixel(x, y))); };
    EXPECT_EQ(grey(0, 0), c.tl) << "style " << c.style;
    EXPECT_EQ(grey(c.w - 1, 0), c.tr) << "style " << c.style;
    EXPECT_EQ(grey(0, c.h - 1), c.bl) << "style " << c.style;
    EXPECT_EQ(grey(c.w - 1, c.h - 1), c.br) << "style " << c.style;
    EXPECT_EQ(grey(c.w / 2, c.h / 2), c.centre) << "style " << c.style;
    EXPECT_EQ(AlphaComponent(p.Pixel(0, 0)), 255);
  }
}

TEST(GradientStyles, RadialCentreQuadrantsMirror) {
  const TGradientColors ramp = BuildGradientRamp(clBlack, clWhite, 0, 0, false);
  TBitmap32 p;
  RenderGradientPattern(gsRadialC, ramp, p);
  // An even size of 362 has no single middle pixel, so the four pixels around the middle all take
  // index 0.
  for (int x : {180, 181})
    for (int y : {180, 181}) EXPECT_EQ(RedComponent(p.Pixel(x, y)), 0);
  // Column x mirrors to 361 - x. The steps of 7 and 5 take samples instead of comparing each
  // pixel.
  for (int y = 0; y < 362; y += 7)
    for (int x = 0; x < 181; x += 5) ASSERT_EQ(p.Pixel(x, y), p.Pixel(361 - x, y));
  // Every index of every style lies in 0..255 by construction of the
  // formulas, never by clamping: check the extremes are reached too.
  EXPECT_EQ(GradientPatternIndex(gsLinearH, 255, 0), 255);
  // Row 181 is a centre row, so the index is just the horizontal distance from column 180 to
  // column 0.
  EXPECT_EQ(GradientPatternIndex(gsRadialC, 0, 181), 180);
}

TEST(GradientStyles, CustomIsNotRendered) {
  TBitmap32 p(3, 3);
  EXPECT_FALSE(RenderGradientPattern(gsCustom, TGradientColors{}, p));
  // A refused style must leave the bitmap passed in at its old size.
  EXPECT_EQ(p.Width(), 3);
  EXPECT_FALSE(RenderGradientPattern(TGradientStyle(40), TGradientColors{}, p));
}

TEST(GradientControl, DefaultsAndRebuild) {
  TGradient g;
  EXPECT_EQ(g.ColorBegin(), clWhite);
  EXPECT_EQ(g.ColorEnd(), clBtnFace);
  EXPECT_EQ(g.Style(), gsRadialC);
  EXPECT_FALSE(g.StoreColorBegin());
  EXPECT_FALSE(g.StoreColorEnd());
  ASSERT_EQ(g.Pattern().Width(), 362);
  // The centre has index 0 and shows the begin colour; the corners show the end colour.
  EXPECT_EQ(g.Pattern().Pixel(181, 181), clWhite32);
  EXPECT_EQ(g.Pattern().Pixel(0, 0), Color32(240, 240, 240));  // ramp[255], the button face

  // No explicit rebuild is requested: the next read must already show the colours swapped.
  g.SetReverse(true);
  EXPECT_EQ(g.Pattern().Pixel(181, 181), Color32(240, 240, 240));
  // Shift and rotation are limited to -100 to 100 when set, and the getters return the limited
  // value.
  g.SetShift(-120);
  EXPECT_EQ(g.Shift(), -100);
  g.SetRotation(300);
  EXPECT_EQ(g.Rotation(), 100);
}

TEST(GradientControl, UpdateCounterHoldsTheRebuild) {
  TGradient g;
  g.SetStyle(gsLinearH);
  g.SetColorBegin(clBlack);
  g.SetColorEnd(clWhite);
  int rebuilds = 0;
  // Installed after the setup calls so that their rebuilds are not counted.
  g.OnInvalidate = [&](TGradient&) { ++rebuilds; };
  g.BeginUpdate();
  g.SetColorEnd(kRedWin);
  g.SetStyle(gsLinearV);
  EXPECT_EQ(rebuilds, 0);
  TBitmap32 copy;
  // Copying is refused while a change is pending, since the pattern no longer matches the
  // properties.
  EXPECT_FALSE(g.CopyPatternTo(&copy));
  EXPECT_EQ(g.Pattern().Width(), 256);  // still the old pattern
  // Two property changes inside the bracket lead to one rebuild.
  g.EndUpdate();
  EXPECT_EQ(rebuilds, 1);
  ASSERT_TRUE(g.CopyPatternTo(&copy));
  EXPECT_EQ(copy.Width(), 1);
  EXPECT_EQ(copy.Pixel(0, 255), Color32(255, 0, 0));
  EXPECT_FALSE(g.CopyPatternTo(nullptr));

  // Loading holds the rebuild in the same way, and Loaded() makes up for it with a single one.
  g.SetLoading(true);
  g.SetShift(10);
  EXPECT_EQ(rebuilds, 1);
  g.Loaded();
  EXPECT_EQ(rebuilds, 2);
}

TEST(GradientControl, CustomStyleCheckerOrHandler) {
  TGradient g;
  g.SetColorBegin(kRedWin);
  g.SetColorEnd(kBlueWin);
  g.SetShift(100);  // the checker uses the unshifted colours
  g.SetStyle(gsCustom);
  // Without a handler the custom style gives a 2x2 checker, with the begin colour on the main
  // diagonal and the end colour on the other two pixels.
  const TBitmap32& p = g.Pattern();
  ASSERT_EQ(p.Width(), 2);
  ASSERT_EQ(p.Height(), 2);
  EXPECT_EQ(p.Pixel(0, 0), Color32(255, 0, 0));
  EXPECT_EQ(p.Pixel(1, 1), Color32(255, 0, 0));
  EXPECT_EQ(p.Pixel(0, 1), Color32(0, 0, 255));
  EXPECT_EQ(p.Pixel(1, 0), Color32(0, 0, 255));

  int calls = 0;
  // The handler receives the finished ramp, shift included, and may give the pattern a size of its
  // own.
  g.OnCustom = [&](TGradient&, const TGradientColors& colors, TBitmap32& pattern) {
    ++calls;
    pattern.SetSize(1, 1);
    pattern.Pixel(0, 0) = Color32(colors[0].rgbRed, 0, 0);
  };
  // Assigning the handler triggers nothing by itself, so the pattern has to be invalidated to make
  // it run.
  g.InvalidatePattern();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(g.Pattern().Width(), 1);
  EXPECT_EQ(g.Pattern().Pixel(0, 0), Color32(0, 0, 0, 255));  // shifted: from is the end colour, red 0
}

TEST(GradientControl, SystemColoursAreFixedValues) {
  TGradient g;
  g.SetUseSysColors(true);
  EXPECT_TRUE(g.UseSysColors());
  EXPECT_EQ(ColorToRGB(g.ColorBegin()), 0x00D1B499u);
  EXPECT_EQ(ColorToRGB(g.ColorEnd()), 0x00EAD1B9u);
  EXPECT_FALSE(g.StoreColorBegin());
  // Choosing a colour of one's own ends the use of system colours, and the begin colour then
  // counts as one to store.
  g.SetColorBegin(clBlack);
  EXPECT_FALSE(g.UseSysColors());
  EXPECT_TRUE(g.StoreColorBegin());
  // An index without a system colour gives 0.
  EXPECT_EQ(SysColorValue(200), 0u);
}

TEST(GradientControl, PaintsBorderAndStretchedPattern) {
  TGradient g;
  g.SetStyle(gsLinearH);
  g.SetColorBegin(clBlack);
  g.SetColorEnd(clWhite);
  g.SetBorderColor(kRedWin);
  // Columns 0 and 1 belong to the border, so the pattern is stretched over columns 2 to 17 and
  // rows 2 to 7.
  g.SetBorderWidth(2);
  TBitmap32 canvas(20, 10);
  g.PaintTo(canvas, TRect{0, 0, 20, 10});
  EXPECT_EQ(canvas.Pixel(0, 0), Color32(255, 0, 0));
  EXPECT_EQ(canvas.Pixel(19, 9), Color32(255, 0, 0));
  EXPECT_EQ(canvas.Pixel(1, 5), Color32(255, 0, 0));
  // Inside the border the ramp grows from left to right.
  EXPECT_LT(RedComponent(canvas.Pixel(2, 5)), RedComponent(canvas.Pixel(17, 5)));
  // Equal red and green show that column 17 is grey ramp and not border, whose green is 0.
  EXPECT_EQ(GreenComponent(canvas.Pixel(17, 5)), RedComponent(canvas.Pixel(17, 5)));
}

}  // namespace
}  // namespace vx
