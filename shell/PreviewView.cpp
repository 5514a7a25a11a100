/*
 * Shows a bitmap with layers painted over it, and converts between bitmaps and QImage. BitmapRect
 * decides where the bitmap lies, and the layers' mapping is derived from it, so painting and hit
 * tests share one geometry. Setters store a value and schedule a repaint; paintEvent then composes
 * ground, bitmap and layers into buffer_. Mouse events go to the layers first and then out as
 * signals, with the layer that took them. While updateDepth_ is above 0 the setters schedule no
 * repaint; the outermost EndUpdate does.
 */
#include "shell/PreviewView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/Rounding.h"

namespace vx {

QImage QImageView(const TBitmap32& bmp) {
  if (bmp.Empty()) return QImage();
  return QImage(reinterpret_cast<const uchar*>(bmp.Bits()), bmp.Width(), bmp.Height(), qsizetype(bmp.Width()) * 4,
                QImage::Format_ARGB32);
}

TBitmap32 QImageToBitmap32(const QImage& image) {
  TBitmap32 out;
  if (image.isNull()) return out;
  // The conversion also turns premultiplied colours into straight alpha. Rows are copied one by
  // one because a QImage's stride may be longer than width * 4.
  const QImage src = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
  out.SetSize(src.width(), src.height());
  const size_t rowBytes = size_t(src.width()) * 4;
  for (int y = 0; y < src.height(); ++y) std::memcpy(out.ScanLine(y), src.constScanLine(y), rowBytes);
  return out;
}

TImage32View::TImage32View(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves must arrive with no button held, or the cursor could not follow the layer under the
  // mouse.
  setMouseTracking(true);
  layers_.OnChange = [this] {
    if (updateDepth_ == 0) update();
  };
}

TImage32View::~TImage32View() {
  // Deleting layers reports changes, so the callback goes first; otherwise it would call update()
  // on a widget being destroyed.
  layers_.OnChange = nullptr;
  layers_.Clear();
}

void TImage32View::SetBitmap(const TBitmap32& bmp) {
  bitmap_ = bmp;
  Changed();
}

void TImage32View::SetBitmap(TBitmap32&& bmp) {
  bitmap_ = std::move(bmp);
  Changed();
}

void TImage32View::Changed() {
  UpdateViewport();
  if (updateDepth_ == 0) update();
}

void TImage32View::SetScaleMode(TScaleMode m) {
  scaleMode_ = m;
  Changed();
}

void TImage32View::SetScale(double s) {
  scale_ = std::max(0.01, s);
  Changed();
}

void TImage32View::SetBackground(const QColor& c) {
  background_ = c;
  if (updateDepth_ == 0) update();
}

void TImage32View::BeginUpdate() { ++updateDepth_; }

void TImage32View::EndUpdate() {
  // An EndUpdate without its BeginUpdate does nothing, and of nested pairs only the outermost
  // repaints.
  if (updateDepth_ > 0 && --updateDepth_ == 0) {
    UpdateViewport();
    update();
  }
}

// The offsets turn negative when the bitmap is larger than the control, which cuts both sides
// equally. Example: 1000 x 500 in a 400 x 400 control under smOptimal gives s = min(1, min(0.4,
// 0.8)) = 0.4, so 400 x 200 at (0, 100).
QRect TImage32View::BitmapRect() const {
  if (bitmap_.Empty()) return QRect();
  const int bw = bitmap_.Width(), bh = bitmap_.Height();
  const int w = width(), h = height();
  double s = 1.0;
  switch (scaleMode_) {
    case TScaleMode::smNormal: break;
    case TScaleMode::smOptimal: s = std::min(1.0, std::min(double(w) / bw, double(h) / bh)); break;
    case TScaleMode::smStretch: s = std::min(double(w) / bw, double(h) / bh); break;
    case TScaleMode::smScale: s = scale_; break;
  }
  // A control of zero width or height gives a factor of 0 in the fitting modes; 1:1 stands in for
  // it.
  if (!(s > 0.0)) s = 1.0;
  const int sw = std::max(1, RoundHalfEven(bw * s)), sh = std::max(1, RoundHalfEven(bh * s));
  return QRect((w - sw) / 2, (h - sh) / 2, sw, sh);
}

TLayerViewport TImage32View::Viewport() const {
  TLayerViewport v;
  const QRect r = BitmapRect();
  if (r.isNull() || bitmap_.Empty()) {
    v.OffsetX = width() / 2;
    v.OffsetY = height() / 2;
    return v;
  }
  v.OffsetX = r.left();
  v.OffsetY = r.top();
  // Taken from the rounded width, not from the factor, so layers follow the pixels really drawn:
  // 333 px at 0.5 is drawn 166 wide, giving 166 / 333.
  v.Scale = double(r.width()) / bitmap_.Width();
  return v;
}

void TImage32View::UpdateViewport() {
  layers_.SetViewport(Viewport());
  const QRect r = BitmapRect();
  // Right and bottom are exclusive here, while QRect::right() is left + width - 1; hence the sums.
  layers_.SetBitmapArea(r.isNull() ? TRect{} : TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
}

QPointF TImage32View::ControlToBitmap(const QPointF& p) const {
  const TLayerViewport v = Viewport();
  return QPointF(v.ToBitmapX(p.x()), v.ToBitmapY(p.y()));
}

QPointF TImage32View::BitmapToControl(const QPointF& p) const {
  const TLayerViewport v = Viewport();
  return QPointF(v.ToBufferX(p.x()), v.ToBufferY(p.y()));
}

const TBitmap32& TImage32View::ComposeBuffer() {
  const int w = std::max(0, width()), h = std::max(0, height());
  if (buffer_.Width() != w || buffer_.Height() != h) buffer_.SetSize(w, h);
  if (buffer_.Empty()) return buffer_;
  buffer_.Clear(Color32(uint8_t(background_.red()), uint8_t(background_.green()), uint8_t(background_.blue())));
  UpdateViewport();
  const QRect r = BitmapRect();
  if (!r.isNull()) {
    if (r.width() == bitmap_.Width() && r.height() == bitmap_.Height())
      buffer_.Draw(r.left(), r.top(), bitmap_);
    else
      buffer_.Draw(TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, bitmap_.BoundsRect(), bitmap_);
  }
  layers_.PaintTo(buffer_);
  buffer_.ResetClipRect();
  return buffer_;
}

void TImage32View::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // If the lock began before anything was composed, the buffer is empty and painting goes on to
  // compose it once.
  if (updateDepth_ > 0 && !buffer_.Empty()) {
    // Locked: show the last composed picture.
    p.drawImage(0, 0, QImageView(buffer_));
    return;
  }
  ComposeBuffer();
  if (buffer_.Empty()) return;
  // The buffer is opaque (the ground is drawn first), so the alpha byte can
  // be ignored: no conversion on the way to the screen.
  const QImage img(reinterpret_cast<const uchar*>(buffer_.Bits()), buffer_.Width(), buffer_.Height(),
                   qsizetype(buffer_.Width()) * 4, QImage::Format_RGB32);
  p.drawImage(0, 0, img);
}

void TImage32View::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The mapping is renewed before the signal, so slots of resized() already see the new geometry.
  UpdateViewport();
  emit resized();
}

