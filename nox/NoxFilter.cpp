/*
 * Implements a filter base that leaves pixels alone and a mask filter that lowers a buffer's alpha
 * with a picture. Plain fields are described once in each class's Props table, and assigning,
 * history, loading and saving walk that table, so a new plain field needs a row there to take part
 * in them. The mask picture is an owned child object, not a row, so separate calls beside the
 * table assign, load and save it.
 */
#include <exception>
#include "nox/NoxFilter.h"

#include "nox/NoxProps.h"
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

const auto& TNoxFilter::Props() {
  // Built on the first call and shared afterwards. The lambda turns any value other than ft_Post
  // into ft_Pre, so a stray 7 becomes ft_Pre.
  static const auto rows = NoxProps(
      NoxProp("Types", &TNoxFilter::mTypes, ft_Pre, [](const TNoxFilter&, TNoxFilterType t) { return t == ft_Post ? ft_Post : ft_Pre; }));
  return rows;
}

void TNoxFilter::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  // This test must stay ahead of the static_cast below, which does no type check of its own.
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *static_cast<TNoxFilter*>(From));
}

void TNoxFilter::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxFilter::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
}

void TNoxFilter::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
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
  // Declared outside the try block so that the picture is unloaded on every way out, after an
  // early return as well as after a caught exception.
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
    // The clip rectangle confines the masking to Rect; the guard puts the caller's clip back even
    // when the masking throws.
    const TRect saved = Buffer.ClipRect();
    TNoxFinally restore([&] { Buffer.SetClipRect(saved); });
    Buffer.SetClipRect(TRect{vx::RoundHalfEven(Rect.Left), vx::RoundHalfEven(Rect.Top), vx::RoundHalfEven(Rect.Right),
                             vx::RoundHalfEven(Rect.Bottom)});
    // For example, alpha 200 under brightness 80 becomes 80; with mInverse the limit is 255 - 80 =
    // 175, so it becomes 175.
    vx::MaskToAlpha32(Buffer, mask, true, mInverse);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

const auto& TNoxFilterMask::Props() {
  static const auto rows = NoxProps(NoxProp("Inverse", &TNoxFilterMask::mInverse, false));
  return rows;
}

void TNoxFilterMask::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  // The picture gets Target passed on and is assigned before the level test, so it does not depend
  // on that test's result.
  if (auto* src = NoxCast<TNoxFilterMask>(From)) mImage->Assign(src->mImage, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *static_cast<TNoxFilterMask*>(From));
}

void TNoxFilterMask::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxFilterMask::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
  mImage->LoadNoteChild(Note, Pack);
}

void TNoxFilterMask::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
  mImage->SaveNoteChild(Note, Pack);
}

void RegisterNoxFilterClasses() {
  // Repeated calls return here, so each class is registered once, base before derived.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxFilter::StaticClass());
  RegisterNoxClass(TNoxFilterMask::StaticClass());
}

}  // namespace nox
