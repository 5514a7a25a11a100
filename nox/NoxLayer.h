// Layers of a page: rotatable placed objects that render their content into
// a bitmap, run it through their filters and effects, warp it onto their
// turned corner points and paint the result onto the view's buffer.  A
// layer is moved, resized and turned with the mouse through the ten handle
// points of its position, alone or together with the other selected
// layers, and selects itself on a click.
//
// A layer does not know the page and view classes: it reaches them through
// the two small interfaces below, which the page and the view implement.
// A layer created on a page (directly or through the page's layer
// collection) finds the page as its list's owner and the view through the
// page, and keeps both for its life.
//
// Units: points given to HitTest and the mouse calls are screen units; the
// layer turns them into view (design) units through the viewport.
#pragma once

#include <string>
#include <vector>

#include "nox/NoxCollections.h"
#include "nox/NoxFill.h"
#include "nox/NoxGraphicEx.h"
#include "nox/NoxImage.h"
#include "nox/NoxStroke.h"
#include "nox/NoxText.h"
#include "platform/Bitmap32.h"
#include "platform/Vector.h"

namespace nox {

enum TNoxLayerDragMode : int { ldm_None = 0, ldm_Transform = 1, ldm_MultyTransform = 2, ldm_Polygon = 3 };

class TNoxLayer;

// The points of one contour in documents: "x;y;x;y;..." (each number
// followed by ";"), written with "." as decimal point whatever separator the
// library is set to, read with either.  Reading answers false (and no
// points) unless the text holds an even number of at least two items.
std::string NoxPointsText(const vx::TArrayOfFixedPoint& Points);
bool NoxParsePoints(const std::string& Text, vx::TArrayOfFixedPoint& Points);
// At most this many points are read from one document's shape.
constexpr size_t kNoxMaxDocumentPoints = size_t(1) << 20;

// What a layer asks of the view its page belongs to.
//
// The view holds twelve handle kinds ("corners"), by index: 0 the cursor
// over a layer body outside the transform modes; 1 to 9 the handle points
// 0 to 8 of a layer (5, the centre, also the move cursor over a body in
// the transform modes); 10 the rotation handle; 11 the points of curve
// layers.
class INoxLayerView {
 public:
  // The cursor corner Index shows.
  virtual TCursor CornerCursor(int Index) const = 0;
  // Corner Index's own hit test (its cursor when Mouse lies on the handle
  // drawn at Point, else crNone).  Layers pass both points in screen units,
  // so a handle is hit within a fixed size on the screen at every zoom.
  virtual TCursor CornerHitTest(int Index, TFloatPoint Mouse, TFloatPoint Point) const = 0;
  // The stroke colour of corner Index (also the colour of the frame line
  // drawn next to that handle).
  virtual vx::TColor32 CornerStrokeColor(int Index) const = 0;
  // Paints corner Index at Point (screen units), turned by Angle.
  virtual void CornerPaint(int Index, vx::TBitmap32& Buffer, TFloatPoint Point, float Angle) const = 0;

  // The layer selection.
  virtual bool SelectLayer(TNoxLayer* Layer, bool MultyMode) = 0;
  virtual void DeSelectLayer(TNoxLayer* Layer, bool Signal) = 0;
  virtual std::vector<TNoxLayer*> SelectedLayers() const = 0;

  // The view's own update batching (one batch around a multi-layer move).
  virtual TNoxUpdateCore* ViewUpdate() = 0;
  // The value of Name in the view's name=value database; false when the
  // database has no such name.
  virtual bool DatabaseValue(const std::string& Name, std::string& Value) const = 0;
  // The resampler of the view's buffer (new layer buffers take it).
  virtual vx::TResamplerKind BufferResampler() const = 0;

