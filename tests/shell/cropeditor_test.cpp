// The crop and correction editor: its rules as tables (dimming, turns of
// the angle and of the crop, the band's limits, the crop taken, the final
// picture's source), the dialog's opening, turns, correction and apply, and
// the main window's preview following the editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <filesystem>
#include <random>

#include "effects/AppUtils.h"
#include "platform/ImageHelpers.h"
#include "platform/ThreadPool.h"
#include "shell/CropEditor.h"
#include "shell/CropEditorRules.h"
#include "shell/EditorDialogs.h"
#include "shell/MainWindow.h"
#include "shell/Menus.h"
#include "shell/MessageDialog.h"
#include "shell/SavePrint.h"
#include "shell/Settings.h"
#include "support/MainWindowFixture.h"
#include "support/TestApp.h"
#include "platform/support/RenderCompare.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Checks the crop editor at three levels: rule functions against tables, the TFormFirstEditor
// dialog driven through its accessors, and a TMainWindow whose preview and saved file are compared
// with pictures the test builds itself. Photo makes seeded noise, so equal arguments give equal
// bitmaps and a misplaced pixel shows up. The dialog reports its turns through a callback, which
// the fixture adds up as the document would. In the window tests a run hook takes the place of the
// modal loop and has to be set before the click that opens the editor.
TBitmap32 Photo(int w, int h, uint32_t seed) {
  TBitmap32 b(w, h);
  std::mt19937 rng(seed);
  // Pixels draw from the generator row by row, so changing the loop order changes the picture. The
  // mask and the OR set the top bit, which leaves an alpha that varies from 128 to 255.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel(x, y) = (uint32_t(rng()) & 0x7FFFFFFFu) | 0x80000000u;
  return b;
}

using vx::test::SamePixels;

// --- rules --------------------------------------------------------------------------------------

TEST(Bridge, ChannelRuleDimsBrightensAndClamps) {
  struct Case {
    int c, amount, want;
  };
  // The wanted values follow c + c * amount / 255, with the division truncated toward zero and the
  // sum clamped to 0..255. For 125 at 260 that is 125 + 127 = 252, so dimming 255 and brightening
  // it again ends at 252, not 255.
  const Case cases[] = {
      {255, -130, 125}, {125, 260, 252},  // the view's dimming, then the crop area brought back
      {0, 260, 0},      {200, 260, 255},  // clamped above
      {100, -300, 0},   {1, -130, 1},     // clamped below; 1 * -130 / 255 truncates to 0
      {254, -1, 254},   {128, 0, 128},
  };
  for (const Case& c : cases) EXPECT_EQ(BridgeChannel(c.c, c.amount), c.want) << c.c << " at " << c.amount;
}

TEST(Bridge, FastPathEqualsThePlainRuleAndKeepsAlpha) {
  // Leaves serial mode, so that a fast path sharing its rows among threads is compared under those
  // conditions.
  SetThreadPoolSerial(false);
  for (int amount : {-130, 260, -255, 37}) {
    // Adding 1000 keeps the seed positive (-255 gives 745) and gives each amount its own picture.
    // The 257 rows do not split into equal bands.
    TBitmap32 fast = Photo(300, 257, uint32_t(amount + 1000));
    TBitmap32 plain = fast;
    Bridge(fast, amount);
    BridgeReference(plain, amount);
    EXPECT_TRUE(SamePixels(fast, plain)) << amount;
    // Both copies have been changed by now, so alpha is compared with a freshly made photo.
    // Comparing fast with plain would miss a change that both make alike.
    EXPECT_EQ(fast.Pixel(5, 5) >> 24, Photo(300, 257, uint32_t(amount + 1000)).Pixel(5, 5) >> 24);
  }
  // The rectangle form touches its part only (clipped to the bitmap).
  const TBitmap32 before = Photo(40, 30, 3);
  TBitmap32 part = before;
  // The rectangle reaches past the 40 x 30 bitmap; clipped, it covers columns 30 to 39 and rows 20
  // to 29.
  Bridge(part, TRect{30, 20, 90, 90}, 260);
  TBitmap32 whole = before;
  BridgeReference(whole, 260);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(part.Pixel(x, y), (x >= 30 && y >= 20) ? whole.Pixel(x, y) : before.Pixel(x, y)) << x << "," << y;
}

