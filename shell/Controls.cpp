/*
 * Paints an image button and a shape, and builds two spin edits and a colour chooser on Qt
 * widgets. The button and the shape keep their looks in fields, get pictures and positions from
 * separate rule functions, and repaint when a field changes. TsBaseSpinEdit turns clicks, keys,
 * wheel turns and typing into virtual calls; the integer and decimal classes pass these to a model
 * that owns the text. Each such call follows one order: tell the model whether the editor has
 * focus, change the model, then let Sync copy its text and caret back to the editor.
 */
#include "shell/Controls.h"

#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "shell/Style.h"

namespace vx {

// --- TImageButton ------------------------------------------------------------------------

TImageButton::TImageButton(QWidget* parent) : QWidget(parent) {
  resize(32, 32);
  setMouseTracking(true);
  // Hovering is followed by enterEvent and leaveEvent, which ask for the repaint themselves, so
  // Qt's own hover handling is not needed.
  setAttribute(Qt::WA_Hover, false);
}

void TImageButton::SetAlignImages(TAlignment a) {
  if (a == align_) return;
  align_ = a;
  update();
}

void TImageButton::SetText(const QString& t) {
  if (t == text_) return;
  text_ = t;
  // Kept for paintEvent, which measures text of several lines differently. A lone carriage return
  // counts as a line break too.
  multiLine_ = t.contains(QLatin1Char('\r')) || t.contains(QLatin1Char('\n'));
  update();
}

void TImageButton::SetOffsetTextX(int v) {
  if (v != offTextX_) {
    offTextX_ = v;
    update();
  }
}
void TImageButton::SetOffsetTextY(int v) {
  if (v != offTextY_) {
    offTextY_ = v;
    update();
  }
}
void TImageButton::SetOffsetTextWithDown(bool v) {
  offTextWithDown_ = v;
  update();
}
void TImageButton::SetIconRigth(const QPixmap& p) { icon_ = p; }
void TImageButton::SetOffsetIconRigthX(int v) {
  offIconX_ = v;
  update();
}
void TImageButton::SetOffsetIconRigthY(int v) {
  offIconY_ = v;
  update();
}
void TImageButton::SetOffsetImageX(int v) {
  offImageX_ = v;
  update();
}
void TImageButton::SetOffsetImageY(int v) {
  offImageY_ = v;
  update();
}

void TImageButton::SetPicture(TButtonPicture which, bool secondSet, const QPixmap& p) {
  // The array holds two sets of four: the first for the button that is up, the second for the one
  // that is down. A picture kind of value 1 is thus at index 1 or 5, and the kinds must stay
  // within 0 to 3.
  pictures_[int(which) + (secondSet ? 4 : 0)] = p;
  update();
}

const QPixmap& TImageButton::Picture(TButtonPicture which, bool secondSet) const {
  return pictures_[int(which) + (secondSet ? 4 : 0)];
}

void TImageButton::SetBackgroundImage(const QPixmap& p) {
  background_ = p;
  update();
}

void TImageButton::SetDown(bool d) {
  if (d == down_) return;
  down_ = d;
  update();
}

TButtonPicture TImageButton::CurrentPicture() const {
  TImageButtonState s;
  s.Down = down_;
  s.Enabled = isEnabled();
  s.Pressed = pressed_;
  s.Hovered = hovered_;
  // Asks about the set in use: a button that is down counts as having no disabled picture if only
  // the first set has one.
  s.HasDisabledPicture = !Picture(TButtonPicture::Disabled, down_).isNull();
  return ChooseButtonPicture(s);
}

bool TImageButton::Inside(const QPoint& p) const {
  // The right and bottom edges count as inside, so on a button 32 wide x = 32 still belongs to it.
  return p.x() >= 0 && p.y() >= 0 && p.x() <= width() && p.y() <= height();
}

void TImageButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The position is worked out from the normal picture of the first set whatever picture is drawn,
  // so the image does not jump between states. Pictures of another size share its top left corner.
  const QPixmap& normal = Picture(TButtonPicture::Normal, false);
  const int px = ImageButtonPictureX(align_, width(), normal.width(), offImageX_);
  const int py = ImageButtonPictureY(height(), normal.height(), offImageY_);
  if (!background_.isNull()) p.drawPixmap(0, 0, background_);
  const QPixmap& pic = Picture(CurrentPicture(), down_);
  if (!pic.isNull()) p.drawPixmap(px, py, pic);
  // The extra shift follows the mouse button being held; the lasting down state goes to the
  // position functions separately as down_.
  const bool shift = offTextWithDown_ && pressed_;
  if (icon_.width() > 0) {
    const TIntPoint ip = ImageButtonIconPos(width(), height(), icon_.width(), icon_.height(), offIconX_, offIconY_,
                                            offImageX_, offImageY_, down_, shift);
    p.drawPixmap(ip.X, ip.Y, icon_);
  }
  if (!text_.isEmpty()) {
    // The pair must be replaced first: turning single carriage returns into line feeds before it
    // would make two line breaks of each pair.
    const QString shown = QString(text_).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const Qt::Alignment h = align_ == TAlignment::taLeftJustify    ? Qt::AlignLeft
                            : align_ == TAlignment::taRightJustify ? Qt::AlignRight
                                                                   : Qt::AlignHCenter;
    const QFontMetrics fm(font());
    QSize ts;
    // The huge rectangle only keeps the measurement from being limited; the size of the result is
    // what counts.
    if (multiLine_)
      ts = fm.boundingRect(QRect(0, 0, 100000, 100000), int(h), shown).size();
    else
      ts = QSize(fm.horizontalAdvance(shown), fm.height());
    const TIntPoint tp = ImageButtonTextPos(align_, width(), height(), ts.width(), ts.height(), offTextX_, offTextY_,
                                            offImageX_, offImageY_, down_, shift);
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText)
                         : palette().color(QPalette::Disabled, QPalette::ButtonText));
    // The rectangle has just the measured size and is already placed, so h matters only for lining
    // up the shorter lines of a text with several.
    p.drawText(QRect(tp.X, tp.Y, ts.width(), ts.height()), int(h | Qt::AlignTop), shown);
  }
}

void TImageButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void TImageButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void TImageButton::mousePressEvent(QMouseEvent* e) {
  // Looks at all buttons held, so pressing the right button while the left one is down does not
  // end the press.
  pressed_ = (e->buttons() & Qt::LeftButton) && Inside(e->position().toPoint());
  update();
  e->accept();
}

void TImageButton::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() != Qt::NoButton || e->modifiers() != Qt::NoModifier) {
    // Dragging out of the button releases it visibly and dragging back presses it again, so
    // letting go outside gives no click.
    pressed_ = (e->buttons() & Qt::LeftButton) && Inside(e->position().toPoint());
    update();
  }
}

void TImageButton::mouseReleaseEvent(QMouseEvent* e) {
  // Has to be read before pressed_ is cleared. The released button is no longer among buttons(),
  // hence button() here.
  const bool click = e->button() == Qt::LeftButton && pressed_ && Inside(e->position().toPoint());
  pressed_ = false;
  update();
  // Emitted last, so a slot already finds the button in its released state.
  if (click && isEnabled()) emit clicked();
}

void TImageButton::changeEvent(QEvent* e) {
  // The picture and the text colour both depend on the enabled state.
  if (e->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(e);
}

// --- TsBaseSpinEdit ----------------------------------------------------------------------

TsBaseSpinEdit::TsBaseSpinEdit(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("Editor"));
  row->addWidget(edit_, 1);
  auto* col = new QVBoxLayout();
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(1);
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  up_->setObjectName(QStringLiteral("Up"));
  down_->setObjectName(QStringLiteral("Down"));
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setFixedSize(16, 11);
    b->setAutoRepeat(true);
    // Keeps the focus in the editor while the arrows are clicked; otherwise each click would count
    // as leaving the field and run Leave().
    b->setFocusPolicy(Qt::NoFocus);
    col->addWidget(b);
  }
  row->addLayout(col);
  // The filter sees the editor's keys before the editor does, which lets it drop unwanted
  // characters before they are inserted.
  edit_->installEventFilter(this);
  setFocusProxy(edit_);
  connect(up_, &QToolButton::clicked, this, &TsBaseSpinEdit::ClickUp);
  connect(down_, &QToolButton::clicked, this, &TsBaseSpinEdit::ClickDown);
  // Qt emits this for the user's edits and not for setText, so text written by ShowText does not
  // come back as typing.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (updating_) return;
    UserEdited(t, edit_->cursorPosition());
  });
  // This one fires for setText as well, so changed() reports values set by the program, not only
  // typed ones.
  connect(edit_, &QLineEdit::textChanged, this, [this] { emit changed(); });
}

