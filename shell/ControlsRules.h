// The rules of the custom controls that need no window: the value, text and
// key rules of the integer and decimal spin edits (as small models the
// widgets drive), the picture button's choice of picture and placement, and
// the geometry of the colour swatch.
#pragma once

#include <QChar>
#include <QString>

namespace vx {

// --- spin edits ------------------------------------------------------------------

// The text up to its first character that is not "+", ",", "-", ".", a
// digit, the decimal separator or (with allowColon) ":".
QString SpinTextTrim(const QString& text, QChar decimalSeparator, bool allowColon = false);

// Keeps "+", "-" and the digits; with allowSeparators ".", "," and the
// decimal separator become the decimal separator; everything else is
// dropped.
QString FilterNumericText(const QString& text, bool allowSeparators, QChar decimalSeparator);

// A real in fixed notation: the value taken to 18 significant digits, then
// rounded to `decimals` places with halves away from zero; decimals are
// limited to 0..18; a result that rounds to zero carries no sign.
QString FormatFixed(double value, int decimals, QChar decimalSeparator);

// Reads [+|-]digits[separator digits] (at least one digit); false otherwise
// or when the number does not fit a double.
bool ParseDecimal(const QString& text, QChar decimalSeparator, double& value);

// What the key filters see: a typed character (control characters such as
// backspace 0x08 and Enter 0x0D included), the text and the caret.
struct TSpinKeyContext {
  QString Text;
  int Caret = 0;
  bool EditorEnabled = true;
};

class TIntSpinModel {
 public:
  int Increment = 1;
  int MinValue = 0;
  int MaxValue = 0;
  bool Focused = false;

  const QString& Text() const { return text_; }
  int Caret() const { return caret_; }
  // Text set by typing or by code: the suffix rule runs (while focused, a
  // non-empty text not ending with AddChar gets it, caret before it).
  void SetText(const QString& text, int caret = -1);

  const QString& AddChar() const { return addChar_; }
  // A suffix of the single character 0 counts as empty; the value is read,
  // the suffix stored and the value written back with it.
  void SetAddChar(const QString& suffix);

  // MinValue = MaxValue: no clamping.
  int Clamp(long long x) const;
  // Empty text: MinValue; else the trimmed text (":" also kept) as a decimal
  // integer, 0 when it is none.
  int Value() const;
  // Nothing when equal to Value(); else the text becomes Clamp(v) + AddChar.
  void SetValue(long long v);

  void Up() { SetValue((long long)Value() + Increment); }
  void Down() { SetValue((long long)Value() - Increment); }
  void Wheel(int delta) { SetValue((long long)Value() + (long long)(delta / 120) * Increment); }
  // Leaving the control: a value outside the range is written again.
  void Leave();
  // The key filter: true when the key goes on to the editor.
  static bool KeyAccepted(QChar key, const TSpinKeyContext& c);
  bool KeyAccepted(QChar key, bool editorEnabled = true) const {
    return KeyAccepted(key, TSpinKeyContext{text_, caret_, editorEnabled});
  }

 private:
  void WriteText(const QString& text);
  QString text_;
  int caret_ = 0;
  QString addChar_;
};

class TDecimalSpinModel {
 public:
  double Increment = 1.0;
  bool Focused = false;

  explicit TDecimalSpinModel(QChar decimalSeparator = QChar('.'));

  QChar DecimalSeparator() const { return sep_; }
  double MinValue() const { return min_; }
  double MaxValue() const { return max_; }
  void SetMinValue(double v);
  void SetMaxValue(double v) { max_ = v; }
  int DecimalPlaces() const { return decimals_; }
  // On a change: stored, and Clamp(Value()) written back.
  void SetDecimalPlaces(int d);

  const QString& Text() const { return text_; }
  int Caret() const { return caret_; }
  // Typing or code: clears the remembered next-up value, then the suffix rule.
  void SetText(const QString& text, int caret = -1);

  const QString& AddChar() const { return addChar_; }
  void SetAddChar(const QString& suffix);

  double Clamp(double x) const;
  // Empty text: MinValue; else trimmed, filtered and read (remembered as the
  // last good value); unreadable text gives Clamp(last good value) and the
  // text is rewritten as that value.  Not const: it may rewrite the text.
  double Value();
  // The text becomes Clamp(v) in fixed notation + AddChar; forgets the
  // remembered next-up value.
  void SetValue(double v);

  // Up: the remembered next-up value when there is one, else Value + Increment.
  void Up();
  // Down: Value - Increment; when that falls below MinValue (with a range)
  // from a value other than MinValue, the value is remembered so that the
  // next Up returns exactly to it.
  void Down();
  void Wheel(int delta);
  void Leave();
  bool HasNextUp() const { return hasNextUp_; }

  static bool KeyAccepted(QChar key, const TSpinKeyContext& c, int decimalPlaces, QChar decimalSeparator);
  bool KeyAccepted(QChar key, bool editorEnabled = true) const {
    return KeyAccepted(key, TSpinKeyContext{text_, caret_, editorEnabled}, decimals_, sep_);
  }

 private:
  void WriteText(const QString& text);
  QChar sep_;
  double min_ = 0.0, max_ = 0.0;
  int decimals_ = 2;
  QString text_;
  int caret_ = 0;
  QString addChar_;
  double lastGood_ = 0.0;
  bool everGood_ = false;
  double nextUp_ = 0.0;
  bool hasNextUp_ = false;
};

// --- picture button -------------------------------------------------------------------

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// The state pictures: index 0..3 of the first set (normal, pressed, hovered,
// disabled) or 4..7 of the second set (used while Down).
enum class TButtonPicture { Normal = 0, Pressed = 1, Hovered = 2, Disabled = 3 };
struct TImageButtonState {
  bool Down = false, Enabled = true, Pressed = false, Hovered = false;
  bool HasDisabledPicture = false;  // of the set in use
};
TButtonPicture ChooseButtonPicture(const TImageButtonState& s);

// Left (or top) of the state picture for a control of `size` and a normal
// picture of `pictureSize`.
int ImageButtonPictureX(TAlignment a, int width, int normalWidth, int offsetImageX);
int ImageButtonPictureY(int height, int normalHeight, int offsetImageY);
// The right icon's position (down: +1; pressed with OffsetTextWithDown: +2 more).
struct TIntPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TIntPoint&, const TIntPoint&) = default;
};
TIntPoint ImageButtonIconPos(int width, int height, int iconWidth, int iconHeight, int offsetIconX, int offsetIconY,
                             int offsetImageX, int offsetImageY, bool down, bool pressedShift);
TIntPoint ImageButtonTextPos(TAlignment a, int width, int height, int textWidth, int textHeight, int offsetTextX,
                             int offsetTextY, int offsetImageX, int offsetImageY, bool down, bool pressedShift);

// --- colour swatch -------------------------------------------------------------------

enum class TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
struct TShapeGeometry {
  int X = 0, Y = 0, W = 0, H = 0;  // the outline's box (right and bottom exclusive)
  int Radius = 0;                  // corner radius of the rounded kinds
  friend bool operator==(const TShapeGeometry&, const TShapeGeometry&) = default;
};
// The standard shape's box for a control of width x height and a pen of
// penWidth: pen-width margins, squares and circles centred on the smaller
// side, corner radius a quarter of the smaller side.
TShapeGeometry ComputeShapeGeometry(TShapeType type, int width, int height, int penWidth);

}  // namespace vx
