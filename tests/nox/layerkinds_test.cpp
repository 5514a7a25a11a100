// Bitmap, image, polygon and text layers: the render chain, the drag table
// of the single transform, the multi-layer move, the handles' cursors and
// hit areas, selection by click, and the documents of each kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nox/NoxHistory.h"
#include "nox/NoxLayer.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "nox/support/NoxLayerFakes.h"
#include "nox/support/NoxTestUtil.h"
#include "platform/IEBitmap.h"
#include "platform/PictureFile.h"
#include "platform/Rounding.h"

using namespace nox;
using noxtest::TFakePage;
using noxtest::TFakeView;
namespace fs = std::filesystem;

namespace {

struct NoxLayerKinds : ::testing::Test {
  void SetUp() override { RegisterNoxLayerClasses(); }
};

void Render(TNoxUpdateCore* o) { TNoxUpdateBatch batch(o, 2); }

// The steps of the render chain, in the order they ran.
std::vector<std::string> gSteps;
TFloatRect gPostRect;

class TRecordFilter : public TNoxFilter {
  NOX_CLASS(TRecordFilter, TNoxFilter)
 public:
  void Apply(vx::TBitmap32&, const TFloatRect& Rect) override {
    gSteps.push_back(Types() == ft_Pre ? "pre" : "post");
    if (Types() == ft_Post) gPostRect = Rect;
  }
};

class TRecordEffect : public TNoxEffect {
  NOX_CLASS(TRecordEffect, TNoxEffect)
 public:
  void Apply(TNoxObject*, vx::TBitmap32& Buffer, TFloatRect&) override {
    // The content is already drawn when the effects run.
    gSteps.push_back(Buffer.Pixel(0, 0) == 0xFFFF0000u ? "effect on content" : "effect on nothing");
  }
};

// An unturned bitmap layer at (0, 0, 100, 50) in a view, ready to drag.
struct Dragged {
  TFakeView view;
  TNoxPtr<TNoxLayerBitmap> layer;
  explicit Dragged(TNoxClass cls = TNoxLayerBitmap::StaticClass()) {
    layer.reset(static_cast<TNoxLayerBitmap*>(NoxCreate(cls, nullptr)));
    layer->SetView(&view);
    layer->SetPosition({0, 0, 100, 50});
    view.SelectLayer(layer.get(), false);
  }
  void Drag(TFloatPoint from, TFloatPoint to, TShiftState shift = 0) {
    layer->MouseDown(mbLeft, 0, from);
    layer->MouseMove(shift, to);
    layer->MouseUp(mbLeft, 0, to);
  }
};

void ExpectRect(const TFloatRect& r, const TFloatRect& e, const char* what) {
  EXPECT_NEAR(r.Left, e.Left, 1e-4) << what;
  EXPECT_NEAR(r.Top, e.Top, 1e-4) << what;
  EXPECT_NEAR(r.Right, e.Right, 1e-4) << what;
  EXPECT_NEAR(r.Bottom, e.Bottom, 1e-4) << what;
}

std::string WritePicture(const fs::path& p, int w, int h) {
  vx::TIEBitmap ie(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = ie.ScanLine(y) + 3 * x;
      px[0] = 0;
      px[1] = 0;
      px[2] = x < w / 2 ? 255 : 0;  // red left half, black right half
    }
  fs::create_directories(p.parent_path());
  EXPECT_TRUE(vx::WritePictureFile(ie, p));
  return noxtest::Lib(p);
}

}  // namespace

