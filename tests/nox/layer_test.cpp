// Layers: the base layer's fields, documents, copies and history, its place
// on a page, painting with its transparency and hit testing by alpha.
#include <gtest/gtest.h>

#include "nox/NoxHistory.h"
#include "nox/NoxLayer.h"
#include "nox/NoxXml.h"
#include "nox/support/NoxLayerFakes.h"

using namespace nox;
using noxtest::TFakePage;
using noxtest::TFakeView;

namespace {

// Exercises the base layer alone and on a fake page, with the layer classes registered before each
// test. Setters change a layer's state, and the checks read it back through painting, hit tests,
// saved XML, undo or a copy. A layer created without an owner is held by a TNoxPtr, while one
// created on a page sits in the page's list and takes its view and viewport from there. Undo is
// recorded only while the layer's History points to an enabled history.
struct NoxLayerBase : ::testing::Test {
  void SetUp() override { RegisterNoxLayerClasses(); }
};

// A layer with a buffer of W x H transparent pixels at (0, 0, W, H).
TNoxLayer* LayerWithBuffer(int W, int H) {
  // Created without an owner, so the caller must take the result into a TNoxPtr.
  auto* l = Create<TNoxLayer>();
  l->SetPosition({0, 0, double(W), double(H)});
  l->Buffer().SetSize(W, H);
  l->Buffer().Clear(0);
  return l;
}

}  // namespace

TEST_F(NoxLayerBase, NewLayerHasTheDefaultFiltersAndDisabledEffects) {
  TNoxPtr<TNoxLayer> l(Create<TNoxLayer>());
  ASSERT_EQ(l->Filters()->Count(), 1);
  EXPECT_TRUE(NoxCast<TNoxFilterMask>(l->Filters()->Item(0)));
  // The order matters as well as the set: other tests pick effects by index, such as 2 for the
  // glow.
  const char* kinds[] = {"TNoxEffectConture", "TNoxEffectFrame", "TNoxEffectGlow", "TNoxEffectShadow",
                         "TNoxEffectReflect"};
  ASSERT_EQ(l->Effects()->Count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(l->Effects()->Item(i)->ClassName(), kinds[i]);
    EXPECT_FALSE(static_cast<TNoxEffect*>(l->Effects()->Item(i))->Enable());
  }
  EXPECT_TRUE(l->HitAlpha());
  EXPECT_EQ(l->HitAlphaSize(), 5);
  EXPECT_EQ(l->DragMode(), ldm_None);
}

TEST_F(NoxLayerBase, MasterAlphaFromTransparency) {
  // 255 - round(T * 255), halves to even: 0.5 gives 127.5 -> 128 -> 127,
  // 0.1 gives 25.5 -> 26 -> 229.
  const struct {
    float set, stored;
    uint32_t alpha;
  } cases[] = {{0, 0, 255}, {0.5f, 0.5f, 127}, {1, 1, 0}, {-3, 0, 255}, {7, 1, 0}, {0.1f, 0.1f, 229}};
  for (const auto& c : cases) {
    TNoxPtr<TNoxLayer> l(Create<TNoxLayer>());
    // Values outside 0 to 1 are clamped before they are stored: -3 becomes 0 with alpha 255, and 7
    // becomes 1 with alpha 0.
    l->SetTransparent(c.set);
    EXPECT_FLOAT_EQ(l->Transparent(), c.stored) << c.set;
    EXPECT_EQ(l->PaintAlpha(), c.alpha) << c.set;
  }
}

TEST_F(NoxLayerBase, PaintDrawsTheBufferWithItsMasterAlpha) {
  TNoxPtr<TNoxLayer> l(LayerWithBuffer(4, 4));
  l->Buffer().Clear(0xFFFFFFFFu);
  l->SetTransparent(0.5f);
  vx::TBitmap32 target(8, 8);
  // Over opaque black, each colour channel of the result is the layer's share alone: 127 of white,
  // or 0x7F. The target's own alpha stays 0xFF.
  target.Clear(0xFF000000u);
  l->Paint(target, pf_Bitmap);
  EXPECT_EQ(target.Pixel(1, 1), 0xFF7F7F7Fu);  // 255 * 127 / 255 over black
  EXPECT_EQ(target.Pixel(5, 5), 0xFF000000u);  // outside the position
}

