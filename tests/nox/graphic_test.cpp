// Graphic objects: inherited surroundings, conversions, hit testing, mouse
// routing, painting and printing; placed objects with location, border,
// margin, angle and handles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nox/NoxGraphic.h"
#include "nox/NoxGraphicEx.h"
#include "nox/NoxXml.h"

using namespace nox;

namespace {

// Stands for a document's view: it binds its handlers before the events are
// inherited, so everything created below it asks it.
class TFakeView : public TNoxGraphic {
  NOX_CLASS(TFakeView, TNoxGraphic)
 public:
  float Scale = 2;
  bool Printing = false;
  TFloatPoint Shift{10, 20}, Zoom{2, 4};

 protected:
  void Construct() override {
    OnGetDesign = [this](TNoxObject*, float& s) { s = Scale; };
    OnGetPrintMode = [this](TNoxObject*, bool& m) { m = Printing; };
    OnSetPrintMode = [this](TNoxObject*, bool m) { Printing = m; };
    OnGetViewport = [this](TNoxObject*, TFloatPoint& s, TFloatPoint& k) {
      s = Shift;
      k = Zoom;
    };
    OnGetDpi = [](TNoxObject*, float& d) { d = 300; };
    inherited::Construct();
  }
};

// A body hit inside its location, a corner hit near its top-left corner;
// logs mouse calls and paints.
class TProbe : public TNoxGraphic2 {
  NOX_CLASS(TProbe, TNoxGraphic2)
 public:
  std::vector<std::string> Log;
  TCursor BodyCursor = 5;
  TNoxPaintFlag Painted = 0;
  bool PrintSeen = false;

  TCursor HitTest(TFloatPoint p, TNoxHitTestFlag f) override {
    TFloatRect l = Location();
    if (f & htf_Corner) return (std::fabs(p.X - l.Left) < 3 && std::fabs(p.Y - l.Top) < 3) ? 9 : crNone;
    return (p.X >= l.Left && p.X < l.Right && p.Y >= l.Top && p.Y < l.Bottom) ? BodyCursor : crNone;
  }
  void MouseDown(TMouseButton, TShiftState, TFloatPoint) override { Log.push_back("down"); }
  void MouseUp(TMouseButton, TShiftState, TFloatPoint) override { Log.push_back("up"); }
  void MouseClick(TMouseButton, TShiftState, TFloatPoint) override { Log.push_back("click"); }
  void MouseMove(TShiftState, TFloatPoint) override { Log.push_back("move"); }
  void Paint(vx::TBitmap32& b, TNoxPaintFlag f) override {
    Painted = f;
    PrintSeen = PrintMode();
    b.Clear(0xFF000000u | uint32_t(Index() + 1));
  }
};

class TWatch3 : public TNoxGraphic3 {
  NOX_CLASS(TWatch3, TNoxGraphic3)
 public:
  std::vector<int> Levels;

 protected:
  void Change() override { Levels.push_back(UpdateLevel()); }
};

void ExpectPoint(TFloatPoint p, double x, double y, double tol = 1e-4) {
  EXPECT_NEAR(p.X, x, tol);
  EXPECT_NEAR(p.Y, y, tol);
}

void ExpectRect(const TFloatRect& r, double l, double t, double rr, double b, double tol = 1e-4) {
  EXPECT_NEAR(r.Left, l, tol);
  EXPECT_NEAR(r.Top, t, tol);
  EXPECT_NEAR(r.Right, rr, tol);
  EXPECT_NEAR(r.Bottom, b, tol);
}

}  // namespace

TEST(NoxGraphic, ObjectsBelowAViewAnswerThroughItsHandlersOthersTheDefaults) {
  TNoxPtr<TFakeView> view(Create<TFakeView>());
  auto* list = Create<TNoxGraphicList>(view.get());
  auto* inside = Create<TNoxGraphic>(list);  // through a list
  EXPECT_FLOAT_EQ(inside->Design(), 2);
  EXPECT_FLOAT_EQ(inside->Dpi(), 300);
  EXPECT_FLOAT_EQ(inside->OrigToDesign(3.5f), 7);
  EXPECT_FLOAT_EQ(inside->DesignToOrig(7.0f), 3.5f);

  TNoxPtr<TNoxGraphic> alone(Create<TNoxGraphic>());
  EXPECT_FLOAT_EQ(alone->Design(), 1);
  EXPECT_FLOAT_EQ(alone->Dpi(), 96);
  EXPECT_EQ(alone->Units(), u_Px);
  EXPECT_FALSE(alone->PrintMode());
  TFloatPoint s, k;
  alone->GetViewport(s, k);
  ExpectPoint(s, 0, 0);
  ExpectPoint(k, 1, 1);

  // In print mode the identity, whatever the handlers say.
  view->Printing = true;
  EXPECT_FLOAT_EQ(inside->Design(), 1);
  inside->GetViewport(s, k);
  ExpectPoint(s, 0, 0);
  ExpectPoint(k, 1, 1);
  list->Free();
}

