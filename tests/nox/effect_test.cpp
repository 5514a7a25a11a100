// Graphic effects: the room each kind draws in, what it paints, the two
// measures, clamps, documents, copies and history.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "nox/NoxEffect.h"
#include "nox/NoxHistory.h"
#include "nox/NoxXml.h"
#include "nox/support/NoxTestUtil.h"

using namespace nox;
namespace fs = std::filesystem;

namespace {

// A view stand-in with design scale 2.
class TScaled : public TNoxGraphic {
  NOX_CLASS(TScaled, TNoxGraphic)
 protected:
  // The handler is set before the inherited construction runs, so a design scale asked for during
  // or after it is 2.
  void Construct() override {
    OnGetDesign = [](TNoxObject*, float& s) { s = 2; };
    inherited::Construct();
  }
};

int Alpha(const vx::TBitmap32& b, int x, int y) { return int(b.Pixel(x, y) >> 24); }

// A transparent buffer with an opaque square object.
vx::TBitmap32 ObjectBuffer(int size, const TRect& object, TColor32 colour) {
  vx::TBitmap32 b(size, size);
  b.Clear(0);
  b.FillRect(object, colour);
  return b;
}

}  // namespace

TEST(NoxEffect, CalcBorderOfEveryKind) {
  const TFloatRect B{10, 10, 50, 50};
  struct Case {
    const char* name;
    std::function<TNoxEffect*()> make;
    TFloatRect expected;
  } cases[] = {
      {"base", [] { return Create<TNoxEffect>(); }, B},
      {"soft shadow",
       [] {
         // A radius of 4 takes a margin of 1.5 * 4 = 6 on each side, and the offset widens only
         // the side it points to: left 10 - 6 = 4, top 10 - 6 - 2 = 2, right 50 + 6 + 3 = 59,
         // bottom 50 + 6 = 56.
         auto* e = Create<TNoxEffectShadow>();
         e->SetSmooth(4);
         e->SetOffset({3, -2});
         return e;
       },
       {4, 2, 59, 56}},
      {"soft shadow, radius 2.5 rounds to 2",
       [] {
         // The radius is rounded before the margin is taken, with halves going to the even number:
         // 2.5 becomes 2, the margin is 1.5 * 2 = 3, and B grows to 7 and 53. An unrounded 2.5
         // would give a margin of 3.75.
         auto* e = Create<TNoxEffectShadow>();
         e->SetSmooth(2.5f);
         e->SetOffset({0, 0});
         return e;
       },
       {7, 7, 53, 53}},
      {"inner shadow",
       [] {
         auto* e = Create<TNoxEffectShadow>();
         e->SetMode(esm_Inner);
         e->SetSmooth(4);
         return e;
       },
       B},
      {"glow, radius 1.5 rounds to 2",
       [] {
         auto* e = Create<TNoxEffectGlow>();
         e->SetSmooth(1.5f);
         return e;
       },
       {7, 7, 53, 53}},
      {"glow, radius 4",
       [] {
         auto* e = Create<TNoxEffectGlow>();
         e->SetSmooth(4);
         return e;
       },
       {4, 4, 56, 56}},
      {"reflection", [] { return Create<TNoxEffectReflect>(); }, {10, 10, 50, 53}},
      {"contour",
       [] {
         // Each size moves its own edge: 10 - 1, 10 - 2, 50 + 3 and 50 + 4. Four different numbers
         // make a swapped side show.
         auto* e = Create<TNoxEffectConture>();
         e->SetSize({1, 2, 3, 4});
         return e;
       },
       {9, 8, 53, 54}},
      {"art frame",
       [] {
         // The mode is left at its initial value, in which the segment width has no influence on
         // the room.
         auto* e = Create<TNoxEffectFrame>();
         e->SetSegmentWidth(5);
         return e;
       },
       B},
      {"segment frame",
       [] {
         auto* e = Create<TNoxEffectFrame>();
         e->SetMode(efm_Segment);
         e->SetSegmentWidth(5);
         return e;
       },
       {5, 5, 55, 55}},
      {"bleed", [] { return Create<TNoxEffectBleed>(); }, B},
  };
  for (const Case& c : cases) {
    TNoxPtr<TNoxEffect> e(c.make());
    EXPECT_EQ(e->CalcBorder(nullptr, B), c.expected) << c.name;
  }
}

