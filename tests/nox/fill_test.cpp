// Fills: modes, transparency and background weights, caches, polygons with
// and without grown outlines, and their documents.
#include <gtest/gtest.h>

#include <filesystem>

#include "nox/NoxFill.h"
#include "nox/NoxXml.h"
#include "nox/support/NoxTestUtil.h"
#include "platform/PictureFile.h"
#include "platform/PixelFilters.h"

using namespace nox;

namespace {

constexpr TColor32 kRed = 0xFFFF0000u;

// A view stand-in with design scale 2.
class TScaled : public TNoxGraphic {
  NOX_CLASS(TScaled, TNoxGraphic)
 protected:
  void Construct() override {
    OnGetDesign = [](TNoxObject*, float& s) { s = 2; };
    inherited::Construct();
  }
};

// Notes the update level at each change and does not pass the change on, so a test can read
// afterwards how much redraw each change asked for.
class TLevels : public TNoxGraphic {
  NOX_CLASS(TLevels, TNoxGraphic)
 public:
  std::vector<int> Levels;

 protected:
  void Change() override { Levels.push_back(UpdateLevel()); }
};

vx::TPolygon32 Square(double l, double t, double r, double b) {
  vx::TPolygon32 p;
  p.Add(l, t);
  p.Add(r, t);
  p.Add(r, b);
  p.Add(l, b);
  return p;
}

}  // namespace

TEST(NoxFill, TransparencyGivesTheMasterAlphaOrTheBackgroundWeight) {
  struct {
    float t;
    int alpha;
  } cases[] = {{0, 255}, {0.5f, 127}, {0.25f, 191}, {1, 0}, {-3, 255}, {7, 0}};
  // Alpha is 255 times the opaque share, brought down to a whole number: 0.5 gives 127.5 and so
  // 127, 0.25 gives 191.25 and so 191. Values outside 0 to 1 are cut first, so -3 counts as 0 and
  // 7 as 1.
  for (const auto& c : cases) {
    TNoxPtr<TNoxFill> f(Create<TNoxFill>());
    f->SetSolid(kRed);
    f->SetTransparent(c.t);
    vx::TBitmap32 buf(4, 4);
    f->Draw(buf);
    // The colour itself is written unchanged; without a background the transparency goes into
    // MasterAlpha alone.
    EXPECT_EQ(buf.Pixel(1, 1), kRed);
    EXPECT_EQ(int(buf.MasterAlpha), c.alpha) << c.t;
  }

  // Gradient over an opaque background with no transparency: weight 0, the
  // gradient unchanged; full transparency: the background colour.
  TNoxPtr<TNoxFill> f(Create<TNoxFill>());
  f->SetMode(fm_Gradient);
  f->Gradient()->SetColors({0xFF000000u, 0xFFFFFFFFu});
  vx::TBitmap32 plain(256, 2);
  f->Gradient()->Draw(plain);
  f->BackColor = 0xFF00FF00u;
  vx::TBitmap32 buf(256, 2);
  f->Draw(buf);
  EXPECT_EQ(buf.Pixel(77, 1), plain.Pixel(77, 1));
  EXPECT_EQ(buf.MasterAlpha, 255u);
  f->SetTransparent(1);
  f->Draw(buf);
  EXPECT_EQ(buf.Pixel(77, 1), 0xFF00FF00u);
  // A half-transparent background at half transparency: weight 200 - 127.
  f->BackColor = 0xC800FF00u;
  f->SetTransparent(0.5f);
  f->Draw(buf);
  vx::TColor32 expect = plain.Pixel(10, 0);
  vx::BlendPixel32(expect, 0xC800FF00u, 127);
  EXPECT_EQ(buf.Pixel(10, 0), expect);

  // Disabled: nothing drawn.
  f->SetEnable(false);
  buf.Clear(0x12345678u);
  f->Draw(buf);
  vx::TPolygon32 sq = Square(0, 0, 2, 2);
  f->DrawPolygon(buf, sq);
  EXPECT_EQ(buf.Pixel(0, 0), 0x12345678u);
}

