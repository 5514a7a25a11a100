/*
 * Builds, shows and answers the program's message boxes. The ShowMessageBox overloads convert
 * their texts and call MessageBoxDlg, which moves to the GUI thread if needed, settles caption and
 * parent, and creates a TMessageForm. The form decodes the flags, measures text and captions, lets
 * ComputeMessageMetrics turn the sizes into a layout, and places its children by it. A click, Esc
 * or the close box ends in Press, whose result code comes back through exec(). The caption widths
 * and the test hook are shared by all dialogs of the run.
 */
#include "shell/MessageDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <cstdio>
#include <memory>

#include "shell/Application.h"
#include "shell/Style.h"

namespace vx {

namespace {

constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextExpandTabs;

// Indexed by button kind; -1 means not measured yet. The list must have as many entries as
// kMsgDlgBtnCount: one left out would start at 0 and pass for a measured width.
int g_captionWidths[kMsgDlgBtnCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// A static inside a function is created on first use, so the hook can be set at any time, even
// while other statics are being initialised.
TMessageBoxHook& HookStore() {
  static TMessageBoxHook hook;
  return hook;
}

// The message text, drawn with exactly the flags it was measured with so
// that the measured box always holds it.
class TMessageLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // Replaces QLabel's painting, so the label's own alignment setting has no effect here: the text
  // is centred vertically and starts at the right in a right-to-left layout.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const Qt::Alignment h = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    p.drawText(rect(), int(h | Qt::AlignVCenter) | kTextFlags, text());
  }
};

style::TDialogIcon IconOf(TMsgDlgType t) {
  switch (t) {
    case TMsgDlgType::mtWarning: return style::TDialogIcon::diWarning;
    case TMsgDlgType::mtError: return style::TDialogIcon::diError;
    case TMsgDlgType::mtInformation: return style::TDialogIcon::diInformation;
    case TMsgDlgType::mtConfirmation: return style::TDialogIcon::diQuestion;
    case TMsgDlgType::mtCustom: break;
  }
  // The custom type has no icon of its own, but a value must be returned.
  return style::TDialogIcon::diInformation;
}

}  // namespace

int CachedCaptionWidth(TMsgDlgBtn kind) { return g_captionWidths[int(kind)]; }
void ResetCaptionWidthCacheForTesting() {
  for (int& w : g_captionWidths) w = -1;
}

void SetMessageBoxHook(TMessageBoxHook hook) { HookStore() = std::move(hook); }

TMessageForm::TMessageForm(const QString& text, int flags, const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      text_(text),
      caption_(caption),
      request_(DecodeMessageFlags(flags)) {
  // Direction and font are set before Build, which measures with both.
  setObjectName(QStringLiteral("MessageForm"));
  setLayoutDirection(QGuiApplication::layoutDirection());
  setFont(QApplication::font("QMessageBox"));
  Build();
}

QPushButton* TMessageForm::Button(TMsgDlgBtn kind) const { return buttons_[int(kind)]; }

void TMessageForm::Build() {
  // Polishing applies the style to the form, which may change its font, so it must come before the
  // first measurement.
  ensurePolished();
  const QString appTitle = ApplicationTitle();
  setWindowTitle(QString::fromStdString(
      MessageWindowCaption(request_.Type, caption_.toStdString(), appTitle.toStdString())));

  // Dialog units from the form's font.
  const QFontMetrics fm(font());
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  TMessageMetricsInput in;
  // Average letter width in whole pixels: 370 pixels for the 52 letters give 7.
  in.UnitX = fm.horizontalAdvance(letters) / 52;
  in.UnitY = fm.height();
  // The width is the limit at which lines wrap; the height of 0 does not cut the result, which
  // grows with the number of lines.
  const QRect textRect = fm.boundingRect(QRect(0, 0, kMessageTextWidth, 0), Qt::AlignLeft | kTextFlags, text_);
  in.TextWidth = textRect.width();
  in.TextHeight = textRect.height();
  in.HasIcon = MsgDlgTypeHasIcon(request_.Type);
  in.ButtonCount = int(request_.Buttons.size());
  in.RightToLeft = layoutDirection() == Qt::RightToLeft;

  // The caption-width cache: measured with the button's own font the first
  // time a kind is shown.
  QPushButton probe;
  // The probe is never shown. It is polished like a real button, so the widths are taken with the
  // font the buttons will have.
  probe.setFont(font());
  probe.ensurePolished();
  const QFontMetrics bfm(probe.font());
  for (TMsgDlgBtn b : request_.Buttons) {
    // A reference into the cache, so the measured width is stored for later dialogs. It is not
    // measured again if the font changes, only after a reset.
    int& w = g_captionWidths[int(b)];
    if (w < 0) w = bfm.horizontalAdvance(QString::fromUtf8(MsgDlgButton(b).Caption)) + kCaptionWidthExtra;
    // All buttons of a dialog get one width, so the widest caption among those shown decides.
    in.WidestCaption = std::max(in.WidestCaption, w);
  }
  metrics_ = ComputeMessageMetrics(in);
  const TMessageMetrics& m = metrics_;

  if (in.HasIcon) {
    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("Image"));
    image_->setGeometry(m.IconLeft, m.IconTop, kMessageIconSize, kMessageIconSize);
    image_->setPixmap(style::DialogIcon(IconOf(request_.Type), kMessageIconSize));
  }

  message_ = new TMessageLabel(this);
  message_->setObjectName(QStringLiteral("Message"));
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  message_->setText(text_);
  message_->setFont(font());
  message_->setGeometry(m.TextLeft, m.TextTop, m.TextWidth, m.TextHeight);

  // Buttons are placed in the order of the request. With a left of 20, a width of 75 and a spacing
  // of 6 they start at 20, 101 and 182.
  int x = m.ButtonsLeft;
  for (TMsgDlgBtn b : request_.Buttons) {
    const TMsgDlgBtnInfo& info = MsgDlgButton(b);
    auto* btn = new QPushButton(QString::fromUtf8(info.Caption), this);
    btn->setObjectName(QString::fromLatin1(info.Name));
    btn->setGeometry(x, m.ButtonsTop, m.ButtonWidth, m.ButtonHeight);
    // Buttons in a QDialog are auto-default unless told otherwise, and would become the default as
    // soon as they get the focus. Only the requested default button has this turned on again
    // below.
    btn->setAutoDefault(false);
    x += m.ButtonWidth + m.ButtonSpacing;
    buttons_[int(b)] = btn;
    connect(btn, &QPushButton::clicked, this, [this, b] { Press(b); });
  }
  if (QPushButton* def = Button(request_.DefaultButton)) {
    def->setDefault(true);
    def->setAutoDefault(true);
    def->setFocus(Qt::OtherFocusReason);
  }

  // Without a button for Esc (Abort, Retry, Ignore) the dialog has no close
  // box either: one of its buttons must be chosen.
  if (!Button(request_.CancelButton)) setWindowFlag(Qt::WindowCloseButtonHint, false);

  setFixedSize(m.ClientWidth, m.ClientHeight);
  // Centred on the primary screen, not over the parent. The halves are whole numbers: a 1920 wide
  // screen at 0 and a 401 wide form give 960 - 200 = 760.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect sg = screen->geometry();
    move(sg.left() + sg.width() / 2 - m.ClientWidth / 2, sg.top() + sg.height() / 2 - m.ClientHeight / 2);
  }
}

