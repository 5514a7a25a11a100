/*
 * Keeps a stack of layers, paints it from bottom to top and sends mouse events to the topmost
 * layer hit. The order of layers_ is the stacking order, with index 0 at the bottom. A layer
 * enters the collection in its constructor and leaves it through Detach in its destructor, so
 * deleting a layer is enough to remove it. A press stores the layer in capture_, which then gets
 * the mouse events until the last button is up. Changes meet in NotifyChanged, which calls
 * OnChange at once or, inside an update, leaves one call for EndUpdate.
 */
#include "shell/PreviewViewLayers.h"

#include <algorithm>
#include <cmath>

#include "platform/Rounding.h"

namespace vx {

// --- TCustomLayer --------------------------------------------------------------------------------

TCustomLayer::TCustomLayer(TLayerCollection& owner) : owner_(&owner) {
  // A new layer starts on top. The derived part is not built yet when the change is reported, so
  // OnChange must not call into the layer; the view merely schedules a repaint.
  owner.layers_.push_back(this);
  owner.NotifyChanged();
}

TCustomLayer::~TCustomLayer() {
  // The derived part is already destroyed here, so removal listeners may use the pointer to
  // identify the layer but not as its derived type.
  if (owner_) owner_->Detach(this);
}

int TCustomLayer::Index() const { return owner_->IndexOf(this); }
void TCustomLayer::SetIndex(int index) { owner_->Move(this, index); }
void TCustomLayer::BringToFront() { owner_->Move(this, owner_->Count() - 1); }
void TCustomLayer::SendToBack() { owner_->Move(this, 0); }
void TCustomLayer::MoveAbove(const TCustomLayer* below) { owner_->MoveAbove(this, below); }

void TCustomLayer::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  // A hidden layer must not go on receiving a drag, so it gives up the capture.
  if (!v && owner_->capture_ == this) owner_->capture_ = nullptr;
  Changed();
}

// The base has no area and is never hit; a derived class must override this to receive the mouse.
bool TCustomLayer::HitTest(double, double) const { return false; }

void TCustomLayer::Changed() {
  if (owner_) owner_->NotifyChanged();
}

// --- TPositionedLayer ------------------------------------------------------------------------------

void TPositionedLayer::SetLocation(const TFloatRect& r) {
  if (r == location_) return;
  location_ = r;
  Changed();
}

void TPositionedLayer::SetScaled(bool s) {
  if (s == scaled_) return;
  scaled_ = s;
  Changed();
}

TFloatRect TPositionedLayer::GetAdjustedLocation() const {
  // A scaled layer's location is in bitmap coordinates and moves with the viewport; an unscaled
  // one is already in buffer pixels.
  return scaled_ ? Owner().Viewport().ToBuffer(location_) : location_;
}

bool TPositionedLayer::HitTest(double x, double y) const {
  // Sorting the edges lets a flipped rectangle be hit too. Right and bottom are exclusive, so of
  // two layers sharing an edge only one is hit there.
  const TFloatRect r = GetAdjustedLocation();
  const double l = std::min(r.Left, r.Right), rr = std::max(r.Left, r.Right);
  const double t = std::min(r.Top, r.Bottom), b = std::max(r.Top, r.Bottom);
  return x >= l && x < rr && y >= t && y < b;
}

// --- TBitmapLayer -----------------------------------------------------------------------------------

TBitmapLayer::TBitmapLayer(TLayerCollection& owner) : TPositionedLayer(owner) {
  Bitmap.DrawMode = TDrawMode::dmBlend;
}

TRect TBitmapLayer::BufferRect() const {
  const TFloatRect r = GetAdjustedLocation();
  // Edges are rounded, not the size, so layers that share an edge meet without a gap. The width
  // may differ by a pixel: 0.6 to 10.4 becomes 1 to 10, 9 px.
  return TRect{RoundHalfEven(r.Left), RoundHalfEven(r.Top), RoundHalfEven(r.Right), RoundHalfEven(r.Bottom)};
}

bool TBitmapLayer::HitTest(double x, double y) const {
  if (!TPositionedLayer::HitTest(x, y)) return false;
  if (!AlphaHit) return true;
  if (Bitmap.Empty()) return false;
  const TFloatRect r = GetAdjustedLocation();
  if (r.Width() == 0.0 || r.Height() == 0.0) return false;
  // Maps the point back to a bitmap pixel. With a 100 px bitmap shown 200 wide from 50, x = 75
  // gives 25 * 100 / 200 = 12.5, so column 12.
  const int bx = int(std::floor((x - r.Left) * Bitmap.Width() / r.Width()));
  const int by = int(std::floor((y - r.Top) * Bitmap.Height() / r.Height()));
  if (bx < 0 || by < 0 || bx >= Bitmap.Width() || by >= Bitmap.Height()) return false;
  return AlphaComponent(Bitmap.Pixel(bx, by)) > 0;
}

