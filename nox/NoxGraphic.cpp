/*
 * Gives graphic objects their surroundings and unit conversions, and lets a list choose, paint and
 * drive its items. A getter fills in a default and lets an event handler overwrite it, so an
 * object without handlers still answers. The conversions read GetDesign and GetViewport, which
 * both give identity in print mode. In the list, HitTest picks the active item and the mouse
 * methods forward to that item alone, so one has to be active before a press can reach it.
 */
#include "nox/NoxGraphic.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <vector>

#include "nox/NoxGraphicEx.h"
#include "nox/NoxXml.h"
#include "platform/Rounding.h"

namespace nox {

bool NoxSetBitmapSize(vx::TBitmap32& Bitmap, int W, int H) {
  if (W <= 0 || H <= 0) {
    Bitmap.SetSize(0, 0);
    return true;
  }
  // The product is formed in 64 bits. 30000 x 30000 passes the side test but makes 900,000,000
  // pixels, above the 268,435,456 allowed, and is refused; 16384 x 16384 hits the limit exactly
  // and passes.
  if (W > kNoxMaxBitmapSide || H > kNoxMaxBitmapSide || int64_t(W) * int64_t(H) > kNoxMaxBitmapPixels) {
    Bitmap.SetSize(0, 0);
    return false;
  }
  try {
    Bitmap.SetSize(W, H);
    return true;
  } catch (const std::bad_alloc&) {
    // Replaced by a fresh bitmap rather than resized, so no state from the failed allocation stays
    // behind.
    Bitmap = vx::TBitmap32();
    return false;
  }
}

namespace {

// A divisor of 0 divides by nothing.
inline float Divisor(float k) { return k == 0 ? 1.0f : k; }

}  // namespace

// ---------------------------------------------------------------- TNoxGraphic

void TNoxGraphic::Construct() {
  inherited::Construct();
  mData.clear();
  InheritEvents();
}

// Runs once, from Construct, so a handler set on an owner later does not reach objects already
// built. The search ends at the nearest graphic owner even if that one lacks a handler; it made
// the same copy at its own construction.
void TNoxGraphic::InheritEvents() {
  const TNoxGraphic* from = nullptr;
  for (TNoxObject* o = Owner(); o && !from; o = o->Owner()) from = NoxCast<TNoxGraphic>(o);
  if (!from) return;
  if (!OnSetPrintMode) OnSetPrintMode = from->OnSetPrintMode;
  if (!OnGetPrintMode) OnGetPrintMode = from->OnGetPrintMode;
  if (!OnSetUnits) OnSetUnits = from->OnSetUnits;
  if (!OnGetUnits) OnGetUnits = from->OnGetUnits;
  if (!OnSetDpi) OnSetDpi = from->OnSetDpi;
  if (!OnGetDpi) OnGetDpi = from->OnGetDpi;
  if (!OnSetDesign) OnSetDesign = from->OnSetDesign;
  if (!OnGetDesign) OnGetDesign = from->OnGetDesign;
  if (!OnSetViewport) OnSetViewport = from->OnSetViewport;
  if (!OnGetViewport) OnGetViewport = from->OnGetViewport;
  if (!OnUpdateArea) OnUpdateArea = from->OnUpdateArea;
}

void TNoxGraphic::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  // Copied from any graphic object, whatever the target level.
  if (auto* g = NoxCast<TNoxGraphic>(From)) mData = g->mData;
}

void TNoxGraphic::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mData = Note.GetProperty("Data", "");
}

void TNoxGraphic::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("Data", mData, std::string());
}

bool TNoxGraphic::PrintMode() const {
  bool mode = false;
  if (OnGetPrintMode) OnGetPrintMode(const_cast<TNoxGraphic*>(this), mode);
  return mode;
}

// The mode is not kept in the object: the handler has to store it, and without one the call is
// dropped. Units, resolution, design scale and viewport work the same way.
void TNoxGraphic::SetPrintMode(bool v) {
  if (OnSetPrintMode) OnSetPrintMode(this, v);
}

