// Views: fitting the selected pages into the buffer, page and layer
// selection with the drag modes, alignment, the database with undo, the
// view document, copy, cut and paste through the clipboard, hostile
// clipboard data that pastes nothing, and the handle kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "nox/NoxClipboard.h"
#include "nox/NoxPage.h"
#include "nox/NoxView.h"
#include "nox/NoxXml.h"
#include "nox/support/NoxDocumentFakes.h"

using namespace nox;
using noxtest::TTestLayer;

namespace {

// A layer whose copy fails once asked to.
class TFailingCopyLayer : public TTestLayer {
  NOX_CLASS(TFailingCopyLayer, TTestLayer)

 public:
  // Static because Paste creates its own layers, which the test cannot reach beforehand; one
  // switch covers them all.
  static bool sFail;

 protected:
  // Throws before the inherited copy, so nothing of the source reaches this layer.
  void AssignData(TNoxObject* From, TNoxClass Target) override {
    if (sFail) throw std::runtime_error("copy failed");
    inherited::AssignData(From, Target);
  }
};
bool TFailingCopyLayer::sFail = false;

struct NoxView : ::testing::Test {
  // The clipboard is shared by the whole process and has to be emptied, or data from an earlier
  // test could be pasted. The classes are registered because pasting creates objects from the
  // class names in the data.
  void SetUp() override {
    noxtest::RegisterDocumentClasses();
    RegisterNoxClass(TFailingCopyLayer::StaticClass());
    // The cast is valid only while the installed clipboard is the in-memory one.
    static_cast<vx::TMemoryClipboard&>(vx::Clipboard()).Clear();
    view->OnChangeActivePage = [this](TNoxObject*) { ++pageEvents; };
    view->OnChangeActiveLayer = [this](TNoxObject*) { ++layerEvents; };
  }
  // The border is switched off so that the fitting numbers follow from Location alone. The page is
  // created inside the view and starts unselected.
  TNoxPage* NewPage(TFloatRect Location = {0, 0, 100, 100}) {
    auto* p = Create<TNoxPage>(view.get());
    p->SetBorderEnable(false);
    p->SetLocation(Location);
    return p;
  }
  // The layer is added to the page's layer collection, which the tests count through Layers().
  TTestLayer* NewLayer(TNoxPage* Page, TFloatRect Location) {
    auto* l = Create<TTestLayer>(Page);
    l->SetLocation(Location);
    return l;
  }
  TNoxPtr<TNoxView> view{Create<TNoxView>()};
  int pageEvents = 0, layerEvents = 0;
};

}  // namespace

TEST_F(NoxView, FitsTheSelectedPagesFromTheOrigin) {
  view->Resize(200, 100);
  auto* page = NewPage({0, 0, 100, 100});
  page->SetVisible(true);
  // The page allows 200 / 100 = 2 across but only 100 / 100 = 1 down, and the smaller factor wins.
  EXPECT_EQ(view->ViewScale(), (TFloatPoint{1, 1}));
  // The 100 units left over in width are halved on both sides.
  EXPECT_EQ(view->ViewShift(), (TFloatPoint{50, 0}));
  // (50, 0, 150, 100) is fitted as the extent from the origin.
  page->SetLocation({50, 0, 150, 100});
  EXPECT_EQ(view->ViewScale(), (TFloatPoint{1, 1}));
  // The extent is 150 wide, so the shift is (200 - 150) / 2 = 25; the page's own left edge of 50
  // plays no part.
  EXPECT_EQ(view->ViewShift(), (TFloatPoint{25, 0}));
  view->SetViewMode(vm_Stretch);
  page->SetLocation({0, 0, 100, 50});
  EXPECT_EQ(view->ViewScale(), (TFloatPoint{2, 2}));
  view->SetViewMode(vm_Custom);
  page->SetLocation({0, 0, 400, 50});
  // Custom mode keeps the scale it finds. Fitting a page 400 wide would have given 200 / 400 =
  // 0.5.
  EXPECT_EQ(view->ViewScale(), (TFloatPoint{2, 2}));
  // The buffer holds the painted page on the view's colour.
  EXPECT_EQ(view->Buffer().Pixel(199, 99), 0xFFFFFFFFu);
}

