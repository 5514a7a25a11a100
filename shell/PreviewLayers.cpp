/*
 * Implements the preview's selectable layers and the band that drags them. The bitmap, text and
 * clipart layers each rebuild their own bitmap from an angle, a text or a picture file, then mark
 * themselves changed. The band holds a pointer to one child layer of the same collection and
 * copies its location and scaling when attached. A press records the starting location and
 * pointer, each move computes a new location from that start and gives it to band and child, and
 * the release reports the total change. The geometry comes from the functions of
 * PreviewLayersRules.
 */
#include "shell/PreviewLayers.h"

#include <Qt>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "effects/AppUtils.h"
#include "platform/ImageHelpers.h"
#include "platform/PixelFilters.h"
#include "platform/Rounding.h"
#include "shell/ClipartRules.h"

namespace vx {

namespace {

// Draws `picture` centred on the buffer point (x, y).
void DrawCentred(TBitmap32& buffer, const TBitmap32& picture, double x, double y) {
  if (picture.Empty()) return;
  buffer.Draw(int(std::lround(x - picture.Width() / 2.0)), int(std::lround(y - picture.Height() / 2.0)), picture);
}

TRect RoundRect(const TFloatRect& r) {
  return TRect{RoundHalfEven(r.Left), RoundHalfEven(r.Top), RoundHalfEven(r.Right), RoundHalfEven(r.Bottom)};
}

}  // namespace

// --- TQsBitmapLayer ---------------------------------------------------------------------------------

TQsBitmapLayer::TQsBitmapLayer(TLayerCollection& owner) : TBitmapLayer(owner) {
  AlphaHit = true;
  // Without its marker picture the layer draws no marker.
  const std::string path = ProgramPath(kLayerMarkerFile);
  if (!path.empty() && !LoadPictureToBitmap32(&marker_, path, 0, 0)) marker_.Delete();
  marker_.DrawMode = TDrawMode::dmBlend;
}

void TQsBitmapLayer::SetSelected(bool v) {
  // Setting the same state again returns before Changed, so it asks for no repaint.
  if (v == selected_) return;
  selected_ = v;
  Cursor = v ? int(Qt::SizeAllCursor) : 0;
  Changed();
}

void TQsBitmapLayer::Paint(TBitmap32& buffer) {
  TBitmapLayer::Paint(buffer);
  if (!selected_ || buffer.Empty()) return;
  const TRect r = BufferRect();
  static const std::vector<TColor32> kPattern{0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000};
  // The stipple counter starts from zero at each paint, so the dashes do not creep along the frame
  // between repaints.
  double counter = 0;
  DrawStippledFrame(buffer, r, kPattern, counter, 1.0);
  for (const TPoint& p : LayerMarkerCorners(r)) DrawCentred(buffer, marker_, p.X, p.Y);
}

// Turns the current bitmap and replaces it with the result, keeping no unturned copy: a second
// call with the same angle turns the picture further.
void TQsBitmapLayer::RepaintBitmap() {
  if (Bitmap.Empty()) return;
  const double w = Bitmap.Width(), h = Bitmap.Height();
  TAffineTransformation t;
  t.Rotate(w / 2, h / 2, angle_);
  const TFloatRect b = t.GetTransformedBounds(TFloatRect{0, 0, w, h});
  // The turned bounds may start away from zero, so they are shifted to the origin of the new
  // bitmap. A 100 x 50 picture turned by 90 degrees about (50, 25) covers 25..75 by -25..75; the
  // shift of (-25, 25) brings it to 0..50 by 0..100.
  t.Translate(-b.Left, -b.Top);
  TBitmap32 turned;
  turned.SetSize(std::max(1, RoundHalfEven(b.Width())), std::max(1, RoundHalfEven(b.Height())));
  // The draw properties are taken while Bitmap still holds them, before it is moved into src.
  turned.AssignDrawProperties(Bitmap);
  turned.DrawMode = TDrawMode::dmBlend;
  TBitmap32 src = std::move(Bitmap);
  src.Resampler = TResamplerKind::rkDraft;
  src.OuterColor = 0;
  src.DrawMode = TDrawMode::dmBlend;
  // Full alpha for the copy: the layer's master alpha stays a property of the new bitmap and would
  // otherwise also be worked into its pixels.
  src.MasterAlpha = 255;
  Transform(turned, src, t);
  Bitmap = std::move(turned);
  // Needs the new bitmap in place, since its size gives the new location.
  SetLocation(TurnedLayerLocation(Location(), Bitmap.Width(), Bitmap.Height(), Sx, Sy));
  Changed();
}

void TQsBitmapLayer::CopyFrom(const TQsBitmapLayer&, bool) {}

// --- TTextLayer ---------------------------------------------------------------------------------------

TTextLayer::TTextLayer(TLayerCollection& owner) : TQsBitmapLayer(owner) {
  // Undoes the pixel alpha test set by the base constructor, so a click in the gaps between
  // letters still hits the text.
  AlphaHit = false;
  SetScaled(true);
  Cropped = true;
  Bitmap.Resampler = TResamplerKind::rkLinear;
  Bitmap.DrawMode = TDrawMode::dmBlend;
  Text.SetFontName("Arial");
  Text.SetFontHeight(72);
  Text.SetContureEnable(false);
  Text.SetContureLength(3);
  Text.SetCoreHAlign(TGR32_TextHAlign::tahLeft);
  Text.SetFillMode(TGR32_TextFillMode::tfmSolid);
  Text.SetFillSolid(0xFFFFFFFF);
}

bool TTextLayer::HitTest(double x, double y) const { return Visible() && TQsBitmapLayer::HitTest(x, y); }

void TTextLayer::CopyFrom(const TQsBitmapLayer& layer, bool noRepaint) {
  const auto* other = dynamic_cast<const TTextLayer*>(&layer);
  // The cast gives null for any layer that is not a text layer, and then nothing is copied.
  if (!other || other == this) return;
  OriginalText = other->OriginalText;
  Text.Assign(other->Text);
  Bitmap.MasterAlpha = other->Bitmap.MasterAlpha;
  if (!noRepaint) RepaintText();
}

void TTextLayer::AdaptiveText(const TFloatRect& location) {
  // The factor is the new height over the height of the bitmap last rendered: a 40 pixel bitmap
  // stretched to 60 gives 1.5. RepaintText replaces that bitmap, so calling it first would lose
  // the reference height.
  if (Bitmap.Height() <= 0) return;
  Text.AdaptiveFontHeight((location.Bottom - location.Top) / Bitmap.Height());
}

void TTextLayer::RepaintText() {
  Text.SetText(OriginalText);
  Text.LineSpacing = 0.3;
  double W = 0, H = 0, W2 = 0, H2 = 0;
  Text.CallSize(W, H, true);
  Text.FullSize(W2, H2, true);
  // Two sizes are needed: the first pair (W, H) gives the box the text is drawn in, the second
  // (W2, H2) the extent the bitmap has to hold.
  const TTextLayerGeometry g = TextLayerGeometry(W, H, W2, H2, Text.CoreAngle());
  // A text past the bitmap bounds (or of no size) leaves one transparent
  // pixel, so the layer keeps a location to select and delete.
  if (!SizeTextBitmap(Bitmap, std::max(1.0, g.BitmapW), std::max(1.0, g.BitmapH))) Bitmap.SetSize(1, 1);
  Bitmap.Clear(0);
  Text.Draw(Bitmap, g.DrawRect);
  const TFloatRect& l = Location();
  SetLocation(TFloatRect{l.Left, l.Top, l.Left + Bitmap.Width(), l.Top + Bitmap.Height()});
  Changed();
}

// --- TPicturesLayer -------------------------------------------------------------------------------------

TStatus LoadClipartPicture(TPicturesLayer& layer) {
  if (!layer.Image.empty()) {
    TBitmap32 loaded;
    TStatus read = LoadPictureToBitmap32(&loaded, layer.Image, 0, 0);
    // The first read of a metafile supplies its proportions; the second draws it at the target
    // size, instead of stretching the pixels of the first.
    if (read && IsClipartMetafile(layer.Image)) {
      const TPoint size = ClipartMetafileSize(layer.Location().Width(), loaded.Width(), loaded.Height());
      TBitmap32 drawn;
      read = LoadPictureToBitmap32(&drawn, layer.Image, size.X, size.Y);
      loaded = std::move(drawn);
    }
    // Both reads are checked here, before the layer's bitmap is touched, so a failure in either
    // leaves the old picture.
    if (!read) return read;
    loaded.AssignDrawProperties(layer.Bitmap);
    loaded.DrawMode = TDrawMode::dmBlend;
    layer.Bitmap = std::move(loaded);
  }
  if (layer.IsGrayscale) Grayscale32(layer.Bitmap);
  layer.Bitmap.Resampler = TResamplerKind::rkLinear;
  layer.Changed();
  return {};
}

TStatus TPicturesLayer::RebuildBitmap() { return LoadClipartPicture(*this); }

// --- TRubberbandLayer -------------------------------------------------------------------------------------

TRubberbandLayer::TRubberbandLayer(TLayerCollection& owner) : TPositionedLayer(owner) {
  // The band does not own its child, so it listens for removals. The drag ends together with the
  // pointer, otherwise the next mouse move would go on resizing a band without a child.
  listener_ = owner.AddLayerRemovedListener([this](TCustomLayer* gone) {
    if (gone == child_) {
      child_ = nullptr;
      dragging_ = false;
      dragState_ = dsNone;
    }
  });
}

TRubberbandLayer::~TRubberbandLayer() {
  child_ = nullptr;
  // The listener captures this, so it must be gone before the band's memory is.
  Owner().RemoveLayerRemovedListener(listener_);
}

// Attaches the band to a layer, or releases it when given null. Both checks throw before any field
// changes, so a refused layer leaves the old child attached. Passing the current child again
// returns at once and does not reread its location.
void TRubberbandLayer::SetChildLayer(TPositionedLayer* layer) {
  if (layer == child_) return;
  if (layer && (&layer->Owner() != &Owner() || Owner().IndexOf(layer) < 0))
    throw std::invalid_argument("the band's child must be a layer of the band's collection");
  if (layer == this) throw std::invalid_argument("a band cannot be its own child");
  child_ = layer;
  dragging_ = false;
  dragState_ = dsNone;
  if (child_) {
    SetScaled(child_->Scaled());
    SetLocation(child_->Location());
  }
  Changed();
}

TRect TRubberbandLayer::BandBufferRect() const { return RoundRect(GetAdjustedLocation()); }

TRBDragState TRubberbandLayer::DragStateAt(double x, double y) const {
  return RubberbandDragState(GetAdjustedLocation(), x, y, HandleSize, Handles);
}

bool TRubberbandLayer::HitTest(double x, double y) const { return DragStateAt(x, y) != dsNone; }

void TRubberbandLayer::Paint(TBitmap32& buffer) {
  if (buffer.Empty()) return;
  const TRect r = BandBufferRect();
  if (Handles & rhFrame) {
    // A local copy, because the drawing advances the counter and the next paint must start from
    // the same phase.
    double counter = FrameStippleCounter;
    DrawStippledFrame(buffer, r, FrameStipple, counter, FrameStippleStep);
  }
  const int s = std::max(1, int(std::lround(HandleSize)));
  TRBHandles shown = Handles;
  // RubberbandMarkerPoints looks at the four exclusion flags and not at rhCorners, so switched-off
  // corners have to be passed as four exclusions.
  if (!(Handles & rhCorners)) shown |= rhNotTLCorner | rhNotTRCorner | rhNotBLCorner | rhNotBRCorner;
  for (const TFloatPoint& p : RubberbandMarkerPoints(r, shown)) {
    const int x = int(std::lround(p.X)), y = int(std::lround(p.Y));
    // With HandleSize 3 the outer square is 7 pixels wide and the inner one 5, which leaves a
    // border of one pixel.
    buffer.FillRect(TRect{x - s, y - s, x + s + 1, y + s + 1}, HandleFrame);
    buffer.FillRect(TRect{x - s + 1, y - s + 1, x + s, y + s}, HandleFill);
  }
}

void TRubberbandLayer::MouseDown(const TLayerMouseEvent& e) {
  if (e.Button != lmbLeft) return;
  dragState_ = DragStateAt(e.X, e.Y);
  if (dragState_ == dsNone) return;
  dragging_ = true;
  startLocation_ = Location();
  const TLayerViewport& v = Owner().Viewport();
  // The pointer arrives in buffer coordinates, while a scaled band's location is in bitmap
  // coordinates; converting here and in MouseMove keeps the distance right at any zoom.
  startX_ = Scaled() ? v.ToBitmapX(e.X) : e.X;
  startY_ = Scaled() ? v.ToBitmapY(e.Y) : e.Y;
}

void TRubberbandLayer::MouseMove(const TLayerMouseEvent& e) {
  if (!dragging_) {
    Cursor = RubberbandCursor(DragStateAt(e.X, e.Y));
    return;
  }
  const TLayerViewport& v = Owner().Viewport();
  const double x = Scaled() ? v.ToBitmapX(e.X) : e.X, y = Scaled() ? v.ToBitmapY(e.Y) : e.Y;
  // RubberbandResize takes one limit for both axes, so the larger minimum applies to width and
  // height alike.
  const double minSize = std::max(MinWidth, MinHeight);
  // Each step starts from the location at the press, not from the last step, so rounding, the
  // minimum size and changes made by OnResizing do not add up during a drag.
  TFloatRect next = RubberbandResize(startLocation_, dragState_, x - startX_, y - startY_, e.Ctrl,
                                     e.Shift || KeepAspect, minSize);
  const TFloatRect old = Location();
  if (next == old) return;
  ctrlHeld_ = e.Ctrl;
  // The handler runs before either location is set, so its changes to next reach the band and the
  // child alike.
  if (OnResizing) OnResizing(*this, old, next);
  SetLocation(next);
  if (child_) child_->SetLocation(next);
}

void TRubberbandLayer::MouseUp(const TLayerMouseEvent& e) {
  if (!dragging_ || e.Button != lmbLeft) return;
  dragging_ = false;
  const TRBDragState state = dragState_;
  // The drag state is cleared before OnResized runs, so the handler already sees the band as idle.
  // A drag that ends where it began reports nothing.
  dragState_ = dsNone;
  if (state != dsNone && Location() != startLocation_ && OnResized) OnResized(*this, startLocation_, Location());
}

// --- TRubberbandLayerEx -------------------------------------------------------------------------------------

void TRubberbandLayerEx::SetMarkerBitmap(const TBitmap32& bmp) {
  markerBitmap_ = bmp;
  markerBitmap_.DrawMode = TDrawMode::dmBlend;
  Changed();
}

bool TRubberbandLayerEx::HitTest(double x, double y) const {
  const bool base = TRubberbandLayer::HitTest(x, y);
  TPositionedLayer* child = ChildLayer();
  // Handles and points outside the band keep the base result; the tests below concern the move
  // zone alone.
  if (!child || DragStateAt(x, y) != dsMove) return base;
  if (!base || !child->HitTest(x, y)) return false;
  const TLayerCollection& c = Owner();
  const int band = c.IndexOf(this), low = c.IndexOf(child);
  // Checks the layers strictly between the two: with the child at index 2 and the band at 5, these
  // are 4 and 3. Layers that are hidden or take no mouse events do not block the click.
  for (int i = band - 1; i > low; --i) {
    const TCustomLayer* l = c.Items(i);
    if (l->Visible() && l->MouseEvents() && l->HitTest(x, y)) return false;
  }
  return true;
}

void TRubberbandLayerEx::MouseDown(const TLayerMouseEvent& e) {
  if (e.DoubleClick) return;
  TRubberbandLayer::MouseDown(e);
}

void TRubberbandLayerEx::Paint(TBitmap32& buffer) {
  if (markerBitmap_.Empty()) {
    TRubberbandLayer::Paint(buffer);
    return;
  }
  if (buffer.Empty()) return;
  const TRect r = BandBufferRect();
  if (Handles & rhFrame) {
    double counter = FrameStippleCounter;
    DrawStippledFrame(buffer, r, FrameStipple, counter, FrameStippleStep);
  }
  for (const TFloatPoint& p : RubberbandMarkerPoints(r, Handles)) DrawCentred(buffer, markerBitmap_, p.X, p.Y);
}

}  // namespace vx
