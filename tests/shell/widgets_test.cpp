// The shared widgets: the thumbnail grid, the preview view with its layer
// collection, the coalescing timer, the application's exception handler and
// the style sheet.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

#include "shell/Application.h"
#include "shell/PreviewView.h"
#include "shell/PreviewViewLayers.h"
#include "shell/Style.h"
#include "shell/ThumbnailGrid.h"
#include "shell/Timers.h"

#include "support/TestApp.h"

namespace vx {
namespace {

// Drives the shell widgets as a user or the program would: mouse and key events go in, and
// signals, selection, geometry and grabbed pixels are checked. The two fixtures each own one
// widget and inherit AppFirst, so the application object exists before that widget is built. Layer
// hits, layer ownership and the stippled frame are tested without a widget, on bare collections
// and bitmaps, while the timer and exception tests rely on the application to deliver their
// events. Expected positions follow from the sizes set in SetUp(), so a change there moves the
// numbers in the tests.
TVelvixApplication& App() { return testsupport::OwnedTestApp(false); }

// Constructed before any widget member of a fixture.
struct AppFirst {
  // Base classes are built before members, so a fixture that inherits this gets the application
  // ahead of its grid or view. SetUp() would be too late: the widget member exists by then, and Qt
  // needs a QApplication before any QWidget.
  AppFirst() { App(); }
};

// QImage leaves its pixels uninitialised, so the fill has to come before any use.
QImage Solid(QColor c, int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

// --- thumbnail grid ---------------------------------------------------------------------------

class Grid : public ::testing::Test, private AppFirst {
 protected:
  void SetUp() override {
    App();
    grid.resize(500, 400);
    grid.show();  // lays out the viewport
    // The spacing of four and the border of four are the numbers behind the column count and the
    // gap probes in the tests.
    grid.SetSpacing(4, 4);
    grid.SetHorizontalBorder(4);
  }
  // Caption and path carry i, so a test can tell which item sits at an index after others were
  // inserted or deleted.
  void Fill(int n) {
    grid.BeginUpdate();
    for (int i = 0; i < n; ++i) {
      TThumbnailItem it;
      it.Image = Solid(QColor(0, 128, 255), 141, 92);
      it.Caption = QStringLiteral("Пресет %1").arg(i);
      it.FileName = QStringLiteral("/p/%1.eff").arg(i);
      grid.AddItem(it);
    }
    grid.EndUpdate();
  }
  void Click(int index) {
    const QPoint c = grid.CellRect(index).center();
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, c);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, c);
  }
  TThumbnailGrid grid;
};

// Plays two mappings against each other: CellRect() gives the rectangle of an index and IndexAt()
// must lead back from its corners. bottomRight() of a QRect is the last pixel inside, so a cell
// that ends one pixel early fails here.
TEST_F(Grid, CellsTileTheViewportAndIndexAtInvertsCellRect) {
  Fill(300);
  // 500 - 2 * 4 + 4 = 496 pixels for columns of 147 + 4.
  EXPECT_EQ(grid.ColumnCount(), 3);
  // Index 5 ends the second row of three, so the check on last demands at least two rows in range.
  // Starting at -1 makes it fail if VisibleRange() sets nothing.
  int first = 0, last = -1;
  grid.VisibleRange(first, last);
  EXPECT_EQ(first, 0);
  EXPECT_GE(last, 5);
  for (int i = first; i <= last; ++i) {
    const QRect r = grid.CellRect(i);
    EXPECT_EQ(grid.IndexAt(r.topLeft()), i);
    EXPECT_EQ(grid.IndexAt(r.bottomRight()), i);
    // Only neighbours in one row are compared. Index 2 is skipped because (2 + 1) % 3 is 0: item 3
    // starts the next row.
    if (i + 1 <= last && (i + 1) % 3 != 0) {
      EXPECT_LT(r.right(), grid.CellRect(i + 1).left());
    }
  }
  // Gaps between cells and the room right of the last column hit nothing.
  const QRect r0 = grid.CellRect(0);
  // QRect::right() is the last column inside the cell, so the gap of four runs from right() + 1 to
  // right() + 4 and the probe at + 2 falls into it. The same goes for bottom().
  EXPECT_EQ(grid.IndexAt(QPoint(r0.right() + 2, r0.center().y())), -1);
  EXPECT_EQ(grid.IndexAt(QPoint(r0.center().x(), r0.bottom() + 2)), -1);
  EXPECT_EQ(grid.IndexAt(QPoint(-5, 5)), -1);

  // With two columns, item 7 moves to row 3, column 1, and the centre of its new cell must still
  // map back to it.
  grid.SetGridWidth(2);
  EXPECT_EQ(grid.ColumnCount(), 2);
  EXPECT_EQ(grid.IndexAt(grid.CellRect(7).center()), 7);
}

// A grab renders the widget at once, so LastPaintedCells() can be read straight after it. The
// bound allows five rows of three, far below 600 items: the cost of painting has to follow the
// viewport, not the list.
TEST_F(Grid, PaintsOnlyTheVisibleCellsOfHundredsOfItems) {
  Fill(600);
  const QImage shot = grid.grab().toImage();
  EXPECT_GT(grid.LastPaintedCells(), 0);
  EXPECT_LE(grid.LastPaintedCells(), 3 * 5);
  // A thumbnail pixel and the dark ground between cells.
  const QPoint inThumb = grid.ThumbnailRect(0).center();
  EXPECT_EQ(shot.pixelColor(inThumb), QColor(0, 128, 255));
  const QRect c0 = grid.CellRect(0);
  EXPECT_EQ(shot.pixelColor(c0.right() + 2, c0.center().y()), QColor(0x1E, 0x1E, 0x1E));

  // The drag overlay's picture of a cell.
  const QImage cell = grid.GrabCell(0).toImage();
  ASSERT_EQ(cell.size(), grid.CellSize());
  // Both rectangles are in viewport coordinates, but the grabbed picture starts at its own origin.
  // Subtracting the cell's corner moves the probe into the picture.
  EXPECT_EQ(cell.pixelColor(grid.ThumbnailRect(0).center() - grid.CellRect(0).topLeft()), QColor(0, 128, 255));
  // The last of 600 items has index 599, so 600 is the first invalid one and gives a null picture.
  EXPECT_TRUE(grid.GrabCell(600).isNull());

  // CellRect() follows the scroll position, so once the last item is scrolled to, its rectangle
  // must lie within the viewport's height. The grab after it repeats the painting bound at the end
  // of the list.
  grid.ScrollToItem(599);
  const QRect last = grid.CellRect(599);
  EXPECT_GE(last.top(), 0);
  EXPECT_LE(last.bottom(), grid.viewport()->height());
  grid.grab();
  EXPECT_LE(grid.LastPaintedCells(), 3 * 5);
}

TEST_F(Grid, SelectionFrameIsDrawnInTheSelectionColour) {
  Fill(4);
  grid.SetSelectedIndex(1);
  const QImage shot = grid.grab().toImage();
  const QRect t = grid.ThumbnailRect(1);
  // The frame lies outside the thumbnail, hence the probe one pixel left of its edge. Item 0 is in
  // the same row, so the next check can reuse this y to show that an unselected item has no frame.
  EXPECT_EQ(shot.pixelColor(t.left() - 1, t.center().y()), QColor(191, 65, 27));
  EXPECT_NE(shot.pixelColor(grid.ThumbnailRect(0).left() - 1, t.center().y()), QColor(191, 65, 27));
}

// Selection from code has to stay silent, or a slot that sets the selection itself would be called
// again. The user's path signals once, on release, and only if press and release hit the same
// item.
TEST_F(Grid, UserSelectionSignalsButCodeSelectionDoesNot) {
  Fill(10);
  QSignalSpy selected(&grid, &TThumbnailGrid::itemSelected);
  QSignalSpy clicked(&grid, &TThumbnailGrid::itemClicked);
  grid.SetSelectedIndex(2);
  EXPECT_EQ(grid.SelectedIndex(), 2);
  EXPECT_EQ(selected.count(), 0);

  // A press selects nothing; the release does.
  const QPoint c4 = grid.CellRect(4).center();
  QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, c4);
  EXPECT_EQ(grid.SelectedIndex(), 2);
  QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, c4);
  EXPECT_EQ(grid.SelectedIndex(), 4);
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected.at(0).at(0).toInt(), 4);
  EXPECT_EQ(clicked.count(), 1);

  // Pressed on one item, released on another: nothing.
  QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(5).center());
  QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(6).center());
  EXPECT_EQ(grid.SelectedIndex(), 4);
  EXPECT_EQ(selected.count(), 1);
  // The right button does not select.
  QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, grid.CellRect(7).center());
  EXPECT_EQ(grid.SelectedIndex(), 4);

  QSignalSpy dbl(&grid, &TThumbnailGrid::itemDoubleClicked);
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(3).center());
  ASSERT_EQ(dbl.count(), 1);
  EXPECT_EQ(dbl.at(0).at(0).toInt(), 3);
}

