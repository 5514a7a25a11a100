/*
 * Implements a page: a background bitmap with filters and effects, the layers above it, and two
 * alignment grids. Change renders fill, filters and effects into mBitmap when the update level is
 * above 0; Paint then copies that cache to the target and draws the layers and grids over it.
 * Mouse and hit-test calls go to the layer collection, and selection is reported to mView. A page
 * can exist without a view, so each use of mView is guarded.
 */
#include "nox/NoxPage.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "nox/NoxFlatEffect.h"
#include "nox/NoxUtils.h"
#include "nox/NoxView.h"
#include "nox/NoxXml.h"
#include "platform/Numeric.h"
#include "platform/Rounding.h"
#include "platform/StippleLines.h"

namespace nox {

namespace {

// Clamps first, because a converted double must fit an int; 1e9 lies well below the limit of
// 2147483647.
vx::TRect Rounded(const TFloatRect& R) {
  auto r = [](double v) { return vx::RoundHalfEven(std::clamp(v, -1e9, 1e9)); };
  return {r(R.Left), r(R.Top), r(R.Right), r(R.Bottom)};
}

}  // namespace

void TNoxPage::AttachOwner() {
  // The page answers print mode for everything inside it.
  OnSetPrintMode = [this](TNoxObject*, bool Mode) { mPrintMode = Mode; };
  OnGetPrintMode = [this](TNoxObject*, bool& Mode) { Mode = mPrintMode; };
  // A page created with a view as owner moves into that view's page list. This comes before the
  // inherited step, so that step already sees the list, and Construct finds the view as the list's
  // owner.
  if (auto* view = NoxCast<TNoxView>(Owner())) SetOwner(view->Pages());
  inherited::AttachOwner();
}

void TNoxPage::Construct() {
  inherited::Construct();
  // Stays null when the owner is not a graphic list or that list does not belong to a view.
  mView = nullptr;
  if (auto* list = NoxCast<TNoxGraphicList>(Owner())) mView = NoxCast<TNoxView>(list->Owner());
  mPrintMode = false;
  mFormat = Create<TNoxFormatPage>(this);
  mBitmap.Delete();
  mBitmap.DrawMode = vx::TDrawMode::dmBlend;
  mBitmap.CombineMode = vx::TCombineMode::cmMerge;
  if (mView) CopyResampler(mBitmap, mView->Buffer());
  mTempBitmap.Delete();
  mFill = Create<TNoxFill>(this);
  mFill->BackColor = 0xFFFFFFFFu;
  mFilters = Create<TNoxFilterCollection>(this);
  mEffects = Create<TNoxEffectCollection>(this);
  mLayers = Create<TNoxLayerCollection>(this);
  mGridRect = Create<TNoxGridRect>(this);
  mGridAngle = Create<TNoxGridAngle>(this);
  // Every new page starts with these two effects; LoadNoteProp clears them before it reads a
  // document.
  Create<TNoxEffectConture>(mEffects);
  Create<TNoxEffectBleed>(mEffects);
}

void TNoxPage::AfterCreate() {
  {
    // Setting up a new page is not a user step.
    TNoxHistoryOff off(History);
    // The field starts as true, so this is a real change and runs DoSetVisible, which deselects
    // the page in its view.
    SetVisible(false);
    TFloatPoint size = mView ? mView->Format()->Size() : TFloatPoint{800, 600};
    SetLocationSize(size);
    SetBorderEnable(true);
    SetBorder({1, 1, 1, 1});
    SetMarginEnable(true);
  }
  inherited::AfterCreate();
}

void TNoxPage::Destruct() {
  // Frees the parts in the reverse order of Construct and clears each pointer, all before the
  // inherited step.
  for (TNoxObject** o : {reinterpret_cast<TNoxObject**>(&mGridAngle), reinterpret_cast<TNoxObject**>(&mGridRect),
                         reinterpret_cast<TNoxObject**>(&mLayers), reinterpret_cast<TNoxObject**>(&mEffects),
                         reinterpret_cast<TNoxObject**>(&mFilters), reinterpret_cast<TNoxObject**>(&mFill),
                         reinterpret_cast<TNoxObject**>(&mFormat)}) {
    if (*o) (*o)->Free();
    *o = nullptr;
  }
  mBitmap.Delete();
  mTempBitmap.Delete();
  inherited::Destruct();
}

void TNoxPage::DetachOwner() {
  inherited::DetachOwner();
  if (mView) mView->DeSelectPage(this, true);
}

INoxLayerView* TNoxPage::PageView() const { return mView; }

// Pairs with EndUpdateLayers over the same set of layers. One added in between, with no batch of
// its own open, would make EndUpdate throw ENoxError.
void TNoxPage::BeginUpdateLayers() {
  for (TNoxObject* o : mLayers->Items())
    if (auto* o2 = NoxCast<TNoxObject2>(o)) o2->BeginUpdate();
}

void TNoxPage::EndUpdateLayers(int Level) {
  // Works on a copy, since closing a layer's outermost batch runs its notification while the loop
  // is still under way.
  std::vector<TNoxObject*> items = mLayers->Items();
  for (TNoxObject* o : items)
    if (auto* o2 = NoxCast<TNoxObject2>(o)) o2->EndUpdate(Level);
}

void TNoxPage::Change() {
  // Done at every level, so the margin follows the effects even when the bitmap is not redrawn.
  SetMargin(mEffects->CalcBorder(this));
  if (UpdateLevel() > 0) {
    TFloatRect position = Position(), client = Client();
    LocalPosition(position, client);
    const int w = vx::RoundHalfEven(std::clamp(position.Width(), -1e9, 1e9));
    const int h = vx::RoundHalfEven(std::clamp(position.Height(), -1e9, 1e9));
    // A size past the library's bound leaves the bitmap empty.
    if (NoxSetBitmapSize(mBitmap, w, h) && !mBitmap.Empty()) {
      mFill->Draw(mBitmap);
      // Filters run twice: ft_Pre on the client area before the effects, ft_Post on the whole
      // position after them.
      mFilters->Apply(mBitmap, client, ft_Pre);
      TFloatRect rect = client;
      mEffects->Apply(this, mBitmap, rect);
      mFilters->Apply(mBitmap, position, ft_Post);
    }
  }
  inherited::Change();
}

// Draws from back to front: cached bitmap, layers, frames, grids. For printing the cache is
// rendered afresh and the screen version is put back afterwards.
void TNoxPage::Paint(vx::TBitmap32& Buffer, TNoxPaintFlag Flag) {
  try {
    CopyResampler(mBitmap, Buffer);
    if (Flag & pf_Print) {
      mTempBitmap = mBitmap;
      SetUpdateLevel(2);
      // Called directly rather than through a batch, because Print holds one open and the
      // notification would wait until it closes. Level 2 makes Change redraw the bitmap.
      Change();
    }
    const vx::TRect savedClip = Buffer.ClipRect();
    // Runs at the end of the scope, also when drawing throws, so the caller's clip and the screen
    // bitmap come back.
    TNoxFinally restore([&] {
      if (Flag & pf_Print) {
        mBitmap = std::move(mTempBitmap);
        mTempBitmap = vx::TBitmap32();
      }
      Buffer.SetClipRect(savedClip);
    });
    TFloatRect position = Position(), location = Location(), client = Client();
    LocalPosition(position, location, client);
    const TFloatRect sp = ViewToScreen(position, false), sl = ViewToScreen(location, false);
    const vx::TRect screen = Rounded(sp);
    if ((Flag & (pf_Bitmap | pf_Print)) && !mBitmap.Empty()) mBitmap.DrawTo(Buffer, screen);
    // Keeps the layers and everything drawn later inside the page, and never widens the clip the
    // caller had set.
    if (Flag & pf_Bitmap) Buffer.SetClipRect(vx::IntersectRect(screen, savedClip));
    mLayers->Paint(Buffer, Flag);
    if (Flag & pf_Corner) {
      const vx::TRect inner = Rounded(sl);
      // Width of the border on each side: screen {0,0,100,80} with inner {10,10,90,70} gives
      // {10,10,10,10}. With less than one pixel on all sides no border is drawn.
      const vx::TRect band{inner.Left - screen.Left, inner.Top - screen.Top, screen.Right - inner.Right,
                           screen.Bottom - inner.Bottom};
      if (BorderEnable() && (band.Left >= 1 || band.Top >= 1 || band.Right >= 1 || band.Bottom >= 1)) {
        FlatFrameBorder(Buffer, inner, band, kPageBorderTransparency, kPageBorderColor);
        vx::TStipple stipple({kPageFrameDark, kPageFrameDark, kPageFrameDark, kPageFrameLight, kPageFrameLight,
                              kPageFrameLight});
        vx::FrameRectS(Buffer, {inner.Left - 1, inner.Top - 1, inner.Right + 1, inner.Bottom + 1}, stipple);
      }
      vx::TStipple line({kPagePositionFrame});
      vx::FrameRectS(Buffer, screen, line);
    }
    mGridRect->Paint(Buffer, Flag);
    mGridAngle->Paint(Buffer, Flag);
  } catch (const std::exception&) {
    // Drawing never raises.
  }
}

// Prints with the border switched on, then restores it. The restore happens while the batches are
// still open, so the page's notification waits for the final EndUpdate.
void TNoxPage::Print(vx::TBitmap32& Buffer) {
  BeginUpdate();
  BeginUpdateLayers();
  const bool border = BorderEnable();
  TNoxFinally end([&] {
    SetBorderEnable(border);
    EndUpdateLayers(0);
    EndUpdate(0);
  });
  SetBorderEnable(true);
  inherited::Print(Buffer);
}

TCursor TNoxPage::HitTest(TFloatPoint Point, TNoxHitTestFlag) {
  if (!Enable()) return crNone;
  TCursor c = mLayers->HitTest(Point);
  // Over an enabled page where no layer claims the point the answer is crDefault, which leaves
  // crNone to mean a disabled page.
  return c == crNone ? crDefault : c;
}

void TNoxPage::MouseDown(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  mLayers->MouseDown(Button, Shift, Point);
  // Asked after the layers have handled the press, so a click that leaves none active clears the
  // selection.
  if (!mLayers->Active() && mView) mView->UnSelectLayer(true);
}

void TNoxPage::MouseUp(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  mLayers->MouseUp(Button, Shift, Point);
}

void TNoxPage::MouseMove(TShiftState Shift, TFloatPoint Point) { mLayers->MouseMove(Shift, Point); }

void TNoxPage::DoSetVisible(bool NewValue, bool OldValue) {
  // The property's own batch nests inside this one, so the notification runs once, after the view
  // has updated its selection. The level still ends at 2, the higher of the two.
  TNoxUpdateBatch batch(this, 0);
  inherited::DoSetVisible(NewValue, OldValue);
  if (mView) {
    if (NewValue)
      mView->SelectPage(this, false);
    else
      mView->DeSelectPage(this, true);
  }
}

void TNoxPage::DoSetLocation(const TFloatRect& NewValue, const TFloatRect& OldValue) {
  // Copies, because OldValue may refer to the field that the inherited setter overwrites. Old and
  // new size would then be equal and the layers would not be rescaled.
  const TFloatRect nv = NewValue, ov = OldValue;
  TNoxUpdateBatch batch(this, 2);
  // One history step for the page and its layers.
  const TNoxHistoryStep step(History, this);
  inherited::DoSetLocation(nv, ov);
  const double ow = ov.Width(), oh = ov.Height(), nw = nv.Width(), nh = nv.Height();
  // A page without an old size gives no proportion to carry the layers by.
  if (ow == 0 || oh == 0 || !std::isfinite(ow) || !std::isfinite(oh)) return;
  // A page that only moved leaves its layers alone; their locations depend on its size, not its
  // place.
  if (ow == nw && oh == nh) return;
  std::vector<TNoxObject*> items = mLayers->Items();
  for (TNoxObject* o : items) {
    auto* g = NoxCast<TNoxGraphic1>(o);
    if (!g) continue;
    // Turns the location into fractions of the old size, then scales to the new one. When the
    // width goes from 800 to 400, a layer from 100 to 300 becomes 0.125 to 0.375 and ends at 50 to
    // 150.
    TFloatRect l = UnscaleFloatRect(g->Location(), float(ow), float(oh));
    g->SetLocation(vx::ScaleFloatRect(l, float(nw), float(nh)));
  }
}

TFloatRect TNoxPage::AlignGridRect(const TFloatRect& Rect, int Corner, bool Prop) {
  return mGridRect->Align(Rect, Corner, Prop);
}

TFloatPoint TNoxPage::AlignGridPoint(TFloatPoint Point) { return mGridRect->Align(Point); }

float TNoxPage::AlignGridAngle(float Value) { return mGridAngle->Align(Value); }

void TNoxPage::Empty(TNoxObjectList* List) {
  if (List) List->Clear(true);
}

void TNoxPage::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  inherited::HistoryAction(Action, Note);
}