TNoxUnits TNoxGraphic::Units() const {
  TNoxUnits u = u_Px;
  if (OnGetUnits) OnGetUnits(const_cast<TNoxGraphic*>(this), u);
  return u;
}

void TNoxGraphic::SetUnits(TNoxUnits v) {
  if (OnSetUnits) OnSetUnits(this, v);
}

float TNoxGraphic::Dpi() const {
  float d = 96;
  if (OnGetDpi) OnGetDpi(const_cast<TNoxGraphic*>(this), d);
  return d;
}

void TNoxGraphic::SetDpi(float v) {
  if (OnSetDpi) OnSetDpi(this, v);
}

void TNoxGraphic::SetDesign(float Scale) {
  if (OnSetDesign) OnSetDesign(this, Scale);
}

void TNoxGraphic::GetDesign(float& Scale) const {
  Scale = 1;
  // In print mode the handler is not asked, so the scale stays 1 and object units pass through
  // unchanged whatever the view shows.
  if (PrintMode() || !OnGetDesign) return;
  OnGetDesign(const_cast<TNoxGraphic*>(this), Scale);
}

float TNoxGraphic::OrigToDesign(float Value) const { return Value * Design(); }

TFloatPoint TNoxGraphic::OrigToDesign(TFloatPoint Value) const {
  float k = Design();
  return {float(Value.X) * k, float(Value.Y) * k};
}

TFloatRect TNoxGraphic::OrigToDesign(const TFloatRect& Value) const {
  float k = Design();
  return {float(Value.Left) * k, float(Value.Top) * k, float(Value.Right) * k, float(Value.Bottom) * k};
}

// Reverses OrigToDesign: at scale 2, 50 becomes 100 there and 100 becomes 50 here. At scale 0
// there is no way back, since OrigToDesign has turned every value into 0.
float TNoxGraphic::DesignToOrig(float Value) const { return Value / Divisor(Design()); }

TFloatPoint TNoxGraphic::DesignToOrig(TFloatPoint Value) const {
  float k = Divisor(Design());
  return {float(Value.X) / k, float(Value.Y) / k};
}

TFloatRect TNoxGraphic::DesignToOrig(const TFloatRect& Value) const {
  float k = Divisor(Design());
  return {float(Value.Left) / k, float(Value.Top) / k, float(Value.Right) / k, float(Value.Bottom) / k};
}

void TNoxGraphic::SetViewport(TFloatPoint Shift, TFloatPoint Scale) {
  if (OnSetViewport) OnSetViewport(this, Shift, Scale);
}

void TNoxGraphic::GetViewport(TFloatPoint& Shift, TFloatPoint& Scale) const {
  Shift = {0, 0};
  Scale = {1, 1};
  if (PrintMode() || !OnGetViewport) return;
  OnGetViewport(const_cast<TNoxGraphic*>(this), Shift, Scale);
}

float TNoxGraphic::ScreenToView(float Value) const {
  TFloatPoint s, k;
  GetViewport(s, k);
  // The two minimums are taken separately and may come from different axes. With shift (30, 10)
  // and scale (2, 4), 50 becomes (50 - 10) / 2 = 20.
  float ms = float(std::min(s.X, s.Y)), mk = float(std::min(k.X, k.Y));
  return (Value - ms) / Divisor(mk);
}

TFloatPoint TNoxGraphic::ScreenToView(TFloatPoint Value) const {
  TFloatPoint s, k;
  GetViewport(s, k);
  return {(float(Value.X) - float(s.X)) / Divisor(float(k.X)), (float(Value.Y) - float(s.Y)) / Divisor(float(k.Y))};
}

TFloatRect TNoxGraphic::ScreenToView(const TFloatRect& Value) const {
  TFloatPoint a = ScreenToView(TFloatPoint{Value.Left, Value.Top});
  TFloatPoint b = ScreenToView(TFloatPoint{Value.Right, Value.Bottom});
  return {a.X, a.Y, b.X, b.Y};
}

