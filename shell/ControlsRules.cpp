/*
 * Turns spin edit text into numbers and back, filters typed keys, and places the pictures,
 * captions and outlines of the painted controls. In both spin models the text is the stored value:
 * a read cuts off the suffix and parses the rest, and a write clamps, formats, appends the suffix
 * and ends in SetText. The decimal model also keeps the last number it could read and a value for
 * the next Up, so a read there can rewrite the text. The button and swatch functions keep no
 * state.
 */
#include "shell/ControlsRules.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace vx {

namespace {
bool IsControlChar(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }
constexpr char16_t kEnter = 0x0D;
constexpr char16_t kBackspace = 0x08;
bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool IsSign(QChar c) { return c == QLatin1Char('+') || c == QLatin1Char('-'); }
}  // namespace

// A suffix falls off at its first foreign character, so "12 px" gives "12". Signs pass anywhere:
// "1-2" stays whole and is left for the parser to refuse.
QString SpinTextTrim(const QString& text, QChar sep, bool allowColon) {
  qsizetype i = 0;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    const bool ok = IsDigit(c) || c == QLatin1Char('+') || c == QLatin1Char(',') || c == QLatin1Char('-') ||
                    c == QLatin1Char('.') || c == sep || (allowColon && c == QLatin1Char(':'));
    if (!ok) break;
  }
  return text.left(i);
}

// With sep ',' the text "1.5" becomes "1,5". Repeated separators are kept, so "1.234,5" becomes
// "1,234,5", which ParseDecimal refuses.
QString FilterNumericText(const QString& text, bool allowSeparators, QChar sep) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (IsDigit(c) || IsSign(c))
      out += c;
    else if (allowSeparators && (c == QLatin1Char('.') || c == QLatin1Char(',') || c == sep))
      out += sep;
  }
  return out;
}

// The number is rebuilt with '.' as its point because std::from_chars reads that form whatever the
// locale, and without the sign because it accepts no leading '+'. A false return leaves value
// untouched.
bool ParseDecimal(const QString& text, QChar sep, double& value) {
  std::string s;
  qsizetype i = 0;
  bool neg = false;
  if (i < text.size() && IsSign(text[i])) {
    neg = text[i] == QLatin1Char('-');
    ++i;
  }
  int digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) s += char(text[i].unicode());
  if (i < text.size() && text[i] == sep) {
    s += '.';
    ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) s += char(text[i].unicode());
  }
  if (i != text.size() || digits == 0) return false;
  if (s.front() == '.') s.insert(s.begin(), '0');
  double v = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  value = neg ? -v : v;
  return true;
}

// Rounds on printed decimal digits, not on the binary value: 1.005 prints as 1.00499999999999989
// and gives "1.00" at two places, while 1.25 gives "1.3" at one. A value that is not finite is
// written as zero.
QString FormatFixed(double value, int decimals, QChar sep) {
  decimals = std::clamp(decimals, 0, 18);
  if (!std::isfinite(value)) value = 0.0;
  // 18 significant digits first (the precision of the fixed format), then
  // the decimal rounding on those digits, halves away from zero.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
  std::string mant;
  int exp10 = 0;
  {
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9') mant += *p;
    if (*p == 'e') exp10 = std::atoi(p + 1);
  }
  // mant holds 18 digits d0 d1 ... with value = 0.d0d1... * 10^(exp10 + 1).
  const int intDigits = exp10 + 1;  // digits before the point (may be <= 0)
  const int keep = intDigits + decimals;  // digits of mant kept
  std::string digits;  // the kept digits, possibly with leading zeros added
  // No digit of mant reaches the last place. With keep at 0 the first dropped digit is mant[0], so
  // 0.5 at zero places becomes "1" and 0.004 at two places "0.00".
  if (keep <= 0) {
    const bool up = keep == 0 && mant[0] >= '5';
    digits = std::string(size_t(decimals) + 1, '0');
    if (up) digits.back() = '1';
  } else {
    if (keep >= int(mant.size())) {
      digits = mant + std::string(size_t(keep) - mant.size(), '0');
    } else {
      digits = mant.substr(0, size_t(keep));
      if (mant[size_t(keep)] >= '5') {
        // The carry turns trailing nines into zeros and may add a digit: 99.5 at zero places goes
        // from "99" to "00" to "100".
        int k = int(digits.size()) - 1;
        while (k >= 0 && digits[size_t(k)] == '9') digits[size_t(k--)] = '0';
        if (k >= 0)
          ++digits[size_t(k)];
        else
          digits.insert(digits.begin(), '1');
      }
    }
    // At least one digit before the point.
    if (int(digits.size()) < decimals + 1) digits.insert(0, size_t(decimals + 1) - digits.size(), '0');
  }
  std::string intPart = digits.substr(0, digits.size() - size_t(decimals));
  const std::string frac = digits.substr(digits.size() - size_t(decimals));
  // Leading zeros of the integer part.
  size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
  const bool zero = intPart == "0" && frac.find_first_not_of('0') == std::string::npos;
  QString out;
  if (value < 0 && !zero) out += QLatin1Char('-');
  out += QString::fromLatin1(intPart.c_str());
  if (decimals > 0) {
    out += sep;
    out += QString::fromLatin1(frac.c_str());
  }
  return out;
}

