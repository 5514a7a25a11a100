/*
 * Implements the effects that alter an object's rendered bitmap: contour, frame, shadow, glow,
 * reflection and bleed. A setter limits its value, converts lengths to the object's units and
 * hands a real change to the matching DoSet method. Each class with properties describes them in
 * one static Props table, which copying, loading, saving and, below the base class, undo all walk.
 * When drawing, Apply works on the buffer and passes the grown rectangle on to the next effect,
 * while CalcBorder gives the same growth without painting. Lengths are fractions from 0 to 1 or
 * absolute distances, depending on mPersent.
 */
#include "nox/NoxEffect.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "nox/NoxFlatEffect.h"
#include "nox/NoxProps.h"
#include "nox/NoxXml.h"
#include "platform/Numeric.h"
#include "platform/Rounding.h"

namespace nox {

namespace {

// NaN is replaced by Lo first, since it compares false with both bounds and could pass through a
// clamp unchanged.
float Clamp(float v, float Lo, float Hi) { return vx::ClampFloat(Lo, std::isnan(v) ? Lo : v, Hi); }
float Unit(float v) { return Clamp(v, 0, 1); }

// Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
TRect Rounded(const TFloatRect& r) {
  return TRect{vx::RoundHalfEven(r.Left), vx::RoundHalfEven(r.Top), vx::RoundHalfEven(r.Right),
               vx::RoundHalfEven(r.Bottom)};
}

// Moves all four sides outwards by d: (0, 0, 100, 50) grown by 3 is (-3, -3, 103, 53).
TFloatRect Grown(const TFloatRect& r, double d) { return TFloatRect{r.Left - d, r.Top - d, r.Right + d, r.Bottom + d}; }

// 1.5 times the radius rounded to the nearest integer (halves to even).
double SmoothRoom(float Smooth) { return 1.5 * vx::RoundHalfEven(Smooth); }

}  // namespace

// ----------------------------------------------------------------- TNoxEffect

void TNoxEffect::Construct() {
  // The inherited step comes first, so that the setting below is the one that remains.
  inherited::Construct();
  SetEnable(false);  // an effect is off until enabled
}

// Turns a setter's argument into the value a field holds. A fraction is limited to 0..1 and
// ignores Lo and Hi, so 1.7 becomes 1. An absolute length is limited in design units before the
// conversion: with Hi 10000, an argument of 20000 is converted as 10000.
float TNoxEffect::LengthIn(float v, float Lo, float Hi) const {
  return mPersent ? Unit(v) : DesignToOrig(Clamp(v, Lo, Hi));
}

TFloatPoint TNoxEffect::LengthIn(TFloatPoint v, float Lo, float Hi) const {
  return TFloatPoint{LengthIn(float(v.X), Lo, Hi), LengthIn(float(v.Y), Lo, Hi)};
}

TFloatRect TNoxEffect::LengthIn(const TFloatRect& v, float Lo, float Hi) const {
  return TFloatRect{LengthIn(float(v.Left), Lo, Hi), LengthIn(float(v.Top), Lo, Hi), LengthIn(float(v.Right), Lo, Hi),
                    LengthIn(float(v.Bottom), Lo, Hi)};
}

// The same limits as LengthIn but without DesignToOrig. A stored value is already in the units of
// the field, and converting it again would scale it a second time.
float TNoxEffect::StoredLength(float v, float Lo, float Hi) const { return mPersent ? Unit(v) : Clamp(v, Lo, Hi); }

TFloatPoint TNoxEffect::StoredLength(TFloatPoint v, float Lo, float Hi) const {
  return TFloatPoint{StoredLength(float(v.X), Lo, Hi), StoredLength(float(v.Y), Lo, Hi)};
}

TFloatRect TNoxEffect::StoredLength(const TFloatRect& v, float Lo, float Hi) const {
  return TFloatRect{StoredLength(float(v.Left), Lo, Hi), StoredLength(float(v.Top), Lo, Hi),
                    StoredLength(float(v.Right), Lo, Hi), StoredLength(float(v.Bottom), Lo, Hi)};
}

// Only the measure changes. Lengths already set keep their numbers and are read in the new measure
// from then on, so a caller that switches must set them again. The batch lasts until the end of
// the method and so encloses the write.
void TNoxEffect::DoSetPersent(bool NewValue, bool) {
  TNoxUpdateBatch batch(this, 2);
  mPersent = NewValue;
}

// The base effect needs no extra room; effects that paint outside the rectangle override this.
TFloatRect TNoxEffect::CalcBorder(TNoxObject*, const TFloatRect& Border) { return Border; }

void TNoxEffect::Apply(TNoxObject* Target, vx::TBitmap32&, TFloatRect& Rect) {
  try {
    Rect = CalcBorder(Target, Rect);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void TNoxEffect::AfterChange() {
  RaiseOwnerOrListUpdateLevel(*this, Owner());
  inherited::AfterChange();
}

// The measure is not recorded in the history.
const auto& TNoxEffect::Props() {
  // The flags of a row choose where it takes part: here copying and the document, but not undo.
  static const auto rows = NoxProps(NoxPropIn(pw_Assign | pw_Store, "Persent", &TNoxEffect::mPersent, false));
  return rows;
}

void TNoxEffect::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  // The cast below checks nothing itself and relies on this test. The inherited level has been
  // copied by then, so each class adds only its own fields.
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *static_cast<TNoxEffect*>(From));
}

void TNoxEffect::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  // The measure is read at this level, before a derived class loads its lengths. Their limits
  // depend on mPersent, so a derived LoadNoteProp must call the inherited one first.
  Props().Load(*this, Note);
}

