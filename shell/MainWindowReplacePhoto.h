// TFormReplacePhoto: the question asked when another photo replaces one that
// carries effects or decoration: "Да" (6) keeps them, "Нет" (7) starts
// anew, closing otherwise gives 2; a check box remembers the answer.
#pragma once

#include <QDialog>
#include <functional>

#include "shell/MessageDialogRules.h"

class QCheckBox;
class QPushButton;

namespace vx {

class TFormReplacePhoto : public QDialog {
  Q_OBJECT
 public:
  explicit TFormReplacePhoto(QWidget* parent = nullptr);
  QCheckBox* CheckBoxNoShowAgain() const { return check_; }
  QPushButton* YesButton() const { return yes_; }
  QPushButton* NoButton() const { return no_; }

 private:
  QCheckBox* check_ = nullptr;
  QPushButton* yes_ = nullptr;
  QPushButton* no_ = nullptr;
};

// Shows the question modally; returns IDYES, IDNO or IDCANCEL and the check
// box state.  Tests: a hook answers in place of the modal loop (it may tick
// the box).
TDialogAnswer AskReplacePhoto(QWidget* owner, bool& noShowAgain);
using TReplacePhotoHook = std::function<int(TFormReplacePhoto&)>;
void SetReplacePhotoHook(TReplacePhotoHook hook);

}  // namespace vx
