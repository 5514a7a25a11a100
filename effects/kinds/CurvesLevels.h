// Kinds 21 (curves) and 22 (levels): tone curves and input/output levels
// applied to red, green and blue through the curves tool and the levels
// set.  The curves element holds 1,459 keys; it is read through a name
// index built once, so loading stays linear in the element's size.
#pragma once

#include "effects/GimpCurves.h"
#include "effects/GimpLevelsSet.h"
#include "effects/ImageEffect.h"

namespace vx {

class TCurvesEffect : public TImageEffect {
 public:
  TCurvesEffect();

  TCurves& Curves() { return FCurves; }
  const TCurves& Curves() const { return FCurves; }
  bool Preload() const { return FPreload; }
  void SetPreload(bool v) { FPreload = v; }

  // Identity curves, points (0, 0) and (255, 255) only; types kept.
  void ResetCurves();
  void CopyCurvesFrom(const TCurves& From);

  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  int StripReach(const TPoint&, const TRenderContext&) const override { return 0; }

  // The key names of the record: "points" + c + p + k and "curve" + c + i.
  static std::string PointKey(int channel, int point, int coord);
  static std::string CurveKey(int channel, int entry);

 private:
  TCurves FCurves{};
  bool FPreload{};
};

class TLevelsEffect : public TImageEffect {
 public:
  TLevelsEffect();

  TGimpLevels& ActiveLevels() { return FActiveLevels; }
  const TGimpLevels& ActiveLevels() const { return FActiveLevels; }

  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  int StripReach(const TPoint&, const TRenderContext&) const override { return 0; }

 private:
  TGimpLevels FActiveLevels;
};

}  // namespace vx