TEST_F(NoxView, PageSelectionIsThePagesVisibility) {
  auto* a = NewPage();
  auto* b = NewPage();
  // Building the pages may already have raised events; only those of the calls below are to be
  // counted.
  pageEvents = 0;
  EXPECT_TRUE(view->SelectPage(a, false));
  EXPECT_TRUE(a->Visible());
  EXPECT_FALSE(view->SelectPage(a, false));  // already selected: false, still told
  EXPECT_EQ(pageEvents, 2);
  // In multi mode b joins a. The result tells whether the call selected the page, so toggling a
  // off below returns false.
  EXPECT_TRUE(view->SelectPage(b, true));
  EXPECT_EQ(view->GetActivePageCount(), 2);
  // The active page is the first selected one in page order, not the one selected last.
  EXPECT_EQ(view->GetActivePage(), a);  // page order
  EXPECT_FALSE(view->SelectPage(a, true));  // multi mode toggles off
  EXPECT_FALSE(a->Visible());
  EXPECT_EQ(view->GetActivePage(), b);
  a->SetVisible(true);  // showing a page selects it alone
  EXPECT_EQ(view->GetActivePageCount(), 1);
  EXPECT_EQ(view->GetActivePage(), a);
  EXPECT_FALSE(b->Visible());
  pageEvents = 0;
  view->UnSelectPage(true);
  EXPECT_EQ(view->GetActivePageCount(), 0);
  EXPECT_EQ(pageEvents, 1);
  b->Free();  // a freed selected page leaves the selection
  a->SetVisible(true);
  a->Free();
  EXPECT_EQ(view->GetActivePageCount(), 0);
}

TEST_F(NoxView, LayerSelectionSetsTheDragModes) {
  auto* page = NewPage();
  auto* a = NewLayer(page, {0, 0, 10, 10});
  auto* b = NewLayer(page, {20, 0, 30, 10});
  EXPECT_TRUE(view->SelectLayer(a, false));
  EXPECT_EQ(a->DragMode(), ldm_Transform);
  EXPECT_TRUE(view->SelectLayer(b, true));
  // The mode depends on how many layers are selected: adding a second one also changes the first,
  // and dropping back to one returns the remaining layer to ldm_Transform.
  EXPECT_EQ(a->DragMode(), ldm_MultyTransform);
  EXPECT_EQ(b->DragMode(), ldm_MultyTransform);
  view->DeSelectLayer(a, true);
  EXPECT_EQ(a->DragMode(), ldm_None);
  EXPECT_EQ(b->DragMode(), ldm_Transform);
  EXPECT_FALSE(view->SelectLayer(b, true));  // toggled off
  EXPECT_EQ(view->GetActiveLayerCount(), 0);
  // A null layer is accepted and reported as not selected.
  EXPECT_FALSE(view->SelectLayer(nullptr, false));
  view->SelectLayer(a, false);
  a->SetVisible(false);  // a hidden layer leaves the selection
  EXPECT_EQ(view->GetActiveLayerCount(), 0);
  view->SelectLayer(b, false);
  // The press goes to the page directly. The point hits neither layer, which clears the selection.
  page->MouseDown(mbLeft, 0, {500, 500});  // a click beside every layer
  EXPECT_EQ(view->GetActiveLayerCount(), 0);
}

TEST_F(NoxView, LayersAlignAndCentreInOneUndoStep) {
  auto* page = NewPage({0, 0, 500, 500});
  auto* a = NewLayer(page, {10, 10, 30, 20});
  auto* b = NewLayer(page, {50, 40, 100, 60});
  view->SelectLayer(a, true);
  view->SelectLayer(b, true);
  // Enabled only after the layers are placed and selected, so the first undo step is the
  // alignment.
  view->ViewHistory()->SetEnable(true);
  view->LayerAlign({}, vla_MaxWidth);
  // The widest layer is b with 50; a keeps its left edge and ends at 10 + 50 = 60.
  EXPECT_EQ(a->Location(), (TFloatRect{10, 10, 60, 20}));
  EXPECT_EQ(b->Location(), (TFloatRect{50, 40, 100, 60}));
  view->ViewHistory()->Undo();
  EXPECT_EQ(a->Location(), (TFloatRect{10, 10, 30, 20}));
  view->LayerAlign({}, vla_Bottom);
  // The lowest edge is b's 60, and a keeps its height of 10, so its top becomes 50.
  EXPECT_EQ(a->Location(), (TFloatRect{10, 50, 30, 60}));
  // Union (10, 40, 100, 60) centred in (0, 0, 200, 200): moved by (45, 50).
  view->LayerCenter({0, 0, 200, 200}, vlc_Absolute);
  // Both layers move as one block, so the offset comes from the union and not from b alone: 50 +
  // 45 = 95 and 40 + 50 = 90.
  EXPECT_EQ(b->Location(), (TFloatRect{95, 90, 145, 110}));
  view->LayerCenter({0, 0, 300, 200}, vlc_Vertical);  // already centred vertically
  EXPECT_EQ(b->Location(), (TFloatRect{95, 90, 145, 110}));
  view->LayerCenter({0, 0, 300, 200}, vlc_Horizontal);
  // The union is now (55, 90, 145, 110) with its centre at X 100. The target centre is 150, so b
  // moves by 50 while its Y values stay.
  EXPECT_EQ(b->Location(), (TFloatRect{145, 90, 195, 110}));
}

