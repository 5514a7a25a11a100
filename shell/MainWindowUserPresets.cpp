// The main window's side of the user presets and the keywords: the keyword
// index behind the gallery's signs and search, the keywords panel under
// the gallery, and "Сохранить пресет" under the preset editor.
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "effects/AppUtils.h"
#include "effects/UiText.h"
#include "platform/Paths.h"
#include "shell/EditPreset.h"
#include "shell/EditorDialogs.h"
#include "shell/Keywords.h"
#include "shell/MainWindow.h"
#include "shell/PreviewRenderer.h"
#include "shell/MessageDialog.h"
#include "shell/Settings.h"
#include "shell/UserPresets.h"

namespace vx {

void TMainWindow::BuildUserPresets() {
  keywords_ = std::make_unique<TCardKeywords>(ProgramDir(), catalog_->UserDir());
  TCardKeywords* k = keywords_.get();
  catalog_->HasKeywords = [k](const std::string& path) { return k->IsKeywordsApply(path); };
  catalog_->KeywordMatches = [k](const std::string& text) { return k->Search(text); };

  // The keywords panel between the gallery and "Настройки эффекта".
  QWidget* thumbs = effectUse_->widget(0);
  keywordsPanel_ = new TPresetKeywordsPanel(
      *k, [this] { return gallery_->GetCurrentPresetFileName(); }, [this] { gallery_->Invalidate(); }, thumbs);
  static_cast<QVBoxLayout*>(thumbs->layout())->insertWidget(1, keywordsPanel_);
  // The chosen preset's keywords are shown as it is applied.
  auto chosen = gallery_->OnPresetChosen;
  gallery_->OnPresetChosen = [this, chosen](int idx, const std::string& file) {
    if (chosen) chosen(idx, file);
    keywordsPanel_->ShowFor(file);
  };

  // "Сохранить пресет" under the preset editor.
  QWidget* setting = effectUse_->widget(1);
  labelSavePreset_ = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(QString::fromUtf8(uitext::main::kSavePreset)), setting);
  labelSavePreset_->setObjectName(QStringLiteral("LabelSavePreset"));
  labelSavePreset_->setAlignment(Qt::AlignCenter);
  labelSavePreset_->setCursor(Qt::PointingHandCursor);
  connect(labelSavePreset_, &QLabel::linkActivated, this, [this] { LabelSavePresetClick(); });
  static_cast<QVBoxLayout*>(setting->layout())->addWidget(labelSavePreset_);
}

void TMainWindow::LabelSavePresetClick() {
  TEffectsManager& effects = document_->Effects;
  if (effects.EffectsCount() == 0) {
    ShowMessageBox(uitext::main::kPresetNeedsEffects, MB_OK | MB_ICONINFORMATION);
    return;
  }
  TSavePresetHost host;
  host.Effects = &effects;
  host.Photo = document_->OriginalBitmap;
  host.PreviewWidth = preview_->Bitmap().Width();
  host.UserDir = catalog_->UserDir();
  host.DriveSerial = SystemDriveSerial().toStdString();
  host.TickCount = TickCountForTesting;
  TFormSavePreset dialog(std::move(host), this);
  // The preset's picture is rendered with the window's stack: the preview's
  // kept render is set aside meanwhile.  The editor's pending change is
  // rendered first, so no preview render arrives under the dialog.
  if (editPreset_) editPreset_->TimerApplyEff().Flush();
  timerApplyParam_.Flush();
  WaitPreviewIdle();
  int answer = 0;
  {
    TKeptRenderScope keep(effects);
    answer = RunDialog(dialog);
  }
  if (answer != QDialog::Accepted) return;
  // The user's presets are shown, the new one among them.
  catalog_->LoadNames();
  effectUse_->setCurrentIndex(0);
  gallery_->SwitchToCategory(catalog_->CategoryCount() - 1);
  gallery_->SelectPresetByName(ExtractFileNameNoExt(dialog.SavedFile()));
  AddHistory();
}

}  // namespace vx
