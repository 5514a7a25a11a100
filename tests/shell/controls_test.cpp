// The custom controls: spin-edit text, value and key rules as tables, the
// picture button's choice and placement, the swatch geometry, and the
// widgets driven with keys and the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <climits>

#include "shell/Controls.h"
#include "shell/ControlsRules.h"

#include "support/TestApp.h"

namespace vx {
namespace {

// Tests the rules behind the controls without any window first, then the widgets that use them.
// The rule tests feed tables to text functions, spin models, key filters and geometry functions;
// the model tests set a text or value, step or leave, and read the text back. The widget tests
// repeat some of these cases through real key and mouse events and grabbed pixels. Qt widgets need
// a QApplication, so the ControlWidgets fixture calls App() before each of its tests, while the
// rule tests never call it.
QApplication& App() { return testsupport::OwnedTestApp(false); }

const QChar kDot('.');
const QChar kComma(',');
const QString kDegree = QStringLiteral("°");

// --- text helpers -------------------------------------------------------------------------------

TEST(SpinText, TrimAndNumericFilter) {
  struct Row {
    const char* in;
    // Whether a colon counts as part of the number, as in a time or a ratio of two values.
    bool colon;
    const char* trimmed;
  };
  // The result is the leading run of accepted characters. A space in front therefore leaves
  // nothing of " 7", and "12:30" stops at "12" unless colons are allowed. Dot and comma both pass,
  // whichever one is the separator.
  for (const Row& r : {Row{"45°", false, "45"}, Row{"-1.5 mm", false, "-1.5"}, Row{"12:30", false, "12"},
                       Row{"12:30", true, "12:30"}, Row{"+3,25x", false, "+3,25"}, Row{"abc", false, ""},
                       Row{"", false, ""}, Row{" 7", false, ""}})
    EXPECT_EQ(SpinTextTrim(QString::fromUtf8(r.in), kDot, r.colon), QString::fromUtf8(r.trimmed)) << r.in;
  // A separator of its own (the locale's) counts as well.
  EXPECT_EQ(SpinTextTrim(QStringLiteral("1;5z"), QChar(';')), QStringLiteral("1;5"));

  struct FRow {
    const char* in;
    // False drops dots and commas altogether, so "1.5" becomes "15".
    bool seps;
    QChar sep;
    const char* out;
  };
  // Unlike the trim above, this filter removes characters from anywhere in the text: "-a1b2+"
  // becomes "-12+". Either separator is rewritten to the requested one. It does not check that the
  // result is a number, so "1.2.3" passes whole.
  for (const FRow& r : {FRow{"1.5", true, kDot, "1.5"}, FRow{"1,5", true, kDot, "1.5"}, FRow{"1.5", true, kComma, "1,5"},
                        FRow{"1.5", false, kDot, "15"}, FRow{"-a1b2+", true, kDot, "-12+"},
                        FRow{"1.2.3", true, kDot, "1.2.3"}, FRow{"", true, kDot, ""}})
    EXPECT_EQ(FilterNumericText(QString::fromUtf8(r.in), r.seps, r.sep), QString::fromUtf8(r.out)) << r.in;
}

TEST(SpinText, FixedNotationRoundsHalvesAwayFromZeroOnEighteenDigits) {
  struct Row {
    double v;
    int decimals;
    QChar sep;
    const char* out;
  };
  // Besides the rounding, the rows fix the edges: a negative value that rounds to zero loses its
  // sign (-0.004 gives "0.00"), a carry may lengthen the number (99.999 gives "100.00"), and the
  // count of decimals is held between 0 and 18, so -3 acts as 0 and 40 as 18.
  const Row rows[] = {
      {0.125, 2, kDot, "0.13"},  // exactly representable half
      {2.5, 0, kDot, "3"},       {1.5, 0, kDot, "2"},     {-0.5, 0, kDot, "-1"},
      {0.3, 2, kDot, "0.30"},    {0.1, 2, kComma, "0,10"}, {-0.004, 2, kDot, "0.00"},
      {1e-20, 2, kDot, "0.00"},  {99.999, 2, kDot, "100.00"}, {-99.999, 2, kDot, "-100.00"},
      {123456.789, 1, kDot, "123456.8"}, {0.0, 0, kDot, "0"}, {7.0, 3, kDot, "7.000"},
      {0.05, 1, kDot, "0.1"},  // 0.05 is 0.0500000000000000028 on 18 digits
      {1.0, -3, kDot, "1"},     {1.0, 40, kDot, "1.000000000000000000"},
      {1e17, 0, kDot, "100000000000000000"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(FormatFixed(r.v, r.decimals, r.sep), QString::fromUtf8(r.out)) << r.v << " " << r.decimals;
}

TEST(SpinText, DecimalParsing) {
  struct Row {
    const char* in;
    bool ok;
    double v;
  };
  // At least one digit is needed, on either side of the separator, and a sign may stand only once
  // and in front. Hence "3." and "+.5" are read while "." and "1-2" are refused.
  for (const Row& r : {Row{"1.5", true, 1.5}, Row{"-2", true, -2.0}, Row{"+.5", true, 0.5}, Row{"3.", true, 3.0},
                       Row{"", false, 0}, Row{"-", false, 0}, Row{".", false, 0}, Row{"1.2.3", false, 0},
                       Row{"1-2", false, 0}, Row{"--1", false, 0}}) {
    double v = -123;
    EXPECT_EQ(ParseDecimal(QString::fromUtf8(r.in), kDot, v), r.ok) << r.in;
    // After a refused text v is not compared, so the table promises nothing about what it then
    // holds.
    if (r.ok) {
      EXPECT_DOUBLE_EQ(v, r.v) << r.in;
    }
  }
  double v = 0;
  // 400 nines are close to 1e400, above the largest double of about 1.8e308; the parser must
  // refuse them and not return infinity.
  EXPECT_FALSE(ParseDecimal(QString(400, QChar('9')), kDot, v));  // beyond a double
}

// --- integer spin edit --------------------------------------------------------------------------

TEST(IntSpinModel, ValueReadFromTheText) {
  struct Row {
    const char* text;
    int min;
    int value;
  };
  // Empty text reads as MinValue, but unreadable text reads as 0 even when the minimum is 3.
  // Reading does not clamp, so -7 stays below a minimum of 0. Both ends of the int range are read
  // exactly, and a number beyond them counts as unreadable.
  for (const Row& r : {Row{"", 5, 5}, Row{"45°", 0, 45}, Row{"-7", 0, -7}, Row{"+3", 0, 3}, Row{"12-", 0, 0},
                       Row{"1.5", 0, 0}, Row{"abc", 3, 0}, Row{"99999999999", 0, 0}, Row{"12:30", 0, 0},
                       Row{"2147483647", 0, INT_MAX}, Row{"-2147483648", 0, INT_MIN}}) {
    TIntSpinModel m;
    m.MinValue = r.min;
    m.MaxValue = 100;
    m.SetText(QString::fromUtf8(r.text));
    EXPECT_EQ(m.Value(), r.value) << r.text;
  }
}

TEST(IntSpinModel, WritingClampsUnlessTheRangeIsEmpty) {
  TIntSpinModel m;
  m.MinValue = 0;
  m.MaxValue = 10;
  // SetValue clamps at once, 15 to 10 and -3 to 0. SetText below keeps the 50 as typed until Leave
  // clamps it, so that a number can pass through values outside the range during typing.
  m.SetValue(15);
  EXPECT_EQ(m.Text(), QStringLiteral("10"));
  m.SetValue(-3);
  EXPECT_EQ(m.Text(), QStringLiteral("0"));
  m.Up();
  m.Up();
  EXPECT_EQ(m.Value(), 2);
  m.SetText(QStringLiteral("50"));
  m.Leave();
  EXPECT_EQ(m.Text(), QStringLiteral("10"));

  TIntSpinModel free;  // MinValue = MaxValue = 0: no clamping at all
  free.SetValue(-500);
  EXPECT_EQ(free.Value(), -500);
  free.SetValue(123456);
  free.Leave();
  EXPECT_EQ(free.Value(), 123456);
  // Steps beyond the integer range saturate instead of wrapping.
  free.SetValue(INT_MAX);
  free.Increment = 10;
  free.Up();
  EXPECT_EQ(free.Value(), INT_MAX);
  // Three notches down at an increment of 10 take 30 off the largest int.
  free.Wheel(-120 * 3);
  EXPECT_EQ(free.Value(), INT_MAX - 30);
}

TEST(IntSpinModel, WheelStepsByWholeNotches) {
  struct Row {
    int delta;
    int value;
  };
  // The delta is divided by 120 and truncated toward zero, then multiplied by the increment of 5.
  // So 119 does nothing, -121 is one step down to 45, and -360 is three steps, 50 - 15 = 35.
  for (const Row& r : {Row{120, 55}, Row{240, 60}, Row{119, 50}, Row{-360, 35}, Row{-121, 45}}) {
    TIntSpinModel m;
    m.MinValue = 0;
    m.MaxValue = 100;
    m.Increment = 5;
    m.SetValue(50);
    m.Wheel(r.delta);
    EXPECT_EQ(m.Value(), r.value) << r.delta;
  }
}

TEST(IntSpinModel, SuffixIsAppendedWhileFocusedWithTheCaretBeforeIt) {
  TIntSpinModel m;
  m.MinValue = -360;
  m.MaxValue = 360;
  m.SetText(QStringLiteral("0"));
  // Setting the suffix rewrites the text that is already there, even without focus.
  m.SetAddChar(kDegree);
  EXPECT_EQ(m.Text(), QStringLiteral("0°"));
  m.Focused = true;
  m.SetText(QString(), 0);
  EXPECT_EQ(m.Text(), QString());  // an empty text stays empty
  // The suffix goes behind the caret, which stays at 1, so the next digit typed lands before the
  // degree sign.
  m.SetText(QStringLiteral("7"), 1);
  EXPECT_EQ(m.Text(), QStringLiteral("7°"));
  EXPECT_EQ(m.Caret(), 1);
  EXPECT_EQ(m.Value(), 7);
  // The text already ends in the suffix, and no second one may be added.
  m.SetText(QStringLiteral("45°"), 2);
  EXPECT_EQ(m.Text(), QStringLiteral("45°"));
  EXPECT_EQ(m.Value(), 45);
  // Without focus SetText stores the text as given. The suffix returns only when SetAddChar or a
  // step such as Up writes the text again.
  m.Focused = false;
  m.SetText(QStringLiteral("12"));
  EXPECT_EQ(m.Text(), QStringLiteral("12"));
  // A suffix of the character 0 counts as none.
  m.SetAddChar(QString(QChar(0)));
  EXPECT_EQ(m.AddChar(), QString());
  EXPECT_EQ(m.Text(), QStringLiteral("12"));
  m.SetAddChar(kDegree);
  EXPECT_EQ(m.Text(), QStringLiteral("12°"));
  m.Up();
  EXPECT_EQ(m.Text(), QStringLiteral("13°"));
}

TEST(IntSpinModel, KeyFilter) {
  struct Row {
    char16_t key;
    const char* text;
    int caret;
    // False stands for an editor switched off for typing; the value can then not be changed by
    // keys.
    bool editor;
    bool accepted;
  };
  // A minus is not bound to the front here: at caret 1 it is accepted in "12" but refused in
  // "12-". A plus is refused although the model can read one. With the editor off, digits and 0x08
  // are refused while the control code 0x03 still passes.
  const Row rows[] = {
      {'5', "12", 2, true, true},     {'-', "12", 0, true, true},   {'-', "12-", 1, true, false},
      {'-', "-12", 0, true, true},    {'-', "12", 1, true, true},   {'a', "12", 2, true, false},
      {'.', "12", 2, true, false},    {'+', "12", 0, true, false},  {0x0D, "12", 2, true, false},
      {0x08, "12", 2, true, true},    {0x03, "12", 2, true, true},  {'5', "12", 2, false, false},
      {0x08, "12", 2, false, false},  {0x03, "12", 2, false, true}, {0x7F, "12", 1, true, true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(TIntSpinModel::KeyAccepted(QChar(r.key), TSpinKeyContext{QString::fromUtf8(r.text), r.caret, r.editor}),
              r.accepted)
        << int(r.key) << " in " << r.text << " at " << r.caret << (r.editor ? "" : " (editor off)");
}

// --- decimal spin edit -------------------------------------------------------------------------

TDecimalSpinModel GammaModel() {
  // The numbers are chosen so that the first step down crosses the minimum: 0.3 - 0.5 = -0.2,
  // which is below 0.1. The tests depend on this start, so a change to the increment or the value
  // changes what they cover.
  TDecimalSpinModel m(kDot);
  m.SetMinValue(0.1);
  m.SetMaxValue(10);
  m.Increment = 0.5;
  m.SetValue(0.3);
  return m;
}

TEST(DecimalSpinModel, DownBelowTheMinimumRemembersTheValueForTheNextUp) {
  TDecimalSpinModel m = GammaModel();
  EXPECT_EQ(m.Text(), QStringLiteral("0.30"));
  // The step clamps -0.2 to 0.1 and keeps the 0.3 it came from. The next Up returns to 0.30 and
  // not to 0.1 + 0.5 = 0.60.
  m.Down();
  EXPECT_EQ(m.Text(), QStringLiteral("0.10"));
  EXPECT_TRUE(m.HasNextUp());
  m.Up();
  EXPECT_EQ(m.Text(), QStringLiteral("0.30"));
  EXPECT_FALSE(m.HasNextUp());
  // The remembered value serves once; this Up is an ordinary step, 0.3 + 0.5.
  m.Up();
  EXPECT_EQ(m.Text(), QStringLiteral("0.80"));

  // Typing in between forgets it.
  TDecimalSpinModel t = GammaModel();
  t.Down();
  // Even setting the very text already shown drops the remembered value, so Up gives 0.1 + 0.5 =
  // 0.60.
  t.SetText(QStringLiteral("0.10"));
  t.Up();
  EXPECT_EQ(t.Text(), QStringLiteral("0.60"));

  // Down from the minimum itself remembers nothing.
  TDecimalSpinModel atMin = GammaModel();
  // Nothing is lost by clamping here, as the value already is the minimum, and the next Up is a
  // plain step.
  atMin.SetValue(0.1);
  atMin.Down();
  EXPECT_FALSE(atMin.HasNextUp());
  atMin.Up();
  EXPECT_EQ(atMin.Text(), QStringLiteral("0.60"));

  // Without a range nothing is clamped or remembered.
  TDecimalSpinModel free(kDot);
  free.Increment = 0.5;
  free.SetValue(0.3);
  free.Down();
  EXPECT_EQ(free.Text(), QStringLiteral("-0.20"));
  EXPECT_FALSE(free.HasNextUp());
}

TEST(DecimalSpinModel, ValueReadAndRepairOfUnreadableText) {
  TDecimalSpinModel m = GammaModel();
  m.SetText(QStringLiteral("2,5"));  // either separator reads
  EXPECT_DOUBLE_EQ(m.Value(), 2.5);
  m.SetText(QStringLiteral("20"));  // reading does not clamp...
  EXPECT_DOUBLE_EQ(m.Value(), 20.0);
  m.Leave();  // ...leaving does
  EXPECT_EQ(m.Text(), QStringLiteral("10.00"));
  m.SetText(QStringLiteral("abc"));
  // Value() does more than read: on unreadable text it also writes the repaired value back. The
  // text check must therefore come after this call.
  EXPECT_DOUBLE_EQ(m.Value(), 10.0);  // the last good value, clamped
  EXPECT_EQ(m.Text(), QStringLiteral("10.00"));
  m.SetText(QStringLiteral("1.2.3"));
  EXPECT_DOUBLE_EQ(m.Value(), 10.0);
  m.SetText(QString());
  EXPECT_DOUBLE_EQ(m.Value(), 0.1);  // empty: MinValue

  TDecimalSpinModel fresh(kDot);
  fresh.SetMinValue(1.5);
  fresh.SetMaxValue(3);
  fresh.SetText(QStringLiteral("x"));
  EXPECT_DOUBLE_EQ(fresh.Value(), 1.5);  // nothing read yet: MinValue
}

TEST(DecimalSpinModel, DecimalPlacesAndSuffixRewriteTheText) {
  TDecimalSpinModel m(kComma);
  m.SetMinValue(0);
  m.SetMaxValue(100);
  // 12.375 is exact in binary, a true half at two decimals, and so rounds up to 12,38.
  m.SetValue(12.375);
  EXPECT_EQ(m.Text(), QStringLiteral("12,38"));
  m.SetDecimalPlaces(1);
  EXPECT_EQ(m.Text(), QStringLiteral("12,4"));
  m.SetAddChar(QStringLiteral("%"));
  EXPECT_EQ(m.Text(), QStringLiteral("12,4%"));
  // The value comes from the shown text, suffix ignored, so fewer decimals really lose precision:
  // 12.375 is now 12.4.
  EXPECT_DOUBLE_EQ(m.Value(), 12.4);
  // Two notches down at the initial increment, which is 1 here: 12.4 - 2 = 10.4.
  m.Wheel(-240);
  EXPECT_EQ(m.Text(), QStringLiteral("10,4%"));
}

TEST(DecimalSpinModel, KeyFilter) {
  struct Row {
    char16_t key;
    const char* text;
    int caret;
    // At 0 the separator key is refused, since no digit could follow it.
    int decimals;
    bool editor;
    bool accepted;
  };
  // The signs are stricter than in the integer filter: plus and minus are both accepted, but only
  // at caret 0 and only while the text has no sign. The separator must not come before a sign, as
  // in "5-" at caret 1. With the editor off, digits and 0x08 are refused and the control code 0x16
  // still passes.
  const Row rows[] = {
      {'.', "1", 1, 2, true, true},     {'.', "1.5", 3, 2, true, false},  // second separator
      {'.', "-5", 0, 2, true, false},   // in front of a sign
      {'.', "5-", 1, 2, true, false},   {'.', "-5", 2, 2, true, true},
      {'.', "1", 1, 0, true, false},    // no decimals
      {',', "1", 1, 2, true, false},    // not the separator
      {'-', "5", 0, 2, true, true},     {'+', "5", 0, 2, true, true},     {'-', "5", 1, 2, true, false},
      {'-', "-5", 0, 2, true, false},   {'+', "-5", 0, 2, true, false},   {'7', "1", 1, 2, true, true},
      {'e', "1", 1, 2, true, false},    {0x0D, "1", 1, 2, true, false},   {0x08, "1", 1, 2, true, true},
      {'7', "1", 1, 2, false, false},   {0x08, "1", 1, 2, false, false},  {0x16, "1", 1, 2, false, true},
  };
  for (const Row& r : rows)
    EXPECT_EQ(TDecimalSpinModel::KeyAccepted(QChar(r.key), TSpinKeyContext{QString::fromUtf8(r.text), r.caret, r.editor},
                                             r.decimals, kDot),
              r.accepted)
        << char(r.key) << " in " << r.text << " at " << r.caret;
}

// --- picture button and swatch rules -------------------------------------------------------------

TEST(ImageButtonRules, PictureChoice) {
  using P = TButtonPicture;
  struct Row {
    bool enabled, pressed, hovered, hasDisabled;
    P expected;
  };
  // Enabled is decided first: a disabled button ignores pressed and hovered, and falls back to the
  // normal picture if it has no disabled one. While enabled, pressed wins over hovered.
  for (const Row& r : {Row{true, false, false, false, P::Normal}, Row{true, true, false, false, P::Pressed},
                       Row{true, true, true, false, P::Pressed}, Row{true, false, true, false, P::Hovered},
                       Row{false, false, false, true, P::Disabled}, Row{false, true, true, false, P::Normal},
                       Row{false, false, false, false, P::Normal}, Row{true, false, false, true, P::Normal}}) {
    TImageButtonState s;
    s.Enabled = r.enabled;
    s.Pressed = r.pressed;
    s.Hovered = r.hovered;
    s.HasDisabledPicture = r.hasDisabled;
    EXPECT_EQ(ChooseButtonPicture(s), r.expected) << r.enabled << r.pressed << r.hovered << r.hasDisabled;
  }
}

TEST(ImageButtonRules, Placement) {
  using A = TAlignment;
  EXPECT_EQ(ImageButtonPictureX(A::taLeftJustify, 40, 20, 3), 3);
  // The offset is added for right alignment too, not taken off: 40 - 20 + 3 = 23.
  EXPECT_EQ(ImageButtonPictureX(A::taRightJustify, 40, 20, 3), 23);
  EXPECT_EQ(ImageButtonPictureX(A::taCenter, 41, 20, 3), 13);  // (41 - 20) div 2 + 3
  // (10 - 21) / 2 is -5 here; rounding down would give -6 and move an oversized picture by one
  // pixel.
  EXPECT_EQ(ImageButtonPictureX(A::taCenter, 10, 21, 0), -5);  // integer division truncates toward zero
  // (33 - 20) / 2 is 6, and the offset of -1 makes it 5.
  EXPECT_EQ(ImageButtonPictureY(33, 20, -1), 5);
  // Icon at the right edge; +1 while Down; +2 more while pressed with the shift option.
  EXPECT_EQ(ImageButtonIconPos(100, 30, 16, 10, -4, 1, 2, 3, false, false), (TIntPoint{82, 14}));
  // The position without shifts is 100 - 16 - 4 + 2 = 82 across and (30 - 10) / 2 + 1 + 3 = 14
  // down. Both shifts move the two axes alike and add up, so the last case is 3 further on each.
  EXPECT_EQ(ImageButtonIconPos(100, 30, 16, 10, -4, 1, 2, 3, true, false), (TIntPoint{83, 15}));
  EXPECT_EQ(ImageButtonIconPos(100, 30, 16, 10, -4, 1, 2, 3, true, true), (TIntPoint{85, 17}));
  // Left is 5 + 2 = 7, right is 100 - 40 + 5 + 2 = 67 and centre is (100 - 40) / 2 + 5 + 2 = 37.
  // The height is (30 - 12) / 2 + 1 = 10. The pressed shift then adds 2 to both axes in the last
  // case.
  EXPECT_EQ(ImageButtonTextPos(A::taLeftJustify, 100, 30, 40, 12, 5, 1, 2, 0, false, false), (TIntPoint{7, 10}));
  EXPECT_EQ(ImageButtonTextPos(A::taRightJustify, 100, 30, 40, 12, 5, 1, 2, 0, false, false), (TIntPoint{67, 10}));
  EXPECT_EQ(ImageButtonTextPos(A::taCenter, 100, 30, 40, 12, 5, 1, 2, 0, false, true), (TIntPoint{39, 12}));
}

TEST(ShapeRules, GeometryOfTheStandardShapes) {
  using S = TShapeType;
  struct Row {
    S type;
    int w, h, pen;
    TShapeGeometry g;
  };
  // The outline is inset by half the pen, truncated, and each side becomes size - pen + 1: 65 and
  // 40 with pen 3 give 63 and 38 at 1, 1. Pen 0 gives the same as pen 1. Squares and circles take
  // the shorter side and centre it, so the circle in 80 by 50 with pen 2 has side 49 and starts at
  // 1 + (79 - 49) / 2 = 16. The last number is the corner size, a quarter of the shorter side: 60
  // / 4 = 15.
  const Row rows[] = {
      {S::stRectangle, 65, 65, 1, {0, 0, 65, 65, 0}},  {S::stRectangle, 65, 65, 0, {0, 0, 65, 65, 0}},
      {S::stRectangle, 65, 40, 3, {1, 1, 63, 38, 0}},  {S::stSquare, 100, 60, 1, {20, 0, 60, 60, 0}},
      {S::stSquare, 60, 101, 1, {0, 20, 60, 60, 0}},   {S::stRoundRect, 100, 60, 1, {0, 0, 100, 60, 15}},
      {S::stRoundSquare, 100, 60, 1, {20, 0, 60, 60, 15}}, {S::stEllipse, 80, 50, 2, {1, 1, 79, 49, 0}},
      {S::stCircle, 80, 50, 2, {16, 1, 49, 49, 0}},   {S::stRectangle, 0, 0, 1, {0, 0, 0, 0, 0}},
  };
  for (const Row& r : rows) EXPECT_EQ(ComputeShapeGeometry(r.type, r.w, r.h, r.pen), r.g) << int(r.type) << " " << r.w;
}

// --- widgets ----------------------------------------------------------------------------------------

class ControlWidgets : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  static QPixmap Solid(QColor c, int w = 10, int h = 10) {
    QPixmap p(w, h);
    p.fill(c);
    return p;
  }
  // grab() runs the widget's own painting into a pixmap, so the button and swatch tests need no
  // visible window, and each call sees the current state. The coordinates index the image and
  // match widget units at a pixel ratio of 1.
  static QColor PixelAt(QWidget& w, int x, int y) { return w.grab().toImage().pixelColor(x, y); }
};

TEST_F(ControlWidgets, SpinEditTypingFollowsTheKeyFilterAndTheSuffix) {
  TsQsSpinEdit edit;
  edit.SetMinValue(-360);
  edit.SetMaxValue(360);
  edit.show();
  // A widget has keyboard focus only inside the active window, so the window is activated before
  // setFocus. Platforms that grant no focus skip the test, because the suffix rules for typing
  // depend on it.
  QApplication::setActiveWindow(&edit);
  edit.Editor()->setFocus();
  if (!edit.Editor()->hasFocus()) GTEST_SKIP() << "no keyboard focus on this platform";

  edit.Editor()->setText(QStringLiteral("12"));
  edit.Editor()->setCursorPosition(0);
  QTest::keyClick(edit.Editor(), Qt::Key_Minus);
  EXPECT_EQ(edit.Text(), QStringLiteral("-12"));
  edit.Editor()->setText(QStringLiteral("12-"));
  // The same case as the row for "12-" at caret 1 in the integer key table, now sent as a real key
  // event.
  edit.Editor()->setCursorPosition(1);
  QTest::keyClick(edit.Editor(), Qt::Key_Minus);
  EXPECT_EQ(edit.Text(), QStringLiteral("12-"));
  QTest::keyClicks(edit.Editor(), QStringLiteral("x."));
  EXPECT_EQ(edit.Text(), QStringLiteral("12-"));

  edit.SetAddChar(kDegree);
  edit.Editor()->clear();
  // The first key gives "7°" with the caret before the sign. Only because of that does the 5 that
  // follows give "75°" and a readable value.
  QTest::keyClick(edit.Editor(), Qt::Key_7);
  EXPECT_EQ(edit.Text(), QStringLiteral("7°"));
  EXPECT_EQ(edit.Editor()->cursorPosition(), 1);
  QTest::keyClick(edit.Editor(), Qt::Key_5);
  EXPECT_EQ(edit.Text(), QStringLiteral("75°"));
  EXPECT_EQ(edit.Value(), 75);
  // Up and Down keys step.
  QTest::keyClick(edit.Editor(), Qt::Key_Up);
  EXPECT_EQ(edit.Value(), 76);
}

TEST_F(ControlWidgets, SpinButtonsStepHonourHandlersAndReadOnly) {
  TsQsSpinEdit edit;
  edit.SetMinValue(0);
  edit.SetMaxValue(10);
  edit.SetValue(5);
  QSignalSpy changed(&edit, &TsBaseSpinEdit::changed);
  QTest::mouseClick(edit.UpButton(), Qt::LeftButton);
  EXPECT_EQ(edit.Value(), 6);
  // Only a lower bound is checked; how many signals one click sends is left open.
  EXPECT_GE(changed.count(), 1);
  QTest::mouseClick(edit.DownButton(), Qt::LeftButton);
  QTest::mouseClick(edit.DownButton(), Qt::LeftButton);
  EXPECT_EQ(edit.Value(), 4);

  int ups = 0;
  edit.OnUpClick = [&] { ++ups; };
  edit.ClickUp();
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(edit.Value(), 4);  // the handler replaces the step
  // With the handler gone, the clicks below meet the built-in step again, which is what read-only
  // has to block.
  edit.OnUpClick = nullptr;

  edit.SetReadOnly(true);
  edit.ClickUp();
  edit.ClickDown();
  EXPECT_EQ(edit.Value(), 4);

  TsQsDecimalSpinEdit gamma(kDot, nullptr);
  gamma.SetMinValue(0.1);
  gamma.SetMaxValue(10);
  gamma.SetIncrement(0.5);
  gamma.SetValue(0.3);
  // The numbers of GammaModel again, to show that the widget's clicks go through the model and
  // keep its remembered 0.3.
  gamma.ClickDown();
  EXPECT_EQ(gamma.Text(), QStringLiteral("0.10"));
  gamma.ClickUp();
  EXPECT_EQ(gamma.Text(), QStringLiteral("0.30"));
}

TEST_F(ControlWidgets, PictureButtonShowsTheStatePictureAndClicksOnReleaseInside) {
  TImageButton b;
  // A 10 by 10 picture centred in 32 by 32 covers 11 to 20 on each axis, so the sampled point 16,
  // 16 lies on it.
  b.resize(32, 32);
  b.SetNormalImage(Solid(Qt::red));
  b.SetDownImage(Solid(Qt::green));
  // The second normal picture replaces the first while the button is down.
  b.SetNormalImage2(Solid(Qt::blue));
  EXPECT_EQ(PixelAt(b, 16, 16), QColor(Qt::red));
  b.SetDown(true);
  EXPECT_EQ(PixelAt(b, 16, 16), QColor(Qt::blue));
  b.SetDown(false);

  // Disabled without a disabled picture: the normal one; with it: that one.
  b.setEnabled(false);
  EXPECT_EQ(b.CurrentPicture(), TButtonPicture::Normal);
  EXPECT_EQ(PixelAt(b, 16, 16), QColor(Qt::red));
  b.SetDisabledImage(Solid(Qt::gray));
  EXPECT_EQ(b.CurrentPicture(), TButtonPicture::Disabled);
  EXPECT_EQ(PixelAt(b, 16, 16), QColor(Qt::gray));
  b.setEnabled(true);

  QSignalSpy clicks(&b, &TImageButton::clicked);
  // The press is at 5, 5, away from the sampled point: the whole widget takes the click, not just
  // the spot where the colour is read.
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(b.IsPressed());
  EXPECT_EQ(PixelAt(b, 16, 16), QColor(Qt::green));
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_FALSE(b.IsPressed());
  EXPECT_EQ(clicks.count(), 1);

  // Pressed, dragged out and released outside: no click.
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
  // The event is built by hand because a drag needs the left button among the held buttons, while
  // a move itself is caused by no button. The point 50, 50 lies outside the 32 by 32 widget.
  QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), b.mapToGlobal(QPointF(50, 50)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&b, &move);
  // Leaving the widget already clears the pressed state, so the release outside finds nothing to
  // complete and the count stays at 1.
  EXPECT_FALSE(b.IsPressed());
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ControlWidgets, SwatchPaintsInactiveColoursWhileDisabled) {
  TQsShape s;
  s.resize(20, 20);
  s.SetBrushColor(QColor(10, 200, 30));
  s.SetPenColor(QColor(250, 0, 0));
  s.SetInactiveBrush(QColor(90, 90, 90));
  s.SetInactivePen(QColor(0, 0, 250));
  EXPECT_EQ(PixelAt(s, 10, 10), QColor(10, 200, 30));
  // Column 0 lies on the outline and shows the pen colour, while 10, 10 above is inside and shows
  // the brush.
  EXPECT_EQ(PixelAt(s, 0, 10), QColor(250, 0, 0));
  // Disabling alone must switch both colours; no setter is called again before the pixels are
  // read.
  s.setEnabled(false);
  EXPECT_EQ(PixelAt(s, 10, 10), QColor(90, 90, 90));
  EXPECT_EQ(PixelAt(s, 0, 10), QColor(0, 0, 250));
}

}  // namespace
}  // namespace vx
