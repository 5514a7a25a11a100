// TImage32View: the preview control.  Shows a TBitmap32 centred on the
// dark ground (at 1:1, or reduced to fit), with the layer collection of
// PreviewViewLayers.h painted over it.  Every paint composes the visible
// area into one TBitmap32 buffer (ground, bitmap, layers) and hands that
// buffer to the window system without a copy.
//
// The bitmap belongs to the view: edit it through Bitmap() and call
// Changed() (or assign a new one with SetBitmap).  BeginUpdate/EndUpdate
// lock painting during long work.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include "platform/Bitmap32.h"
#include "shell/PreviewViewLayers.h"

namespace vx {

enum class TScaleMode {
  smNormal,   // 1:1, centred
  smOptimal,  // reduced to fit when larger than the control, never enlarged
  smStretch,  // fitted to the control, aspect kept, also enlarged
  smScale,    // the factor of SetScale, centred
};

// A QImage over the bitmap's own pixels (no copy): valid while the bitmap
// is neither resized nor destroyed.  Format_ARGB32 (the pixel words match).
QImage QImageView(const TBitmap32& bmp);
// A deep copy of a QImage into a TBitmap32 (any format).
TBitmap32 QImageToBitmap32(const QImage& image);

class TImage32View : public QWidget {
  Q_OBJECT
 public:
  explicit TImage32View(QWidget* parent = nullptr);
  ~TImage32View() override;

  TBitmap32& Bitmap() { return bitmap_; }
  const TBitmap32& Bitmap() const { return bitmap_; }
  void SetBitmap(const TBitmap32& bmp);
  void SetBitmap(TBitmap32&& bmp);
  // The bitmap's pixels or size were changed in place.
  void Changed();

  TLayerCollection& Layers() { return layers_; }

  TScaleMode ScaleMode() const { return scaleMode_; }
  void SetScaleMode(TScaleMode m);
  double Scale() const { return scale_; }
  void SetScale(double s);  // for smScale; at least 0.01
  QColor Background() const { return background_; }
  void SetBackground(const QColor& c);

  // Painting locked while the count is above 0; EndUpdate repaints.
  void BeginUpdate();
  void EndUpdate();
  bool UpdateLocked() const { return updateDepth_ > 0; }

  // The current mapping and the bitmap's area in control pixels.
  TLayerViewport Viewport() const;
  QRect BitmapRect() const;
  QPointF ControlToBitmap(const QPointF& p) const;
  QPointF BitmapToControl(const QPointF& p) const;

  // Composes the buffer for the current size now (paint does it too) and
  // returns it: ground, bitmap, layers.
  const TBitmap32& ComposeBuffer();
  // The buffer as an image (a view over its pixels).
  QImage BufferImage() const { return QImageView(buffer_); }

  QSize sizeHint() const override { return QSize(640, 480); }

 signals:
  // Mouse events over the control after the layers have seen them; `layer`
  // is the layer that took the event (nullptr: none).
  void mousePressed(QMouseEvent* e, vx::TCustomLayer* layer);
  void mouseMoved(QMouseEvent* e, vx::TCustomLayer* layer);
  void mouseReleased(QMouseEvent* e, vx::TCustomLayer* layer);
  void mouseDoubleClicked(QMouseEvent* e, vx::TCustomLayer* layer);
  void resized();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  void UpdateViewport();
  void UpdateCursor(TCustomLayer* layer);
  TLayerMouseEvent ToLayerEvent(QMouseEvent* e, bool doubleClick) const;

  TBitmap32 bitmap_;
  TBitmap32 buffer_;
  TLayerCollection layers_;
  TScaleMode scaleMode_ = TScaleMode::smNormal;
  double scale_ = 1.0;
  QColor background_{0x1E, 0x1E, 0x1E};
  int updateDepth_ = 0;
};

}  // namespace vx
