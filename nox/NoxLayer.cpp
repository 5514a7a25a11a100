/*
 * Renders page layers (pictures, polygons, text), finds what the mouse hits, drags them, and
 * copies, stores and undoes their properties. Change renders the upright content with filters and
 * effects into mBitmap, then warps it to the turned corners in mBuffer, which Paint draws together
 * with the handles. MouseDown sets the drag state that MouseMove and MouseUp rely on, and Force,
 * held during a drag, limits Change to the warp. Plain fields are listed in Props tables that
 * serve copying, history and XML.
 */
#include "nox/NoxLayer.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "nox/NoxProps.h"
#include "nox/NoxLayerCurve.h"
#include "nox/NoxUtils.h"
#include "nox/NoxWarp.h"
#include "nox/NoxXml.h"
#include "platform/PixelFilters.h"
#include "platform/Rounding.h"
#include "platform/Vector.h"

namespace nox {

namespace {

// NaN would pass through std::clamp unchanged, as its comparisons are false, so non-finite values
// are caught first. Infinity therefore gives 0, not 1.
float ClampUnit(float v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, 0.0f, 1.0f);
}

// Each edge is rounded by itself, halves to the even number, so rectangles with a common edge
// still meet. The width can change by this: 1.5 to 2.5 becomes 2 to 2.
TRect RoundRect(const TFloatRect& r) {
  return TRect{vx::RoundHalfEven(r.Left), vx::RoundHalfEven(r.Top), vx::RoundHalfEven(r.Right),
               vx::RoundHalfEven(r.Bottom)};
}

// Searches [x0, x1) x [y0, y1) of Buffer for an alpha above the threshold;
// pixels outside the clip rectangle read as the outer colour.
bool AlphaAbove(const vx::TBitmap32& Buffer, int x0, int y0, int x1, int y1, int Threshold) {
  // The range is cut to the bitmap before a row is read, so callers may pass a rectangle partly or
  // wholly outside; the latter comes out empty and gives no hit.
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

// Strictly inside the convex quadrilateral A, B, C, D (either winding).
// Unlike the two-triangle test this also holds on the inner diagonal, which
// would otherwise be a line of dead pixels through every layer.
bool InsideQuad(TFloatPoint A, TFloatPoint B, TFloatPoint C, TFloatPoint D, TFloatPoint Q) {
  const int a = PointSide(A, B, Q), b = PointSide(B, C, Q), c = PointSide(C, D, Q), d = PointSide(D, A, Q);
  return (a == 1 && b == 1 && c == 1 && d == 1) || (a == -1 && b == -1 && c == -1 && d == -1);
}

}  // namespace

// ------------------------------------------------------------------ TNoxLayer

void TNoxLayer::AttachOwner() {
  // A layer created with a page as owner joins the page's layers.
  if (auto* page = dynamic_cast<INoxLayerPage*>(Owner()))
    if (TNoxObject* layers = page->PageLayers()) SetOwner(layers);
  // Comes after the change of owner, so the base class attaches the layer to the list and not to
  // the page itself.
  inherited::AttachOwner();
}

// Expects Owner() to be a page's layer list already, as AttachOwner arranges: the page is that
// list's owner, and the view comes from the page. Without a page both pointers stay null, which
// later methods test for.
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

  // A new layer starts with one filter mask and five disabled effects; LoadNoteProp drops these
  // defaults before it reads a stored layer.
  mFilters = Create<TNoxFilterCollection>(this);
  Create<TNoxFilterMask>(mFilters);
  mEffects = Create<TNoxEffectCollection>(this);
  for (TNoxClass cls : {TNoxEffectConture::StaticClass(), TNoxEffectFrame::StaticClass(),
                        TNoxEffectGlow::StaticClass(), TNoxEffectShadow::StaticClass(),
                        TNoxEffectReflect::StaticClass()})
    static_cast<TNoxEffect*>(NoxCreate(cls, mEffects))->SetEnable(false);
}

// Takes things down in the reverse order of Construct: effects, filters, buffers, then the base
// class.
void TNoxLayer::Destruct() {
  if (mEffects) mEffects->Free();
  mEffects = nullptr;
  if (mFilters) mFilters->Free();
  mFilters = nullptr;
  mBuffer.Delete();
  mTempBuffer.Delete();
  inherited::Destruct();
}

// The mouse methods walk the view's selection, so a layer that leaves its page must leave the
// selection too, or they would still reach it.
void TNoxLayer::DetachOwner() {
  inherited::DetachOwner();
  if (mView) mView->DeSelectLayer(this, true);
}

void TNoxLayer::DoSetVisible(bool NewValue, bool OldValue) {
  // A hidden layer that stayed selected would go on moving with the other selected layers.
  if (!NewValue && mView) mView->DeSelectLayer(this, true);
  inherited::DoSetVisible(NewValue, OldValue);
}

// The hit test's fields are stored by the bitmap layer.
const auto& TNoxLayer::Props() {
  static const auto rows =
      NoxProps(NoxProp("Transparent", &TNoxLayer::mTransparent, 0.0f, [](const TNoxLayer&, float v) { return ClampUnit(v); }),
               NoxPropIn(pw_Assign, "HitAlpha", &TNoxLayer::mHitAlpha, true),
               NoxPropIn(pw_Assign, "HitAlphaSize", &TNoxLayer::mHitAlphaSize, 5));
  return rows;
}

// Filters and effects are copied from any layer, the plain fields only when AssignLevel accepts
// this class for the requested Target. The derived classes treat their own objects and fields in
// the same way.
void TNoxLayer::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  auto* src = NoxCast<TNoxLayer>(From);
  if (!src) return;
  mFilters->Assign(src->mFilters);
  mEffects->Assign(src->mEffects);
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *src);
}