TEST(NoxFill, GradientOverTheWholeBufferEqualsGroundThenGradient) {
  for (float angle : {0.0f, 30.0f}) {
    TNoxPtr<TNoxFill> f(Create<TNoxFill>());
    f->SetMode(fm_Gradient);
    // The first and last stops are not opaque, so the ground shows through and a wrong order of
    // ground and gradient would change the pixels.
    f->Gradient()->SetColors({0x80000000u, 0xFF20FF40u, 0x00FFFFFFu});
    f->Gradient()->SetAngle(angle);
    vx::TBitmap32 ref(97, 61);
    // White is the ground because the fill's solid colour was left at its initial value.
    ref.Clear(0xFFFFFFFFu);
    f->Gradient()->Draw(ref);
    vx::TBitmap32 fast(97, 61);
    fast.Clear(0x12345678u);
    f->Draw(fast);
    for (int y = 0; y < 61; ++y)
      for (int x = 0; x < 97; ++x) ASSERT_EQ(fast.Pixel(x, y), ref.Pixel(x, y)) << x << "," << y;
    // With a clip rectangle the ground still covers the whole buffer.
    vx::TBitmap32 clipped(97, 61);
    // (0, 0) lies outside the clip rectangle, so white there can only come from the ground.
    clipped.SetClipRect(TRect{10, 10, 20, 20});
    f->Draw(clipped);
    EXPECT_EQ(clipped.Pixel(0, 0), 0xFFFFFFFFu);
    // A gradient that cannot draw leaves the ground.
    f->Gradient()->SetColors({0xFF000000u});
    f->Draw(fast);
    EXPECT_EQ(fast.Pixel(5, 5), 0xFFFFFFFFu);
  }
}

TEST(NoxFill, TextureOverTheWholeBufferEqualsGroundThenTexture) {
  std::filesystem::path dir = noxtest::ScratchDir();
  vx::TIEBitmap ie(30, 20);
  ie.EnsureAlpha();
  // A row is 30 pixels of 3 bytes, hence 90. The bytes wrap at 256, which gives a pattern in which
  // shifted or swapped pixels show.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 90; ++x) ie.ScanLine(y)[x] = uint8_t(x * 7 + y);
  // Alpha climbs from 0 to 29 * 8 = 232, so no pixel of the picture is fully opaque.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ie.AlphaLine(y)[x] = uint8_t(x * 8);
  ASSERT_TRUE(vx::WritePictureFile(ie, dir / "t.png"));
  for (auto mode : {vx::TDrawMode::dmOpaque, vx::TDrawMode::dmBlend}) {
    TNoxPtr<TNoxFill> f(Create<TNoxFill>());
    f->SetMode(fm_Texture);
    f->SetSolid(0xFF204060u);
    f->Texture()->SetFileName(noxtest::Lib(dir / "t.png"));
    f->Texture()->SetScale(0.3f);
    vx::TBitmap32 ref(83, 47);
    ref.DrawMode = mode;
    ref.Clear(0xFF204060u);
    f->Texture()->Draw(ref);
    vx::TBitmap32 fast(83, 47);
    fast.DrawMode = mode;
    fast.Clear(0x12345678u);
    f->Draw(fast);
    for (int y = 0; y < 47; ++y)
      for (int x = 0; x < 83; ++x) ASSERT_EQ(fast.Pixel(x, y), ref.Pixel(x, y)) << x << "," << y;
    // A texture that cannot load leaves the ground.
    f->Texture()->SetFileName(noxtest::Lib(dir / "missing.png"));
    f->Draw(fast);
    EXPECT_EQ(fast.Pixel(5, 5), 0xFF204060u);
  }
}

