// The root of a document and its display surface.  A view owns the pages,
// the undo history, the print format and a name=value database that text
// layers draw their texts from; it keeps the selection of pages and layers,
// answers the units, resolution, design scale and viewport of every object
// inside it, fits the selected pages into its pixel buffer, paints the
// document into the buffer and onto a host canvas, routes the mouse to the
// pages, and exchanges pages or layers with other documents through the
// clipboard.
//
// TNoxViewCorner is one kind of handle (a square or a picture) with its
// cursor; the view holds twelve (see INoxLayerView for their roles).
//
// Paste reads data any process may have put on the clipboard: it takes
// only a list of pages (page format) or of layers (layer format) of the
// library's own classes, within fixed bounds, and pastes all of it or
// nothing.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nox/NoxCollections.h"
#include "nox/NoxFormat.h"
#include "nox/NoxGraphic.h"
#include "nox/NoxHistory.h"
#include "nox/NoxImage.h"
#include "platform/Clipboard.h"
#include "nox/NoxLayer.h"

namespace nox {

class TNoxPage;

enum TNoxViewClipboardMode : int { vcm_ActivePage = 0, vcm_ActiveLayer = 1 };
using TNoxViewClipboardModes = unsigned;  // bits (1 << TNoxViewClipboardMode)
constexpr TNoxViewClipboardModes ModeBit(TNoxViewClipboardMode m) { return 1u << unsigned(m); }

enum TNoxViewMode : int { vm_Custom = 0, vm_Stretch = 1, vm_Fit = 2 };
enum TNoxViewLayerCenter : int { vlc_Vertical = 0, vlc_Horizontal = 1, vlc_Absolute = 2 };
enum TNoxViewLayerAlign : int {
  vla_Left = 0,
  vla_Top,
  vla_Right,
  vla_Bottom,
  vla_MinWidth,
  vla_MaxWidth,
  vla_MinHeight,
  vla_MaxHeight
};
enum TNoxViewCornerStyle : int { vcs_Rect = 0, vcs_Image = 1 };

// Bounds of a pasted document: its nesting, its elements and its items.
constexpr int kNoxPasteMaxDepth = 32;
constexpr size_t kNoxPasteMaxElements = 100000;
constexpr size_t kNoxPasteMaxItems = 1000;

// Where Flush puts the view's pixels (the host window's surface).
class INoxCanvas {
 public:
  virtual void DrawBitmap(int X, int Y, const vx::TBitmap32& Bitmap) = 0;

 protected:
  ~INoxCanvas() = default;
};

class TNoxViewCorner : public TNoxObject {
  NOX_CLASS(TNoxViewCorner, TNoxObject)

 public:
  TNoxViewCornerStyle Style() const { return mStyle; }
  void SetStyle(TNoxViewCornerStyle v) { mStyle = v; }
  // Half side of the square, in screen pixels.
  float RectSize() const { return mRectSize; }
  void SetRectSize(float v) { mRectSize = std::isfinite(v) && v >= 0 ? v : 0; }
  // Loads the picture at full size.
  void SetImageFileName(const std::string& FileName);
  std::string ImageFileName() const;
  TNoxImage* Image() const { return mImage; }
  vx::TColor32 FillColor() const { return mFillColor; }
  void SetFillColor(vx::TColor32 v) { mFillColor = v; }
  vx::TColor32 StrokeColor() const { return mStrokeColor; }
  void SetStrokeColor(vx::TColor32 v) { mStrokeColor = v; }
  TCursor Cursor() const { return mCursor; }
  void SetCursor(TCursor v) { mCursor = v; }

  // Cursor when Mouse lies on the handle drawn at Point (both in screen
  // units): within RectSize of it for a square, on the picture as drawn
  // (centred on Point) for a picture; crNone otherwise.
  TCursor HitTest(TFloatPoint Mouse, TFloatPoint Point) const;
  // The square (filled and framed, not turned) or the picture turned by
  // Angle about its centre, at Point.
  void Paint(vx::TBitmap32& Buffer, TFloatPoint Point, float Angle) const;

 protected:
  void Construct() override;
  void Destruct() override;

