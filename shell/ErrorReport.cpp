/*
 * Turns an error record into labelled text lines and hands them either to an installed hook or to
 * a modal dialog. The lines are built before that choice, so both routes receive the same text.
 * The hook is the only state kept between calls, and it stays in force until it is replaced.
 */
#include "shell/ErrorReport.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "effects/UiText.h"

namespace vx {

namespace {
// Built on first use, so a hook can be set even during static initialisation; it starts empty,
// which selects the dialog.
std::function<void(const QStringList&)>& Hook() {
  static std::function<void(const QStringList&)> h;
  return h;
}
}  // namespace

QStringList ErrorReportLines(const TErrorReportInput& in) {
  QStringList l;
  // The two-string arg fills both markers in one pass, so a "%2" inside the title would stay
  // literal text.
  l << QStringLiteral("%1 %2").arg(QString::fromUtf8(uitext::product::kTitle), QString::fromUtf8(uitext::product::kVersion));
  l << QStringLiteral("ClassName: ") + in.ClassName;
  l << QStringLiteral("Message: ") + in.Message;
  l << QStringLiteral("Resolution: %1x%2").arg(in.ScreenWidth).arg(in.ScreenHeight);
  l << QStringLiteral("Active form: ") + in.ActiveForm;
  l << QStringLiteral("System information: ");
  l << QStringLiteral("Company: ") + in.System.Company;
  l << QStringLiteral("OS: ") + in.System.System;
  l << QStringLiteral("Ver: ") + in.System.Edition;
  l << QStringLiteral("Bit: ") + in.System.Bitness;
  l << QStringLiteral("Platform: ") + in.Platform;
  l << QStringLiteral("Build: %1").arg(in.Build);
  l << QStringLiteral("Major: %1").arg(in.Major);
  l << QStringLiteral("Minor: %1").arg(in.Minor);
  l << QStringLiteral("Layers: %1").arg(in.Layers);
  l << QStringLiteral("Other: ");
  l << QStringLiteral("ErrCode: %1").arg(in.ErrCode);
  l << QStringLiteral("ErrInf: ") + in.ErrInf;
  return l;
}

TExceptionForm::TExceptionForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ExceptionForm"));
  setWindowTitle(QString::fromUtf8(uitext::product::kTitle));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(12, 12, 12, 12);
  // The dialog is the parent and deletes the memo, so memo_ must not be deleted separately.
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("MessageMemo"));
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setMinimumSize(520, 320);
  col->addWidget(memo_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  col->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

void ShowErrorReport(const TErrorReportInput& in, QWidget* owner) {
  const QStringList lines = ErrorReportLines(in);
  if (Hook()) {
    Hook()(lines);
    return;
  }
  TExceptionForm f(owner);
  f.MessageMemo()->clear();
  // Each call starts a new paragraph, so an empty value still keeps its labelled line.
  for (const QString& line : lines) f.MessageMemo()->appendPlainText(line);
  f.exec();
}

// Passing an empty function brings the dialog back.
void SetErrorReportHook(std::function<void(const QStringList&)> hook) { Hook() = std::move(hook); }

}  // namespace vx