TEST(NoxFill, CacheAndStretchedDraw) {
  TNoxPtr<TNoxFill> f(Create<TNoxFill>());
  f->SetSolid(kRed);
  vx::TBitmap32 surface(8, 8);
  f->BeginCache(&surface, TRect{0, 0, 3, 2});
  ASSERT_NE(f->Cache(), nullptr);
  EXPECT_EQ(f->Cache()->Width(), 3);
  vx::TBitmap32 target(3, 2);
  target.Clear(0xFFFFFFFFu);
  f->PrepareSurface(target, TRect{});
  EXPECT_EQ(target.Pixel(2, 1), 0x00FF0000u);  // colours without alpha
  f->EndCache();
  EXPECT_EQ(f->Cache(), nullptr);

  vx::TBitmap32 buf(10, 10);
  // Halves round to the even number, 2.5 down to 2 and 5.5 up to 6, so column 5 is painted and
  // column 6 is not.
  f->Draw(buf, TFloatRect{2.5, 2, 5.5, 4});  // rounded to (2, 2, 6, 4)
  EXPECT_EQ(buf.Pixel(2, 2), kRed);
  EXPECT_EQ(buf.Pixel(5, 3), kRed);
  EXPECT_EQ(buf.Pixel(6, 3), 0u);
  EXPECT_EQ(buf.Pixel(1, 2), 0u);
}

TEST(NoxFill, PolygonsAndGrownOutlines) {
  TNoxPtr<TNoxFillPolygon> f(Create<TNoxFillPolygon>());
  f->SetSolid(kRed);
  vx::TBitmap32 buf(40, 40);
  vx::TPolygon32 sq = Square(10, 10, 30, 30);
  f->DrawPolygon(buf, sq);
  EXPECT_EQ(buf.Pixel(20, 20), kRed);
  EXPECT_EQ(buf.Pixel(5, 5), 0u);

  // Grown with closed ends: the band between the outer and inner edges.
  f->SetGrowEnable(true);
  // The width is split evenly over both sides of the line: 4 gives 2 outside and 2 inside, so the
  // left band runs from column 8 up to 12.
  f->SetGrowWidth(4);
  EXPECT_EQ(f->EndStyle(), fes_Closed);
  vx::TBitmap32 band(40, 40);
  // DrawPolygon rewrites the polygon it is given when growing is on, so this draw gets one of its
  // own: one contour goes in and two come out.
  vx::TPolygon32 sq2 = Square(10, 10, 30, 30);
  f->DrawPolygon(band, sq2);
  EXPECT_EQ(sq2.Points.size(), 2u);  // outer and inner edge
  // Alternate filling turns the inner edge into a hole: a ray from the middle crosses two edges,
  // an even number, so (20, 20) stays empty.
  EXPECT_EQ(sq2.FillMode, vx::TPolyFillMode::pfAlternate);
  EXPECT_EQ(band.Pixel(10, 20), kRed);  // on the line
  EXPECT_EQ(band.Pixel(8, 20), kRed);   // half the width outside
  EXPECT_EQ(band.Pixel(20, 20), 0u);    // the middle stays empty
  EXPECT_EQ(band.Pixel(4, 20), 0u);

  // Open ends: one outline around the line.
  f->SetEndStyle(fes_Butt);
  vx::TPolygon32 line;
  line.Add(5, 20);
  line.Add(35, 20);
  vx::TBitmap32 b2(40, 40);
  f->DrawPolygon(b2, line);
  EXPECT_EQ(line.Points.size(), 1u);
  // The strip reaches 2 to each side of row 20, so row 19 is in it and row 25 is not. Butt ends
  // stop where the line does, at column 5, which leaves column 2 empty.
  EXPECT_EQ(b2.Pixel(20, 19), kRed);
  EXPECT_EQ(b2.Pixel(20, 25), 0u);
  EXPECT_EQ(b2.Pixel(2, 20), 0u);
}

TEST(NoxFill, GrowWidthIsClampedInDesignUnitsAndStoredUnscaled) {
  TNoxPtr<TScaled> view(Create<TScaled>());
  auto* f = Create<TNoxFillPolygon>(view.get());
  f->SetGrowWidth(0.5f);  // raised to 1 design unit
  EXPECT_FLOAT_EQ(f->GrowWidth(), 1);
  f->SetGrowWidth(50000);
  EXPECT_FLOAT_EQ(f->GrowWidth(), 10000);
  TNoxXml xml;
  ASSERT_TRUE(f->Save(xml));
  // The document has the number the caller sees and not half of it, which the scale of 2 would
  // give: 10000, not 5000.
  EXPECT_EQ(xml.Root().Attribute("GrowWidth"), "10000");
  f->Free();
}

