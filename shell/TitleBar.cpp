/*
 * Gives a frameless window the means to be moved, sized, minimised, maximised and closed by its
 * own widgets. One handler, TitleMouse, gets the mouse events of the bar itself and, through the
 * event filter, those of the caption, the mark and the widgets given to MoveWindowFrom; it turns
 * them into a window move or a size toggle. The bar also filters the window's own events, so its
 * restore button and caption follow state and title changes made elsewhere. TFrameResizer works
 * independently of the bar: it keeps a strip free around the central widget and handles the
 * pointer there.
 */
#include "shell/TitleBar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "effects/UiText.h"
#include "shell/StartScreenRules.h"
#include "shell/Style.h"

namespace vx {

int TitleCaptionLeft(int leftItemsRight, int titleWidth, int labelWidth) {
  // With items ending at x = 200, a bar 1000 wide and a label 100 wide this gives 200 + 400 - 50 -
  // 80 = 470. In a bar only 300 wide it gives 200 + 50 - 50 - 80 = 120, which the next line raises
  // to 200 so the caption cannot cover the items.
  const int left = leftItemsRight + (titleWidth - leftItemsRight) / 2 - labelWidth / 2 - 80;
  return std::max(left, leftItemsRight);
}

namespace {

enum class TGlyph { gMinimize, gMaximize, gRestore, gClose };

// The button glyphs, thin lines in the text colour (two sizes for HiDPI).
QIcon Glyph(TGlyph g) {
  QIcon icon;
  for (int scale : {1, 2}) {
    const int s = 10 * scale;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, g == TGlyph::gClose);
    QPen pen(style::kText, scale);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // The pen is `scale` pixels wide, so a line centred half of that inside the edge fills whole
    // pixels: at scale 1 the minimise line lies at y = 5.5 and covers exactly row 5.
    const double h = scale / 2.0;  // lines on pixel centres
    switch (g) {
      case TGlyph::gMinimize: p.drawLine(QPointF(0, s / 2 + h), QPointF(s, s / 2 + h)); break;
      case TGlyph::gMaximize: p.drawRect(QRectF(h, h, s - 2 * h, s - 2 * h)); break;
      case TGlyph::gRestore:
        // The front square stands 3 units lower than the rear one. Of the rear square only the
        // parts the front one does not hide are drawn, as four separate lines, because the pixmap
        // is transparent and nothing would cover the rest.
        p.drawRect(QRectF(h, 3 * scale + h, s - 3 * scale - 2 * h, s - 3 * scale - 2 * h));
        p.drawLine(QPointF(3 * scale + h, 3 * scale), QPointF(3 * scale + h, h));
        p.drawLine(QPointF(3 * scale, h), QPointF(s - h, h));
        p.drawLine(QPointF(s - h, h), QPointF(s - h, s - 3 * scale + h));
        p.drawLine(QPointF(s - h, s - 3 * scale + h), QPointF(s - 3 * scale, s - 3 * scale + h));
        break;
      case TGlyph::gClose:
        p.drawLine(QPointF(0, 0), QPointF(s, s));
        p.drawLine(QPointF(0, s), QPointF(s, 0));
        break;
    }
    // The painter has to let go of the pixmap before it is copied into the icon. The ratio then
    // makes the 20 x 20 picture count as 10 x 10 logical pixels, the icon size the buttons ask
    // for.
    p.end();
    pm.setDevicePixelRatio(scale);
    icon.addPixmap(pm);
  }
  return icon;
}

// The product mark left of the menus: a small rounded square in the accent.
QPixmap ProductMark() {
  QPixmap pm(18, 18);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(style::kAccent);
  p.drawRoundedRect(QRectF(1, 1, 16, 16), 4, 4);
  p.setBrush(style::kTextBright);
  p.drawEllipse(QRectF(5, 5, 8, 8));
  p.setBrush(style::kAccent);
  p.drawEllipse(QRectF(7.5, 7.5, 3, 3));
  return pm;
}

}  // namespace

