// The program's message dialog: every question and notice goes through
// MessageBoxDlg (also spelt ShowMessageBox), whose arguments and results
// are those of the desktop MessageBox call (see MessageDialogRules.h for the
// flags and codes).  It shows TMessageForm, our own skinned form with
// Russian button captions, modally and returns the code of the pressed
// button.
//
// Tests never block on the modal loop: SetMessageBoxHook installs a
// function that receives each built form instead of it being run; the hook
// may inspect the form, click one of its buttons (TMessageForm::Press) and
// returns the code MessageBoxDlg gives back.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "shell/MessageDialogRules.h"

class QLabel;
class QPushButton;

namespace vx {

class TMessageForm : public QDialog {
  Q_OBJECT
 public:
  // `caption` is the caption MessageBoxDlg arrived at (ResolveMessageCaption);
  // the window caption follows MessageWindowCaption.
  TMessageForm(const QString& text, int flags, const QString& caption, QWidget* parent = nullptr);

  const TMessageRequest& Request() const { return request_; }
  const TMessageMetrics& Metrics() const { return metrics_; }
  QString Text() const { return text_; }
  // The button of that kind, nullptr when the dialog does not show it.
  QPushButton* Button(TMsgDlgBtn kind) const;
  QLabel* MessageLabel() const { return message_; }
  QLabel* IconImage() const { return image_; }  // nullptr for the custom type

  // Presses a button as a click does (the dialog ends with its result; the
  // Help button shows help and keeps the dialog open).
  void Press(TMsgDlgBtn kind);
  // The text Ctrl+C puts on the clipboard.
  QString ClipboardText() const;

  int HelpContext = 0;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 public slots:
  // Esc and the window's close box act as the cancel button.
  void reject() override;

 private:
  void Build();

  QString text_;
  QString caption_;
  TMessageRequest request_;
  TMessageMetrics metrics_;
  QLabel* message_ = nullptr;
  QLabel* image_ = nullptr;
  QPushButton* buttons_[kMsgDlgBtnCount] = {};
};

// Shows the message dialog modally; returns the result of the pressed button.
// An empty caption becomes the active form's caption (when a form other
// than the main window is active), else the main window's, else the
// application title.
TDialogAnswer MessageBoxDlg(const QString& text, int flags, const QString& caption = QString());
inline TDialogAnswer ShowMessageBox(const QString& text, int flags, const QString& caption = QString()) {
  return MessageBoxDlg(text, flags, caption);
}
// UTF-8 texts (the engine's messages and the UI text table).
TDialogAnswer ShowMessageBox(const std::string& text, int flags, const std::string& caption = std::string());
TDialogAnswer ShowMessageBox(const char* text, int flags, const char* caption = "");

// Test hook: when set, MessageBoxDlg builds the form, calls the hook with it
// and returns the hook's result instead of running the dialog.  An empty
// function removes the hook.
using TMessageBoxHook = std::function<int(TMessageForm& form)>;
void SetMessageBoxHook(TMessageBoxHook hook);

// The caption-width cache (one width per button kind, measured on first
// use and kept for the run): the cached width, -1 while not measured.
int CachedCaptionWidth(TMsgDlgBtn kind);
void ResetCaptionWidthCacheForTesting();

}  // namespace vx