void TBitmapLayer::Paint(TBitmap32& buffer) {
  if (Bitmap.Empty() || buffer.Empty()) return;
  const TRect dst = BufferRect();
  if (dst.IsEmpty()) return;
  const TRect saved = buffer.ClipRect();
  // Cropping narrows the clip already set and never widens it. With no bitmap area the layer is
  // painted uncropped.
  if (Cropped && !Owner().BitmapArea().IsEmpty()) buffer.SetClipRect(IntersectRect(saved, Owner().BitmapArea()));
  if (!buffer.ClipRect().IsEmpty()) {
    if (dst.Width() == Bitmap.Width() && dst.Height() == Bitmap.Height())
      buffer.Draw(dst.Left, dst.Top, Bitmap);
    else
      buffer.Draw(dst, Bitmap.BoundsRect(), Bitmap);
  }
  // The clip belongs to the whole buffer, so it is put back for the layers painted after this one.
  buffer.SetClipRect(saved);
}

// --- stippled frame --------------------------------------------------------------------------------

void DrawStippledFrame(TBitmap32& buffer, const TRect& r, const std::vector<TColor32>& pattern, double& counter,
                       double step) {
  // Walks the outline clockwise from the top left and visits each pixel once: a 3 x 3 frame takes
  // 3 + 2 + 2 + 1 = 8 steps. The counter is the caller's and keeps its end value, so a later frame
  // can carry on the pattern.
  if (pattern.empty() || r.IsEmpty()) return;
  const TRect clip = buffer.ClipRect();
  const double n = double(pattern.size());
  auto plot = [&](int x, int y) {
    // A step below 1 stretches the pattern: with 0.5 and two colours the indices run 0, 0, 1, 1.
    // fmod keeps the sign, so a negative counter is lifted back into range: -1 of 4 becomes 3.
    double k = std::fmod(std::floor(counter), n);
    if (k < 0) k += n;
    // A clipped pixel still advances the counter, so the pattern does not shift when the frame is
    // partly outside.
    if (x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom) buffer.Pixel(x, y) = pattern[size_t(k)];
    counter += step;
  };
  const int l = r.Left, t = r.Top, rr = r.Right - 1, b = r.Bottom - 1;
  // Walking a rectangle far outside the buffer would only advance the
  // counter; the walk is still bounded by the rectangle's own size.
  for (int x = l; x <= rr; ++x) plot(x, t);
  for (int y = t + 1; y <= b; ++y) plot(rr, y);
  // A frame one pixel high or wide has no separate opposite side; without these tests its pixels
  // would be drawn twice.
  if (b > t)
    for (int x = rr - 1; x >= l; --x) plot(x, b);
  if (rr > l)
    for (int y = b - 1; y > t; --y) plot(l, y);
}

// --- TLayerCollection -------------------------------------------------------------------------------

TLayerCollection::~TLayerCollection() { Clear(); }

int TLayerCollection::IndexOf(const TCustomLayer* layer) const {
  // Compares addresses only, so callers can ask about a pointer whose layer a handler may have
  // deleted.
  const auto it = std::find(layers_.begin(), layers_.end(), layer);
  return it == layers_.end() ? -1 : int(it - layers_.begin());
}

void TLayerCollection::Detach(TCustomLayer* layer) {
  // Listeners may remove themselves (a band freed by its own listener);
  // walk a copy.
  const auto listeners = removedListeners_;
  // Listeners run while the layer is still in the list, so its index can still be found.
  for (const auto& [id, f] : listeners)
    if (f) f(layer);
  const auto it = std::find(layers_.begin(), layers_.end(), layer);
  if (it != layers_.end()) layers_.erase(it);
  if (capture_ == layer) capture_ = nullptr;
  layer->owner_ = nullptr;
  if (!clearing_) NotifyChanged();
}

void TLayerCollection::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // The destructor takes the entry out of layers_ through Detach; erasing it here as well would
  // remove another layer.
  delete layers_[size_t(index)];
}