TEST(NoxEffect, RelativeMeasureKeepsTheDrawnRectangle) {
  auto check = [](TNoxEffect* e, bool grows) {
    TNoxPtr<TNoxEffect> owned(e);
    e->SetPersent(true);
    vx::TBitmap32 b = ObjectBuffer(30, TRect{10, 10, 20, 20}, 0xFF0000FFu);
    TFloatRect r{10, 10, 20, 20};
    e->Apply(nullptr, b, r);
    if (grows)
      EXPECT_EQ(r, (TFloatRect{5, 5, 25, 25})) << e->ClassName();
    else
      EXPECT_EQ(r, (TFloatRect{10, 10, 20, 20})) << e->ClassName();
  };
  check(Create<TNoxEffectConture>(), false);
  check(Create<TNoxEffectShadow>(), false);
  check(Create<TNoxEffectGlow>(), false);
  check(Create<TNoxEffectReflect>(), false);
  auto* frame = Create<TNoxEffectFrame>();
  frame->SetMode(efm_Segment);
  // The width still counts in units with the relative measure on, so the rectangle from 10 to 20
  // grows to 5 and 25.
  frame->SetSegmentWidth(5);
  check(frame, true);
}

TEST(NoxEffect, ContourPaintsOnlyItsBand) {
  TNoxPtr<TNoxEffectConture> e(Create<TNoxEffectConture>());
  e->SetColor(0x80FF0000u);  // drawn fully opaque
  vx::TBitmap32 b = ObjectBuffer(20, TRect{5, 5, 15, 15}, 0xFF0000FFu);
  // The fractions separate the two uses of the rectangle: painting goes by whole pixels, while the
  // rectangle handed back keeps the fractions.
  TFloatRect r{4.25, 4.5, 15, 15};  // rounded up to (5, 5, 15, 15)
  e->Apply(nullptr, b, r);
  // The initial contour size is 2 on each side and is applied to the unrounded edges: 4.25 - 2 =
  // 2.25, 4.5 - 2 = 2.5 and 15 + 2 = 17.
  EXPECT_EQ(r, (TFloatRect{2.25, 2.5, 17, 17}));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool object = x >= 5 && x < 15 && y >= 5 && y < 15;
      const bool band = !object && x >= 3 && x < 17 && y >= 3 && y < 17;
      const TColor32 want = object ? 0xFF0000FFu : band ? 0xFFFF0000u : 0u;
      ASSERT_EQ(b.Pixel(x, y), want) << x << "," << y;
    }
}

TEST(NoxEffect, SoftShadowLiesAtItsOffset) {
  TNoxPtr<TNoxEffectShadow> e(Create<TNoxEffectShadow>());
  e->SetSmooth(1);
  e->SetOffset({6, 4});
  vx::TBitmap32 b = ObjectBuffer(40, TRect{10, 10, 20, 20}, 0xFFFFFFFFu);
  TFloatRect r{10, 10, 20, 20};
  e->Apply(nullptr, b, r);
  // Radius 1 needs a margin of 1.5, so the left and top edges go to 8.5. The offset adds to the
  // right and bottom only: 20 + 1.5 + 6 = 27.5 and 20 + 1.5 + 4 = 25.5.
  EXPECT_EQ(r, (TFloatRect{8.5, 8.5, 27.5, 25.5}));
  EXPECT_EQ(b.Pixel(14, 14), 0xFFFFFFFFu);  // the object stays on top
  // Below and right of the object, inside the moved shape: dark shadow.
  EXPECT_GT(Alpha(b, 23, 20), 128);
  // The moved shape covers columns 16 to 25 and rows 14 to 23, so this point is in it but off the
  // object. Low blue shows a dark shadow and not a smeared copy of the white object.
  EXPECT_LT(b.Pixel(23, 20) & 0xFF, 64u);
  // Above and left of the object, where the moved shape does not reach
  // (the shadow core hands every pixel back with at least alpha 1).
  EXPECT_LE(Alpha(b, 6, 14), 1);
  EXPECT_LE(Alpha(b, 14, 6), 1);
  EXPECT_LE(Alpha(b, 30, 30), 1);
}

