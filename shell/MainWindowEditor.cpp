// The main window's effect-settings page: the page switch between the
// preset gallery and the preset editor, the editor's creation and opening,
// and the parameter timer that turns the editor's changes into a render;
// and the menu's about and settings dialogs.
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "effects/UiText.h"
#include "shell/EditPreset.h"
#include "shell/EditorDialogs.h"
#include "shell/MainWindow.h"
#include "shell/Online.h"

namespace vx {

// Puts the preset gallery and the preset editor on two pages of one stack and moves between them.
// Going to the editor creates it on first use, with a host of callbacks into the window, and
// reopens it on the current effects. Going back flushes the editor's pending change and records
// the edits in the history. Changes made in between restart timerApplyParam_, which renders when
// it fires. BuildEditorPage needs gallery_ to exist and side to carry a QVBoxLayout.
void TMainWindow::BuildEditorPage(QWidget* side) {
  auto* layout = static_cast<QVBoxLayout*>(side->layout());
  effectUse_ = new QStackedWidget(side);
  effectUse_->setObjectName(QStringLiteral("PageControlEffectUse"));
  auto* preview = new QWidget(effectUse_);
  preview->setObjectName(QStringLiteral("TabSheetEffectPreview"));
  auto* pl = new QVBoxLayout(preview);
  pl->setContentsMargins(0, 0, 0, 8);
  pl->setSpacing(8);
  gallery_->setParent(preview);
  pl->addWidget(gallery_, 1);
  btnShowParams_ = new QPushButton(QString::fromUtf8(uitext::main::kShowEffectSettings), preview);
  btnShowParams_->setObjectName(QStringLiteral("BtnShowPresetParams"));
  btnShowParams_->setMinimumHeight(30);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(10, 0, 10, 0);
  row->addWidget(btnShowParams_);
  pl->addLayout(row);
  auto* setting = new QWidget(effectUse_);
  setting->setObjectName(QStringLiteral("TabSheetEffectSetting"));
  auto* sl = new QVBoxLayout(setting);
  sl->setContentsMargins(0, 0, 0, 8);
  sl->setSpacing(8);
  panelContainerFrame_ = new QWidget(setting);
  panelContainerFrame_->setObjectName(QStringLiteral("PanelContainerFrame"));
  auto* fl = new QVBoxLayout(panelContainerFrame_);
  fl->setContentsMargins(0, 0, 0, 0);
  sl->addWidget(panelContainerFrame_, 1);
  btnShowPresets_ = new QPushButton(QString::fromUtf8(uitext::main::kBackToPresets), setting);
  btnShowPresets_->setObjectName(QStringLiteral("BtnShowPresets"));
  btnShowPresets_->setMinimumHeight(30);
  auto* row2 = new QHBoxLayout;
  row2->setContentsMargins(10, 0, 10, 0);
  row2->addWidget(btnShowPresets_);
  sl->addLayout(row2);
  // The order fixes the indexes: 0 is the gallery and 1 the editor. The two button handlers and
  // HistoryStep rely on these numbers.
  effectUse_->addWidget(preview);
  effectUse_->addWidget(setting);
  layout->addWidget(effectUse_);
  timerApplyParam_.SetAction([this] { DoPreview(); });
  connect(btnShowParams_, &QPushButton::clicked, this, [this] { BtnShowPresetParamsClick(); });
  connect(btnShowPresets_, &QPushButton::clicked, this, [this] { BtnShowPresetsClick(); });
}

void TMainWindow::BtnShowPresetParamsClick() {
  effectUse_->setCurrentIndex(1);
  // The editor is built once and kept, so until the first visit editPreset_ is null and other code
  // tests it before use.
  if (!editPreset_) {
    TEditPresetHost h;
    h.Effects = &document_->Effects;
    h.HasPhoto = [this] { return document_->HasPhoto(); };
    h.DoPreview = [this] { DoPreview(); };
    h.RepaintPreview = [this] { RenderPreview(); };
    h.RestartParamTimer = [this] { timerApplyParam_.Restart(); };
    // The tone dialogs start from the finished preview.
    h.PreviewBitmap = [this] {
      WaitPreviewIdle();
      return preview_->Bitmap();
    };
    h.ShowInPreview = [this](const TBitmap32& b) {
      // The caller's bitmap is const and stays its own, so a copy is made for SetBitmap to take
      // over.
      TBitmap32 copy = b;
      preview_->SetBitmap(std::move(copy));
    };
    h.PreviewControlSize = [this] { return preview_->size(); };
    h.SettingsPanelHeight = [this] { return panelContainerFrame_->height(); };
    h.ChangeParams = &ChangeParams;
    editPreset_ = new TFormEditPreset(std::move(h), panelContainerFrame_);
    panelContainerFrame_->layout()->addWidget(editPreset_);
  }
  // Runs on every visit, not just the first, because the effects may have changed while the
  // gallery was shown.
  editPreset_->OpenEditor();
  editPreset_->show();
}

void TMainWindow::BtnShowPresetsClick() {
  // The flush comes first, so an edit still waiting on its timer is part of the string compared
  // for the history below.
  if (editPreset_) editPreset_->TimerApplyEff().Flush();
  effectUse_->setCurrentIndex(0);
  // The edits made in the editor become one history step (none when
  // nothing changed).
  document_->AddHistoryIfChanged(document_->Effects.SaveToString());
}

void TMainWindow::ShowAboutDialog() {
  TFormAbout about(this);
  RunDialog(about);
}

void TMainWindow::RunStartupChecks() {
  // The update check runs only when CheckNewsIfDue returns false, so one start makes at most one
  // of the two calls succeed in turn.
  if (!online_->CheckNewsIfDue()) online_->CheckUpdatesIfDue();
}

void TMainWindow::CheckUpdatesNow() { online_->CheckUpdatesNow(); }

void TMainWindow::ShowSettingsDialog() {
  TFormSettings settings(Settings, this);
  RunDialog(settings);
}

}  // namespace vx
