// Flat effect primitives: picture conversions, edge extension, reflection,
// frame bands, shrinking into a frame and the shadows.
#include <gtest/gtest.h>

#include "nox/NoxFlatEffect.h"
#include "platform/ImageProc.h"

using namespace nox;

namespace {

// Every pixel distinct: alpha 255, red x, green y.
TBitmap32 Numbered(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel(x, y) = vx::Color32(uint8_t(x), uint8_t(y), 7, 255);
  return b;
}

}  // namespace

TEST(NoxFlatEffect, PictureConversionsCarryAlphaPlusOne) {
  TBitmap32 src(3, 1);
  src.Pixel(0, 0) = 0x00102030u;
  src.Pixel(1, 0) = 0xFE405060u;
  src.Pixel(2, 0) = 0xFF708090u;
  TIEBitmap ie(5, 2);  // larger: the target keeps its size
  FlatBitmap32ToIE(ie, src);
  EXPECT_EQ(ie.Width(), 5);
  EXPECT_EQ(ie.AlphaAt(0, 0), 0);
  EXPECT_EQ(ie.AlphaAt(1, 0), 0xFE);
  EXPECT_EQ(ie.ScanLine(0)[0], 0x30);  // blue first
  EXPECT_EQ(ie.ScanLine(0)[2], 0x10);

  TBitmap32 back;
  FlatIEToBitmap32(back, ie);
  ASSERT_EQ(back.Width(), 5);
  ASSERT_EQ(back.Height(), 2);
  EXPECT_EQ(back.Pixel(0, 0), 0x01102030u);  // 0 -> 1
  EXPECT_EQ(back.Pixel(1, 0), 0xFF405060u);  // 254 -> 255
  EXPECT_EQ(back.Pixel(2, 0), 0xFF708090u);  // 255 stays
  // A picture without an alpha plane is opaque.
  TIEBitmap opaque(2, 2);
  FlatIEToBitmap32(back, opaque);
  EXPECT_EQ(back.Pixel(1, 1), 0xFF000000u);
}

TEST(NoxFlatEffect, ExtendEdgesFillsTheNineRegionsFromTheInnerEdge) {
  TBitmap32 b = Numbered(7, 7);
  const TBitmap32 orig = b;
  FlatExtendEdges(b, TRect{0, 0, 7, 7}, TRect{2, 2, 5, 5});
  struct {
    int x, y, sx, sy;
  } cases[] = {
      {0, 0, 2, 2}, {3, 1, 3, 2}, {6, 0, 4, 2},  // above: corner, top row, corner
      {1, 3, 2, 3}, {3, 3, 3, 3}, {6, 4, 4, 4},  // beside; inner unchanged
      {0, 6, 2, 4}, {2, 5, 2, 4}, {5, 6, 4, 4},  // below
  };
  for (const auto& c : cases) EXPECT_EQ(b.Pixel(c.x, c.y), orig.Pixel(c.sx, c.sy)) << c.x << "," << c.y;

  // Rectangles reaching past the bitmap are cut to it: the edge of the
  // visible inner part repeats, nothing outside is touched.
  TBitmap32 c = Numbered(6, 4);
  const TBitmap32 corig = c;
  FlatExtendEdges(c, TRect{-50, -50, 100, 100}, TRect{4, 1, 40, 3});
  EXPECT_EQ(c.Pixel(0, 0), corig.Pixel(4, 1));
  EXPECT_EQ(c.Pixel(5, 3), corig.Pixel(5, 2));
  FlatExtendEdges(c, TRect{0, 0, 6, 4}, TRect{10, 10, 20, 20});  // inner outside: nothing
  FlatExtendEdges(c, TRect{-9, -9, -1, -1}, TRect{-5, -5, -2, -2});
}

TEST(NoxFlatEffect, ReflectRowsFadesOverTheDepth) {
  TBitmap32 b(2, 200);
  b.FillRect(TRect{0, 0, 2, 100}, 0xFF336699u);
  FlatReflectRows(b, TRect{0, 0, 2, 100}, 0, 1.5f, 60, 0);
  // Gap 0: the first reflected row is the bottom row itself.
  EXPECT_EQ(b.Pixel(0, 99), 0xFF336699u);
  struct {
    int count, alpha;
  } cases[] = {{0, 255}, {1, 255 - 6}, {30, 255 - 191}, {39, 255 - 249}, {40, 0}, {59, 0}};
  for (const auto& c : cases) EXPECT_EQ(vx::AlphaComponent(b.Pixel(1, 99 + c.count)), c.alpha) << c.count;
  EXPECT_EQ(b.Pixel(0, 158), 0x00336699u);
  EXPECT_EQ(b.Pixel(0, 159), 0u);  // past the depth: untouched

  // A start value takes its share from the first row on; a gap moves the
  // rows down; rows outside the bitmap are skipped.
  TBitmap32 c(1, 20);
  c.FillRect(TRect{0, 0, 1, 10}, 0xFF000000u);
  FlatReflectRows(c, TRect{0, 0, 1, 10}, 0.5f, 0, 10, 5);
  EXPECT_EQ(vx::AlphaComponent(c.Pixel(0, 14)), 255 - 128);
  EXPECT_EQ(vx::AlphaComponent(c.Pixel(0, 19)), 255 - 128);
  EXPECT_EQ(vx::AlphaComponent(c.Pixel(0, 13)), 0);
  FlatReflectRows(c, TRect{0, 15, 1, 40}, 0, 1, 25, 0);  // rect past the bottom
}