void TNoxEffect::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
}

// ---------------------------------------------------------- TNoxEffectConture

void TNoxEffectConture::Construct() {
  inherited::Construct();
  mColor = 0xFFFFFFFFu;
  // The default follows the measure: a fifth as a fraction, or a length of 2.
  const float s = mPersent ? 0.2f : 2.0f;
  mSize = TFloatRect{s, s, s, s};
}

void TNoxEffectConture::SetSize(const TFloatRect& v) {
  const TFloatRect c = LengthIn(v, 0, 10000);
  // The limited value is compared, not the argument, so a value that is cut back to the current
  // one causes no change. In fractions, setting 1.5 over a size of 1 does nothing.
  if (c != mSize) DoSetSize(c, mSize);
}

void TNoxEffectConture::DoSetSize(const TFloatRect& NewValue, const TFloatRect& OldValue) {
  SetProp("Size", mSize, NewValue, OldValue);
}

// Each side moves outwards by its own width: size 2 all round turns (0, 0, 100, 50) into (-2, -2,
// 102, 52).
TFloatRect TNoxEffectConture::CalcBorder(TNoxObject*, const TFloatRect& B) {
  return TFloatRect{B.Left - mSize.Left, B.Top - mSize.Top, B.Right + mSize.Right, B.Bottom + mSize.Bottom};
}

void TNoxEffectConture::Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect) {
  try {
    // With fractions Rect stays as it was, which fits the effect list leaving such effects out of
    // its border.
    if (mPersent) {
      FlatShrinkIntoFrame(Buffer, mSize, mColor, 0);
      return;
    }
    TRect inner{int(std::ceil(Rect.Left)), int(std::ceil(Rect.Top)), int(std::ceil(Rect.Right)),
                int(std::ceil(Rect.Bottom))};
    // Keeps a reversed rectangle from getting a negative width or height: left 5.2 and right 3
    // round up to 6 and 3, and right is then raised to 6.
    inner.Right = std::max(inner.Right, inner.Left);
    inner.Bottom = std::max(inner.Bottom, inner.Top);
    FlatFrameBorder(Buffer, inner, Rounded(mSize), 0, mColor);
    // Grown only after painting, because the inner rectangle above is taken from Rect as it came
    // in.
    Rect = CalcBorder(Target, Rect);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

const auto& TNoxEffectConture::Props() {
  static const auto rows = NoxProps(NoxProp("Color", &TNoxEffectConture::mColor, 0xFFFFFFFFu),
                                    NoxProp("Size", &TNoxEffectConture::mSize, TFloatRect{10, 10, 10, 10},
                                            [](const TNoxEffectConture& e, TFloatRect s) {
                                              // The limit depends on the measure of the effect at
                                              // hand, so the function receives the object; the
                                              // table itself is static and shared by all
                                              // instances.
                                              return e.StoredLength(s, 0, 10000);
                                            }));
  return rows;
}

void TNoxEffectConture::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *static_cast<TNoxEffectConture*>(From));
}