bool TsBaseSpinEdit::ReadOnly() const { return edit_->isReadOnly(); }
void TsBaseSpinEdit::SetReadOnly(bool r) { edit_->setReadOnly(r); }
QString TsBaseSpinEdit::Text() const { return edit_->text(); }
bool TsBaseSpinEdit::Focused() const { return edit_->hasFocus(); }

void TsBaseSpinEdit::ClickUp() {
  if (ReadOnly()) {
    QApplication::beep();
    return;
  }
  // A handler replaces the built-in step altogether; it must change the value itself if it is to
  // change. The Up key comes through here too, so it follows the same rule.
  if (OnUpClick) {
    OnUpClick();
    return;
  }
  StepUp();
}

void TsBaseSpinEdit::ClickDown() {
  if (ReadOnly()) {
    QApplication::beep();
    return;
  }
  if (OnDownClick) {
    OnDownClick();
    return;
  }
  StepDown();
}

void TsBaseSpinEdit::ShowText(const QString& text, int caret) {
  updating_ = true;
  // Equal text is left alone, so no changed() goes out when nothing is different. The caret is set
  // afterwards because setText moves it to the end.
  if (edit_->text() != text) edit_->setText(text);
  edit_->setCursorPosition(caret);
  updating_ = false;
}

bool TsBaseSpinEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      // Returning true ends the event here, so Enter goes on neither to the editor nor to the
      // dialog around it.
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return true;
      if (k->key() == Qt::Key_Up && !k->modifiers()) {
        ClickUp();
        return true;
      }
      if (k->key() == Qt::Key_Down && !k->modifiers()) {
        ClickDown();
        return true;
      }
      const QString t = k->text();
      // Shortcuts (Ctrl+C and the like) and keys without a character pass.
      if (t.size() == 1 && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Backspace can also arrive with a one-character text, so KeyAllowed has to accept it for
        // deleting to work.
        if (!KeyAllowed(t[0])) return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // The model tidies the value first, so listeners to left() read the final text. The event
      // itself still goes on to the editor.
      Leave();
      emit left();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TsBaseSpinEdit::wheelEvent(QWheelEvent* e) {
  // Accepted even when read-only, so that a scrolling area around the control does not move
  // instead.
  e->accept();
  if (ReadOnly()) return;  // a read-only value does not change by the wheel either
  WheelStep(e->angleDelta().y());
}

// --- TsQsSpinEdit ------------------------------------------------------------------------

TsQsSpinEdit::TsQsSpinEdit(QWidget* parent) : TsBaseSpinEdit(parent) {
  model_.SetText(QStringLiteral("0"));
  Sync();
}

// Overwrites whatever the editor shows, so the model has to be changed before this call, not after
// it.
void TsQsSpinEdit::Sync() { ShowText(model_.Text(), model_.Caret()); }

void TsQsSpinEdit::SetValue(int v) {
  // The model has no access to the widget and would otherwise work with the focus state of the
  // previous call.
  model_.Focused = Focused();
  model_.SetValue(v);
  Sync();
}

void TsQsSpinEdit::SetAddChar(const QString& s) {
  model_.Focused = Focused();
  model_.SetAddChar(s);
  Sync();
}

void TsQsSpinEdit::SetText(const QString& text) {
  model_.Focused = Focused();
  model_.SetText(text);
  Sync();
}

QString TsQsSpinEdit::TextTrim() const { return SpinTextTrim(model_.Text(), QLatin1Char('.'), false); }

void TsQsSpinEdit::StepUp() {
  model_.Focused = Focused();
  model_.Up();
  Sync();
}
void TsQsSpinEdit::StepDown() {
  model_.Focused = Focused();
  model_.Down();
  Sync();
}
void TsQsSpinEdit::WheelStep(int delta) {
  model_.Focused = Focused();
  model_.Wheel(delta);
  Sync();
}
void TsQsSpinEdit::Leave() {
  // Set outright instead of asking the editor, since this call itself means that the focus is
  // going.
  model_.Focused = false;
  model_.Leave();
  Sync();
}
bool TsQsSpinEdit::KeyAllowed(QChar key) const {
  // Judges the key against the text and caret before the insertion. An accepted key is then
  // inserted by the editor and reaches the model through UserEdited.
  return TIntSpinModel::KeyAccepted(key, TSpinKeyContext{Editor()->text(), Editor()->cursorPosition(), EditorEnabled()});
}
void TsQsSpinEdit::UserEdited(const QString& text, int caret) {
  model_.Focused = Focused();
  model_.SetText(text, caret);
  // If the model alters what was typed, the editor shows the altered text at once, with the caret
  // where the model puts it.
  Sync();
}

// --- TsQsDecimalSpinEdit -----------------------------------------------------------------

TsQsDecimalSpinEdit::TsQsDecimalSpinEdit(QWidget* parent) : TsQsDecimalSpinEdit(QLocale().decimalPoint().at(0), parent) {}

// The constructor without a separator takes it from the default locale at that moment, so the
// default locale must be set before the control is created. With Russian it is a comma.
TsQsDecimalSpinEdit::TsQsDecimalSpinEdit(QChar sep, QWidget* parent) : TsBaseSpinEdit(parent), model_(sep) {
  model_.SetValue(0.0);
  Sync();
}

void TsQsDecimalSpinEdit::Sync() { ShowText(model_.Text(), model_.Caret()); }

double TsQsDecimalSpinEdit::Value() {
  const double v = model_.Value();
  // Shows any change the model makes to its text while working out the value. Such a change emits
  // changed(), which a slot calling Value() has to allow for.
  Sync();
  return v;
}

void TsQsDecimalSpinEdit::SetValue(double v) {
  model_.Focused = Focused();
  model_.SetValue(v);
  Sync();
}

void TsQsDecimalSpinEdit::SetDecimalPlaces(int d) {
  model_.Focused = Focused();
  model_.SetDecimalPlaces(d);
  Sync();
}

void TsQsDecimalSpinEdit::SetAddChar(const QString& s) {
  model_.Focused = Focused();
  model_.SetAddChar(s);
  Sync();
}

QString TsQsDecimalSpinEdit::TextTrim() const { return SpinTextTrim(model_.Text(), model_.DecimalSeparator(), false); }

void TsQsDecimalSpinEdit::StepUp() {
  model_.Focused = Focused();
  model_.Up();
  Sync();
}
void TsQsDecimalSpinEdit::StepDown() {
  model_.Focused = Focused();
  model_.Down();
  Sync();
}
void TsQsDecimalSpinEdit::WheelStep(int delta) {
  model_.Focused = Focused();
  model_.Wheel(delta);
  Sync();
}
void TsQsDecimalSpinEdit::Leave() {
  model_.Focused = false;
  model_.Leave();
  Sync();
}
bool TsQsDecimalSpinEdit::KeyAllowed(QChar key) const {
  // Unlike the integer check, this one also needs the number of places and the separator.
  return TDecimalSpinModel::KeyAccepted(key, TSpinKeyContext{Editor()->text(), Editor()->cursorPosition(), EditorEnabled()},
                                        model_.DecimalPlaces(), model_.DecimalSeparator());
}
void TsQsDecimalSpinEdit::UserEdited(const QString& text, int caret) {
  model_.Focused = Focused();
  model_.SetText(text, caret);
  Sync();
}

// --- TQsShape ----------------------------------------------------------------------------

TQsShape::TQsShape(QWidget* parent)
    : QWidget(parent), inactivePen_(style::kInactiveBorder), inactiveBrush_(style::kInactiveFace) {
  resize(65, 65);
}

void TQsShape::SetShape(TShapeType s) {
  shape_ = s;
  update();
}
void TQsShape::SetPenColor(const QColor& c) {
  pen_ = c;
  update();
}
void TQsShape::SetPenWidth(int w) {
  // Negative widths become 0, which paintEvent takes as no outline.
  penWidth_ = std::max(0, w);
  update();
}
void TQsShape::SetBrushColor(const QColor& c) {
  brush_ = c;
  update();
}
void TQsShape::SetInactivePen(const QColor& c) {
  inactivePen_ = c;
  update();
}
void TQsShape::SetInactiveBrush(const QColor& c) {
  inactiveBrush_ = c;
  update();
}

void TQsShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Only curved outlines are smoothed; straight edges stay sharp without it.
  p.setRenderHint(QPainter::Antialiasing, shape_ == TShapeType::stEllipse || shape_ == TShapeType::stCircle ||
                                              shape_ == TShapeType::stRoundRect || shape_ == TShapeType::stRoundSquare);
  const bool on = isEnabled();
  const TShapeGeometry g = ComputeShapeGeometry(shape_, width(), height(), penWidth_);
  if (penWidth_ > 0) {
    QPen pen(on ? pen_ : inactivePen_);
    pen.setWidth(penWidth_);
    // Qt's default join would cut off the corners of a thick rectangle.
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
  } else {
    p.setPen(Qt::NoPen);
  }
  p.setBrush(on ? brush_ : inactiveBrush_);
  // The box excludes its right and bottom edges, as the outline is drawn
  // on the pixel centres inside it.
  const QRectF r(g.X + 0.5 * (penWidth_ % 2), g.Y + 0.5 * (penWidth_ % 2), std::max(0, g.W - 1), std::max(0, g.H - 1));
  // An odd pen width shifts r by half a pixel: a box 65 wide at 0 with pen 1 runs from 0.5 to
  // 64.5, so the line covers whole pixels. Squares and circles share the calls of rectangles and
  // ellipses because their equal sides already come from the geometry.
  switch (shape_) {
    case TShapeType::stRectangle:
    case TShapeType::stSquare: p.drawRect(r); break;
    case TShapeType::stRoundRect:
    case TShapeType::stRoundSquare: p.drawRoundedRect(r, g.Radius, g.Radius); break;
    case TShapeType::stEllipse:
    case TShapeType::stCircle: p.drawEllipse(r); break;
  }
}

void TQsShape::mousePressEvent(QMouseEvent* e) {
  // Sent for whichever button was pressed; telling them apart is left to the receiver.
  emit mousePressed(e->button());
  e->accept();
}

void TQsShape::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(e);
}

// --- colour dialog -----------------------------------------------------------------------

namespace {
TColorDialogHook& ColorHook() {
  // Created at the first call and handed out by reference, so the setter and ChooseColor work on
  // the same hook.
  static TColorDialogHook hook;
  return hook;
}
}  // namespace

void SetColorDialogHookForTesting(TColorDialogHook hook) { ColorHook() = std::move(hook); }

std::optional<QColor> ChooseColor(const QColor& initial, QWidget* parent) {
  // A hook that is set answers in place of the dialog, and parent is then unused. Setting an empty
  // one brings the dialog back.
  if (ColorHook()) return ColorHook()(initial);
  const QColor got = QColorDialog::getColor(initial, parent);
  // Qt returns an invalid colour when the dialog is cancelled; the empty result lets the caller
  // tell that from a chosen colour.
  if (!got.isValid()) return std::nullopt;
  return got;
}

}  // namespace vx