TEST(NoxFlatEffect, ReflectionSqueezesImageAndReflectionIntoTheHeight) {
  TBitmap32 b(4, 100);
  for (int y = 0; y < 100; ++y) b.FillRect(TRect{0, y, 4, y + 1}, vx::Color32(uint8_t(y), 0, 0, 255));
  // Gap 0 and depth 0.5: a 150-row work image (100 rows and 50 reflected)
  // drawn back into 100 rows.
  FlatReflection(b, 0, 0.5f, 1.5f, 0);
  ASSERT_EQ(b.Height(), 100);
  EXPECT_EQ(b.Pixel(0, 0), vx::Color32(0, 0, 0, 255));
  EXPECT_EQ(vx::RedComponent(b.Pixel(0, 40)), 60);  // row 40 of 100 shows work row 60
  EXPECT_EQ(vx::RedComponent(b.Pixel(0, 66)), 99);  // the mirror line
  EXPECT_EQ(vx::AlphaComponent(b.Pixel(0, 99)), 0);  // faded out
  TBitmap32 empty;
  FlatReflection(empty, 0, 0.5f, 1.5f, 0);
  EXPECT_TRUE(empty.Empty());
}

TEST(NoxFlatEffect, FrameBorderBlendsFourBands) {
  TBitmap32 b(10, 10);
  b.Clear(0xFFFFFFFFu);
  FlatFrameBorder(b, TRect{3, 3, 7, 7}, TRect{1, 2, 1, 2}, 0, 0xFF000000u);
  struct {
    int x, y;
    bool band;
  } cases[] = {{2, 1, true},  {7, 2, true},  {2, 5, true}, {7, 5, true}, {2, 8, true}, {7, 8, true},
               {5, 5, false}, {1, 5, false}, {8, 5, false}, {5, 0, false}, {5, 9, false}, {3, 7, true}};
  for (const auto& c : cases)
    EXPECT_EQ(b.Pixel(c.x, c.y), c.band ? 0xFF000000u : 0xFFFFFFFFu) << c.x << "," << c.y;

  // Transparency 255: nothing visible.  The page band: half the grey.
  TBitmap32 p(10, 10);
  p.Clear(0xFFFFFFFFu);
  FlatFrameBorder(p, TRect{3, 3, 7, 7}, TRect{3, 3, 3, 3}, 255, 0xFF000000u);
  EXPECT_EQ(p.Pixel(0, 0), 0xFFFFFFFFu);
  FlatFrameBorder(p, TRect{3, 3, 7, 7}, TRect{3, 3, 3, 3}, kPageBorderTransparency, kPageBorderColor);
  EXPECT_EQ(p.Pixel(0, 0), vx::BlendRegEx(0x807F7F7Fu, 0xFFFFFFFFu, 255));
  // Bands far outside the bitmap are cut.
  FlatFrameBorder(p, TRect{-100000, 3, 2000000, 7}, TRect{5, 5, 5, 5}, 0, 0xFF000000u);
}

TEST(NoxFlatEffect, ShrinkIntoFrame) {
  TBitmap32 b = Numbered(20, 10);
  const TBitmap32 orig = b;
  FlatShrinkIntoFrame(b, TFloatRect{0, 0, 0, 0}, 0xFF00FF00u, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(b.Pixel(x, y), orig.Pixel(x, y));
  // Margins in fractions of the smaller side (10): 1, 2, 3, 1 pixels.
  FlatShrinkIntoFrame(b, TFloatRect{0.1, 0.2, 0.3, 0.1}, 0xFF00FF00u, 55);
  EXPECT_EQ(b.Pixel(0, 5), 0xC800FF00u);
  EXPECT_EQ(b.Pixel(5, 1), 0xC800FF00u);
  EXPECT_EQ(b.Pixel(17, 5), 0xC800FF00u);
  EXPECT_EQ(b.Pixel(5, 9), 0xC800FF00u);
  EXPECT_EQ(b.Pixel(1, 2), orig.Pixel(0, 0));
}

TEST(NoxFlatEffect, ShadowSizesInAbsoluteAndRelativeMeasure) {
  auto shape = [] {
    TBitmap32 b(40, 20);
    b.FillRect(TRect{10, 5, 30, 15}, 0xFFFF0000u);
    return b;
  };
  TBitmap32 a = shape();
  FlatSoftShadow(a, 0xFF0000FFu, TFloatPoint{3, 2}, false, 0.25f, 2);
  ASSERT_EQ(a.Width(), 40);
  ASSERT_EQ(a.Height(), 20);
  EXPECT_EQ(a.Pixel(20, 10), 0xFFFF0000u);  // the shape stays
  EXPECT_EQ(vx::BlueComponent(a.Pixel(31, 16)), 255);  // shadow colour below right
  EXPECT_GT(vx::AlphaComponent(a.Pixel(31, 16)), 1);
  EXPECT_EQ(vx::AlphaComponent(a.Pixel(0, 0)), 1);  // empty alpha comes back as 1

  // Relative: offset and radius times the smaller side (20), and the
  // picture grows by the shadow's room.
  TBitmap32 r = shape();
  FlatSoftShadow(r, 0xFF000000u, TFloatPoint{0.1, 0}, true, 0, 0.1f);
  const int64_t grow = vx::ShadowGrowth(2, 0, 2);
  EXPECT_EQ(r.Width(), 40 + grow);
  EXPECT_EQ(r.Height(), 20 + grow);

  TBitmap32 in = shape();
  FlatInnerShadow(in, 0xFF000000u, TFloatPoint{2, 2}, false, 2);
  EXPECT_EQ(in.Width(), 40);
  EXPECT_LT(vx::RedComponent(in.Pixel(10, 5)), 255);  // darkened at the lit edge
  EXPECT_EQ(vx::AlphaComponent(in.Pixel(10, 5)), 255);
  TBitmap32 none;
  FlatSoftShadow(none, 0, TFloatPoint{}, true, 0, 1);
  EXPECT_TRUE(none.Empty());
}
