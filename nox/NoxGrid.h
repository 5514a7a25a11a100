// Snapping tools of a page: a rectangular grid (TNoxGridRect) that snaps
// points and the edges a resize handle moves, and draws itself as stippled
// lines over the page's client area; and an angle grid (TNoxGridAngle) that
// snaps a turn to multiples of its step.  Neither is stored in documents nor
// recorded in the history.
#pragma once

#include "nox/NoxGraphic.h"

namespace nox {

class TNoxGridRect : public TNoxGraphic {
  NOX_CLASS(TNoxGridRect, TNoxGraphic)

 public:
  static constexpr float kMinSize = 1, kMaxSize = 10000;

  bool Center() const { return mCenter; }
  void SetCenter(bool v) {
    if (v != mCenter) DoSetCenter(v, mCenter);
  }
  // Cell size in design units; each coordinate clamped into 1..10000.
  TFloatPoint Size() const { return OrigToDesign(mSize); }
  void SetSize(TFloatPoint v);
  // The grid's origin in the owner's client area (design units).
  TFloatPoint Offset() const { return mOffset; }
  // Snapping distance in design units, clamped into 1..10000.
  float Magnet() const { return OrigToDesign(mMagnet); }
  void SetMagnet(float v);
  // Transparency of the lines, clamped into 0.2..0.8.
  float Transparent() const { return mTransparent; }
  void SetTransparent(float v);

  // The nearest grid line on each axis, with the offset taken off before
  // rounding and put back after; a coordinate snaps when it lies within
  // Magnet of it.  A disabled grid answers Point.
  TFloatPoint Align(TFloatPoint Point) const;
  // Snaps the edges that resize handle Corner (1 top-left .. 9 bottom-right,
  // 5 a move) drags; with Prop the other edges follow the rectangle's
  // proportions.
  TFloatRect Align(const TFloatRect& Rect, int Corner, bool Prop) const;
  // Recomputes Offset: whole cells centred in the owner's client area.
  void UpdateOffset();

  // The lines over the owner's client area, with pf_Corner only; only the
  // lines inside the target's clipping rectangle are walked.
  void Paint(vx::TBitmap32& Buffer, TNoxPaintFlag Flag) override;

  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  void Construct() override;
  void AfterCreate() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void DoSetVisible(bool NewValue, bool OldValue) override;
  void DoSetEnable(bool NewValue, bool OldValue) override;
  virtual void DoSetCenter(bool NewValue, bool OldValue);
  virtual void DoSetSize(TFloatPoint NewValue, TFloatPoint OldValue);
  virtual void DoSetMagnet(float NewValue, float OldValue);
  virtual void DoSetTransparent(float NewValue, float OldValue);

 private:
  // The grid value of one coordinate: Step * round((V - Shift) / Step) + Shift.
  static double GridValue(double V, double Step, double Shift);

  bool mCenter = true;
  TFloatPoint mSize{100, 100};
  TFloatPoint mOffset{0, 0};
  float mMagnet = 10;
  float mTransparent = 0.6f;
};

class TNoxGridAngle : public TNoxGraphic {
  NOX_CLASS(TNoxGridAngle, TNoxGraphic)

 public:
  float Step() const { return mStep; }
  void SetStep(float v) {
    if (v != mStep) DoSetStep(v, mStep);
  }
  float Noise() const { return mNoise; }
  void SetNoise(float v) {
    if (v != mNoise) DoSetNoise(v, mNoise);
  }
  // The first multiple k * Step (k from 0 to floor(360 / Step)) strictly
  // within Noise of Value; Value when none is, or when Step is 0.  Ignores
  // Enable.
  float Align(float Value) const;

  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetStep(float NewValue, float OldValue);
  virtual void DoSetNoise(float NewValue, float OldValue);

 private:
  float mStep = 90;
  float mNoise = 5;
};

void RegisterNoxGridClasses();

}  // namespace nox