 private:
  TNoxViewCornerStyle mStyle = vcs_Rect;
  float mRectSize = 5;
  TNoxImage* mImage = nullptr;
  vx::TColor32 mFillColor = 0xFFFF0000u;
  vx::TColor32 mStrokeColor = 0xFF7F7F7Fu;
  TCursor mCursor = -12;
};

using TNoxNotifyEvent = std::function<void(TNoxObject* Sender)>;
using TNoxViewHistoryEvent = std::function<void(TNoxObject* Sender, TNoxHistoryAction Action)>;

class TNoxView : public TNoxGraphic, public INoxLayerView, public INoxPageSizeOwner {
  NOX_CLASS(TNoxView, TNoxGraphic)

 public:
  static constexpr int kCornerCount = 12;

  INoxCanvas* Canvas() const { return mCanvas; }
  void SetCanvas(INoxCanvas* v) { mCanvas = v; }
  vx::TBitmap32& Buffer() { return mBuffer; }
  const vx::TBitmap32& Buffer() const { return mBuffer; }
  float DesignScale() const { return mDesignScale; }
  void SetDesignScale(float v) {
    if (v != mDesignScale) DoSetDesignScale(v, mDesignScale);
  }
  vx::TColor32 Color() const { return mColor; }
  void SetColor(vx::TColor32 v) {
    if (v != mColor) DoSetColor(v, mColor);
  }
  TNoxViewMode ViewMode() const { return mViewMode; }
  void SetViewMode(TNoxViewMode v) {
    if (v != mViewMode) DoSetViewMode(v, mViewMode);
  }
  TFloatPoint ViewShift() const { return mViewShift; }
  void SetViewShift(TFloatPoint v) {
    if (!(v == mViewShift)) DoSetViewShift(v, mViewShift);
  }
  TFloatPoint ViewScale() const { return mViewScale; }
  void SetViewScale(TFloatPoint v) {
    if (!(v == mViewScale)) DoSetViewScale(v, mViewScale);
  }
  TNoxViewCorner* GetCorner(int Index) const {
    return Index >= 0 && Index < kCornerCount ? mCorner[size_t(Index)] : nullptr;
  }
  TNoxPageCollection* Pages() const { return mPages; }
  TNoxObjectList2* ActivePages() const { return mActivePages; }
  TNoxObjectList2* ActiveLayers() const { return mActiveLayers; }
  TNoxFormatPrint* Format() const { return mFormat; }
  TNoxHistory* ViewHistory() const { return mHistory.get(); }

  // The database: name=value lines.  Every change is one undoable step and
  // the text layers that name a line follow it.
  const std::vector<std::string>& Database() const { return mDatabase; }
  std::string DatabaseText() const;
  void SetDatabaseText(const std::string& Text);
  // Sets (or adds) one line Name=Value.
  void SetDatabaseValue(const std::string& Name, const std::string& Value);

  // One empty, selected page; the history cleared.
  void Empty();
  // The document from a file: the history cleared and off meanwhile.
  bool Load(const std::string& FileName, TNoxPacked* Pack = nullptr);
  bool Load(TNoxXml& Xml, TNoxPacked* Pack = nullptr);
  bool LoadFromString(const std::string& Data);
  bool Save(const std::string& FileName, TNoxPacked* Pack = nullptr) { return TNoxPersistCore::Save(FileName, Pack); }
  bool Save(TNoxXml& Xml, TNoxPacked* Pack = nullptr) { return TNoxPersistCore::Save(Xml, Pack); }
  std::string SaveToString();

  virtual void Resize(int Width, int Height);
  // Every page sized to Value (document units) in one history step.
  virtual void SetPagesSize(TFloatPoint Value);
  void SetPageSize(TFloatPoint Size) override { SetPagesSize(Size); }

  // Selection.
  bool SelectPage(TNoxPage* Page, bool MultyMode);
  void DeSelectPage(TNoxPage* Page, bool Signal);
  void UnSelectPage(bool Signal);
  bool SelectLayer(TNoxLayer* Layer, bool MultyMode) override;
  void DeSelectLayer(TNoxLayer* Layer, bool Signal) override;
  void UnSelectLayer(bool Signal);
  int GetActivePageCount() const { return mActivePages->Count(); }
  int GetActiveLayerCount() const { return mActiveLayers->Count(); }
  TNoxPage* GetActivePage() const;
  TNoxLayer* GetActiveLayer() const;

  // Arrangement of the selected layers.
  void LayerCenter(const TFloatRect& Rect, TNoxViewLayerCenter Mode);
  void LayerAlign(const TFloatRect& Rect, TNoxViewLayerAlign Mode);

