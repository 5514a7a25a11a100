// Curve layers: point moves with their Bezier control points and their
// undo, moves of whole clusters, the "Cluster" documents, the drawing of
// each mode and point editing with the mouse.
#include <gtest/gtest.h>

#include <vector>

#include "nox/NoxHistory.h"
#include "nox/NoxLayerCurve.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "nox/support/NoxLayerFakes.h"

using namespace nox;
using noxtest::TFakeView;

namespace {

struct NoxLayerCurveTest : ::testing::Test {
  void SetUp() override { RegisterNoxLayerCurveClasses(); }
};

void Render(TNoxUpdateCore* o) { TNoxUpdateBatch batch(o, 2); }

std::vector<TFloatPoint> Points(const TNoxLayerCurve& l, size_t cluster = 0) {
  std::vector<TFloatPoint> out;
  for (const vx::TFixedPoint& p : l.Polygon().Points[cluster]) out.push_back({vx::FixedToFloat(p.X), vx::FixedToFloat(p.Y)});
  return out;
}

// A curve with one cluster of Count points (i * 10, i % 2 * 10).
TNoxLayerCurve* Curve(int Count, TNoxLayerCurveMode Mode) {
  auto* l = Create<TNoxLayerCurve>();
  for (int i = 0; i < Count; ++i) l->Polygon().Add(10.0 * i, 10.0 * (i % 2));
  l->SetMode(Mode);
  return l;
}

}  // namespace

TEST_F(NoxLayerCurveTest, MovingABezierAnchorTakesItsControlPointsAlong) {
  const struct {
    int vertex;
    std::vector<int> moved;
  } cases[] = {{3, {2, 3, 4}}, {0, {0, 1}}, {6, {5, 6}}, {4, {4}}};
  for (const auto& c : cases) {
    TNoxPtr<TNoxLayerCurve> l(Curve(7, lcm_CubicBezier));
    const std::vector<TFloatPoint> before = Points(*l);
    l->MovePoint(0, c.vertex, {before[size_t(c.vertex)].X + 5, before[size_t(c.vertex)].Y});
    const std::vector<TFloatPoint> after = Points(*l);
    for (int i = 0; i < 7; ++i) {
      const bool moves = std::find(c.moved.begin(), c.moved.end(), i) != c.moved.end();
      EXPECT_DOUBLE_EQ(after[size_t(i)].X, before[size_t(i)].X + (moves ? 5 : 0)) << c.vertex << " point " << i;
      EXPECT_DOUBLE_EQ(after[size_t(i)].Y, before[size_t(i)].Y) << c.vertex << " point " << i;
    }
  }
  // The flat mode moves the one point; -1 and out of range move nothing.
  TNoxPtr<TNoxLayerCurve> flat(Curve(4, lcm_Flat));
  flat->MovePoint(0, 0, {3, 4});
  EXPECT_EQ(Points(*flat)[1], (TFloatPoint{10, 10}));
  flat->MovePoint(-1, 0, {9, 9});
  flat->MovePoint(0, 9, {9, 9});
  flat->MovePoint(2, 0, {9, 9});
  EXPECT_EQ(Points(*flat)[0], (TFloatPoint{3, 4}));
}

TEST_F(NoxLayerCurveTest, PointMovesUndoAndRedoExactly) {
  TNoxHistory history;
  history.SetEnable(true);
  TNoxPtr<TNoxLayerCurve> l(Curve(7, lcm_CubicBezier));
  l->History = &history;
  const std::vector<TFloatPoint> start = Points(*l);
  l->MovePoint(0, 3, {37.25, 2.5});
  const std::vector<TFloatPoint> moved = Points(*l);
  l->MovePoints(-1, {10, 0});
  l->MovePoints(0, {-2.5, 4});
  const std::vector<TFloatPoint> shifted = Points(*l);
  EXPECT_DOUBLE_EQ(shifted[0].X, start[0].X + 7.5);
  EXPECT_DOUBLE_EQ(shifted[0].Y, start[0].Y + 4);
  ASSERT_EQ(history.Notes().size(), 3u);
  history.Undo();
  history.Undo();
  EXPECT_EQ(Points(*l), moved);
  history.Undo();
  EXPECT_EQ(Points(*l), start);  // the anchor and its control points
  history.Redo();
  EXPECT_EQ(Points(*l), moved);
  history.Redo();
  history.Redo();
  EXPECT_EQ(Points(*l), shifted);
  l->History = nullptr;
}

