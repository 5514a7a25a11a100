// Raster effects of layers: contour, frame, soft and inner shadow, glow,
// reflection and bleed.  An effect answers how far the drawn area grows
// around its object (CalcBorder) and paints itself into the layer's buffer,
// which already holds the object's pixels (Apply).
//
// Every effect measures either absolutely (Persent false: lengths in the
// object's stored units, read and written in design units through the
// design scale) or relatively (Persent true: fractions 0..1 of the buffer's
// smaller side, of its height for the reflection; Apply then keeps the
// drawn rectangle).
#pragma once

#include "nox/NoxGraphic.h"
#include "nox/NoxImage.h"
#include "platform/Bitmap32.h"

namespace nox {

using vx::TColor32;

class TNoxEffect : public TNoxGraphic {
  NOX_CLASS(TNoxEffect, TNoxGraphic)

 public:
  bool Persent() const { return mPersent; }
  // Not recorded in the history.
  void SetPersent(bool v) {
    if (v != mPersent) DoSetPersent(v, mPersent);
  }
  // Border grown by the room the effect draws in around the object.
  virtual TFloatRect CalcBorder(TNoxObject* Target, const TFloatRect& Border);
  // Paints into Buffer; Rect is the area covered so far and becomes the
  // grown area where the kind says so.  Never raises.
  virtual void Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect);

  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void AfterChange() override;
  virtual void DoSetPersent(bool NewValue, bool OldValue);

  // Lengths between the caller's units and the stored ones: converted in
  // absolute measure after clamping into Lo..Hi, clamped into 0..1 in
  // relative measure.
  float LengthOut(float v) const { return mPersent ? v : OrigToDesign(v); }
  TFloatPoint LengthOut(TFloatPoint v) const { return mPersent ? v : OrigToDesign(v); }
  TFloatRect LengthOut(const TFloatRect& v) const { return mPersent ? v : OrigToDesign(v); }
  float LengthIn(float v, float Lo, float Hi) const;
  TFloatPoint LengthIn(TFloatPoint v, float Lo, float Hi) const;
  TFloatRect LengthIn(const TFloatRect& v, float Lo, float Hi) const;
  // A stored length read from a document, clamped the same way.
  float StoredLength(float v, float Lo, float Hi) const;
  TFloatPoint StoredLength(TFloatPoint v, float Lo, float Hi) const;
  TFloatRect StoredLength(const TFloatRect& v, float Lo, float Hi) const;

  bool mPersent = false;
};

class TNoxEffectConture : public TNoxEffect {
  NOX_CLASS(TNoxEffectConture, TNoxEffect)

 public:
  TColor32 Color() const { return mColor; }
  void SetColor(TColor32 v) {
    if (v != mColor) DoSetColor(v, mColor);
  }
  // Band widths per side; each 0..10000 (design).
  TFloatRect Size() const { return LengthOut(mSize); }
  void SetSize(const TFloatRect& v);

  TFloatRect CalcBorder(TNoxObject* Target, const TFloatRect& Border) override;
  void Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect) override;
  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetColor(TColor32 NewValue, TColor32 OldValue) { SetProp("Color", mColor, NewValue, OldValue); }
  virtual void DoSetSize(const TFloatRect& NewValue, const TFloatRect& OldValue);

  TColor32 mColor = 0xFFFFFFFFu;
  TFloatRect mSize{2, 2, 2, 2};
};

enum TNoxEffectFrameMode : int { efm_Art = 0, efm_Segment = 1 };

class TNoxEffectFrameMaskInter : public TNoxImage {
  NOX_CLASS(TNoxEffectFrameMaskInter, TNoxImage)
};
class TNoxEffectFrameMaskOuter : public TNoxImage {
  NOX_CLASS(TNoxEffectFrameMaskOuter, TNoxImage)
};
class TNoxEffectFrameImage : public TNoxImage {
  NOX_CLASS(TNoxEffectFrameImage, TNoxImage)
};

// A frame around the object.  It keeps its art rectangle, segment width,
// masks and picture but paints nothing yet; the segment width and the
// transparency are not stored in documents.
class TNoxEffectFrame : public TNoxEffect {
  NOX_CLASS(TNoxEffectFrame, TNoxEffect)

 public:
  TNoxEffectFrameMode Mode() const { return mMode; }
  // A plain write, not recorded.
  void SetMode(TNoxEffectFrameMode v) { mMode = v; }
  TFloatRect ArtRect() const { return mArtRect; }
  // Each side 0..10000.
  void SetArtRect(const TFloatRect& v);
  float SegmentWidth() const { return mSegmentWidth; }
  void SetSegmentWidth(float v);
  float Transparent() const { return mTransparent; }
  void SetTransparent(float v);
  TNoxEffectFrameMaskInter* MaskInter() const { return mMaskInter; }
  TNoxEffectFrameMaskOuter* MaskOuter() const { return mMaskOuter; }
  TNoxEffectFrameImage* Image() const { return mImage; }