void TNoxLayer::SetTransparent(float v) {
  // Clamped before the comparison, so setting 1.5 on a layer already at 1 is no change and ends
  // here.
  v = ClampUnit(v);
  if (v != mTransparent) DoSetTransparent(v, mTransparent);
}

void TNoxLayer::DoSetTransparent(float NewValue, float OldValue) {
  SetProp("Transparent", mTransparent, NewValue, OldValue, 0);
}

// Transparency 0 gives 255 (opaque) and 1 gives 0. In between, 0.25 times 255 is 63.75, rounded to
// 64, which leaves 191.
uint32_t TNoxLayer::PaintAlpha() const {
  return uint32_t(std::clamp(255 - vx::RoundHalfEven(double(mTransparent) * 255), 0, 255));
}

// Offers the fields in Props to RestoreProp under their keys, then lets the base class do the same
// with its own, so each level handles only the keys it declares.
void TNoxLayer::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxLayer::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
  // A layer element without collection children has no filters or effects.
  mFilters->Clear(true);
  mEffects->Clear(true);
  mFilters->LoadNoteChild(Note, Pack);
  mEffects->LoadNoteChild(Note, Pack);
}

void TNoxLayer::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
  // An empty collection writes no element. LoadNoteProp clears both before reading, so it comes
  // back empty and not with the defaults from Construct.
  if (mFilters->Count() > 0) mFilters->SaveNoteChild(Note, Pack);
  if (mEffects->Count() > 0) mEffects->SaveNoteChild(Note, Pack);
}

// Zero without a page, a page graphic or an enabled border; SetViewport and GetViewport then pass
// the shift through unchanged.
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
  // With a left border of 10, scale 2 and a shift of 100 the base class is given 80; GetViewport
  // adds the 20 again.
  inherited::SetViewport({Shift.X - b.X * Scale.X, Shift.Y - b.Y * Scale.Y}, Scale);
}

void TNoxLayer::GetViewport(TFloatPoint& Shift, TFloatPoint& Scale) const {
  // The base class has to fill in Scale first, since the border is added at that scale.
  inherited::GetViewport(Shift, Scale);
  const TFloatPoint b = PageBorderShift();
  Shift.X += b.X * Scale.X;
  Shift.Y += b.Y * Scale.Y;
}

TFloatPoint TNoxLayer::ToView(TFloatPoint Screen) const { return ScreenToView(Screen); }
TFloatPoint TNoxLayer::ToScreen(TFloatPoint View) const { return ViewToScreen(View, false); }

TCursor TNoxLayer::CornerHit(int Index, TFloatPoint MouseScreen, TFloatPoint HandleView) const {
  if (!mView) return crNone;
  // The handle is brought to the screen, where the mouse point already is, so the view compares
  // both in the same coordinates.
  return mView->CornerHitTest(Index, MouseScreen, ToScreen(HandleView));
}

// W and H are fractions of the page's size, and the result is centred. On a page of 800 by 600,
// 0.5 and 0.5 give 200, 150, 600, 450. Without a page the position stays as it is.
void TNoxLayer::DefaultLocation(float W, float H) {
  if (!mPage || !mPage->PageGraphic()) return;
  const TFloatRect pl = mPage->PageGraphic()->Location();
  const double pw = pl.Width(), ph = pl.Height();
  const double w = pw * W, h = ph * H;
  SetPosition({pw / 2 - w / 2, ph / 2 - h / 2, pw / 2 + w / 2, ph / 2 + h / 2});
}

bool TNoxLayer::BufferHitTest(TFloatPoint Point) const {
  // mBuffer has its origin at the top left of BoundPosition, so subtracting that corner turns a
  // point in the layer's coordinates into a buffer pixel.
  const TFloatRect b = BoundPosition();
  const int x = vx::RoundHalfEven(Point.X - b.Left), y = vx::RoundHalfEven(Point.Y - b.Top);
  const int s = mHitAlphaSize;
  // Searches a square, so a point close to a visible pixel hits too: size 5 at column 20 covers
  // columns 15 to 24. Size 0 gives an empty square and no hit.
  return AlphaAbove(mBuffer, x - s, y - s, x + s, y + s, kHitAlphaThreshold);
}

bool TNoxLayer::BufferHitTest(const TFloatRect& Rect) const {
  const TFloatRect b = BoundPosition();
  const TRect r = RoundRect({Rect.Left - b.Left, Rect.Top - b.Top, Rect.Right - b.Left, Rect.Bottom - b.Top});
  return AlphaAbove(mBuffer, r.Left, r.Top, r.Right, r.Bottom, kHitAlphaThreshold);
}

// Tests the upright rectangle without regard to the angle or the flag; the left and top edges
// belong to it, the right and bottom do not. TNoxLayerBitmap replaces this with a test of the
// turned shape.
TCursor TNoxLayer::HitTest(TFloatPoint Point, TNoxHitTestFlag) {
  const TFloatPoint p = ToView(Point);
  const TFloatRect pos = Position();
  if (p.X >= pos.Left && p.Y >= pos.Top && p.X < pos.Right && p.Y < pos.Bottom)
    return mView ? mView->CornerCursor(0) : crDefault;
  return crNone;
}

