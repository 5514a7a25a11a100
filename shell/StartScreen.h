// TFormStart: the start screen.  It offers "Открыть фото", the recent
// photos, the online tutorial and eight showcase previews, each standing
// for a preset of a category: choosing one asks for a photo and opens it
// with that preset loaded.  Results: 1 (a photo was chosen) or 11 (closed,
// the program ends).
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "shell/MessageDialogRules.h"
#include "shell/StartScreenRules.h"
#include "shell/Timers.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QPushButton;

namespace vx {

// The start screen's results: a photo was chosen, or the screen was closed.
inline constexpr TDialogAnswer kStartResultOk = IDOK;
inline constexpr TDialogAnswer kStartResultClose = IDCLOSE;

// The open dialog of the program (filters of OpenDialogFilters).  With
// checkSupported, a file of an unsupported extension shows "Данный файл не
// поддерживается, выберите другой файл." and the dialog again, until a
// supported file is picked or the dialog is cancelled (empty result).
QString ChooseImageFile(QWidget* parent, bool checkSupported);
// Readies the open dialog: Qt's own dialog (in the program's language and
// skin), the detail view, the folder of the last photo (else the user's
// pictures folder), and FileDialogRect's size and place on the parent's
// window.
void ConfigureOpenDialog(QFileDialog& dialog, QWidget* parent);
// Tests: answers in place of the file dialog (an empty text cancels).  An
// empty function restores the dialog.
void SetOpenFileDialogHook(std::function<QString()> hook);

class TFormStart : public QDialog {
  Q_OBJECT
 public:
  explicit TFormStart(QWidget* parent = nullptr);

  // The photo chosen and, when a showcase preview was used, its entry.
  QString ImagePath;
  int ChosenPreset = -1;
  const std::vector<TPresetImages>& PresetImages() const { return presetImages_; }
  const TPresetImages* ChosenPresetEntry() const;

  // The actions of the screen.
  void OpenPhotoClicked();
  void PreviewClicked(int index);
  void OpenImageStart(const QString& fileName);
  void FillRecentMenu();

  QPushButton* OpenButton() const { return btnOpen_; }
  QLabel* RecentLink() const { return btnOldFiles_; }
  QLabel* TutorialLink() const { return labelOnlineHelp_; }
  QLabel* PreviewCaption(int i) const { return captions_[i]; }
  QMenu* RecentMenu() const { return recentMenu_; }
  const QList<QAction*>& RecentItems() const { return recentItems_; }
  // How often a drag on the screen's ground started moving the window.
  int WindowMovesStarted() const { return movesStarted_; }

 protected:
  void showEvent(QShowEvent*) override;
  // A press on the ground only arms the move; the move starts once the
  // mouse has been dragged past the drag distance, so a click or a tap
  // (however short) never leaves the window hanging on the pointer.
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<TPresetImages> presetImages_;
  QPushButton* btnOpen_ = nullptr;
  QLabel* btnOldFiles_ = nullptr;
  QLabel* labelOnlineHelp_ = nullptr;
  QLabel* images_[kStartPreviewCount] = {};
  QLabel* captions_[kStartPreviewCount] = {};
  QMenu* recentMenu_ = nullptr;
  QList<QAction*> recentItems_;
  TCoalescingTimer welcomeTimer_;
  bool moveArmed_ = false;
  QPoint pressAt_;
  int movesStarted_ = 0;
};

}  // namespace vx
