/*
 * Builds the replace-photo question and turns its outcome into an answer. The buttons close the
 * dialog with their own codes, and AskReplacePhoto runs it, or the hook if one is set, then reads
 * the check box and the code.
 */
#include "shell/MainWindowReplacePhoto.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "effects/UiText.h"
#include "shell/Application.h"

namespace vx {

namespace {
TReplacePhotoHook& Hook() {
  static TReplacePhotoHook hook;
  return hook;
}
}  // namespace

void SetReplacePhotoHook(TReplacePhotoHook hook) { Hook() = std::move(hook); }

TFormReplacePhoto::TFormReplacePhoto(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormReplacePhoto"));
  setWindowTitle(ApplicationTitle());
  setModal(true);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 18, 20, 14);
  col->setSpacing(14);
  auto* text = new QLabel(QString::fromUtf8(uitext::replacephoto::kQuestion), this);
  text->setWordWrap(true);
  col->addWidget(text);
  check_ = new QCheckBox(QString::fromUtf8(uitext::replacephoto::kRemember), this);
  check_->setObjectName(QStringLiteral("CheckBoxNoShowAgain"));
  col->addWidget(check_);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  yes_ = new QPushButton(QString::fromUtf8(uitext::dialog::kYes), this);
  no_ = new QPushButton(QString::fromUtf8(uitext::dialog::kNo), this);
  yes_->setDefault(true);
  for (QPushButton* b : {yes_, no_}) {
    b->setMinimumWidth(90);
    row->addWidget(b);
  }
  col->addLayout(row);
  // done() ends exec() with the given code, so the button's answer reaches AskReplacePhoto
  // unchanged.
  connect(yes_, &QPushButton::clicked, this, [this] { done(IDYES); });
  connect(no_, &QPushButton::clicked, this, [this] { done(IDNO); });
  setFixedWidth(420);
}

TDialogAnswer AskReplacePhoto(QWidget* owner, bool& noShowAgain) {
  TFormReplacePhoto form(owner);
  const int code = Hook() ? Hook()(form) : form.exec();
  // The box is read whatever the answer, so it can come back ticked with IDCANCEL too.
  noShowAgain = form.CheckBoxNoShowAgain()->isChecked();
  // Escape or the close button makes exec() return 0 (Rejected); that and other unknown codes
  // become IDCANCEL.
  return code == IDYES || code == IDNO ? static_cast<TDialogAnswer>(code) : IDCANCEL;
}

}  // namespace vx
