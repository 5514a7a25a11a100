// The layer collection of the preview: layers painted over the shown bitmap
// into the view's buffer, bottom to top, and hit by the mouse top to bottom.
//
// A layer is created into a collection (`new TBitmapLayer(collection)`, or
// collection.Add<T>(...)) and belongs to it: the collection frees its
// layers; deleting a layer removes it from its collection.  Layers paint
// into a TBitmap32 buffer through the collection's viewport (bitmap
// coordinates to buffer pixels), so the same layers render on screen and,
// in a collection without a view (identity viewport), onto a full-size
// image.  Plain C++: no window system here.
//
// Coordinates: a positioned layer's Location is in bitmap pixels when
// Scaled (it moves and scales with the shown bitmap), else in buffer pixels.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/Geometry.h"

namespace vx {

class TLayerCollection;

// Bitmap coordinates to buffer pixels: buffer = offset + bitmap * scale.
struct TLayerViewport {
  double OffsetX = 0.0, OffsetY = 0.0;
  double Scale = 1.0;
  double ToBufferX(double x) const { return OffsetX + x * Scale; }
  double ToBufferY(double y) const { return OffsetY + y * Scale; }
  double ToBitmapX(double x) const { return Scale != 0.0 ? (x - OffsetX) / Scale : 0.0; }
  double ToBitmapY(double y) const { return Scale != 0.0 ? (y - OffsetY) / Scale : 0.0; }
  TFloatRect ToBuffer(const TFloatRect& r) const {
    return {ToBufferX(r.Left), ToBufferY(r.Top), ToBufferX(r.Right), ToBufferY(r.Bottom)};
  }
  TFloatRect ToBitmap(const TFloatRect& r) const {
    return {ToBitmapX(r.Left), ToBitmapY(r.Top), ToBitmapX(r.Right), ToBitmapY(r.Bottom)};
  }
};

// A mouse event as the layers see it.
enum TLayerMouseButton { lmbNone = 0, lmbLeft = 1, lmbRight = 2, lmbMiddle = 4 };
struct TLayerMouseEvent {
  int X = 0, Y = 0;        // buffer (control) pixels
  int Button = lmbNone;    // the button that changed (press, release)
  int Buttons = lmbNone;   // the buttons held
  bool Shift = false, Ctrl = false, Alt = false;
  bool DoubleClick = false;
};

// The base of every layer.
class TCustomLayer {
 public:
  explicit TCustomLayer(TLayerCollection& owner);
  virtual ~TCustomLayer();
  TCustomLayer(const TCustomLayer&) = delete;
  TCustomLayer& operator=(const TCustomLayer&) = delete;

  TLayerCollection& Owner() const { return *owner_; }
  int Index() const;
  // Moves the layer to that position (clamped) in its collection.
  void SetIndex(int index);
  void BringToFront();
  void SendToBack();
  // Moves the layer to just above `below` (no change when `below` is the
  // layer itself or not in the same collection).
  void MoveAbove(const TCustomLayer* below);

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  // Whether the layer takes part in hit tests and gets mouse events.
  bool MouseEvents() const { return mouseEvents_; }
  void SetMouseEvents(bool v) { mouseEvents_ = v; }
  int Tag = 0;     // 1 text layer, 2 clipart layer (by convention of the main window)
  int Cursor = 0;  // the cursor over the layer (a Qt::CursorShape value; 0 the arrow)

  // Whether the buffer point (x, y) hits the layer.  Invisible layers are
  // never asked.
  virtual bool HitTest(double x, double y) const;
  // Paints into the buffer through Owner().Viewport().
  virtual void Paint(TBitmap32& buffer) = 0;
  virtual void MouseDown(const TLayerMouseEvent&) {}
  virtual void MouseMove(const TLayerMouseEvent&) {}
  virtual void MouseUp(const TLayerMouseEvent&) {}

  // Asks the collection's view to repaint.
  void Changed();

 private:
  friend class TLayerCollection;
  TLayerCollection* owner_;
  bool visible_ = true;
  bool mouseEvents_ = true;
};

// A layer with a location.
class TPositionedLayer : public TCustomLayer {
 public:
  explicit TPositionedLayer(TLayerCollection& owner) : TCustomLayer(owner) {}

  const TFloatRect& Location() const { return location_; }
  void SetLocation(const TFloatRect& r);
  bool Scaled() const { return scaled_; }
  void SetScaled(bool s);
  // The location in buffer pixels.
  TFloatRect GetAdjustedLocation() const;
  // Inside the adjusted location (left and top edges included).
  bool HitTest(double x, double y) const override;
  void Paint(TBitmap32&) override {}