// Starts a move of the selected layers together. Each gets the same start point and a copy of its
// own position, and Force keeps Change from rendering their bitmaps during the drag. Corner 5
// stands for a plain move.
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
  // The old point minus the new one, hence the subtractions below: from 10 to 14 gives -4, which
  // moves Left by +4. It is taken before the loop because the loop overwrites mDragMouse, this
  // layer's included.
  const TFloatPoint d{mDragMouse.X - p.X, mDragMouse.Y - p.Y};
  if (d.X == 0 && d.Y == 0) return;
  TNoxUpdateBatch batch(mView->ViewUpdate(), 0);
  for (TNoxLayer* l : mView->SelectedLayers()) {
    // mDragCorner is 0 until a press sets it, so a layer that was never dragged, and has no start
    // position in mTempPosition, stays put.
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
    // The layer's own batch closes at the end of each turn of the loop, with Force already off and
    // before the view's batch closes.
    TNoxUpdateBatch own(l, 0);
    l->mDrag = false;
    l->SetForce(false);
  }
}

void TNoxLayer::MouseClick(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  inherited::MouseClick(Button, Shift, Point);
  if (!mView) return;
  // crNone stands for a miss, so a hit on either the body or a handle selects the layer.
  if (HitTest(Point, htf_Bitmap | htf_Corner) != crNone) mView->SelectLayer(this, (Shift & ssShift) != 0);
}

// Corner positions 0 to 8 run row by row from top left to bottom right, with 4 the centre; 9 is
// the grip for turning. Handle numbers are one higher than the positions.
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
    // For printing, the layer is rendered anew with the target's resampler: level 2 passes the
    // test in TNoxLayerBitmap::Change. The buffer made for the screen waits in mTempBuffer
    // meanwhile.
    if (print) {
      mTempBuffer = mBuffer;
      CopyResampler(mBuffer, Target);
      SetUpdateLevel(2);
      Change();
    }
    // Runs on each way out of the drawing below, exceptions included, so the screen's buffer is
    // back after printing.
    TNoxFinally restore([&] {
      if (print) {
        mBuffer = std::move(mTempBuffer);
        mTempBuffer.Delete();
      }
    });
    if (Flag & (pf_Bitmap | pf_Print)) {
      try {
        const TRect r = RoundRect(ViewToScreen(BoundPosition(), false));
        // Transparency is applied only while drawing and is not part of the rendered pixels, so
        // the hit test by alpha does not depend on it.
        mBuffer.MasterAlpha = PaintAlpha();
        if (!mBuffer.Empty()) Target.Draw(r, mBuffer.BoundsRect(), mBuffer);
      } catch (const std::exception&) {
        // The corners are still drawn over a layer whose bitmap could not be drawn.
      }
    }
    if ((Flag & pf_Corner) && mDragMode == ldm_MultyTransform && mView) {
      PaintFrame(Target);
      // Pairs of handle number and corner position. A layer in a group move shows only its four
      // outer corners, as it can be neither resized nor turned there.
      static constexpr int kCorners[4][2] = {{1, 0}, {3, 2}, {9, 8}, {7, 6}};
      for (const auto& c : kCorners)
        mView->CornerPaint(c[0], Target, ToScreen(mCornerPosition[size_t(c[1])]), mAngle);
    }
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

// ------------------------------------------------------------ TNoxLayerBitmap

namespace {

// Sizes a layer bitmap from a rectangle's size, rounded; a size past the
// library's bound leaves it empty.
void SizeTo(vx::TBitmap32& B, double W, double H) {
  if (!NoxSetBitmapSize(B, vx::RoundHalfEven(W), vx::RoundHalfEven(H))) B.Delete();
}

TFloatRect Moved(const TFloatRect& r, double dx, double dy) {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

}  // namespace

void TNoxLayerBitmap::Construct() {
  inherited::Construct();
  mBitmap.Delete();
  // Needs the draw settings that inherited::Construct gave mBuffer, so it cannot come earlier.
  mBitmap.AssignDrawProperties(mBuffer);
  mProps = {0, 0};
  mPropSwap = false;
  mProp = false;
  mTempAngle = 0;
}

void TNoxLayerBitmap::Destruct() {
  mBitmap.Delete();
  mTempBitmap.Delete();
  inherited::Destruct();
}

// The layer's hit test fields are copied by the layer.
const auto& TNoxLayerBitmap::Props() {
  // The limit of 0 to 1000 on the size bounds the square that BufferHitTest has to search.
  static const auto rows = NoxProps(
      NoxPropIn(pw_Store, "HitAlpha", &TNoxLayerBitmap::mHitAlpha, true),
      NoxPropIn(pw_Store, "HitAlphaSize", &TNoxLayerBitmap::mHitAlphaSize, 5,
                [](const TNoxLayer&, int v) { return std::clamp(v, 0, 1000); }),
      NoxProp("Prop", &TNoxLayerBitmap::mProp, false));
  return rows;
}

void TNoxLayerBitmap::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  // There is no NoxCast here: the static_cast relies on AssignLevel to let only a bitmap layer
  // through.
  Props().Assign(*this, *static_cast<TNoxLayerBitmap*>(From));
}

void TNoxLayerBitmap::DoSetProp(bool NewValue, bool OldValue) {
  SetProp("Prop", mProp, NewValue, OldValue, 0);
}

void TNoxLayerBitmap::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxLayerBitmap::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
}

void TNoxLayerBitmap::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
}

// Fills the bitmap with one opaque colour, as this class has no content of its own; image and
// polygon layers override it with theirs.
void TNoxLayerBitmap::RenderBitmap(const TFloatRect&, const TFloatRect&) { mBitmap.Clear(0xFFFF0000u); }

