// Glyph outlines of text lines: the line box, scale and skew, bold and
// italic, font lookup, and renders compared by geometry (ink inside the box,
// mirrored = flipped, a quarter turn = the turned plain render).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/OutlineText.h"
#include "platform/support/RenderCompare.h"

namespace vx {
namespace {

const std::string kTestFont = std::string(VELVIX_SOURCE_DIR) + "/tests/data/fonts/OpenSans-Regular.ttf";

class OutlineText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(RegisterFontFile("Test Sans", kTestFont)); }
};

TBitmap32 Render(const TText32& t, const TOutlineFont& f, std::string_view s, double x, double y, int w, int h) {
  TBitmap32 b(w, h);
  FillContours(b, t.LineContours(f, s, x, y), TPolyFillMode::pfWinding, true, TSolidFiller(clWhite32));
  return b;
}

using test::AlphaDiff;
using test::Ink;

TEST_F(OutlineText, RegisteredFamilyIsFoundInAnyCase) {
  const TOutlineFont f("TEST sans", 72);
  ASSERT_TRUE(f.Valid());
  EXPECT_EQ(f.FileName(), kTestFont);
  EXPECT_TRUE(IsRegisteredFontFamily("test SANS"));
  EXPECT_FALSE(IsRegisteredFontFamily("Test Serif"));
  EXPECT_FALSE(RegisterFontFile("Broken", std::string(VELVIX_SOURCE_DIR) + "/tests/data/fonts/OpenSans-LICENSE.txt"));
  // A family nobody has still gives the system's best match.
  EXPECT_TRUE(TOutlineFont("No Such Family At All", 20).Valid());
}

TEST_F(OutlineText, LineBoxFollowsMetricsScaleAndSkew) {
  const TOutlineFont f("Test Sans", 100);
  // The test font's Windows metrics: ascent 2189, descent 600 of 2048 units.
  EXPECT_NEAR(f.Ascent(), 100 * 2189 / 2048.0, 1e-9);
  EXPECT_NEAR(f.Descent(), 100 * 600 / 2048.0, 1e-9);
  TText32 t;
  const TFloatRect r = t.GetTextRect(f, "Hello");
  EXPECT_EQ(r.Left, 0);
  EXPECT_NEAR(r.Top, -f.Ascent(), 1e-4);
  EXPECT_NEAR(r.Bottom, f.Descent(), 1e-4);
  EXPECT_GT(r.Right, 200);
  // A blank has a box (its advance) without ink; an empty line is a point wide.
  const TFloatRect blank = t.GetTextRect(f, " ");
  EXPECT_GT(blank.Right, 10);
  EXPECT_TRUE(t.LineContours(f, " ", 0, 0).empty());
  EXPECT_EQ(t.GetTextRect(f, "").Right, 0);

  TText32 scaled;
  scaled.ScaleX = 2;
  scaled.ScaleY = 0.5;
  const TFloatRect s = scaled.GetTextRect(f, "Hello");
  EXPECT_NEAR(s.Right, 2 * r.Right, 1e-3);
  EXPECT_NEAR(s.Top, 0.5 * r.Top, 1e-3);
  EXPECT_NEAR(s.Bottom, 0.5 * r.Bottom, 1e-3);

  TText32 skewed;
  skewed.SkewX = 0.5;  // tops lean right by half the ascent
  const TFloatRect k = skewed.GetTextRect(f, "Hello");
  EXPECT_NEAR(k.Right, r.Right + 0.5 * f.Ascent(), 1e-3);
  EXPECT_NEAR(k.Left, -0.5 * f.Descent(), 1e-3);

  // Synthesized bold is wider; italic keeps the advance.
  EXPECT_GT(t.GetTextRect(TOutlineFont("Test Sans", 100, true), "Hello").Right, r.Right + 5 * 4);
  EXPECT_NEAR(t.GetTextRect(TOutlineFont("Test Sans", 100, false, true), "Hello").Right, r.Right, 1e-3);
  // A real height scales the box in proportion.
  EXPECT_NEAR(t.GetTextRect(TOutlineFont("Test Sans", 50.5), "Hello").Right, r.Right * 0.505, 1e-3);
}