TEST_F(NoxLayerBase, BufferHitTestCountsAlphaAbove32) {
  const struct {
    uint32_t alpha;
    bool hit;
  } cases[] = {{0, false}, {32, false}, {33, true}, {255, true}};
  for (const auto& c : cases) {
    TNoxPtr<TNoxLayer> l(LayerWithBuffer(40, 40));
    // Sets alpha only and leaves the colour black, since a hit depends on alpha alone. This is the
    // one pixel in the buffer that is not clear.
    l->Buffer().Pixel(20, 20) = c.alpha << 24;
    // The point form searches a square around the point. With the default size 5 it spans 13 to 23
    // by 17 to 27 here, which takes in (20, 20) although the point itself lies on a clear pixel.
    // The rectangle form searches the area it is given.
    EXPECT_EQ(l->BufferHitTest(TFloatPoint{18, 22}), c.hit) << c.alpha;
    EXPECT_EQ(l->BufferHitTest(TFloatRect{15, 15, 25, 25}), c.hit) << c.alpha;
    // The square of half side 5 does not reach the pixel from 10 away.
    EXPECT_FALSE(l->BufferHitTest(TFloatPoint{31, 20})) << c.alpha;
    // A square wholly outside the buffer collapses.
    EXPECT_FALSE(l->BufferHitTest(TFloatPoint{-50, 20}));
  }
}

TEST_F(NoxLayerBase, DocumentRoundTripAndEmptyCollections) {
  TNoxPtr<TNoxLayer> l(Create<TNoxLayer>());
  l->SetTransparent(0.25f);
  // Effects start disabled, so an enabled one after loading can only have come from the document.
  static_cast<TNoxEffect*>(l->Effects()->Item(2))->SetEnable(true);
  TNoxXml xml;
  ASSERT_TRUE(l->Save(xml));
  const std::string saved = xml.SaveToString();

  TNoxPtr<TNoxLayer> back(Create<TNoxLayer>());
  ASSERT_TRUE(back->Load(xml));
  EXPECT_FLOAT_EQ(back->Transparent(), 0.25f);
  // The new layer already had its five default effects. A count of 5 rather than 10 shows that
  // loading replaces the collection instead of adding to it.
  ASSERT_EQ(back->Effects()->Count(), 5);
  EXPECT_TRUE(static_cast<TNoxEffect*>(back->Effects()->Item(2))->Enable());
  TNoxXml again;
  ASSERT_TRUE(back->Save(again));
  // Comparing the whole text also covers the saved fields that have no check of their own here.
  EXPECT_EQ(again.SaveToString(), saved);

  // An element without collection children gives a layer without filters
  // or effects, and such a layer writes none.
  TNoxXml bare;
  ASSERT_TRUE(bare.LoadFromString("<TNoxLayer Transparent=\"0.5\"/>"));
  // Starts with one filter and five effects by default, so the zero counts below show that loading
  // removed them.
  TNoxPtr<TNoxLayer> empty(Create<TNoxLayer>());
  ASSERT_TRUE(empty->LoadNote(bare.Root(), nullptr));
  EXPECT_EQ(empty->Effects()->Count(), 0);
  EXPECT_EQ(empty->Filters()->Count(), 0);
  TNoxXml out;
  ASSERT_TRUE(empty->Save(out));
  EXPECT_FALSE(out.Root().FindNote("TNoxEffectCollection"));
  EXPECT_FALSE(out.Root().FindNote("TNoxFilterCollection"));
}

TEST_F(NoxLayerBase, CopyAndUndoOfTransparency) {
  TNoxHistory history;
  history.SetEnable(true);
  TNoxPtr<TNoxLayer> l(Create<TNoxLayer>());
  // Must be attached before the setter runs, or the change would leave no step to undo.
  l->History = &history;
  l->SetTransparent(0.75f);
  l->SetHitAlphaSize(9);
  // A single undo reaches the transparency although the hit size was set after it: SetHitAlphaSize
  // adds no step of its own.
  history.Undo();
  EXPECT_FLOAT_EQ(l->Transparent(), 0);
  history.Redo();
  EXPECT_FLOAT_EQ(l->Transparent(), 0.75f);
  l->History = nullptr;

  TNoxPtr<TNoxLayer> copy(Create<TNoxLayer>());
  // Emptied first, so the five effects counted after Assign must come from the source layer.
  copy->Effects()->Clear(true);
  copy->Assign(l.get());
  EXPECT_FLOAT_EQ(copy->Transparent(), 0.75f);
  EXPECT_EQ(copy->HitAlphaSize(), 9);
  EXPECT_EQ(copy->Effects()->Count(), 5);
}