void TMessageForm::Press(TMsgDlgBtn kind) {
  // A kind the dialog does not show is ignored. Reject relies on this: without a cancel button Esc
  // leaves the dialog open.
  if (!Button(kind)) return;
  if (kind == TMsgDlgBtn::mbHelp) return;  // help keeps the dialog open; the program has no help file
  // done() closes the dialog and makes exec() return this code. It does not go through reject(),
  // so the two cannot call each other in a circle.
  done(MsgDlgButton(kind).Result);
}

void TMessageForm::reject() { Press(request_.CancelButton); }

QString TMessageForm::ClipboardText() const {
  std::vector<std::string> captions;
  for (TMsgDlgBtn b : request_.Buttons) captions.push_back(MsgDlgButton(b).Caption);
  return QString::fromStdString(MessageClipboardText(windowTitle().toStdString(), text_.toStdString(), captions));
}

void TMessageForm::keyPressEvent(QKeyEvent* e) {
  // The keypad flag is masked out before comparing; with any further modifier, such as Shift, the
  // key goes on to QDialog.
  if (e->key() == Qt::Key_C && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    QApplication::beep();
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(ClipboardText());
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

TDialogAnswer MessageBoxDlg(const QString& text, int flags, const QString& caption) {
  // Decoded here for the default answer of a run without an application; the form decodes the
  // flags again for itself.
  const TMessageRequest request = DecodeMessageFlags(flags);
  if (!qApp) {
    // No window system (a tool run): the text goes to the error stream and
    // the default button answers.
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return MsgDlgButton(request.DefaultButton).Result;
  }
  if (QThread::currentThread() != qApp->thread()) {
    // Windows belong to the GUI thread: a worker's question is asked there
    // while the worker waits for the answer.
    TDialogAnswer result = IDHELPBUTTON;
    // The inner call runs on the GUI thread and so passes this branch. Capturing by reference is
    // sound because the worker is blocked until the call returns. The GUI thread must not be
    // waiting for this worker meanwhile, or neither goes on.
    QMetaObject::invokeMethod(
        qApp, [&] { result = MessageBoxDlg(text, flags, caption); }, Qt::BlockingQueuedConnection);
    return result;
  }
  QString cap = caption;
  // A modal dialog counts as the active form before the active window does. The flags passed on
  // tell whether such a form exists and whether it is the main window.
  if (cap.isEmpty()) {
    QWidget* active = QApplication::activeModalWidget();
    if (!active) active = QApplication::activeWindow();
    QWidget* main = MainWindow();
    cap = QString::fromStdString(ResolveMessageCaption(
        std::string(), active != nullptr, active != nullptr && active == main,
        active ? active->windowTitle().toStdString() : std::string(), main != nullptr,
        main ? main->windowTitle().toStdString() : std::string(), ApplicationTitle().toStdString()));
  }
  QWidget* parent = QApplication::activeModalWidget();
  if (!parent) parent = QApplication::activeWindow();
  if (!parent) parent = MainWindow();
  // Freed on every way out, exceptions from the modal loop included.
  auto form = std::make_unique<TMessageForm>(text, flags, cap, parent);
  // The form is fully built but neither shown nor run, and the answer is the hook's return value,
  // not the form's own result.
  if (HookStore()) return DialogAnswerFromCode(HookStore()(*form));
  form->setWindowModality(Qt::ApplicationModal);
  return DialogAnswerFromCode(form->exec());
}

TDialogAnswer ShowMessageBox(const std::string& text, int flags, const std::string& caption) {
  return MessageBoxDlg(QString::fromStdString(text), flags, QString::fromStdString(caption));
}

// A null text or caption is taken as empty, and an empty caption is then resolved by
// MessageBoxDlg.
TDialogAnswer ShowMessageBox(const char* text, int flags, const char* caption) {
  return MessageBoxDlg(QString::fromUtf8(text ? text : ""), flags, QString::fromUtf8(caption ? caption : ""));
}

}  // namespace vx