 protected:
  ~INoxLayerView() = default;
};

// What a layer asks of the page that holds it.
class INoxLayerPage {
 public:
  // The page as a placed object (its location, client and border).
  virtual TNoxGraphic2* PageGraphic() = 0;
  // The page's layer collection: a layer created with the page as owner
  // joins this list instead.
  virtual TNoxObject* PageLayers() = 0;
  virtual INoxLayerView* PageView() const = 0;
  // The page's rectangle grid: a rectangle moved or resized by handle
  // Corner (1..9, 5 a move) snapped, and a point snapped.
  virtual TFloatRect AlignGridRect(const TFloatRect& Rect, int Corner, bool Prop) = 0;
  virtual TFloatPoint AlignGridPoint(TFloatPoint Point) = 0;
  // The page's angle grid.
  virtual float AlignGridAngle(float Value) = 0;

 protected:
  ~INoxLayerPage() = default;
};

class TNoxLayer : public TNoxGraphic3 {
  NOX_CLASS(TNoxLayer, TNoxGraphic3)

 public:
  // Alpha above this counts as a hit in BufferHitTest.
  static constexpr int kHitAlphaThreshold = 32;

  INoxLayerView* View() const { return mView; }
  void SetView(INoxLayerView* v) { mView = v; }
  INoxLayerPage* Page() const { return mPage; }
  void SetPage(INoxLayerPage* v) { mPage = v; }

  // The rendered layer at the size of its bounding position.
  vx::TBitmap32& Buffer() { return mBuffer; }
  const vx::TBitmap32& Buffer() const { return mBuffer; }

  // 0 opaque .. 1 invisible; a write is clamped into 0..1.
  float Transparent() const { return mTransparent; }
  void SetTransparent(float v);
  // The master alpha the buffer is painted with: 255 - round(Transparent * 255).
  uint32_t PaintAlpha() const;

  TNoxFilterCollection* Filters() const { return mFilters; }
  TNoxEffectCollection* Effects() const { return mEffects; }

  bool HitAlpha() const { return mHitAlpha; }
  void SetHitAlpha(bool v) { mHitAlpha = v; }
  int HitAlphaSize() const { return mHitAlphaSize; }
  void SetHitAlphaSize(int v) { mHitAlphaSize = v; }

  bool Drag() const { return mDrag; }
  void SetDrag(bool v) { mDrag = v; }
  TNoxLayerDragMode DragMode() const { return mDragMode; }
  void SetDragMode(TNoxLayerDragMode v) { mDragMode = v; }
  TFloatPoint DragMouse() const { return mDragMouse; }
  void SetDragMouse(TFloatPoint v) { mDragMouse = v; }
  int DragCorner() const { return mDragCorner; }
  void SetDragCorner(int v) { mDragCorner = v; }

  // The drag mode the view gives this layer when it is selected alone
  // (ldm_Transform for bitmap layers, ldm_Polygon for curve layers).
  virtual TNoxLayerDragMode SingleDragMode() const { return ldm_None; }

  // Places the layer on its page: W and H are fractions of the page's
  // size.  Nothing without a page.
  virtual void DefaultLocation(float W, float H);

  // Whether the buffer has an alpha above 32 in the square of half side
  // HitAlphaSize around Point, or inside Rect (both in view units).
  bool BufferHitTest(TFloatPoint Point) const;
  bool BufferHitTest(const TFloatRect& Rect) const;

  // The view's database changed: a layer that draws its text from it
  // takes the new value.  Nothing for most layers.
  virtual void DatabaseChanged() {}

