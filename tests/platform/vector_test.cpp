// The vector layer: covered areas of filled shapes under both fill rules,
// thick-line joins and ends, pattern tiling, the rotation sense, dashes and
// curve flattening.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Vector.h"

namespace vx {
namespace {

TArrayOfFixedPoint Contour(std::initializer_list<std::pair<double, double>> pts) {
  TArrayOfFixedPoint c;
  for (auto [x, y] : pts) c.push_back(FixedPoint(x, y));
  return c;
}

TArrayOfFixedPoint Box(double l, double t, double r, double b, bool reversed = false) {
  return reversed ? Contour({{l, t}, {l, b}, {r, b}, {r, t}}) : Contour({{l, t}, {r, t}, {r, b}, {l, b}});
}

// Sum of alpha / 255 over the bitmap: the painted area of an opaque fill on
// transparent black.
double CoveredArea(const TBitmap32& b) {
  double a = 0;
  for (size_t i = 0; i < b.PixelCount(); ++i) a += AlphaComponent(b.Bits()[i]) / 255.0;
  return a;
}

// No pixel outside the integer cover of `r` is touched.
bool NothingOutside(const TBitmap32& b, const TFloatRect& r) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const bool inside = x + 1 > r.Left && x < r.Right && y + 1 > r.Top && y < r.Bottom;
      if (!inside && b.Pixel(x, y) != 0) return false;
    }
  return true;
}

struct FillCase {
  const char* name;
  TArrayOfArrayOfFixedPoint contours;
  TPolyFillMode mode;
  double area;
};