TEST(NoxGraphic, ScreenAndViewConversions) {
  TNoxPtr<TFakeView> view(Create<TFakeView>());
  TNoxGraphic* g = view.get();
  ExpectPoint(g->ScreenToView(TFloatPoint{30, 60}), 10, 10);
  ExpectPoint(g->ViewToScreen(TFloatPoint{10, 10}, true), 30, 30);
  ExpectPoint(g->ViewToScreen(TFloatPoint{10, 10}, false), 30, 60);
  ExpectRect(g->ScreenToView(TFloatRect{30, 60, 50, 100}), 10, 10, 20, 20);
  EXPECT_FLOAT_EQ(g->ScreenToView(30.0f), 10);  // (30 - 10) / 2
  EXPECT_FLOAT_EQ(g->ViewToScreen(10.0f), 30);
  // A zero scale divides by nothing.
  view->Zoom = {0, 4};
  view->Scale = 0;
  ExpectPoint(g->ScreenToView(TFloatPoint{30, 60}), 20, 10);
  EXPECT_FLOAT_EQ(g->ScreenToView(30.0f), 20);
  EXPECT_FLOAT_EQ(g->DesignToOrig(7.0f), 7);
}

TEST(NoxGraphic, PrintSizesAnEmptyBufferToThePositionAndPaintsInPrintMode) {
  TNoxPtr<TFakeView> view(Create<TFakeView>());
  view->Scale = 1;
  auto* list = Create<TNoxGraphicList>(view.get());
  auto* p = Create<TProbe>(list);
  p->SetLocation({0, 0, 100.5, 50.5});
  vx::TBitmap32 buf;
  p->Print(buf);
  EXPECT_EQ(buf.Width(), 100);  // 100.5 and 50.5 round to even
  EXPECT_EQ(buf.Height(), 50);
  EXPECT_EQ(p->Painted, pf_Print);
  EXPECT_TRUE(p->PrintSeen);
  EXPECT_FALSE(view->Printing);  // switched off again
  // Border counts through the position.
  p->SetBorder({1, 2, 3, 4});
  vx::TBitmap32 buf2;
  p->Print(buf2);
  EXPECT_EQ(buf2.Width(), 104);
  EXPECT_EQ(buf2.Height(), 56);
  list->Free();
}

