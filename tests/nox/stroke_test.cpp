// Strokes: the line style chosen from style and dash style, dashes laid
// out in multiples of the width, joins on the canvas, clamps, documents and
// history.
#include <gtest/gtest.h>

#include "nox/NoxHistory.h"
#include "nox/NoxStroke.h"
#include "nox/NoxXml.h"

using namespace nox;
using vx::TEndStyle;
using vx::TJoinStyle;

namespace {

constexpr TColor32 kRed = 0xFFFF0000u;

// A new stroke is disabled and would draw nothing, so it is switched on here. Without an owner the
// caller has to hold the result, as the tests do with TNoxPtr.
TNoxStrokePolygon* RedStroke(TNoxObject* owner = nullptr) {
  auto* s = Create<TNoxStrokePolygon>(owner);
  s->SetSolid(kRed);
  s->SetEnable(true);
  return s;
}

int Alpha(const vx::TBitmap32& b, int x, int y) { return int(b.Pixel(x, y) >> 24); }

}  // namespace

TEST(NoxStroke, LineStyleFollowsStyleDashStyleAndClosure) {
  // The join follows the dash style alone: butt gives mitered, squared bevelled and rounded
  // rounded. The end depends on the style: a solid line is closed or butt according to `closed`,
  // while a dashed one takes its end from the dash style, closed or not.
  struct {
    bool closed;
    TNoxStrokeStyle style;
    TNoxStrokeDashStyle dash;
    TJoinStyle join;
    TEndStyle end;
  } cases[] = {
      {false, ss_Solid, sds_Butt, TJoinStyle::jsMitered, TEndStyle::esButt},
      {true, ss_Solid, sds_Butt, TJoinStyle::jsMitered, TEndStyle::esClosed},
      {false, ss_Solid, sds_Squared, TJoinStyle::jsBevelled, TEndStyle::esButt},
      {true, ss_Solid, sds_Squared, TJoinStyle::jsBevelled, TEndStyle::esClosed},
      {false, ss_Solid, sds_Rounded, TJoinStyle::jsRounded, TEndStyle::esButt},
      {true, ss_Solid, sds_Rounded, TJoinStyle::jsRounded, TEndStyle::esClosed},
      {false, ss_Dash, sds_Butt, TJoinStyle::jsMitered, TEndStyle::esButt},
      {true, ss_Dash, sds_Butt, TJoinStyle::jsMitered, TEndStyle::esButt},
      {true, ss_Dash, sds_Squared, TJoinStyle::jsBevelled, TEndStyle::esSquared},
      {false, ss_Dash, sds_Rounded, TJoinStyle::jsRounded, TEndStyle::esRounded},
      {true, ss_Dash, sds_Rounded, TJoinStyle::jsRounded, TEndStyle::esRounded},
  };
  for (const auto& c : cases) {
    const TNoxStrokeLineStyle s = StrokeLineStyle(c.closed, c.style, c.dash);
    EXPECT_EQ(s.Join, c.join) << c.closed << " " << c.style << " " << c.dash;
    EXPECT_EQ(s.End, c.end) << c.closed << " " << c.style << " " << c.dash;
  }
}

TEST(NoxStroke, DashesAreLaidOutInMultiplesOfTheWidth) {
  TNoxPtr<TNoxStrokePolygon> s(RedStroke());
  s->SetStyle(ss_Dash);
  s->SetDashStyle(sds_Butt);
  // The lengths are 4 and 1.5 times the width, and each dash starts 11 after the one before. The
  // last would reach 41 and is cut off at the line's end.
  s->SetWidth(2);  // dash 8, gap 3: [0, 8], [11, 19], [22, 30], [33, 40]
  vx::TPolygon32 p;
  p.Closed = false;
  p.Add(0, 10);
  p.Add(40, 10);
  // Kept to show that laying out the dashes does not alter the caller's polygon.
  const auto before = p.Points;
  vx::TBitmap32 b(40, 20);
  b.Clear(0);
  s->DrawPolygon(b, p);
  EXPECT_EQ(p.Points, before);
  // Pixel x covers x to x + 1, so 7 is the last pixel of the first dash and 8 the first of the
  // gap. Row 9 lies in the stroke because a width of 2 around y = 10 covers 9 to 11.
  for (int x : {0, 4, 7, 11, 18, 22, 29, 33, 39}) EXPECT_EQ(Alpha(b, x, 9), 255) << x;
  for (int x : {8, 10, 19, 21, 30, 32}) EXPECT_EQ(Alpha(b, x, 9), 0) << x;
  EXPECT_EQ(b.Pixel(4, 10), kRed);
  EXPECT_EQ(Alpha(b, 4, 12), 0);  // two pixels wide

  // Off: nothing.
  s->SetEnable(false);
  vx::TBitmap32 off(40, 20);
  off.Clear(0);
  s->DrawPolygon(off, p);
  for (int x = 0; x < 40; ++x) ASSERT_EQ(off.Pixel(x, 10), 0u);
}

