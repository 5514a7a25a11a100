#include "nox/NoxLayer.h"

#include <algorithm>
#include <cmath>

#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "platform/Rounding.h"
#include "platform/Vector.h"

namespace nox {

namespace {

float ClampUnit(float v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, 0.0f, 1.0f);
}

TRect RoundRect(const TFloatRect& r) {
  return TRect{vx::RoundHalfEven(r.Left), vx::RoundHalfEven(r.Top), vx::RoundHalfEven(r.Right),
               vx::RoundHalfEven(r.Bottom)};
}

// Searches [x0, x1) x [y0, y1) of Buffer for an alpha above the threshold;
// pixels outside the clip rectangle read as the outer colour.
bool AlphaAbove(const vx::TBitmap32& Buffer, int x0, int y0, int x1, int y1, int Threshold) {
  x0 = std::clamp(x0, 0, Buffer.Width());
  x1 = std::clamp(x1, 0, Buffer.Width());
  y0 = std::clamp(y0, 0, Buffer.Height());
  y1 = std::clamp(y1, 0, Buffer.Height());
  if (x1 <= x0 || y1 <= y0) return false;
  const TRect clip = Buffer.ClipRect();
  const int outer = int(Buffer.OuterColor >> 24);
  for (int y = y0; y < y1; ++y) {
    const vx::TColor32* row = Buffer.ScanLine(y);
    for (int x = x0; x < x1; ++x) {
      const bool inside = x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
      const int a = inside ? int(row[x] >> 24) : outer;
      if (a > Threshold) return true;
    }
  }
  return false;
}

}  // namespace

// ------------------------------------------------------------------ TNoxLayer

void TNoxLayer::AttachOwner() {
  // A layer created with a page as owner joins the page's layers.
  if (auto* page = dynamic_cast<INoxLayerPage*>(Owner()))
    if (TNoxObject* layers = page->PageLayers()) SetOwner(layers);
  inherited::AttachOwner();
}

void TNoxLayer::Construct() {
  inherited::Construct();
  mPage = nullptr;
  mView = nullptr;
  if (TNoxObject* list = Owner())
    if (auto* page = dynamic_cast<INoxLayerPage*>(list->Owner())) {
      mPage = page;
      mView = page->PageView();
    }
  mBuffer.Delete();
  mBuffer.Resampler = vx::TResamplerKind::rkNearest;
  mBuffer.DrawMode = vx::TDrawMode::dmBlend;
  mBuffer.CombineMode = vx::TCombineMode::cmMerge;
  if (mView) ApplyResampler(mBuffer, mView->BufferResampler());
  mTransparent = 0;
  mHitAlpha = true;
  mHitAlphaSize = 5;
  mDrag = false;
  mDragMode = ldm_None;
  mDragMouse = {0, 0};
  mDragCorner = 0;
  mTempPosition = {0, 0, 0, 0};

  mFilters = Create<TNoxFilterCollection>(this);
  Create<TNoxFilterMask>(mFilters);
  mEffects = Create<TNoxEffectCollection>(this);
  for (TNoxClass cls : {TNoxEffectConture::StaticClass(), TNoxEffectFrame::StaticClass(),
                        TNoxEffectGlow::StaticClass(), TNoxEffectShadow::StaticClass(),
                        TNoxEffectReflect::StaticClass()})
    static_cast<TNoxEffect*>(NoxCreate(cls, mEffects))->SetEnable(false);
}

void TNoxLayer::Destruct() {
  if (mEffects) mEffects->Free();
  mEffects = nullptr;
  if (mFilters) mFilters->Free();
  mFilters = nullptr;
  mBuffer.Delete();
  mTempBuffer.Delete();
  inherited::Destruct();
}

void TNoxLayer::DetachOwner() {
  inherited::DetachOwner();
  if (mView) mView->DeSelectLayer(this, true);
}

void TNoxLayer::DoSetVisible(bool NewValue, bool OldValue) {
  if (!NewValue && mView) mView->DeSelectLayer(this, true);
  inherited::DoSetVisible(NewValue, OldValue);
}

void TNoxLayer::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  auto* src = NoxCast<TNoxLayer>(From);
  if (!src) return;
  mFilters->Assign(src->mFilters);
  mEffects->Assign(src->mEffects);
  if (!AssignLevel(From, Target, StaticClass())) return;
  mTransparent = src->mTransparent;
  mHitAlpha = src->mHitAlpha;
  mHitAlphaSize = src->mHitAlphaSize;
}