// Each step starts from the result of the one before. Nothing is selected at first, so Right gives
// 0. Down adds a row of three, 1 to 4 to 7, and stays at 7 because 10 does not exist. Page Up
// keeps the column: 7 is in column 1 and lands on 1.
TEST_F(Grid, KeysMoveTheSelectionWithinTheItems) {
  Fill(8);  // three columns: rows 0-2, 3-5, 6-7
  QSignalSpy selected(&grid, &TThumbnailGrid::itemSelected);
  struct Step {
    Qt::Key key;
    int expected;
  };
  const Step steps[] = {{Qt::Key_Right, 0}, {Qt::Key_Right, 1}, {Qt::Key_Down, 4}, {Qt::Key_Down, 7},
                        {Qt::Key_Down, 7},  {Qt::Key_Right, 7}, {Qt::Key_Up, 4},   {Qt::Key_Home, 0},
                        {Qt::Key_Left, 0},  {Qt::Key_End, 7},   {Qt::Key_PageUp, 1}};
  for (const Step& s : steps) {
    QTest::keyClick(&grid, s.key);
    EXPECT_EQ(grid.SelectedIndex(), s.expected) << s.key;
  }
  // Eight of the eleven keys change the index and three run into an edge. The lower bound leaves
  // open whether a key without effect signals.
  EXPECT_GE(selected.count(), 7);
}