void TNoxLayerBitmap::Change() {
  UpdateCorners();
  // Set before Location, Client and BoundPosition are read, so that all three are taken with the
  // border the effects ask for now.
  SetBorder(mEffects->CalcBorder(this));
  TFloatRect L = Location(), C = Client();
  LocalLocation(L, C);
  const TFloatRect B = BoundPosition();
  // The costly part, run only above update level 1 and not under Force. During a drag the last
  // mBitmap therefore stays and is only warped to the new corners.
  if (!Force() && UpdateLevel() > 1) {
    try {
      SizeTo(mBitmap, L.Width(), L.Height());
      CopyResampler(mBitmap, mBuffer);
      if (!mBitmap.Empty()) {
        RenderBitmap(L, C);
        // Filters get two passes: this one sees the bare content, the one after the effects also
        // sees the pixels the effects added.
        mFilters->Apply(mBitmap, C, ft_Pre);
        TFloatRect area = C;
        mEffects->Apply(this, mBitmap, area);
        // The position in the bitmap's own coordinates (the location's
        // top-left at the origin).
        TFloatRect P = Position();
        // With the location's left at 90 and the position's left at 100, the position starts at
        // column 10 of the bitmap.
        const TFloatRect loc = Location();
        mFilters->Apply(mBitmap, Moved(P, -loc.Left, -loc.Top), ft_Post);
      }
    } catch (const std::exception&) {
      // The bitmap stays as far as it got; the layer is still placed below.
    }
  }
  try {
    SizeTo(mBuffer, B.Width(), B.Height());
    // Runs at each change, also when the render above was skipped. Pixels outside the turned layer
    // must be transparent, or the hit test by alpha would find them.
    mBuffer.Clear(0);
    if (!mBitmap.Empty() && !mBuffer.Empty()) {
      TNoxQuad q;
      // Goes round the layer: top left, top right, bottom right, bottom left. Plain row order
      // would give a quadrilateral that crosses itself.
      const size_t corners[4] = {0, 2, 8, 6};
      for (size_t i = 0; i < 4; ++i) {
        const TFloatPoint c = mCornerPosition[corners[i]];
        q[i] = {c.X - B.Left, c.Y - B.Top};
      }
      ProjectiveWarp(mBuffer, mBitmap, q);
    }
  } catch (const std::exception&) {
    // The buffer stays as far as it got; the layer is still shown.
  }
  // Comes last, so that whatever the base class does on a change finds mBuffer finished.
  inherited::Change();
}

// Picks the cursor for a handle of a turned layer. The ring lists the outer handles in order round
// the layer, and 45 degrees is one step: handle 2 at 90 degrees goes two steps and gets the cursor
// of handle 4. Handles 5 and 10 are not in the ring and keep their own.
int TNoxLayerBitmap::TurnedCornerStyle(int Index, float Angle) {
  static constexpr int kRing[8] = {2, 1, 4, 7, 8, 9, 6, 3};
  const int* at = std::find(std::begin(kRing), std::end(kRing), Index);
  if (at == std::end(kRing)) return Index;
  const int step = vx::RoundHalfEven(double(Angle) / 45.0);
  // The added 8 and second remainder are for negative angles: handle 2 at -45 degrees gives -1,
  // then 7, which is handle 3.
  const int i = (((int(at - kRing) + step) % 8) + 8) % 8;
  return kRing[i];
}

TCursor TNoxLayerBitmap::HitTest(TFloatPoint Point, TNoxHitTestFlag Flag) {
  TCursor result = crNone;
  const TFloatPoint p = ToView(Point);
  if (Flag & htf_Bitmap) {
    // With mHitAlpha the drawn pixels decide, so clear parts of the layer count as a miss; without
    // it the whole turned quadrilateral counts.
    const bool hit = mHitAlpha ? BufferHitTest(p)
                               : InsideQuad(mCornerPosition[0], mCornerPosition[2], mCornerPosition[8],
                                            mCornerPosition[6], p);
    if (hit) {
      if (!mView)
        result = crDefault;
      else
        result = mView->CornerCursor(mDragMode == ldm_Transform || mDragMode == ldm_MultyTransform ? 5 : 0);
    }
  }
  // Comes after the body test and replaces its result, so a handle wins where both are hit. Among
  // overlapping handles the lowest number wins, in the same order as in MouseDown.
  if ((Flag & htf_Corner) && mDragMode == ldm_Transform && mView) {
    for (int k = 0; k < 10; ++k) {
      if (CornerHit(k + 1, Point, mCornerPosition[size_t(k)]) == crNone) continue;
      result = mView->CornerCursor(TurnedCornerStyle(k + 1, mAngle));
      break;
    }
  }
  return result;
}

void TNoxLayerBitmap::MouseDown(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  inherited::MouseDown(Button, Shift, Point);
  if (!mView || mDragMode != ldm_Transform) return;
  mDrag = true;
  mDragMouse = ToView(Point);
  // 5 means move and is the default, so a press that hits no handle drags the whole layer.
  mDragCorner = 5;
  SetForce(true);  // the whole drag is one undo step
  mTempAngle = mAngle;
  mTempPosition = Position();
  // The proportions are taken once, at the press, so the steps of the drag cannot shift them.
  mProps = PositionProp();
  mPropSwap = false;
  for (int k = 0; k < 10; ++k)
    if (CornerHit(k + 1, Point, mCornerPosition[size_t(k)]) != crNone) {
      mDragCorner = k + 1;
      break;
    }
}