void TNoxPage::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  // Collections are emptied first, so loaded items replace the default effects and any earlier
  // content instead of adding to them.
  Empty(mFilters);
  Empty(mEffects);
  Empty(mLayers);
  mFill->LoadNoteChild(Note, Pack);
  mFilters->LoadNoteChild(Note, Pack);
  mEffects->LoadNoteChild(Note, Pack);
  mLayers->LoadNoteChild(Note, Pack);
  mGridRect->UpdateOffset();
}

void TNoxPage::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  mFill->SaveNoteChild(Note, Pack);
  // Collections without live items are left out; loading empties them anyway, so a missing element
  // reads back as an empty collection.
  if (mFilters->HasLiveItems()) mFilters->SaveNoteChild(Note, Pack);
  if (mEffects->HasLiveItems()) mEffects->SaveNoteChild(Note, Pack);
  if (mLayers->HasLiveItems()) mLayers->SaveNoteChild(Note, Pack);
}

void TNoxPage::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  // A source that is not a page contributes only what the inherited step copied.
  auto* src = NoxCast<TNoxPage>(From);
  if (!src) return;
  mFill->Assign(src->mFill, Target);
  mLayers->Assign(src->mLayers, Target);
  mFilters->Assign(src->mFilters, Target);
  mEffects->Assign(src->mEffects, Target);
  mGridRect->Assign(src->mGridRect, Target);
  mGridAngle->Assign(src->mGridAngle, Target);
}

// Lists create items from documents through the class registry and skip unknown names, so this
// must run before pages are loaded. Repeated calls do nothing.
void RegisterNoxPageClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxPage::StaticClass());
}

}  // namespace nox
