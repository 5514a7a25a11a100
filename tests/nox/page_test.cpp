// Pages: a new page in a view, the background render and its order, the
// layers carried along by a resize (one undo step), hit testing, the page
// document, copies, painting with the border band, and the effect
// collection's rules.
#include <gtest/gtest.h>

#include <stdexcept>

#include "nox/NoxPage.h"
#include "nox/NoxView.h"
#include "nox/NoxXml.h"
#include "nox/support/NoxDocumentFakes.h"

using namespace nox;
using noxtest::RunLog;
using noxtest::TTestLayer;

namespace {

// The view is a member and is created with the fixture, before SetUp registers the classes. Each
// test gets a view of its own, while the registered classes stay for the whole process.
struct ViewFixture : ::testing::Test {
  void SetUp() override { noxtest::RegisterDocumentClasses(); }
  TNoxPtr<TNoxView> view{Create<TNoxView>()};
};

using NoxPage = ViewFixture;

// An effect whose work fails.
class TFailingEffect : public TNoxEffect {
  NOX_CLASS(TFailingEffect, TNoxEffect)

 public:
  void Apply(TNoxObject*, vx::TBitmap32&, TFloatRect&) override {
    // Logged before the throw, so the run log shows that the effect was reached.
    RunLog().push_back("fails");
    throw std::runtime_error("effect failed");
  }
};

// Counts the items that are a T or derived from it; NoxCast gives null for the others.
// CountOf<TNoxEffect> therefore counts a contour and a bleed alike.
template <class T>
int CountOf(const TNoxObjectList* list) {
  int n = 0;
  for (TNoxObject* o : list->Items()) n += NoxCast<T>(o) ? 1 : 0;
  return n;
}

}  // namespace

TEST_F(NoxPage, NewPageInAViewTakesTheFormatSizeAndIsHidden) {
  // The format has to be set before the page is created, because the new page takes its size from
  // it.
  view->Format()->SetSize({1024, 768});
  auto* page = Create<TNoxPage>(view.get());
  // The view was passed as owner, but the page hangs itself into the view's page collection.
  EXPECT_EQ(page->Owner(), view->Pages());
  EXPECT_EQ(page->View(), view.get());
  EXPECT_EQ(page->Location(), (TFloatRect{0, 0, 1024, 768}));
  EXPECT_EQ(page->Border(), (TFloatRect{1, 1, 1, 1}));
  EXPECT_TRUE(page->BorderEnable());
  EXPECT_FALSE(page->Visible());
  EXPECT_EQ(view->GetActivePageCount(), 0);
  ASSERT_EQ(page->Effects()->Count(), 2);
  EXPECT_TRUE(NoxCast<TNoxEffectConture>(page->Effects()->Item(0)));
  EXPECT_TRUE(NoxCast<TNoxEffectBleed>(page->Effects()->Item(1)));
  EXPECT_EQ(page->Fill()->BackColor, 0xFFFFFFFFu);
  // Outside a view: 800 x 600.
  TNoxPtr<TNoxPage> alone(Create<TNoxPage>());
  EXPECT_EQ(alone->LocationSize(), (TFloatPoint{800, 600}));
  EXPECT_EQ(alone->View(), nullptr);
}

TEST_F(NoxPage, RendersFillFiltersAndEffectsInOrder) {
  auto* page = Create<TNoxPage>(view.get());
  // Removes the default contour and bleed, so that only the logging classes take part.
  page->Effects()->Clear(true);
  auto* pre = Create<noxtest::TLogFilter>(page->Filters());
  auto* post = Create<noxtest::TLogFilter>(page->Filters());
  // The other filter keeps its default type, which TLogFilter logs as "pre".
  post->SetTypes(ft_Post);
  pre->SetEnable(true);
  post->SetEnable(true);
  Create<noxtest::TLogEffect>(page->Effects())->SetEnable(true);
  // Emptied after the setup, so the expected list holds exactly one run of each class, caused by
  // the resize below.
  RunLog().clear();
  page->SetLocation({0, 0, 40, 30});
  EXPECT_EQ(RunLog(), (std::vector<std::string>{"pre", "effect", "post"}));
  // The bitmap covers the position (border 1 each side) in the fill.
  EXPECT_EQ(page->Bitmap().Width(), 42);
  EXPECT_EQ(page->Bitmap().Height(), 32);
  EXPECT_EQ(page->Bitmap().Pixel(20, 15), 0xFFFFFFFFu);
}