void TNoxLayerBitmap::MouseMove(TShiftState Shift, TFloatPoint Point) {
  inherited::MouseMove(Shift, Point);
  if (!mDrag || mDragMode != ldm_Transform) return;
  // Ctrl held during the drag inverts Prop until it is released.
  const bool ctrl = (Shift & ssCtrl) != 0;
  // Only a change in the key's state switches Prop, not each mouse event; mPropSwap records that a
  // switch is still to be given back.
  if (ctrl != mPropSwap) {
    SetProp(!mProp);
    mPropSwap = ctrl;
  }
  const TFloatPoint p = ToView(Point);
  const TFloatPoint d{mDragMouse.X - p.X, mDragMouse.Y - p.Y};
  if (d.X != 0 || d.Y != 0) {
    // The edges of T belong to the upright rectangle, so the mouse's path is first turned into the
    // layer's own axes.
    const TFloatPoint r = RotatePoint(d, mAngle);
    // mProps.X turns a change in height into one in width, mProps.Y the reverse. With angle 0,
    // mProps.Y 0.5 and the mouse going 10 to the right, r.X is -10 and p3 is -5, so handle 9 on a
    // wide layer adds 10 to the width and 5 to the height.
    const double p2 = r.Y * mProps.X, p3 = r.X * mProps.Y;
    TFloatRect& T = mTempPosition;
    // The longer side leads when a corner is dragged in proportion, and the other side follows it.
    const double w = std::fabs(T.Width()), h = std::fabs(T.Height());
    int anchor = -1;
    // The cases are handle numbers, the anchors corner positions. The anchor lies opposite the
    // handle, at 9 minus its number: handle 1 (top left) holds position 8 (bottom right).
    switch (mDragCorner) {
      case 1:
        anchor = 8;
        if (mProp) {
          if (w >= h) T.Left -= r.X, T.Top -= p3;
          else T.Left -= p2, T.Top -= r.Y;
        } else {
          T.Top -= r.Y, T.Left -= r.X;
        }
        break;
      case 2:
        anchor = 7;
        // The dragged side leads and the width grows by half at each end: 10 up with mProps.X 2
        // makes p2 20, so Left and Right each move out by 10.
        if (mProp) T.Left -= p2 / 2, T.Top -= r.Y, T.Right += p2 / 2;
        else T.Top -= r.Y;
        break;
      case 3:
        anchor = 6;
        if (mProp) {
          // On this diagonal the top rises while the right edge goes right, so p3 is added where
          // handles 1 and 9 subtract it; handle 7 does likewise.
          if (w >= h) T.Top += p3, T.Right -= r.X;
          else T.Top -= r.Y, T.Right += p2;
        } else {
          T.Top -= r.Y, T.Right -= r.X;
        }
        break;
      case 4:
        anchor = 5;
        T.Left -= r.X;
        if (mProp) T.Top -= p3 / 2, T.Bottom += p3 / 2;
        break;
      // A move uses d and not r, because the rectangle shifts along the axes of the page whatever
      // the layer's angle.
      case 5: T = Moved(T, -d.X, -d.Y); break;
      case 6:
        anchor = 3;
        T.Right -= r.X;
        if (mProp) T.Top += p3 / 2, T.Bottom -= p3 / 2;
        break;
      case 7:
        anchor = 2;
        if (mProp) {
          if (w >= h) T.Left -= r.X, T.Bottom += p3;
          else T.Left += p2, T.Bottom -= r.Y;
        } else {
          T.Bottom -= r.Y, T.Left -= r.X;
        }
        break;
      case 8:
        anchor = 1;
        if (mProp) T.Left += p2 / 2, T.Right -= p2 / 2;
        T.Bottom -= r.Y;
        break;
      case 9:
        anchor = 0;
        if (mProp) {
          if (w >= h) T.Right -= r.X, T.Bottom -= p3;
          else T.Right -= p2, T.Bottom -= r.Y;
        } else {
          T.Bottom -= r.Y, T.Right -= r.X;
        }
        break;
      // Adds the angle the mouse has swept round the centre since the last event. The sum is kept
      // without grid steps, so slow turning still adds up to the next step.
      case 10: mTempAngle = NormalizeAngle(mTempAngle + AngleOf(mDragMouse, mCornerPosition[4], p)); break;
      default: break;
    }
    if (mDragCorner >= 1 && mDragCorner <= 9 && mDragCorner != 5) {
      const TFloatRect m = Margin(), b = Border();
      // Margins and borders are added to the least size of the content. With margins of 2 on each
      // side, no border and mProps.Y 0.5 the limits are 14 and 9. An edge dragged past the
      // opposite one makes the width negative, which ends at the limit too, so the layer never
      // flips over.
      const double minW = 10 + m.Left + m.Right + b.Left + b.Right;
      const double minH = 10 * mProps.Y + m.Top + m.Bottom + b.Top + b.Bottom;
      if (T.Width() < minW) {
        T.Right = T.Left + minW;
        if (mProp) T.Bottom = T.Top + minH;
      }
      if (T.Height() < minH) {
        T.Bottom = T.Top + minH;
        if (mProp) T.Right = T.Left + minW;
      }
    }
    if (mDragCorner >= 1 && mDragCorner <= 10) {
      TNoxUpdateBatch batch(this, 0);
      if (mDragCorner == 10) {
        SetAngle(mPage ? mPage->AlignGridAngle(mTempAngle) : mTempAngle);
      } else {
        // R is a copy, so grid steps stay out of T and small moves add up until they reach the
        // next grid line. A turned layer has no edges along the grid and is not aligned.
        TFloatRect R = T;
        if (mAngle == 0 && mPage) R = mPage->AlignGridRect(T, mDragCorner, mProp);
        SetCornerAlign(anchor);
        // The anchor is meant for this one SetPosition; the guard resets it even after an
        // exception, so that no later change of position is held by it.
        TNoxFinally unanchor([this] { mCornerAlign = -1; });
        SetPosition(R);
      }
    }
  }
  // Stored at each event, because d is only the step since the last one and T already holds the
  // earlier steps.
  mDragMouse = p;
}

