// Typed lists of graphic objects: the pages of a view, the layers of a
// page, and the effects and the filters an object (a page, a layer) runs
// over its rendered bitmap.
#pragma once

#include "nox/NoxEffect.h"
#include "nox/NoxFilter.h"
#include "nox/NoxGraphic.h"

namespace nox {

// Each typed list creates only items of its own kind from documents (pages,
// layers, effects, filters).
class TNoxPageCollection : public TNoxGraphicList {
  NOX_CLASS(TNoxPageCollection, TNoxGraphicList)

 public:
  bool AcceptsItemClass(TNoxClass Cls) const override;
  bool HasLiveItems() const;
};

class TNoxLayerCollection : public TNoxGraphicList {
  NOX_CLASS(TNoxLayerCollection, TNoxGraphicList)

 public:
  bool AcceptsItemClass(TNoxClass Cls) const override;
  bool HasLiveItems() const;
};

class TNoxEffectCollection : public TNoxGraphicList {
  NOX_CLASS(TNoxEffectCollection, TNoxGraphicList)

 public:
  // The room the enabled absolute effects draw in around Target, grown in
  // item order from (0, 0, 0, 0); left and top answered as magnitudes.
  virtual TFloatRect CalcBorder(TNoxObject* Target);
  // Applies the enabled effects in order; a bleed that is the first enabled
  // effect is skipped.  Never raises.
  virtual void Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect);
  bool AcceptsItemClass(TNoxClass Cls) const override { return Cls && Cls->InheritsFrom(TNoxEffect::StaticClass()); }

  // True when an item is not deleted (what decides whether the collection
  // is written into its owner's element).
  bool HasLiveItems() const;

 protected:
  void AfterChange() override;
};

class TNoxFilterCollection : public TNoxGraphicList {
  NOX_CLASS(TNoxFilterCollection, TNoxGraphicList)

 public:
  // Runs the enabled filters of the stage Types over Buffer within Rect.
  virtual void Apply(vx::TBitmap32& Buffer, const TFloatRect& Rect, TNoxFilterType Types);
  bool AcceptsItemClass(TNoxClass Cls) const override { return Cls && Cls->InheritsFrom(TNoxFilter::StaticClass()); }

  bool HasLiveItems() const;

 protected:
  void AfterChange() override;
};

void RegisterNoxCollectionClasses();

}  // namespace nox
