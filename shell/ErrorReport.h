// The error report of the main window: what the program shows when an
// exception reaches the application (the exception, the screen, the active
// form, the system and its version, the preview's layers and the last
// system error), one line per fact, in a read-only memo the user can copy.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "shell/Settings.h"

class QPlainTextEdit;

namespace vx {

struct TErrorReportInput {
  QString ClassName, Message;
  int ScreenWidth = 0, ScreenHeight = 0;
  QString ActiveForm;          // class name of the active window, empty when none
  TSystemDescription System;
  QString Platform;            // the kernel's kind
  int Build = 0, Major = 0, Minor = 0;  // the system's version numbers
  int Layers = 0;              // layers of the preview, the base picture not counted
  int ErrCode = 0;             // the last system error code
  QString ErrInf;              // its text
};

// The memo's lines, in their fixed order.
QStringList ErrorReportLines(const TErrorReportInput& in);

// TExceptionForm: the report dialog (memo MessageMemo and an OK button).
class TExceptionForm : public QDialog {
  Q_OBJECT
 public:
  explicit TExceptionForm(QWidget* parent = nullptr);
  QPlainTextEdit* MessageMemo() const { return memo_; }

 private:
  QPlainTextEdit* memo_ = nullptr;
};

// Shows the report of `in` modally.  Tests replace the dialog by a hook that
// receives the lines.
void ShowErrorReport(const TErrorReportInput& in, QWidget* owner);
void SetErrorReportHook(std::function<void(const QStringList&)> hook);

}  // namespace vx