void TNoxLayerBitmap::MouseUp(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  inherited::MouseUp(Button, Shift, Point);
  if (!mDrag || mDragMode != ldm_Transform) return;
  // Opened before Prop and Force are settled and closed after, so the batch ends with Force off,
  // which Change needs to render the bitmap again.
  TNoxUpdateBatch batch(this, 2);
  // A Ctrl still held when the button goes up gives its switch back.
  if (mPropSwap) {
    SetProp(!mProp);
    mPropSwap = false;
  }
  SetForce(false);
  mDrag = false;
}

void TNoxLayerBitmap::Paint(vx::TBitmap32& Target, TNoxPaintFlag Flag) {
  const bool print = (Flag & pf_Print) != 0;
  // The base Paint renders anew for printing but saves only mBuffer. That render overwrites
  // mBitmap as well, so it is kept aside here.
  if (print) mTempBitmap = mBitmap;
  TNoxFinally restore([&] {
    if (print) {
      mBitmap = std::move(mTempBitmap);
      mTempBitmap.Delete();
    }
  });
  inherited::Paint(Target, Flag);
  if (!(Flag & pf_Corner) || mDragMode != ldm_Transform || !mView) return;
  try {
    // Joins the middle of the top side to the grip for turning, handle 10.
    const TFloatPoint a = ToScreen(mCornerPosition[1]), b = ToScreen(mCornerPosition[9]);
    vx::TLine32 line;
    line.SetPoints(vx::TArrayOfFloatPoint{vx::TFloatPoint{a.X, a.Y}, vx::TFloatPoint{b.X, b.Y}});
    line.Draw(Target, 1.0, mView->CornerStrokeColor(2));
    PaintFrame(Target);
    for (int k = 0; k < 10; ++k) mView->CornerPaint(k + 1, Target, ToScreen(mCornerPosition[size_t(k)]), mAngle);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

// ------------------------------------------------------------- TNoxLayerImage

void TNoxLayerImage::Construct() {
  inherited::Construct();
  mImage = Create<TNoxImage>(this);
  mImage->Bitmap().AssignDrawProperties(mBitmap);
  mFlipX = false;
  mFlipY = false;
  // Has to follow inherited::Construct, which switches Prop off; pictures keep their proportions
  // by default.
  mProp = true;
}

void TNoxLayerImage::Destruct() {
  if (mImage) mImage->Free();
  mImage = nullptr;
  inherited::Destruct();
}

const auto& TNoxLayerImage::Props() {
  static const auto rows = NoxProps(NoxProp("FlipX", &TNoxLayerImage::mFlipX, false),
                                    NoxProp("FlipY", &TNoxLayerImage::mFlipY, false));
  return rows;
}

void TNoxLayerImage::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  auto* src = NoxCast<TNoxLayerImage>(From);
  if (!src) return;
  mImage->Assign(src->mImage);
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *src);
}

void TNoxLayerImage::Change() {
  // The picture may change the layer's place, so this comes before the inherited Change, which
  // takes the corners and sizes from it. Under Force it is skipped, so a drag is not disturbed.
  if (!Force() && UpdateLevel() > 0) {
    try {
      mImage->ApplyTo(this);
    } catch (const std::exception&) {
      // The location stays as it was when the picture cannot be fitted; the layer still renders.
    }
  }
  inherited::Change();
}

void TNoxLayerImage::RenderBitmap(const TFloatRect&, const TFloatRect& C) {
  mImage->BeginCache(&mBitmap, mBitmap.BoundsRect());
  // Pairs with BeginCache on each way out, also at the return for an empty picture and when
  // drawing throws.
  TNoxFinally end([this] { mImage->EndCache(); });
  const TRect b = mBitmap.BoundsRect();
  mImage->PrepareSurface(mBitmap, TFloatRect{double(b.Left), double(b.Top), double(b.Right), double(b.Bottom)});
  vx::TBitmap32& img = mImage->Bitmap();
  if (img.Empty()) return;
  // Flipped before it is drawn into the client area, so the filters and effects that Change
  // applies afterwards work on the flipped picture and are not mirrored themselves.
  vx::Flip32(img, mFlipX, mFlipY);
  CopyDrawMode(img, mBitmap);
  mBitmap.Draw(RoundRect(C), img.BoundsRect(), img);
}

void TNoxLayerImage::DoSetProp(bool NewValue, bool OldValue) {
  // Without proportions the picture must no longer fit the layer to itself,
  // or the render at the end of a free resize would undo it.
  if (!NewValue) mImage->SetAutoProp(false);
  inherited::DoSetProp(NewValue, OldValue);
}

void TNoxLayerImage::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxLayerImage::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mImage->LoadNoteChild(Note, Pack);
  Props().Load(*this, Note);
}

void TNoxLayerImage::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  mImage->SaveNoteChild(Note, Pack);
  Props().Save(*this, Note);
}

// ----------------------------------------------------------- TNoxLayerPolygon

std::string NoxPointsText(const vx::TArrayOfFixedPoint& pts) {
  std::string out;
  auto put = [&](vx::TFixed v) {
    std::string t = FloatToText(vx::FixedToFloat(v));
    std::replace(t.begin(), t.end(), ',', '.');
    out += t;
    out += ';';
  };
  for (const vx::TFixedPoint& p : pts) {
    put(p.X);
    put(p.Y);
  }
  return out;
}

// Reads the text NoxPointsText writes. The semicolon at the end starts no further item, so
// "1;2;3;4;" is four items and two points.
bool NoxParsePoints(const std::string& Text, vx::TArrayOfFixedPoint& pts) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find(';', start);
    if (end == std::string::npos) end = Text.size();
    items.push_back(Text.substr(start, end - start));
    start = end + 1;
  }
  // Refused before pts is touched, so on false the caller's points are as they were.
  if (items.size() < 2 || items.size() % 2 != 0) return false;
  pts.clear();
  pts.reserve(items.size() / 2);
  for (size_t i = 0; i < items.size(); i += 2)
    pts.push_back({vx::FloatToFixed(double(ParseFloat(items[i], 0))),
                   vx::FloatToFixed(double(ParseFloat(items[i + 1], 0)))});
  return true;
}