TEST_F(NoxPage, EffectCollectionSkipsALeadingBleedAndAddsUpBorders) {
  auto* page = Create<TNoxPage>(view.get());
  TNoxEffectCollection* fx = page->Effects();
  fx->Clear(true);
  auto* bleed = Create<noxtest::TLogBleed>(fx);
  Create<noxtest::TLogEffect>(fx);
  auto* second = Create<noxtest::TLogBleed>(fx);
  for (TNoxObject* o : fx->Items()) static_cast<TNoxEffect*>(o)->SetEnable(true);
  vx::TBitmap32 b(4, 4);
  TFloatRect r{0, 0, 4, 4};
  RunLog().clear();
  fx->Apply(page, b, r);
  // The first bleed has nothing before it to work on and is skipped. The second one follows an
  // effect and runs.
  EXPECT_EQ(RunLog(), (std::vector<std::string>{"effect", "bleed"}));
  // A disabled first effect leaves the bleed behind it first.
  bleed->SetEnable(false);
  // Item 1 is the logging effect. Freeing it also takes it out of the collection, leaving the
  // disabled bleed and the second one, which is now the first enabled effect and so skipped as
  // well.
  fx->Item(1)->Free();
  RunLog().clear();
  fx->Apply(page, b, r);
  EXPECT_TRUE(RunLog().empty());
  (void)second;

  fx->Clear(true);
  auto* contour = Create<TNoxEffectConture>(fx);
  contour->SetEnable(true);
  contour->SetSize({2, 3, 4, 5});
  // The contour is the only effect left, so the sum is its own size on each side.
  EXPECT_EQ(fx->CalcBorder(page), (TFloatRect{2, 3, 4, 5}));
  contour->SetPersent(true);  // relative effects need no border
  EXPECT_EQ(fx->CalcBorder(page), (TFloatRect{0, 0, 0, 0}));
}

TEST_F(NoxPage, EffectThatFailsLeavesTheBufferAndTheNextEffectsRun) {
  auto* page = Create<TNoxPage>(view.get());
  TNoxEffectCollection* fx = page->Effects();
  fx->Clear(true);
  Create<noxtest::TLogEffect>(fx);
  Create<TFailingEffect>(fx);
  Create<noxtest::TLogEffect>(fx);
  for (TNoxObject* o : fx->Items()) static_cast<TNoxEffect*>(o)->SetEnable(true);
  vx::TBitmap32 b(4, 4);
  // A known colour, so that any trace of the failed effect in the buffer would show.
  b.Clear(0xFF102030u);
  TFloatRect r{0, 0, 4, 4};
  RunLog().clear();
  // The exception must be caught for each effect separately: one handler around the whole loop
  // would lose the third effect.
  EXPECT_NO_THROW(fx->Apply(page, b, r));
  EXPECT_EQ(RunLog(), (std::vector<std::string>{"effect", "fails", "effect"}));
  EXPECT_EQ(b.Pixel(2, 2), 0xFF102030u);
  EXPECT_EQ(r, (TFloatRect{0, 0, 4, 4}));
}

TEST_F(NoxPage, ResizeCarriesTheLayersInOneUndoStep) {
  auto* page = Create<TNoxPage>(view.get());
  page->SetLocation({0, 0, 800, 600});
  auto* layer = Create<TTestLayer>(page);
  ASSERT_EQ(layer->Owner(), page->Layers());
  layer->SetLocation({100, 60, 200, 120});
  // Switched on only after the setup, so the undo steps below are the two resizes and nothing
  // else.
  view->ViewHistory()->SetEnable(true);

  // The width doubles, so the layer's left and right double as well: 100 becomes 200 and 200
  // becomes 400. Top and bottom keep their values.
  page->SetLocationWidth(1600);
  EXPECT_EQ(layer->Location(), (TFloatRect{200, 60, 400, 120}));
  // The height halves from 600 to 300, which takes top 60 to 30 and bottom 120 to 60.
  page->SetLocationHeight(300);
  EXPECT_EQ(layer->Location(), (TFloatRect{200, 30, 400, 60}));
  // A single undo must bring back both the page and its layer. Were the layer's change a step of
  // its own, one of the two would still hold the new values.
  view->ViewHistory()->Undo();
  EXPECT_EQ(page->Location(), (TFloatRect{0, 0, 1600, 600}));
  EXPECT_EQ(layer->Location(), (TFloatRect{200, 60, 400, 120}));
  view->ViewHistory()->Undo();
  EXPECT_EQ(page->Location(), (TFloatRect{0, 0, 800, 600}));
  EXPECT_EQ(layer->Location(), (TFloatRect{100, 60, 200, 120}));
  view->ViewHistory()->Redo();
  EXPECT_EQ(layer->Location(), (TFloatRect{200, 60, 400, 120}));

  // A page without width gives no proportion: the layers stay.
  page->SetLocation({0, 0, 0, 600});
  // Read after the page has lost its width, so the comparison covers only the growth from 0 to
  // 500, where the factor would need a division by zero.
  TFloatRect before = layer->Location();
  page->SetLocation({0, 0, 500, 600});
  EXPECT_EQ(layer->Location(), before);
}