void TNoxEffectConture::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  // The table calls this for each row that takes part in undo, with the row's key and field. The
  // field types differ, hence the generic parameter.
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxEffectConture::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
}

void TNoxEffectConture::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
}

// ------------------------------------------------------------ TNoxEffectFrame

void TNoxEffectFrame::Construct() {
  inherited::Construct();
  mMode = efm_Art;
  mArtRect = TFloatRect{0, 0, 0, 0};
  mSegmentWidth = 0;
  mTransparent = 0;
  // The two masks and the picture exist from here until Destruct, and the methods between rely on
  // that without testing for null.
  mMaskInter = Create<TNoxEffectFrameMaskInter>(this);
  mMaskOuter = Create<TNoxEffectFrameMaskOuter>(this);
  mImage = Create<TNoxEffectFrameImage>(this);
}

void TNoxEffectFrame::Destruct() {
  // The parts are freed in the reverse order of their creation and before the inherited step,
  // while this object is still whole. The null tests cover a part that was never created.
  if (mImage) mImage->Free();
  if (mMaskOuter) mMaskOuter->Free();
  if (mMaskInter) mMaskInter->Free();
  mImage = nullptr;
  mMaskOuter = nullptr;
  mMaskInter = nullptr;
  inherited::Destruct();
}

void TNoxEffectFrame::SetArtRect(const TFloatRect& v) {
  // Unlike the lengths of the other effects, these values ignore the measure and are not converted
  // to the object's units.
  const TFloatRect c{Clamp(float(v.Left), 0, 10000), Clamp(float(v.Top), 0, 10000), Clamp(float(v.Right), 0, 10000),
                     Clamp(float(v.Bottom), 0, 10000)};
  if (c != mArtRect) DoSetArtRect(c, mArtRect);
}

void TNoxEffectFrame::DoSetArtRect(const TFloatRect& NewValue, const TFloatRect& OldValue) {
  SetProp("ArtRect", mArtRect, NewValue, OldValue);
}

void TNoxEffectFrame::SetSegmentWidth(float v) {
  const float c = Clamp(v, 0, 10000);
  if (c != mSegmentWidth) DoSetSegmentWidth(c, mSegmentWidth);
}

void TNoxEffectFrame::SetTransparent(float v) {
  const float c = Unit(v);
  if (c != mTransparent) DoSetTransparent(c, mTransparent);
}

TFloatRect TNoxEffectFrame::CalcBorder(TNoxObject*, const TFloatRect& B) {
  // Only the segment mode claims room: width 4 turns (0, 0, 100, 50) into (-4, -4, 104, 54). The
  // art mode returns the border unchanged.
  return mMode == efm_Segment ? Grown(B, mSegmentWidth) : B;
}