  TCursor HitTest(TFloatPoint Point, TNoxHitTestFlag Flag) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, TFloatPoint Point) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, TFloatPoint Point) override;
  void MouseClick(TMouseButton Button, TShiftState Shift, TFloatPoint Point) override;
  void MouseMove(TShiftState Shift, TFloatPoint Point) override;
  void Paint(vx::TBitmap32& Buffer, TNoxPaintFlag Flag) override;

  void SetViewport(TFloatPoint Shift, TFloatPoint Scale) override;
  void GetViewport(TFloatPoint& Shift, TFloatPoint& Scale) const override;

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void AttachOwner() override;
  void Construct() override;
  void Destruct() override;
  void DetachOwner() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void DoSetVisible(bool NewValue, bool OldValue) override;
  virtual void DoSetTransparent(float NewValue, float OldValue);

  // Screen and view units of one point (per axis).
  TFloatPoint ToView(TFloatPoint Screen) const;
  TFloatPoint ToScreen(TFloatPoint View) const;
  // Corner Index's hit test of the pointer (screen units) against a handle
  // at HandleView (view units); crNone without a view.
  TCursor CornerHit(int Index, TFloatPoint MouseScreen, TFloatPoint HandleView) const;
  // The frame through the position handles 0, 2, 8, 6 in the colours of
  // the corners next to each side, in screen units.
  void PaintFrame(vx::TBitmap32& Target) const;
  // The page's border shift of SetViewport / GetViewport; (0, 0) off a page
  // or with the border off.
  TFloatPoint PageBorderShift() const;

  INoxLayerView* mView = nullptr;
  INoxLayerPage* mPage = nullptr;
  vx::TBitmap32 mBuffer;
  vx::TBitmap32 mTempBuffer;
  float mTransparent = 0;
  TNoxFilterCollection* mFilters = nullptr;
  TNoxEffectCollection* mEffects = nullptr;
  bool mHitAlpha = true;
  int mHitAlphaSize = 5;
  bool mDrag = false;
  TNoxLayerDragMode mDragMode = ldm_None;
  TFloatPoint mDragMouse;
  int mDragCorner = 0;
  TFloatRect mTempPosition{0, 0, 0, 0};
};

// A layer whose content is a bitmap at the size of its location: the
// render chain (content, pre filters, effects, post filters, the warp onto
// the position's handles), the single-layer transform with the ten
// handles, and the handles' cursors turned with the layer.
class TNoxLayerBitmap : public TNoxLayer {
  NOX_CLASS(TNoxLayerBitmap, TNoxLayer)

 public:
  // The unwarped content.
  vx::TBitmap32& Bitmap() { return mBitmap; }
  const vx::TBitmap32& Bitmap() const { return mBitmap; }

  bool Prop() const { return mProp; }
  void SetProp(bool v) {
    if (v != mProp) DoSetProp(v, mProp);
  }

  TNoxLayerDragMode SingleDragMode() const override { return ldm_Transform; }

  // The cursor of a handle of corner style Index (2..9, not 5) turned by
  // Angle: the eight resize styles in their ring order around the frame,
  // advanced by round(Angle / 45).  Other styles keep their own cursor.
  static int TurnedCornerStyle(int Index, float Angle);

  TCursor HitTest(TFloatPoint Point, TNoxHitTestFlag Flag) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, TFloatPoint Point) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, TFloatPoint Point) override;
  void MouseMove(TShiftState Shift, TFloatPoint Point) override;
  void Paint(vx::TBitmap32& Buffer, TNoxPaintFlag Flag) override;

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void Destruct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void Change() override;
  // The setter pattern's helper, which SetProp (the Prop property) hides.
  using TNoxUpdateCore::SetProp;
  // Draws the content into mBitmap; Location and Client local to the
  // location.  The plain bitmap layer fills it red.
  virtual void RenderBitmap(const TFloatRect& Location, const TFloatRect& Client);
  virtual void DoSetProp(bool NewValue, bool OldValue);

  vx::TBitmap32 mBitmap;
  vx::TBitmap32 mTempBitmap;
  TFloatPoint mProps;
  bool mPropSwap = false;
  bool mProp = false;
  float mTempAngle = 0;
};

// A picture file as a layer, optionally mirrored.
class TNoxLayerImage : public TNoxLayerBitmap {
  NOX_CLASS(TNoxLayerImage, TNoxLayerBitmap)