TEST(NoxFill, DocumentsCarryPartsButNotTheBackground) {
  TNoxPtr<TNoxFillPolygon> f(Create<TNoxFillPolygon>());
  TNoxXml fresh;
  ASSERT_TRUE(f->Save(fresh));
  // Join and end defaults of a new object differ from the attribute defaults.
  EXPECT_EQ(fresh.Root().Attribute("JoinStyle"), "1");
  // Written because a missing attribute would be read as another style, fes_Squared, as the bare
  // document below shows.
  EXPECT_EQ(fresh.Root().Attribute("EndStyle"), "3");
  EXPECT_TRUE(fresh.Root().FindNote("TNoxGradient"));
  EXPECT_TRUE(fresh.Root().FindNote("TNoxTexture"));
  EXPECT_TRUE(fresh.Root().FindNote("TNoxPicture"));

  f->SetMode(fm_Picture);
  f->SetSolid(0x80102030u);
  f->SetTransparent(0.25f);
  f->BackColor = 0xFF00FF00u;
  f->Gradient()->SetColors({1, 2});
  f->Picture()->SetMode(pm_Fit);
  f->SetJoinStyle(fjs_Mitered);
  TNoxXml xml;
  ASSERT_TRUE(f->Save(xml));
  EXPECT_FALSE(xml.Root().HasAttribute("BackColor"));
  TNoxPtr<TNoxFillPolygon> g(Create<TNoxFillPolygon>());
  ASSERT_TRUE(g->Load(xml));
  EXPECT_EQ(g->Mode(), fm_Picture);
  EXPECT_EQ(g->Solid(), 0x80102030u);
  EXPECT_FLOAT_EQ(g->Transparent(), 0.25f);
  EXPECT_EQ(g->BackColor, 0u);
  EXPECT_EQ(g->Gradient()->Colors(), (TArrayOfColor32{1, 2}));
  EXPECT_EQ(g->Picture()->Mode(), pm_Fit);
  EXPECT_EQ(g->JoinStyle(), fjs_Mitered);
  EXPECT_EQ(g->EndStyle(), fes_Closed);

  TNoxXml bare;
  // Mode 9 and JoinStyle -1 name no valid choice and fall back to fm_Solid and fjs_Bevelled,
  // Transparent 5 is cut to 1, and the missing EndStyle gets its document default. g holds other
  // values from the load before, so none of these results is simply left over.
  ASSERT_TRUE(bare.LoadFromString("<TNoxFillPolygon Mode=\"9\" Transparent=\"5\" JoinStyle=\"-1\"/>"));
  ASSERT_TRUE(g->Load(bare));
  EXPECT_EQ(g->Mode(), fm_Solid);
  EXPECT_FLOAT_EQ(g->Transparent(), 1);
  EXPECT_EQ(g->JoinStyle(), fjs_Bevelled);
  EXPECT_EQ(g->EndStyle(), fes_Squared);

  // A copy takes the parts along.
  TNoxPtr<TNoxFillPolygon> k(Create<TNoxFillPolygon>());
  k->Assign(f.get());
  EXPECT_EQ(k->Mode(), fm_Picture);
  EXPECT_EQ(k->Gradient()->Colors(), (TArrayOfColor32{1, 2}));
  EXPECT_EQ(k->JoinStyle(), fjs_Mitered);
}

TEST(NoxFill, ChangesOfPartsMakeTheOwnerRedrawFully) {
  TNoxHistory history;
  history.SetEnable(true);
  TNoxPtr<TLevels> owner(Create<TLevels>());
  // Only the owner gets the history; the fill and its gradient reach it through the owner.
  owner->History = &history;
  auto* f = Create<TNoxFill>(owner.get());
  owner->Levels.clear();
  history.Clear();
  f->Gradient()->SetAngle(30);
  f->SetTransparent(0.5f);
  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(owner->Levels.empty());
  for (int l : owner->Levels) EXPECT_EQ(l, 2);
  // The steps come back in reverse, first the fill's transparency, then the angle of the gradient
  // inside it.
  history.Undo();
  EXPECT_FLOAT_EQ(f->Transparent(), 0);
  history.Undo();
  EXPECT_FLOAT_EQ(f->Gradient()->Angle(), 0);
  f->Free();
}