  // Clipboard.
  bool Copy(TNoxViewClipboardMode Mode);
  bool Cut(TNoxViewClipboardMode Mode);
  bool Paste(float Offset);
  bool IsPaste(TNoxViewClipboardModes Modes) const;

  // With pf_Bitmap: cleared to Color first and flushed afterwards.
  void Paint(vx::TBitmap32& Buffer, TNoxPaintFlag Flag) override;
  // A copy of the buffer with the handles drawn onto the canvas.
  void Flush();
  TCursor HitTest(TFloatPoint Point, TNoxHitTestFlag Flag) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, TFloatPoint Point) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, TFloatPoint Point) override;
  void MouseMove(TShiftState Shift, TFloatPoint Point) override;

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

  TNoxNotifyEvent OnChangeActivePage;
  TNoxNotifyEvent OnChangeActiveLayer;
  TNoxViewHistoryEvent OnHistoryAction;

  // INoxLayerView
  TCursor CornerCursor(int Index) const override;
  TCursor CornerHitTest(int Index, TFloatPoint Mouse, TFloatPoint Point) const override;
  vx::TColor32 CornerStrokeColor(int Index) const override;
  void CornerPaint(int Index, vx::TBitmap32& Buffer, TFloatPoint Point, float Angle) const override;
  std::vector<TNoxLayer*> SelectedLayers() const override;
  TNoxUpdateCore* ViewUpdate() override { return this; }
  bool DatabaseValue(const std::string& Name, std::string& Value) const override;
  vx::TResamplerKind BufferResampler() const override { return mBuffer.Resampler; }

 protected:
  void AttachOwner() override;
  void Construct() override;
  void Destruct() override;
  // Fits the selected pages into the buffer (vm_Stretch, vm_Fit).
  void Change() override;
  // Paints the document into the buffer.
  void AfterChange() override;
  virtual void DoSetDesignScale(float NewValue, float OldValue);
  virtual void DoSetColor(vx::TColor32 NewValue, vx::TColor32 OldValue);
  virtual void DoSetViewMode(TNoxViewMode NewValue, TNoxViewMode OldValue);
  virtual void DoSetViewShift(TFloatPoint NewValue, TFloatPoint OldValue);
  virtual void DoSetViewScale(TFloatPoint NewValue, TFloatPoint OldValue);

 private:
  void ChangeActivePage();
  void ChangeActiveLayer();
  void SortActivePages();
  void SortActiveLayers();
  void DatabaseChanged();
  void SetDatabaseLines(std::vector<std::string> Lines);
  bool CopyList(TNoxObjectList2* List, vx::TClipboardFormat Format);
  bool PastePages();
  bool PasteLayers(float Offset);
  // Copies of List's items made under Owner in one history step, all or
  // nothing: Start runs first, Place on each copy, Select on each copy once
  // all are made; when anything raises, Undo runs and the copies go again.
  bool PasteCopies(TNoxObjectList2& List, TNoxObject* Owner, const std::function<void()>& Start,
                   const std::function<void(TNoxObject*)>& Place, const std::function<void(TNoxObject*)>& Select,
                   const std::function<void()>& Undo);
  // The clipboard's document of Format checked and loaded into a new list
  // of items of class Base; nullptr when anything is off.
  TNoxPtr<TNoxObjectList2> LoadClipboardList(vx::TClipboardFormat Format, TNoxClass Base);

  // Notifications held back while above 0 (loading, inner steps).
  int mSilent = 0;
  // The page whose Visible the view is writing (its answer is ignored).
  TNoxPage* mSelectingPage = nullptr;
  INoxCanvas* mCanvas = nullptr;
  vx::TBitmap32 mBuffer;
  float mDesignScale = 1;
  vx::TColor32 mColor = 0xFF000000u;
  std::array<TNoxViewCorner*, kCornerCount> mCorner{};
  TNoxViewMode mViewMode = vm_Fit;
  TFloatPoint mViewShift{0, 0};
  TFloatPoint mViewScale{1, 1};
  TNoxPageCollection* mPages = nullptr;
  TNoxObjectList2* mActivePages = nullptr;
  TNoxObjectList2* mActiveLayers = nullptr;
  TNoxFormatPrint* mFormat = nullptr;
  std::vector<std::string> mDatabase;
  std::unique_ptr<TNoxHistory> mHistory;
};

void RegisterNoxViewClasses();

}  // namespace nox