 public:
  TNoxImage* Image() const { return mImage; }
  bool FlipX() const { return mFlipX; }
  void SetFlipX(bool v) {
    if (v != mFlipX) DoSetFlipX(v, mFlipX);
  }
  bool FlipY() const { return mFlipY; }
  void SetFlipY(bool v) {
    if (v != mFlipY) DoSetFlipY(v, mFlipY);
  }

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void Destruct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void Change() override;
  void RenderBitmap(const TFloatRect& Location, const TFloatRect& Client) override;
  void DoSetProp(bool NewValue, bool OldValue) override;
  virtual void DoSetFlipX(bool NewValue, bool OldValue) { SetProp("FlipX", mFlipX, NewValue, OldValue); }
  virtual void DoSetFlipY(bool NewValue, bool OldValue) { SetProp("FlipY", mFlipY, NewValue, OldValue); }

  TNoxImage* mImage = nullptr;
  bool mFlipX = false;
  bool mFlipY = false;
};

// Named image layers: their class names tell them apart in documents.
class TNoxLayerLogo : public TNoxLayerImage {
  NOX_CLASS(TNoxLayerLogo, TNoxLayerImage)
};
class TNoxLayerPicture : public TNoxLayerImage {
  NOX_CLASS(TNoxLayerPicture, TNoxLayerImage)
};
class TNoxLayerClipart : public TNoxLayerImage {
  NOX_CLASS(TNoxLayerClipart, TNoxLayerImage)
};

// A filled and stroked polygon as a layer.  With Adaptive the polygon's
// bounding box is stretched onto the client rectangle.  Documents keep the
// polygon ("Contour" children, "x;y;" pairs written with ".") and the
// Adaptive flag; a document without them gives an empty adaptive polygon.
class TNoxLayerPolygon : public TNoxLayerBitmap {
  NOX_CLASS(TNoxLayerPolygon, TNoxLayerBitmap)

 public:
  vx::TPolygon32& Polygon() { return mPolygon; }
  const vx::TPolygon32& AdaptivePolygon() const { return mAdaptivePolygon; }
  const vx::TAffineTransformation& AdaptiveTransform() const { return mAdaptiveTransform; }
  bool Adaptive() const { return mAdaptive; }
  void SetAdaptive(bool v) { mAdaptive = v; }
  TNoxFillPolygon* Fill() const { return mFill; }
  TNoxStrokePolygon* Stroke() const { return mStroke; }

  void DefaultLocation(float W, float H) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void Destruct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void Change() override;
  void RenderBitmap(const TFloatRect& Location, const TFloatRect& Client) override;
  // Fills Polygon with the shape to draw (the adapted polygon).
  virtual void BuildPolygon(vx::TPolygon32& Polygon, const TFloatRect& Location, const TFloatRect& Client);
  void AdaptPolygon(const TFloatRect& Client);

  vx::TPolygon32 mPolygon;
  vx::TPolygon32 mAdaptivePolygon;
  vx::TAffineTransformation mAdaptiveTransform;
  bool mAdaptive = true;
  TNoxFillPolygon* mFill = nullptr;
  TNoxStrokePolygon* mStroke = nullptr;
};

// A text object's outlines as a polygon layer; its text can come from the
// view's database under DatabaseTag.
class TNoxLayerText : public TNoxLayerPolygon {
  NOX_CLASS(TNoxLayerText, TNoxLayerPolygon)

 public:
  TNoxText* Text() const { return mText; }
  const std::string& DatabaseTag() const { return mDatabaseTag; }
  void SetDatabaseTag(const std::string& v);
  // Whether the layer can read a database (it has a view).
  bool HasDatabase() const { return mView != nullptr; }

  void DefaultLocation(float W, float H) override;
  void DatabaseChanged() override;
  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void Destruct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void RenderBitmap(const TFloatRect& Location, const TFloatRect& Client) override;
  virtual void DoSetDatabaseTag(const std::string& NewValue, const std::string& OldValue);
  // The text takes the database's value for the tag (empty when the
  // database has no such name); nothing for an empty tag or without a view.
  void TextFromDatabase();

  TNoxText* mText = nullptr;
  std::string mDatabaseTag;
};

void RegisterNoxLayerClasses();

}  // namespace nox