void TNoxLayer::SetTransparent(float v) {
  v = ClampUnit(v);
  if (v != mTransparent) DoSetTransparent(v, mTransparent);
}

void TNoxLayer::DoSetTransparent(float NewValue, float OldValue) {
  TNoxUpdateBatch batch(this, 0);
  Record("Transparent", ToVariant(NewValue), ToVariant(OldValue));
  mTransparent = NewValue;
}

uint32_t TNoxLayer::PaintAlpha() const {
  return uint32_t(std::clamp(255 - vx::RoundHalfEven(double(mTransparent) * 255), 0, 255));
}

void TNoxLayer::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  RestoreProp(Note, Action, "Transparent", mTransparent);
  inherited::HistoryAction(Action, Note);
}

void TNoxLayer::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mTransparent = ClampUnit(Note.GetProperty("Transparent", 0.0f));
  // A layer element without collection children has no filters or effects.
  mFilters->Clear(true);
  mEffects->Clear(true);
  mFilters->LoadNoteChild(Note, Pack);
  mEffects->LoadNoteChild(Note, Pack);
}

void TNoxLayer::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("Transparent", mTransparent, 0.0f);
  if (mFilters->Count() > 0) mFilters->SaveNoteChild(Note, Pack);
  if (mEffects->Count() > 0) mEffects->SaveNoteChild(Note, Pack);
}

TFloatPoint TNoxLayer::PageBorderShift() const {
  if (!mPage) return {0, 0};
  TNoxGraphic2* page = mPage->PageGraphic();
  if (!page || !page->BorderEnable()) return {0, 0};
  const TFloatRect b = page->Border();
  return {b.Left, b.Top};
}

// The layer's coordinates start at the page's location, which lies inside
// the page's border: the layer's shift on the screen is the page's plus the
// border at the current scale.  Both directions use the same offset, so a
// viewport written and read back is the same.
void TNoxLayer::SetViewport(TFloatPoint Shift, TFloatPoint Scale) {
  const TFloatPoint b = PageBorderShift();
  inherited::SetViewport({Shift.X - b.X * Scale.X, Shift.Y - b.Y * Scale.Y}, Scale);
}

void TNoxLayer::GetViewport(TFloatPoint& Shift, TFloatPoint& Scale) const {
  inherited::GetViewport(Shift, Scale);
  const TFloatPoint b = PageBorderShift();
  Shift.X += b.X * Scale.X;
  Shift.Y += b.Y * Scale.Y;
}

TFloatPoint TNoxLayer::ToView(TFloatPoint Screen) const { return ScreenToView(Screen); }
TFloatPoint TNoxLayer::ToScreen(TFloatPoint View) const { return ViewToScreen(View, false); }

TCursor TNoxLayer::CornerHit(int Index, TFloatPoint MouseScreen, TFloatPoint HandleView) const {
  if (!mView) return crNone;
  return mView->CornerHitTest(Index, MouseScreen, ToScreen(HandleView));
}

void TNoxLayer::DefaultLocation(float W, float H) {
  if (!mPage || !mPage->PageGraphic()) return;
  const TFloatRect pl = mPage->PageGraphic()->Location();
  const double pw = pl.Width(), ph = pl.Height();
  const double w = pw * W, h = ph * H;
  SetPosition({pw / 2 - w / 2, ph / 2 - h / 2, pw / 2 + w / 2, ph / 2 + h / 2});
}

bool TNoxLayer::BufferHitTest(TFloatPoint Point) const {
  const TFloatRect b = BoundPosition();
  const int x = vx::RoundHalfEven(Point.X - b.Left), y = vx::RoundHalfEven(Point.Y - b.Top);
  const int s = mHitAlphaSize;
  return AlphaAbove(mBuffer, x - s, y - s, x + s, y + s, kHitAlphaThreshold);
}

bool TNoxLayer::BufferHitTest(const TFloatRect& Rect) const {
  const TFloatRect b = BoundPosition();
  const TRect r = RoundRect({Rect.Left - b.Left, Rect.Top - b.Top, Rect.Right - b.Left, Rect.Bottom - b.Top});
  return AlphaAbove(mBuffer, r.Left, r.Top, r.Right, r.Bottom, kHitAlphaThreshold);
}

TCursor TNoxLayer::HitTest(TFloatPoint Point, TNoxHitTestFlag) {
  const TFloatPoint p = ToView(Point);
  const TFloatRect pos = Position();
  if (p.X >= pos.Left && p.Y >= pos.Top && p.X < pos.Right && p.Y < pos.Bottom)
    return mView ? mView->CornerCursor(0) : crDefault;
  return crNone;
}