TEST(NoxGraphicList, HitTestTakesTheTopmostAndKeepsTheDragObject) {
  TNoxPtr<TNoxGraphicList> list(Create<TNoxGraphicList>());
  auto* a = Create<TProbe>(list.get());
  auto* b = Create<TProbe>(list.get());
  a->SetLocation({0, 0, 100, 100});
  b->SetLocation({50, 50, 150, 150});
  b->BodyCursor = 7;

  // Overlap: the later item wins.
  EXPECT_EQ(list->HitTest({60, 60}), 7);
  EXPECT_EQ(list->Active(), b);
  // Near a corner of a, inside b's body: the corner wins.
  EXPECT_EQ(list->HitTest({1, 1}), 9);
  EXPECT_EQ(list->Active(), a);
  // Within 2 units: the remembered answer.
  EXPECT_EQ(list->HitTest({2, 2}), 9);
  // Moving along one axis only is still re-evaluated (the position found
  // last is recorded).
  EXPECT_EQ(list->HitTest({30, 2}), 5);
  EXPECT_EQ(list->HitTest({30, 60}), 5);
  EXPECT_EQ(list->HitTest({60, 60}), 7);
  // Nothing there.
  EXPECT_EQ(list->HitTest({500, 500}), crNone);
  EXPECT_EQ(list->Active(), nullptr);

  // An invisible item is neither hit nor painted.
  b->SetVisible(false);
  EXPECT_EQ(list->HitTest({120, 120}), crNone);
  EXPECT_EQ(list->HitTest({60, 60}), 5);
  vx::TBitmap32 buf(4, 4);
  b->Painted = 0;
  list->Paint(buf, pf_Bitmap);
  EXPECT_EQ(a->Painted, pf_Bitmap);
  EXPECT_EQ(b->Painted, 0u);

  // While a button is held the hit object stays.
  b->SetVisible(true);
  list->HitTest({10, 10});
  ASSERT_EQ(list->Active(), a);
  list->MouseDown(mbLeft, 0, {10, 10});
  EXPECT_EQ(list->HitTest({120, 120}), 5);
  EXPECT_EQ(list->Active(), a);
  list->MouseMove(0, {120, 120});
  list->MouseUp(mbLeft, 0, {120, 120});
  EXPECT_EQ(a->Log, (std::vector<std::string>{"down", "move", "up", "click"}));
  EXPECT_EQ(list->Buttons(), 0u);
  // Without a button a move reaches no object.
  list->MouseMove(0, {121, 121});
  EXPECT_EQ(a->Log.size(), 4u);
  EXPECT_EQ(list->HitTest({120, 120}), 7);

  // The active object freed: the list forgets it.
  b->Free();
  EXPECT_EQ(list->Active(), nullptr);
}

TEST(NoxGraphicList, PaintsInOrderTheLastOnTop) {
  TNoxPtr<TNoxGraphicList> list(Create<TNoxGraphicList>());
  Create<TProbe>(list.get());
  Create<TProbe>(list.get());
  vx::TBitmap32 buf(2, 2);
  list->Paint(buf, pf_Bitmap);
  EXPECT_EQ(buf.Pixel(0, 0), 0xFF000002u);
}

TEST(NoxGraphicEx, LocationBorderAndMarginClampAndDerive) {
  TNoxPtr<TNoxGraphic2> g(Create<TNoxGraphic2>());
  g->SetLocation({20000, 0, 30000, 50});
  ExpectRect(g->Location(), 10000, 0, 10000, 50);
  g->SetBorder({-3, 1, 2, 20000});
  ExpectRect(g->Border(), 0, 1, 2, 10000);

  g->SetLocation({10, 10, 110, 60});
  g->SetBorder({5, 5, 5, 5});
  ExpectRect(g->Position(), 5, 5, 115, 65);
  ExpectPoint(g->PositionSize(), 110, 60);
  g->SetBorderEnable(false);
  ExpectRect(g->Position(), 10, 10, 110, 60);
  g->SetBorderEnable(true);
  g->SetMargin({1, 2, 3, 4});
  ExpectRect(g->Client(), 11, 12, 107, 56);

  // Writing the position or the client moves the location underneath.
  g->SetPosition({0, 0, 50, 50});
  ExpectRect(g->Location(), 5, 5, 45, 45);
  g->SetClient({0, 0, 10, 10});
  ExpectRect(g->Location(), -1, -2, 13, 14);
  g->SetLocationSize({40, 20});
  ExpectRect(g->Location(), -1, -2, 39, 18);

  TNoxPtr<TNoxGraphic1> flat(Create<TNoxGraphic1>());
  flat->SetLocation({0, 10, 30, 10});
  ExpectPoint(flat->LocationProp(), 1, 0);
  flat->SetLocation({0, 0, 30, 10});
  ExpectPoint(flat->LocationProp(), 3, 1.0 / 3);
}

TEST(NoxGraphicEx, MoveResizeAndTurnNotifyAtTheirLevelsAndUndo) {
  TNoxHistory history;
  history.SetEnable(true);
  TNoxPtr<TNoxGraphicList> list(Create<TNoxGraphicList>());
  list->History = &history;
  auto* g = Create<TWatch3>(list.get());
  history.Clear();
  g->Levels.clear();
  g->SetLocation({10, 10, 110, 110});  // same size: a move
  g->SetLocation({10, 10, 120, 110});  // a resize
  g->SetAngle(-90);
  EXPECT_EQ(g->Levels, (std::vector<int>{0, 2, 1}));
  EXPECT_FLOAT_EQ(g->Angle(), 270);
  g->SetAngle(360);
  EXPECT_FLOAT_EQ(g->Angle(), 0);

  history.Undo();  // angle 360 -> back to 270
  EXPECT_FLOAT_EQ(g->Angle(), 270);
  history.Undo();
  EXPECT_FLOAT_EQ(g->Angle(), 0);
  history.Undo();
  ExpectRect(g->Location(), 10, 10, 110, 110);
  history.Redo();
  ExpectRect(g->Location(), 10, 10, 120, 110);
}