TTitleBar::TTitleBar(QWidget* window, QWidget* parent) : QWidget(parent), window_(window) {
  setObjectName(QStringLiteral("PanelTitle"));
  setFixedHeight(kTitleBarHeight);
  setAttribute(Qt::WA_StyledBackground, true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 0, 0);
  row->setSpacing(0);
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("ImageTitle"));
  icon_->setPixmap(ProductMark());
  icon_->setFixedSize(18, 18);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  auto makeButton = [this, row](const char* name, TGlyph g, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(Glyph(g));
    b->setIconSize(QSize(10, 10));
    b->setFixedSize(46, kTitleBarHeight);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
  };
  btnMin_ = makeButton("ButtonMinimize", TGlyph::gMinimize, QString::fromUtf8(uitext::main::kMinimize));
  btnRestore_ = makeButton("ButtonRestore", TGlyph::gMaximize, QString::fromUtf8(uitext::main::kMaximize));
  btnRestore_->setCheckable(true);
  btnClose_ = makeButton("ButtonClose", TGlyph::gClose, QString::fromUtf8(uitext::main::kClose));
  // The caption floats over the bar, placed by PlaceCaption.
  caption_ = new QLabel(this);
  caption_->setObjectName(QStringLiteral("LabelAppCaption"));
  caption_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  // Presses on the caption and the mark go to these labels, not to the bar, so the filter passes
  // them to TitleMouse as well.
  caption_->installEventFilter(this);
  icon_->installEventFilter(this);

  connect(btnMin_, &QToolButton::clicked, this, [this] { window_->showMinimized(); });
  connect(btnRestore_, &QToolButton::clicked, this, [this] { ToggleMaximized(); });
  connect(btnClose_, &QToolButton::clicked, this, [this] { window_->close(); });
  window_->installEventFilter(this);
  // Needs the restore button and the caption to exist, so it comes last.
  SyncWithWindow();
}

void TTitleBar::ToggleMaximized() {
  if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
    window_->showNormal();
  else
    window_->showMaximized();
  // A click has already flipped the checkable button by itself; this sets the check mark again
  // from the window's real state.
  SyncWithWindow();
}

void TTitleBar::SyncWithWindow() {
  const bool maximized = window_->windowState() & Qt::WindowMaximized;
  btnRestore_->setChecked(maximized);
  btnRestore_->setIcon(Glyph(maximized ? TGlyph::gRestore : TGlyph::gMaximize));
  btnRestore_->setToolTip(QString::fromUtf8(maximized ? uitext::main::kRestore : uitext::main::kMaximize));
  if (caption_->text() != window_->windowTitle()) caption_->setText(window_->windowTitle());
  PlaceCaption();
}

void TTitleBar::PlaceCaption() {
  // The size must be brought up to date first, since the position is computed from the label's
  // width.
  caption_->adjustSize();
  const QWidget* last = menuLabels_.isEmpty() ? icon_ : menuLabels_.back();
  // QRect::right() is the last pixel inside, so one is added to get the first free x: an 18 pixel
  // mark at x = 8 has right() 25 and e becomes 26.
  const int e = last->geometry().right() + 1;
  const int left = TitleCaptionLeft(e, width(), caption_->width());
  caption_->move(left, (height() - caption_->height()) / 2);
}

void TTitleBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  PlaceCaption();
}

void TTitleBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), style::kPanelDark);
  p.setPen(style::kBorder.darker(130));
  p.drawLine(0, height() - 1, width(), height() - 1);
}

// Handles one mouse event for whichever widget it came from; true means the event is used up. Only
// global positions are read, so the result does not depend on the widget's own coordinates. A
// press arms, a long enough drag starts one move, and a release or double click clears both flags.
bool TTitleBar::TitleMouse(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() != Qt::LeftButton) return false;
      armed_ = dragging_ = false;
      ToggleMaximized();
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() != Qt::LeftButton) return false;
      // Only armed: a move that started on the press would hand the mouse
      // to the window manager, and the click that follows would never come
      // back as a double click.
      armed_ = true;
      dragging_ = false;
      pressAt_ = m->globalPosition().toPoint();
      // The pointer's distance from the window's corner, kept constant in a move by hand. Pressed
      // at (500, 210) with the window at (300, 200) it is (200, 10); a pointer at (520, 240) then
      // puts the window at (320, 230).
      dragOffset_ = pressAt_ - window_->frameGeometry().topLeft();
      return true;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (!(m->buttons() & Qt::LeftButton)) return false;
      const QPoint now = m->globalPosition().toPoint();
      if (armed_ && PressBecomesWindowMove({pressAt_.x(), pressAt_.y()}, {now.x(), now.y()},
                                           QApplication::startDragDistance())) {
        // Disarmed before the move starts, so the window system is asked only once for each press.
        armed_ = false;
        ++movesStarted_;
        // The window system moves the window where it can; elsewhere (no
        // window manager) the window follows the mouse by hand.
        QWindow* w = window_->windowHandle();
        dragging_ = !(w && w->startSystemMove());
      }
      // While still armed the move is swallowed although nothing happens yet; after the window
      // system has taken over, both flags are false and the event passes on.
      if (!dragging_) return armed_;
      // A maximised window is not moved by hand, but the event still counts as handled.
      if (window_->windowState() & Qt::WindowMaximized) return true;
      window_->move(now - dragOffset_);
      return true;
    }
    case QEvent::MouseButtonRelease:
      armed_ = dragging_ = false;
      return false;
    default:
      return false;
  }
}