TEST(RotateAngle, QuarterStepsCycleBothWays) {
  struct Case {
    int angle, rotate, want;
  };
  // The turn is a signed number of degrees and the result stays within 0, 90, 180 and 270: 270 +
  // 90 wraps to 0, and 0 - 90 wraps to 270.
  const Case cases[] = {{0, 90, 90}, {270, 90, 0}, {0, -90, 270}, {90, -90, 0}, {180, 90, 270}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(NextRotateAngle(c.angle, c.rotate), c.want) << c.angle << c.rotate;
}

TEST(RotateCrop, TurnsTheRectangleExactly) {
  struct Case {
    TFloatRect old;
    bool ccw;
    double W, H;  // the turned picture
    TFloatRect want;
  };
  // Clockwise, a point (x, y) goes to (W - y, x): the edges 20 and 220 become 280 and 80, and x
  // becomes y. Counter-clockwise it goes to (y, H - x), so 10 and 110 become 390 and 290. Left and
  // top must stay the smaller edges after the turn.
  const Case cases[] = {
      // A 400 x 300 view turned clockwise is 300 x 400.
      {{10, 20, 110, 220}, false, 300, 400, {80, 10, 280, 110}},
      {{10, 20, 110, 220}, true, 300, 400, {20, 290, 220, 390}},
      // The whole picture stays the whole picture: no column is lost.
      {{0, 0, 400, 300}, false, 300, 400, {0, 0, 300, 400}},
      {{0, 0, 400, 300}, true, 300, 400, {0, 0, 300, 400}},
  };
  for (const Case& c : cases) EXPECT_EQ(RotateCrop(c.old, c.ccw, c.W, c.H), c.want);
  // Four turns either way, or a turn and its inverse, give the rectangle back.
  const TFloatRect start{10, 20, 110, 220};
  for (bool ccw : {false, true}) {
    TFloatRect r = start;
    double w = 400, h = 300;
    for (int i = 0; i < 4; ++i) {
      // RotateCrop wants the size after the turn, so the sides are swapped before the call, not
      // after it.
      std::swap(w, h);
      r = RotateCrop(r, ccw, w, h);
    }
    EXPECT_EQ(r, start) << ccw;
  }
  // The first call is given 300 x 400 and the inverse 400 x 300, each the size of the picture that
  // its own turn produces.
  EXPECT_EQ(RotateCrop(RotateCrop(start, false, 300, 400), true, 400, 300), start);
}

TEST(CropBand, EdgesStopAtThePictureByOneRule) {
  struct Case {
    const char* what;
    TFloatRect start, next;
    TRBDragState state;
    bool proportional;
    TFloatRect want;
  };
  const double W = 400, H = 300;
  // A move is shifted back as a whole: 320..420 becomes 300..400 and keeps its width. A resize
  // cuts the crossing edge alone, so 10..450 becomes 10..400. Halves round to the even number:
  // 10.5 gives 10 and 111.5 gives 112. With the aspect kept, 200..440 is cut to a width of 200, so
  // the height becomes 100 and the bottom 200; a top-left drag keeps the right and bottom edges
  // fixed instead.
  const Case cases[] = {
      {"move past left keeps the width", {10, 10, 110, 60}, {-15, 10, 85, 60}, dsMove, false, {0, 10, 100, 60}},
      {"move past right", {290, 10, 390, 60}, {320, 10, 420, 60}, dsMove, false, {300, 10, 400, 60}},
      {"move past bottom", {10, 250, 110, 290}, {10, 270, 110, 310}, dsMove, false, {10, 260, 110, 300}},
      {"move past top and left", {5, 5, 105, 55}, {-3, -4, 97, 46}, dsMove, false, {0, 0, 100, 50}},
      {"resize past right", {10, 10, 110, 60}, {10, 10, 450, 60}, dsSizeR, false, {10, 10, 400, 60}},
      {"resize past bottom", {10, 10, 110, 60}, {10, 10, 110, 301}, dsSizeB, false, {10, 10, 110, 300}},
      {"resize past top-left", {10, 10, 110, 60}, {-5, -7, 110, 60}, dsSizeTL, false, {0, 0, 110, 60}},
      {"rounded to whole pixels", {10, 10, 110, 60}, {10.5, 10.4, 111.5, 60.6}, dsMove, false, {10, 10, 112, 61}},
      // Keeping the aspect (2:1): the crossing edge stops, its neighbour follows.
      {"proportional corner", {200, 100, 300, 150}, {200, 100, 440, 220}, dsSizeBR, true, {200, 100, 400, 200}},
      {"proportional top-left", {100, 100, 200, 150}, {-20, 40, 200, 150}, dsSizeTL, true, {0, 50, 200, 150}},
      {"proportional inside", {10, 10, 110, 60}, {10, 10, 150, 80}, dsSizeBR, true, {10, 10, 150, 80}},
  };
  for (const Case& c : cases) EXPECT_EQ(CropBandLimits(c.start, c.next, c.state, c.proportional, W, H), c.want) << c.what;
}

TEST(CropBand, EndCropRectangleIsClampedAndRounded) {
  struct Case {
    TFloatRect loc;
    TRect want;
  };
  // Edges are clamped to the picture and halves round to even, so 11.5 gives 12 and 20.5 gives 20.
  // Swapped edges are put in order. A rectangle wholly beyond the right border gives the default
  // empty rectangle, not a strip of zero width at 400.
  const Case cases[] = {
      {{10, 20, 110, 220}, {10, 20, 110, 220}}, {{-5, -1, 500, 400}, {0, 0, 400, 300}},
      {{10.5, 11.5, 20.5, 21.5}, {10, 12, 20, 22}}, {{110, 220, 10, 20}, {10, 20, 110, 220}},
      {{500, 10, 600, 20}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CropRectOf(c.loc, 400, 300), c.want);
}

TEST(StartValues, ANewPhotoStartsTheEditorFromNothing) {
  TCropEditorValues v;
  v.FirstShow = false;
  v.RotateAngle = 90;
  v.B = 20;
  v.Location = {5, 10, 15, 30};
  const TCropEditorValues kept = CropEditorStartValues(v);
  EXPECT_EQ(kept.RotateAngle, 90);
  EXPECT_EQ(kept.B, 20);
  EXPECT_EQ(kept.Location, v.Location);
  // The same filled values go in again with just the flag changed, so the zeros below come from
  // the reset. The flag itself passes through unchanged.
  v.FirstShow = true;
  const TCropEditorValues fresh = CropEditorStartValues(v);
  EXPECT_EQ(fresh.RotateAngle, 0);
  EXPECT_EQ(fresh.B, 0);
  EXPECT_TRUE(fresh.FirstShow);
}

// --- the dialog ---------------------------------------------------------------------------------

class Editor : public ::testing::Test {
 protected:
  // Qt needs the application object before the first widget is made.
  void SetUp() override { testsupport::OwnedTestApp(); }
  // Shows the dialog and lets the queued events run before a test reads its layers or view
  // coordinates. A failed ASSERT here returns from Open and does not by itself end the calling
  // test.
  void Open(TFormFirstEditor& e) {
    e.show();
    QCoreApplication::processEvents();
    ASSERT_NE(e.RBLayer(), nullptr);
  }
  TBitmap32 preview = Photo(400, 300, 9);
  int angle = 0;
  // Stands in for the owner of the photo: the dialog passes the signed turn, and angle holds the
  // sum as the owner would keep it.
  std::function<void(int)> update = [this](int r) { angle = NextRotateAngle(angle, r); };
};

TEST_F(Editor, OpensOnTheWholePhotoDimmedWithTheCropLitAgain) {
  TFormFirstEditor e(preview, TCropEditorValues{}, update);
  Open(e);
  EXPECT_EQ(e.size(), QSize(794, 522));
  EXPECT_EQ(e.CropLocation(), (TFloatRect{0, 0, 400, 300}));
  // The selection is the band's child layer, and the later tests expect both to report the same
  // rectangle after a turn or a drag.
  EXPECT_EQ(e.RBLayer()->ChildLayer(), e.FSelection());
  // The background bitmap is the whole photo dimmed, the crop area included; the lit part belongs
  // to the selection layer.
  TBitmap32 dimmed = preview;
  BridgeReference(dimmed, kCropDimAmount);
  EXPECT_TRUE(SamePixels(e.Cropos()->Bitmap(), dimmed));
  EXPECT_EQ(e.TrackBarBrightness()->minimum(), -100);
  EXPECT_EQ(e.TrackBarSaturation()->tickInterval(), 10);
}

TEST_F(Editor, ReopensOnThePreviousCropAndTurnsItWithThePhoto) {
  TCropEditorValues start;
  // With FirstShow left true the start values would be reset, and the crop given here would not be
  // taken up.
  start.FirstShow = false;
  start.Location = {10, 20, 110, 220};
  TFormFirstEditor e(preview, start, update);
  Open(e);
  EXPECT_EQ(e.CropLocation(), start.Location);
  e.Rotate(true);
  EXPECT_EQ(angle, 90);
  EXPECT_EQ(e.RotateAngle(), 90);
  EXPECT_EQ(e.OriginalBitmap.Width(), 300);
  EXPECT_EQ(e.OriginalBitmap.Height(), 400);
  // The same numbers as the first row of the RotateCrop table: Rotate(true) is the clockwise turn,
  // and the crop turns along with the photo.
  EXPECT_EQ(e.CropLocation(), (TFloatRect{80, 10, 280, 110}));
  EXPECT_EQ(e.FSelection()->Location(), e.CropLocation());
  // Two turns back from 90 pass 0 and end at 270, so the crop must equal a single
  // counter-clockwise turn of the starting one.
  e.Rotate(false);
  e.Rotate(false);
  EXPECT_EQ(angle, 270);
  EXPECT_EQ(e.CropLocation(), (TFloatRect{20, 290, 220, 390}));
  TBitmap32 want;
  // Turned once from the untouched preview, so three turns in the dialog must not have lost or
  // moved a pixel.
  preview.Rotate270(want);
  EXPECT_TRUE(SamePixels(e.OriginalBitmap, want));
}

TEST_F(Editor, CorrectionWaitsForThePauseAndResetBringsTheSlidersBack) {
  TFormFirstEditor e(preview, TCropEditorValues{}, update);
  Open(e);
  // A slider writes its field at once, while the picture waits for the timer. Flush runs the
  // waiting work immediately, which spares the test the 450 ms.
  e.TrackBarBrightness()->setValue(30);
  e.TrackBarContrast()->setValue(-20);
  EXPECT_EQ(e.Brightness, 30);
  EXPECT_EQ(e.Contrast, -20);
  EXPECT_TRUE(e.TimerChange().IsPending());
  EXPECT_EQ(e.TimerChange().Interval(), 450);
  EXPECT_TRUE(SamePixels(e.CurrentSteepImage, preview));  // nothing yet
  e.TimerChange().Flush();
  TBitmap32 want = preview;
  AdjustBCS32(&want, 30, -20, 0);
  EXPECT_TRUE(SamePixels(e.CurrentSteepImage, want));
  TBitmap32 shown = want;
  // The background is dimmed on top of the correction, so it has to be rebuilt whenever the
  // correction changes.
  BridgeReference(shown, kCropDimAmount);
  EXPECT_TRUE(SamePixels(e.Cropos()->Bitmap(), shown));
  // A turn keeps the correction: the turned corrected picture at once.
  e.Rotate(true);
  TBitmap32 turned;
  want.Rotate90(turned);
  // Compared without a flush: a turn may not leave the uncorrected picture showing until the next
  // pause.
  EXPECT_TRUE(SamePixels(e.CurrentSteepImage, turned));
  // Reset sets the fields and sliders back at once, but the picture still goes through the timer,
  // hence the flush before the comparison. The turn is kept.
  e.ResetCorrection();
  EXPECT_EQ(e.Brightness, 0);
  EXPECT_EQ(e.Contrast, 0);
  EXPECT_EQ(e.TrackBarContrast()->value(), 0);
  e.TimerChange().Flush();
  TBitmap32 plain;
  preview.Rotate90(plain);
  EXPECT_TRUE(SamePixels(e.CurrentSteepImage, plain));
}

TEST_F(Editor, ApplyCropsTheCorrectedPictureAndHandsBackTheRectangle) {
  for (int b : {0, 25}) {
    TCropEditorValues start;
    start.FirstShow = false;
    start.Location = {10, 20, 110, 220};
    start.B = b;
    TFormFirstEditor e(preview, start, update);
    Open(e);
    EXPECT_EQ(e.TrackBarBrightness()->value(), b);
    e.ApplyAndClose();
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(e.EditorLocation, start.Location);
    // Correcting after the crop gives the same pixels as cropping the corrected picture as long as
    // the correction treats each pixel by itself.
    TBitmap32 want = CropBitmap(preview, TRect{10, 20, 110, 220});
    if (b) AdjustBCS32(&want, b, 0, 0);  // all three 0: crop only
    EXPECT_TRUE(SamePixels(e.PreviewImg, want)) << b;
  }
}

TEST_F(Editor, DraggingTheBandStopsAtTheBorder) {
  TCropEditorValues start;
  start.FirstShow = false;
  start.Location = {50, 50, 150, 100};
  TFormFirstEditor e(preview, start, update);
  e.resize(794, 522);
  Open(e);
  TImage32View* view = e.Cropos();
  // Read after Open, because the mapping from photo to view coordinates depends on the laid-out
  // size of the view.
  const TLayerViewport v = view->Viewport();
  // The point (100, 75) is the middle of the band, away from its handles, so the press starts a
  // move and not a resize.
  const QPoint from(int(v.ToBufferX(100)), int(v.ToBufferY(75)));
  // The drag goes 300 photo pixels to the left, which would put the left edge at -250. Being so
  // far past the border, the result is exactly 0 despite the truncated view coordinates.
  const QPoint to(int(v.ToBufferX(-200)), int(v.ToBufferY(75)));
  QTest::mousePress(view, Qt::LeftButton, {}, from);
  // Built by hand so that the event itself says the left button is held during the move.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(view, &move);
  QTest::mouseRelease(view, Qt::LeftButton, {}, to);
  const TFloatRect r = e.CropLocation();
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Top, 50);
  EXPECT_EQ(e.FSelection()->Location(), r);
}

// --- the main window ----------------------------------------------------------------------------

class WindowCrop : public testsupport::TMainWindowTest {
 protected:
  WindowCrop() : TMainWindowTest("cropeditor") { answer = IDOK; }
  // The base class runs first, since the folders used below come from it. The photo is written to
  // disk because the window opens it by path.
  void SetUp() override {
    TMainWindowTest::SetUp();
    fs::create_directories(prog / "Data/Presets/03 Film");
    photo = Photo(120, 80, 4);
    for (int y = 0; y < photo.Height(); ++y)  // opaque, as a loaded photo is
      for (int x = 0; x < photo.Width(); ++x) photo.Pixel(x, y) |= 0xFF000000u;
    SavePhoto(photo, "a.png");
  }
  TBitmap32 photo;
};

TEST_F(WindowCrop, CropAndTurnShowInThePreviewAndCancelPutsTheAngleBack) {
  TMainWindowOptions o;
  o.StartPhoto = QString::fromStdString(photoPath);
  o.ScreenSize = QSize(800, 600);
  TMainWindow w(o);
  // Set between construction and Start, so that it holds when Start loads the photo.
  w.Settings.FastSpeed = false;  // the preview is the photo itself
  ASSERT_TRUE(w.Start());
  ASSERT_TRUE(w.BtnEditImage()->isEnabled());
  // A copy, not a reference: the expected pictures below are built from it after the document has
  // changed.
  const TBitmap32 uncropped = w.Document().OriginalNoCropBitmap;
  ASSERT_EQ(uncropped.Width(), 120);
  // Two turns, then Cancel: nothing changes.
  SetDialogRunHookForTesting([](QDialog& d) {
    // The cast to a reference throws if another dialog is run, so a wrong dialog cannot pass
    // unnoticed.
    auto& e = dynamic_cast<TFormFirstEditor&>(d);
    e.show();
    e.Rotate(true);
    e.Rotate(true);
    e.reject();
    return d.result();
  });
  w.BtnEditImageClick();
  EXPECT_EQ(w.Document().RotateAngle, 0);
  // A cancelled editor does not count as shown, so the next opening still starts from nothing.
  EXPECT_TRUE(w.Document().EditorFirstShow);
  EXPECT_EQ(w.ImagePreview()->Bitmap().Width(), 120);
  // A turn and a crop, applied: the preview shows the cropped, turned photo.
  SetDialogRunHookForTesting([](QDialog& d) {
    auto& e = dynamic_cast<TFormFirstEditor&>(d);
    e.show();
    e.Rotate(true);  // 80 x 120
    // Band and selection are both placed, as no drag is there to carry one along with the other.
    // The coordinates belong to the turned picture.
    e.RBLayer()->SetLocation(TFloatRect{10, 20, 50, 100});
    e.FSelection()->SetLocation(TFloatRect{10, 20, 50, 100});
    e.ApplyAndClose();
    return d.result();
  });
  w.BtnEditImageClick();
  EXPECT_EQ(w.Document().RotateAngle, 90);
  EXPECT_FALSE(w.Document().EditorFirstShow);
  EXPECT_EQ(w.Document().EditorLocation, (TFloatRect{10, 20, 50, 100}));
  TBitmap32 turned;
  uncropped.Rotate90(turned);
  EXPECT_TRUE(SamePixels(w.ImagePreview()->Bitmap(), CropBitmap(turned, TRect{10, 20, 50, 100})));
  EXPECT_TRUE(w.Document().ImageModifyed);
  // The saved picture follows: the full-size photo (here the same size as
  // the preview) turned and cut alike.
  const std::string saved = (root / "saved.png").string();
  SetSaveFileDialogHook([&](const QString&) { return TSaveChoice{QString::fromStdString(saved), QString()}; });
  w.BtnSaveImageClick();
  // The hook refers to a local string, so it is removed once the save is done.
  SetSaveFileDialogHook({});
  TBitmap32 file;
  std::string error;
  error = LoadPictureToBitmap32(&file, saved, 0, 0).Reason();
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_TRUE(SamePixels(file, CropBitmap(turned, TRect{10, 20, 50, 100})));
  // The next opening starts on that crop of the turned photo.
  SetDialogRunHookForTesting([](QDialog& d) {
    auto& e = dynamic_cast<TFormFirstEditor&>(d);
    e.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(e.CropLocation(), (TFloatRect{10, 20, 50, 100}));
    // A width of 80 shows that the editor receives the photo already turned.
    EXPECT_EQ(e.OriginalBitmap.Width(), 80);
    e.reject();
    return d.result();
  });
  w.BtnEditImageClick();
  // Cancel goes back to the angle held at opening, which is now 90 and not 0.
  EXPECT_EQ(w.Document().RotateAngle, 90);
  // The menu's "Открыть редактор" (Ctrl+E) opens the same editor.
  int shown = 0;
  SetDialogRunHookForTesting([&](QDialog& d) {
    // Counts the crop editor alone and returns without showing it, so a different dialog would
    // leave the count at 0.
    shown += dynamic_cast<TFormFirstEditor*>(&d) != nullptr;
    return int(QDialog::Rejected);
  });
  w.Menus().OpenEditor->trigger();
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace vx
