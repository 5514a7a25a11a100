// Pixel filters of layers.  A filter runs over a layer's buffer either
// before the layer's effects (ft_Pre) or after them (ft_Post); the layer's
// filter collection picks the stage.  TNoxFilterMask cuts the buffer's
// alpha down to the brightness of a mask picture stretched over the area.
#pragma once

#include "nox/NoxGraphic.h"
#include "nox/NoxImage.h"
#include "platform/Bitmap32.h"

namespace nox {

enum TNoxFilterType : int { ft_Pre = 0, ft_Post = 1 };

class TNoxFilter : public TNoxGraphic {
  NOX_CLASS(TNoxFilter, TNoxGraphic)

 public:
  TNoxFilterType Types() const { return mTypes; }
  void SetTypes(TNoxFilterType v) {
    if (v != mTypes) DoSetTypes(v, mTypes);
  }
  // Filters Buffer within Rect (buffer pixels).  The base filter does
  // nothing.  Never raises.
  virtual void Apply(vx::TBitmap32& Buffer, const TFloatRect& Rect);

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void AfterChange() override;
  virtual void DoSetTypes(TNoxFilterType NewValue, TNoxFilterType OldValue);

  TNoxFilterType mTypes = ft_Pre;
};

class TNoxFilterMask : public TNoxFilter {
  NOX_CLASS(TNoxFilterMask, TNoxFilter)

 public:
  TNoxImage* Image() const { return mImage; }
  bool Inverse() const { return mInverse; }
  void SetInverse(bool v) {
    if (v != mInverse) DoSetInverse(v, mInverse);
  }
  // Each alpha within Rect becomes the lower of itself and the mask's
  // brightness there (255 minus it when Inverse).  The mask picture is
  // loaded for this call only; a picture that does not load leaves the
  // buffer as it is (and is listed in NoxFailedImages).
  void Apply(vx::TBitmap32& Buffer, const TFloatRect& Rect) override;

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void Destruct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetInverse(bool NewValue, bool OldValue) { SetProp("Inverse", mInverse, NewValue, OldValue); }

  TNoxImage* mImage = nullptr;
  bool mInverse = false;
};

void RegisterNoxFilterClasses();

}  // namespace nox