TLayerMouseEvent TImage32View::ToLayerEvent(QMouseEvent* e, bool doubleClick) const {
  TLayerMouseEvent le;
  const QPoint p = e->position().toPoint();
  le.X = p.x();
  le.Y = p.y();
  auto bits = [](Qt::MouseButtons b) {
    int r = lmbNone;
    if (b & Qt::LeftButton) r |= lmbLeft;
    if (b & Qt::RightButton) r |= lmbRight;
    if (b & Qt::MiddleButton) r |= lmbMiddle;
    return r;
  };
  le.Button = bits(e->button());
  // On a release Qt leaves the released button out of buttons(); TLayerCollection::MouseUp relies
  // on this to see when the last one is up.
  le.Buttons = bits(e->buttons());
  le.Shift = e->modifiers() & Qt::ShiftModifier;
  le.Ctrl = e->modifiers() & Qt::ControlModifier;
  le.Alt = e->modifiers() & Qt::AltModifier;
  le.DoubleClick = doubleClick;
  return le;
}

void TImage32View::UpdateCursor(TCustomLayer* layer) {
  const int shape = layer ? layer->Cursor : 0;
  // Qt::ArrowCursor is 0, so a layer with that shape gets the inherited cursor, as does no layer
  // at all.
  if (shape <= 0)
    unsetCursor();
  else
    setCursor(QCursor(Qt::CursorShape(shape)));
}

void TImage32View::mousePressEvent(QMouseEvent* e) {
  TCustomLayer* l = layers_.MouseDown(ToLayerEvent(e, false));
  emit mousePressed(e, l);
}

void TImage32View::mouseMoveEvent(QMouseEvent* e) {
  TCustomLayer* l = layers_.MouseMove(ToLayerEvent(e, false));
  if (!layers_.MouseListener()) UpdateCursor(l);
  emit mouseMoved(e, l);
}

void TImage32View::mouseReleaseEvent(QMouseEvent* e) {
  TCustomLayer* l = layers_.MouseUp(ToLayerEvent(e, false));
  emit mouseReleased(e, l);
}

void TImage32View::mouseDoubleClickEvent(QMouseEvent* e) {
  // The second press of a double click arrives only here, so it is passed on as a press and
  // captures the mouse like one.
  TCustomLayer* l = layers_.MouseDown(ToLayerEvent(e, true));
  emit mouseDoubleClicked(e, l);
}

}  // namespace vx