float TNoxGraphic::ViewToScreen(float Value) const {
  TFloatPoint s, k;
  GetViewport(s, k);
  return Value * float(std::min(k.X, k.Y)) + float(std::min(s.X, s.Y));
}

TFloatPoint TNoxGraphic::ViewToScreen(TFloatPoint Value, bool Mini) const {
  TFloatPoint s, k;
  GetViewport(s, k);
  // With scale (2, 4) and no shift, (100, 50) becomes (200, 100) in Mini form and keeps its
  // proportions; per axis it becomes (200, 200). ScreenToView for points reverses only the
  // per-axis form.
  if (Mini) {
    float ms = float(std::min(s.X, s.Y)), mk = float(std::min(k.X, k.Y));
    return {float(Value.X) * mk + ms, float(Value.Y) * mk + ms};
  }
  return {float(Value.X) * float(k.X) + float(s.X), float(Value.Y) * float(k.Y) + float(s.Y)};
}

TFloatRect TNoxGraphic::ViewToScreen(const TFloatRect& Value, bool Mini) const {
  TFloatPoint a = ViewToScreen(TFloatPoint{Value.Left, Value.Top}, Mini);
  TFloatPoint b = ViewToScreen(TFloatPoint{Value.Right, Value.Bottom}, Mini);
  return {a.X, a.Y, b.X, b.Y};
}

TCursor TNoxGraphic::HitTest(TFloatPoint, TNoxHitTestFlag) { return crDefault; }
void TNoxGraphic::MouseDown(TMouseButton, TShiftState, TFloatPoint) {}
void TNoxGraphic::MouseUp(TMouseButton, TShiftState, TFloatPoint) {}
void TNoxGraphic::MouseClick(TMouseButton, TShiftState, TFloatPoint) {}
void TNoxGraphic::MouseMove(TShiftState, TFloatPoint) {}
void TNoxGraphic::Paint(vx::TBitmap32&, TNoxPaintFlag) {}

void TNoxGraphic::Print(vx::TBitmap32& Buffer) {
  try {
    bool switched = false;
    // A mode that is already on belongs to an outer caller and must still be on afterwards, so
    // only a switch made here is undone. It comes before the measuring below because Position
    // depends on the design scale, which print mode holds at 1.
    if (!PrintMode()) {
      SetPrintMode(true);
      switched = true;
    }
    // Also runs when Paint throws, before the handler below is entered, so print mode does not
    // stick.
    TNoxFinally off([&] {
      if (switched) SetPrintMode(false);
    });
    if (Buffer.Empty()) {
      TFloatPoint size{0, 0};
      // TNoxGraphic2 is asked first because its position includes the enabled border; its location
      // alone would cut the border off.
      if (auto* g2 = NoxCast<TNoxGraphic2>(this))
        size = g2->PositionSize();
      else if (auto* g1 = NoxCast<TNoxGraphic1>(this))
        size = g1->LocationSize();
      NoxSetBitmapSize(Buffer, vx::RoundHalfEven(size.X), vx::RoundHalfEven(size.Y));
    }
    // Still empty when the object has no size of its own or the size was refused; painting is then
    // skipped.
    if (!Buffer.Empty()) Paint(Buffer, pf_Print);
  } catch (const std::exception&) {
    // Drawing never raises.
  }
}

// ------------------------------------------------------------ TNoxGraphicList

void TNoxGraphicList::SetActive(TNoxGraphic* v) {
  if (v == mActive) return;
  // The list observes just the active item, so the old registration goes before the pointer
  // changes. ObjectFreed relies on it to drop a pointer that would otherwise dangle.
  if (mActive) mActive->RemoveFreeObserver(this);
  mActive = v;
  if (mActive) mActive->AddFreeObserver(this);
}