  TFloatRect CalcBorder(TNoxObject* Target, const TFloatRect& Border) override;
  // Grows Rect; a frame picture that does not load is listed in
  // NoxFailedImages.
  void Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect) override;
  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void Destruct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetArtRect(const TFloatRect& NewValue, const TFloatRect& OldValue);
  virtual void DoSetSegmentWidth(float NewValue, float OldValue) {
    SetProp("SegmentWidth", mSegmentWidth, NewValue, OldValue);
  }
  virtual void DoSetTransparent(float NewValue, float OldValue) {
    SetProp("Transparent", mTransparent, NewValue, OldValue);
  }

  TNoxEffectFrameMode mMode = efm_Art;
  TFloatRect mArtRect{0, 0, 0, 0};
  float mSegmentWidth = 0;
  TNoxEffectFrameMaskInter* mMaskInter = nullptr;
  TNoxEffectFrameMaskOuter* mMaskOuter = nullptr;
  TNoxEffectFrameImage* mImage = nullptr;
  float mTransparent = 0;
};

enum TNoxEffectShadowMode : int { esm_Soft = 0, esm_Inner = 1 };

class TNoxEffectShadow : public TNoxEffect {
  NOX_CLASS(TNoxEffectShadow, TNoxEffect)

 public:
  TNoxEffectShadowMode Mode() const { return mMode; }
  void SetMode(TNoxEffectShadowMode v) {
    if (v != mMode) DoSetMode(v, mMode);
  }
  TColor32 Color() const { return mColor; }
  void SetColor(TColor32 v) {
    if (v != mColor) DoSetColor(v, mColor);
  }
  // 0..10000 (design).
  float Smooth() const { return LengthOut(mSmooth); }
  void SetSmooth(float v);
  // Each coordinate -10000..10000 (design); relative: 0..1.
  TFloatPoint Offset() const { return LengthOut(mOffset); }
  void SetOffset(TFloatPoint v);
  float Transparent() const { return mTransparent; }
  void SetTransparent(float v);

  TFloatRect CalcBorder(TNoxObject* Target, const TFloatRect& Border) override;
  void Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect) override;
  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetMode(TNoxEffectShadowMode NewValue, TNoxEffectShadowMode OldValue);
  virtual void DoSetColor(TColor32 NewValue, TColor32 OldValue) { SetProp("Color", mColor, NewValue, OldValue); }
  virtual void DoSetSmooth(float NewValue, float OldValue) { SetProp("Smooth", mSmooth, NewValue, OldValue); }
  virtual void DoSetOffset(TFloatPoint NewValue, TFloatPoint OldValue);
  virtual void DoSetTransparent(float NewValue, float OldValue) {
    SetProp("Transparent", mTransparent, NewValue, OldValue);
  }

  TNoxEffectShadowMode mMode = esm_Soft;
  TColor32 mColor = 0xFF000000u;
  float mSmooth = 0.5f;
  TFloatPoint mOffset{2, 2};
  float mTransparent = 0;
};

class TNoxEffectGlow : public TNoxEffect {
  NOX_CLASS(TNoxEffectGlow, TNoxEffect)

 public:
  TColor32 Color() const { return mColor; }
  void SetColor(TColor32 v) {
    if (v != mColor) DoSetColor(v, mColor);
  }
  float Smooth() const { return LengthOut(mSmooth); }
  void SetSmooth(float v);
  float Transparent() const { return mTransparent; }
  void SetTransparent(float v);

  TFloatRect CalcBorder(TNoxObject* Target, const TFloatRect& Border) override;
  void Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect) override;
  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetColor(TColor32 NewValue, TColor32 OldValue) { SetProp("Color", mColor, NewValue, OldValue); }
  virtual void DoSetSmooth(float NewValue, float OldValue) { SetProp("Smooth", mSmooth, NewValue, OldValue); }
  virtual void DoSetTransparent(float NewValue, float OldValue) {
    SetProp("Transparent", mTransparent, NewValue, OldValue);
  }

  TColor32 mColor = 0xFFFFFF00u;
  float mSmooth = 2;
  float mTransparent = 0;
};

// A mirrored copy below the object; its smoothing and transparency are kept
// but neither stored nor drawn.
class TNoxEffectReflect : public TNoxEffect {
  NOX_CLASS(TNoxEffectReflect, TNoxEffect)

 public:
  float Offset() const { return LengthOut(mOffset); }
  void SetOffset(float v);
  float Depth() const { return LengthOut(mDepth); }
  void SetDepth(float v);
  float Smooth() const { return LengthOut(mSmooth); }
  void SetSmooth(float v);
  float Transparent() const { return mTransparent; }
  void SetTransparent(float v);

  TFloatRect CalcBorder(TNoxObject* Target, const TFloatRect& Border) override;
  void Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect) override;
  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetOffset(float NewValue, float OldValue) { SetProp("Offset", mOffset, NewValue, OldValue); }
  virtual void DoSetDepth(float NewValue, float OldValue) { SetProp("Depth", mDepth, NewValue, OldValue); }
  virtual void DoSetSmooth(float NewValue, float OldValue) { SetProp("Smooth", mSmooth, NewValue, OldValue); }
  virtual void DoSetTransparent(float NewValue, float OldValue) {
    SetProp("Transparent", mTransparent, NewValue, OldValue);
  }

  float mOffset = 1;
  float mDepth = 2;
  float mSmooth = 0;
  float mTransparent = 0;
};

// Repeats the drawn area's edge pixels out to the buffer's bounds.  On from
// construction.
class TNoxEffectBleed : public TNoxEffect {
  NOX_CLASS(TNoxEffectBleed, TNoxEffect)

 public:
  void Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect) override;

 protected:
  void Construct() override;
};

void RegisterNoxEffectClasses();

}  // namespace nox