TEST_F(NoxLayerKinds, RenderChainRunsContentPreFiltersEffectsPostFiltersThenWarps) {
  TNoxPtr<TNoxLayerBitmap> l(Create<TNoxLayerBitmap>());
  l->Filters()->Clear(true);
  l->Effects()->Clear(true);
  auto* post = Create<TRecordFilter>(l->Filters());
  post->SetTypes(ft_Post);
  post->SetEnable(true);
  Create<TRecordFilter>(l->Filters())->SetEnable(true);
  Create<TRecordEffect>(l->Effects())->SetEnable(true);
  l->SetLocation({30, 40, 50, 50});
  gSteps.clear();
  Render(l.get());
  EXPECT_EQ(gSteps, (std::vector<std::string>{"pre", "effect on content", "post"}));
  // The post filters see the position in the bitmap's own coordinates.
  ExpectRect(gPostRect, {0, 0, 20, 10}, "post rectangle");
  ASSERT_EQ(l->Bitmap().Width(), 20);
  ASSERT_EQ(l->Buffer().Width(), 20);
  ASSERT_EQ(l->Buffer().Height(), 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(l->Buffer().Pixel(x, y), 0xFFFF0000u);

  // Turned by 90 degrees the buffer is the turned bound; a drag (Force)
  // only warps again, it does not render.
  l->SetForce(true);
  gSteps.clear();
  l->SetAngle(90);
  Render(l.get());
  EXPECT_TRUE(gSteps.empty());
  EXPECT_EQ(l->Buffer().Width(), 10);
  EXPECT_EQ(l->Buffer().Height(), 20);
  EXPECT_EQ(l->Buffer().Pixel(5, 10), 0xFFFF0000u);
  l->SetForce(false);
}

TEST_F(NoxLayerKinds, EnabledEffectsGrowTheBorderAndBitmapSizesPastTheBoundFailEmpty) {
  TNoxPtr<TNoxLayerBitmap> l(Create<TNoxLayerBitmap>());
  auto* glow = NoxCast<TNoxEffectGlow>(l->Effects()->Item(2));
  ASSERT_TRUE(glow);
  glow->SetEnable(true);
  Render(l.get());
  EXPECT_GT(l->Border().Left, 0);
  EXPECT_EQ(l->Buffer().Width(), vx::RoundHalfEven(l->BoundPosition().Width()));

  // A design scale that takes the location past the library's bitmap bound.
  TNoxPtr<TNoxLayerBitmap> big(Create<TNoxLayerBitmap>());
  big->OnGetDesign = [](TNoxObject*, float& s) { s = 5; };
  big->SetLocation({0, 0, 50000, 50});
  Render(big.get());
  EXPECT_TRUE(big->Bitmap().Empty());
  vx::TBitmap32 target(10, 10);
  big->Paint(target, pf_Bitmap);  // paints nothing, raises nothing
}

TEST_F(NoxLayerKinds, DragTableOfTheSingleTransform) {
  const struct {
    const char* name;
    bool prop;
    TFloatPoint from, to;
    TFloatRect expected;
  } cases[] = {
      {"bottom-right +10,+5", false, {100, 50}, {110, 55}, {0, 0, 110, 55}},
      {"top-left +10,+5", false, {0, 0}, {10, 5}, {10, 5, 100, 50}},
      {"middle-right past the left edge stops at the minimum width", false, {100, 25}, {-80, 25}, {0, 0, 10, 50}},
      {"bottom-middle up past the top stops at the minimum height", false, {50, 50}, {50, -40}, {0, 0, 100, 5}},
      {"body moves", false, {40, 20}, {47, 17}, {7, -3, 107, 47}},
      {"top-middle up 10 with proportions widens 10 each side", true, {50, 0}, {50, -10}, {-10, -10, 110, 50}},
      {"bottom-right with proportions follows the width", true, {100, 50}, {120, 52}, {0, 0, 120, 60}},
      {"middle-left with proportions grows about the middle", true, {0, 25}, {-20, 25}, {-20, -5, 100, 55}},
  };
  for (const auto& c : cases) {
    Dragged d;
    d.layer->SetProp(c.prop);
    d.Drag(c.from, c.to);
    ExpectRect(d.layer->Position(), c.expected, c.name);
    EXPECT_FALSE(d.layer->Drag()) << c.name;
    EXPECT_FALSE(d.layer->Force()) << c.name;
  }
}

TEST_F(NoxLayerKinds, RotationHandleTurnsAndSnapsOnAPage) {
  Dragged d;
  // From above the centre (50, 25) to its right: a quarter turn clockwise
  // on the screen, 270 in the library's counter-clockwise angles.
  d.Drag(d.layer->GetCornerPosition(9), {90, 25});
  EXPECT_NEAR(d.layer->Angle(), 270, 1e-3);

  TFakeView view;
  TNoxPtr<TFakePage> page(Create<TFakePage>());
  page->FakeView = &view;
  auto* l = Create<TNoxLayerBitmap>(page.get());
  l->SetPosition({0, 0, 100, 50});
  view.SelectLayer(l, false);
  // A turn just short of the quarter snaps to it on the page's angle grid.
  const TFloatPoint handle = l->GetCornerPosition(9);
  l->MouseDown(mbLeft, 0, handle);
  l->MouseMove(0, {90, 22});
  l->MouseUp(mbLeft, 0, {90, 22});
  EXPECT_FLOAT_EQ(l->Angle(), 270);
}

TEST_F(NoxLayerKinds, ADragIsOneUndoStep) {
  TNoxHistory history;
  history.SetEnable(true);
  Dragged d;
  d.layer->History = &history;
  d.layer->MouseDown(mbLeft, 0, {100, 50});
  d.layer->MouseMove(0, {105, 52});
  d.layer->MouseMove(0, {110, 55});
  d.layer->MouseUp(mbLeft, 0, {110, 55});
  ASSERT_EQ(history.Notes().size(), 1u);
  history.Undo();
  ExpectRect(d.layer->Position(), {0, 0, 100, 50}, "undone");
  history.Redo();
  ExpectRect(d.layer->Position(), {0, 0, 110, 55}, "redone");
  d.layer->History = nullptr;
}

TEST_F(NoxLayerKinds, CtrlSwitchesProportionsDuringADragOfAnImageLayer) {
  TNoxHistory history;
  history.SetEnable(true);
  Dragged d(TNoxLayerImage::StaticClass());
  auto* img = static_cast<TNoxLayerImage*>(d.layer.get());
  img->History = &history;
  ASSERT_TRUE(img->Prop());
  ASSERT_TRUE(img->Image()->AutoProp());
  img->MouseDown(mbLeft, 0, {100, 50});
  img->MouseMove(ssCtrl, {110, 70});  // free while Ctrl is held
  ExpectRect(img->Position(), {0, 0, 110, 70}, "free");
  EXPECT_FALSE(img->Prop());
  EXPECT_FALSE(img->Image()->AutoProp());  // so the free size survives the render
  img->MouseMove(0, {120, 70});            // proportional again (props 2 : 0.5 from the start)
  EXPECT_TRUE(img->Prop());
  ExpectRect(img->Position(), {0, 0, 120, 75}, "proportional");
  img->MouseUp(mbLeft, 0, {120, 70});
  EXPECT_FALSE(img->Image()->AutoProp());  // switching Prop on leaves it off
  ASSERT_EQ(history.Notes().size(), 1u);
  history.Undo();
  ExpectRect(img->Position(), {0, 0, 100, 50}, "undone");
  EXPECT_TRUE(img->Prop());
  img->History = nullptr;
}

TEST_F(NoxLayerKinds, HandleCursorsTurnWithTheLayer) {
  // The resize styles in ring order 2, 1, 4, 7, 8, 9, 6, 3 advance by
  // round(angle / 45); the centre and the rotation handle keep theirs.
  const struct {
    int style;
    float angle;
    int turned;
  } cases[] = {{2, 0, 2}, {2, 90, 4}, {2, 45, 1}, {2, 180, 8}, {2, 270, 6}, {9, 90, 3},
               {3, 22, 3}, {3, 23, 2}, {5, 90, 5},  {10, 90, 10}, {1, 315, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(TNoxLayerBitmap::TurnedCornerStyle(c.style, c.angle), c.turned) << c.style << " at " << c.angle;

  Dragged d;
  d.layer->SetAngle(90);
  // The top-middle handle of a layer turned by 90 degrees: the left-right
  // cursor (style 4's).
  EXPECT_EQ(d.layer->HitTest(d.layer->GetCornerPosition(1), htf_Bitmap | htf_Corner), 104);
  d.layer->SetAngle(0);
  EXPECT_EQ(d.layer->HitTest({100, 50}, htf_Corner), 109);
  // Over the body in the transform mode: the move cursor; not selected:
  // style 0's.
  d.layer->SetHitAlpha(false);
  EXPECT_EQ(d.layer->HitTest({30, 30}, htf_Bitmap | htf_Corner), 105);
  d.layer->SetDragMode(ldm_None);
  EXPECT_EQ(d.layer->HitTest({30, 30}, htf_Bitmap | htf_Corner), 100);
  EXPECT_EQ(d.layer->HitTest({300, 30}, htf_Bitmap | htf_Corner), crNone);
}

TEST_F(NoxLayerKinds, HandlesAreHitWithinAFixedScreenSizeAtEveryZoom) {
  for (double zoom : {0.25, 1.0, 4.0}) {
    Dragged d;
    d.layer->OnGetViewport = [zoom](TNoxObject*, TFloatPoint& s, TFloatPoint& k) {
      s = {10, 20};
      k = {zoom, zoom};
    };
    d.layer->UpdateCorners();
    // Handle 8 (bottom-right) at view (100, 50) lies on the screen at
    // (10 + 100 zoom, 20 + 50 zoom); the handle's half size is 5 pixels.
    const TFloatPoint h{10 + 100 * zoom, 20 + 50 * zoom};
    EXPECT_EQ(d.layer->HitTest({h.X + 5, h.Y + 5}, htf_Corner), 109) << zoom;
    EXPECT_EQ(d.layer->HitTest({h.X + 6, h.Y}, htf_Corner), crNone) << zoom;
  }
}

TEST_F(NoxLayerKinds, ClickSelectsAndShiftAddsThenLayersMoveTogether) {
  TFakeView view;
  TNoxPtr<TFakePage> page(Create<TFakePage>());
  page->FakeView = &view;
  page->SetBorderEnable(false);
  auto* a = Create<TNoxLayerBitmap>(page.get());
  auto* b = Create<TNoxLayerBitmap>(page.get());
  a->SetPosition({0, 0, 50, 50});
  b->SetPosition({100, 0, 150, 50});
  for (auto* l : {a, b}) {
    l->SetHitAlpha(false);
    Render(l);
  }
  // (10, 10) lies on the quadrilateral's diagonal: still inside.
  EXPECT_EQ(a->HitTest({10, 10}, htf_Bitmap), 100);
  a->MouseClick(mbLeft, 0, {10, 10});
  EXPECT_EQ(view.Selected, (std::vector<TNoxLayer*>{a}));
  EXPECT_EQ(a->DragMode(), ldm_Transform);
  b->MouseClick(mbLeft, ssShift, {110, 10});
  EXPECT_EQ(view.Selected, (std::vector<TNoxLayer*>{a, b}));
  EXPECT_EQ(a->DragMode(), ldm_MultyTransform);
  b->MouseClick(mbLeft, 0, {300, 10});  // a miss selects nothing
  EXPECT_EQ(view.Selected.size(), 2u);

  a->MouseDown(mbLeft, 0, {10, 10});
  a->MouseMove(0, {15, 30});
  a->MouseUp(mbLeft, 0, {15, 30});
  ExpectRect(a->Position(), {5, 20, 55, 70}, "a");
  ExpectRect(b->Position(), {105, 20, 155, 70}, "b");
  EXPECT_FALSE(a->Force());
  EXPECT_FALSE(b->Drag());
}

TEST_F(NoxLayerKinds, DocumentsOfEveryKindRoundTrip) {
  fs::path dir = noxtest::ScratchDir();
  const struct {
    TNoxClass cls;
  } kinds[] = {{TNoxLayerBitmap::StaticClass()},  {TNoxLayerImage::StaticClass()},
               {TNoxLayerLogo::StaticClass()},    {TNoxLayerPicture::StaticClass()},
               {TNoxLayerClipart::StaticClass()}, {TNoxLayerPolygon::StaticClass()},
               {TNoxLayerText::StaticClass()}};
  for (const auto& k : kinds) {
    TNoxPtr<TNoxLayerBitmap> l(static_cast<TNoxLayerBitmap*>(NoxCreate(k.cls, nullptr)));
    l->SetPosition({10, 20, 130, 80});
    l->SetAngle(30);
    l->SetTransparent(0.25f);
    l->SetProp(!l->Prop());
    l->SetHitAlphaSize(7);
    if (auto* img = NoxCast<TNoxLayerImage>(l.get())) {
      img->SetFlipX(true);
      img->Image()->SetFileName(noxtest::Lib(dir / "a.png"));
    }
    if (auto* poly = NoxCast<TNoxLayerPolygon>(l.get())) {
      poly->Polygon().Add(0.5, 0);
      poly->Polygon().Add(10, 12.25);
      poly->Polygon().Add(-3, 7);
      poly->Polygon().NewLine();
      poly->Polygon().Add(1, 1);
      poly->Polygon().Add(2, 2);
      poly->SetAdaptive(!poly->Adaptive());
      poly->Stroke()->SetEnable(true);
    }
    if (auto* text = NoxCast<TNoxLayerText>(l.get())) {
      text->Text()->SetText("Привет");
      text->SetDatabaseTag("Name");
    }
    TNoxXml xml;
    ASSERT_TRUE(l->Save(xml)) << k.cls->Name;
    TNoxPtr<TNoxLayerBitmap> back(static_cast<TNoxLayerBitmap*>(NoxCreate(k.cls, nullptr)));
    ASSERT_TRUE(back->Load(xml)) << k.cls->Name;
    TNoxXml again;
    ASSERT_TRUE(back->Save(again));
    EXPECT_EQ(again.SaveToString(), xml.SaveToString()) << k.cls->Name;
    EXPECT_EQ(back->Prop(), l->Prop()) << k.cls->Name;
    EXPECT_EQ(back->HitAlphaSize(), 7);
    if (auto* poly = NoxCast<TNoxLayerPolygon>(back.get())) {
      EXPECT_EQ(poly->Polygon().Points, NoxCast<TNoxLayerPolygon>(l.get())->Polygon().Points);
      EXPECT_EQ(poly->Adaptive(), NoxCast<TNoxLayerPolygon>(l.get())->Adaptive());
    }
    // Copies carry the same document.
    TNoxPtr<TNoxLayerBitmap> copy(static_cast<TNoxLayerBitmap*>(NoxCreate(k.cls, nullptr)));
    copy->Assign(l.get());
    TNoxXml copied;
    ASSERT_TRUE(copy->Save(copied));
    EXPECT_EQ(copied.SaveToString(), xml.SaveToString()) << k.cls->Name;
  }
}

TEST_F(NoxLayerKinds, PolygonDocumentsWithoutTheShapeStayReadable) {
  // Documents written before the shape was kept: an empty adaptive polygon.
  TNoxXml xml;
  ASSERT_TRUE(xml.LoadFromString("<TNoxLayerPolygon Prop=\"-1\"><Contour>1;2;3</Contour></TNoxLayerPolygon>"));
  TNoxPtr<TNoxLayerPolygon> l(Create<TNoxLayerPolygon>());
  l->Polygon().Add(5, 5);
  ASSERT_TRUE(l->LoadNote(xml.Root(), nullptr));
  EXPECT_TRUE(l->Adaptive());
  EXPECT_TRUE(l->Prop());
  EXPECT_TRUE(l->Polygon().Empty());  // an odd count adds no points

  // Written with "," as the library's decimal separator, read back with ".".
  SetNoxDecimalSeparator(',');
  TNoxPtr<TNoxLayerPolygon> p(Create<TNoxLayerPolygon>());
  p->Polygon().Add(12.5, 40);
  TNoxXml out;
  ASSERT_TRUE(p->Save(out));
  SetNoxDecimalSeparator('.');
  EXPECT_EQ(out.Root().FindNote("Contour").Text(), "12.5;40;");
}

TEST_F(NoxLayerKinds, PolygonLayerFillsItsShapeStretchedOntoTheClient) {
  TNoxPtr<TNoxLayerPolygon> l(Create<TNoxLayerPolygon>());
  l->Filters()->Clear(true);
  // A right triangle in its own units; adaptive, it fills the client's
  // lower-left half.
  l->Polygon().Add(0, 0);
  l->Polygon().Add(0, 1);
  l->Polygon().Add(1, 1);
  l->SetLocation({0, 0, 42, 42});
  Render(l.get());
  // Margin 1 (no grow, no stroke): the client is (1, 1, 41, 41).
  EXPECT_NEAR(l->Margin().Left, 1, 1e-6);
  const vx::TBitmap32& b = l->Buffer();
  ASSERT_EQ(b.Width(), 42);
  EXPECT_EQ(b.Pixel(5, 35), 0xFF000000u);  // inside: the black fill
  EXPECT_EQ(b.Pixel(35, 5) >> 24, 0u);     // outside the triangle
  EXPECT_EQ(b.Pixel(0, 0) >> 24, 0u);      // in the margin
  // With the stroke on, the margin makes room for it: width / 1.2 + 1.
  l->Stroke()->SetEnable(true);
  l->Stroke()->SetWidth(6);
  Render(l.get());
  EXPECT_NEAR(l->Margin().Left, 6 / 1.2 + 1, 1e-5);
}

TEST_F(NoxLayerKinds, PolygonDefaultLocationWithProportionsIsASquare) {
  TFakeView view;
  TNoxPtr<TFakePage> page(Create<TFakePage>());
  page->FakeView = &view;
  page->SetLocation({0, 0, 400, 200});
  auto* l = Create<TNoxLayerPolygon>(page.get());
  l->SetProp(true);
  l->DefaultLocation(0.5f, 0.5f);
  ExpectRect(l->Position(), {150, 50, 250, 150}, "square");
  l->SetProp(false);
  l->DefaultLocation(0.5f, 0.5f);
  ExpectRect(l->Position(), {100, 50, 300, 150}, "free");
}

TEST_F(NoxLayerKinds, ImageLayerDrawsItsPictureMirrored) {
  fs::path dir = noxtest::ScratchDir();
  noxtest::RootsScope roots(noxtest::Lib(dir) + "\\", "");
  TNoxPtr<TNoxLayerImage> l(Create<TNoxLayerImage>());
  l->Filters()->Clear(true);
  l->Image()->SetFileName(WritePicture(dir / "half.png", 40, 20));
  l->SetLocation({0, 0, 80, 40});
  Render(l.get());
  ASSERT_EQ(l->Buffer().Width(), 80);
  EXPECT_EQ(l->Buffer().Pixel(10, 20), 0xFFFF0000u);
  EXPECT_EQ(l->Buffer().Pixel(70, 20), 0xFF000000u);
  l->SetFlipX(true);
  Render(l.get());
  EXPECT_EQ(l->Buffer().Pixel(10, 20), 0xFF000000u);
  EXPECT_EQ(l->Buffer().Pixel(70, 20), 0xFFFF0000u);
  // The picture fits the location to its proportions (2 : 1 here).
  l->SetLocation({0, 0, 80, 80});
  Render(l.get());
  ExpectRect(l->Location(), {0, 20, 80, 60}, "fitted");
  // Once fitted, renders leave the location exactly where it is.
  l->SetLocation({3.3, 7.1, 80.9, 61.7});
  Render(l.get());
  const TFloatRect fitted = l->Location();
  for (int i = 0; i < 3; ++i) Render(l.get());
  EXPECT_EQ(l->Location(), fitted);
}

TEST_F(NoxLayerKinds, TextLayerTakesItsTextFromTheDatabase) {
  TFakeView view;
  view.Database = {{"City", "Москва"}, {"Name", "Анна"}};
  TNoxHistory history;
  history.SetEnable(true);
  TNoxPtr<TNoxLayerText> l(Create<TNoxLayerText>());
  l->SetView(&view);
  l->History = &history;
  l->Text()->History = &history;
  EXPECT_TRUE(l->Prop());
  EXPECT_FALSE(l->HitAlpha());
  EXPECT_FALSE(l->Adaptive());
  EXPECT_FLOAT_EQ(l->Stroke()->Width(), 1);  // 0.3 raised to the limit
  l->Text()->SetText("старый");

  const struct {
    const char* tag;
    const char* text;
  } cases[] = {{"City", "Москва"}, {"Nobody", ""}, {"", ""}, {"Name", "Анна"}};
  for (const auto& c : cases) {
    l->SetDatabaseTag(c.tag);
    EXPECT_EQ(l->Text()->Text(), c.text) << c.tag;
  }
  // The tag and the text it brought are one step.
  history.Undo();
  EXPECT_EQ(l->DatabaseTag(), "");
  EXPECT_EQ(l->Text()->Text(), "");
  // A changed database reaches the tagged text.
  history.Redo();
  view.Database["Name"] = "Ольга";
  l->DatabaseChanged();
  EXPECT_EQ(l->Text()->Text(), "Ольга");
  l->Text()->History = nullptr;
  l->History = nullptr;
}