TEST(NoxGraphicEx, HandlesOfTheTurnedObjectAndTheAnchoredCorner) {
  TNoxPtr<TNoxGraphic3> g(Create<TNoxGraphic3>());
  g->SetLocation({0, 0, 100, 50});
  const TNoxGraphicCorner& c = g->CornerPosition();
  ExpectPoint(c[0], 0, 0);
  ExpectPoint(c[4], 50, 25);
  ExpectPoint(c[8], 100, 50);
  ExpectPoint(c[9], 50, -35);
  ExpectRect(g->BoundPosition(), 0, 0, 100, 50);

  // A half turn swaps the handles about the centre.
  g->SetAngle(180);
  ExpectPoint(g->CornerPosition()[0], 100, 50);
  ExpectPoint(g->CornerPosition()[9], 50, 85);
  ExpectRect(g->BoundLocation(), 0, 0, 100, 50);

  // The bottom-right handle held while turning stays where it was.
  g->SetAngle(0);
  g->SetCornerAlign(8);
  TFloatPoint anchor = g->CornerAligned();
  ExpectPoint(anchor, 100, 50);
  g->SetAngle(90);
  ExpectPoint(g->CornerLocation()[8], anchor.X, anchor.Y, 1e-3);
  EXPECT_EQ(g->CornerAlign(), 8);
  g->SetLocationSize({60, 60});
  ExpectPoint(g->CornerLocation()[8], anchor.X, anchor.Y, 1e-3);
}

TEST(NoxGraphicEx, DocumentsKeepGeometryAndDefaults) {
  TNoxPtr<TNoxGraphic3> g(Create<TNoxGraphic3>());
  TNoxXml empty;
  ASSERT_TRUE(g->Save(empty));
  // Defaults write nothing but the element.
  EXPECT_EQ(TNoxXmlNote(empty.Root()).AttributeCount(), 0);

  g->SetData("note");
  g->SetLocation({1, 2, 3, 4.5});
  g->SetBorder({1, 1, 1, 1});
  g->SetMarginEnable(false);
  g->SetAngle(30);
  TNoxXml xml;
  ASSERT_TRUE(g->Save(xml));
  TNoxPtr<TNoxGraphic3> h(Create<TNoxGraphic3>());
  ASSERT_TRUE(h->Load(xml));
  EXPECT_EQ(h->Data(), "note");
  ExpectRect(h->Location(), 1, 2, 3, 4.5);
  ExpectRect(h->Border(), 1, 1, 1, 1);
  EXPECT_FALSE(h->MarginEnable());
  EXPECT_FLOAT_EQ(h->Angle(), 30);
  // Handles computed from what was read.
  ExpectPoint(h->CornerPosition()[4], g->CornerPosition()[4].X, g->CornerPosition()[4].Y);

  // Hostile values are brought into range.
  TNoxXml bad;
  ASSERT_TRUE(bad.LoadFromString(
      "<TNoxGraphic3 Location.X1=\"-1E30\" Location.X2=\"nan\" Border.Y1=\"-5\" Angle=\"-720.5\"/>"));
  ASSERT_TRUE(h->Load(bad));
  EXPECT_FLOAT_EQ(float(h->Location().Left), -10000);
  EXPECT_TRUE(std::isfinite(h->Location().Right));
  EXPECT_FLOAT_EQ(float(h->Border().Top), 0);
  EXPECT_GE(h->Angle(), 0);
  EXPECT_LT(h->Angle(), 360);

  // Copies take geometry and the free text.
  TNoxPtr<TNoxGraphic3> k(Create<TNoxGraphic3>());
  k->Assign(g.get());
  EXPECT_EQ(k->Data(), "note");
  ExpectRect(k->Location(), 1, 2, 3, 4.5);
  EXPECT_FLOAT_EQ(k->Angle(), 30);
}