// --- integer spin edit ----------------------------------------------------------------------

int TIntSpinModel::Clamp(long long x) const {
  // Equal bounds mean no range. x is a long long so that a step past INT_MAX is still compared
  // correctly and then held to the int limits.
  if (MinValue != MaxValue) {
    if (x < MinValue) x = MinValue;
    if (x > MaxValue) x = MaxValue;
  }
  return int(std::clamp<long long>(x, INT_MIN, INT_MAX));
}

// The result is not clamped, so typed text may stand outside the range until Leave. As ":" passes
// the trim, "12:30" fails as a whole and gives 0, not 12.
int TIntSpinModel::Value() const {
  if (text_.isEmpty()) return MinValue;
  bool ok = false;
  const int v = SpinTextTrim(text_, QLatin1Char('.'), true).toInt(&ok, 10);
  return ok ? v : 0;
}

void TIntSpinModel::SetValue(long long v) {
  // The early return keeps the typed form: setting 7 leaves "007" alone, and setting MinValue
  // leaves an empty box empty.
  if (v == Value()) return;
  WriteText(QString::number(Clamp(v)) + addChar_);
}

void TIntSpinModel::WriteText(const QString& text) { SetText(text, int(text.size())); }

void TIntSpinModel::SetText(const QString& text, int caret) {
  text_ = text;
  caret_ = caret < 0 ? int(text.size()) : std::min(caret, int(text.size()));
  // Typing "5" with the suffix " px" gives "5 px" with the caret at 1, so typing goes on before
  // the suffix.
  if (Focused && !addChar_.isEmpty() && !text_.isEmpty() && !text_.endsWith(addChar_)) {
    text_ += addChar_;
    caret_ = int(text_.size() - addChar_.size());
  }
}

void TIntSpinModel::SetAddChar(const QString& suffix) {
  const QString s = (suffix.size() == 1 && suffix[0].unicode() == 0) ? QString() : suffix;
  if (s == addChar_) return;
  const int v = Value();
  addChar_ = s;
  // Written back even when the number is unchanged, so the text shows the
  // new suffix.
  WriteText(QString::number(Clamp(v)) + addChar_);
}

void TIntSpinModel::Leave() {
  const int v = Value();
  if (Clamp(v) != v) WriteText(QString::number(Clamp(v)) + addChar_);
}

bool TIntSpinModel::KeyAccepted(QChar key, const TSpinKeyContext& c) {
  bool valid = key == QLatin1Char('-') || IsDigit(key) || (IsControlChar(key) && key.unicode() != kEnter);
  if (key == QLatin1Char('-') && c.Text.contains(QLatin1Char('-')) && c.Caret != 0) valid = false;
  if (!valid) return false;
  if (!c.EditorEnabled && (!IsControlChar(key) || key.unicode() == kBackspace)) return false;
  return true;
}

// --- decimal spin edit ----------------------------------------------------------------------

TDecimalSpinModel::TDecimalSpinModel(QChar sep) : sep_(sep) {}

