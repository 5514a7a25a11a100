/*
 * Follows curves from control points to mapped pixels: points become 256-entry curves, a lookup
 * function reads those curves, and the tool maps a bitmap through them. Expected values come from
 * a second evaluation in doubles, a plain reference loop or worked numbers. Curve entries edited
 * directly count at the next lookup or mapping, while edited points count only after a
 * recalculation. Channel 0 is the value curve, applied after a colour's own curve; channels 1 to 3
 * are red, green and blue.
 */
#include "effects/GimpCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/ThreadPool.h"
#include "support/EngineFakes.h"

namespace vx {
namespace {

TCurves Fresh() {
  TCurves c;
  curves_init(c);
  return c;
}

void SetPoints(TCurves& c, int ch, const std::vector<std::pair<int, int>>& pts) {
  // A slot at -1 is free. Clearing all of them first keeps the end points set by curves_init out
  // of the new set. pts may hold at most kCurvePoints pairs.
  for (int p = 0; p < kCurvePoints; ++p) c.points[ch][p][0] = c.points[ch][p][1] = -1;
  for (size_t i = 0; i < pts.size(); ++i) {
    c.points[ch][i][0] = pts[i].first;
    c.points[ch][i][1] = pts[i].second;
  }
}

// The curve from the Catmull-Rom segments evaluated in doubles at t = i /
// 1000.  The exact values are multiples of 1 / 2e9, so a double within 1e-10
// of a half is a half, which rounds to even.
void DirectCurve(const std::vector<std::pair<int, int>>& pts, uint8_t out[256]) {
  const int n = int(pts.size());
  for (int i = 0; i < 256; ++i) out[i] = 0;
  // Points must be in ascending x order and at least one must exist. With a first point of (13,
  // 0), entries 0 to 12 become 0.
  for (int i = 0; i < std::min(pts[0].first, 256); ++i) out[i] = uint8_t(pts[0].second);
  for (int i = pts[size_t(n - 1)].first; i < 256; ++i) out[i] = uint8_t(pts[size_t(n - 1)].second);
  auto rc = [&](double v) {
    const double fl = std::floor(v);
    double r = v - fl < 0.5 ? fl : fl + 1;
    // The even neighbour wins a tie: 2.5 gives 2 and 3.5 gives 4.
    if (std::fabs(v - fl - 0.5) < 1e-10) r = std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
    // The spline can swing past its control points, so the clamp keeps y a byte and x a valid
    // index into out.
    return std::clamp(int(r), 0, 255);
  };
  for (int k = 0; k + 1 < n; ++k) {
    // A segment runs from p2 to p3, while p1 and p4 shape its slopes. At the ends the missing
    // neighbour is the end point itself, so with two points p1 equals p2 and p4 equals p3.
    const auto& p1 = pts[size_t(k == 0 ? 0 : k - 1)];
    const auto& p2 = pts[size_t(k)];
    const auto& p3 = pts[size_t(k + 1)];
    const auto& p4 = pts[size_t(k == n - 2 ? n - 1 : k + 2)];
    auto eval = [](double a, double b, double c, double d, double t) {
      // Gives b at t = 0 and c at t = 1, so neighbouring segments meet at their shared point.
      return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t * t + (-a + 3 * b - 3 * c + d) * t * t * t);
    };
    int lx = -1, ly = -1;
    for (int i = 0; i <= 1000; ++i) {
      const double t = i / 1000.0;
      const int x = rc(eval(p1.first, p2.first, p3.first, p4.first, t));
      const int y = rc(eval(p1.second, p2.second, p3.second, p4.second, t));
      // When several steps round to one x, the last y stays. A repeated pair would only store the
      // same byte again.
      if (i == 0 || x != lx || y != ly) out[x] = uint8_t(y);
      lx = x;
      ly = y;
    }
  }
  // Steps close to a point can round to its x with another y, so the points are written last to
  // hold exactly.
  for (const auto& p : pts) out[p.first] = uint8_t(p.second);
}

TEST(CurvesCalculate, ResetChannelIsTheIdentity) {
  TCurves c = Fresh();
  for (int ch = 0; ch < kCurveChannels; ++ch) {
    EXPECT_EQ(c.curve_type[ch], GIMP_CURVE_SMOOTH);
    EXPECT_EQ(c.points[ch][0][0], 0);
    EXPECT_EQ(c.points[ch][16][1], 255);
    for (int p = 1; p < 16; ++p) EXPECT_EQ(c.points[ch][p][0], -1);
    // x and y run through the same cubic, so end points on the diagonal give y = x at every step.
    curves_calculate_curve(c, ch);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(c.curve[ch][i], i) << ch;
  }
}

TEST(CurvesCalculate, SegmentsFollowCatmullRomThroughThePoints) {
  // The second set stops at 233 and the third runs from 13 to 241, so they need flat ends; the
  // third also swings steeply, and the last one falls.
  const std::vector<std::vector<std::pair<int, int>>> sets = {
      {{0, 0}, {128, 200}, {255, 255}},
      {{0, 30}, {61, 17}, {140, 201}, {233, 240}},
      {{13, 0}, {77, 180}, {101, 90}, {170, 250}, {241, 5}},
      {{0, 255}, {255, 0}},
  };
  for (const auto& pts : sets) {
    TCurves c = Fresh();
    SetPoints(c, 2, pts);
    curves_calculate_curve(c, 2);
    for (const auto& p : pts) EXPECT_EQ(c.curve[2][p.first], p.second);
    uint8_t ref[256];
    DirectCurve(pts, ref);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(int(c.curve[2][i]), int(ref[i])) << "entry " << i;
  }
}

TEST(CurvesCalculate, SinglePointAndEndsAreFlat) {
  TCurves c = Fresh();
  SetPoints(c, 1, {{100, 50}});
  // A lone point has no segment, so the two flat ends fill the whole channel.
  curves_calculate_curve(c, 1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(c.curve[1][i], 50);
  // Below the first point and above the last the curve holds their values.
  SetPoints(c, 3, {{40, 10}, {200, 220}});
  curves_calculate_curve(c, 3);
  for (int i = 0; i <= 40; ++i) EXPECT_EQ(c.curve[3][i], 10);
  for (int i = 200; i < 256; ++i) EXPECT_EQ(c.curve[3][i], 220);
}

TEST(CurvesCalculate, FreeAndUnknownTypesKeepTheirCurve) {
  for (int type : {GIMP_CURVE_FREE, 7}) {
    TCurves c = Fresh();
    c.curve_type[0] = type;
    c.curve[0][10] = 99;
    // Calculating from this point would put 200 at entry 0; the 0 found there shows that the
    // points were not used.
    SetPoints(c, 0, {{0, 200}});
    curves_calculate_curve(c, 0);
    EXPECT_EQ(c.curve[0][10], 99);
    EXPECT_EQ(c.curve[0][0], 0);
  }
}

// Points from a preset file may lie anywhere; nothing is written outside
// the curve and the values stay bytes.
TEST(CurvesCalculate, HostilePointsStayInsideTheCurve) {
  TCurves c = Fresh();
  // The copy reveals whether calculating channel 4 changed another channel, which a negative x
  // used as an index could do.
  const TCurves before = c;
  SetPoints(c, 4, {{-5, 1000}, {300, -70}, {INT32_MAX, INT32_MIN}, {128, 128}, {INT32_MIN, 5}});
  curves_calculate_curve(c, 4);
  for (int ch = 0; ch < 4; ++ch)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(c.curve[ch][i], before.curve[ch][i]);
  EXPECT_EQ(c.curve[4][128], 128);
  curves_calculate_curve(c, 5);   // no such channel
  curves_calculate_curve(c, -1);
  curves_channel_reset(c, 9);
  EXPECT_EQ(c.curve_type[0], 0);
}

TEST(CurvesLookup, TwoPassesThroughChannelAndValue) {
  TCurves c = Fresh();
  for (int i = 0; i < 256; ++i) {
    // Red 0 becomes 255 and then 255 / 2 = 127. With the passes swapped it would end at 255, so
    // the numbers pin the order too.
    c.curve[1][i] = uint8_t(255 - i);  // red inverted
    c.curve[0][i] = uint8_t(i / 2);    // value halved
  }
  // Red: inverted, then halved; interpolation between entries.
  EXPECT_DOUBLE_EQ(curves_lut_func(c, 3, 0, 0.0), 127 / 255.0);
  EXPECT_DOUBLE_EQ(curves_lut_func(c, 3, 0, 1.0), 0.0);
  EXPECT_DOUBLE_EQ(curves_lut_func(c, 3, 1, 1.0), 127 / 255.0);  // green: value only
  // Levels below 0 count as 0.
  EXPECT_DOUBLE_EQ(curves_lut_func(c, 3, 0, -0.5), 127 / 255.0);
  EXPECT_DOUBLE_EQ(curves_lut_func(c, 3, 1, std::nan("")), 0.0);
  // Between entries 10 and 11 of a curve with 0 and 255 there.
  TCurves s = Fresh();
  // Level 10.25 lies a quarter of the way between the entries: 0.25 * 255 = 63.75. The value curve
  // is still the identity and passes the fraction on unrounded.
  s.curve[2][10] = 0;
  s.curve[2][11] = 255;
  EXPECT_NEAR(curves_lut_func(s, 3, 1, 10.25 / 255.0), 63.75 / 255.0, 1e-12);
  // Alpha of a four-channel image skips the value pass.
  TCurves a = Fresh();
  // With zeros in the value curve, whatever passes through it becomes 0, as blue does in the last
  // check.
  for (int i = 0; i < 256; ++i) a.curve[0][i] = 0;
  EXPECT_DOUBLE_EQ(curves_lut_func(a, 4, 3, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(curves_lut_func(a, 3, 2, 0.5), 0.0);
}

TEST(GimpLutEntry, IdentityKeepsEveryLevel) {
  // j / 255.0 may be slightly off in binary, so scaling back can land just below j. Rounding to
  // nearest, unlike truncation, still returns j.
  for (int j = 0; j < 256; ++j) EXPECT_EQ(GimpLutEntry(j / 255.0), j) << j;
  EXPECT_EQ(GimpLutEntry(-3.0), 0);
  EXPECT_EQ(GimpLutEntry(7.0), 255);
  EXPECT_EQ(GimpLutEntry(std::nan("")), 0);
  EXPECT_EQ(GimpLutEntry(HUGE_VAL), 255);
  EXPECT_EQ(GimpLutEntry(-HUGE_VAL), 0);
  EXPECT_EQ(GimpLutEntry(10.49 / 255.0), 10);
  EXPECT_EQ(GimpLutEntry(10.51 / 255.0), 11);
}

TEST(CurvesTool, IdentityCurvesMapEveryPixelToItself) {
  const TBitmap32 src = vxtest::TestPicture(23, 11, 77);
  TGimpCurvesTool32 tool(src);
  TBitmap32 out;
  tool.gimp_curves_tool_map(out);
  ASSERT_TRUE(out.SameSize(src));
  EXPECT_TRUE(std::equal(out.Bits(), out.Bits() + out.PixelCount(), src.Bits()));
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 256; ++j) ASSERT_EQ(tool.Lut().luts[size_t(c)][size_t(j)], j);
}

TEST(CurvesTool, MappingKeepsAlphaAndUsesEachChannel) {
  TBitmap32 src(3, 1);
  src.Pixel(0, 0) = Color32(10, 20, 30, 0);
  src.Pixel(1, 0) = Color32(200, 100, 0, 128);
  src.Pixel(2, 0) = Color32(255, 255, 255, 255);
  TGimpCurvesTool32 tool(src);
  // Edits made through Curves() must reach the next mapping: (10, 20, 30) becomes (245, 20, 0),
  // even where alpha is 0.
  for (int i = 0; i < 256; ++i) {
    tool.Curves().curve[1][i] = uint8_t(255 - i);
    tool.Curves().curve[3][i] = 0;
  }
  TBitmap32 out;
  tool.gimp_curves_tool_map(out);
  EXPECT_EQ(out.Pixel(0, 0), Color32(245, 20, 0, 0));
  EXPECT_EQ(out.Pixel(1, 0), Color32(55, 100, 0, 128));
  EXPECT_EQ(out.Pixel(2, 0), Color32(0, 255, 0, 255));

  TGimpCurvesTool32 empty{TBitmap32()};
  // The target starts with a size of its own to show that an empty source empties it.
  TBitmap32 e(4, 4);
  empty.gimp_curves_tool_map(e);
  EXPECT_TRUE(e.Empty());
}

TEST(CurvesTool, FreeToSmoothTakesEvenSlotsAndKeepsOddOnes) {
  TGimpCurvesTool32 tool(vxtest::TestPicture(4, 4));
  // The channel is chosen first because the type setter acts on the current channel.
  tool.prty_Channel(2);
  tool.prty_CurveType(GIMP_CURVE_FREE);
  EXPECT_EQ(tool.Curves().curve_type[2], GIMP_CURVE_FREE);
  TCurves& c = tool.Curves();
  for (int i = 0; i < 256; ++i) c.curve[2][i] = uint8_t(i < 128 ? 2 * i : 255);
  // Slot 3 lies between slots 2 and 4, at x = 32 and 64, so x = 50 keeps the order ascending. The
  // drawn curve has 100 there, so a later 7 can only come from this point.
  c.points[2][3][0] = 50;  // an odd slot with a point of its own
  c.points[2][3][1] = 7;
  tool.prty_CurveType(GIMP_CURVE_SMOOTH);
  EXPECT_EQ(c.curve_type[2], GIMP_CURVE_SMOOTH);
  // Even slot 2 * i samples the drawn curve at 32 * i, except the last: 256 is past the end, so
  // 255 is used.
  const int xs[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(c.points[2][2 * i][0], xs[i]);
    EXPECT_EQ(c.points[2][2 * i][1], xs[i] < 128 ? 2 * xs[i] : 255);
  }
  EXPECT_EQ(c.points[2][3][0], 50);
  EXPECT_EQ(c.curve[2][50], 7);  // recalculated through the kept point
  EXPECT_EQ(c.points[2][5][0], -1);
  // A channel change hands the tool's type to that channel.
  tool.prty_CurveType(GIMP_CURVE_FREE);
  tool.prty_Channel(1);
  EXPECT_EQ(c.curve_type[1], GIMP_CURVE_FREE);
  tool.Curves_All_Channel_Reset();
  EXPECT_EQ(c.curve_type[1], GIMP_CURVE_FREE);  // types kept
  EXPECT_EQ(c.points[2][3][0], -1);
  EXPECT_EQ(tool.f_grab_point, -1);
}

TEST(CurvesTool, PanelDrawingStaysInsideItsBitmaps) {
  TGimpCurvesTool32 tool(vxtest::TestPicture(16, 16));
  // The second point is far outside the 0 to 255 range, so drawing it without limits would leave
  // the graph.
  SetPoints(tool.Curves(), 0, {{0, 0}, {-40, 900}, {128, 200}, {255, 255}});
  TBitmap32 graph(262, 262), x(256, 12), y(12, 256), tiny(3, 2);
  tool.curves_update(7, &graph, &x, &y);
  EXPECT_EQ(graph.Pixel(3, 3), 0xFF7F7F7Fu);  // the frame corner
  EXPECT_EQ(x.Pixel(255, 0), Color32(255, 255, 255));
  // The vertical strip is white at the top, since larger output values lie higher.
  EXPECT_EQ(y.Pixel(0, 0), Color32(255, 255, 255));
  EXPECT_EQ(y.Pixel(0, 255), Color32(0, 0, 0));
  tool.prty_Channel(1);
  // Tiny and null targets have no pixels to compare; the check is that the calls return.
  tool.curves_update(7, &tiny, &tiny, &tiny);
  tool.curves_update(7, nullptr, nullptr, nullptr);
  tool.prty_Channel(40);  // no such channel: drawn as the value channel
  tool.curves_update(7, &graph, &x, &y);
}

TEST(GimpLutApply, FastRowsEqualThePlainLoop) {
  std::mt19937 rng(5);
  TGimpLut lut;
  GimpLutSetup(lut, 3);
  // Random tables expose a swapped channel or a skipped pixel, which identity tables would hide.
  for (auto& t : lut.luts)
    for (auto& v : t) v = uint8_t(rng());
  // Widths 1 and 7 leave pixels over when a row is worked in groups of four or eight.
  for (int w : {1, 7, 300}) {
    TBitmap32 src(w, 257);
    for (size_t i = 0; i < src.PixelCount(); ++i) src.Bits()[i] = rng();
    TBitmap32 fast, ref;
    GimpLutApply32(lut, src, fast);
    GimpLutApply32Reference(lut, src, ref);
    ASSERT_TRUE(std::equal(fast.Bits(), fast.Bits() + fast.PixelCount(), ref.Bits())) << w;
    // Source and target may be the same bitmap, so preparing the target must not destroy the
    // pixels still to be read.
    TBitmap32 inPlace = src;
    GimpLutApply32(lut, inPlace, inPlace);
    ASSERT_TRUE(std::equal(inPlace.Bits(), inPlace.Bits() + inPlace.PixelCount(), ref.Bits()));
  }
}

}  // namespace
}  // namespace vx
