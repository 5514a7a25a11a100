// The user's layers on the preview: a bitmap layer with its own selection
// frame and turn (TQsBitmapLayer), the text layer (TTextLayer, drawn by the
// text renderer), the clipart layer (TPicturesLayer) and the selection band
// with handles that moves and resizes the selected layer
// (TRubberbandLayerEx).  Each lives in a TLayerCollection (the preview's or
// one of the full-size image) and belongs to it.
//
// Pointers between layers are kept sound: a band lets go of its child as
// the child leaves the collection, so freeing a selected layer never leaves
// the band pointing at it; the main window's selection listens the same way
// (TLayerCollection::AddLayerRemovedListener).
#pragma once

#include <functional>
#include <string>

#include "effects/TextRenderer.h"
#include "platform/Status.h"
#include "shell/PreviewLayersRules.h"
#include "shell/PreviewViewLayers.h"

namespace vx {

// The shipped corner marker pictures.
inline constexpr const char* kLayerMarkerFile = "Resources/Images/Marker2.png";
inline constexpr const char* kBandMarkerFile = "Data/marker2.png";

class TQsBitmapLayer : public TBitmapLayer {
 public:
  // Hit test by pixel alpha; loads the marker picture (empty when missing).
  explicit TQsBitmapLayer(TLayerCollection& owner);

  bool Selected() const { return selected_; }
  // The size-all cursor while selected, the arrow otherwise; repaints.
  void SetSelected(bool v);
  const TBitmap32& Marker() const { return marker_; }
  int Angle() const { return angle_; }
  // Stores only; RepaintBitmap applies it.
  void SetAngle(int degrees) { angle_ = degrees; }
  double Sx = 1.0, Sy = 1.0;

  // The bitmap, then, when selected, the stippled frame (white, white,
  // black, black) and the marker centred on each corner.
  void Paint(TBitmap32& buffer) override;
  // Turns the bitmap by Angle about its centre into a bitmap of the turned
  // bounds; the location becomes the new size times (Sx, Sy), centred on
  // the previous location's centre.
  virtual void RepaintBitmap();
  virtual void CopyFrom(const TQsBitmapLayer& layer, bool flag);

 private:
  bool selected_ = false;
  int angle_ = 0;
  TBitmap32 marker_;
};

enum class TTextAlign { taLeft, taCenter, taRight, taNone };

class TTextLayer : public TQsBitmapLayer {
 public:
  explicit TTextLayer(TLayerCollection& owner);

  TTextAlign PageTextAlign = TTextAlign::taNone;
  TGR32_Text Text;
  std::string OriginalText;

  // An invisible text layer is never hit; else the whole location hits.
  bool HitTest(double x, double y) const override;
  // From another text layer only: the text, the renderer's settings and the
  // bitmap's master alpha; then RepaintText unless noRepaint.
  void CopyFrom(const TQsBitmapLayer& layer, bool noRepaint) override;
  // Scales the font to a new location's height (after the user resized the
  // layer), before RepaintText.
  void AdaptiveText(const TFloatRect& location);
  // Renders the text into the layer bitmap; the location keeps its left and
  // top and takes the bitmap's size (at least 1 x 1).
  void RepaintText();
};

class TPicturesLayer : public TBitmapLayer {
 public:
  explicit TPicturesLayer(TLayerCollection& owner) : TBitmapLayer(owner) { AlphaHit = true; }

  std::string Image;
  bool IsCrop = false, IsCat = false, IsFlipH = false, IsFlipV = false;
  std::string CatGroup;
  TRect CropRect{};
  bool IsGrayscale = false;
  int32_t Fixa = 4;
  bool AspectProp = true;