// The selection follows the item, not the number: deleting index 1 moves it from 3 to 2, inserting
// at 0 moves it back to 3, and deleting 3 itself leaves -1. The stored path proves that it is
// still the same item.
TEST_F(Grid, DeletingAndInsertingKeepTheSelectionOnItsItem) {
  Fill(6);
  grid.SetSelectedIndex(3);
  grid.DeleteItem(1);
  EXPECT_EQ(grid.SelectedIndex(), 2);
  EXPECT_EQ(grid.Item(2).FileName, QStringLiteral("/p/3.eff"));
  grid.InsertItem(0, TThumbnailItem{});
  EXPECT_EQ(grid.SelectedIndex(), 3);
  grid.DeleteItem(3);
  EXPECT_EQ(grid.SelectedIndex(), -1);
  grid.DeleteItem(99);  // ignored
  grid.SetState(99, 2);
  grid.SetImage(-1, QImage());
  // The calls with indexes outside the list must leave the count alone: six items, less one, plus
  // one, less one make five.
  EXPECT_EQ(grid.Count(), 5);
  grid.SetAllStates(1);
  for (int i = 0; i < grid.Count(); ++i) EXPECT_EQ(grid.State(i), 1);
  grid.Clear();
  EXPECT_EQ(grid.Count(), 0);
  EXPECT_EQ(grid.SelectedIndex(), -1);
  grid.grab();  // empty grid paints
}

// A painter set by the owner replaces the default drawing but not the choice of cells, so it must
// be called for fewer than the 30 items, with the selected flag set for the selected one.
TEST_F(Grid, OwnerPainterDrawsTheCellsInsteadOfTheDefault) {
  Fill(30);
  std::vector<int> drawn;
  grid.SetCellPainter([&](QPainter& p, int index, const QRect& cell, bool selected) {
    drawn.push_back(index);
    p.fillRect(cell, selected ? Qt::yellow : Qt::magenta);
  });
  grid.SetSelectedIndex(0);
  const QImage shot = grid.grab().toImage();
  EXPECT_EQ(shot.pixelColor(grid.CellRect(0).center()), QColor(Qt::yellow));
  EXPECT_EQ(shot.pixelColor(grid.CellRect(1).center()), QColor(Qt::magenta));
  EXPECT_FALSE(drawn.empty());
  EXPECT_LT(drawn.size(), 30u);
}

