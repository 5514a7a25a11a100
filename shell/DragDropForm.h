// TDragDropForm: the drag overlay of the frame and clipart galleries.  A
// borderless, always-on-top, half transparent window (opacity 125 of 255)
// holding one picture, the dragged item's thumbnail cell, centred; pure
// green (0x00FF00) in the picture is see-through.  The main window copies
// the cell in, sizes and places the form at the pointer and shows it while
// an item is dragged onto the preview.  It never takes the focus; a press
// on it hides it and tells the owner (which clears its drag flag).
#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>

namespace vx {

class TDragDropForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDefaultSize = 121;
  static constexpr int kOpacity = 125;  // of 255
  static constexpr QRgb kTransparentColor = 0xFF00FF00;

  explicit TDragDropForm(QWidget* owner = nullptr);

  // Image1: the picture shown centred in the form.
  void SetPicture(const QPixmap& picture);
  const QImage& Picture() const { return picture_; }
  // A press on the form hid it.
  std::function<void()> OnClosedByClick;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  QImage picture_;
};

// The picture with every pure green pixel made transparent.
QImage KeyOutTransparentColor(const QImage& picture, QRgb key = TDragDropForm::kTransparentColor);

}  // namespace vx