void TDecimalSpinModel::SetMinValue(double v) {
  min_ = v;
  // Until some text has been read, the fallback value follows the minimum.
  if (!everGood_) lastGood_ = v;
}

double TDecimalSpinModel::Clamp(double x) const {
  if (min_ == max_) return x;
  if (x < min_) return min_;
  if (x > max_) return max_;
  return x;
}

// A good read is returned even when outside the range. After a read of 3.5, the text "abc" is
// rewritten as "3.50" at two places, and that write also drops the remembered next-up value.
double TDecimalSpinModel::Value() {
  if (text_.isEmpty()) return min_;
  const QString filtered = FilterNumericText(SpinTextTrim(text_, sep_, false), true, sep_);
  double v = 0.0;
  if (ParseDecimal(filtered, sep_, v)) {
    lastGood_ = v;
    everGood_ = true;
    return v;
  }
  const double c = Clamp(lastGood_);
  WriteText(FormatFixed(c, decimals_, sep_) + addChar_);
  return c;
}

void TDecimalSpinModel::WriteText(const QString& text) { SetText(text, int(text.size())); }

void TDecimalSpinModel::SetText(const QString& text, int caret) {
  hasNextUp_ = false;
  text_ = text;
  caret_ = caret < 0 ? int(text.size()) : std::min(caret, int(text.size()));
  if (Focused && !addChar_.isEmpty() && !text_.isEmpty() && !text_.endsWith(addChar_)) {
    text_ += addChar_;
    caret_ = int(text_.size() - addChar_.size());
  }
}

void TDecimalSpinModel::SetValue(double v) {
  hasNextUp_ = false;
  if (!std::isfinite(v)) v = lastGood_;
  // Written even when the value is unchanged. The text is the store, so further places are lost:
  // 1.239 at two places reads back as 1.24.
  WriteText(FormatFixed(Clamp(v), decimals_, sep_) + addChar_);
}

void TDecimalSpinModel::SetDecimalPlaces(int d) {
  if (d == decimals_) return;
  // Stored before Value() runs, so that a rewrite of unreadable text already uses the new number
  // of places.
  decimals_ = d;
  SetValue(Clamp(Value()));
}

void TDecimalSpinModel::SetAddChar(const QString& suffix) {
  const QString s = (suffix.size() == 1 && suffix[0].unicode() == 0) ? QString() : suffix;
  if (s == addChar_) return;
  const double v = Value();
  addChar_ = s;
  SetValue(v);
}

void TDecimalSpinModel::Up() {
  if (hasNextUp_) {
    const double v = nextUp_;
    hasNextUp_ = false;
    SetValue(v);
    return;
  }
  SetValue(Value() + Increment);
}

// With a range of 0 to 10 and an increment of 1, Down from 0.5 stops at 0 and remembers 0.5, so Up
// returns to 0.5 and not to 1. A second Down at 0 forgets it.
void TDecimalSpinModel::Down() {
  hasNextUp_ = false;
  const double v = Value();
  const bool remember = min_ != max_ && v - Increment < min_ && v != min_;
  SetValue(v - Increment);
  // Set after SetValue, which clears the flag.
  if (remember) {
    nextUp_ = v;
    hasNextUp_ = true;
  }
}

// One wheel notch is 120 and the division drops the rest: -240 is two steps down, 60 is none.
void TDecimalSpinModel::Wheel(int delta) { SetValue(Value() + double(delta / 120) * Increment); }

void TDecimalSpinModel::Leave() {
  const double v = Value();
  if (Clamp(v) != v) SetValue(v);
}

bool TDecimalSpinModel::KeyAccepted(QChar key, const TSpinKeyContext& c, int decimalPlaces, QChar sep) {
  const bool valid = IsSign(key) || IsDigit(key) || key == sep || (IsControlChar(key) && key.unicode() != kEnter);
  if (!valid) return false;
  if (key == sep) {
    // A separator typed before the sign would give text such as ",-5", so a sign at or after the
    // caret refuses it.
    bool signAtOrAfterCaret = false;
    for (qsizetype i = std::max(0, c.Caret); i < c.Text.size(); ++i)
      if (IsSign(c.Text[i])) signAtOrAfterCaret = true;
    if (decimalPlaces < 1 || c.Text.contains(sep) || signAtOrAfterCaret) return false;
  }
  if (IsSign(key)) {
    const bool hasSign = c.Text.contains(QLatin1Char('+')) || c.Text.contains(QLatin1Char('-'));
    if (c.Caret != 0 || hasSign) return false;
  }
  if (!c.EditorEnabled && (!IsControlChar(key) || key.unicode() == kBackspace)) return false;
  return true;
}