TEST_F(NoxView, DatabaseChangesReachTheLayersAndUndoAsOneStep) {
  auto* page = NewPage();
  auto* layer = NewLayer(page, {0, 0, 10, 10});
  // Ties the layer to the database entry of that name; its text then follows the entry's value.
  layer->SetData("Name");
  view->ViewHistory()->SetEnable(true);
  view->SetDatabaseText("Name=Anna\r\nCity=Omsk\r\n");
  EXPECT_EQ(layer->Text, "Anna");
  view->SetDatabaseValue("Name", "Vera");
  EXPECT_EQ(layer->Text, "Vera");
  // Only the value of the changed line is replaced; the order and the other line stay.
  EXPECT_EQ(view->DatabaseText(), "Name=Vera\r\nCity=Omsk\r\n");
  // Takes back only the single value, not the database text set before it, and the layer follows
  // again.
  view->ViewHistory()->Undo();
  EXPECT_EQ(view->DatabaseText(), "Name=Anna\r\nCity=Omsk\r\n");
  EXPECT_EQ(layer->Text, "Anna");
}

TEST_F(NoxView, DocumentWithoutPagesAndEmpty) {
  std::string saved = view->SaveToString();
  TNoxXml xml;
  ASSERT_TRUE(xml.LoadFromString(saved));
  EXPECT_FALSE(xml.Root().FindNote("TNoxPageCollection"));
  EXPECT_TRUE(xml.Root().FindNote("TNoxFormatPrint"));
  // Gives the view a page that loading must remove, since the saved document holds none.
  NewPage();
  ASSERT_TRUE(view->LoadFromString(saved));
  EXPECT_EQ(view->Pages()->Count(), 0);
  view->Empty();
  ASSERT_EQ(view->Pages()->Count(), 1);
  // An emptied view is not a view without pages: it holds one selected page, and the history
  // starts afresh.
  EXPECT_EQ(view->GetActivePageCount(), 1);
  EXPECT_FALSE(view->ViewHistory()->UndoEnable());
}

TEST_F(NoxView, CopyCutAndPasteLayersWithOffset) {
  auto* page = NewPage({0, 0, 500, 500});
  // Layers are pasted into the selected page, so one must be selected before Paste.
  view->SelectPage(page, false);
  EXPECT_FALSE(view->Copy(vcm_ActiveLayer));  // nothing selected: clipboard untouched
  EXPECT_FALSE(view->IsPaste(ModeBit(vcm_ActivePage) | ModeBit(vcm_ActiveLayer)));
  auto* a = NewLayer(page, {10, 10, 30, 20});
  auto* b = NewLayer(page, {50, 40, 100, 60});
  view->SelectLayer(a, true);
  view->SelectLayer(b, true);
  view->ViewHistory()->SetEnable(true);
  ASSERT_TRUE(view->Cut(vcm_ActiveLayer));
  // Cut only marks the layers as deleted. The objects stay alive for Undo, which is why a and b
  // may still be read here.
  EXPECT_TRUE(a->Delete());
  EXPECT_TRUE(b->Delete());
  EXPECT_EQ(view->GetActiveLayerCount(), 0);
  EXPECT_TRUE(view->IsPaste(ModeBit(vcm_ActiveLayer)));
  EXPECT_FALSE(view->IsPaste(ModeBit(vcm_ActivePage)));
  // The mask asks for either kind, so one matching format is enough.
  EXPECT_TRUE(view->IsPaste(ModeBit(vcm_ActivePage) | ModeBit(vcm_ActiveLayer)));

  ASSERT_TRUE(view->Paste(10));
  ASSERT_EQ(view->GetActiveLayerCount(), 2);
  std::vector<TNoxLayer*> pasted = view->SelectedLayers();
  // The argument of 10 is added on both axes: (10, 10, 30, 20) becomes (20, 20, 40, 30). The
  // pasted layers keep the order of the originals.
  EXPECT_EQ(pasted[0]->Location(), (TFloatRect{20, 20, 40, 30}));
  EXPECT_EQ(pasted[1]->Location(), (TFloatRect{60, 50, 110, 70}));
  for (TNoxLayer* l : pasted) {
    EXPECT_EQ(l->DragMode(), ldm_MultyTransform);
    EXPECT_EQ(l->Owner(), page->Layers());
    EXPECT_TRUE(NoxCast<TTestLayer>(l));
  }
  // Undo takes the paste back, then the cut.
  view->ViewHistory()->Undo();
  // The undone copies are likewise only marked as deleted, so these pointers remain readable.
  for (TNoxLayer* l : pasted) EXPECT_TRUE(l->Delete());
  view->ViewHistory()->Undo();
  EXPECT_FALSE(a->Delete());
  EXPECT_TRUE(a->Visible());
}

