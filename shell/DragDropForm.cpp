/*
 * Keys one colour out of a picture and paints the result centred in a frameless, translucent tool
 * window. SetPicture does the keying once and keeps the image, so a repaint merely draws it. A
 * mouse press hides the window first and then calls the owner's callback.
 */
#include "shell/DragDropForm.h"

#include <QMouseEvent>
#include <QPainter>

namespace vx {

QImage KeyOutTransparentColor(const QImage& picture, QRgb key) {
  // ARGB32 gives each pixel an alpha byte to clear and the 32-bit layout that the QRgb row cast
  // relies on.
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb rgbKey = key & 0x00FFFFFFu;
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((row[x] & 0x00FFFFFFu) == rgbKey) row[x] = 0;
  }
  return out;
}

TDragDropForm::TDragDropForm(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::NoDropShadowWindowHint) {
  setObjectName(QStringLiteral("DragDropForm"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setWindowOpacity(kOpacity / 255.0);
  resize(kDefaultSize, kDefaultSize);
}

void TDragDropForm::SetPicture(const QPixmap& picture) {
  picture_ = KeyOutTransparentColor(picture.toImage());
  update();
}

void TDragDropForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (picture_.isNull()) return;
  const QSize s = picture_.deviceIndependentSize().toSize();
  p.drawImage(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), picture_);
}

void TDragDropForm::mousePressEvent(QMouseEvent* e) {
  e->accept();
  hide();
  if (OnClosedByClick) OnClosedByClick();
}

}  // namespace vx