 private:
  TFloatRect location_{};
  bool scaled_ = true;
};

// A positioned layer showing its own bitmap stretched over its location,
// drawn with the bitmap's draw properties (blend mode by default).
class TBitmapLayer : public TPositionedLayer {
 public:
  explicit TBitmapLayer(TLayerCollection& owner);

  TBitmap32 Bitmap;
  // Hit test by the bitmap's pixel alpha (a transparent pixel lets the click
  // through); off, the whole location hits.
  bool AlphaHit = false;
  // Paint only inside the shown bitmap's area.
  bool Cropped = false;

  // The location rounded to whole buffer pixels (halves to even).
  TRect BufferRect() const;
  bool HitTest(double x, double y) const override;
  void Paint(TBitmap32& buffer) override;
};

// A rectangle's outline drawn with a stipple pattern, as the selection
// frames are: the pixels of the outline of r (right and bottom exclusive, so
// the outline runs along columns Left and Right - 1 and rows Top and
// Bottom - 1) are visited once each, clockwise from the top-left corner:
// the top row left to right, the right column downwards, the bottom row
// right to left, the left column upwards.  Each visited pixel takes
// pattern[floor(counter) mod n] and counter then advances by step; only
// pixels inside the buffer's clip rectangle are written, but every pixel
// advances the counter.  An empty pattern or rectangle draws nothing.
void DrawStippledFrame(TBitmap32& buffer, const TRect& r, const std::vector<TColor32>& pattern, double& counter,
                       double step = 1.0);

class TLayerCollection {
 public:
  TLayerCollection() = default;
  ~TLayerCollection();
  TLayerCollection(const TLayerCollection&) = delete;
  TLayerCollection& operator=(const TLayerCollection&) = delete;

  int Count() const { return int(layers_.size()); }
  TCustomLayer* Items(int index) const { return layers_.at(size_t(index)); }
  int IndexOf(const TCustomLayer* layer) const;
  template <class T, class... Args>
  T* Add(Args&&... args) {
    return new T(*this, std::forward<Args>(args)...);
  }
  // Frees the layer at index (or the given layer).
  void Delete(int index);
  void Remove(TCustomLayer* layer);
  void Clear();
  void Move(TCustomLayer* layer, int newIndex);
  void MoveAbove(TCustomLayer* layer, const TCustomLayer* below);

  // Called with each layer as it leaves the collection (deleted or the
  // collection cleared), before it is gone, so whatever points at it (a
  // selection band's child, the main window's selection) lets go.  Returns
  // an id for RemoveLayerRemovedListener.
  int AddLayerRemovedListener(std::function<void(TCustomLayer*)> f);
  void RemoveLayerRemovedListener(int id);

  // Bitmap coordinates to buffer pixels, set by the view.
  const TLayerViewport& Viewport() const { return viewport_; }
  void SetViewport(const TLayerViewport& v) { viewport_ = v; }
  // The shown bitmap's area in buffer pixels (for cropped layers); empty
  // means no limit.
  TRect BitmapArea() const { return bitmapArea_; }
  void SetBitmapArea(const TRect& r) { bitmapArea_ = r; }

  // Every visible layer, bottom to top.
  void PaintTo(TBitmap32& buffer);
  // The top-most visible layer with mouse events that is hit, nullptr for none.
  TCustomLayer* LayerAt(double x, double y) const;

  // Mouse routing: a press goes to the layer hit and captures the mouse for
  // it until the release; moves go to the capturing layer, else to the layer
  // under the mouse.  Each returns the layer that got the event.
  TCustomLayer* MouseDown(const TLayerMouseEvent& e);
  TCustomLayer* MouseMove(const TLayerMouseEvent& e);
  TCustomLayer* MouseUp(const TLayerMouseEvent& e);
  TCustomLayer* MouseListener() const { return capture_; }
  void ReleaseMouse() { capture_ = nullptr; }
  // Hands the mouse to a layer of the collection until the next release
  // (a press that created the layer goes on as its drag).
  void SetMouseListener(TCustomLayer* layer) {
    if (!layer || IndexOf(layer) >= 0) capture_ = layer;
  }

  // Repaint requests of the layers (the view connects itself); while
  // updates are locked they are collected into one at EndUpdate.
  std::function<void()> OnChange;
  void BeginUpdate() { ++updateDepth_; }
  void EndUpdate();
  void NotifyChanged();

 private:
  friend class TCustomLayer;
  void Detach(TCustomLayer* layer);

  std::vector<TCustomLayer*> layers_;
  std::vector<std::pair<int, std::function<void(TCustomLayer*)>>> removedListeners_;
  int nextListenerId_ = 1;
  TLayerViewport viewport_;
  TRect bitmapArea_{};
  TCustomLayer* capture_ = nullptr;
  int updateDepth_ = 0;
  bool pendingChange_ = false;
  bool clearing_ = false;
};

}  // namespace vx
