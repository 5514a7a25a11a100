/*
 * Decides which classes each typed list takes and runs the effects and filters of an object over
 * its bitmap. An effect list first answers how much room its effects need (CalcBorder), then
 * paints them in item order (Apply), each one receiving the buffer and the rectangle as the one
 * before left them. Filters run by stage and leave the rectangle alone. Registration makes the
 * four list classes known to the library.
 */
#include "nox/NoxCollections.h"

#include <cmath>
#include <exception>

#include "nox/NoxLayer.h"
#include "nox/NoxPage.h"

namespace nox {

namespace {
// Null entries and items marked as deleted do not count, so an empty list and a list of deleted
// items both answer false.
bool AnyLive(const TNoxObjectList& List) {
  for (TNoxObject* o : List.Items())
    if (o && !o->Delete()) return true;
  return false;
}
}  // namespace

bool TNoxPageCollection::AcceptsItemClass(TNoxClass Cls) const {
  return Cls && Cls->InheritsFrom(TNoxPage::StaticClass());
}

bool TNoxLayerCollection::AcceptsItemClass(TNoxClass Cls) const {
  return Cls && Cls->InheritsFrom(TNoxLayer::StaticClass());
}

bool TNoxPageCollection::HasLiveItems() const { return AnyLive(*this); }
bool TNoxLayerCollection::HasLiveItems() const { return AnyLive(*this); }

// ------------------------------------------------------ TNoxEffectCollection

TFloatRect TNoxEffectCollection::CalcBorder(TNoxObject* Target) {
  TFloatRect r{0, 0, 0, 0};
  for (TNoxObject* o : Items()) {
    auto* e = NoxCast<TNoxEffect>(o);
    // Effects measured in fractions are left out, as their lengths are no distances that could be
    // added to a border.
    if (e && e->Enable() && !e->Persent()) r = e->CalcBorder(Target, r);
  }
  // Effects grow a border outwards, so left and top come out negative. A shadow with smoothing 2
  // and offset (2, 2) gives (-3, -3, 5, 5), answered as (3, 3, 5, 5).
  r.Left = std::fabs(r.Left);
  r.Top = std::fabs(r.Top);
  return r;
}

void TNoxEffectCollection::Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect) {
  bool first = true;
  // Iterating over a copy of the pointers keeps the loop valid should an effect change the list
  // while it paints.
  const std::vector<TNoxObject*> items = Items();
  for (TNoxObject* o : items) {
    auto* e = NoxCast<TNoxEffect>(o);
    if (!e || !e->Enable()) continue;
    const bool skip = first && NoxCast<TNoxEffectBleed>(e);
    // Cleared by the first enabled effect of whatever kind; disabled ones before it do not count.
    // A bleed in second place therefore runs.
    first = false;
    if (skip) continue;
    try {
      e->Apply(Target, Buffer, Rect);
    } catch (const std::exception&) {
      // One effect that fails leaves the buffer as it got it; the next effects still run.
    }
  }
}

bool TNoxEffectCollection::HasLiveItems() const { return AnyLive(*this); }

void TNoxEffectCollection::AfterChange() {
  RaiseOwnerOrListUpdateLevel(*this, Owner());
  inherited::AfterChange();
}

// ------------------------------------------------------ TNoxFilterCollection

void TNoxFilterCollection::Apply(vx::TBitmap32& Buffer, const TFloatRect& Rect, TNoxFilterType Types) {
  const std::vector<TNoxObject*> items = Items();
  for (TNoxObject* o : items) {
    auto* f = NoxCast<TNoxFilter>(o);
    // The stage is compared for equality, not for overlap. An exception from a filter reaches the
    // caller and ends the run, unlike in the effect list.
    if (f && f->Enable() && f->Types() == Types) f->Apply(Buffer, Rect);
  }
}

bool TNoxFilterCollection::HasLiveItems() const { return AnyLive(*this); }

void TNoxFilterCollection::AfterChange() {
  RaiseOwnerOrListUpdateLevel(*this, Owner());
  inherited::AfterChange();
}

void RegisterNoxCollectionClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxPageCollection::StaticClass());
  RegisterNoxClass(TNoxLayerCollection::StaticClass());
  RegisterNoxClass(TNoxEffectCollection::StaticClass());
  RegisterNoxClass(TNoxFilterCollection::StaticClass());
}

}  // namespace nox