TEST_F(NoxView, CopyAndPastePages) {
  auto* page = NewPage({0, 0, 300, 200});
  NewLayer(page, {1, 2, 3, 4});
  view->SelectPage(page, false);
  ASSERT_TRUE(view->Copy(vcm_ActivePage));
  ASSERT_TRUE(view->Paste(10));
  ASSERT_EQ(view->Pages()->Count(), 2);
  auto* copy = NoxCast<TNoxPage>(view->Pages()->Item(1));
  ASSERT_TRUE(copy);
  // Pages keep their location; the offset of 10 moves only layers.
  EXPECT_EQ(copy->Location(), (TFloatRect{0, 0, 300, 200}));
  EXPECT_EQ(copy->Layers()->Count(), 1);
  // The copy is selected alone, and as selection is visibility, the original page is hidden.
  EXPECT_EQ(view->GetActivePage(), copy);
  EXPECT_FALSE(page->Visible());
}

TEST_F(NoxView, PasteWhoseCopyFailsLeavesThePageAsItWas) {
  auto* page = NewPage({0, 0, 500, 500});
  view->SelectPage(page, false);
  auto* good = NewLayer(page, {10, 10, 30, 20});
  auto* failing = Create<TFailingCopyLayer>(page);
  failing->SetLocation({50, 40, 100, 60});
  view->SelectLayer(good, true);
  view->SelectLayer(failing, true);
  // Copied while the switch is off, so the clipboard holds good data. The good layer comes first
  // and has already been copied when the second one throws.
  ASSERT_TRUE(view->Copy(vcm_ActiveLayer));
  // With an empty selection, the count of 0 after the failed paste shows that none of its layers
  // stayed selected.
  view->UnSelectLayer(false);
  const std::string before = view->SaveToString();

  TFailingCopyLayer::sFail = true;
  const bool pasted = view->Paste(10);
  // Put back at once, because the flag is static and would otherwise outlast this test.
  TFailingCopyLayer::sFail = false;
  // The exception does not leave Paste; it is reported as false.
  EXPECT_FALSE(pasted);
  // The copy of the first layer went again with the failed one.
  EXPECT_EQ(page->Layers()->Count(), 2);
  EXPECT_EQ(view->GetActiveLayerCount(), 0);
  EXPECT_EQ(view->SaveToString(), before);
  // Once copies succeed the same clipboard pastes both.
  ASSERT_TRUE(view->Paste(10));
  EXPECT_EQ(view->GetActiveLayerCount(), 2);
}

