/*
 * Shows a fixed-size modal picker around a TThumbnailGrid that is filled once, in the constructor.
 * The caller may then move the selection with SelectFile, run the dialog and read SelectedFile;
 * both match items to files through the FileName stored in the grid.
 */
#include "shell/TextureDialog.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "effects/AppUtils.h"
#include "effects/UiText.h"
#include "shell/EditorDialogs.h"
#include "shell/EditorDialogsRules.h"
#include "shell/TextPageRules.h"
#include "shell/ThumbnailGrid.h"

namespace vx {

TFormTxtTexture::TFormTxtTexture(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormTxtTexture"));
  setWindowTitle(QString::fromUtf8(uitext::textures::kPickerTitle));
  setModal(true);
  setFixedSize(514, 334);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(10, 10, 10, 10);
  col->setSpacing(10);
  view_ = new TThumbnailGrid(this);
  view_->setObjectName(QStringLiteral("TempView"));
  view_->SetThumbnailSize(QSize(80, 80));
  view_->SetCellSize(QSize(88, 88));
  view_->SetThumbnailBorder(4);
  view_->SetShowCaptions(false);
  view_->SetEmptyText(QString::fromUtf8(uitext::textures::kNoTextures));
  col->addWidget(view_, 1);
  col->addLayout(OkCancelRow(this, QString::fromUtf8(uitext::textures::kPickerOK)));
  connect(view_, &TThumbnailGrid::itemDoubleClicked, this, [this] { accept(); });
  // Items added between these calls don't each trigger a relayout; EndUpdate does one for all of
  // them.
  view_->BeginUpdate();
  AddPictureThumbnails(view_, ImageBrowserPictures(std::filesystem::path(ProgramPath(kTextTexturesFolder))));
  view_->EndUpdate();
  view_->SetSelectedIndex(view_->Count() > 0 ? 0 : -1);
}

void TFormTxtTexture::SelectFile(const std::string& path) {
  if (path.empty()) return;
  const std::filesystem::path wanted(path);
  for (int i = 0; i < view_->Count(); ++i) {
    std::error_code ec;
    const std::filesystem::path item(view_->Item(i).FileName.toStdString());
    // equivalent also matches two spellings of one file, such as a relative and an absolute path.
    // With ec a missing file counts as no match instead of throwing, and without a match the
    // current selection stays.
    if (item == wanted || std::filesystem::equivalent(item, wanted, ec)) {
      view_->SetSelectedIndex(i);
      return;
    }
  }
}

std::string TFormTxtTexture::SelectedFile() const {
  const int i = view_->SelectedIndex();
  return view_->IsValidIndex(i) ? view_->Item(i).FileName.toStdString() : std::string();
}

}  // namespace vx