// Each position has its own colour, so swapped axes or channels show up. The low alpha also
// exposes a detour through premultiplied pixels: blue 7 at alpha 100 would be stored as about 3
// and come back as 7.65 before rounding.
TEST(GridImages, Bitmap32ConvertsPixelForPixel) {
  TBitmap32 b(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.Pixel(x, y) = Color32(uint8_t(10 * x), uint8_t(20 * y), 7, uint8_t(100 + x));
  const QImage q = Bitmap32ToQImage(b);
  ASSERT_EQ(q.size(), QSize(3, 2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(q.pixel(x, y), b.Pixel(x, y));
  EXPECT_TRUE(Bitmap32ToQImage(TBitmap32()).isNull());
  const TBitmap32 back = QImageToBitmap32(q);
  ASSERT_TRUE(back.SameSize(b));
  EXPECT_EQ(std::memcmp(back.Bits(), b.Bits(), b.PixelCount() * 4), 0);
  // The view shares the bitmap's pixels.
  EXPECT_EQ(QImageView(b).constBits(), reinterpret_cast<const uchar*>(b.Bits()));
}

// --- preview view and layers ------------------------------------------------------------------------

// A layer that records what happens to it.
class ProbeLayer : public TPositionedLayer {
 public:
  // Passing the collection to the base constructor enters the layer there. The counter is
  // optional, but when given it must outlive the layer, because the destructor writes to it.
  ProbeLayer(TLayerCollection& c, int* destroyed = nullptr) : TPositionedLayer(c), destroyed_(destroyed) {}
  ~ProbeLayer() override {
    if (destroyed_) ++*destroyed_;
  }
  void MouseDown(const TLayerMouseEvent& e) override { downs.push_back(e); }
  void MouseMove(const TLayerMouseEvent& e) override { moves.push_back(e); }
  void MouseUp(const TLayerMouseEvent& e) override { ups.push_back(e); }
  void Paint(TBitmap32& buffer) override {
    ++paints;
    // The location is in floating point and the casts drop the fraction, so a left edge of 10.9
    // fills from pixel 10.
    const TFloatRect r = GetAdjustedLocation();
    buffer.FillRect(TRect{int(r.Left), int(r.Top), int(r.Right), int(r.Bottom)}, Fill);
  }
  std::vector<TLayerMouseEvent> downs, moves, ups;
  int paints = 0;
  TColor32 Fill = 0xFF00FF00u;

 private:
  int* destroyed_;
};

// Red encodes x and green encodes y. Both factors are odd, so even after wrapping at 256 no two
// coordinates below 256 share a value, and a shifted or mirrored copy cannot match.
TBitmap32 Pattern(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel(x, y) = Color32(uint8_t(x * 5), uint8_t(y * 7), 99);
  return b;
}

class Preview : public ::testing::Test, private AppFirst {
 protected:
  void SetUp() override {
    App();
    view.resize(100, 80);
    view.show();
  }
  TImage32View view;
};

TEST_F(Preview, BitmapIsShownCentredOneToOneOnTheGround) {
  view.SetBitmap(Pattern(40, 30));
  // Centring in the 100 x 80 control gives (100 - 40) / 2 = 30 and (80 - 30) / 2 = 25.
  EXPECT_EQ(view.BitmapRect(), QRect(30, 25, 40, 30));
  const TBitmap32& buf = view.ComposeBuffer();
  ASSERT_EQ(buf.Width(), 100);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(buf.Pixel(30 + x, 25 + y), view.Bitmap().Pixel(x, y)) << x << "," << y;
  // Both probes lie just outside the picture: column 29 is left of its first column, and row 55 is
  // the first below it, as 25 + 30 = 55.
  EXPECT_EQ(buf.Pixel(29, 25), Color32(0x1E, 0x1E, 0x1E));
  EXPECT_EQ(buf.Pixel(30, 55), Color32(0x1E, 0x1E, 0x1E));
  // The widget shows the same pixels.
  const QImage shot = view.grab().toImage();
  // Pattern pixel (7, 3) has red 7 * 5 = 35 and green 3 * 7 = 21.
  EXPECT_EQ(shot.pixelColor(30 + 7, 25 + 3), QColor(35, 21, 99));
  EXPECT_EQ(view.ControlToBitmap(QPointF(31, 27)), QPointF(1, 2));
  EXPECT_EQ(view.BitmapToControl(QPointF(1, 2)), QPointF(31, 27));
}

TEST_F(Preview, ScaleModesFitTheBitmap) {
  view.SetBitmap(Pattern(200, 100));
  EXPECT_EQ(view.BitmapRect(), QRect(-50, -10, 200, 100));  // 1:1, centred, cut by the control
  view.SetScaleMode(TScaleMode::smOptimal);
  // The smaller ratio decides: 100 / 200 = 0.5 against 80 / 100 = 0.8. The picture becomes 100 x
  // 50 and starts at row (80 - 50) / 2 = 15.
  EXPECT_EQ(view.BitmapRect(), QRect(0, 15, 100, 50));
  EXPECT_DOUBLE_EQ(view.Viewport().Scale, 0.5);
  view.SetBitmap(Pattern(20, 10));
  EXPECT_EQ(view.BitmapRect(), QRect(40, 35, 20, 10));  // never enlarged
  view.SetScaleMode(TScaleMode::smStretch);
  // Stretching may enlarge but keeps the proportions: the smaller of 100 / 20 = 5 and 80 / 10 = 8
  // gives 100 x 50, not the full control.
  EXPECT_EQ(view.BitmapRect(), QRect(0, 15, 100, 50));
  view.SetScaleMode(TScaleMode::smScale);
  view.SetScale(2.0);
  EXPECT_EQ(view.BitmapRect(), QRect(30, 30, 40, 20));
  view.ComposeBuffer();  // stretched draw works
  view.SetBitmap(TBitmap32());
  EXPECT_TRUE(view.BitmapRect().isNull());
  view.grab();  // an empty view paints its ground
}

TEST_F(Preview, BitmapLayerPaintsAtItsLocationAndScalesWithTheView) {
  view.SetBitmap(Pattern(40, 30));
  auto* layer = view.Layers().Add<TBitmapLayer>();
  layer->Bitmap.SetSize(10, 10);
  layer->Bitmap.Clear(0xFFFF0000u);
  layer->SetLocation({10, 10, 20, 20});
  const TBitmap32& buf = view.ComposeBuffer();
  EXPECT_EQ(buf.Pixel(30 + 10, 25 + 10), 0xFFFF0000u);
  EXPECT_EQ(buf.Pixel(30 + 19, 25 + 19), 0xFFFF0000u);
  // Right and bottom edges are excluded: a location from 10 to 20 covers pixels 10 to 19, so the
  // photo shows again at 20.
  EXPECT_EQ(buf.Pixel(30 + 20, 25 + 20), view.Bitmap().Pixel(20, 20));
  // Half-transparent pixels blend over the photo.
  layer->Bitmap.Clear(SetAlpha(0xFFFF0000u, 0));
  // With alpha 0 the layer adds nothing, so the photo's pixel must come through unchanged.
  EXPECT_EQ(view.ComposeBuffer().Pixel(30 + 12, 25 + 12), view.Bitmap().Pixel(12, 12));
  // Hidden first and then filled with opaque blue, the layer must not show. The blue stays in its
  // bitmap and is what the later probes look for.
  layer->SetVisible(false);
  layer->Bitmap.Clear(0xFF0000FFu);
  EXPECT_EQ(view.ComposeBuffer().Pixel(30 + 12, 25 + 12), view.Bitmap().Pixel(12, 12));
  layer->SetVisible(true);

  // Reduced view: the layer follows at half size.
  view.SetBitmap(Pattern(200, 100));
  view.SetScaleMode(TScaleMode::smOptimal);
  layer->SetLocation({100, 50, 120, 70});
  const TRect r = layer->BufferRect();
  // Scale 0.5 and origin (0, 15) turn columns 100 and 120 into 50 and 60, and rows 50 and 70 into
  // 25 + 15 = 40 and 35 + 15 = 50.
  EXPECT_EQ(r, (TRect{50, 40, 60, 50}));
  EXPECT_EQ(view.ComposeBuffer().Pixel(55, 45), 0xFF0000FFu);
  // A layer with its location in control pixels stays put.
  layer->SetScaled(false);
  layer->SetLocation({0, 0, 5, 5});
  // The photo starts at row 15, so blue at row 2 shows that the location was taken in control
  // pixels and that a layer may paint on the ground.
  EXPECT_EQ(view.ComposeBuffer().Pixel(2, 2), 0xFF0000FFu);
}

TEST_F(Preview, CroppedLayerStaysInsideTheBitmap) {
  view.SetBitmap(Pattern(40, 30));
  auto* layer = view.Layers().Add<TBitmapLayer>();
  layer->Bitmap.SetSize(4, 4);
  layer->Bitmap.Clear(0xFFFFFFFFu);
  // From the photo's origin (30, 25) this covers control columns 20 to 39 and rows 15 to 34. Point
  // (25, 20) is therefore in the layer but off the photo, while (31, 26) is in both.
  layer->SetLocation({-10, -10, 10, 10});
  EXPECT_EQ(view.ComposeBuffer().Pixel(25, 20), 0xFFFFFFFFu);
  layer->Cropped = true;
  EXPECT_EQ(view.ComposeBuffer().Pixel(25, 20), Color32(0x1E, 0x1E, 0x1E));
  EXPECT_EQ(view.ComposeBuffer().Pixel(31, 26), 0xFFFFFFFFu);
}

TEST_F(Preview, MouseGoesToTheTopmostHitLayerAndStaysWithItWhileHeld) {
  view.SetBitmap(Pattern(40, 30));
  auto* bottom = view.Layers().Add<ProbeLayer>();
  auto* top = view.Layers().Add<ProbeLayer>();
  bottom->SetLocation({0, 0, 20, 20});
  top->SetLocation({10, 10, 30, 30});
  QSignalSpy pressed(&view, &TImage32View::mousePressed);

  // Bitmap point (15, 15) lies in both locations and maps to control point (45, 40). The layer
  // added last is on top, so it alone gets the press.
  const QPoint overlap = view.BitmapToControl(QPointF(15, 15)).toPoint();
  QTest::mousePress(&view, Qt::LeftButton, {}, overlap);
  ASSERT_EQ(pressed.count(), 1);
  EXPECT_EQ(pressed.at(0).at(1).value<TCustomLayer*>(), top);
  EXPECT_EQ(top->downs.size(), 1u);
  EXPECT_TRUE(bottom->downs.empty());
  EXPECT_EQ(top->downs[0].Button, lmbLeft);
  // Moving outside the layer while held still reaches it.
  QTest::mouseMove(&view, QPoint(1, 1));
  EXPECT_FALSE(top->moves.empty());
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(top->ups.size(), 1u);
  // The release has to end the capture, or the next click would go to the old layer whatever lies
  // under the mouse.
  EXPECT_EQ(view.Layers().MouseListener(), nullptr);

  // Order decides: the bottom layer brought to the front takes the click.
  bottom->BringToFront();
  QTest::mouseClick(&view, Qt::LeftButton, {}, overlap);
  EXPECT_EQ(bottom->downs.size(), 1u);
  // Invisible layers and layers without mouse events are skipped.
  bottom->SetVisible(false);
  top->SetMouseEvents(false);
  EXPECT_EQ(view.Layers().LayerAt(overlap.x(), overlap.y()), nullptr);
  QTest::mouseDClick(&view, Qt::LeftButton, {}, overlap);
}

TEST(Layers, AlphaHitLetsClicksThroughTransparentPixels) {
  TLayerCollection c;
  auto* lower = c.Add<TBitmapLayer>();
  lower->SetLocation({0, 0, 10, 10});
  lower->Bitmap.SetSize(10, 10);
  auto* upper = c.Add<TBitmapLayer>();
  upper->SetLocation({0, 0, 10, 10});
  upper->Bitmap.SetSize(2, 1);
  upper->Bitmap.Pixel(0, 0) = 0x00FFFFFFu;  // left half transparent
  upper->Bitmap.Pixel(1, 0) = 0xFFFFFFFFu;
  // The bitmap of two pixels is stretched over ten columns, so x = 2 falls on pixel 0 and x = 7 on
  // pixel 7 * 2 / 10 = 1.
  EXPECT_EQ(c.LayerAt(2, 5), upper);  // without the alpha test the whole location hits
  upper->AlphaHit = true;
  EXPECT_EQ(c.LayerAt(2, 5), lower);
  EXPECT_EQ(c.LayerAt(7, 5), upper);
  EXPECT_EQ(c.LayerAt(10, 5), nullptr);  // right edge excluded
}

TEST(Layers, CollectionOwnsItsLayersAndCoalescesChangeNotices) {
  int destroyed = 0;
  int changes = 0;
  {
    // The inner scope ends the collection's life while both counters still exist, so the effect of
    // its destructor can be checked. Two layers are deleted by hand and the third is left to the
    // collection.
    TLayerCollection c;
    c.OnChange = [&] { ++changes; };
    auto* a = c.Add<ProbeLayer>(&destroyed);
    auto* b = c.Add<ProbeLayer>(&destroyed);
    // Building a layer on the collection is enough to hand it over, so the pointer need not be
    // kept.
    new ProbeLayer(c, &destroyed);
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(a->Index(), 0);
    EXPECT_EQ(b->Index(), 1);
    delete a;  // deleting a layer takes it out of its collection
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(b->Index(), 0);
    EXPECT_EQ(destroyed, 1);
    c.Delete(5);  // out of range: nothing
    // An index past the end is limited to the last place, which is 1 with two layers left.
    b->SetIndex(10);
    EXPECT_EQ(b->Index(), 1);
    b->SendToBack();
    EXPECT_EQ(b->Index(), 0);

    // Earlier calls may have sent notices, so the count starts afresh. The three changes inside
    // the update pair must then arrive as a single notice from EndUpdate().
    changes = 0;
    c.BeginUpdate();
    b->SetLocation({1, 1, 2, 2});
    b->SetVisible(false);
    b->SetVisible(true);
    EXPECT_EQ(changes, 0);
    c.EndUpdate();
    EXPECT_EQ(changes, 1);

    // A press captures; deleting the captured layer releases the capture.
    b->SetLocation({0, 0, 5, 5});
    TLayerMouseEvent e;
    e.X = 1;
    e.Y = 1;
    e.Buttons = lmbLeft;
    EXPECT_EQ(c.MouseDown(e), b);
    EXPECT_EQ(c.MouseListener(), b);
    // A deleted layer that stayed the listener would be called by the next move. The layer that
    // remains was never given a location, so the move finds nothing.
    delete b;
    EXPECT_EQ(c.MouseListener(), nullptr);
    EXPECT_EQ(c.MouseMove(e), nullptr);
  }
  EXPECT_EQ(destroyed, 3);  // the collection freed the rest
}

TEST_F(Preview, LayerChangesRepaintUnlessUpdatesAreLocked) {
  view.SetBitmap(Pattern(40, 30));
  auto* layer = view.Layers().Add<ProbeLayer>();
  layer->SetLocation({0, 0, 5, 5});
  view.grab();
  // The count is read rather than assumed, because the shown window may have painted before the
  // grab. Only its growth, or the lack of it while locked, matters.
  const int before = layer->paints;
  EXPECT_GT(before, 0);
  view.BeginUpdate();
  EXPECT_TRUE(view.UpdateLocked());
  view.grab();  // locked: the last picture, no layer painting
  EXPECT_EQ(layer->paints, before);
  view.EndUpdate();
  view.grab();
  EXPECT_GT(layer->paints, before);
}

TEST(Layers, StippledFrameWalksTheOutlineClockwiseOnce) {
  TBitmap32 b(6, 5);
  const TColor32 W = 0xFFFFFFFFu, K = 0xFF000000u;
  double counter = 0;
  // The counter goes in by reference and advances by one step per outline pixel. Its whole part,
  // modulo the pattern's length, picks the colour: step 6 gives 6 % 4 = 2, the first black entry.
  DrawStippledFrame(b, TRect{1, 1, 5, 4}, {W, W, K, K}, counter);
  // Outline of columns 1..4 and rows 1..3: 4 + 2 + 3 + 1 = 10 pixels.
  EXPECT_DOUBLE_EQ(counter, 10.0);
  const TColor32 expected[5][6] = {
      {0, 0, 0, 0, 0, 0},
      {0, W, W, K, K, 0},  // top row: steps 0..3
      {0, W, 0, 0, W, 0},  // right column: step 4; left column (upwards): step 9
      {0, W, K, K, W, 0},  // right column: step 5; bottom row right to left: steps 6, 7, 8
      {0, 0, 0, 0, 0, 0},
  };
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b.Pixel(x, y), expected[y][x]) << x << "," << y;

  // Clipped pixels still advance the counter; a line of one row is walked once.
  TBitmap32 c(4, 4);
  c.SetClipRect(TRect{0, 0, 2, 4});
  counter = 0.5;
  // With half steps the counter takes the values 0.5, 1.0, 1.5 and 2.0 and ends at 0.5 + 4 * 0.5 =
  // 2.5. Counting the clipped columns too keeps the pattern in place when part of a frame is
  // hidden.
  DrawStippledFrame(c, TRect{0, 0, 4, 1}, {W, K}, counter, 0.5);
  EXPECT_DOUBLE_EQ(counter, 2.5);
  EXPECT_EQ(c.Pixel(0, 0), W);  // floor(0.5) = 0
  EXPECT_EQ(c.Pixel(1, 0), K);  // floor(1.0) = 1
  EXPECT_EQ(c.Pixel(2, 0), 0u);  // clipped
  // Off the buffer and empty input: nothing written, nothing crashes.
  counter = 0;
  DrawStippledFrame(c, TRect{-100, -100, -50, -50}, {W}, counter);
  DrawStippledFrame(c, TRect{2, 2, 2, 3}, {W}, counter);
  // An empty pattern has no entry to pick, and a modulo by its length would divide by zero. Pixel
  // (0, 3) lies on this outline and inside the clip, so a stray write would show there.
  DrawStippledFrame(c, TRect{0, 0, 4, 4}, {}, counter);
  EXPECT_EQ(c.Pixel(0, 3), 0u);
}

// --- coalescing timer ----------------------------------------------------------------------------------

TEST(CoalescingTimer, RapidRestartsFireOnceAfterThePause) {
  App();
  int fired = 0;
  TCoalescingTimer t(150, [&] { ++fired; });
  QSignalSpy spy(&t, &TCoalescingTimer::fired);
  // Each restart begins the 150 ms anew, so the short waits in between must not let it fire. The
  // 3000 ms further down are only a ceiling: that wait ends as soon as the callback has run.
  t.Restart();
  QTest::qWait(20);
  t.Restart();
  QTest::qWait(20);
  t.Restart();
  EXPECT_TRUE(t.IsPending());
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 3000));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(t.IsPending());

  t.Restart();
  t.Stop();
  // Flush() runs the callback at once, but only while a restart is pending. After Stop() it has no
  // effect; after Restart() it adds one and clears the pending state.
  t.Flush();  // nothing pending: nothing runs
  EXPECT_EQ(fired, 1);
  t.Restart();
  t.Flush();
  EXPECT_EQ(fired, 2);
  EXPECT_FALSE(t.IsPending());
  EXPECT_EQ(delay::kEffectParamsMs, 500);
  EXPECT_EQ(delay::kKeywordSearchMs, 200);
}