void TTitleBar::AddMenuLabel(QWidget* label) {
  auto* row = static_cast<QHBoxLayout*>(layout());
  // The row is mark, 8 pixel spacing, labels, stretch, buttons. The spacing goes in once, with the
  // first label, and has to be there before the index below is used: the first label lands at 2,
  // the next at 3.
  if (menuLabels_.isEmpty()) row->insertSpacing(1, 8);
  // After the mark, the spacing and the labels before it.
  row->insertWidget(2 + int(menuLabels_.size()), label);
  label->setFixedHeight(kTitleBarHeight);
  menuLabels_ << label;
  PlaceCaption();
}

void TTitleBar::MoveWindowFrom(QWidget* w) {
  movers_ << w;
  w->installEventFilter(this);
}

bool TTitleBar::event(QEvent* e) {
  if (TitleMouse(e)) return true;
  return QWidget::event(e);
}

bool TTitleBar::eventFilter(QObject* watched, QEvent* event) {
  // The window is only observed; false lets it handle its own events as usual.
  if (watched == window_) {
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::WindowTitleChange) SyncWithWindow();
    return false;
  }
  if (watched == caption_ || watched == icon_) return TitleMouse(event);
  for (QWidget* w : movers_)
    if (watched == w) {
      // The top panel moves the window but does not toggle its size.
      if (event->type() == QEvent::MouseButtonDblClick) return false;
      return TitleMouse(event);
    }
  return false;
}

Qt::Edges FrameEdgesAt(QPoint p, int w, int h, int margin) {
  // Each side is tested separately, so a corner yields two edges. With w = 800 and margin 4, x
  // from 0 to 3 is the left edge and x from 796 to 799 the right one.
  Qt::Edges e;
  if (p.x() < margin) e |= Qt::LeftEdge;
  if (p.x() >= w - margin) e |= Qt::RightEdge;
  if (p.y() < margin) e |= Qt::TopEdge;
  if (p.y() >= h - margin) e |= Qt::BottomEdge;
  return e;
}

TFrameResizer::TFrameResizer(QWidget* window, QWidget* area) : QObject(area), window_(window), area_(area) {
  // Without tracking, moves would arrive only with a button held and the sizing cursors would not
  // show on hovering.
  area_->setMouseTracking(true);
  area_->installEventFilter(this);
  window_->installEventFilter(this);
  SyncMargins();
}

void TFrameResizer::SyncMargins() {
  const bool framed = !(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
  const int m = framed ? kFrameWidth : 0;
  // The margin keeps child widgets off the strip, so the pointer there reaches `area` itself. It
  // also tells the paint step below whether to draw a border: a maximised or full-screen window
  // has margin 0 and gets none.
  if (area_->layout()) area_->layout()->setContentsMargins(m, m, m, m);
}

bool TFrameResizer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    if (event->type() == QEvent::WindowStateChange) SyncMargins();
    return false;
  }
  if (watched != area_) return false;
  if (event->type() == QEvent::Paint) {
    // The thin border in the skin's frame colour.
    if (area_->layout() && area_->layout()->contentsMargins().left() > 0) {
      QPainter p(area_);
      p.setPen(style::kBorder);
      p.drawRect(area_->rect().adjusted(0, 0, -1, -1));
    }
    return false;
  }
  if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress) return false;
  if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return false;
  auto* m = static_cast<QMouseEvent*>(event);
  const Qt::Edges edges = FrameEdgesAt(m->position().toPoint(), area_->width(), area_->height(), kFrameWidth);
  if (event->type() == QEvent::MouseMove && m->buttons() == Qt::NoButton) {
    Qt::CursorShape c = Qt::ArrowCursor;
    // The corners are compared exactly and come first, since a corner also satisfies the
    // single-edge tests further down.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
      c = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
      c = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
      c = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
      c = Qt::SizeVerCursor;
    area_->setCursor(c);
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton && edges) {
    if (QWindow* w = window_->windowHandle()) w->startSystemResize(edges);
    return true;
  }
  return false;
}

}  // namespace vx