TEST_F(NoxPage, HitTestAnswersMinusOneWhenDisabledAndZeroOverNoLayer) {
  auto* page = Create<TNoxPage>(view.get());
  // An enabled page with no layer under the point still answers with the default cursor. A
  // disabled one answers crNone for the same point.
  EXPECT_EQ(page->HitTest({10, 10}, htf_Bitmap), crDefault);
  page->SetEnable(false);
  EXPECT_EQ(page->HitTest({10, 10}, htf_Bitmap), crNone);
}

TEST_F(NoxPage, DocumentStoresFillAndOnlyCollectionsWithItems) {
  auto* page = Create<TNoxPage>(view.get());
  TNoxXml xml;
  ASSERT_TRUE(page->Save(xml));
  TNoxXmlNote root = xml.Root();
  EXPECT_TRUE(root.FindNote("TNoxFill"));
  // Empty collections leave no note in the document, which keeps them apart from the fill, written
  // in any case.
  EXPECT_FALSE(root.FindNote("TNoxLayerCollection"));
  EXPECT_FALSE(root.FindNote("TNoxFilterCollection"));
  ASSERT_TRUE(root.FindNote("TNoxEffectCollection"));  // the default contour and bleed

  // Loading replaces the effects by the document's: none here.
  TNoxXml bare;
  ASSERT_TRUE(bare.LoadFromString("<TNoxPage><TNoxFill/></TNoxPage>"));
  ASSERT_TRUE(page->Load(bare));
  // The page had its two default effects before. A document without an effect collection means no
  // effects, not that the present ones are kept.
  EXPECT_EQ(page->Effects()->Count(), 0);

  // A layer of a foreign class is not created from a document.
  Create<TTestLayer>(page)->SetLocation({5, 5, 50, 50});
  TNoxXml withLayer;
  ASSERT_TRUE(page->Save(withLayer));
  TNoxXmlNote layers = withLayer.Root().FindNote("TNoxLayerCollection");
  ASSERT_TRUE(layers);
  // Both names belong to registered classes, so looking them up succeeds. They must be turned down
  // because they are not layers.
  layers.CreateNote("TNoxIni");
  layers.CreateNote("TNoxPage");
  TNoxPtr<TNoxPage> copy(Create<TNoxPage>());
  ASSERT_TRUE(copy->Load(withLayer));
  ASSERT_EQ(copy->Layers()->Count(), 1);
  EXPECT_EQ(NoxCast<TNoxGraphic1>(copy->Layers()->Item(0))->Location(), (TFloatRect{5, 5, 50, 50}));
}

TEST_F(NoxPage, AssignCopiesFillLayersEffectsAndGrids) {
  auto* page = Create<TNoxPage>(view.get());
  page->Fill()->SetSolid(0xFF102030);
  Create<TTestLayer>(page);
  page->GridRect()->SetSize({25, 25});
  page->GridAngle()->SetStep(45);
  TNoxPtr<TNoxPage> copy(Create<TNoxPage>());
  copy->Assign(page);
  EXPECT_EQ(copy->Fill()->Solid(), 0xFF102030u);
  EXPECT_EQ(CountOf<TTestLayer>(copy->Layers()), 1);
  // Two and not four: the copy was created with its own default contour and bleed, and Assign
  // replaces them instead of adding to them.
  EXPECT_EQ(CountOf<TNoxEffect>(copy->Effects()), 2);
  EXPECT_EQ(copy->GridRect()->Size(), (TFloatPoint{25, 25}));
  EXPECT_FLOAT_EQ(copy->GridAngle()->Step(), 45);
}

TEST_F(NoxPage, PaintsTheBitmapAndTheBorderBandWithHandles) {
  view->Format()->SetSize({20, 10});
  auto* page = Create<TNoxPage>(view.get());
  page->Effects()->Clear(true);
  page->Fill()->SetSolid(0xFF00FF00);
  // The location is (0, 0, 20, 10) from the format, and the border widens it by 4 on each side to
  // the position.
  page->SetBorder({4, 4, 4, 4});
  view->SetViewMode(vm_Custom);
  // A new page is hidden, so it is shown before painting.
  page->SetVisible(true);
  vx::TBitmap32 b(40, 30);
  b.Clear(0xFF000000);
  page->Paint(b, pf_Bitmap);
  // Position (-4, -4, 24, 14) made local: (0, 0, 28, 18) on the screen.
  EXPECT_EQ(b.Pixel(10, 8), 0xFF00FF00u);
  // The bitmap ends at x = 28, so this pixel keeps the black background.
  EXPECT_EQ(b.Pixel(30, 8), 0xFF000000u);
  vx::TBitmap32 before = b;
  page->Paint(b, pf_Corner);
  // The band between position and location is shaded; the inside is not.
  EXPECT_NE(b.Pixel(1, 8), before.Pixel(1, 8));
  EXPECT_EQ(b.Pixel(10, 8), before.Pixel(10, 8));
}