TEST_F(OutlineText, InkLiesInsideTheLineBox) {
  const TOutlineFont f("Test Sans", 60);
  for (bool italic : {false, true}) {
    SCOPED_TRACE(italic);
    const TOutlineFont g("Test Sans", 60, false, italic);
    TText32 t;
    const TFloatRect box = t.GetTextRect(g, "Hgjy");
    const TBitmap32 b = Render(t, g, "Hgjy", 20, 90, 300, 140);
    const TRect ink = Ink(b);
    EXPECT_GE(ink.Left, int(std::floor(20 + box.Left)));
    // The slant of a made italic leans past the advance.
    EXPECT_LE(ink.Right, int(std::ceil(20 + box.Right)) + (italic ? 12 : 0));
    EXPECT_GE(ink.Top, int(std::floor(90 + box.Top)));
    EXPECT_LE(ink.Bottom, int(std::ceil(90 + box.Bottom)));
  }
  // An H stands on the baseline and reaches up to the cap height (1462 units).
  TText32 t;
  const TRect h = Ink(Render(t, f, "H", 20, 90, 100, 100));
  EXPECT_EQ(h.Bottom, 90);
  EXPECT_NEAR(h.Top, 90 - 60 * 1462 / 2048.0, 1);
}

TEST_F(OutlineText, MirroredEqualsFlippedAndInvertedEqualsUpsideDown) {
  const TOutlineFont f("Test Sans", 40);
  TText32 plain;
  const TFloatRect box = plain.GetTextRect(f, "Rag");
  const int W = 160, H = 80;
  const TBitmap32 p = Render(plain, f, "Rag", 10, 50, W, H);

  TText32 mirrored;
  mirrored.Mirrored = true;
  // The mirrored line fills the same box; placed so that it lands where the
  // flipped plain render lies.
  TBitmap32 m = Render(mirrored, f, "Rag", W - 10 - 2 * box.Left, 50, W, H);
  TBitmap32 flipped = p;
  flipped.FlipHorz();
  auto [worst, mean] = AlphaDiff(m, flipped);
  EXPECT_LE(worst, 2);
  EXPECT_LT(mean, 0.05);

  TText32 inverted;
  inverted.Inverted = true;
  // Inside the box top to bottom: baseline y maps to H - y - (top + bottom).
  TBitmap32 i = Render(inverted, f, "Rag", 10, H - 50 - (box.Top + box.Bottom), W, H);
  TBitmap32 upside = p;
  upside.FlipVert();
  std::tie(worst, mean) = AlphaDiff(i, upside);
  EXPECT_LE(worst, 2);
  EXPECT_LT(mean, 0.05);
}

TEST_F(OutlineText, QuarterTurnEqualsTheTurnedPlainRender) {
  const TOutlineFont f("Test Sans", 36);
  TText32 plain;
  const int S = 200;
  const TBitmap32 p = Render(plain, f, "Turn", 100, 100, S, S);
  TText32 turned;
  turned.Angle = 90;  // counter-clockwise on screen
  const TBitmap32 r = Render(turned, f, "Turn", 100, 100, S, S);
  TBitmap32 expect = p;
  expect.Rotate270();  // a clockwise turn by 270 = counter-clockwise by 90
  auto [worst, mean] = AlphaDiff(r, expect);
  EXPECT_LE(worst, 3);
  EXPECT_LT(mean, 0.05);
  EXPECT_GT(Ink(r).Height(), Ink(r).Width());  // the word now runs upwards
  EXPECT_LE(Ink(r).Bottom, 101);
}

TEST_F(OutlineText, PolygonFormHoldsOneContourPerOutline) {
  const TOutlineFont f("Test Sans", 30);
  TText32 t;
  TPolygon32 poly;
  t.AddLine(f, "oi", 5, 40, poly);
  // "o" has two contours, "i" two (stem and dot).
  EXPECT_EQ(poly.Points.size(), 4u);
  const TFloatRect b = poly.GetBoundsRect();
  EXPECT_GT(b.Left, 5);
  EXPECT_LE(b.Bottom, 40.5);
}

}  // namespace
}  // namespace vx