void TNoxLayer::MouseDown(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  inherited::MouseDown(Button, Shift, Point);
  if (mDragMode != ldm_MultyTransform || !mView) return;
  const TFloatPoint p = ToView(Point);
  TNoxUpdateBatch batch(mView->ViewUpdate(), 0);
  for (TNoxLayer* l : mView->SelectedLayers()) {
    l->SetForce(true);
    l->mDrag = true;
    l->mDragMouse = p;
    l->mDragCorner = 5;
    l->mTempPosition = l->Position();
  }
}

void TNoxLayer::MouseMove(TShiftState Shift, TFloatPoint Point) {
  inherited::MouseMove(Shift, Point);
  if (!mDrag || mDragMode != ldm_MultyTransform || !mView) return;
  const TFloatPoint p = ToView(Point);
  const TFloatPoint d{mDragMouse.X - p.X, mDragMouse.Y - p.Y};
  if (d.X == 0 && d.Y == 0) return;
  TNoxUpdateBatch batch(mView->ViewUpdate(), 0);
  for (TNoxLayer* l : mView->SelectedLayers()) {
    if (l->mDragCorner != 5) continue;
    TFloatRect& t = l->mTempPosition;
    t = {t.Left - d.X, t.Top - d.Y, t.Right - d.X, t.Bottom - d.Y};
    l->SetPosition(t);
    l->mDragMouse = p;
  }
}

void TNoxLayer::MouseUp(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  inherited::MouseUp(Button, Shift, Point);
  if (!mDrag || mDragMode != ldm_MultyTransform || !mView) return;
  TNoxUpdateBatch batch(mView->ViewUpdate(), 0);
  for (TNoxLayer* l : mView->SelectedLayers()) {
    TNoxUpdateBatch own(l, 0);
    l->mDrag = false;
    l->SetForce(false);
  }
}

void TNoxLayer::MouseClick(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  inherited::MouseClick(Button, Shift, Point);
  if (!mView) return;
  if (HitTest(Point, htf_Bitmap | htf_Corner) != crNone) mView->SelectLayer(this, (Shift & ssShift) != 0);
}

void TNoxLayer::PaintFrame(vx::TBitmap32& Target) const {
  if (!mView) return;
  // Sides 0-2, 2-8, 8-6, 6-0 in the colours of the handles in their middles.
  static constexpr int kSides[4][3] = {{0, 2, 2}, {2, 8, 6}, {8, 6, 8}, {6, 0, 4}};
  for (const auto& s : kSides) {
    const TFloatPoint a = ToScreen(mCornerPosition[size_t(s[0])]);
    const TFloatPoint b = ToScreen(mCornerPosition[size_t(s[1])]);
    vx::TLine32 line;
    line.SetPoints(vx::TArrayOfFloatPoint{vx::TFloatPoint{a.X, a.Y}, vx::TFloatPoint{b.X, b.Y}});
    line.Draw(Target, 1.0, mView->CornerStrokeColor(s[2]));
  }
}

void TNoxLayer::Paint(vx::TBitmap32& Target, TNoxPaintFlag Flag) {
  try {
    CopyResampler(mBuffer, Target);
    const bool print = (Flag & pf_Print) != 0;
    if (print) {
      mTempBuffer = mBuffer;
      CopyResampler(mBuffer, Target);
      SetUpdateLevel(2);
      Change();
    }
    TNoxFinally restore([&] {
      if (print) {
        mBuffer = std::move(mTempBuffer);
        mTempBuffer.Delete();
      }
    });
    if (Flag & (pf_Bitmap | pf_Print)) {
      try {
        const TRect r = RoundRect(ViewToScreen(BoundPosition(), false));
        mBuffer.MasterAlpha = PaintAlpha();
        if (!mBuffer.Empty()) Target.Draw(r, mBuffer.BoundsRect(), mBuffer);
      } catch (...) {
      }
    }
    if ((Flag & pf_Corner) && mDragMode == ldm_MultyTransform && mView) {
      PaintFrame(Target);
      static constexpr int kCorners[4][2] = {{1, 0}, {3, 2}, {9, 8}, {7, 6}};
      for (const auto& c : kCorners)
        mView->CornerPaint(c[0], Target, ToScreen(mCornerPosition[size_t(c[1])]), mAngle);
    }
  } catch (...) {
  }
}

void RegisterNoxLayerClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxCollectionClasses();
  RegisterNoxEffectClasses();
  RegisterNoxFilterClasses();
  RegisterNoxClass(TNoxLayer::StaticClass());
}

}  // namespace nox