  // Reloads Image into the bitmap (LoadClipartPicture).  A picture that
  // cannot be read leaves the bitmap as it was and fails with the loader's
  // reason.  With no Image only the grey conversion is done.
  virtual TStatus RebuildBitmap();
};

// UpdateClipartLayer: loads the layer's Image into its bitmap: a ".WMF"
// file drawn again at the width round(1.5 x the layer's width), the height
// following the picture's aspect; the picture's alpha, blend mode, the
// bitmap's master alpha kept, a linear resampler; greyed in place (alpha
// kept) when IsGrayscale.  A file that cannot be read leaves the layer as
// it was and fails with the loader's reason.
TStatus LoadClipartPicture(TPicturesLayer& layer);

// The selection band: a frame with handles around its child layer that
// moves and resizes it with the mouse (Shift keeps the aspect, Ctrl the
// centre).  Its location is in the child's coordinates.
class TRubberbandLayer : public TPositionedLayer {
 public:
  explicit TRubberbandLayer(TLayerCollection& owner);
  ~TRubberbandLayer() override;

  TPositionedLayer* ChildLayer() const { return child_; }
  // The band takes the child's location and scaling.  A layer of another
  // collection is refused (std::invalid_argument).
  void SetChildLayer(TPositionedLayer* layer);

  TRBHandles Handles = kDefaultRBHandles;
  double HandleSize = 3;  // half the side of a handle square, buffer pixels
  TColor32 HandleFill = 0xFFFFFFFF, HandleFrame = 0xFF000000;
  std::vector<TColor32> FrameStipple{0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000};
  double FrameStippleStep = 1.0;
  double FrameStippleCounter = 0.0;
  double MinWidth = 1, MinHeight = 1;  // bitmap pixels
  bool KeepAspect = false;             // resizing keeps the aspect as with Shift

  TRBDragState DragState() const { return dragState_; }
  bool Dragging() const { return dragging_; }
  // Whether Ctrl was held at the drag step being reported (OnResizing).
  bool CtrlHeld() const { return ctrlHeld_; }
  // The drag state of a press at the buffer point (x, y).
  TRBDragState DragStateAt(double x, double y) const;

  // While a drag moves or resizes the band: the location before and after
  // this step; the handler may change `newLocation`.
  std::function<void(TRubberbandLayer&, const TFloatRect& oldLocation, TFloatRect& newLocation)> OnResizing;
  // At the release of a drag that changed the location: where it started
  // and where it ended.
  std::function<void(TRubberbandLayer&, const TFloatRect& oldLocation, const TFloatRect& newLocation)> OnResized;

  bool HitTest(double x, double y) const override;
  void Paint(TBitmap32& buffer) override;
  void MouseDown(const TLayerMouseEvent& e) override;
  void MouseMove(const TLayerMouseEvent& e) override;
  void MouseUp(const TLayerMouseEvent& e) override;

 protected:
  TRect BandBufferRect() const;

 private:
  TPositionedLayer* child_ = nullptr;
  int listener_ = 0;
  TRBDragState dragState_ = dsNone;
  bool dragging_ = false;
  bool ctrlHeld_ = false;
  double startX_ = 0, startY_ = 0;
  TFloatRect startLocation_{};
};

class TRubberbandLayerEx : public TRubberbandLayer {
 public:
  explicit TRubberbandLayerEx(TLayerCollection& owner) : TRubberbandLayer(owner) {}

  const TBitmap32& MarkerBitmap() const { return markerBitmap_; }
  // Copies the picture and draws it in blend mode.
  void SetMarkerBitmap(const TBitmap32& bmp);

  // In the move zone the point hits only where the child is hit and no
  // layer between the child and the band is: such a layer takes the click.
  bool HitTest(double x, double y) const override;
  // A double click is ignored.
  void MouseDown(const TLayerMouseEvent& e) override;
  // Without a marker picture as the base band; else the stippled frame (when
  // the handles include it) and the marker on the corners and sides.
  void Paint(TBitmap32& buffer) override;

 private:
  TBitmap32 markerBitmap_;
};

}  // namespace vx
