// Page and print formats: defaults, clamps, history and documents.
#include <gtest/gtest.h>

#include "nox/NoxFormat.h"
#include "nox/NoxXml.h"

using namespace nox;

namespace {

// An owner that records the last page size it was given and how often it was told, so a test can
// check for exactly one notification.
class TPagesOwner : public TNoxObject3, public INoxPageSizeOwner {
  NOX_CLASS(TPagesOwner, TNoxObject3)
 public:
  TFloatPoint Pages{0, 0};
  int Calls = 0;
  void SetPageSize(TFloatPoint Size) override {
    Pages = Size;
    ++Calls;
  }
};

}  // namespace

TEST(NoxFormat, DefaultsOfPageAndPrintFormats) {
  TNoxPtr<TNoxFormatPage> page(Create<TNoxFormatPage>());
  EXPECT_EQ(page->FormatName(), "Standart");
  EXPECT_EQ(page->Size(), (TFloatPoint{800, 600}));
  EXPECT_EQ(page->Units(), u_Px);
  EXPECT_FLOAT_EQ(page->Dpi(), 96);
  TNoxPtr<TNoxFormatPrint> print(Create<TNoxFormatPrint>());
  EXPECT_EQ(print->FormatName(), "");
  EXPECT_EQ(print->PaperSize(), (TFloatPoint{210, 297}));
  EXPECT_EQ(print->GridSize(), (TFloatPoint{0, 0}));
  EXPECT_EQ(print->Margin(), (TFloatRect{5, 5, 5, 5}));
  EXPECT_EQ(print->Border(), (TFloatPoint{1, 1}));
  // A new print format writes nothing but its element.
  TNoxXml xml;
  ASSERT_TRUE(print->Save(xml));
  // Values equal to their defaults are left out of the document. The page format differs: it
  // writes its name even when that is the default.
  EXPECT_EQ(xml.Root().AttributeCount(), 0);
}

TEST(NoxFormat, SettersClampEachCoordinate) {
  TNoxPtr<TNoxFormatPrint> f(Create<TNoxFormatPrint>());
  struct {
    TFloatPoint in, paper, grid, border;
  } cases[] = {
      {{2000, 3}, {2000, 3}, {1000, 3}, {2000, 3}},
      {{-5, 100}, {0, 100}, {0, 100}, {0, 100}},
      {{20000, 1e30f}, {10000, 10000}, {1000, 1000}, {10000, 10000}},
  };
  // One object takes all rows in turn, so each result must replace the last. In the third row
  // 20000 and 1e30 both become 10000 for paper and border but 1000 for the grid, and in the second
  // -5 becomes 0.
  for (const auto& c : cases) {
    f->SetPaperSize(c.in);
    f->SetGridSize(c.in);
    f->SetBorder(c.in);
    f->SetSize(c.in);
    EXPECT_EQ(f->PaperSize(), c.paper);
    EXPECT_EQ(f->GridSize(), c.grid);
    EXPECT_EQ(f->Border(), c.border);
    EXPECT_EQ(f->Size(), c.paper);
  }
  f->SetMargin({-1, 20000, 3, 4});
  EXPECT_EQ(f->Margin(), (TFloatRect{0, 10000, 3, 4}));
}

TEST(NoxFormat, HistoryRecordsChangesOnlyAndUndoes) {
  // Declared before the owner so that it is destroyed after it, as the owner keeps a pointer to
  // it.
  TNoxHistory history;
  history.SetEnable(true);
  TNoxPtr<TPagesOwner> owner(Create<TPagesOwner>());
  // Set before the format is created below the owner; the format's own changes are then recorded
  // here.
  owner->History = &history;
  auto* f = Create<TNoxFormatPrint>(owner.get());
  // Drops anything recorded during creation, so that the next check sees only the setters.
  history.Clear();
  f->SetMargin({5, 5, 5, 5});  // the same again
  EXPECT_FALSE(history.UndoEnable());
  f->SetDpi(300);
  f->SetUnits(u_Mm);
  f->SetProducerName("Acme");
  f->SetMargin({1, 2, 3, 4});
  // Four setters made four separate steps, which are taken back one at a time, newest first.
  history.Undo();
  EXPECT_EQ(f->Margin(), (TFloatRect{5, 5, 5, 5}));
  history.Undo();
  EXPECT_EQ(f->ProducerName(), "");
  history.Undo();
  EXPECT_EQ(f->Units(), u_Px);
  history.Undo();
  EXPECT_FLOAT_EQ(f->Dpi(), 96);
  history.Redo();
  EXPECT_FLOAT_EQ(f->Dpi(), 300);

  // The owner's pages follow the page size.
  f->SetSize({640, 480});
  // The format reaches its owner through INoxPageSizeOwner, and one SetSize makes one call.
  EXPECT_EQ(owner->Pages, (TFloatPoint{640, 480}));
  EXPECT_EQ(owner->Calls, 1);
  f->Free();
}

TEST(NoxFormat, DocumentsUseTheirAttributeNames) {
  TNoxPtr<TNoxFormatPage> page(Create<TNoxFormatPage>());
  TNoxXml xml;
  ASSERT_TRUE(page->Save(xml));
  EXPECT_EQ(xml.Root().Attribute("Format"), "Standart");
  TNoxXml bare;
  ASSERT_TRUE(bare.LoadFromString("<TNoxFormatPage/>"));
  ASSERT_TRUE(page->Load(bare));
  // The page held "Standart" before this load. A missing attribute means an empty name, which is
  // why saving has to write the default name out.
  EXPECT_EQ(page->FormatName(), "");

  TNoxPtr<TNoxFormatPrint> p(Create<TNoxFormatPrint>());
  p->SetModelName("M1");
  p->SetProducerName("P1");
  p->SetGridSize({2, 3});
  p->SetDpi(150.5f);
  p->SetUnits(u_Inch);
  TNoxXml out;
  ASSERT_TRUE(p->Save(out));
  EXPECT_EQ(out.Root().Attribute("Model"), "M1");
  EXPECT_EQ(out.Root().Attribute("Producer"), "P1");
  TNoxPtr<TNoxFormatPrint> q(Create<TNoxFormatPrint>());
  ASSERT_TRUE(q->Load(out));
  EXPECT_EQ(q->ModelName(), "M1");
  EXPECT_EQ(q->GridSize(), (TFloatPoint{2, 3}));
  EXPECT_FLOAT_EQ(q->Dpi(), 150.5f);
  EXPECT_EQ(q->Units(), u_Inch);

  // Out-of-range values from a document are brought into range.
  TNoxXml bad;
  // q still holds inches and a 2 by 3 grid from the previous load, so the results below come from
  // this document. An unknown unit falls back to pixels, while sizes move to the nearest limit.
  ASSERT_TRUE(bad.LoadFromString("<TNoxFormatPrint Units=\"99\" GridSize.X=\"5000\" Size.Y=\"-3\"/>"));
  ASSERT_TRUE(q->Load(bad));
  EXPECT_EQ(q->Units(), u_Px);
  EXPECT_EQ(q->GridSize().X, 1000);
  EXPECT_EQ(q->Size().Y, 0);
}
