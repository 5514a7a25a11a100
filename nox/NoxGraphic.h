// The base of every visible object of the library, and the list that paints
// its graphic items, finds the one under the pointer and routes the mouse.
//
// A graphic object does not know the screen: it asks its surroundings for
// print mode, units, resolution, design scale and viewport through eleven
// events.  At construction every event the object has not set itself is
// copied from the nearest graphic object up the owner chain, so a whole
// document answers through the handlers of its view.  Object coordinates are
// document ("original") units; the design scale maps them to design units,
// the viewport (shift, scale) maps design units to the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "nox/NoxObjectEx.h"
#include "platform/Bitmap32.h"

namespace nox {

enum TNoxUnits : int { u_Px = 0, u_Mm = 1, u_Cm = 2, u_Inch = 3 };

// What a Paint call draws: the object's picture, its corner handles, print
// output (a set of these bits).
using TNoxPaintFlag = unsigned;
constexpr TNoxPaintFlag pf_Bitmap = 1;
constexpr TNoxPaintFlag pf_Corner = 2;
constexpr TNoxPaintFlag pf_Print = 4;

// What a hit test looks at: the object's body, its corner handles.
using TNoxHitTestFlag = unsigned;
constexpr TNoxHitTestFlag htf_Bitmap = 1;
constexpr TNoxHitTestFlag htf_Corner = 2;

enum TMouseButton : int { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
// Buttons held down: bit (1 << TMouseButton).
using TNoxMouseButtons = unsigned;
// Keys and buttons down with a mouse event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;
// A cursor; -1 (crNone) answers that a point does not hit an object.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;

using TNoxSetPrintModeEvent = std::function<void(TNoxObject* Sender, bool Mode)>;
using TNoxGetPrintModeEvent = std::function<void(TNoxObject* Sender, bool& Mode)>;
using TNoxSetUnitsEvent = std::function<void(TNoxObject* Sender, TNoxUnits Units)>;
using TNoxGetUnitsEvent = std::function<void(TNoxObject* Sender, TNoxUnits& Units)>;
using TNoxSetDpiEvent = std::function<void(TNoxObject* Sender, float Dpi)>;
using TNoxGetDpiEvent = std::function<void(TNoxObject* Sender, float& Dpi)>;
using TNoxSetDesignEvent = std::function<void(TNoxObject* Sender, float Scale)>;
using TNoxGetDesignEvent = std::function<void(TNoxObject* Sender, float& Scale)>;
using TNoxSetViewportEvent = std::function<void(TNoxObject* Sender, TFloatPoint Shift, TFloatPoint Scale)>;
using TNoxGetViewportEvent = std::function<void(TNoxObject* Sender, TFloatPoint& Shift, TFloatPoint& Scale)>;
using TNoxUpdateArea = std::function<void(TNoxObject* Sender, TFloatRect Rect)>;

// Largest bitmap the library makes from sizes it computes or reads from a
// document: each side at most kNoxMaxBitmapSide, at most kNoxMaxBitmapPixels
// pixels.
constexpr int kNoxMaxBitmapSide = 30000;
constexpr int64_t kNoxMaxBitmapPixels = int64_t(1) << 28;  // 1 GiB of pixels
// Sizes Bitmap to W x H; a size past the bound above (or memory running out)
// leaves it empty and answers false.  Non-positive sides give an empty
// bitmap and true.
bool NoxSetBitmapSize(vx::TBitmap32& Bitmap, int W, int H);

class TNoxGraphic : public TNoxObject6 {
  NOX_CLASS(TNoxGraphic, TNoxObject6)

 public:
  const std::string& Data() const { return mData; }
  void SetData(const std::string& v) { mData = v; }

  bool PrintMode() const;
  void SetPrintMode(bool v);
  TNoxUnits Units() const;
  void SetUnits(TNoxUnits v);
  float Dpi() const;
  void SetDpi(float v);

  void SetDesign(float Scale);
  void GetDesign(float& Scale) const;
  float Design() const {
    float s;
    GetDesign(s);
    return s;
  }

  float OrigToDesign(float Value) const;
  TFloatPoint OrigToDesign(TFloatPoint Value) const;
  TFloatRect OrigToDesign(const TFloatRect& Value) const;
  // A zero design scale divides by nothing (the value stays).
  float DesignToOrig(float Value) const;
  TFloatPoint DesignToOrig(TFloatPoint Value) const;
  TFloatRect DesignToOrig(const TFloatRect& Value) const;