void TNoxLayerPolygon::Construct() {
  inherited::Construct();
  // These settings reach the outline that is drawn through CopyPropertiesOf in RenderBitmap.
  mPolygon = vx::TPolygon32();
  mPolygon.Antialiased = true;
  mPolygon.AntialiasMode = vx::TAntialiasMode::am32times;
  mPolygon.FillMode = vx::TPolyFillMode::pfWinding;
  mPolygon.Closed = true;
  mAdaptivePolygon = vx::TPolygon32();
  mAdaptiveTransform.Clear();
  mAdaptive = true;
  mFill = Create<TNoxFillPolygon>(this);
  mFill->SetSolid(0xFF000000u);
  mStroke = Create<TNoxStrokePolygon>(this);
  mStroke->SetSolid(0xFF7F0000u);
  mStroke->SetEnable(false);
  mProp = false;
}

void TNoxLayerPolygon::Destruct() {
  if (mStroke) mStroke->Free();
  mStroke = nullptr;
  if (mFill) mFill->Free();
  mFill = nullptr;
  inherited::Destruct();
}

// The points have their own keys (one "Contour" element per contour); the
// adaptive switch is not recorded in the history.
const auto& TNoxLayerPolygon::Props() {
  static const auto rows = NoxProps(NoxPropIn(pw_Assign | pw_Store, "Adaptive", &TNoxLayerPolygon::mAdaptive, true));
  return rows;
}

void TNoxLayerPolygon::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  auto* src = NoxCast<TNoxLayerPolygon>(From);
  if (!src) return;
  mFill->Assign(src->mFill);
  mStroke->Assign(src->mStroke);
  if (!AssignLevel(From, Target, StaticClass())) return;
  mPolygon = src->mPolygon;
  Props().Assign(*this, *src);
}

void TNoxLayerPolygon::DefaultLocation(float W, float H) {
  if (!mProp || !mPage || !mPage->PageGraphic()) {
    inherited::DefaultLocation(W, H);
    return;
  }
  const TFloatRect pc = mPage->PageGraphic()->Client();
  const double pw = pc.Width(), ph = pc.Height();
  // With Prop the layer starts as a square that fits the tighter direction: a client area of 800
  // by 600 with 0.5 for both gives a half side of 150, so 250, 150, 550, 450.
  const double half = std::min(pw * W / 2, ph * H / 2);
  SetPosition({pw / 2 - half, ph / 2 - half, pw / 2 + half, ph / 2 + half});
}

void TNoxLayerPolygon::Change() {
  // Makes room round the shape for the grown fill and the stroke: widths 2 and 4 give g 6 and a
  // margin of 6. It must be set before inherited::Change, which sizes the bitmap.
  double g = 0;
  if (mFill->GrowEnable()) g += mFill->GrowWidth();
  if (mStroke->Enable()) g += mStroke->Width();
  const double m = g / 1.2 + 1;
  SetMargin({m, m, m, m});
  inherited::Change();
}

void TNoxLayerPolygon::AdaptPolygon(const TFloatRect& C) {
  // Works on a copy, so mPolygon keeps its stored points however often the layer is resized. With
  // mAdaptive off the points are used as they are.
  mAdaptivePolygon = mPolygon;
  if (!mAdaptive) return;
  const TFloatRect box = mAdaptivePolygon.GetBoundsRect();
  // Keeps the divisions below from a zero size; the negated form catches NaN as well.
  if (!(box.Width() > 0) || !(box.Height() > 0)) return;
  mAdaptiveTransform.Clear();
  // Moves the box to the origin, scales it, then moves it into the client area. From a box at 10
  // with width 20 to an area at 5 with width 40, x goes from 20 to 10, then 20, then 25.
  mAdaptiveTransform.Translate(-box.Left, -box.Top);
  mAdaptiveTransform.Scale(C.Width() / box.Width(), C.Height() / box.Height());
  mAdaptiveTransform.Translate(C.Left, C.Top);
  mAdaptivePolygon.Transform(mAdaptiveTransform);
}

void TNoxLayerPolygon::BuildPolygon(vx::TPolygon32& Polygon, const TFloatRect&, const TFloatRect&) {
  Polygon.Points = mAdaptivePolygon.Points;
}