TEST_F(NoxView, HostileClipboardDataPastesNothing) {
  auto* page = NewPage({0, 0, 500, 500});
  view->SelectPage(page, false);
  NewLayer(page, {10, 10, 30, 20});
  const std::string before = view->SaveToString();
  // Wraps the items in the root element that Paste accepts, so these cases fail because of their
  // content and not their root.
  auto layerItem = [](const std::string& body) { return "<TNoxObjectList2>" + body + "</TNoxObjectList2>"; };
  std::string deep = "<TTestLayer>";
  for (int i = 0; i < 200; ++i) deep += "<a>";
  for (int i = 0; i < 200; ++i) deep += "</a>";
  deep += "</TTestLayer>";
  std::string many;
  // The <= builds one item more than the limit allows.
  for (size_t i = 0; i <= kNoxPasteMaxItems; ++i) many += "<TTestLayer/>";
  // Several cases put a good TTestLayer before the bad item, so a paste that kept the items read
  // so far would be noticed. In the huge block the attribute value alone has the maximum size, so
  // the whole block exceeds it.
  struct Case {
    const char* name;
    vx::TClipboardFormat format;
    std::string data;
  } cases[] = {
      {"an unknown class", NoxLayerFormat(), layerItem("<TTestLayer/><TNoSuchClass/>")},
      {"a page in the layer format", NoxLayerFormat(), layerItem("<TTestLayer/><TNoxPage/>")},
      {"a non-layer class", NoxLayerFormat(), layerItem("<TNoxIni/>")},
      {"a layer in the page format", NoxPageFormat(), layerItem("<TTestLayer/>")},
      {"another root", NoxLayerFormat(), "<TNoxView><TTestLayer/></TNoxView>"},
      {"an empty list", NoxLayerFormat(), layerItem("")},
      {"not XML", NoxLayerFormat(), "<TNoxObjectList2><TTestLayer"},
      {"a deep document", NoxLayerFormat(), layerItem(deep)},
      {"too many items", NoxLayerFormat(), layerItem(many)},
      {"a huge block", NoxLayerFormat(), layerItem("<TTestLayer Data=\"" + std::string(kNoxClipboardMaxBytes, 'x') + "\"/>")},
      {"an entity", NoxLayerFormat(),
       "<!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + layerItem("<TTestLayer Data=\"&e;\"/><TBad/>")},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(vx::Clipboard().SetData(c.format, c.data)) << c.name;
    layerEvents = pageEvents = 0;
    EXPECT_FALSE(view->Paste(10)) << c.name;
    // Comparing the whole saved document also catches changes that the layer count would miss.
    EXPECT_EQ(view->SaveToString(), before) << c.name;
    EXPECT_EQ(page->Layers()->Count(), 1) << c.name;
    EXPECT_EQ(view->GetActivePage(), page) << c.name;
  }
  // An entity is never expanded into a pasted value.
  ASSERT_TRUE(vx::Clipboard().SetData(
      NoxLayerFormat(), "<!DOCTYPE d [<!ENTITY e \"boom\">]>" + layerItem("<TTestLayer Data=\"&e;\"/>")));
  // Both outcomes are allowed, a refused paste or a pasted layer, as long as the value is not the
  // entity's replacement text. After a successful paste the new layer is the active one.
  if (view->Paste(0)) {
    EXPECT_NE(view->GetActiveLayer()->Data(), "boom");
  }
}

TEST_F(NoxView, CornersHitWithinTheirScreenSize) {
  TNoxViewCorner* c = view->GetCorner(3);
  ASSERT_NE(c, nullptr);
  // A number outside the corners gives null instead of a corner.
  EXPECT_EQ(view->GetCorner(12), nullptr);
  // The hit test returns the corner's own cursor, so 7 means a hit and crNone a miss.
  c->SetCursor(7);
  struct Case {
    TFloatPoint mouse;
    TCursor expected;
  } cases[] = {{{105, 100}, 7}, {{106, 100}, crNone}, {{95, 95}, 7}, {{100, 94.5}, crNone}};
  // The corner reaches 5 units to each side of its centre, edges included: 105 and 95 hit, 106 and
  // 94.5 do not.
  for (const Case& k : cases) EXPECT_EQ(view->CornerHitTest(3, k.mouse, {100, 100}), k.expected) << k.mouse.X;
  vx::TBitmap32 b(20, 20);
  b.Clear(0);
  c->SetFillColor(0xFF00FF00);
  c->SetStrokeColor(0xFF0000FF);
  c->Paint(b, {10, 10}, 0);
  // (floor(5), floor(5), ceil(15) + 1, ceil(15) + 1): filled inside, framed.
  EXPECT_EQ(b.Pixel(10, 10), 0xFF00FF00u);
  EXPECT_EQ(b.Pixel(5, 5), 0xFF0000FFu);
  EXPECT_EQ(b.Pixel(15, 15), 0xFF0000FFu);
  // The right and bottom bounds are exclusive: ceil(15) + 1 = 16, so 15 is the last painted pixel
  // and 16 keeps the cleared value.
  EXPECT_EQ(b.Pixel(16, 16), 0u);
}
