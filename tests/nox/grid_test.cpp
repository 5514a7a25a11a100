// Snapping grids: point and edge snapping with the grid's centring offset,
// the angle grid, and the grid lines drawn within the visible area.
#include <gtest/gtest.h>

#include <cmath>

#include "nox/NoxGraphicEx.h"
#include "nox/NoxGrid.h"

using namespace nox;

namespace {

// An owner of the grid with a client area of W x H at the origin.
TNoxPtr<TNoxGraphic2> Owner(float W, float H) {
  TNoxPtr<TNoxGraphic2> o(Create<TNoxGraphic2>());
  o->SetLocation({0, 0, W, H});
  return o;
}

TNoxGridRect* Grid(TNoxObject* owner, bool center, float cell, float magnet) {
  auto* g = Create<TNoxGridRect>(owner);
  g->SetCenter(center);
  g->SetSize({cell, cell});
  g->SetMagnet(magnet);
  g->SetEnable(true);
  return g;
}

}  // namespace

TEST(NoxGridRect, NewGridIsOffAndHiddenWithDefaults) {
  auto owner = Owner(100, 100);
  auto* g = Create<TNoxGridRect>(owner.get());
  EXPECT_FALSE(g->Enable());
  EXPECT_FALSE(g->Visible());
  EXPECT_EQ(g->Size(), (TFloatPoint{100, 100}));
  EXPECT_FLOAT_EQ(g->Magnet(), 10);
  EXPECT_FLOAT_EQ(g->Transparent(), 0.6f);
  // Disabled: points stay.
  EXPECT_EQ(g->Align(TFloatPoint{95, 95}), (TFloatPoint{95, 95}));
  g->Free();
}

TEST(NoxGridRect, OffsetCentresWholeCellsAndClamps) {
  auto owner = Owner(100, 70);
  auto* g = Grid(owner.get(), true, 30, 10);
  // Three cells of 30 across 100, two down 70.
  EXPECT_EQ(g->Offset(), (TFloatPoint{5, 5}));
  g->SetCenter(false);
  EXPECT_EQ(g->Offset(), (TFloatPoint{0, 0}));
  g->SetSize({0, 20000});
  EXPECT_EQ(g->Size(), (TFloatPoint{1, 10000}));
  g->SetTransparent(0.95f);
  EXPECT_FLOAT_EQ(g->Transparent(), 0.8f);
  g->SetMagnet(-3);
  EXPECT_FLOAT_EQ(g->Magnet(), 1);
  g->Free();
}

