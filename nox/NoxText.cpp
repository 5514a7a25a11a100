/*
 * Measures multi-line text, turns it into polygon outlines and keeps its owner's size in step with
 * it. CallSize and DrawPolygon build the same layout from the current fields and must advance from
 * line to line alike, or alignment drifts from the measured size. A change that affects the size
 * runs through ChangeAndFit, which then resizes the owner; AdaptiveRect works the other way and
 * fits font and scale to a given rectangle. mStrings is mText split into lines, so code that sets
 * mText has to split it again.
 */
#include "nox/NoxText.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "nox/NoxGraphicEx.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "platform/Numeric.h"
#include "platform/OutlineText.h"
#include "platform/Rounding.h"
#include "platform/TextFile.h"

namespace nox {

namespace {

// NaN becomes the lower limit, so a NaN scale turns into 0, not 1.
float Clamp(float v, float Lo, float Hi) { return vx::ClampFloat(Lo, std::isnan(v) ? Lo : v, Hi); }
TFloatPoint ClampPoint(TFloatPoint v, float Lo, float Hi) {
  return TFloatPoint{Clamp(float(v.X), Lo, Hi), Clamp(float(v.Y), Lo, Hi)};
}
template <class E>
E EnumOf(int v, E Def) {
  return v >= 0 && v <= 2 ? E(v) : Def;
}

// The font and line layout of one measure or draw.
struct TLayout {
  vx::TOutlineFont Font;
  vx::TText32 Text;
  double LineHeight = 0, LineGap = 0;
};

}  // namespace

void TNoxText::Construct() {
  inherited::Construct();
  mFont = "Arial";
  mHeight = 10;
  mStyle = 0;
  mScale = TFloatPoint{1, 1};
  mSkew = TFloatPoint{0, 0};
  mAngle = 0;
  mLineOffset = 0.3f;
  mHAlign = tah_Left;
  mVAlign = tav_Top;
  mText = "Text";
  mStrings = vx::SplitLines(mText);
}

// The font gets its height rounded to a whole number, half to even (12.5 gives 12), while
// LineHeight keeps the exact value. Without Scaled the scale is left out of both glyphs and line
// height, but the skew still applies. The angle isn't set here, so measuring sees upright text.
static TLayout MakeLayout(const std::string& Font, float Height, TFontStyles Style, TFloatPoint Scale,
                          TFloatPoint Skew, float LineOffset, bool Scaled) {
  TLayout l;
  l.Font = vx::TOutlineFont(Font, vx::RoundHalfEven(Height), (Style & fsBold) != 0, (Style & fsItalic) != 0);
  if (Scaled) {
    l.Text.ScaleX = Scale.X;
    l.Text.ScaleY = Scale.Y;
  }
  l.Text.SkewX = Skew.X;
  l.Text.SkewY = Skew.Y;
  l.LineHeight = Scaled ? double(Height) * Scale.Y : double(Height);
  // An offset of 0.3 means no extra gap. With a line height of 10, an offset of 0.5 adds about 2
  // between lines and an offset of 0 pulls them about 3 closer.
  l.LineGap = (double(LineOffset) - 0.3) * l.LineHeight;
  return l;
}

// The width is that of the widest line. The first line counts with its full rectangle, each later
// one with gap, line height and its part below the baseline. With two lines of Top -8 and Bottom
// 2, line height 10 and no gap, the height is 10, then 10 + 10 + 2 = 22. Empty text or a failure
// gives 0 for both, which AdaptiveRect and AdaptiveFontHeight take as nothing to fit.
void TNoxText::CallSize(float& W, float& H, bool Scaled) const {
  W = H = 0;
  if (mStrings.empty()) return;
  try {
    const TLayout l = MakeLayout(mFont, mHeight, mStyle, mScale, mSkew, mLineOffset, Scaled);
    double w = 0, h = 0;
    for (size_t i = 0; i < mStrings.size(); ++i) {
      const TFloatRect r = l.Text.GetTextRect(l.Font, mStrings[i]);
      w = std::max(w, r.Right - r.Left);
      h = i == 0 ? r.Bottom - r.Top : h + l.LineGap + l.LineHeight + r.Bottom;
    }
    W = float(w);
    H = float(h);
  } catch (const std::exception&) {
    W = H = 0;
  }
}

void TNoxText::DrawPolygon(vx::TPolygon32& Polygon, const TFloatRect& Rect) const {
  if (mStrings.empty()) return;
  try {
    TLayout l = MakeLayout(mFont, mHeight, mStyle, mScale, mSkew, mLineOffset, true);
    // Swapped edges ask for flipped text: Right < Left mirrors it, Bottom < Top inverts it and
    // takes the lines last to first.
    const bool mirrored = Rect.Right < Rect.Left, inverted = Rect.Bottom < Rect.Top;
    l.Text.Mirrored = mirrored;
    l.Text.Inverted = inverted;
    float tw, th;
    CallSize(tw, th, true);
    const double T = th;
    const double cx = (Rect.Left + Rect.Right) / 2, cy = (Rect.Top + Rect.Bottom) / 2;
    const size_t n = mStrings.size();
    double s = 0;
    for (size_t k = 0; k < n; ++k) {
      const std::string& line = mStrings[inverted ? n - 1 - k : k];
      const TFloatRect r = l.Text.GetTextRect(l.Font, line);
      // Starts s so that the first baseline lies -Top below the upper edge of the block. For Top
      // -8 and line height 10, s becomes -2, then 8 after the next line; with Bottom 2 and no gap
      // the second baseline is 20, which ends the block at the 22 that CallSize reports.
      if (k == 0) s -= l.LineHeight + r.Top;
      s += l.LineHeight;
      const double w = r.Right - r.Left;
      double x;
      switch (mHAlign) {
        case tah_Center: x = mirrored ? cx + w / 2 : cx - w / 2; break;
        case tah_Right: x = mirrored ? Rect.Right : Rect.Right - w; break;
        default: x = mirrored ? Rect.Left + w : Rect.Left; break;
      }
      double y;
      // Shifts the block as a whole: in a rectangle from 0 to 100 with T = 22, a first baseline of
      // s = 8 lands at 8 for top, 8 + 50 - 11 = 47 for centre and 8 + 100 - 22 = 86 for bottom.
      switch (mVAlign) {
        case tav_Center: y = s + cy - T / 2; break;
        case tav_Bottom: y = s + Rect.Bottom - T; break;
        default: y = Rect.Top + s; break;
      }
      // The start of each line turns around the rectangle's centre and its glyphs turn by the same
      // angle, so the lines rotate as one block.
      const vx::TFloatPoint p = vx::RotatePoint(vx::TFloatPoint{x, y}, cx, cy, mAngle);
      l.Text.Angle = mAngle;
      l.Text.AddLine(l.Font, line, p.X, p.Y, Polygon);
      // Reset so that GetTextRect measures the next line upright.
      l.Text.Angle = 0;
      s += l.LineGap + r.Bottom;
    }
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

// Picks the font height by width alone. Each trial writes mHeight directly, because CallSize reads
// the field, and measures without the scale. For Height 20 and text that fits up to 13.5, the
// trials after 20 and 1 are 11, 16, 14 and 13, and 13 stays.
void TNoxText::AdaptiveFontWidth(float Width, float Height) {
  if (mStrings.empty()) return;
  float w, h;
  auto fits = [&](float height) {
    mHeight = height;
    CallSize(w, h, false);
    return w <= Width;
  };
  // The largest Height - k (k = 0, 1, ...) not below 1 that fits, found by
  // bisection (widths grow with the height); 1 at the latest.
  if (fits(Height) || Height <= 1) {
    mHeight = Height;
    return;
  }
  const int kmax = int(std::floor(Height - 1));
  // Even the smallest step is taken when it doesn't fit: from 20.5 that is 1.5. A Height between 1
  // and 2 leaves no whole step and is kept as it is.
  if (kmax < 1 || !fits(Height - float(kmax))) {
    mHeight = Height - float(std::max(kmax, 0));
    return;
  }
  int lo = 0, hi = kmax;  // lo does not fit, hi does
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (fits(Height - float(mid)))
      hi = mid;
    else
      lo = mid;
  }
  // Set again because the last trial may have been one that didn't fit.
  mHeight = Height - float(hi);
}

void TNoxText::AdaptiveFontHeight(float, float Height) {
  if (mStrings.empty()) return;
  float w, h;
  CallSize(w, h, false);
  if (h <= 0) return;
  // Shares the height evenly, 60 over three lines giving 20 each; AdaptiveRect evens out gaps and
  // width through the scale afterwards.
  mHeight = Height / float(mStrings.size());
}

void TNoxText::AdaptiveFont(float Width, float Height, bool Prop) {
  if (Prop)
    AdaptiveFontWidth(Width, Height);
  else
    AdaptiveFontHeight(Width, Height);
}

// Answers Rect itself when the text matches its rounded size to within 1 each way, otherwise a
// rectangle of the text's size around the same centre. It writes mHeight and mScale past the
// setters, so it records no history and doesn't resize the owner.
TFloatRect TNoxText::AdaptiveRect(const TFloatRect& Rect, bool Prop) {
  float W, H;
  CallSize(W, H, true);
  if (H <= 0) return Rect;
  const int RW = vx::RoundHalfEven(std::fabs(Rect.Right - Rect.Left));
  const int RH = vx::RoundHalfEven(std::fabs(Rect.Bottom - Rect.Top));
  auto same = [&] {
    return std::abs(vx::RoundHalfEven(W) - RW) <= 1 && std::abs(vx::RoundHalfEven(H) - RH) <= 1;
  };
  if (same() || mStrings.empty()) return Rect;
  AdaptiveFont(float(RW), float(RH), Prop);
  if (mHeight >= 1) {
    CallSize(W, H, false);
    if (H <= 0 || W <= 0) return Rect;
    // The text was just measured unscaled, so the quotient is the whole new scale: 100 x 40 into
    // 200 x 50 gives {2, 1.25}. With Prop the width has already chosen the font height, and a
    // scale of 1 keeps the letters in proportion.
    mScale = Prop ? TFloatPoint{1, 1} : ClampPoint(TFloatPoint{RW / double(W), RH / double(H)}, 0, 100);
    CallSize(W, H, true);
    if (same()) return Rect;
  } else {
    // Reached when less than 1 is left per line, such as a height of 2 over three lines. The font
    // is held at 1 and the answered rectangle takes the text's size instead.
    mHeight = 1;
    CallSize(W, H, false);
  }
  const double cx = (Rect.Left + Rect.Right) / 2, cy = (Rect.Top + Rect.Bottom) / 2;
  return TFloatRect{cx - W / 2.0, cy - H / 2.0, cx + W / 2.0, cy + H / 2.0};
}

// Step has to set the fields before FitOwner runs, since the new size is measured from them.
template <class F>
void TNoxText::ChangeAndFit(F Step) {
  // The change and the owner's new size are one history step.
  const TNoxHistoryStep step(History, this);
  Step();
  FitOwner();
}

void TNoxText::FitOwner() {
  TNoxObject* owner = Owner();
  if (!owner) return;
  auto* g3 = NoxCast<TNoxGraphic3>(owner);
  const bool align = g3 && g3->CornerAlign() == -1;
  // A corner alignment of -1 is replaced for the resize by one built from the text's alignment:
  // HAlign 1 and VAlign 2 give 3 * 2 + 1 = 7. The batch below closes in its own block, so the
  // resize is over before -1 is put back. Other settings are left alone.
  if (align) g3->SetCornerAlign(3 * int(mVAlign) + int(mHAlign));
  TNoxFinally back([&] {
    if (align) g3->SetCornerAlign(-1);
  });
  if (auto* g2 = NoxCast<TNoxGraphic2>(owner)) {
    TNoxUpdateBatch batch(g2, 2);
    float w, h;
    CallSize(w, h, true);
    const TFloatRect c = g2->Client();
    g2->SetClient(TFloatRect{c.Left, c.Top, c.Left + w, c.Top + h});
  }
}

void TNoxText::SetHeight(float v) {
  const float c = Clamp(v, 0, 10000);
  if (c != mHeight) DoSetHeight(c, mHeight);
}

void TNoxText::SetScale(TFloatPoint v) {
  const TFloatPoint c = ClampPoint(v, 0, 100);
  if (c != mScale) DoSetScale(c, mScale);
}

void TNoxText::SetSkew(TFloatPoint v) {
  const TFloatPoint c = ClampPoint(v, 0, 1);
  if (c != mSkew) DoSetSkew(c, mSkew);
}

void TNoxText::SetAngle(float v) {
  const float c = NormalizeAngle(std::isnan(v) ? 0.0f : v);
  if (c != mAngle) DoSetAngle(c, mAngle);
}

void TNoxText::SetLineOffset(float v) {
  const float c = Clamp(v, -1, 1);
  if (c != mLineOffset) DoSetLineOffset(c, mLineOffset);
}

void TNoxText::DoSetFont(const std::string& NewValue, const std::string& OldValue) {
  // Copies are passed because an OldValue that refers to mFont would change as soon as the field
  // is assigned.
  ChangeAndFit([&] { SetProp("Font", mFont, std::string(NewValue), std::string(OldValue)); });
}

void TNoxText::DoSetHeight(float NewValue, float OldValue) {
  ChangeAndFit([&] { SetProp("Height", mHeight, NewValue, OldValue); });
}

// Bold and italic are recorded as separate entries, which HistoryAction puts back one bit at a
// time. Going from bold to bold italic records true and true for bold, true and false for italic.
void TNoxText::DoSetStyle(TFontStyles NewValue, TFontStyles OldValue) {
  ChangeAndFit([&] {
    TNoxUpdateBatch batch(this);
    Record("Style", ToVariant(0), ToVariant(0));
    Record("Style.Bold", ToVariant((NewValue & fsBold) != 0), ToVariant((OldValue & fsBold) != 0));
    Record("Style.Italic", ToVariant((NewValue & fsItalic) != 0), ToVariant((OldValue & fsItalic) != 0));
    mStyle = NewValue;
  });
}

void TNoxText::DoSetScale(TFloatPoint NewValue, TFloatPoint OldValue) {
  ChangeAndFit([&] {
    TNoxUpdateBatch batch(this);
    Record("Scale", NewValue, OldValue);
    mScale = NewValue;
  });
}

void TNoxText::DoSetSkew(TFloatPoint NewValue, TFloatPoint OldValue) {
  ChangeAndFit([&] {
    TNoxUpdateBatch batch(this);
    Record("Skew", NewValue, OldValue);
    mSkew = NewValue;
  });
}

void TNoxText::DoSetLineOffset(float NewValue, float OldValue) {
  ChangeAndFit([&] { SetProp("LineOffset", mLineOffset, NewValue, OldValue); });
}

// No refit here or in DoSetVAlign: CallSize doesn't read the alignment, so the size can't change.
void TNoxText::DoSetHAlign(TNoxTextHAlign NewValue, TNoxTextHAlign OldValue) {
  SetProp("HAlign", mHAlign, NewValue, OldValue);
}

void TNoxText::DoSetVAlign(TNoxTextVAlign NewValue, TNoxTextVAlign OldValue) {
  SetProp("VAlign", mVAlign, NewValue, OldValue);
}

void TNoxText::DoSetText(const std::string& NewValue, const std::string& OldValue) {
  ChangeAndFit([&] {
    TNoxUpdateBatch batch(this);
    // Recorded before the assignment, as OldValue may refer to mText.
    Record("Text", ToVariant(NewValue), ToVariant(OldValue));
    mText = NewValue;
    mStrings = vx::SplitLines(mText);
  });
}

void TNoxText::AfterChange() {
  RaiseOwnerUpdateLevel(*this, Owner());
  inherited::AfterChange();
}

void TNoxText::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  auto* src = static_cast<TNoxText*>(From);
  mFont = src->mFont;
  mHeight = src->mHeight;
  mStyle = src->mStyle;
  mScale = src->mScale;
  mSkew = src->mSkew;
  mAngle = src->mAngle;
  mLineOffset = src->mLineOffset;
  mHAlign = src->mHAlign;
  mVAlign = src->mVAlign;
  mText = src->mText;
  mStrings = vx::SplitLines(mText);
}

void TNoxText::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  RestoreProp(Note, Action, "Font", mFont);
  RestoreProp(Note, Action, "Height", mHeight);
  // A style change: bold and italic set or cleared from the current style
  // (the "Style" marker itself may be dropped by the note as unchanged).
  bool b = false;
  if (RestoreProp(Note, Action, "Style.Bold", b)) mStyle = b ? (mStyle | fsBold) : (mStyle & ~fsBold);
  if (RestoreProp(Note, Action, "Style.Italic", b)) mStyle = b ? (mStyle | fsItalic) : (mStyle & ~fsItalic);
  RestoreProp(Note, Action, "Scale", mScale);
  RestoreProp(Note, Action, "Skew", mSkew);
  RestoreProp(Note, Action, "Angle", mAngle);
  RestoreProp(Note, Action, "LineOffset", mLineOffset);
  // Restored through an int so that a number outside 0..2 can be caught before it becomes an enum
  // value.
  int a = mHAlign;
  if (RestoreProp(Note, Action, "HAlign", a)) mHAlign = EnumOf(a, tah_Left);
  a = mVAlign;
  if (RestoreProp(Note, Action, "VAlign", a)) mVAlign = EnumOf(a, tav_Top);
  if (RestoreProp(Note, Action, "Text", mText)) mStrings = vx::SplitLines(mText);
  inherited::HistoryAction(Action, Note);
}