void TNoxLayerPolygon::RenderBitmap(const TFloatRect& L, const TFloatRect& C) {
  try {
    AdaptPolygon(C);
    vx::TPolygon32 work;
    BuildPolygon(work, L, C);
    // BuildPolygon here fills in points only, so the drawing settings are copied from mPolygon
    // afterwards.
    work.CopyPropertiesOf(mPolygon);
    {
      // The block closes the fill's cache before the stroke opens its own.
      mFill->BeginCache(&mBitmap, mBitmap.BoundsRect());
      TNoxFinally end([this] { mFill->EndCache(); });
      mFill->PrepareSurface(mBitmap, mBitmap.BoundsRect());
      mFill->DrawPolygon(mBitmap, work);
    }
    if (mStroke->Width() > 0) {
      vx::TBitmap32 stroke;
      // The stroke is drawn on a bitmap of its own and then laid over the fill; when that bitmap
      // cannot be sized, the layer keeps the fill alone.
      if (!NoxSetBitmapSize(stroke, mBitmap.Width(), mBitmap.Height())) return;
      stroke.AssignDrawProperties(mBitmap);
      mStroke->BeginCache(&stroke, stroke.BoundsRect());
      TNoxFinally end([this] { mStroke->EndCache(); });
      mStroke->PrepareSurface(stroke, stroke.BoundsRect());
      mStroke->DrawPolygon(stroke, work);
      mBitmap.Draw(0, 0, stroke);
    }
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void TNoxLayerPolygon::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mFill->LoadNoteChild(Note, Pack);
  mStroke->LoadNoteChild(Note, Pack);
  Props().Load(*this, Note);
  // Stored contours replace the ones held before. A contour that cannot be parsed is skipped and
  // the rest are still read.
  mPolygon.Clear();
  size_t total = 0;
  for (pugi::xml_node c = Note.Node().child("Contour"); c; c = c.next_sibling("Contour")) {
    vx::TArrayOfFixedPoint pts;
    if (!NoxParsePoints(c.text().get(), pts)) continue;
    total += pts.size();
    // The total runs over all contours: the one that passes the limit and those after it are
    // dropped, while the earlier ones stay.
    if (total > kNoxMaxDocumentPoints) break;
    mPolygon.AddContour(std::move(pts));
  }
}

void TNoxLayerPolygon::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  mFill->SaveNoteChild(Note, Pack);
  mStroke->SaveNoteChild(Note, Pack);
  Props().Save(*this, Note);
  // Empty contours are left out, as NoxParsePoints would refuse their empty text on loading.
  for (const vx::TArrayOfFixedPoint& contour : mPolygon.Points)
    if (!contour.empty()) Note.CreateNote("Contour").SetText(NoxPointsText(contour));
}

// -------------------------------------------------------------- TNoxLayerText

void TNoxLayerText::Construct() {
  inherited::Construct();
  mText = Create<TNoxText>(this);
  mDatabaseTag.clear();
  mStroke->SetWidth(0.3f);  // the stroke's lower limit makes it 1
  // These replace the polygon's defaults, so they follow inherited::Construct. Without mHitAlpha a
  // click between the letters hits too, and mAdaptive is off because the outline is already built
  // for the client area.
  mProp = true;
  mHitAlpha = false;
  mAdaptive = false;
}

void TNoxLayerText::Destruct() {
  if (mText) mText->Free();
  mText = nullptr;
  inherited::Destruct();
}

const auto& TNoxLayerText::Props() {
  static const auto rows = NoxProps(NoxProp("DatabaseTag", &TNoxLayerText::mDatabaseTag, std::string()));
  return rows;
}

void TNoxLayerText::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  auto* src = NoxCast<TNoxLayerText>(From);
  if (!src) return;
  mText->Assign(src->mText);
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *src);
}

void TNoxLayerText::DefaultLocation(float W, float H) {
  // Prop is on by default for text, so the base class starts with a square, which is then fitted
  // to the text.
  inherited::DefaultLocation(W, H);
  if (!mPage) return;
  SetClient(mText->AdaptiveRect(Client(), true));
}

void TNoxLayerText::RenderBitmap(const TFloatRect& L, const TFloatRect& C) {
  try {
    // For text mPolygon is a result, built again from mText at each render and then drawn by the
    // inherited RenderBitmap, so changes made to it directly do not last.
    mPolygon.Clear();
    mText->AdaptiveRect(C, false);
    mText->DrawPolygon(mPolygon, C);
  } catch (const std::exception&) {
    // The text's outline stays as far as it got; the layer still renders.
  }
  inherited::RenderBitmap(L, C);
}

void TNoxLayerText::SetDatabaseTag(const std::string& v) {
  if (v != mDatabaseTag) DoSetDatabaseTag(v, mDatabaseTag);
}

void TNoxLayerText::DoSetDatabaseTag(const std::string& NewValue, const std::string& OldValue) {
  // The tag and the text it brings are one undo step.
  TNoxUpdateBatch batch(this);
  const TNoxHistoryStep step(History, this);
  Record("DatabaseTag", ToVariant(NewValue), ToVariant(OldValue));
  // Must be set before TextFromDatabase, which reads it. Locals are destroyed in reverse order, so
  // the history step closes before the batch does.
  mDatabaseTag = NewValue;
  TextFromDatabase();
}

void TNoxLayerText::TextFromDatabase() {
  // Without a tag the layer keeps its typed text, whereas a tag the view has no value for empties
  // the text.
  if (mDatabaseTag.empty() || !mView) return;
  std::string value;
  if (!mView->DatabaseValue(mDatabaseTag, value)) value.clear();
  mText->SetText(value);
}

void TNoxLayerText::DatabaseChanged() { TextFromDatabase(); }

void TNoxLayerText::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxLayerText::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mText->LoadNoteChild(Note, Pack);
  Props().Load(*this, Note);
}

void TNoxLayerText::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  mText->SaveNoteChild(Note, Pack);
  Props().Save(*this, Note);
}

void RegisterNoxLayerClasses() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so a call that comes back here returns at once. The classes a
  // layer is made of are registered ahead of the layers.
  done = true;
  RegisterNoxCollectionClasses();
  RegisterNoxEffectClasses();
  RegisterNoxFilterClasses();
  RegisterNoxFillClasses();
  RegisterNoxStrokeClasses();
  RegisterNoxImageClasses();
  RegisterNoxTextClasses();
  for (TNoxClass c : {TNoxLayer::StaticClass(), TNoxLayerBitmap::StaticClass(), TNoxLayerImage::StaticClass(),
                      TNoxLayerLogo::StaticClass(), TNoxLayerPicture::StaticClass(), TNoxLayerClipart::StaticClass(),
                      TNoxLayerPolygon::StaticClass(), TNoxLayerText::StaticClass(), TNoxLayerCurve::StaticClass()})
    RegisterNoxClass(c);
}

}  // namespace nox