void TNoxEffectFrame::Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect) {
  try {
    Rect = CalcBorder(Target, Rect);
    // Nothing is painted yet; a named picture that does not load is still
    // reported (the load lists it in NoxFailedImages).
    for (TNoxImage* img : {static_cast<TNoxImage*>(mMaskInter), static_cast<TNoxImage*>(mMaskOuter),
                           static_cast<TNoxImage*>(mImage)}) {
      if (img->FileName().empty()) continue;
      // Declared before the load, so the picture is released at the end of each round even when
      // loading raises.
      TNoxFinally unload([img] { img->Unload(); });
      img->ReloadImageEn(TPoint{Buffer.Width(), Buffer.Height()}, false);
    }
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

// The mode is a plain write (not recorded); the segment width and the
// transparency are not stored, and the segment width is not copied.
const auto& TNoxEffectFrame::Props() {
  // Any mode other than efm_Segment becomes efm_Art, so an unknown number in a document cannot end
  // up in the field.
  static const auto rows = NoxProps(
      NoxPropIn(pw_Assign | pw_Store, "Mode", &TNoxEffectFrame::mMode, efm_Art,
                [](const TNoxEffectFrame&, TNoxEffectFrameMode m) { return m == efm_Segment ? efm_Segment : efm_Art; }),
      NoxProp("ArtRect", &TNoxEffectFrame::mArtRect, TFloatRect{0, 0, 0, 0},
              [](const TNoxEffectFrame&, TFloatRect a) {
                return TFloatRect{Clamp(float(a.Left), 0, 10000), Clamp(float(a.Top), 0, 10000),
                                  Clamp(float(a.Right), 0, 10000), Clamp(float(a.Bottom), 0, 10000)};
              }),
      NoxPropIn(pw_History, "SegmentWidth", &TNoxEffectFrame::mSegmentWidth, 0.0f),
      NoxPropIn(pw_Assign | pw_History, "Transparent", &TNoxEffectFrame::mTransparent, 0.0f));
  return rows;
}

void TNoxEffectFrame::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  auto* src = static_cast<TNoxEffectFrame*>(From);
  // The parts are copied object by object. Each effect keeps its own three parts and never takes
  // over the pointers of the source.
  mMaskInter->Assign(src->mMaskInter, Target);
  mMaskOuter->Assign(src->mMaskOuter, Target);
  mImage->Assign(src->mImage, Target);
  Props().Assign(*this, *src);
}

void TNoxEffectFrame::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxEffectFrame::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
  // The parts read their own children of the same note, and SaveNoteProp writes them in the same
  // order.
  mMaskInter->LoadNoteChild(Note, Pack);
  mMaskOuter->LoadNoteChild(Note, Pack);
  mImage->LoadNoteChild(Note, Pack);
}

void TNoxEffectFrame::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
  mMaskInter->SaveNoteChild(Note, Pack);
  mMaskOuter->SaveNoteChild(Note, Pack);
  mImage->SaveNoteChild(Note, Pack);
}

// ----------------------------------------------------------- TNoxEffectShadow

void TNoxEffectShadow::Construct() {
  inherited::Construct();
  mMode = esm_Soft;
  mColor = 0xFF000000u;
  mSmooth = mPersent ? 0.01f : 0.5f;
  // As with the contour, the measure picks the defaults: a tenth of the size, or 2 units to the
  // right and down.
  mOffset = mPersent ? TFloatPoint{0.1, 0.1} : TFloatPoint{2, 2};
  mTransparent = 0;
}

void TNoxEffectShadow::DoSetMode(TNoxEffectShadowMode NewValue, TNoxEffectShadowMode OldValue) {
  SetProp("Mode", mMode, NewValue, OldValue);
}

void TNoxEffectShadow::SetSmooth(float v) {
  const float c = LengthIn(v, 0, 10000);
  if (c != mSmooth) DoSetSmooth(c, mSmooth);
}

void TNoxEffectShadow::SetOffset(TFloatPoint v) {
  // Absolute offsets may be negative and then point left or up. In fractions the range is 0..1, so
  // a negative offset becomes 0.
  const TFloatPoint c = LengthIn(v, -10000, 10000);
  if (c.X != mOffset.X || c.Y != mOffset.Y) DoSetOffset(c, mOffset);
}

void TNoxEffectShadow::DoSetOffset(TFloatPoint NewValue, TFloatPoint OldValue) {
  SetProp("Offset", mOffset, NewValue, OldValue);
}

void TNoxEffectShadow::SetTransparent(float v) {
  const float c = Unit(v);
  if (c != mTransparent) DoSetTransparent(c, mTransparent);
}

TFloatRect TNoxEffectShadow::CalcBorder(TNoxObject*, const TFloatRect& B) {
  // An inner shadow stays within the shape and needs no room.
  if (mMode == esm_Inner) return B;
  TFloatRect r = Grown(B, SmoothRoom(mSmooth));
  // The offset widens only the side it points to. With smoothing 0.5, which rounds to 0, and
  // offset (2, 2), the border (0, 0, 100, 50) becomes (0, 0, 102, 52); with offset (-2, 2) it
  // becomes (-2, 0, 100, 52).
  if (mOffset.X >= 0)
    r.Right += mOffset.X;
  else
    r.Left += mOffset.X;
  if (mOffset.Y >= 0)
    r.Bottom += mOffset.Y;
  else
    r.Top += mOffset.Y;
  return r;
}