  // Screen to design units.  The single form uses the smaller shift and the
  // smaller scale coordinate for both axes; points and rectangles go per
  // axis.  A zero scale divides by nothing.
  float ScreenToView(float Value) const;
  TFloatPoint ScreenToView(TFloatPoint Value) const;
  TFloatRect ScreenToView(const TFloatRect& Value) const;
  float ViewToScreen(float Value) const;
  // Mini: both axes with the smaller shift and scale (sizes that must not
  // be distorted).
  TFloatPoint ViewToScreen(TFloatPoint Value, bool Mini) const;
  TFloatRect ViewToScreen(const TFloatRect& Value, bool Mini) const;

  virtual void SetViewport(TFloatPoint Shift, TFloatPoint Scale);
  // Identity in print mode or without a handler.
  virtual void GetViewport(TFloatPoint& Shift, TFloatPoint& Scale) const;
  // The cursor over Point; crNone when Point does not hit the object.  The
  // base object is hit everywhere.
  virtual TCursor HitTest(TFloatPoint Point, TNoxHitTestFlag Flag);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, TFloatPoint Point);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, TFloatPoint Point);
  virtual void MouseClick(TMouseButton Button, TShiftState Shift, TFloatPoint Point);
  virtual void MouseMove(TShiftState Shift, TFloatPoint Point);
  // Never raises.
  virtual void Paint(vx::TBitmap32& Buffer, TNoxPaintFlag Flag);
  // Paints in print mode; an empty Buffer is first sized to the object's
  // position (or location), each side rounded halves to even.
  virtual void Print(vx::TBitmap32& Buffer);

  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

  TNoxSetPrintModeEvent OnSetPrintMode;
  TNoxGetPrintModeEvent OnGetPrintMode;
  TNoxSetUnitsEvent OnSetUnits;
  TNoxGetUnitsEvent OnGetUnits;
  TNoxSetDpiEvent OnSetDpi;
  TNoxGetDpiEvent OnGetDpi;
  TNoxSetDesignEvent OnSetDesign;
  TNoxGetDesignEvent OnGetDesign;
  TNoxSetViewportEvent OnSetViewport;
  TNoxGetViewportEvent OnGetViewport;
  TNoxUpdateArea OnUpdateArea;

 protected:
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;

 private:
  void InheritEvents();
  std::string mData;
};

class TNoxGraphicList : public TNoxObjectList2, private TNoxFreeObserver {
  NOX_CLASS(TNoxGraphicList, TNoxObjectList2)

 public:
  TNoxGraphic* Active() const { return mActive; }
  void SetActive(TNoxGraphic* v);
  TNoxMouseButtons Buttons() const { return mButtons; }
  TFloatPoint LastMouse() const { return mLastMouse; }
  TCursor Cursor() const { return mCursor; }

  // The cursor over Point.  The object under the pointer is found again
  // when Point lies more than 2 units from the last position found on
  // either axis (always on the first call) and no button is held; the
  // position is then recorded.
  virtual TCursor HitTest(TFloatPoint Point);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, TFloatPoint Point);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, TFloatPoint Point);
  virtual void MouseClick(TMouseButton Button, TShiftState Shift, TFloatPoint Point);
  virtual void MouseMove(TShiftState Shift, TFloatPoint Point);
  virtual void Paint(vx::TBitmap32& Buffer, TNoxPaintFlag Flag);

  // The visible graphic item that answers a cursor for Point, from the last
  // to the first; nil and crNone when none does.
  TNoxGraphic* FindAt(TFloatPoint Point, TNoxHitTestFlag Flag, TCursor& Cursor) const;

 protected:
  void Destruct() override;

 private:
  void ObjectFreed(TNoxObject* obj) override;

  TNoxGraphic* mActive = nullptr;
  TNoxMouseButtons mButtons = 0;
  TFloatPoint mLastMouse;
  TCursor mCursor = crNone;
  bool mEvaluated = false;
};

void RegisterNoxGraphicClasses();

}  // namespace nox

namespace nox {
// The change of a part makes its owner redraw fully: while Self's own
// update level is above 0, an owner that batches updates gets level 2.
inline void RaiseOwnerUpdateLevel(const TNoxUpdateCore& Self, TNoxObject* Owner) {
  if (Self.UpdateLevel() > 0)
    if (auto* o2 = NoxCast<TNoxObject2>(Owner)) o2->SetUpdateLevel(2);
}
// The same for the items of a collection: an owner that is not an object
// that batches updates but a graphic list gets level 2 too.
inline void RaiseOwnerOrListUpdateLevel(const TNoxUpdateCore& Self, TNoxObject* Owner) {
  if (Self.UpdateLevel() <= 0) return;
  if (auto* o2 = NoxCast<TNoxObject2>(Owner))
    o2->SetUpdateLevel(2);
  else if (auto* list = NoxCast<TNoxGraphicList>(Owner))
    list->SetUpdateLevel(2);
}
}  // namespace nox
