// The curves and levels panels: pointer and mark rules as tables, then the
// panels driven with the mouse and the keyboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include "shell/Controls.h"
#include "shell/CurvesLevelsRules.h"
#include "shell/ToneDialogs.h"

#include "support/TestApp.h"

namespace vx {
namespace {

QApplication& App() { return testsupport::OwnedTestApp(false); }

TCurves ResetCurves() {
  TCurves c{};
  curves_init(c);
  return c;
}

// --- curves rules ------------------------------------------------------------------------------

TEST(CurvesRules, GraphCoordinatesAreClampedUnitValues) {
  struct Row {
    int X, Y, x, y;
  };
  for (const Row& r : {Row{3, 3, 0, 0}, Row{253, 253, 255, 255}, Row{-20, 400, 0, 255}, Row{128, 128, 128, 128},
                       Row{4, 252, 1, 254}})
    EXPECT_EQ(CurvesGraphPoint(r.X, r.Y, 256, 256), (TCurvePoint{r.x, r.y})) << r.X << "," << r.Y;
  // A picture too small for its margins gives 0 rather than a division by nothing.
  EXPECT_EQ(CurvesGraphPoint(50, 50, 6, 6), (TCurvePoint{0, 0}));
}

TEST(CurvesRules, ClosestPointTakesTheFirstOnTiesAndANewSlotWhenFar) {
  TCurves c = ResetCurves();  // slot 0 at x 0, slot 16 at x 255
  EXPECT_EQ(CurvesClosestPoint(c, 0, 4), 0);
  EXPECT_EQ(CurvesClosestPoint(c, 0, 250), 16);
  EXPECT_EQ(CurvesClosestPoint(c, 0, 100), 6);  // 100 away from both: slot (100 + 8) div 16
  EXPECT_EQ(CurvesClosestPoint(c, 0, 9), 1);    // 9 away: above 8
  c.points[0][3][0] = 40;
  c.points[0][3][1] = 40;
  c.points[0][5][0] = 50;
  c.points[0][5][1] = 50;
  EXPECT_EQ(CurvesClosestPoint(c, 0, 45), 3);  // equally near 40 and 50: the first
  EXPECT_EQ(CurvesClosestPoint(c, 0, 46), 5);
}

TEST(CurvesRules, SmoothClickFarFromPointsAddsOneInItsSlot) {
  TCurves c = ResetCurves();
  TCurveLimits lim;
  const int slot = CurvesSmoothPress(c, 0, TCurvePoint{100, 55}, lim);
  EXPECT_EQ(slot, 6);
  EXPECT_EQ(c.points[0][6][0], 100);
  EXPECT_EQ(c.points[0][6][1], 200);
  EXPECT_EQ(lim, (TCurveLimits{0, 255}));
  // Without neighbours the limits are the open ends.
  TCurves empty{};
  for (auto& p : empty.points[1]) p[0] = p[1] = -1;
  EXPECT_EQ(CurvesSmoothLimits(empty, 1, 8), (TCurveLimits{-1, 256}));
}

TEST(CurvesRules, SmoothDragPastANeighbourTakesThePointOffUntilItComesBack) {
  TCurves c = ResetCurves();
  TCurveLimits lim;
  int grab = CurvesSmoothPress(c, 0, TCurvePoint{128, 127}, lim);
  ASSERT_EQ(grab, 8);
  grab = CurvesSmoothDrag(c, 0, grab, lim, TCurvePoint{255, 0});  // onto the right neighbour
  EXPECT_EQ(c.points[0][8][0], -1);
  EXPECT_EQ(grab, 8);
  grab = CurvesSmoothDrag(c, 0, grab, lim, TCurvePoint{60, 100});  // back: slot 4 is free, it is taken
  EXPECT_EQ(grab, 4);
  EXPECT_EQ(c.points[0][4][0], 60);
  EXPECT_EQ(c.points[0][4][1], 155);
  EXPECT_EQ(c.points[0][8][0], -1);
  // A drag landing in a used slot keeps the grabbed one.
  c.points[0][5][0] = 85;
  c.points[0][5][1] = 85;
  TCurveLimits wide{0, 255};
  grab = CurvesSmoothDrag(c, 0, grab, wide, TCurvePoint{80, 100});
  EXPECT_EQ(grab, 4);
  EXPECT_EQ(c.points[0][4][0], 80);
  EXPECT_EQ(c.points[0][5][0], 85);
}

TEST(CurvesRules, FreeDragFillsEveryEntryBetweenInEitherDirection) {
  for (bool backwards : {false, true}) {
    TCurves c = ResetCurves();
    for (auto& v : c.curve[2]) v = 7;
    const TCurvePoint a{10, 255 - 50}, b{20, 255 - 100};
    if (backwards)
      CurvesFreeDrag(c, 2, b, a);
    else
      CurvesFreeDrag(c, 2, a, b);
    int filled = 0;
    for (int i = 0; i < 256; ++i)
      if (c.curve[2][i] != 7) ++filled;
    EXPECT_EQ(filled, 11);
    EXPECT_EQ(c.curve[2][10], 50);
    EXPECT_EQ(c.curve[2][15], 75);
    EXPECT_EQ(c.curve[2][20], 100);
    EXPECT_EQ(c.curve[2][9], 7);
    EXPECT_EQ(c.curve[2][21], 7);
  }
  TCurves c = ResetCurves();
  CurvesFreeDrag(c, 1, TCurvePoint{30, 0}, TCurvePoint{30, 200});
  EXPECT_EQ(c.curve[1][30], 55);
  // 0.5 steps round halves to even: from 0 to 1 over two entries.
  CurvesFreeDrag(c, 1, TCurvePoint{40, 255}, TCurvePoint{42, 254});
  EXPECT_EQ(c.curve[1][41], 0);  // 255 - 254.5 = 0.5 -> 0
}

// --- levels rules ------------------------------------------------------------------------------

TEST(LevelsRules, NearestMarkTakesTheFirstOnTies) {
  const std::array<int, 5> pos{3, 130, 257, 3, 257};
  EXPECT_EQ(LevelsNearestMark(pos, 0, 3, 60), 0);
  EXPECT_EQ(LevelsNearestMark(pos, 0, 3, 66), 0);  // 63 and 64 away
  EXPECT_EQ(LevelsNearestMark(pos, 0, 3, 67), 1);
  EXPECT_EQ(LevelsNearestMark(pos, 0, 3, 300), 2);
  const std::array<int, 5> same{100, 100, 100, 50, 50};
  EXPECT_EQ(LevelsNearestMark(same, 0, 3, 100), 0);
  EXPECT_EQ(LevelsNearestMark(same, 3, 2, 0), 3);
}

TEST(LevelsRules, MarkDrags) {
  const std::array<int, 5> pos{3, 130, 257, 3, 258};  // a 261-wide bar: W = 255
  struct Row {
    int mark, X;
    TLevelsChannel start, want;
  };
  const TLevelsChannel def;
  const TLevelsChannel narrow{50, 1.0, 100, 0, 255};
  const Row rows[] = {
      {0, 53, def, {50, 1.0, 255, 0, 255}},
      {0, 200, narrow, {100, 1.0, 100, 0, 255}},  // held at the high input
      {2, 20, narrow, {50, 1.0, 50, 0, 255}},     // held at the low input
      {2, 500, def, {0, 1.0, 255, 0, 255}},
      {3, 103, def, {0, 1.0, 255, 100, 255}},
      {4, -10, def, {0, 1.0, 255, 0, 0}},
      {1, 3, def, {0, 10.0, 255, 0, 255}},     // at the low mark
      {1, 257, def, {0, 0.1, 255, 0, 255}},    // at the high mark
      {1, 130, def, {0, 1.0, 255, 0, 255}},    // the middle
      {1, -40, def, {0, 10.0, 255, 0, 255}},   // held between the marks
      {1, 194, def, {0, 0.31, 255, 0, 255}},   // 10^-(64 / 127) = 0.3133
  };
  for (const Row& r : rows) {
    TLevelsChannel ch = r.start;
    EXPECT_TRUE(LevelsDragMark(ch, r.mark, r.X, 261, pos));
    EXPECT_EQ(ch.lowInput, r.want.lowInput) << r.mark << " " << r.X;
    EXPECT_DOUBLE_EQ(ch.gamma, r.want.gamma) << r.mark << " " << r.X;
    EXPECT_EQ(ch.highInput, r.want.highInput) << r.mark << " " << r.X;
    EXPECT_EQ(ch.lowOutput, r.want.lowOutput) << r.mark << " " << r.X;
    EXPECT_EQ(ch.highOutput, r.want.highOutput) << r.mark << " " << r.X;
  }
  // Every gamma the mark gives fits the gamma edit.
  for (int X = 0; X < 261; ++X) {
    TLevelsChannel ch;
    LevelsDragMark(ch, 1, X, 261, pos);
    EXPECT_GE(ch.gamma, kLevelsGammaMin);
    EXPECT_LE(ch.gamma, kLevelsGammaMax);
  }
  // Low and high marks at one place: the gamma stays, nothing divides by zero.
  TLevelsChannel ch{120, 1.7, 120, 0, 255};
  EXPECT_TRUE(LevelsDragMark(ch, 1, 125, 261, std::array<int, 5>{125, 125, 125, 3, 258}));
  EXPECT_DOUBLE_EQ(ch.gamma, 1.7);
  // A bar without room and an unknown mark change nothing.
  TLevelsChannel untouched;
  EXPECT_FALSE(LevelsDragMark(untouched, 0, 3, 6, pos));
  EXPECT_FALSE(LevelsDragMark(untouched, 5, 3, 261, pos));
  EXPECT_EQ(untouched, TLevelsChannel{});
}

// --- the panels --------------------------------------------------------------------------------

struct HostLog {
  int saves = 0, previews = 0, shown = 0;
  TBitmap32 lastShown;
};

TBitmap32 Ramp() {
  TBitmap32 b;
  b.SetSize(64, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t v = uint32_t(x * 4);
      b.Bits()[y * 64 + x] = 0xFF000000u | (v << 16) | ((255 - v) << 8) | uint32_t(y * 8);
    }
  return b;
}

TToneDialogHost MakeHost(HostLog& log) {
  TToneDialogHost h;
  h.PreviewBitmap = [] { return Ramp(); };
  h.ShowInPreview = [&log](const TBitmap32& b) {
    ++log.shown;
    log.lastShown = b;
  };
  h.SaveCurrentParam = [&log] { ++log.saves; };
  h.DoPreview = [&log] { ++log.previews; };
  return h;
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST(CurvesPanel, DraggingAPointStoresOnceOnReleaseAndShowsTheResult) {
  App();
  HostLog log;
  curves_init(SharedCurves());
  TFormCurves form(MakeHost(log));
  form.LoadStartParams();
  form.FrameShow();
  ASSERT_NE(form.Tool(), nullptr);
  // Bitmap (3 + 128 * 250 / 255, 3 + 50 * 250 / 255) is curve point (128, 205); the pane draws it 2 pixels in.
  TBitmapPane* g = form.Graph();
  const QPoint down(g->Offset + QPoint(128, 128)), to(g->Offset + QPoint(128, 52));
  SendMouse(g, QEvent::MouseButtonPress, down, Qt::LeftButton);
  EXPECT_TRUE(form.Drawing());
  SendMouse(g, QEvent::MouseMove, to, Qt::LeftButton);
  EXPECT_EQ(log.saves, 0);
  SendMouse(g, QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_FALSE(form.Drawing());
  EXPECT_EQ(log.saves, 1);
  EXPECT_EQ(log.previews, 1);
  EXPECT_EQ(log.shown, 1);
  const TCurves& s = SharedCurves();
  EXPECT_EQ(s.points[0][8][0], 128);
  EXPECT_EQ(s.points[0][8][1], 205);
  EXPECT_GT(s.curve[0][128], 200);
  // The shown result is brighter in the middle tones than the source.
  const TBitmap32 src = Ramp();
  EXPECT_GT(log.lastShown.Bits()[16 * 64 + 32] & 0xFF00u, src.Bits()[16 * 64 + 32] & 0xFF00u);

  // "Сбросить все" finishes like a release and brings the identity back.
  form.ResetAllChannels();
  EXPECT_EQ(log.saves, 2);
  EXPECT_EQ(SharedCurves().points[0][8][0], -1);
  EXPECT_EQ(SharedCurves().curve[0][128], 128);
}

TEST(CurvesPanel, FreeModeDrawsTheCurveUnderThePointer) {
  App();
  HostLog log;
  curves_init(SharedCurves());
  TFormCurves form(MakeHost(log));
  form.LoadStartParams();
  form.FrameShow();
  form.FreeButton()->click();
  EXPECT_EQ(form.Tool()->Curves().curve_type[0], GIMP_CURVE_FREE);
  TBitmapPane* g = form.Graph();
  auto at = [g](int x, int value) {
    return g->Offset + QPoint(3 + x * 250 / 255, 3 + (255 - value) * 250 / 255);
  };
  SendMouse(g, QEvent::MouseButtonPress, at(51, 200), Qt::LeftButton);
  SendMouse(g, QEvent::MouseMove, at(102, 200), Qt::LeftButton);
  SendMouse(g, QEvent::MouseButtonRelease, at(102, 200), Qt::NoButton);
  const TCurves& s = SharedCurves();
  for (int i = 53; i <= 100; ++i) EXPECT_NEAR(s.curve[0][i], 200, 2) << i;
  EXPECT_EQ(s.curve[0][150], 150);
  EXPECT_EQ(log.saves, 1);
}

TEST(LevelsPanel, MarkDragRestartsTheTimerWhichStoresOnce) {
  App();
  HostLog log;
  SharedLevels().Clear();
  TFormLevels form(MakeHost(log));
  form.FrameCreate();
  form.FrameShow();
  ASSERT_NE(form.LevelsTool(), nullptr);
  EXPECT_FALSE(form.TimerUpdateImage().isActive());  // opening starts nothing
  EXPECT_EQ(form.EditHighInput()->Value(), 255);
  EXPECT_DOUBLE_EQ(form.EditGammaValue()->MaxValue(), 10.0);

  TBitmapPane* bar = form.InputBar();
  const int low = form.LevelsTool()->SliderPos()[0];
  const int W = bar->width() - 6;
  SendMouse(bar, QEvent::MouseButtonPress, QPoint(low, 15), Qt::LeftButton);
  const QPoint to(3 + 60 * W / 255 + 1, 15);
  SendMouse(bar, QEvent::MouseMove, to, Qt::LeftButton);
  SendMouse(bar, QEvent::MouseButtonRelease, to, Qt::NoButton);
  const int lowInput = form.LevelsTool()->prty_Levels_Low_Input();
  EXPECT_NEAR(lowInput, 60, 1);
  EXPECT_EQ(form.EditLowInput()->Value(), lowInput);
  EXPECT_TRUE(form.TimerUpdateImage().isActive());
  EXPECT_EQ(log.saves, 0);
  QTest::qWait(180);
  EXPECT_EQ(log.saves, 1);
  EXPECT_EQ(log.previews, 1);
  EXPECT_EQ(SharedLevels().InputMinValues[0], lowInput);

  // Dragging the gamma mark to the low mark gives 10, and the edit shows it.
  const auto pos = form.LevelsTool()->SliderPos();
  SendMouse(bar, QEvent::MouseButtonPress, QPoint(pos[1], 15), Qt::LeftButton);
  SendMouse(bar, QEvent::MouseMove, QPoint(pos[0], 15), Qt::LeftButton);
  SendMouse(bar, QEvent::MouseButtonRelease, QPoint(pos[0], 15), Qt::NoButton);
  EXPECT_DOUBLE_EQ(form.LevelsTool()->prty_Levels_Gamma(), 10.0);
  EXPECT_DOUBLE_EQ(form.EditGammaValue()->Value(), 10.0);
  form.FrameClose();
}

TEST(LevelsPanel, EditsOutsideTheirRangeChangeNothingAndAutoStretches) {
  App();
  HostLog log;
  TFormLevels form(MakeHost(log));
  form.FrameCreate();
  form.FrameShow();
  QLineEdit* low = form.EditLowInput()->Editor();
  low->setFocus();
  low->selectAll();
  // Each keystroke acts: "3" and "30" are levels, "300" is none and changes nothing.
  QTest::keyClicks(low, QStringLiteral("300"));
  EXPECT_EQ(form.LevelsTool()->prty_Levels_Low_Input(), 30);
  form.TimerUpdateImage().stop();
  QTest::keyClick(low, Qt::Key_0);  // 3000
  EXPECT_EQ(form.LevelsTool()->prty_Levels_Low_Input(), 30);
  EXPECT_FALSE(form.TimerUpdateImage().isActive());
  low->selectAll();
  QTest::keyClicks(low, QStringLiteral("40"));
  EXPECT_EQ(form.LevelsTool()->prty_Levels_Low_Input(), 40);
  EXPECT_TRUE(form.TimerUpdateImage().isActive());

  // The ramp's red runs 0..252: "Авто" on the red channel raises nothing above it.
  form.ChannelBox()->setCurrentIndex(1);
  form.ButtonAuto()->click();
  EXPECT_LE(form.LevelsTool()->Levels().f_high_input[1], 252);
  EXPECT_GT(form.LevelsTool()->Levels().f_high_input[1], 200);
  EXPECT_EQ(form.EditHighInput()->Value(), form.LevelsTool()->Levels().f_high_input[1]);
}

}  // namespace
}  // namespace vx