void TNoxEffectShadow::Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect) {
  try {
    if (mMode == esm_Inner)
      FlatInnerShadow(Buffer, mColor, mOffset, mPersent, mSmooth);
    else
      FlatSoftShadow(Buffer, mColor, mOffset, mPersent, mTransparent, mSmooth);
    // A fractional shadow leaves Rect alone; its offset and smoothing are no distances that could
    // be added to it.
    if (!mPersent) Rect = CalcBorder(Target, Rect);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

const auto& TNoxEffectShadow::Props() {
  // Unknown modes fall back to the soft shadow, and the two length rows go through StoredLength so
  // that they follow the measure loaded before them.
  static const auto rows = NoxProps(
      NoxProp("Mode", &TNoxEffectShadow::mMode, esm_Soft,
              [](const TNoxEffectShadow&, TNoxEffectShadowMode m) { return m == esm_Inner ? esm_Inner : esm_Soft; }),
      NoxProp("Color", &TNoxEffectShadow::mColor, 0xFF000000u),
      NoxProp("Smooth", &TNoxEffectShadow::mSmooth, 0.5f,
              [](const TNoxEffectShadow& e, float v) { return e.StoredLength(v, 0, 10000); }),
      NoxProp("Offset", &TNoxEffectShadow::mOffset, TFloatPoint{2, 2},
              [](const TNoxEffectShadow& e, TFloatPoint o) { return e.StoredLength(o, -10000, 10000); }),
      NoxProp("Transparent", &TNoxEffectShadow::mTransparent, 0.0f, [](const TNoxEffectShadow&, float v) { return Unit(v); }));
  return rows;
}

void TNoxEffectShadow::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *static_cast<TNoxEffectShadow*>(From));
}

void TNoxEffectShadow::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxEffectShadow::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
}

void TNoxEffectShadow::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
}

// ------------------------------------------------------------- TNoxEffectGlow

void TNoxEffectGlow::Construct() {
  inherited::Construct();
  mColor = 0xFFFFFF00u;
  mSmooth = mPersent ? 0.05f : 2.0f;
  mTransparent = 0;
}

void TNoxEffectGlow::SetSmooth(float v) {
  const float c = LengthIn(v, 0, 10000);
  if (c != mSmooth) DoSetSmooth(c, mSmooth);
}

void TNoxEffectGlow::SetTransparent(float v) {
  const float c = Unit(v);
  if (c != mTransparent) DoSetTransparent(c, mTransparent);
}

// Grows evenly, as a glow has no offset: smoothing 2 gives 3 on each side.
TFloatRect TNoxEffectGlow::CalcBorder(TNoxObject*, const TFloatRect& B) { return Grown(B, SmoothRoom(mSmooth)); }

void TNoxEffectGlow::Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect) {
  try {
    // A glow is painted as a soft shadow with no offset, so a change to FlatSoftShadow alters both
    // effects.
    FlatSoftShadow(Buffer, mColor, TFloatPoint{0, 0}, mPersent, mTransparent, mSmooth);
    if (!mPersent) Rect = CalcBorder(Target, Rect);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

const auto& TNoxEffectGlow::Props() {
  static const auto rows = NoxProps(
      NoxProp("Color", &TNoxEffectGlow::mColor, 0xFF000000u),
      NoxProp("Smooth", &TNoxEffectGlow::mSmooth, 2.0f,
              [](const TNoxEffectGlow& e, float v) { return e.StoredLength(v, 0, 10000); }),
      NoxProp("Transparent", &TNoxEffectGlow::mTransparent, 0.0f, [](const TNoxEffectGlow&, float v) { return Unit(v); }));
  return rows;
}

void TNoxEffectGlow::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *static_cast<TNoxEffectGlow*>(From));
}

void TNoxEffectGlow::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxEffectGlow::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
}

void TNoxEffectGlow::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
}

// ---------------------------------------------------------- TNoxEffectReflect

void TNoxEffectReflect::Construct() {
  inherited::Construct();
  mOffset = mPersent ? 0.01f : 1.0f;
  mDepth = mPersent ? 0.2f : 2.0f;
  mSmooth = 0;
  mTransparent = 0;
}

