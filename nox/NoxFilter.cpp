#include <exception>
#include "nox/NoxFilter.h"

#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "platform/PixelFilters.h"
#include "platform/Rounding.h"

namespace nox {

// ----------------------------------------------------------------- TNoxFilter

void TNoxFilter::Construct() {
  inherited::Construct();
  mTypes = ft_Pre;
  SetEnable(false);  // a filter is off until enabled
}

void TNoxFilter::Apply(vx::TBitmap32&, const TFloatRect&) {}

void TNoxFilter::DoSetTypes(TNoxFilterType NewValue, TNoxFilterType OldValue) {
  SetProp("Types", mTypes, NewValue, OldValue);
}

void TNoxFilter::AfterChange() {
  RaiseOwnerOrListUpdateLevel(*this, Owner());
  inherited::AfterChange();
}

void TNoxFilter::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  mTypes = static_cast<TNoxFilter*>(From)->mTypes;
}

void TNoxFilter::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  int t = mTypes;
  if (RestoreProp(Note, Action, "Types", t)) mTypes = t == 1 ? ft_Post : ft_Pre;
  inherited::HistoryAction(Action, Note);
}

void TNoxFilter::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mTypes = Note.GetProperty("Types", 0) == 1 ? ft_Post : ft_Pre;
}

void TNoxFilter::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("Types", int(mTypes), 0);
}

// ------------------------------------------------------------- TNoxFilterMask

void TNoxFilterMask::Construct() {
  inherited::Construct();
  mInverse = false;
  mImage = Create<TNoxImage>(this);
}

void TNoxFilterMask::Destruct() {
  if (mImage) mImage->Free();
  mImage = nullptr;
  inherited::Destruct();
}

void TNoxFilterMask::Apply(vx::TBitmap32& Buffer, const TFloatRect& Rect) {
  TNoxFinally unload([this] { mImage->Unload(); });
  try {
    if (!mImage->ReloadImageEn(true) || mImage->Bitmap().Empty()) return;
    vx::TBitmap32 mask;
    if (!NoxSetBitmapSize(mask, vx::RoundHalfEven(Rect.Right - Rect.Left), vx::RoundHalfEven(Rect.Bottom - Rect.Top)) ||
        mask.Empty())
      return;
    CopyResampler(mask, Buffer);
    CopyDrawMode(mask, Buffer);
    mask.Draw(mask.BoundsRect(), mImage->Bitmap().BoundsRect(), mImage->Bitmap());
    const TRect saved = Buffer.ClipRect();
    TNoxFinally restore([&] { Buffer.SetClipRect(saved); });
    Buffer.SetClipRect(TRect{vx::RoundHalfEven(Rect.Left), vx::RoundHalfEven(Rect.Top), vx::RoundHalfEven(Rect.Right),
                             vx::RoundHalfEven(Rect.Bottom)});
    vx::MaskToAlpha32(Buffer, mask, true, mInverse);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void TNoxFilterMask::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (auto* src = NoxCast<TNoxFilterMask>(From)) mImage->Assign(src->mImage, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  mInverse = static_cast<TNoxFilterMask*>(From)->mInverse;
}

void TNoxFilterMask::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  RestoreProp(Note, Action, "Inverse", mInverse);
  inherited::HistoryAction(Action, Note);
}

void TNoxFilterMask::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mInverse = Note.GetProperty("Inverse", false);
  mImage->LoadNoteChild(Note, Pack);
}

void TNoxFilterMask::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("Inverse", mInverse, false);
  mImage->SaveNoteChild(Note, Pack);
}

void RegisterNoxFilterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxFilter::StaticClass());
  RegisterNoxClass(TNoxFilterMask::StaticClass());
}

}  // namespace nox