TEST(NoxEffect, BleedRepeatsTheEdgesAndIsOnFromTheStart) {
  TNoxPtr<TNoxEffectBleed> e(Create<TNoxEffectBleed>());
  EXPECT_TRUE(e->Enable());
  vx::TBitmap32 b = ObjectBuffer(10, TRect{3, 3, 7, 7}, 0xFF00FF00u);
  // One corner gets a colour of its own, so the check at (0, 0) proves that the outer corner
  // repeats exactly this pixel. The opposite corner, (9, 9), must take the green of (6, 6).
  b.Pixel(3, 3) = 0xFF123456u;
  TFloatRect r{3, 3, 7, 7};
  e->Apply(nullptr, b, r);
  EXPECT_EQ(r, (TFloatRect{3, 3, 7, 7}));
  EXPECT_EQ(b.Pixel(0, 0), 0xFF123456u);
  EXPECT_EQ(b.Pixel(9, 9), 0xFF00FF00u);
}

TEST(NoxEffect, FramePaintsNothingAndReportsAPictureThatDoesNotLoad) {
  fs::path dir = noxtest::ScratchDir();
  noxtest::WriteAll(dir / "broken.png", "not a picture");
  // The list of failed pictures is not tied to one effect, and a check below compares it whole, so
  // leftovers must go first.
  ClearNoxFailedImages();
  TNoxPtr<TNoxEffectFrame> e(Create<TNoxEffectFrame>());
  const std::string name = noxtest::Lib(dir / "broken.png");
  e->Image()->SetFileName(name);
  e->SetMode(efm_Segment);
  e->SetSegmentWidth(5);
  vx::TBitmap32 b = ObjectBuffer(30, TRect{10, 10, 20, 20}, 0xFF0000FFu);
  const vx::TBitmap32 before(b);
  TFloatRect r{10, 10, 20, 20};
  e->Apply(nullptr, b, r);
  EXPECT_EQ(r, (TFloatRect{5, 5, 25, 25}));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(b.Pixel(x, y), before.Pixel(x, y));
  EXPECT_EQ(NoxFailedImages(), std::vector<std::string>{name});
  EXPECT_TRUE(e->Image()->Bitmap().Empty());
}

TEST(NoxEffect, ClampsInBothMeasuresAndDesignUnits) {
  TNoxPtr<TScaled> view(Create<TScaled>());
  auto* s = Create<TNoxEffectShadow>(view.get());
  EXPECT_FALSE(s->Enable());
  EXPECT_FLOAT_EQ(s->Smooth(), 1);  // 0.5 stored, read at scale 2
  // The setter divides by the scale and the getter multiplies by it, so 8 is kept as 4, and the
  // document gets the kept value.
  s->SetSmooth(8);
  TNoxXml xml;
  ASSERT_TRUE(s->Save(xml));
  EXPECT_EQ(xml.Root().Attribute("Smooth"), "4");
  s->SetOffset({-20000, 3});
  EXPECT_FLOAT_EQ(float(s->Offset().X), -10000);
  EXPECT_FLOAT_EQ(float(s->Offset().Y), 3);
  s->SetTransparent(2);
  EXPECT_FLOAT_EQ(s->Transparent(), 1);
  // From here on the limits are 0 and 1: the offset of -0.3 becomes 0 and the smoothness of 7
  // becomes 1.
  s->SetPersent(true);
  s->SetOffset({-0.3, 0.5});
  EXPECT_FLOAT_EQ(float(s->Offset().X), 0);
  EXPECT_FLOAT_EQ(float(s->Offset().Y), 0.5f);
  s->SetSmooth(7);
  EXPECT_FLOAT_EQ(s->Smooth(), 1);
  // Freed by hand while its owner is still alive, because TNoxPtr holds only the view.
  s->Free();

  TNoxPtr<TNoxEffectConture> c(Create<TNoxEffectConture>());
  c->SetSize({-1, 5, 20000, 3});
  EXPECT_EQ(c->Size(), (TFloatRect{0, 5, 10000, 3}));
  TNoxPtr<TNoxEffectFrame> f(Create<TNoxEffectFrame>());
  f->SetArtRect({-1, 2, 3, 20000});
  EXPECT_EQ(f->ArtRect(), (TFloatRect{0, 2, 3, 10000}));
  f->SetSegmentWidth(-4);
  EXPECT_FLOAT_EQ(f->SegmentWidth(), 0);
  TNoxPtr<TNoxEffectReflect> rf(Create<TNoxEffectReflect>());
  rf->SetDepth(-3);
  EXPECT_FLOAT_EQ(rf->Depth(), 0);
}