void TNoxEffectReflect::SetOffset(float v) {
  const float c = LengthIn(v, 0, 10000);
  if (c != mOffset) DoSetOffset(c, mOffset);
}

void TNoxEffectReflect::SetDepth(float v) {
  const float c = LengthIn(v, 0, 10000);
  if (c != mDepth) DoSetDepth(c, mDepth);
}

void TNoxEffectReflect::SetSmooth(float v) {
  const float c = LengthIn(v, 0, 10000);
  if (c != mSmooth) DoSetSmooth(c, mSmooth);
}

void TNoxEffectReflect::SetTransparent(float v) {
  const float c = Unit(v);
  if (c != mTransparent) DoSetTransparent(c, mTransparent);
}

TFloatRect TNoxEffectReflect::CalcBorder(TNoxObject*, const TFloatRect& B) {
  TFloatRect r = B;
  // Only the bottom grows, by the gap plus the height of the mirrored strip: offset 1 and depth 2
  // move it from 50 to 53.
  r.Bottom += double(mOffset) + double(mDepth);
  return r;
}

void TNoxEffectReflect::Apply(TNoxObject* Target, vx::TBitmap32& Buffer, TFloatRect& Rect) {
  try {
    // Returns before Rect is touched, so later effects see the same rectangle.
    if (mPersent) {
      FlatReflection(Buffer, mOffset, mDepth, 1.5f, 0);
      return;
    }
    // The rows are mirrored from Rect as it came in; growing it first would move the edge they are
    // taken from.
    FlatReflectRows(Buffer, Rounded(Rect), 0, 1.5f, mDepth, mOffset);
    Rect = CalcBorder(Target, Rect);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

// The smoothing and the transparency are only undone and redone.
const auto& TNoxEffectReflect::Props() {
  // Captures nothing and takes the effect as an argument, so one static function can serve both
  // rows and all instances.
  static const auto length = [](const TNoxEffectReflect& e, float v) { return e.StoredLength(v, 0, 10000); };
  static const auto rows = NoxProps(NoxProp("Offset", &TNoxEffectReflect::mOffset, 1.0f, length),
                                    NoxProp("Depth", &TNoxEffectReflect::mDepth, 2.0f, length),
                                    NoxPropIn(pw_History, "Smooth", &TNoxEffectReflect::mSmooth, 0.0f),
                                    NoxPropIn(pw_History, "Transparent", &TNoxEffectReflect::mTransparent, 0.0f));
  return rows;
}

void TNoxEffectReflect::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *static_cast<TNoxEffectReflect*>(From));
}

void TNoxEffectReflect::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxEffectReflect::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
}

void TNoxEffectReflect::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
}

// ------------------------------------------------------------ TNoxEffectBleed

void TNoxEffectBleed::Construct() {
  inherited::Construct();
  // Must follow the inherited step, which switches every effect off; a bleed is on from the start.
  SetEnable(true);
}

void TNoxEffectBleed::Apply(TNoxObject*, vx::TBitmap32& Buffer, TFloatRect& Rect) {
  try {
    const TRect inner = Rounded(Rect);
    // Does nothing when the buffer already has exactly the rounded size and position of Rect. Rect
    // itself is not changed, so a bleed claims no room.
    if (Buffer.BoundsRect() != inner) FlatExtendEdges(Buffer, Buffer.BoundsRect(), inner);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void RegisterNoxEffectClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The image classes come first, because the masks and the picture of the frame are images
  // themselves.
  RegisterNoxImageClasses();
  for (TNoxClass c : {TNoxEffect::StaticClass(), TNoxEffectConture::StaticClass(), TNoxEffectFrameMaskInter::StaticClass(),
                      TNoxEffectFrameMaskOuter::StaticClass(), TNoxEffectFrameImage::StaticClass(),
                      TNoxEffectFrame::StaticClass(), TNoxEffectShadow::StaticClass(), TNoxEffectGlow::StaticClass(),
                      TNoxEffectReflect::StaticClass(), TNoxEffectBleed::StaticClass()})
    RegisterNoxClass(c);
}

}  // namespace nox