// A missing attribute takes the default that SaveNoteProp passes for it, so the two lists must
// change together. Those defaults aren't all the values of Construct: a new text has a line offset
// of 0.3, a document without the attribute means 0. The text itself is the element's content, not
// an attribute.
void TNoxText::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mFont = Note.GetProperty("Font", "Arial");
  mHeight = Clamp(Note.GetProperty("Height", 10.0f), 0, 10000);
  mStyle = 0;
  if (Note.GetProperty("Bold", false)) mStyle |= fsBold;
  if (Note.GetProperty("Italic", false)) mStyle |= fsItalic;
  mScale = ClampPoint(Note.GetProperty("Scale", TFloatPoint{1, 1}), 0, 100);
  mSkew = ClampPoint(Note.GetProperty("Skew", TFloatPoint{0, 0}), 0, 1);
  const float angle = Note.GetProperty("Angle", 0.0f);
  mAngle = NormalizeAngle(std::isnan(angle) ? 0.0f : angle);
  mLineOffset = Clamp(Note.GetProperty("LineOffset", 0.0f), -1, 1);
  mHAlign = EnumOf(Note.GetProperty("HAlign", 1), tah_Center);
  mVAlign = EnumOf(Note.GetProperty("VAlign", 1), tav_Center);
  mText = Note.Text();
  mStrings = vx::SplitLines(mText);
}

void TNoxText::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("Font", mFont, std::string("Arial"));
  Note.SetProperty("Height", mHeight, 10.0f);
  Note.SetProperty("Bold", (mStyle & fsBold) != 0, false);
  Note.SetProperty("Italic", (mStyle & fsItalic) != 0, false);
  Note.SetProperty("Scale", mScale, TFloatPoint{1, 1});
  Note.SetProperty("Skew", mSkew, TFloatPoint{0, 0});
  Note.SetProperty("Angle", mAngle, 0.0f);
  Note.SetProperty("LineOffset", mLineOffset, 0.0f);
  Note.SetProperty("HAlign", int(mHAlign), 1);
  Note.SetProperty("VAlign", int(mVAlign), 1);
  Note.SetText(mText);
}

void RegisterNoxTextClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxText::StaticClass());
}

}  // namespace nox