// --- application ---------------------------------------------------------------------------------------

class Thrower : public QObject {
 public:
  // Only QEvent::User throws; other events take QObject's normal path.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("Не найден используемый файл: /x.png");
    return QObject::event(e);
  }
};

TEST(Application, ExceptionsFromEventHandlersReachTheHandlerAndTheProgramGoesOn) {
  App();
  std::vector<TExceptionInfo> seen;
  // The handler holds the local list by reference, so an empty handler replaces it before the list
  // goes out of scope.
  SetApplicationExceptionHandler([&](const TExceptionInfo& i) { seen.push_back(i); });
  Thrower t;
  QEvent e(QEvent::User);
  // sendEvent() delivers directly through the application object, so an exception the application
  // did not catch would surface right here.
  EXPECT_NO_THROW(QCoreApplication::sendEvent(&t, &e));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].ClassName, QStringLiteral("std::runtime_error"));
  EXPECT_EQ(seen[0].Message, QStringLiteral("Не найден используемый файл: /x.png"));
  // Posted events too.
  QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
  // postEvent() only queues and takes ownership of the event, hence the one from the heap. This
  // call delivers it.
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.size(), 2u);
  SetApplicationExceptionHandler({});

  struct Odd {};
  try {
    throw Odd{};
  } catch (...) {
    // This has to run inside the catch block, since there is no current exception outside it. Odd
    // does not derive from std::exception and so has no text. Its name is matched in part, because
    // the name of a local type can include the enclosing function.
    const TExceptionInfo i = DescribeCurrentException();
    EXPECT_TRUE(i.ClassName.contains(QStringLiteral("Odd")));
    EXPECT_TRUE(i.Message.isEmpty());
  }
}

TEST(Application, StyleSheetParsesAndPaletteCarriesTheSkin) {
  App();
  // Qt takes the message handler as a plain function pointer, so the lambda cannot capture. A
  // static list is reachable without capture but survives the test, hence the clearing.
  static QStringList warnings;
  warnings.clear();
  QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    warnings << m;
  });
  SetupApplication(App());
  // Style sheets are parsed when a widget is polished.
  QWidget w;
  w.ensurePolished();
  TThumbnailGrid g;
  g.ensurePolished();
  qInstallMessageHandler(old);
  for (const QString& m : warnings) EXPECT_FALSE(m.contains(QStringLiteral("parse"), Qt::CaseInsensitive)) << m.toStdString();
  EXPECT_EQ(App().palette().color(QPalette::Highlight), style::kAccent);
  EXPECT_EQ(ApplicationTitle(), QStringLiteral("Glimmora"));
  EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Zor Software"));
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Glimmora"));
}

}  // namespace
}  // namespace vx