TEST(VectorFill, CoveredAreaOfShapesUnderBothRules) {
  const FillCase cases[] = {
      {"square", {Box(10.25, 10.25, 30.75, 30.75)}, TPolyFillMode::pfAlternate, 20.5 * 20.5},
      {"square winding", {Box(10.25, 10.25, 30.75, 30.75)}, TPolyFillMode::pfWinding, 20.5 * 20.5},
      {"triangle", {Contour({{5, 5}, {45, 5}, {5, 35}})}, TPolyFillMode::pfAlternate, 600},
      {"ring alternate", {Box(2, 2, 42, 42), Box(12, 12, 32, 32)}, TPolyFillMode::pfAlternate, 1200},
      {"ring same turn, winding", {Box(2, 2, 42, 42), Box(12, 12, 32, 32)}, TPolyFillMode::pfWinding, 1600},
      {"ring reversed hole, winding", {Box(2, 2, 42, 42), Box(12, 12, 32, 32, true)}, TPolyFillMode::pfWinding, 1200},
      {"ring reversed hole, alternate", {Box(2, 2, 42, 42), Box(12, 12, 32, 32, true)}, TPolyFillMode::pfAlternate, 1200},
      {"circle-ish octagon", {Contour({{20, 5}, {30, 5}, {37, 12}, {37, 22}, {30, 29}, {20, 29}, {13, 22}, {13, 12}})},
       TPolyFillMode::pfAlternate, 24 * 24 - 4 * 24.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPolygon32 p;
    p.FillMode = c.mode;
    p.Points = c.contours;
    TBitmap32 b(50, 50);
    p.DrawFill(b, clWhite32);
    EXPECT_NEAR(CoveredArea(b), c.area, 0.5 + c.area * 0.002);
    EXPECT_TRUE(NothingOutside(b, p.GetBoundsRect()));
  }
}

TEST(VectorFill, WholePixelSquareCoversExactlyItsPixels) {
  TPolygon32 p;
  p.Points = {Box(3, 4, 7, 9)};
  TBitmap32 b(12, 12);
  b.Clear(0xFF102030);
  p.DrawFill(b, 0xFFC08040);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(b.Pixel(x, y), (x >= 3 && x < 7 && y >= 4 && y < 9) ? 0xFFC08040u : 0xFF102030u) << x << "," << y;
}

TEST(VectorFill, PartialCoverageBlendsByTheSystemRule) {
  // A square edge at x = 2.5: column 2 is half covered.
  TPolygon32 p;
  p.Points = {Box(2.5, 0, 6, 4)};
  TBitmap32 b(8, 4);
  b.Clear(0xFF000000);
  p.DrawFill(b, 0x80FFFFFF);
  const TColor32 half = b.Pixel(2, 1);
  const TColor32 expect127 = BlendRegEx(0x80FFFFFF, 0xFF000000, 127);
  const TColor32 expect128 = BlendRegEx(0x80FFFFFF, 0xFF000000, 128);
  EXPECT_TRUE(half == expect127 || half == expect128) << std::hex << half;
  EXPECT_EQ(b.Pixel(3, 1), BlendRegEx(0x80FFFFFF, 0xFF000000, 255));
  EXPECT_EQ(b.Pixel(1, 1), 0xFF000000u);
}

TEST(VectorFill, WithoutAntialiasingPixelsAreAllOrNothing) {
  TPolygon32 p;
  p.Antialiased = false;
  p.Points = {Contour({{5, 5}, {45, 5}, {5, 35}})};
  TBitmap32 b(50, 50);
  p.DrawFill(b, clWhite32);
  for (size_t i = 0; i < b.PixelCount(); ++i) {
    const TColor32 c = b.Bits()[i];
    ASSERT_TRUE(c == 0 || c == clWhite32) << std::hex << c;
  }
  EXPECT_NEAR(CoveredArea(b), 600, 25);
}

TEST(VectorFill, WritesOnlyInsideTheClipRectangle) {
  TPolygon32 p;
  p.Points = {Box(-10, -10, 60, 60)};
  TBitmap32 b(20, 20);
  b.SetClipRect(MakeRect(5, 6, 12, 15));
  p.DrawFill(b, clWhite32);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(b.Pixel(x, y), (x >= 5 && x < 12 && y >= 6 && y < 15) ? clWhite32 : 0u);
}

TEST(VectorFill, FarAndBrokenCoordinatesAreCutOrDropped) {
  // A square a billion pixels wide is cut exactly to the target.
  TArrayOfFloatPoint huge{{-1e9, -1e9}, {1e9, -1e9}, {1e9, 1e9}, {-1e9, 1e9}};
  TBitmap32 b(16, 8);
  FillContours(b, {huge}, TPolyFillMode::pfWinding, true, TSolidFiller(clWhite32));
  for (size_t i = 0; i < b.PixelCount(); ++i) ASSERT_EQ(b.Bits()[i], clWhite32);
  // Half of the target under an edge that comes from far away.
  TBitmap32 h(16, 8);
  FillContours(h, {{{8, -1e9}, {1e9, -1e9}, {1e9, 1e9}, {8, 1e9}}}, TPolyFillMode::pfWinding, true,
               TSolidFiller(clWhite32));
  EXPECT_NEAR(CoveredArea(h), 64, 1e-9);
  // NaN or infinite points drop their contour only.
  TBitmap32 n(16, 8);
  FillContours(n, {{{0, 0}, {NAN, 4}, {4, 4}}, {{0, 0}, {4, 0}, {4, INFINITY}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
               TPolyFillMode::pfWinding, true, TSolidFiller(clWhite32));
  EXPECT_NEAR(CoveredArea(n), 4, 1e-9);
}

TEST(VectorFill, PatternRepeatsItsTileFromTheOffset) {
  TBitmap32 tile(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) tile.Pixel(x, y) = Color32(uint8_t(x * 60), uint8_t(y * 100), 7);
  TBitmapPolygonFiller filler(&tile);
  filler.OffsetX = 1;
  filler.OffsetY = -2;
  TPolygon32 p;
  p.Points = {Box(0, 0, 20, 15)};
  TBitmap32 b(20, 15);
  p.DrawFill(b, filler);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(b.Pixel(x, y), tile.Pixel((x + 3) % 4, (y + 2) % 3)) << x << "," << y;

  // An empty pattern paints nothing.
  TBitmap32 empty;
  TBitmap32 c(5, 5);
  p.DrawFill(c, TBitmapPolygonFiller(&empty));
  EXPECT_EQ(CoveredArea(c), 0);
}

TEST(VectorGeometry, RotationTurnsCounterClockwiseOnScreen) {
  // x' = x cos a + y sin a, y' = -x sin a + y cos a about the centre.
  struct Case {
    TFloatPoint p;
    double degrees;
    TFloatPoint expect;
  } cases[] = {
      {{20, 10}, 90, {10, 0}},    // right of the centre goes up
      {{10, 20}, 90, {20, 10}},   // below goes right
      {{20, 10}, -90, {10, 20}},  // clockwise
      {{20, 10}, 180, {0, 10}},
      {{20, 10}, 30, {10 + 10 * std::cos(M_PI / 6), 10 - 10 * std::sin(M_PI / 6)}},
  };
  for (const auto& c : cases) {
    const TFloatPoint r = RotatePoint(c.p, 10, 10, c.degrees);
    EXPECT_NEAR(r.X, c.expect.X, 1e-9);
    EXPECT_NEAR(r.Y, c.expect.Y, 1e-9);
    // The polygon transform with the system's affine rotation agrees.
    TPolygon32 poly;
    poly.Add(c.p.X, c.p.Y);
    TAffineTransformation t;
    t.Rotate(10, 10, c.degrees);
    poly.Transform(t);
    EXPECT_NEAR(FixedToFloat(poly.Points[0][0].X), c.expect.X, 1e-4);
    EXPECT_NEAR(FixedToFloat(poly.Points[0][0].Y), c.expect.Y, 1e-4);
  }
}

TEST(VectorGeometry, OffsetAndBounds) {
  TPolygon32 p;
  p.Points = {Contour({{1, 2}, {5, -3}}), Contour({{-4, 7.5}})};
  p.Offset(10.0, 0.5);
  EXPECT_EQ(p.GetBoundsRect(), (TFloatRect{6, -2.5, 15, 8}));
  EXPECT_EQ(TPolygon32{}.GetBoundsRectFixed(), TFixedRect{});
  EXPECT_EQ(FloatToFixed(1.5), 98304);
  EXPECT_EQ(FloatToFixed(0.5 / 65536), 0);  // halves to even
  EXPECT_EQ(FloatToFixed(1e12), INT32_MAX);
}

double StrokeArea(const TArrayOfFloatPoint& pts, double width, TJoinStyle join, TEndStyle end) {
  TLine32 line;
  line.SetPoints(pts);
  line.JoinStyle = join;
  line.EndStyle = end;
  TBitmap32 b(60, 60);
  line.Draw(b, width, clWhite32);
  return CoveredArea(b);
}

TEST(VectorStroke, JoinsAndEnds) {
  const TArrayOfFloatPoint straight{{10, 20}, {40, 20}};
  const TArrayOfFloatPoint corner{{10, 10}, {40, 10}, {40, 40}};
  const TArrayOfFloatPoint square{{10, 10}, {40, 10}, {40, 40}, {10, 40}};
  // Width 10 around an L: two 30 x 10 bars overlapping in 5 x 5, plus the
  // outer corner 5 x 5 (mitered), half of it (bevelled) or a quarter circle.
  struct Case {
    const char* name;
    const TArrayOfFloatPoint* pts;
    double width;
    TJoinStyle join;
    TEndStyle end;
    double area;
  } cases[] = {
      {"butt", &straight, 10, TJoinStyle::jsMitered, TEndStyle::esButt, 300},
      {"squared", &straight, 10, TJoinStyle::jsMitered, TEndStyle::esSquared, 400},
      {"rounded", &straight, 10, TJoinStyle::jsMitered, TEndStyle::esRounded, 300 + M_PI * 25},
      {"mitered join", &corner, 10, TJoinStyle::jsMitered, TEndStyle::esButt, 600},
      {"bevelled join", &corner, 10, TJoinStyle::jsBevelled, TEndStyle::esButt, 587.5},
      {"rounded join", &corner, 10, TJoinStyle::jsRounded, TEndStyle::esButt, 575 + M_PI * 25 / 4},
      {"closed mitered", &square, 4, TJoinStyle::jsMitered, TEndStyle::esClosed, 34 * 34 - 26 * 26},
      {"closed bevelled", &square, 4, TJoinStyle::jsBevelled, TEndStyle::esClosed, 34 * 34 - 26 * 26 - 4 * 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(StrokeArea(*c.pts, c.width, c.join, c.end), c.area, 0.6 + c.area * 0.003);
  }
}

TEST(VectorStroke, ClosedLineHasOuterAndInnerEdges) {
  TLine32 line;
  line.EndStyle = TEndStyle::esClosed;
  line.SetPoints(Contour({{10, 10}, {40, 10}, {40, 40}, {10, 40}}));
  TPolygon32 outer, inner;
  outer.Points = {line.GetOuterEdge(4)};
  inner.Points = {line.GetInnerEdge(4)};
  EXPECT_EQ(outer.GetBoundsRect(), (TFloatRect{8, 8, 42, 42}));
  EXPECT_EQ(inner.GetBoundsRect(), (TFloatRect{12, 12, 38, 38}));
  // The band between them filled with the alternate rule is the line.
  TPolygon32 band;
  band.Points = {line.GetOuterEdge(4), line.GetInnerEdge(4)};
  TBitmap32 b(50, 50);
  band.DrawFill(b, clWhite32);
  EXPECT_NEAR(CoveredArea(b), 480, 1);
  EXPECT_EQ(b.Pixel(25, 25), 0u);

  // An open line has one edge around it and no inner edge.
  line.EndStyle = TEndStyle::esButt;
  EXPECT_TRUE(line.GetInnerEdge(4).empty());
  EXPECT_FALSE(line.GetOuterEdge(4).empty());
  // A huge width keeps its round joins to a bounded number of points.
  line.JoinStyle = TJoinStyle::jsRounded;
  line.EndStyle = TEndStyle::esRounded;
  line.SetPoints(Contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  size_t points = 0;
  for (const auto& c : line.GetOutline(1e9)) points += c.size();
  EXPECT_LT(points, 20000u);
  // Degenerate lines give nothing.
  line.SetPoints(Contour({{3, 3}}));
  EXPECT_TRUE(line.GetOutline(4).empty());
  line.SetPoints(Contour({{3, 3}, {9, 3}}));
  EXPECT_TRUE(line.GetOutline(0).empty());
  EXPECT_TRUE(line.GetOutline(NAN).empty());
  EXPECT_TRUE(line.GetOutline(INFINITY).empty());
}

std::vector<std::pair<double, double>> DashSpans(const TArrayOfArrayOfFixedPoint& dashes) {
  std::vector<std::pair<double, double>> r;
  for (const auto& d : dashes) r.push_back({FixedToFloat(d.front().X), FixedToFloat(d.back().X)});
  return r;
}

TEST(VectorDash, PatternAlongAnOpenLineAndAroundCorners) {
  using Spans = std::vector<std::pair<double, double>>;
  EXPECT_EQ(DashSpans(SplitDashes(Contour({{0, 0}, {20, 0}}), 4, 1.5, false)),
            (Spans{{0, 4}, {5.5, 9.5}, {11, 15}, {16.5, 20}}));
  // A boundary on the segment's end: the dash ends there.
  EXPECT_EQ(DashSpans(SplitDashes(Contour({{0, 0}, {4, 0}, {10, 0}}), 4, 2, false)), (Spans{{0, 4}, {6, 10}}));

  // Closed square of side 10: the pattern flows over the corners and the
  // closing side; total dash length = 40 - the gaps.
  const auto dashes = SplitDashes(Contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 4, 1.5, true);
  double total = 0;
  for (const auto& d : dashes)
    for (size_t i = 1; i < d.size(); ++i)
      total += std::hypot(FixedToFloat(d[i].X - d[i - 1].X), FixedToFloat(d[i].Y - d[i - 1].Y));
  ASSERT_GE(dashes.size(), 2u);
  // The fourth dash starts at 16.5 and turns the corner at (10, 10).
  ASSERT_EQ(dashes.size(), 8u);
  EXPECT_EQ(dashes[3], (TArrayOfFixedPoint{FixedPoint(10, 6.5), FixedPoint(10, 10), FixedPoint(9.5, 10)}));
  // The last one ends on the closing side, back at the start.
  EXPECT_EQ(dashes[7], (TArrayOfFixedPoint{FixedPoint(0, 1.5), FixedPoint(0, 0)}));
  EXPECT_NEAR(total, 40 - 1.5 * 7, 1e-3);

  EXPECT_TRUE(SplitDashes({}, 4, 1.5, false).empty());
  EXPECT_TRUE(SplitDashes(Contour({{0, 0}, {20, 0}}), 0, 1.5, false).empty());
  EXPECT_TRUE(SplitDashes(Contour({{0, 0}, {20, 0}}), 4, 0, false).empty());
}

TEST(VectorCurve, FlattenedCurvesStayOnTheCurve) {
  const TFloatPoint p0{0, 0}, c0{30, 60}, c1{70, -20}, p1{100, 40};
  TArrayOfFloatPoint cubic;
  FlattenCubic(p0, c0, c1, p1, cubic);
  ASSERT_GE(cubic.size(), 8u);
  EXPECT_NEAR(cubic.back().X, 100, 1e-9);
  EXPECT_NEAR(cubic.back().Y, 40, 1e-9);
  // Every segment midpoint lies within a quarter pixel of the true curve.
  auto at = [&](double t) {
    const double u = 1 - t;
    return TFloatPoint{u * u * u * p0.X + 3 * u * u * t * c0.X + 3 * u * t * t * c1.X + t * t * t * p1.X,
                       u * u * u * p0.Y + 3 * u * u * t * c0.Y + 3 * u * t * t * c1.Y + t * t * t * p1.Y};
  };
  TArrayOfFloatPoint poly{p0};
  poly.insert(poly.end(), cubic.begin(), cubic.end());
  for (size_t i = 1; i < poly.size(); ++i) {
    const TFloatPoint m{(poly[i - 1].X + poly[i].X) / 2, (poly[i - 1].Y + poly[i].Y) / 2};
    double best = 1e9;
    for (int k = 0; k <= 4000; ++k) {
      const TFloatPoint q = at(k / 4000.0);
      best = std::min(best, std::hypot(q.X - m.X, q.Y - m.Y));
    }
    EXPECT_LT(best, 0.25) << i;
  }

  // The point generators pass through their anchors (Bezier) or through
  // every point (cubic spline).
  const TArrayOfFixedPoint pts = Contour({{0, 0}, {10, 20}, {20, 20}, {30, 0}, {40, -20}, {50, -20}, {60, 0}});
  auto contains = [](const TArrayOfFixedPoint& seq, TFixedPoint p) {
    return std::find(seq.begin(), seq.end(), p) != seq.end();
  };
  const auto bez = CubicBezierPoints(pts);
  for (size_t i : {0, 3, 6}) EXPECT_TRUE(contains(bez, pts[i])) << i;
  EXPECT_FALSE(contains(bez, pts[1]));
  const auto spline = CubicSplinePoints(pts);
  for (const auto& p : pts) EXPECT_TRUE(contains(spline, p));
  const auto quad = QuadraticBezierPoints(pts);
  for (size_t i : {0, 2, 4, 6}) EXPECT_TRUE(contains(quad, pts[i])) << i;
  const auto qspline = QuadraticSplinePoints(pts);
  EXPECT_EQ(qspline.front(), pts.front());
  EXPECT_EQ(qspline.back(), pts.back());
  EXPECT_TRUE(contains(qspline, FixedPoint(15, 20)));  // midpoint of points 1 and 2
}

}  // namespace
}  // namespace vx
