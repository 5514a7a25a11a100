/*
 * Paints a fill (solid colour, gradient, texture or picture) and uses it to cover rectangles and
 * polygons. BeginCache runs Draw once into a private bitmap, the drawing methods take their pixels
 * from that bitmap, and EndCache drops it, so the two calls must be paired. The polygon variant
 * can first turn each contour into an outline band. Plain fields travel through assignment,
 * history and documents by way of property rows, while the gradient, texture and picture are
 * handed on as child objects.
 */
#include "nox/NoxFill.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "nox/NoxProps.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "platform/Numeric.h"
#include "platform/PixelFilters.h"
#include "platform/Rounding.h"

namespace nox {

// Turns transparency 0..1 into opacity 255..0; the argument must already be clamped. For 0.5 the
// product 127.5 rounds to the even 128, giving 127.
int FillAlpha(float Transparent) { return 255 - vx::RoundHalfEven(double(Transparent) * 255); }

namespace {

// An out-of-range number becomes Def instead of the nearest member: with Max 3, both -1 and 7 give
// Def.
template <class E>
E EnumOf(int v, int Max, E Def) {
  return v >= 0 && v <= Max ? E(v) : Def;
}

}  // namespace

// ------------------------------------------------------------------- TNoxFill

void TNoxFill::Construct() {
  inherited::Construct();
  mMode = fm_Solid;
  mSolid = 0xFFFFFFFFu;
  BackColor = 0;
  mTransparent = 0;
  // The children live from here to Destruct; drawing, assigning and loading use them without a
  // null test.
  mGradient = Create<TNoxGradient>(this);
  mTexture = Create<TNoxTexture>(this);
  mPicture = Create<TNoxPicture>(this);
}

void TNoxFill::Destruct() {
  mCache.reset();
  if (mPicture) mPicture->Free();
  if (mTexture) mTexture->Free();
  if (mGradient) mGradient->Free();
  mPicture = nullptr;
  mTexture = nullptr;
  mGradient = nullptr;
  inherited::Destruct();
}

void TNoxFill::SetTransparent(float v) {
  // NaN is replaced before clamping. It also compares unequal to everything, so a stored NaN would
  // make each later call look like a change.
  float c = vx::ClampFloat(0, std::isnan(v) ? 0.0f : v, 1);
  if (c != mTransparent) DoSetTransparent(c, mTransparent);
}

void TNoxFill::DoSetMode(TNoxFillMode NewValue, TNoxFillMode OldValue) {
  SetProp("Mode", mMode, NewValue, OldValue);
}

void TNoxFill::DoSetSolid(TColor32 NewValue, TColor32 OldValue) { SetProp("Solid", mSolid, NewValue, OldValue); }

void TNoxFill::DoSetTransparent(float NewValue, float OldValue) {
  SetProp("Transparent", mTransparent, NewValue, OldValue);
}

void TNoxFill::AfterChange() {
  RaiseOwnerUpdateLevel(*this, Owner());
  inherited::AfterChange();
}

void TNoxFill::BeginCache(TNoxCacheSurface Surface, const TRect& Rect) {
  inherited::BeginCache(Surface, Rect);
  // Only the outermost of nested calls builds the bitmap; inner ones share it, even if their Rect
  // differs. Without a target bitmap nothing is built, and the drawing methods then find no cache.
  if (CacheRef() != 1 || !Surface.Bitmap) return;
  try {
    auto cache = std::make_unique<vx::TBitmap32>();
    if (!NoxSetBitmapSize(*cache, Rect.Width(), Rect.Height()) || cache->Empty()) return;
    // The draw mode has to be copied before Draw, which consults it to decide whether a texture
    // needs a ground.
    CopyResampler(*cache, *Surface.Bitmap);
    CopyDrawMode(*cache, *Surface.Bitmap);
    Draw(*cache);
    // Published only after Draw has returned, so a bitmap whose set-up raised is never used.
    mCache = std::move(cache);
  } catch (const std::exception&) {
    mCache.reset();
  }
}

void TNoxFill::EndCache() {
  // Tested before the inherited call, mirroring BeginCache, where the count is read after it: 1
  // means this call closes the outermost pair.
  if (CacheRef() == 1) mCache.reset();
  inherited::EndCache();
}

void TNoxFill::PrepareSurface(vx::TBitmap32& Surface, const TRect&) {
  // Has an effect only between BeginCache and EndCache; otherwise the surface stays as it is.
  if (!mCache || mCache->Empty()) return;
  try {
    PrepareSurfaceFrom(*mCache, Surface);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void TNoxFill::Draw(vx::TBitmap32& Buffer) {
  if (!Enable()) return;
  try {
    // Only the alpha of BackColor decides: 0x00FFFFFF counts as no back colour, and mSolid becomes
    // the ground.
    const TColor32 ground = vx::AlphaComponent(BackColor) != 0 ? BackColor : mSolid;
    switch (mMode) {
      case fm_Gradient:
        // A gradient that replaces every pixel needs no ground first (same
        // bytes, one pass fewer over the buffer).
        if (mGradient->Colors().size() < 2 || Buffer.ClipRect() != Buffer.BoundsRect()) {
          Buffer.Clear(ground);
          mGradient->Draw(Buffer);
        } else if (!mGradient->DrawCovering(Buffer)) {
          Buffer.Clear(ground);
        }
        break;
      case fm_Texture:
        // The same for opaque tiles; drawn tiles that do not replace every
        // pixel are drawn again over the ground.
        if (Buffer.ClipRect() != Buffer.BoundsRect() || Buffer.DrawMode != vx::TDrawMode::dmOpaque) {
          // A narrower clip leaves pixels untouched and a blending draw mode lets them show
          // through, so the ground must be laid first.
          Buffer.Clear(ground);
          mTexture->Draw(Buffer);
        } else if (!mTexture->DrawCovering(Buffer)) {
          Buffer.Clear(ground);
          mTexture->Draw(Buffer);
        }
        break;
      case fm_Picture:
        Buffer.Clear(ground);
        mPicture->Draw(Buffer);
        break;
      // Uses mSolid even when BackColor is set; BackColor then enters only through the blend
      // below.
      default: Buffer.Clear(mSolid); break;
    }
    const int a = FillAlpha(mTransparent);
    // Without a back colour the pixels keep their values and the opacity is left on the buffer for
    // its later drawing. With an opaque one the transparency is baked in: 0.25 gives a = 191, so
    // BackColor gets weight 255 - 191 = 64.
    if (vx::AlphaComponent(BackColor) == 0)
      Buffer.MasterAlpha = uint32_t(a);
    else
      vx::BlendColor32(Buffer, BackColor, a);  // weight alpha(BackColor) - a
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void TNoxFill::Draw(vx::TBitmap32& Buffer, const TFloatRect& Rect) {
  try {
    BeginCache(&Buffer, Buffer.BoundsRect());
    // Set up right after BeginCache so that every way out, including the return for a missing
    // cache, closes the pair.
    TNoxFinally end([this] { EndCache(); });
    if (!mCache) return;
    const TRect r{vx::RoundHalfEven(Rect.Left), vx::RoundHalfEven(Rect.Top), vx::RoundHalfEven(Rect.Right),
                  vx::RoundHalfEven(Rect.Bottom)};
    // The whole cache is stretched into the rounded rectangle, not cropped. Halves round to even,
    // so an edge at 10.5 lands on 10 and one at 11.5 on 12.
    Buffer.Draw(r, mCache->BoundsRect(), *mCache);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void TNoxFill::FillWithCache(vx::TBitmap32& Buffer, const vx::TPolygon32& Polygon) const {
  if (!mCache) return;
  // The filler works from a bare pointer to the cache, so the cache must stay open until DrawFill
  // returns.
  vx::TBitmapPolygonFiller filler(mCache.get());
  Polygon.DrawFill(Buffer, filler);
}

void TNoxFill::DrawPolygon(vx::TBitmap32& Buffer, vx::TPolygon32& Polygon) {
  // Tested here as well, because for a disabled fill Draw paints nothing and BeginCache would
  // still publish the unpainted bitmap.
  if (!Enable()) return;
  try {
    BeginCache(&Buffer, Buffer.BoundsRect());
    TNoxFinally end([this] { EndCache(); });
    FillWithCache(Buffer, Polygon);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

const auto& TNoxFill::Props() {
  // The keys must match those given to SetProp in the DoSet methods, since HistoryAction looks
  // values up by them. The functions repair bad values: mode 9 becomes fm_Solid, a NaN
  // transparency 0. BackColor has no row, so these walks do not carry it.
  static const auto rows = NoxProps(
      NoxProp("Mode", &TNoxFill::mMode, fm_Solid, [](const TNoxFill&, TNoxFillMode m) { return EnumOf(int(m), 3, fm_Solid); }),
      NoxProp("Solid", &TNoxFill::mSolid, 0xFFFFFFFFu),
      NoxProp("Transparent", &TNoxFill::mTransparent, 0.0f,
              [](const TNoxFill&, float t) { return vx::ClampFloat(0, std::isnan(t) ? 0.0f : t, 1); }));
  return rows;
}

void TNoxFill::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  // The cast below relies on this test. The children are then assigned object to object, so each
  // fill keeps its own.
  if (!AssignLevel(From, Target, StaticClass())) return;
  auto* src = static_cast<TNoxFill*>(From);
  Props().Assign(*this, *src);
  mGradient->Assign(src->mGradient);
  mTexture->Assign(src->mTexture);
  mPicture->Assign(src->mPicture);
}

void TNoxFill::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxFill::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
  mGradient->LoadNoteChild(Note, Pack);
  mTexture->LoadNoteChild(Note, Pack);
  mPicture->LoadNoteChild(Note, Pack);
}

void TNoxFill::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
  mGradient->SaveNoteChild(Note, Pack);
  mTexture->SaveNoteChild(Note, Pack);
  mPicture->SaveNoteChild(Note, Pack);
}

// ------------------------------------------------------------ TNoxFillPolygon

void TNoxFillPolygon::Construct() {
  inherited::Construct();
  mGrowEnable = false;
  mGrowWidth = 1;
  mJoinStyle = fjs_Rounded;
  mEndStyle = fes_Closed;
}

void TNoxFillPolygon::SetGrowWidth(float v) {
  // The limits 1..10000 are in design units, so clamping comes before the conversion; the
  // comparison is between stored units.
  float c = DesignToOrig(vx::ClampFloat(1, std::isnan(v) ? 1.0f : v, 10000));
  if (c != mGrowWidth) DoSetGrowWidth(c, mGrowWidth);
}

void TNoxFillPolygon::DoSetJoinStyle(TNoxFillJoinStyle NewValue, TNoxFillJoinStyle OldValue) {
  SetProp("JoinStyle", mJoinStyle, NewValue, OldValue);
}

void TNoxFillPolygon::DoSetEndStyle(TNoxFillEndStyle NewValue, TNoxFillEndStyle OldValue) {
  SetProp("EndStyle", mEndStyle, NewValue, OldValue);
}

// Replaces the caller's contours by their edges, so a second call would widen the result again.
// With alternate filling, a point between outer and inner edge is enclosed once and painted, while
// one inside both is enclosed twice and stays empty.
void TNoxFillPolygon::GrowPolygon(vx::TPolygon32& Polygon) const {
  Polygon.FillMode = vx::TPolyFillMode::pfAlternate;
  vx::TPolygon32 grown;
  grown.CopyPropertiesOf(Polygon);
  vx::TLine32 line;
  static constexpr vx::TJoinStyle joins[] = {vx::TJoinStyle::jsBevelled, vx::TJoinStyle::jsRounded,
                                             vx::TJoinStyle::jsMitered};
  static constexpr vx::TEndStyle ends[] = {vx::TEndStyle::esButt, vx::TEndStyle::esSquared, vx::TEndStyle::esRounded,
                                           vx::TEndStyle::esClosed};
  // The tables are indexed by enum value, so their order must follow the enums; the clamp keeps a
  // stray value inside them.
  line.JoinStyle = joins[std::clamp(int(mJoinStyle), 0, 2)];
  line.EndStyle = ends[std::clamp(int(mEndStyle), 0, 3)];
  for (const vx::TArrayOfFixedPoint& contour : Polygon.Points) {
    line.SetPoints(contour);
    vx::TArrayOfFixedPoint outer = line.GetOuterEdge(mGrowWidth);
    if (!outer.empty()) grown.AddContour(std::move(outer));
    if (mEndStyle == fes_Closed) {
      vx::TArrayOfFixedPoint inner = line.GetInnerEdge(mGrowWidth);
      if (!inner.empty()) grown.AddContour(std::move(inner));
    }
  }
  Polygon.Points = std::move(grown.Points);
}

void TNoxFillPolygon::DrawPolygon(vx::TBitmap32& Buffer, vx::TPolygon32& Polygon) {
  if (!Enable()) return;
  try {
    BeginCache(&Buffer, Buffer.BoundsRect());
    TNoxFinally end([this] { EndCache(); });
    if (mGrowEnable) GrowPolygon(Polygon);
    FillWithCache(Buffer, Polygon);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

// Documents are read through the setters (recorded, the width in design
// units) and written with the width in design units: those keys keep their
// own code.
const auto& TNoxFillPolygon::Props() {
  constexpr uint8_t kWalks = pw_Assign | pw_History;
  static const auto rows = NoxProps(
      NoxPropIn(kWalks, "GrowEnable", &TNoxFillPolygon::mGrowEnable, false),
      NoxPropIn(kWalks, "GrowWidth", &TNoxFillPolygon::mGrowWidth, 1.0f),
      NoxPropIn(kWalks, "JoinStyle", &TNoxFillPolygon::mJoinStyle, fjs_Rounded,
                [](const TNoxFillPolygon&, TNoxFillJoinStyle j) { return EnumOf(int(j), 2, fjs_Rounded); }),
      NoxPropIn(kWalks, "EndStyle", &TNoxFillPolygon::mEndStyle, fes_Closed,
                [](const TNoxFillPolygon&, TNoxFillEndStyle e) { return EnumOf(int(e), 3, fes_Closed); }));
  return rows;
}

void TNoxFillPolygon::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *static_cast<TNoxFillPolygon*>(From));
}

void TNoxFillPolygon::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxFillPolygon::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  SetGrowEnable(Note.GetProperty("GrowEnable", false));
  SetGrowWidth(Note.GetProperty("GrowWidth", 1.0f));
  // These fallbacks, 0 and 1, differ from the rounded and closed styles set by Construct, so a
  // note without the keys changes a fresh object.
  SetJoinStyle(EnumOf(Note.GetProperty("JoinStyle", 0), 2, fjs_Bevelled));
  SetEndStyle(EnumOf(Note.GetProperty("EndStyle", 1), 3, fes_Squared));
}

void TNoxFillPolygon::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("GrowEnable", mGrowEnable, false);
  Note.SetProperty("GrowWidth", GrowWidth(), 1.0f);
  // The last argument must equal the fallback LoadNoteProp uses for the same key, or a missing key
  // would read back as another style.
  Note.SetProperty("JoinStyle", int(mJoinStyle), 0);
  Note.SetProperty("EndStyle", int(mEndStyle), 1);
}

void RegisterNoxFillClasses() {
  // Makes repeated calls harmless: the classes are registered on the first one only.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxFill::StaticClass());
  RegisterNoxClass(TNoxFillPolygon::StaticClass());
}

}  // namespace nox
