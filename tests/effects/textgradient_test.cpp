// The text gradient: defaults, clamps, store operations only on a change,
// Assign, the style mapping onto the gradient core and both Draw forms.
#include <gtest/gtest.h>

#include "effects/TextGradient.h"
#include "platform/Gradient.h"

namespace vx {
namespace {

// Counts the store operations.
class CountingGradient : public TGR32_Gradient {
 public:
  int stores = 0;

 protected:
  // The overrides count first and then pass the value on to the base class. Without that second
  // step nothing would be stored, and a setter called twice with one value would count as two
  // changes.
  void DoSetColor1(TColor32 v) override { ++stores, TGR32_Gradient::DoSetColor1(v); }
  void DoSetColor2(TColor32 v) override { ++stores, TGR32_Gradient::DoSetColor2(v); }
  void DoSetStyle(TGR32_GradientStyle v) override { ++stores, TGR32_Gradient::DoSetStyle(v); }
  void DoSetShift(int v) override { ++stores, TGR32_Gradient::DoSetShift(v); }
  void DoSetRotation(int v) override { ++stores, TGR32_Gradient::DoSetRotation(v); }
  void DoSetReverse(bool v) override { ++stores, TGR32_Gradient::DoSetReverse(v); }
};

// A vertical ramp varies only in y, so one column of 256 pixels holds all of it, from the default
// first colour at the top to the second at the bottom.
TEST(TextGradient, FreshObjectDrawsTheVerticalDefault) {
  TGR32_Gradient g;
  g.Draw();
  const TBitmap32& b = g.Bitmap();
  ASSERT_EQ(b.Width(), 1);
  ASSERT_EQ(b.Height(), 256);
  EXPECT_EQ(b.Pixel(0, 0), 0xFFFFFAAAu);
  EXPECT_EQ(b.Pixel(0, 255), 0xFFAAFAFFu);
}

TEST(TextGradient, ColoursWithAlphaStillGiveAnOpaqueRamp) {
  TGR32_Gradient g;
  // The alpha bytes 0x10 and 0x00 must not reach the ramp; only the lower 24 bits count.
  g.SetColor1(0x10203040);
  g.SetColor2(0x00FF0000);
  g.SetStyle(TGR32_GradientStyle::gsLinearH);
  g.Draw();
  EXPECT_EQ(g.Bitmap().Pixel(0, 0), 0xFF203040u);
  EXPECT_EQ(g.Bitmap().Pixel(255, 0), 0xFFFF0000u);
  for (int x = 0; x < 256; ++x) ASSERT_EQ(AlphaComponent(g.Bitmap().Pixel(x, 0)), 255);
}

// The ramp is built once with the same shift, rotation and reversal as the object gets, so the
// loop varies nothing but the style. The core's styles are numbered one higher than those of the
// text gradient.
TEST(TextGradient, StyleKUsesRendererKPlusOne) {
  const TGradientColors ramp = BuildGradientRamp(0x00123456, 0x00FEDCBA, 30, -40, true);
  for (int k = 0; k < kGR32GradientStyleCount; ++k) {
    SCOPED_TRACE(k);
    TGR32_Gradient g;
    // A Windows colour keeps red in its lowest byte, so 0x00123456 is red 0x56, green 0x34, blue
    // 0x12, which is 0xFF563412 here.
    g.SetColor1(0xFF563412);  // $00123456 as a Windows colour
    g.SetColor2(0xFFBADCFE);
    g.SetShift(30);
    g.SetRotation(-40);
    g.SetReverse(true);
    g.SetStyle(TGR32_GradientStyle(k));
    g.Draw();
    TBitmap32 expect;
    ASSERT_TRUE(RenderGradientPattern(TGradientStyle(k + 1), ramp, expect));
    ASSERT_TRUE(g.Bitmap().SameSize(expect));
    EXPECT_TRUE(std::equal(expect.Bits(), expect.Bits() + expect.PixelCount(), g.Bitmap().Bits()));
  }
}

TEST(TextGradient, SettersStoreOnlyChangesAndClamp) {
  CountingGradient g;
  g.SetStyle(TGR32_GradientStyle::gsLinearV);  // the current value
  g.SetColor1(0xFFFFFAAA);
  g.SetShift(0);
  EXPECT_EQ(g.stores, 0);
  g.SetShift(150);
  EXPECT_EQ(g.Shift(), 100);
  g.SetShift(120);  // clamps to the stored 100: no store
  g.SetRotation(-101);
  EXPECT_EQ(g.Rotation(), -100);
  // One store comes from 150, clamped to 100, and one from -101, clamped to -100. Clamping has to
  // happen before the comparison with the current value, or 120 would add a third.
  EXPECT_EQ(g.stores, 2);
  // A new style changes the next Draw only.
  g.Draw();
  g.SetStyle(TGR32_GradientStyle::gsLinearH);
  EXPECT_EQ(g.Bitmap().Width(), 1);
  g.Draw();
  EXPECT_EQ(g.Bitmap().Width(), 256);
}

// All six values differ from the defaults, so the first Assign stores six times. The second finds
// them equal and must store nothing, which a plain copy past the setters would not show.
TEST(TextGradient, AssignCopiesTheSixPropertiesThroughTheSetters) {
  TGR32_Gradient a;
  a.SetColor1(0xFF010203);
  a.SetColor2(0xFF040506);
  a.SetStyle(TGR32_GradientStyle::gsButterfly);
  a.SetShift(-7);
  a.SetRotation(9);
  a.SetReverse(true);
  CountingGradient b;
  b.Assign(a);
  EXPECT_EQ(b.stores, 6);
  EXPECT_EQ(b.Color1(), 0xFF010203u);
  EXPECT_EQ(b.Color2(), 0xFF040506u);
  EXPECT_EQ(b.Style(), TGR32_GradientStyle::gsButterfly);
  EXPECT_EQ(b.Shift(), -7);
  EXPECT_EQ(b.Rotation(), 9);
  EXPECT_TRUE(b.Reverse());
  b.Assign(a);
  EXPECT_EQ(b.stores, 6);
}

TEST(TextGradient, DrawIntoARectangleStretchesThePattern) {
  TGR32_Gradient g;
  TBitmap32 dest(5, 5);
  g.Draw(dest, MakeRect(0, 0, 300, 100));
  ASSERT_EQ(dest.Width(), 300);
  ASSERT_EQ(dest.Height(), 100);
  TBitmap32 expect(300, 100);
  expect.Draw(expect.BoundsRect(), g.Bitmap().BoundsRect(), g.Bitmap());
  EXPECT_TRUE(std::equal(expect.Bits(), expect.Bits() + expect.PixelCount(), dest.Bits()));
  // The stretched ramp is still vertical, so the whole top row has the first colour, at x = 150
  // too.
  EXPECT_EQ(dest.Pixel(150, 0), 0xFFFFFAAAu);
  // A rectangle away from the origin is moved there, keeping its size.
  g.Draw(dest, MakeRect(-20, 10, 40, 30));
  // The size comes from the differences of the edges: 40 - (-20) = 60 and 30 - 10 = 20.
  EXPECT_EQ(dest.Width(), 60);
  EXPECT_EQ(dest.Height(), 20);
}

}  // namespace
}  // namespace vx
