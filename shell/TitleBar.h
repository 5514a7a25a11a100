// TTitleBar: the main window's own title bar in the dark skin (the window
// itself has no system frame).  The caption label sits centred in the room
// right of the bar's left-hand items; the buttons minimise, toggle between
// maximised and normal, and close.  Pressing on the bar (or its caption)
// moves the window, a double click toggles maximised and normal.
#pragma once

#include <QList>
#include <QPoint>
#include <QWidget>

class QLabel;
class QToolButton;

namespace vx {

// Left of the caption label: centred in the part of a title bar of width
// titleWidth right of x = leftItemsRight, shifted 80 pixels to the left
// (the bar's buttons take the right end).  Never left of leftItemsRight.
int TitleCaptionLeft(int leftItemsRight, int titleWidth, int labelWidth);

class TTitleBar : public QWidget {
  Q_OBJECT
 public:
  // window: the top-level window the bar moves, minimises and closes.
  explicit TTitleBar(QWidget* window, QWidget* parent = nullptr);

  QLabel* Caption() const { return caption_; }
  QToolButton* ButtonMinimize() const { return btnMin_; }
  QToolButton* ButtonRestore() const { return btnRestore_; }
  QToolButton* ButtonClose() const { return btnClose_; }

  // ButtonRestoreClick: a window not in the normal state becomes normal, a
  // normal one maximised.
  void ToggleMaximized();
  // The restore button's hint names what it will do and it shows pressed
  // while the window is maximised; the caption is re-centred.
  void SyncWithWindow();
  // Pressing on the bare area of `w` moves the window too (the top panel).
  // A move starts once a press has been dragged past the drag distance.
  void MoveWindowFrom(QWidget* w);
  // Adds a menu label after the product mark and the labels before it; the
  // caption is centred right of the last one.
  void AddMenuLabel(QWidget* label);
  const QList<QWidget*>& MenuLabels() const { return menuLabels_; }
  int WindowMovesStarted() const { return movesStarted_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  bool TitleMouse(QEvent* event);
  void PlaceCaption();

  QWidget* window_;
  QList<QWidget*> movers_;
  QList<QWidget*> menuLabels_;
  QLabel* icon_ = nullptr;
  QLabel* caption_ = nullptr;
  QToolButton* btnMin_ = nullptr;
  QToolButton* btnRestore_ = nullptr;
  QToolButton* btnClose_ = nullptr;
  // Moving by hand where the window system offers no move of its own.
  bool armed_ = false;     // pressed, not yet dragged past the drag distance
  bool dragging_ = false;  // moved by hand (no window manager to move it)
  QPoint pressAt_;
  QPoint dragOffset_;
  int movesStarted_ = 0;
};

inline constexpr int kTitleBarHeight = 30;

// The edges of a frameless window within `margin` pixels of point p in a
// w x h window (none when p is farther inside).
Qt::Edges FrameEdgesAt(QPoint p, int w, int h, int margin);

// TFrameResizer: the thin frame of a frameless window.  Gives `area` (the
// window's central widget) a border of kFrameWidth pixels while the window
// is normal, shows the sizing cursors over it and starts the window
// system's resize on a press there.
class TFrameResizer : public QObject {
 public:
  TFrameResizer(QWidget* window, QWidget* area);
  static constexpr int kFrameWidth = 4;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SyncMargins();
  QWidget* window_;
  QWidget* area_;
};

}  // namespace vx