TEST(NoxStroke, ButtDashStyleMitersCornersAndSquaredBevelsThem) {
  vx::TPolygon32 square;
  // This first point is also the corner checked below. It gets a join only because the polygon is
  // closed, which it is without being told.
  square.Add(10, 10);
  square.Add(30, 10);
  square.Add(30, 30);
  square.Add(10, 30);
  TNoxPtr<TNoxStrokePolygon> s(RedStroke());
  // Half the width lies on each side of the path, so the top band runs from y = 8 to 12 and the
  // outer corner is at (8, 8).
  s->SetWidth(4);
  s->SetDashStyle(sds_Butt);
  vx::TBitmap32 mitered(40, 40);
  mitered.Clear(0);
  s->DrawPolygon(mitered, square);
  s->SetDashStyle(sds_Squared);
  vx::TBitmap32 bevelled(40, 40);
  bevelled.Clear(0);
  s->DrawPolygon(bevelled, square);
  // The outer corner pixel (8, 8) lies in the miter and beyond the bevel.
  EXPECT_EQ(Alpha(mitered, 8, 8), 255);
  // The bevel cuts from (8, 10) to (10, 8), along x + y = 18. The pixel's far corner (9, 9) just
  // touches that line, so no part of it is covered.
  EXPECT_EQ(Alpha(bevelled, 8, 8), 0);
  // The band along the sides and an empty inside in both.
  for (const vx::TBitmap32* b : {&mitered, &bevelled}) {
    EXPECT_EQ(Alpha(*b, 20, 9), 255);
    EXPECT_EQ(Alpha(*b, 20, 20), 0);
    EXPECT_EQ(Alpha(*b, 20, 6), 0);
  }
}

TEST(NoxStroke, ClampsDocumentsCopiesAndHistory) {
  TNoxPtr<TNoxStrokePolygon> s(Create<TNoxStrokePolygon>());
  EXPECT_FALSE(s->Enable());
  EXPECT_FLOAT_EQ(s->Width(), 1);
  EXPECT_EQ(s->DashStyle(), sds_Rounded);
  // The width is held between 1 and 10000, and a value outside takes the nearer bound instead of
  // being refused.
  s->SetWidth(0.5f);
  EXPECT_FLOAT_EQ(s->Width(), 1);
  s->SetWidth(20000);
  EXPECT_FLOAT_EQ(s->Width(), 10000);
  // Both parts are clamped separately: 10 comes down to 5, and 0 goes up to 0.1, so that a gap
  // never vanishes.
  s->SetDashLength({10, 0});
  EXPECT_FLOAT_EQ(float(s->DashLength().X), 5);
  EXPECT_FLOAT_EQ(float(s->DashLength().Y), 0.1f);

  TNoxPtr<TNoxStrokePolygon> fresh(Create<TNoxStrokePolygon>());
  TNoxXml plain;
  ASSERT_TRUE(fresh->Save(plain));
  // Values still at their defaults are left out of the document.
  for (const char* key : {"Width", "Style", "DashStyle", "DashLength.X", "DashLength.Y"}) EXPECT_FALSE(plain.Root().HasAttribute(key));

  s->SetStyle(ss_Dash);
  s->SetDashStyle(sds_Butt);
  TNoxXml xml;
  ASSERT_TRUE(s->Save(xml));
  TNoxPtr<TNoxStrokePolygon> g(Create<TNoxStrokePolygon>());
  ASSERT_TRUE(g->Load(xml));
  EXPECT_FLOAT_EQ(g->Width(), 10000);
  EXPECT_EQ(g->Style(), ss_Dash);
  EXPECT_EQ(g->DashStyle(), sds_Butt);
  EXPECT_FLOAT_EQ(float(g->DashLength().X), 5);

  TNoxXml bad;
  // The numbers are clamped as by the setters: -4 gives 1, 99 gives 5 and -1 gives 0.1. Unknown
  // style numbers fall back to solid and rounded; `g` held dash and butt before, so keeping the
  // old values would fail here.
  ASSERT_TRUE(bad.LoadFromString("<TNoxStrokePolygon Width=\"-4\" Style=\"7\" DashStyle=\"9\" DashLength.X=\"99\" DashLength.Y=\"-1\"/>"));
  ASSERT_TRUE(g->Load(bad));
  EXPECT_FLOAT_EQ(g->Width(), 1);
  EXPECT_EQ(g->Style(), ss_Solid);
  EXPECT_EQ(g->DashStyle(), sds_Rounded);
  EXPECT_FLOAT_EQ(float(g->DashLength().X), 5);
  EXPECT_FLOAT_EQ(float(g->DashLength().Y), 0.1f);

  TNoxPtr<TNoxStrokePolygon> k(Create<TNoxStrokePolygon>());
  k->Assign(s.get());
  EXPECT_EQ(k->Style(), ss_Dash);
  EXPECT_EQ(k->DashStyle(), sds_Butt);
  EXPECT_FLOAT_EQ(k->Width(), 10000);

  TNoxHistory history;
  history.SetEnable(true);
  k->History = &history;
  // Attached after Assign and emptied, so the history holds just the three changes below. Each
  // setter makes its own step, and they are undone last one first.
  history.Clear();
  k->SetDashLength({2, 2});
  k->SetWidth(3);
  k->SetDashStyle(sds_Squared);
  history.Undo();
  EXPECT_EQ(k->DashStyle(), sds_Butt);
  history.Undo();
  EXPECT_FLOAT_EQ(k->Width(), 10000);
  history.Undo();
  EXPECT_FLOAT_EQ(float(k->DashLength().X), 5);
}