TEST_F(NoxLayerCurveTest, ClustersRoundTripWithAPointWhateverTheSeparator) {
  for (char sep : {'.', ','}) {
    SetNoxDecimalSeparator(sep);
    TNoxPtr<TNoxLayerCurve> l(Create<TNoxLayerCurve>());
    l->Polygon().Add(12.5, 40);
    l->Polygon().Add(-3.75, 0.125);
    l->Polygon().NewLine();
    l->Polygon().Add(1, 2);
    l->Polygon().Add(3, 4);
    l->SetMode(lcm_QuadraticSpline);
    TNoxXml xml;
    ASSERT_TRUE(l->Save(xml));
    TNoxXmlNote first = xml.Root().FindNote("Cluster");
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Text(), "12.5;40;-3.75;0.125;") << sep;
    TNoxPtr<TNoxLayerCurve> back(Create<TNoxLayerCurve>());
    ASSERT_TRUE(back->Load(xml));
    ASSERT_EQ(back->Polygon().Points.size(), 2u);
    EXPECT_EQ(Points(*back, 0), (std::vector<TFloatPoint>{{12.5, 40}, {-3.75, 0.125}}));
    EXPECT_EQ(back->Mode(), lcm_QuadraticSpline);
    TNoxXml again;
    ASSERT_TRUE(back->Save(again));
    EXPECT_EQ(again.SaveToString(), xml.SaveToString());
    SetNoxDecimalSeparator('.');
  }
  // Three numbers add no points but still part the clusters around them;
  // a comma reads as the decimal point.
  TNoxXml xml;
  ASSERT_TRUE(xml.LoadFromString("<TNoxLayerCurve Mode=\"9\"><Cluster>1;2;3;4;</Cluster><Cluster>1;2;3</Cluster>"
                                 "<Cluster>5,5;6;7;8;</Cluster></TNoxLayerCurve>"));
  TNoxPtr<TNoxLayerCurve> l(Create<TNoxLayerCurve>());
  ASSERT_TRUE(l->LoadNote(xml.Root(), nullptr));
  EXPECT_EQ(l->Mode(), lcm_Flat);
  ASSERT_EQ(l->Polygon().Points.size(), 2u);
  EXPECT_EQ(Points(*l, 1), (std::vector<TFloatPoint>{{5.5, 6}, {7, 8}}));
}

TEST_F(NoxLayerCurveTest, ModesDrawTheirCurves) {
  // A flat curve of two points is one straight stroke.
  TNoxPtr<TNoxLayerCurve> l(Create<TNoxLayerCurve>());
  l->Filters()->Clear(true);
  l->Polygon().Add(0, 0);
  l->Polygon().Add(60, 0);
  l->SetClient({10, 20, 70, 20});
  Render(l.get());
  const vx::TBitmap32& b = l->Buffer();
  ASSERT_FALSE(b.Empty());
  const TFloatRect loc = l->Location(), c = l->Client();
  // One pixel wide along the line (split over the two rows it straddles),
  // nothing above or below it.
  const double y = c.Top - loc.Top;
  const int row = int(y);
  EXPECT_NEAR(double((b.Pixel(30, row) >> 24) + (b.Pixel(30, row + 1) >> 24)), 255, 1);
  EXPECT_EQ(b.Pixel(30, row) & 0xFFFFFF, 0x7F7F00u);
  EXPECT_EQ(b.Pixel(30, row + 2) >> 24, 0u);
  EXPECT_EQ(b.Pixel(0, row) >> 24, 0u);  // left of the first point (butt end)

  // Smoothing modes put more points through the same controls.
  for (TNoxLayerCurveMode m : {lcm_CubicBezier, lcm_CubicSpline, lcm_QuadraticBezier, lcm_QuadraticSpline}) {
    TNoxPtr<TNoxLayerCurve> s(Curve(7, m));
    vx::TPolygon32 p = s->Polygon();
    s->BuildCurve(p, {}, {});
    ASSERT_EQ(p.Points.size(), 1u) << m;
    EXPECT_GT(p.Points[0].size(), 7u) << m;
    EXPECT_EQ(p.Points[0].front(), s->Polygon().Points[0].front()) << m;
    EXPECT_EQ(p.Points[0].back(), s->Polygon().Points[0].back()) << m;
  }
}

TEST_F(NoxLayerCurveTest, MovingTheLayerStretchesItsPoints) {
  TNoxPtr<TNoxLayerCurve> l(Curve(3, lcm_Flat));  // (0,0) (10,10) (20,0)
  l->SetClient({100, 50, 140, 70});
  EXPECT_EQ(Points(*l), (std::vector<TFloatPoint>{{100, 50}, {120, 70}, {140, 50}}));
}

TEST_F(NoxLayerCurveTest, PointEditingWithTheMouse) {
  TFakeView view;
  TNoxHistory history;
  history.SetEnable(true);
  TNoxPtr<TNoxLayerCurve> l(Curve(4, lcm_Flat));
  l->SetView(&view);
  l->History = &history;
  l->SetClient({0, 0, 30, 10});
  view.SelectLayer(l.get(), false);
  ASSERT_EQ(l->DragMode(), ldm_Polygon);
  history.Clear();
  Render(l.get());
  EXPECT_EQ(l->HitTest({10, 10}, htf_Corner | htf_Bitmap), 111);  // on point 1

  // Point 1 dragged by (4, -3) in two steps: one undo step.
  l->MouseDown(mbLeft, 0, {11, 9});
  l->MouseMove(0, {13, 8});
  l->MouseMove(0, {15, 6});
  l->MouseUp(mbLeft, 0, {15, 6});
  EXPECT_EQ(Points(*l)[1], (TFloatPoint{14, 7}));
  ASSERT_EQ(history.Notes().size(), 1u);
  history.Undo();
  EXPECT_EQ(Points(*l)[1], (TFloatPoint{10, 10}));
  history.Redo();
  EXPECT_EQ(Points(*l)[1], (TFloatPoint{14, 7}));

  // Grabbing between the points moves the whole curve.
  l->MouseDown(mbLeft, 0, {5, 8});
  l->MouseMove(0, {15, 18});
  l->MouseUp(mbLeft, 0, {15, 18});
  EXPECT_EQ(Points(*l)[0], (TFloatPoint{10, 10}));
  EXPECT_NEAR(l->Client().Left, 10, 1e-4);
  EXPECT_FALSE(l->Force());
  l->History = nullptr;
}
