// The user's layers on the preview: text, clipart and bitmap layers, the
// selection band with its handles, and the pointers between them.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <stdexcept>

#include "effects/AppUtils.h"
#include "platform/ImageHelpers.h"
#include "shell/PreviewLayers.h"
#include "shell/PreviewView.h"

#include "support/TestApp.h"

namespace vx {
namespace {

constexpr double kEps = 1e-6;

// Each side is checked separately, so a failure tells which one is off.
void ExpectRect(const TFloatRect& a, const TFloatRect& b, double eps = kEps) {
  EXPECT_NEAR(a.Left, b.Left, eps);
  EXPECT_NEAR(a.Top, b.Top, eps);
  EXPECT_NEAR(a.Right, b.Right, eps);
  EXPECT_NEAR(a.Bottom, b.Bottom, eps);
}

// ---- geometry ---------------------------------------------------------------

TEST(PreviewLayersRules, TextLayerGeometryAtTheTurnsThatMatter) {
  // A 100 x 40 text, 110 x 50 with its outline (dW = 10, dH = 10).
  struct Case {
    double angle;
    double bw, bh;  // bitmap size before rounding
    TFloatRect box;
  };
  const double c89 = std::cos(89 * M_PI / 180), s89 = std::sin(89 * M_PI / 180);
  const double bw89 = 110 * c89 + 50 * s89, bh89 = 110 * s89 + 50 * c89;  // rounded 52 x 111
  // The draw box is centred in the rounded bitmap, then shifted by half the outline at the right
  // angles. At 90 degrees, (50 - 100) / 2 = -25 and (110 - 40) / 2 = 35, shifted by -5 and +5; at
  // -90 the signs swap. At 89 degrees, (52 - 100) / 2 = -24 and (111 - 40) / 2 = 35.5 stay as they
  // are, while BitmapW and BitmapH keep their fractions.
  const Case cases[] = {
      {0, 110, 50, {0, 0, 100, 40}},
      {90, 50, 110, {-25 - 5, 35 + 5, 75 - 5, 75 + 5}},
      {-90, 50, 110, {-25 + 5, 35 - 5, 75 + 5, 75 - 5}},
      {89, bw89, bh89, {-24, 35.5, 76, 75.5}},  // centred, not shifted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    const TTextLayerGeometry g = TextLayerGeometry(100, 40, 110, 50, c.angle);
    EXPECT_NEAR(g.BitmapW, c.bw, 1e-9);
    EXPECT_NEAR(g.BitmapH, c.bh, 1e-9);
    ExpectRect(g.DrawRect, c.box);
  }
}

TEST(PreviewLayersRules, BandResizeKeepsCentreAspectAndMinimum) {
  const TFloatRect s{0, 0, 100, 50};
  struct Case {
    const char* what;
    TRBDragState state;
    double dx, dy;
    bool centred, aspect;
    TFloatRect want;
  };
  // A side handle ignores the other axis, so the 3 in "right" has no effect. Centred resizing
  // moves the opposite side as well, so 10 pixels add 20. With aspect, the 2:1 shape is kept:
  // width 120 asks for height 60, and a side handle splits the extra 10 evenly, giving -5 to 55.
  const Case cases[] = {
      {"move", dsMove, 5, 7, false, false, {5, 7, 105, 57}},
      {"right", dsSizeR, 10, 3, false, false, {0, 0, 110, 50}},
      {"right about the centre: 100 wide gives 120", dsSizeR, 10, 0, true, false, {-10, 0, 110, 50}},
      {"left about the centre", dsSizeL, 10, 0, true, false, {10, 0, 90, 50}},
      {"left", dsSizeL, -10, 0, false, false, {-10, 0, 100, 50}},
      {"bottom", dsSizeB, 0, 10, false, false, {0, 0, 100, 60}},
      {"top-left", dsSizeTL, -10, -5, false, false, {-10, -5, 100, 50}},
      {"bottom-right with aspect", dsSizeBR, 20, 0, false, true, {0, 0, 120, 60}},
      {"right with aspect grows about the middle row", dsSizeR, 20, 0, false, true, {0, -5, 120, 55}},
      {"top with aspect", dsSizeT, 0, -10, false, true, {-10, -10, 110, 50}},
      {"corner about the centre", dsSizeBR, 10, 5, true, false, {-10, -5, 110, 55}},
      {"sides never cross", dsSizeR, -200, 0, false, false, {0, 0, 1, 50}},
      {"nothing", dsNone, 10, 10, false, false, {0, 0, 100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument is the smallest size. Dragging the right side by -200 would put it at
    // -100, but it stops at 1, one pixel from the left side.
    ExpectRect(RubberbandResize(s, c.state, c.dx, c.dy, c.centred, c.aspect, 1.0), c.want);
  }
}

TEST(PreviewLayersRules, BandDragStatesAndCursors) {
  const TFloatRect r{10, 10, 110, 60};
  struct Case {
    double x, y;
    TRBHandles handles;
    TRBDragState want;
    // Qt's cursor shape as a number; a point outside every zone gives 0, which is also the value
    // of Qt::ArrowCursor.
    int cursor;
  };
  // Handles reach 3 pixels around their point, so (112, 8) still takes the corner at (110, 10),
  // while x = 14 is 4 away from the left side and moves the band. With its handle off, (10, 10)
  // still lies on the rectangle and moves it, but (9, 35) lies outside and gets nothing.
  const Case cases[] = {
      {10, 10, kDefaultRBHandles, dsSizeTL, Qt::SizeFDiagCursor},
      {112, 8, kDefaultRBHandles, dsSizeTR, Qt::SizeBDiagCursor},
      {10, 60, kDefaultRBHandles, dsSizeBL, Qt::SizeBDiagCursor},
      {110, 60, kDefaultRBHandles, dsSizeBR, Qt::SizeFDiagCursor},
      {60, 10, kDefaultRBHandles, dsSizeT, Qt::SizeVerCursor},
      {60, 62, kDefaultRBHandles, dsSizeB, Qt::SizeVerCursor},
      {9, 35, kDefaultRBHandles, dsSizeL, Qt::SizeHorCursor},
      {110, 35, kDefaultRBHandles, dsSizeR, Qt::SizeHorCursor},
      {50, 30, kDefaultRBHandles, dsMove, Qt::SizeAllCursor},
      {200, 200, kDefaultRBHandles, dsNone, 0},
      {14, 35, kDefaultRBHandles, dsMove, Qt::SizeAllCursor},  // past the handle
      // Excluded or switched-off handles fall through to the move zone or nothing.
      {10, 10, kDefaultRBHandles | rhNotTLCorner, dsMove, Qt::SizeAllCursor},
      {9, 35, kDefaultRBHandles & ~rhSides, dsNone, 0},
      {50, 30, kDefaultRBHandles & ~rhCenter, dsNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " handles " << c.handles);
    const TRBDragState s = RubberbandDragState(r, c.x, c.y, 3, c.handles);
    EXPECT_EQ(s, c.want);
    EXPECT_EQ(RubberbandCursor(s), c.cursor);
  }
}

TEST(PreviewLayersRules, MarkerPointsFollowTheHandleOptions) {
  const TRect r{0, 0, 10, 20};
  auto pts = RubberbandMarkerPoints(r, rhFrame);  // corners even without the corner option
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(pts[1].X, 10);  // top-right second
  EXPECT_EQ(pts[1].Y, 0);
  // Three corners remain without the top-right one and three sides without the left, six points in
  // all. Corners come first, so the sides start at index 3.
  pts = RubberbandMarkerPoints(r, rhSides | rhNotTRCorner | rhNotLeftSide);
  ASSERT_EQ(pts.size(), 6u);
  EXPECT_EQ(pts[3].X, 5);  // then top middle
  EXPECT_EQ(pts[3].Y, 0);
  EXPECT_EQ(pts[4].X, 10);  // right middle (left excluded)
  EXPECT_EQ(pts[4].Y, 10);
}

TEST(PreviewLayersRules, TurnedLayerKeepsItsCentre) {
  // The centre (20, 10) stays put while the new size is the bitmap size times the scale: 20 * 2 =
  // 40 wide and 40 * 1 = 40 high, hence 0 to 40 across and -10 to 30 down.
  ExpectRect(TurnedLayerLocation({0, 0, 40, 20}, 20, 40, 2.0, 1.0), {-0.0, -10, 40, 30});
  ExpectRect(TurnedLayerLocation({10, 10, 20, 20}, 4, 6, 1.0, 1.0), {13, 12, 17, 18});
}

// ---- the collection -----------------------------------------------------------

TEST(PreviewLayers, MoveAboveAGivenLayer) {
  struct Case {
    int move, above;
    std::vector<int> want;  // tags bottom to top
  };
  // Both directions are covered because taking a layer out shifts those above it: moving 0 above 2
  // must end at index 2, not 3. A layer already in place, or moved above itself, changes nothing.
  const Case cases[] = {
      {3, 0, {0, 3, 1, 2}}, {0, 2, {1, 2, 0, 3}}, {0, 3, {1, 2, 3, 0}},
      {2, 1, {0, 1, 2, 3}}, {1, 1, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    TLayerCollection col;
    TBitmapLayer* l[4];
    // Each new layer is added on top, so the tags start as 0, 1, 2, 3 from the bottom.
    for (int i = 0; i < 4; ++i) (l[i] = col.Add<TBitmapLayer>())->Tag = i;
    l[c.move]->MoveAbove(l[c.above]);
    std::vector<int> got;
    for (int i = 0; i < col.Count(); ++i) got.push_back(col.Items(i)->Tag);
    EXPECT_EQ(got, c.want) << c.move << " above " << c.above;
  }
  TLayerCollection a, b;
  auto* x = a.Add<TBitmapLayer>();
  a.Add<TBitmapLayer>();
  x->MoveAbove(b.Add<TBitmapLayer>());  // another collection's layer: no change
  EXPECT_EQ(x->Index(), 0);
}

// ---- pointers between layers ---------------------------------------------------

struct Scene {
  TPicturesLayer* pic = nullptr;
  TRubberbandLayerEx* band = nullptr;
  TPositionedLayer* selection = nullptr;  // as the main window keeps it
  int listener = 0;
  TLayerCollection col;  // last: its layers go before the pointers above

  // The picture lies at the bottom with the band above it, following it. Its 10 x 10 bitmap is
  // stretched over 50 x 50, so one bitmap pixel covers 5 units of the location, which the hit
  // tests count on.
  Scene() {
    pic = col.Add<TPicturesLayer>();
    pic->Bitmap.SetSize(10, 10);
    pic->Bitmap.Clear(0xFF336699);
    pic->SetLocation({10, 10, 60, 60});
    band = col.Add<TRubberbandLayerEx>();
    band->SetChildLayer(pic);
    selection = pic;
    // The listener clears the selection and band pointers when their layer goes, but not pic,
    // which must not be used once that layer is deleted. It captures this, so a Scene has to stay
    // where it was built.
    listener = col.AddLayerRemovedListener([this](TCustomLayer* gone) {
      if (gone == selection) selection = nullptr;
      if (gone == band) band = nullptr;
    });
  }
};

TEST(PreviewLayers, FreeingTheSelectedLayerLetsGoEverywhere) {
  Scene s;
  TLayerMouseEvent e;
  e.X = 30;
  e.Y = 30;
  e.Button = e.Buttons = lmbLeft;
  ASSERT_EQ(s.col.MouseDown(e), s.band);  // a drag on the band
  // The layer is deleted directly, not through the collection, so the band's child, its drag and
  // the outside selection must all be released by the notice of removal.
  delete s.pic;
  EXPECT_EQ(s.band->ChildLayer(), nullptr);
  EXPECT_EQ(s.selection, nullptr);
  EXPECT_FALSE(s.band->Dragging());
  // The drag goes on with nothing below it, and a new click finds no freed layer.
  e.X = 40;
  s.col.MouseMove(e);
  e.Buttons = lmbNone;
  s.col.MouseUp(e);
  e.Buttons = lmbLeft;
  s.col.MouseDown(e);
  // With no child left to ask about its pixels, the band answers for its own area.
  EXPECT_TRUE(s.band->HitTest(30, 30));
}

TEST(PreviewLayers, FreeingTheBandOrClearingIsSound) {
  {
    Scene s;
    delete s.band;  // the band goes first: its listener goes with it
    EXPECT_EQ(s.band, nullptr);
    // The band used to watch this layer. A notice still addressed to the band would now reach
    // freed memory.
    delete s.pic;
    EXPECT_EQ(s.selection, nullptr);
  }
  {
    Scene s;
    s.band->SendToBack();  // the child above the band, freed after it by Clear
    s.col.Clear();
    // Clear reports the layers it frees through the same listener, so both pointers end up null.
    EXPECT_EQ(s.selection, nullptr);
    EXPECT_EQ(s.band, nullptr);
  }
}

TEST(PreviewLayers, BandRefusesAChildItCannotFollow) {
  Scene s;
  TLayerCollection other;
  auto* stranger = other.Add<TBitmapLayer>();
  // A child must be in the band's own collection and cannot be the band itself.
  EXPECT_THROW(s.band->SetChildLayer(stranger), std::invalid_argument);
  EXPECT_THROW(s.band->SetChildLayer(s.band), std::invalid_argument);
  // A refused call leaves the earlier child in place.
  EXPECT_EQ(s.band->ChildLayer(), s.pic);
}

// ---- mouse on the band -----------------------------------------------------------

TEST(PreviewLayers, CtrlResizeThroughTheCollectionAtPreviewScale) {
  Scene s;
  s.col.SetViewport({5, 5, 2.0});  // buffer = 5 + 2 x bitmap
  s.pic->SetLocation({0, 0, 100, 50});
  // Detaching and attaching again makes the band take up the location just given to the picture
  // before the press.
  s.band->SetChildLayer(nullptr);
  s.band->SetChildLayer(s.pic);
  std::vector<std::pair<TFloatRect, TFloatRect>> steps, done;
  // The new rectangle comes by non-const reference, so a handler may change it while the drag is
  // going on; here it is only recorded. OnResized gets it as const.
  s.band->OnResizing = [&](TRubberbandLayer&, const TFloatRect& o, TFloatRect& n) { steps.push_back({o, n}); };
  s.band->OnResized = [&](TRubberbandLayer&, const TFloatRect& o, const TFloatRect& n) { done.push_back({o, n}); };
  TLayerMouseEvent e;
  e.X = 205;  // the right handle: bitmap x 100
  // The middle of the right side: 5 + 2 * 25 = 55.
  e.Y = 55;
  e.Button = e.Buttons = lmbLeft;
  ASSERT_EQ(s.col.MouseDown(e), s.band);
  EXPECT_EQ(s.band->DragState(), dsSizeR);
  e.X += 20;  // +10 in bitmap pixels
  // Ctrl resizes about the centre, so 10 bitmap pixels to the right also push the left side out to
  // -10 and the width goes from 100 to 120.
  e.Ctrl = true;
  s.col.MouseMove(e);
  ExpectRect(s.pic->Location(), {-10, 0, 110, 50});
  EXPECT_EQ(s.band->Location(), s.pic->Location());
  e.Buttons = lmbNone;
  s.col.MouseUp(e);
  // One move gives one OnResizing, and the release adds none. The single OnResized reports the
  // whole drag, from the rectangle before the press to the last one.
  ASSERT_EQ(steps.size(), 1u);
  ExpectRect(steps[0].first, {0, 0, 100, 50});
  ASSERT_EQ(done.size(), 1u);
  ExpectRect(done[0].first, {0, 0, 100, 50});
  ExpectRect(done[0].second, {-10, 0, 110, 50});
  // The release must also give up the mouse capture, or later events would still go to the band.
  EXPECT_EQ(s.col.MouseListener(), nullptr);
}

TEST(PreviewLayers, DoubleClickOnTheBandStartsNoDrag) {
  Scene s;
  TLayerMouseEvent e;
  e.X = 30;
  e.Y = 30;
  e.Button = e.Buttons = lmbLeft;
  e.DoubleClick = true;
  s.col.MouseDown(e);
  EXPECT_FALSE(s.band->Dragging());
  e.X = 50;
  // The left button still counts as held here, so a drag wrongly begun by the double click would
  // shift the picture by 20.
  s.col.MouseMove(e);
  ExpectRect(s.pic->Location(), {10, 10, 60, 60});
}

TEST(PreviewLayers, LayerAboveTheSelectionTakesTheClickInTheBand) {
  Scene s;
  auto* above = s.col.Add<TPicturesLayer>();
  above->Bitmap.SetSize(4, 4);
  above->Bitmap.Clear(0xFF00FF00);
  above->SetLocation({40, 40, 80, 80});
  above->MoveAbove(s.pic);  // between the child and the band
  // The band is topmost and covers this point too, but inside it gives way to a layer lying
  // between it and its child.
  EXPECT_EQ(s.col.LayerAt(50, 50), above);
  EXPECT_EQ(s.col.LayerAt(20, 20), s.band);
  EXPECT_EQ(s.col.LayerAt(10, 10), s.band);  // a handle is the band's, whatever lies below
  // A transparent pixel of the child lets the click through.
  s.pic->Bitmap.Pixel(1, 1) = 0;
  // Point 17 falls on bitmap pixel (17 - 10) / 5 = 1 both ways, the one just cleared. The band
  // follows its child's transparency here, and the child itself is not hit either, so nothing is
  // found.
  EXPECT_EQ(s.col.LayerAt(17, 17), nullptr);
}

// ---- the layer kinds --------------------------------------------------------------------

struct MarkerDir {
  // A program folder holding only a red 3 x 3 marker picture. The object has to be made before the
  // layer that looks its marker up there.
  std::string root = std::string(VELVIX_TEST_TMP) + "/previewlayers/";
  MarkerDir() {
    std::filesystem::create_directories(root + "Resources/Images");
    TBitmap32 m(3, 3);
    m.Clear(0xFFFF0000);
    EXPECT_TRUE(SaveBitmap32ToFile(&m, root + "Resources/Images/Marker2.png"));
    SetProgramDirForTesting(root);
  }
  // The folder setting is global, so it must not go on pointing here once the test is over.
  ~MarkerDir() { SetProgramDirForTesting(""); }
};

TEST(PreviewLayers, SelectedBitmapLayerDrawsStippledFrameAndCornerMarkers) {
  MarkerDir dir;
  TLayerCollection col;
  auto* l = col.Add<TQsBitmapLayer>();
  // Checked first because the pixel tests below rest on a 3 x 3 marker: centred on 10 it covers 9
  // to 11, so the frame shows from 12 on.
  ASSERT_EQ(l->Marker().Width(), 3);
  l->Bitmap.SetSize(20, 20);
  l->Bitmap.Clear(0xFF808080);
  l->SetLocation({10, 10, 30, 30});
  TBitmap32 buf(40, 40);
  col.PaintTo(buf);
  // Before the selection the top row holds the picture's own grey, which shows that the frame
  // comes from the selected state alone.
  EXPECT_EQ(buf.Pixel(15, 10), 0xFF808080u);
  l->SetSelected(true);
  EXPECT_EQ(l->Cursor, int(Qt::SizeAllCursor));
  // The buffer is emptied so that nothing of the unselected painting can pass for the new one.
  buf.Clear(0);
  col.PaintTo(buf);
  // The top row from the corner: white, white, black, black, white, ...
  // (the first two under the marker)
  EXPECT_EQ(buf.Pixel(12, 10), 0xFF000000u);
  EXPECT_EQ(buf.Pixel(13, 10), 0xFF000000u);
  EXPECT_EQ(buf.Pixel(14, 10), 0xFFFFFFFFu);
  EXPECT_EQ(buf.Pixel(15, 10), 0xFFFFFFFFu);
  EXPECT_EQ(buf.Pixel(16, 10), 0xFF000000u);
  // The marker sits centred on each corner (rounded outer corners 30, 30).
  for (auto [x, y] : {std::pair{10, 10}, {10, 30}, {30, 10}, {30, 30}}) EXPECT_EQ(buf.Pixel(x, y), 0xFFFF0000u);
  l->SetSelected(false);
  EXPECT_EQ(l->Cursor, 0);
}

TEST(PreviewLayers, BandWithMarkerPaintsMarkersOnCornersAndSides) {
  TLayerCollection col;
  auto* band = col.Add<TRubberbandLayerEx>();
  band->SetLocation({10, 10, 30, 50});
  TBitmap32 m(3, 3);
  m.Clear(0xFF0000FF);
  band->SetMarkerBitmap(m);
  TBitmap32 buf(60, 60);
  col.PaintTo(buf);
  // The four corners, then the middles of the sides: x = (10 + 30) / 2 = 20 and y = (10 + 50) / 2
  // = 30.
  for (auto [x, y] : {std::pair{10, 10}, {30, 10}, {10, 50}, {30, 50}, {20, 10}, {10, 30}, {30, 30}, {20, 50}})
    EXPECT_EQ(buf.Pixel(x, y), 0xFF0000FFu) << x << "," << y;
  // The band paints nothing over its inside, so the picture below stays visible.
  EXPECT_EQ(buf.Pixel(20, 30), 0u);
}

TEST(PreviewLayers, TurnedBitmapTakesTurnedBoundsAboutTheSameCentre) {
  TLayerCollection col;
  auto* l = col.Add<TQsBitmapLayer>();
  l->Bitmap.SetSize(40, 20);
  l->Bitmap.Clear(0xFFFFFFFF);
  l->SetLocation({0, 0, 40, 20});
  l->SetAngle(90);
  // The horizontal scale widens the location but not the bitmap: the turned bitmap is 20 x 40, and
  // 20 * 2 gives a location 40 wide. Its height of 40 about the old centre y = 10 gives -10 to 30.
  l->Sx = 2;
  l->RepaintBitmap();
  EXPECT_EQ(l->Bitmap.Width(), 20);
  EXPECT_EQ(l->Bitmap.Height(), 40);
  ExpectRect(l->Location(), {0, -10, 40, 30});
  EXPECT_EQ(l->Bitmap.Pixel(10, 20), 0xFFFFFFFFu);
}

TEST(PreviewLayers, TextLayerRendersAndFollowsItsProperties) {
  TLayerCollection col;
  auto* t = col.Add<TTextLayer>();
  EXPECT_EQ(t->Text.FontHeight(), 72);
  EXPECT_EQ(t->PageTextAlign, TTextAlign::taNone);
  // A location without size is enough, since RepaintText keeps the top-left corner and takes width
  // and height from the bitmap it renders.
  t->SetLocation({5, 7, 5, 7});
  t->RepaintText();  // empty: one blank line
  EXPECT_GE(t->Bitmap.Width(), 1);
  EXPECT_GE(t->Bitmap.Height(), 1);
  ExpectRect(t->Location(), {5, 7, 5.0 + t->Bitmap.Width(), 7.0 + t->Bitmap.Height()});

  t->OriginalText = "Abcdef";
  t->RepaintText();
  const int w0 = t->Bitmap.Width(), h0 = t->Bitmap.Height();
  // The text must be clearly wider than high, otherwise the swap of width and height after the
  // turn would prove nothing.
  ASSERT_GT(w0, h0);
  const TBitmap32 white = t->Bitmap;
  t->Text.SetFillSolid(0xFFFF0000);
  t->RepaintText();
  EXPECT_NE(t->Bitmap.PixelCount(), 0u);
  // The comparison walks both bitmaps by the first one's pixel count, so it relies on a new fill
  // colour leaving the size unchanged.
  EXPECT_FALSE(std::equal(white.Bits(), white.Bits() + white.PixelCount(), t->Bitmap.Bits()));
  t->Text.SetCoreAngle(90);
  t->RepaintText();
  // One pixel of slack allows for rounding the turned size.
  EXPECT_NEAR(t->Bitmap.Width(), h0, 1);
  EXPECT_NEAR(t->Bitmap.Height(), w0, 1);

  // Resized to twice the height: the font doubles.
  t->AdaptiveText({0, 0, 10, 2.0 * t->Bitmap.Height()});
  // The font follows the height alone: 72 * 2 = 144, although the rectangle passed in was only 10
  // wide.
  EXPECT_EQ(t->Text.FontHeight(), 144);
  t->RepaintText();

  auto* copy = col.Add<TTextLayer>();
  t->Bitmap.MasterAlpha = 100;
  copy->CopyFrom(*t, false);
  EXPECT_EQ(copy->OriginalText, "Abcdef");
  EXPECT_EQ(copy->Text.CoreAngle(), 90);
  EXPECT_EQ(copy->Bitmap.MasterAlpha, 100u);
  // The copy has its picture at once, without a RepaintText of its own.
  EXPECT_EQ(copy->Bitmap.Width(), t->Bitmap.Width());

  // The whole location hits, but not when hidden.
  t->Bitmap.Clear(0);
  // The location is read before hiding, so both checks use the same point and only visibility
  // differs.
  const TFloatRect r = t->Location();
  EXPECT_TRUE(t->HitTest(r.Left + 1, r.Top + 1));  // a transparent pixel too
  t->SetVisible(false);
  EXPECT_FALSE(t->HitTest(r.Left + 1, r.Top + 1));
}

TEST(PreviewLayers, ClipartRebuildRefusesUnreadablePictureAndGreysKeepingAlpha) {
  TLayerCollection col;
  auto* p = col.Add<TPicturesLayer>();
  EXPECT_EQ(p->Fixa, 4);
  p->Bitmap.SetSize(2, 1);
  // A half-transparent pixel, so that a grey conversion which resets alpha would be noticed.
  p->Bitmap.Pixel(0, 0) = 0x80FF0000;
  p->Bitmap.Pixel(1, 0) = 0xFF00FF00;
  p->Image = std::string(VELVIX_TEST_TMP) + "/previewlayers-missing.png";
  const TStatus missing = p->RebuildBitmap();
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.Reason(), kLoadErrFileNotFound);
  // A failed load must leave the picture already shown untouched.
  EXPECT_EQ(p->Bitmap.Pixel(0, 0), 0x80FF0000u);

  std::filesystem::create_directories(VELVIX_TEST_TMP);
  p->Image = std::string(VELVIX_TEST_TMP) + "/previewlayers-clip.png";
  // The layer's own bitmap becomes the file it is rebuilt from. PNG is lossless, so alpha 0x80
  // survives the round trip.
  ASSERT_TRUE(SaveBitmap32ToFile(&p->Bitmap, p->Image));
  p->IsGrayscale = true;
  const TStatus rebuilt = p->RebuildBitmap();
  ASSERT_TRUE(rebuilt) << rebuilt.Reason();
  const TColor32 c = p->Bitmap.Pixel(0, 0);
  EXPECT_EQ(c >> 24, 0x80u);
  // Equal channels are all that is asked for; the exact grey depends on the conversion's weights
  // and is left open.
  EXPECT_EQ((c >> 16) & 0xFF, c & 0xFF);
  EXPECT_EQ((c >> 8) & 0xFF, c & 0xFF);
}

// ---- on the preview control -----------------------------------------------------------

TEST(PreviewLayersView, ClickAfterFreeingTheSelectedLayer) {
  // Qt needs its application object before the first widget is created.
  testsupport::OwnedTestApp(false);
  TImage32View view;
  view.resize(200, 150);
  view.show();
  TBitmap32 photo(100, 80);
  photo.Clear(0xFF202020);
  view.SetBitmap(photo);
  auto* clip = view.Layers().Add<TPicturesLayer>();
  clip->Bitmap.SetSize(8, 8);
  clip->Bitmap.Clear(0xFFFFFFFF);
  clip->SetLocation({20, 20, 60, 60});
  auto* band = view.Layers().Add<TRubberbandLayerEx>();
  band->SetChildLayer(clip);
  view.ComposeBuffer();
  // The middle of the clip, mapped to control coordinates because the view may scale and shift the
  // photo.
  const QPoint inside = view.BitmapToControl(QPointF(40, 40)).toPoint();
  QTest::mousePress(&view, Qt::LeftButton, {}, inside);
  delete clip;  // freed mid-drag, as a delete key would
  QTest::mouseMove(&view, inside + QPoint(5, 5));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, inside + QPoint(5, 5));
  QTest::mouseClick(&view, Qt::LeftButton, {}, inside);
  EXPECT_EQ(band->ChildLayer(), nullptr);
  // Painting walks the layers as well, so it too must cope with a band that has lost its child.
  view.ComposeBuffer();
}

// A photo with a text layer, a clipart layer and the selection band with
// markers, as the main window shows them.  VELVIX_LOOK_DIR, when set, gets
// the composed preview as a picture and keeps the window up for a look.
TEST(PreviewLayersView, ShowsTextClipartAndSelection) {
  testsupport::OwnedTestApp(false);
  TImage32View view;
  view.resize(640, 420);
  view.SetScaleMode(TScaleMode::smOptimal);
  TBitmap32 photo(800, 500);
  for (int y = 0; y < photo.Height(); ++y)
    for (int x = 0; x < photo.Width(); ++x)
      photo.Pixel(x, y) = 0xFF000000u | uint32_t(40 + x * 120 / 800) << 16 | uint32_t(70 + y * 100 / 500) << 8 | 150u;
  view.SetBitmap(photo);
  auto* text = view.Layers().Add<TTextLayer>();
  text->OriginalText = "Привет,\nлето!";
  text->Text.SetContureEnable(true);
  text->Text.SetContureColor(0xFF202040);
  text->SetLocation({60, 40, 60, 40});
  text->RepaintText();
  auto* clip = view.Layers().Add<TPicturesLayer>();
  clip->Bitmap.SetSize(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // An opaque disc of radius 30 about the middle; the corners of the bitmap stay transparent.
      const int dx = x - 32, dy = y - 32;
      clip->Bitmap.Pixel(x, y) = dx * dx + dy * dy < 30 * 30 ? 0xFFF0C020u : 0u;
    }
  clip->SetLocation({480, 220, 680, 420});
  auto* band = view.Layers().Add<TRubberbandLayerEx>();
  band->SetChildLayer(clip);
  TBitmap32 marker(9, 9);
  marker.Clear(0xFF000000);
  // A white inside with a black edge, so the marker's middle pixel, checked at the corner below,
  // is white.
  marker.FillRect({1, 1, 8, 8}, 0xFFFFFFFF);
  band->SetMarkerBitmap(marker);
  view.show();
  const TBitmap32& buf = view.ComposeBuffer();
  const QPointF tl = view.BitmapToControl(QPointF(480, 220));
  // The mapped corner is rounded because the small marker is centred on a whole pixel. For the
  // middle of the disc, cutting off the fraction is close enough.
  EXPECT_EQ(buf.Pixel(int(std::lround(tl.x())), int(std::lround(tl.y()))), 0xFFFFFFFFu);  // marker on the corner
  const QPointF mid = view.BitmapToControl(QPointF(580, 320));
  EXPECT_EQ(buf.Pixel(int(mid.x()), int(mid.y())), 0xFFF0C020u);
  if (const char* dir = std::getenv("VELVIX_LOOK_DIR")) {
    view.BufferImage().save(QString::fromUtf8(dir) + "/previewlayers.png");
    // qWait keeps handling events, so the window goes on repainting while it is up.
    QTest::qWait(3000);
  }
}

}  // namespace
}  // namespace vx