TEST(NoxEffect, DocumentsKeepTheirOwnDefaultsAndSkipUnstoredValues) {
  // Construction defaults that differ from the document defaults are written.
  TNoxPtr<TNoxEffectConture> c(Create<TNoxEffectConture>());
  TNoxXml cx;
  ASSERT_TRUE(c->Save(cx));
  // A new contour has size 2 but a missing attribute means 10, so the 2 must be written or loading
  // would return 10.
  EXPECT_TRUE(cx.Root().HasAttribute("Size.X1"));
  TNoxPtr<TNoxEffectConture> c2(Create<TNoxEffectConture>());
  ASSERT_TRUE(c2->Load(cx));
  EXPECT_EQ(c2->Size(), (TFloatRect{2, 2, 2, 2}));
  TNoxXml bare;
  ASSERT_TRUE(bare.LoadFromString("<TNoxEffectConture/>"));
  // c2 holds 2 from the load before. Getting 10 now proves that Load resets a missing attribute to
  // its document default and does not keep the current value.
  ASSERT_TRUE(c2->Load(bare));
  EXPECT_EQ(c2->Size(), (TFloatRect{10, 10, 10, 10}));

  TNoxPtr<TNoxEffectGlow> g(Create<TNoxEffectGlow>());
  TNoxXml gx;
  ASSERT_TRUE(g->Save(gx));
  TNoxPtr<TNoxEffectGlow> g2(Create<TNoxEffectGlow>());
  ASSERT_TRUE(g2->Load(gx));
  EXPECT_EQ(g2->Color(), 0xFFFFFF00u);
  TNoxXml gbare;
  ASSERT_TRUE(gbare.LoadFromString("<TNoxEffectGlow Smooth=\"-5\"/>"));
  ASSERT_TRUE(g2->Load(gbare));
  EXPECT_EQ(g2->Color(), 0xFF000000u);
  EXPECT_FLOAT_EQ(g2->Smooth(), 0);

  TNoxPtr<TNoxEffectReflect> r(Create<TNoxEffectReflect>());
  r->SetDepth(7);
  // Smooth and Transparent get values that a document would have to write if it carried them, so a
  // missing attribute means that it does not.
  r->SetSmooth(3);
  r->SetTransparent(0.5f);
  r->SetPersent(false);
  TNoxXml rx;
  ASSERT_TRUE(r->Save(rx));
  EXPECT_FALSE(rx.Root().HasAttribute("Smooth"));
  EXPECT_TRUE(rx.Root().HasAttribute("Depth"));
  EXPECT_FALSE(rx.Root().HasAttribute("Transparent"));
  TNoxPtr<TNoxEffectReflect> r2(Create<TNoxEffectReflect>());
  ASSERT_TRUE(r2->Load(rx));
  EXPECT_FLOAT_EQ(r2->Depth(), 7);
  EXPECT_FLOAT_EQ(r2->Smooth(), 0);

  TNoxPtr<TNoxEffectShadow> s(Create<TNoxEffectShadow>());
  s->SetMode(esm_Inner);
  s->SetColor(0xFF102030u);
  // Given in the absolute measure, where -3 and 4 are allowed. After the switch to the relative
  // one and a round trip they are held to 0 to 1 and come back as 0 and 1.
  s->SetOffset({-3, 4});
  s->SetPersent(true);
  TNoxXml sx;
  ASSERT_TRUE(s->Save(sx));
  TNoxPtr<TNoxEffectShadow> s2(Create<TNoxEffectShadow>());
  ASSERT_TRUE(s2->Load(sx));
  EXPECT_EQ(s2->Mode(), esm_Inner);
  EXPECT_EQ(s2->Color(), 0xFF102030u);
  EXPECT_TRUE(s2->Persent());
  EXPECT_FLOAT_EQ(float(s2->Offset().X), 0);  // a relative offset cannot be negative
  EXPECT_FLOAT_EQ(float(s2->Offset().Y), 1);

  // The frame: mode, art rectangle and its three pictures in order; not the
  // segment width or the transparency.
  TNoxPtr<TNoxEffectFrame> f(Create<TNoxEffectFrame>());
  f->SetMode(efm_Segment);
  f->SetArtRect({1, 2, 3, 4});
  f->SetSegmentWidth(6);
  f->SetTransparent(0.5f);
  f->MaskInter()->SetFileName("in.png");
  f->MaskOuter()->SetFileName("out.png");
  f->Image()->SetFileName("frame.png");
  TNoxXml fx;
  ASSERT_TRUE(f->Save(fx));
  EXPECT_FALSE(fx.Root().HasAttribute("SegmentWidth"));
  EXPECT_FALSE(fx.Root().HasAttribute("Transparent"));
  ASSERT_TRUE(fx.Root().FindNote("TNoxEffectFrameMaskInter"));
  TNoxPtr<TNoxEffectFrame> f2(Create<TNoxEffectFrame>());
  ASSERT_TRUE(f2->Load(fx));
  EXPECT_EQ(f2->Mode(), efm_Segment);
  EXPECT_EQ(f2->ArtRect(), (TFloatRect{1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(f2->SegmentWidth(), 0);
  EXPECT_FLOAT_EQ(f2->Transparent(), 0);
  EXPECT_EQ(f2->MaskInter()->FileName(), "in.png");
  EXPECT_EQ(f2->MaskOuter()->FileName(), "out.png");
  EXPECT_EQ(f2->Image()->FileName(), "frame.png");

  // Copies: the frame's transparency goes along, its segment width does not;
  // the reflection copies offset and depth only.
  TNoxPtr<TNoxEffectFrame> f3(Create<TNoxEffectFrame>());
  f3->Assign(f.get());
  EXPECT_FLOAT_EQ(f3->Transparent(), 0.5f);
  EXPECT_FLOAT_EQ(f3->SegmentWidth(), 0);
  EXPECT_EQ(f3->Image()->FileName(), "frame.png");
  TNoxPtr<TNoxEffectReflect> r3(Create<TNoxEffectReflect>());
  r3->Assign(r.get());
  EXPECT_FLOAT_EQ(r3->Depth(), 7);
  EXPECT_FLOAT_EQ(r3->Smooth(), 0);
}

TEST(NoxEffect, HistoryRestoresValuesButNotTheMeasure) {
  // Declared before the effects, so it is destroyed after them and their History pointers stay
  // valid.
  TNoxHistory history;
  history.SetEnable(true);
  TNoxPtr<TNoxEffectFrame> f(Create<TNoxEffectFrame>());
  TNoxPtr<TNoxEffectShadow> s(Create<TNoxEffectShadow>());
  f->History = &history;
  s->History = &history;
  // Drops whatever was recorded so far, so that the Undo calls below count only the changes that
  // follow.
  history.Clear();
  f->SetTransparent(0.25f);
  s->SetOffset({5, 6});
  // This switch records no step: the four calls here need only three Undo calls to go back.
  s->SetPersent(true);
  s->SetMode(esm_Inner);
  history.Undo();
  EXPECT_EQ(s->Mode(), esm_Soft);
  EXPECT_TRUE(s->Persent());  // the measure is not undone
  history.Undo();
  // The initial 2 comes back unclamped although the relative measure is still on, where a loaded
  // offset is held to 1 at most.
  EXPECT_EQ(float(s->Offset().X), 2);
  history.Undo();
  EXPECT_FLOAT_EQ(f->Transparent(), 0);
  history.Redo();
  EXPECT_FLOAT_EQ(f->Transparent(), 0.25f);
}