// --- picture button ----------------------------------------------------------------------------

TButtonPicture ChooseButtonPicture(const TImageButtonState& s) {
  // A disabled button without a disabled picture shows the normal one and ignores the other flags.
  // Pressed comes before Hovered because both are usually set while the mouse button is held.
  if (!s.Enabled && s.HasDisabledPicture) return TButtonPicture::Disabled;
  if (s.Enabled && s.Pressed) return TButtonPicture::Pressed;
  if (s.Enabled && s.Hovered) return TButtonPicture::Hovered;
  return TButtonPicture::Normal;
}

int ImageButtonPictureX(TAlignment a, int width, int normalWidth, int offsetImageX) {
  switch (a) {
    case TAlignment::taLeftJustify: return offsetImageX;
    case TAlignment::taRightJustify: return width - normalWidth + offsetImageX;
    case TAlignment::taCenter: break;
  }
  return (width - normalWidth) / 2 + offsetImageX;
}

int ImageButtonPictureY(int height, int normalHeight, int offsetImageY) {
  return offsetImageY + (height - normalHeight) / 2;
}

TIntPoint ImageButtonIconPos(int width, int height, int iconWidth, int iconHeight, int offsetIconX, int offsetIconY,
                             int offsetImageX, int offsetImageY, bool down, bool pressedShift) {
  TIntPoint p{width + offsetIconX + offsetImageX - iconWidth, (height - iconHeight) / 2 + offsetIconY + offsetImageY};
  // The shifts add up to 3 at most: without offsets, a 16 wide icon in a width of 100 sits at 84,
  // or at 87 with both.
  const int shift = (down ? 1 : 0) + (pressedShift ? 2 : 0);
  p.X += shift;
  p.Y += shift;
  return p;
}

TIntPoint ImageButtonTextPos(TAlignment a, int width, int height, int textWidth, int textHeight, int offsetTextX,
                             int offsetTextY, int offsetImageX, int offsetImageY, bool down, bool pressedShift) {
  TIntPoint p;
  switch (a) {
    case TAlignment::taLeftJustify: p.X = offsetTextX + offsetImageX; break;
    case TAlignment::taRightJustify: p.X = width + offsetTextX + offsetImageX - textWidth; break;
    case TAlignment::taCenter: p.X = (width - textWidth) / 2 + offsetTextX + offsetImageX; break;
  }
  p.Y = (height - textHeight) / 2 + offsetTextY + offsetImageY;
  const int shift = (down ? 1 : 0) + (pressedShift ? 2 : 0);
  p.X += shift;
  p.Y += shift;
  return p;
}

// --- colour swatch -------------------------------------------------------------------------------

TShapeGeometry ComputeShapeGeometry(TShapeType type, int width, int height, int penWidth) {
  penWidth = std::max(0, penWidth);
  TShapeGeometry g;
  // The margin is half the pen, as the pen is centred on the outline: a pen of 3 in a width of 65
  // gives X = 1 and W = 63.
  g.X = g.Y = penWidth / 2;
  g.W = width - penWidth + 1;
  g.H = height - penWidth + 1;
  if (penWidth == 0) {
    --g.W;
    --g.H;
  }
  const int s = std::min(g.W, g.H);
  if (type == TShapeType::stSquare || type == TShapeType::stRoundSquare || type == TShapeType::stCircle) {
    // A square with a pen of 1 in 65 x 41 has s = 41 and moves right by (65 - 41) / 2 = 12.
    g.X += (g.W - s) / 2;
    g.Y += (g.H - s) / 2;
    g.W = g.H = s;
  }
  if (type == TShapeType::stRoundRect || type == TShapeType::stRoundSquare) g.Radius = std::max(0, s / 4);
  return g;
}

}  // namespace vx
