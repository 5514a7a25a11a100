// Text objects: a multi-line text turned into glyph outlines.  TNoxText
// holds the font, height, style, scale, skew, turn, line spacing and
// alignment of a text, measures it, adds its outlines to a polygon placed in
// a rectangle, fits its font to a rectangle and keeps the placed object that
// owns it as large as the text.  The text's underline and strike-out are
// neither stored nor drawn.
#pragma once

#include <string>
#include <vector>

#include "nox/NoxGraphic.h"
#include "platform/Vector.h"

namespace nox {

enum TNoxTextHAlign : int { tah_Left = 0, tah_Center = 1, tah_Right = 2 };
enum TNoxTextVAlign : int { tav_Top = 0, tav_Center = 1, tav_Bottom = 2 };

using TFontStyles = unsigned;
constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

class TNoxText : public TNoxGraphic {
  NOX_CLASS(TNoxText, TNoxGraphic)

 public:
  const std::string& Font() const { return mFont; }
  void SetFont(const std::string& v) {
    if (v != mFont) DoSetFont(v, mFont);
  }
  float Height() const { return mHeight; }
  void SetHeight(float v);  // 0..10000
  TFontStyles Style() const { return mStyle; }
  void SetStyle(TFontStyles v) {
    if (v != mStyle) DoSetStyle(v, mStyle);
  }
  TFloatPoint Scale() const { return mScale; }
  void SetScale(TFloatPoint v);  // each 0..100
  TFloatPoint Skew() const { return mSkew; }
  void SetSkew(TFloatPoint v);  // each 0..1
  float Angle() const { return mAngle; }
  void SetAngle(float v);  // degrees, into [0, 360)
  float LineOffset() const { return mLineOffset; }
  void SetLineOffset(float v);  // -1..1
  TNoxTextHAlign HAlign() const { return mHAlign; }
  void SetHAlign(TNoxTextHAlign v) {
    if (v != mHAlign) DoSetHAlign(v, mHAlign);
  }
  TNoxTextVAlign VAlign() const { return mVAlign; }
  void SetVAlign(TNoxTextVAlign v) {
    if (v != mVAlign) DoSetVAlign(v, mVAlign);
  }
  const std::string& Text() const { return mText; }
  void SetText(const std::string& v) {
    if (v != mText) DoSetText(v, mText);
  }
  const std::vector<std::string>& Strings() const { return mStrings; }

  // The text's width and height; with Scaled the scale applies.
  void CallSize(float& W, float& H, bool Scaled) const;
  // Appends the outlines of every line, placed in Rect: mirrored when its
  // right lies left of its left, upside down (lines in reverse order) when
  // its bottom lies above its top; turned by Angle about Rect's centre.
  void DrawPolygon(vx::TPolygon32& Polygon, const TFloatRect& Rect) const;
  // Set the height directly (no history).  The width fit takes the largest
  // height, in steps of 1 down from Height and not below 1, whose unscaled
  // width is not above Width; the height fit gives each line Height / lines.
  void AdaptiveFontWidth(float Width, float Height);
  void AdaptiveFontHeight(float Width, float Height);
  void AdaptiveFont(float Width, float Height, bool Prop);
  // Fits the font (and without Prop the scale) to Rect; the rectangle the
  // text then takes, centred on Rect.
  TFloatRect AdaptiveRect(const TFloatRect& Rect, bool Prop);

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void AfterChange() override;
  virtual void DoSetFont(const std::string& NewValue, const std::string& OldValue);
  virtual void DoSetHeight(float NewValue, float OldValue);
  virtual void DoSetStyle(TFontStyles NewValue, TFontStyles OldValue);
  virtual void DoSetScale(TFloatPoint NewValue, TFloatPoint OldValue);
  virtual void DoSetSkew(TFloatPoint NewValue, TFloatPoint OldValue);
  virtual void DoSetAngle(float NewValue, float OldValue) { SetProp("Angle", mAngle, NewValue, OldValue); }
  virtual void DoSetLineOffset(float NewValue, float OldValue);
  virtual void DoSetHAlign(TNoxTextHAlign NewValue, TNoxTextHAlign OldValue);
  virtual void DoSetVAlign(TNoxTextVAlign NewValue, TNoxTextVAlign OldValue);
  virtual void DoSetText(const std::string& NewValue, const std::string& OldValue);
  // Sizes the owner's client area to the text, about the corner that
  // matches the alignment.
  void FitOwner();
  template <class F>
  void ChangeAndFit(F Step);

  std::string mFont = "Arial";
  float mHeight = 10;
  TFontStyles mStyle = 0;
  TFloatPoint mScale{1, 1};
  TFloatPoint mSkew{0, 0};
  float mAngle = 0;
  float mLineOffset = 0.3f;
  TNoxTextHAlign mHAlign = tah_Left;
  TNoxTextVAlign mVAlign = tav_Top;
  std::string mText = "Text";
  std::vector<std::string> mStrings;
};

void RegisterNoxTextClasses();

}  // namespace nox