TEST_F(NoxLayerBase, LayerOnAPageJoinsItsLayersAndLeavesTheSelection) {
  TFakeView view;
  TNoxPtr<TFakePage> page(Create<TFakePage>());
  page->FakeView = &view;
  page->SetLocation({0, 0, 400, 200});
  // Created with the page as owner, the layer joins the page's layer list.
  auto* l = Create<TNoxLayer>(page.get());
  EXPECT_EQ(l->Owner(), page->Layers);
  EXPECT_EQ(page->Layers->Count(), 1);
  EXPECT_EQ(l->Page(), page.get());
  EXPECT_EQ(l->View(), &view);
  EXPECT_EQ(l->Buffer().Resampler, vx::TResamplerKind::rkLinear);

  // The arguments are shares of the page size, and the result is centred. On 400 x 200 that gives
  // 200 x 50 around (200, 100), hence 100 to 300 across and 75 to 125 down.
  l->DefaultLocation(0.5f, 0.25f);
  const TFloatRect p = l->Position();
  EXPECT_DOUBLE_EQ(p.Left, 100);
  EXPECT_DOUBLE_EQ(p.Top, 75);
  EXPECT_DOUBLE_EQ(p.Right, 300);
  EXPECT_DOUBLE_EQ(p.Bottom, 125);

  view.SelectLayer(l, false);
  l->SetVisible(false);  // hiding (soft deletion too) deselects
  EXPECT_TRUE(view.Selected.empty());
  l->SetVisible(true);  // showing again does not select
  EXPECT_TRUE(view.Selected.empty());
  // Selected once more, because Free has to be seen removing a layer that is in the selection at
  // that moment.
  view.SelectLayer(l, false);
  // Also takes the layer out of the page's list; l must not be used after this.
  l->Free();
  EXPECT_TRUE(view.Selected.empty());
  EXPECT_EQ(page->Layers->Count(), 0);
}

TEST_F(NoxLayerBase, ViewportOfALayerOnAPageCountsTheBorder) {
  TFakeView view;
  TNoxPtr<TFakePage> page(Create<TFakePage>());
  page->FakeView = &view;
  // Left and top differ, as do the two scales below, so mixing up the axes would change the
  // results.
  page->SetBorder({4, 6, 0, 0});
  TFloatPoint shift{10, 20}, scale{2, 3};
  // The two callbacks keep the page's viewport in the local shift and scale, which they capture by
  // reference. The layer's own viewport is derived from these values.
  page->OnGetViewport = [&](TNoxObject*, TFloatPoint& s, TFloatPoint& k) {
    s = shift;
    k = scale;
  };
  page->OnSetViewport = [&](TNoxObject*, TFloatPoint s, TFloatPoint k) {
    shift = s;
    scale = k;
  };
  auto* l = Create<TNoxLayer>(page.get());
  TFloatPoint s, k;
  l->GetViewport(s, k);
  EXPECT_DOUBLE_EQ(s.X, 18);  // 10 + 4 * 2
  EXPECT_DOUBLE_EQ(s.Y, 38);  // 20 + 6 * 3
  // Written back, the viewport reads the same.
  l->SetViewport({50, 60}, {2, 3});
  // Setting takes the scaled border off and reading adds it back: shift.X is stored as 50 - 4 * 2
  // = 42 and returns as 42 + 8 = 50.
  l->GetViewport(s, k);
  EXPECT_DOUBLE_EQ(s.X, 50);
  EXPECT_DOUBLE_EQ(s.Y, 60);
  // With the border off nothing is added, so the layer reads the stored page shift of 42 as it is.
  page->SetBorderEnable(false);
  l->GetViewport(s, k);
  EXPECT_DOUBLE_EQ(s.X, 42);
}
