// A page of a document: a placed object with a background fill, filters and
// effects rendered into its own bitmap, its layers painted over it, a
// rectangle grid and an angle grid.  A page's Visible is its selection in
// its view: only selected pages are painted.
//
// A page created with a view as owner joins the view's page collection and
// answers print mode itself for every object inside it.  It serves its
// layers as their page (INoxLayerPage).
#pragma once

#include "nox/NoxCollections.h"
#include "nox/NoxFill.h"
#include "nox/NoxFormat.h"
#include "nox/NoxGraphicEx.h"
#include "nox/NoxGrid.h"
#include "nox/NoxLayer.h"

namespace nox {

class TNoxView;

// The page frame drawn with the handles: the stipple around the location
// and the line around the position.
inline constexpr vx::TColor32 kPageFrameDark = 0x7F3F3F3Fu;
inline constexpr vx::TColor32 kPageFrameLight = 0x7FBFBFBFu;
inline constexpr vx::TColor32 kPagePositionFrame = 0x7F000000u;

class TNoxPage : public TNoxGraphic2, public INoxLayerPage {
  NOX_CLASS(TNoxPage, TNoxGraphic2)

 public:
  TNoxView* View() const { return mView; }
  void SetView(TNoxView* v) { mView = v; }
  TNoxFormatPage* Format() const { return mFormat; }
  const vx::TBitmap32& Bitmap() const { return mBitmap; }
  TNoxFill* Fill() const { return mFill; }
  TNoxFilterCollection* Filters() const { return mFilters; }
  TNoxEffectCollection* Effects() const { return mEffects; }
  TNoxLayerCollection* Layers() const { return mLayers; }
  TNoxGridRect* GridRect() const { return mGridRect; }
  TNoxGridAngle* GridAngle() const { return mGridAngle; }

  // BeginUpdate / EndUpdate (Level) on every layer that batches updates.
  void BeginUpdateLayers();
  void EndUpdateLayers(int Level);

  // -1 for a disabled page; else the layers' answer, 0 over no layer.
  TCursor HitTest(TFloatPoint Point, TNoxHitTestFlag Flag) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, TFloatPoint Point) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, TFloatPoint Point) override;
  void MouseMove(TShiftState Shift, TFloatPoint Point) override;
  void Paint(vx::TBitmap32& Buffer, TNoxPaintFlag Flag) override;
  void Print(vx::TBitmap32& Buffer) override;

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

  // INoxLayerPage
  TNoxGraphic2* PageGraphic() override { return this; }
  TNoxObject* PageLayers() override { return mLayers; }
  INoxLayerView* PageView() const override;
  TFloatRect AlignGridRect(const TFloatRect& Rect, int Corner, bool Prop) override;
  TFloatPoint AlignGridPoint(TFloatPoint Point) override;
  float AlignGridAngle(float Value) override;

 protected:
  void AttachOwner() override;
  void Construct() override;
  void AfterCreate() override;
  void Destruct() override;
  void DetachOwner() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  // Renders the background: margin from the effects, then with a level
  // above 0 the fill, the pre-effect filters, the effects and the
  // post-effect filters into the page bitmap.
  void Change() override;
  void DoSetVisible(bool NewValue, bool OldValue) override;
  // A resize carries the layers along in proportion, in the same history
  // step (so one undo restores the page and its layers).
  void DoSetLocation(const TFloatRect& NewValue, const TFloatRect& OldValue) override;

 private:
  // Frees every item of a collection (loading replaces them).
  static void Empty(TNoxObjectList* List);

  TNoxView* mView = nullptr;
  TNoxFormatPage* mFormat = nullptr;
  bool mPrintMode = false;
  vx::TBitmap32 mBitmap;
  vx::TBitmap32 mTempBitmap;
  TNoxFill* mFill = nullptr;
  TNoxFilterCollection* mFilters = nullptr;
  TNoxEffectCollection* mEffects = nullptr;
  TNoxLayerCollection* mLayers = nullptr;
  TNoxGridRect* mGridRect = nullptr;
  TNoxGridAngle* mGridAngle = nullptr;
};

void RegisterNoxPageClasses();

}  // namespace nox