TEST(NoxGridRect, PointSnapsToTheNearestLineOfTheShiftedGrid) {
  auto plain = Owner(100, 100);
  auto* g = Grid(plain.get(), false, 100, 10);
  struct Case {
    float in, out;
  } cases[] = {{95, 100}, {85, 85}, {50, 50}, {105, 100}, {-4, 0}, {110, 100}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(float(g->Align(TFloatPoint{c.in, c.in}).X), c.out) << c.in;

  // A client of 380 centres three cells of 100: the lines lie at 40, 140, ...
  auto wide = Owner(380, 380);
  auto* s = Grid(wide.get(), true, 100, 50);
  ASSERT_EQ(s->Offset(), (TFloatPoint{40, 40}));
  // 85 is 45 from the line at 40 and 55 from 140; rounding before the
  // offset would look at 140 only and leave it.
  EXPECT_EQ(s->Align(TFloatPoint{85, 185}), (TFloatPoint{40, 140}));
  s->SetMagnet(10);
  EXPECT_EQ(s->Align(TFloatPoint{145, 95}), (TFloatPoint{140, 95}));
  g->Free();
  s->Free();
}

TEST(NoxGridRect, RectangleSnapsTheDraggedEdges) {
  auto owner = Owner(1000, 1000);
  auto* g = Grid(owner.get(), false, 100, 10);
  struct Case {
    const char* name;
    TFloatRect in;
    int corner;
    bool prop;
    TFloatRect out;
  } cases[] = {
      {"bottom-right", {0, 0, 195, 97}, 9, false, {0, 0, 200, 100}},
      {"bottom-right keeping proportions", {0, 0, 150, 97}, 9, true, {0, 0, 150.0 * 100 / 97, 100}},
      {"top-left", {5, 8, 150, 150}, 1, false, {0, 0, 150, 150}},
      {"top, recentred", {0, 92, 100, 150}, 2, true, {50 - 25 * 100.0 / 58, 100, 50 + 25 * 100.0 / 58, 150}},
      {"right edge too close to the left", {95, 0, 104, 50}, 6, false, {95, 0, 104, 50}},
      {"move: later snaps win", {3, 3, 53, 53}, 5, false, {0, 0, 50, 50}},
      {"move by the right edge", {48, 20, 97, 70}, 5, false, {51, 20, 100, 70}},
      {"no such handle", {3, 3, 53, 53}, 0, false, {3, 3, 53, 53}},
  };
  for (const Case& c : cases) {
    TFloatRect r = g->Align(c.in, c.corner, c.prop);
    EXPECT_NEAR(r.Left, c.out.Left, 1e-3) << c.name;
    EXPECT_NEAR(r.Top, c.out.Top, 1e-3) << c.name;
    EXPECT_NEAR(r.Right, c.out.Right, 1e-3) << c.name;
    EXPECT_NEAR(r.Bottom, c.out.Bottom, 1e-3) << c.name;
  }
  g->SetEnable(false);
  EXPECT_EQ(g->Align(TFloatRect{0, 0, 195, 97}, 9, false), (TFloatRect{0, 0, 195, 97}));
  g->Free();
}

TEST(NoxGridRect, LinesAreDrawnOnlyInsideTheClippingRectangle) {
  auto owner = Owner(100, 100);
  auto* g = Grid(owner.get(), false, 10, 10);
  g->SetVisible(true);
  vx::TBitmap32 b(100, 100);
  b.Clear(0xFFFFFFFF);
  b.SetClipRect({20, 20, 60, 60});
  g->Paint(b, pf_Bitmap);  // only with handles
  EXPECT_EQ(b.Pixel(30, 30), 0xFFFFFFFFu);
  g->Paint(b, pf_Corner);
  auto touched = [&](int x, int y) { return b.Pixel(x, y) != 0xFFFFFFFFu; };
  for (int x : {20, 30, 40, 50}) EXPECT_TRUE(touched(x, 25)) << x;
  EXPECT_FALSE(touched(25, 25));
  EXPECT_FALSE(touched(10, 10));
  EXPECT_FALSE(touched(70, 30));
  EXPECT_FALSE(touched(30, 65));
  // Transparency 0.6: alpha 102 of the dark or the light stipple over white.
  const vx::TColor32 dark = vx::BlendReg(vx::SetAlpha(0x3F3F3F, 102), 0xFFFFFFFF);
  const vx::TColor32 light = vx::BlendReg(vx::SetAlpha(0xBFBFBF, 102), 0xFFFFFFFF);
  for (int y = 21; y < 30; ++y) EXPECT_TRUE(b.Pixel(30, y) == dark || b.Pixel(30, y) == light) << y;
  g->Free();
}

TEST(NoxGridRect, LinesDenserThanPixelsCoverEachColumnOnce) {
  // Cells of one unit seen at a tenth: ten lines a pixel, 10000 in all.
  auto owner = Owner(10000, 10);
  owner->OnGetViewport = [](TNoxObject*, TFloatPoint& s, TFloatPoint& k) {
    s = {0, 0};
    k = {0.1, 0.1};
  };
  auto* g = Grid(owner.get(), false, 1, 1);
  g->SetVisible(true);
  vx::TBitmap32 b(50, 1);
  b.Clear(0xFFFFFFFF);
  g->Paint(b, pf_Corner);
  for (int x = 0; x < 50; ++x) EXPECT_NE(b.Pixel(x, 0), 0xFFFFFFFFu) << x;
  g->Free();
}

TEST(NoxGridAngle, SnapsToTheFirstMultipleWithinTheNoise) {
  TNoxPtr<TNoxGridAngle> a(Create<TNoxGridAngle>());
  struct Case {
    float in, out;
  } cases[] = {{93, 90}, {95, 95}, {358, 360}, {85, 85}, {2, 0}, {-3, 0}, {181, 180}, {400, 400}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(a->Align(c.in), c.out) << c.in;
  a->SetEnable(false);  // ignored
  EXPECT_FLOAT_EQ(a->Align(93), 90);
  a->SetStep(0);
  EXPECT_FLOAT_EQ(a->Align(93), 93);
  a->SetStep(45);
  a->SetNoise(30);  // 0 and 45 both lie within 30 of 20: the first wins
  EXPECT_FLOAT_EQ(a->Align(20), 0);
}