void TNoxGraphicList::ObjectFreed(TNoxObject* obj) {
  if (obj == mActive) {
    mActive = nullptr;
    mCursor = crNone;
  }
}

void TNoxGraphicList::Destruct() {
  // Ends the observation first, so the item cannot later notify a list that is gone.
  SetActive(nullptr);
  inherited::Destruct();
}

TNoxGraphic* TNoxGraphicList::FindAt(TFloatPoint Point, TNoxHitTestFlag Flag, TCursor& Cursor) const {
  std::vector<TNoxObject*> items = Items();
  // Runs backwards because Paint draws first to last: the item drawn on top is asked first.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    auto* g = NoxCast<TNoxGraphic>(*it);
    if (!g || !g->Visible()) continue;
    TCursor c = g->HitTest(Point, Flag);
    if (c != crNone) {
      Cursor = c;
      return g;
    }
  }
  Cursor = crNone;
  return nullptr;
}

TCursor TNoxGraphicList::HitTest(TFloatPoint Point) {
  // mLastMouse moves only when a search is made, so small steps add up. From x = 10, a point at 12
  // keeps the cursor and one at 12.5 searches again.
  bool moved = !mEvaluated || std::fabs(Point.X - mLastMouse.X) > 2 || std::fabs(Point.Y - mLastMouse.Y) > 2;
  // While a button is held the active item is frozen, so a drag stays with the item it began on
  // even when the pointer leaves it.
  if (moved && mButtons == 0) {
    TCursor cc, cb;
    TNoxGraphic* corner = FindAt(Point, htf_Corner, cc);
    TNoxGraphic* body = FindAt(Point, htf_Bitmap, cb);
    TNoxGraphic* taken;
    TCursor cursor;
    // A corner hit wins even over the body of another item lying above it, which keeps handles
    // reachable under overlapping items. The body counts only when no corner is hit.
    if (corner || !body || corner == body) {
      taken = corner;
      cursor = cc;
    } else {
      taken = body;
      cursor = cb;
    }
    SetActive(taken);
    mCursor = taken ? cursor : crNone;
    mLastMouse = Point;
    mEvaluated = true;
  }
  return mCursor;
}

void TNoxGraphicList::MouseDown(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  // Recorded even without an active item, so a press on empty ground also stops HitTest from
  // searching until release. The range test keeps the shift within the three known buttons.
  if (Button >= mbLeft && Button <= mbMiddle) mButtons |= 1u << Button;
  if (mActive) mActive->MouseDown(Button, Shift, Point);
}

void TNoxGraphicList::MouseUp(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  if (mActive) mActive->MouseUp(Button, Shift, Point);
  if (Button >= mbLeft && Button <= mbMiddle) {
    // MouseClick tests mActive again, as the item may have been freed during its MouseUp. The bit
    // is cleared last, so the button still counts as held while the click is handled.
    MouseClick(Button, Shift, Point);
    mButtons &= ~(1u << Button);
  }
}

void TNoxGraphicList::MouseClick(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  if (mActive) mActive->MouseClick(Button, Shift, Point);
}

void TNoxGraphicList::MouseMove(TShiftState Shift, TFloatPoint Point) {
  // Moves are passed on only during a drag; plain hovering is served by HitTest.
  if (mActive && mButtons != 0) mActive->MouseMove(Shift, Point);
}

void TNoxGraphicList::Paint(vx::TBitmap32& Buffer, TNoxPaintFlag Flag) {
  std::vector<TNoxObject*> items = Items();
  for (TNoxObject* o : items) {
    auto* g = NoxCast<TNoxGraphic>(o);
    if (!g || !g->Visible()) continue;
    try {
      g->Paint(Buffer, Flag);
    } catch (const std::exception&) {
      // One item failing does not stop the others.
    }
  }
}

void RegisterNoxGraphicClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxGraphic::StaticClass());
  RegisterNoxClass(TNoxGraphicList::StaticClass());
}

}  // namespace nox