void TLayerCollection::Remove(TCustomLayer* layer) {
  if (IndexOf(layer) >= 0) delete layer;
}

void TLayerCollection::Clear() {
  if (layers_.empty()) return;
  // Each delete shortens layers_ through Detach, which ends the loop. The flag holds back the
  // report per layer, so OnChange hears of one change.
  clearing_ = true;
  while (!layers_.empty()) delete layers_.back();
  clearing_ = false;
  capture_ = nullptr;
  NotifyChanged();
}

void TLayerCollection::Move(TCustomLayer* layer, int newIndex) {
  const int old = IndexOf(layer);
  if (old < 0) return;
  // The index is the final place, counted after the layer is taken out: in A B C D, moving A to 2
  // gives B C A D.
  newIndex = std::clamp(newIndex, 0, Count() - 1);
  if (newIndex == old) return;
  layers_.erase(layers_.begin() + old);
  layers_.insert(layers_.begin() + newIndex, layer);
  NotifyChanged();
}

void TLayerCollection::MoveAbove(TCustomLayer* layer, const TCustomLayer* below) {
  const int old = IndexOf(layer);
  int target = IndexOf(below);
  if (old < 0 || target < 0 || layer == below) return;
  // Taking the layer out first shifts the layers above it down by one.
  if (old < target) --target;
  layers_.erase(layers_.begin() + old);
  layers_.insert(layers_.begin() + target + 1, layer);
  // A layer already directly above the other goes back to its old place, and nothing is reported.
  if (target + 1 != old) NotifyChanged();
}

int TLayerCollection::AddLayerRemovedListener(std::function<void(TCustomLayer*)> f) {
  const int id = nextListenerId_++;
  removedListeners_.emplace_back(id, std::move(f));
  return id;
}

void TLayerCollection::RemoveLayerRemovedListener(int id) {
  std::erase_if(removedListeners_, [id](const auto& p) { return p.first == id; });
}

void TLayerCollection::PaintTo(TBitmap32& buffer) {
  // A layer's Paint may not add or remove layers; iterate over a copy in
  // case one does anyway.
  const std::vector<TCustomLayer*> order = layers_;
  // The membership test comes first, so a layer deleted by an earlier Paint is not touched.
  for (TCustomLayer* l : order)
    if (IndexOf(l) >= 0 && l->Visible()) l->Paint(buffer);
}

TCustomLayer* TLayerCollection::LayerAt(double x, double y) const {
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    TCustomLayer* l = *it;
    // A layer with mouse events off lets the point through to the layers below it.
    if (l->Visible() && l->MouseEvents() && l->HitTest(x, y)) return l;
  }
  return nullptr;
}

TCustomLayer* TLayerCollection::MouseDown(const TLayerMouseEvent& e) {
  TCustomLayer* l = capture_ ? capture_ : LayerAt(e.X, e.Y);
  if (!l) return nullptr;
  // Set before the handler runs, so that a layer deleting or hiding itself there clears the
  // capture again.
  capture_ = l;
  l->MouseDown(e);
  // The handler may have deleted the layer.
  return IndexOf(l) >= 0 ? l : nullptr;
}

TCustomLayer* TLayerCollection::MouseMove(const TLayerMouseEvent& e) {
  TCustomLayer* l = capture_ ? capture_ : LayerAt(e.X, e.Y);
  if (!l) return nullptr;
  l->MouseMove(e);
  return IndexOf(l) >= 0 ? l : nullptr;
}

TCustomLayer* TLayerCollection::MouseUp(const TLayerMouseEvent& e) {
  TCustomLayer* l = capture_ ? capture_ : LayerAt(e.X, e.Y);
  // Buttons holds those still down: releasing the right one while the left is held keeps the
  // capture. The layer was chosen above, so it still gets this release.
  if (e.Buttons == lmbNone) capture_ = nullptr;
  if (!l) return nullptr;
  l->MouseUp(e);
  return IndexOf(l) >= 0 ? l : nullptr;
}

void TLayerCollection::EndUpdate() {
  if (updateDepth_ > 0 && --updateDepth_ == 0 && pendingChange_) {
    // Cleared before the call, so an update pair inside OnChange does not report the same change
    // again.
    pendingChange_ = false;
    if (OnChange) OnChange();
  }
}

void TLayerCollection::NotifyChanged() {
  if (updateDepth_ > 0) {
    pendingChange_ = true;
    return;
  }
  if (OnChange) OnChange();
}

}  // namespace vx
