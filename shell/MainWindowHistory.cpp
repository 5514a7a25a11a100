// The main window's side of the undo history: the history's host (what a
// snapshot records of the window and how a step rebuilds it), the undo and
// redo buttons and their actions.
#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "effects/AppUtils.h"
#include "platform/Paths.h"
#include "effects/UiText.h"
#include "shell/EditPreset.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/PreviewLayers.h"

namespace vx {

class TMainWindowHistoryHost : public IHistoryHost {
 public:
  explicit TMainWindowHistoryHost(TMainWindow& w) : w_(w) {}

  TEffectsManager& HistoryEffects() override { return w_.document_->Effects; }
  TLayerCollection& HistoryLayers() override { return w_.preview_->Layers(); }
  TPoint HistoryBitmapSize() const override {
    const TBitmap32& b = w_.preview_->Bitmap();
    return TPoint{b.Width(), b.Height()};
  }

  int HistoryCategoryCount() const override { return w_.gallery_->CategoryCount(); }
  int HistoryCategoryIndex() const override { return w_.gallery_->CategoryIndex(); }
  int HistoryPresetIndex() const override { return w_.gallery_->Grid()->SelectedIndex(); }
  void HistorySelectCategory(int index) override { w_.gallery_->SelectCategory(index); }
  void HistoryShowSelectedCategory() override { w_.gallery_->ShowSelectedCategory(); }
  void HistorySelectPreset(int index) override {
    TPresetGallery& g = *w_.gallery_;
    g.SelectItem(index);
    // The restored preset is the one the preview shows: the gallery keeps
    // framing it after a refill, and the next click on it applies it anew.
    if (index >= 0 && index < g.ItemCount()) {
      g.ShownPresetFile = ChangeFileExt(g.ItemFileName(index), ".eff");
      g.OldCategory = g.CategoryIndex();
      g.OldPreset = index;
    }
  }

  void HistoryDoPreview() override { w_.DoPreview(); }
  void HistoryResetAllToDefault() override { w_.ResetAllToDefault(); }
  void HistoryClearSelection() override {
    w_.SetSelection(nullptr);
    w_.FreeBand();
  }
  TCustomLayer* HistorySelectedLayer() const override { return w_.Selection(); }
  void HistoryLayerRestored(TPositionedLayer&) override {}
  TStatus HistoryLoadClipart(TPicturesLayer& layer) override {
    return layer.RebuildBitmap();
  }
  void HistoryInvalidatePreview() override { w_.preview_->update(); }
  int HistoryActivePage() const override { return w_.ActivePage(); }
  void HistoryApplyButtons(const THistoryButtons& b) override {
    w_.btnUndo_->setEnabled(b.Undo);
    w_.btnRedo_->setEnabled(b.Redo);
    w_.menuItemUndo_->setEnabled(b.Undo);
    w_.menuItemRedo_->setEnabled(b.Redo);
    // The pages' own buttons, where they are built.
    auto set = [this](const char* name, std::optional<bool> on) {
      if (!on) return;
      if (auto* button = w_.findChild<QAbstractButton*>(QString::fromLatin1(name))) button->setEnabled(*on);
    };
    set("BtnClearAllEffects", b.ClearAll);
    set("BtnDeleteFrame", b.DeleteFrame);
    set("BtnDelTextLayer", b.DelTextLayer);
    set("BtnDelClipartLayer", b.DelClipartLayer);
  }
  void HistoryReportError(const std::string& message) override { ShowMessageBox(message, MB_OK | MB_ICONERROR); }

 private:
  TMainWindow& w_;
};

void TMainWindow::BuildHistory(QWidget* bottom, QHBoxLayout* row) {
  auto makeButton = [&](const char* name, const QString& glyph, const char* hint) {
    auto* b = new QToolButton(bottom);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(glyph);
    b->setToolTip(QString::fromUtf8(hint));
    b->setFixedSize(34, 30);
    b->setEnabled(false);
    row->addWidget(b);
    return b;
  };
  btnUndo_ = makeButton("BtnUndo", QStringLiteral("↶"), uitext::history::kUndoHint);
  btnRedo_ = makeButton("BtnRedo", QStringLiteral("↷"), uitext::history::kRedoHint);
  menuItemUndo_ = new QAction(QString::fromUtf8(uitext::history::kUndo), this);
  menuItemUndo_->setObjectName(QStringLiteral("MenuItemUndo"));
  menuItemUndo_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
  menuItemUndo_->setEnabled(false);
  menuItemRedo_ = new QAction(QString::fromUtf8(uitext::history::kRedo), this);
  menuItemRedo_->setObjectName(QStringLiteral("MenuItemRedo"));
  menuItemRedo_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
  menuItemRedo_->setEnabled(false);
  addAction(menuItemUndo_);
  addAction(menuItemRedo_);
  connect(btnUndo_, &QToolButton::clicked, this, [this] { BtnUndoClick(); });
  connect(btnRedo_, &QToolButton::clicked, this, [this] { BtnRedoClick(); });
  connect(menuItemUndo_, &QAction::triggered, this, [this] { BtnUndoClick(); });
  connect(menuItemRedo_, &QAction::triggered, this, [this] { BtnRedoClick(); });
  historyHost_ = std::make_unique<TMainWindowHistoryHost>(*this);
  document_->History.SetHost(historyHost_.get());
  document_->History.ClearHistory();
}

void TMainWindow::HistoryStep(bool forward) {
  // A pending strength change is drawn first, so the step starts from what
  // the user sees.
  if (strengthTimer_.IsPending()) UpdateStrengthEff();
  // In the preset editor its edits are not yet a step of their own: they
  // become one first (an edit still waiting for its pause included), so an
  // undo takes back the edits, not the preset under them.
  const bool editing = editPreset_ && effectUse_->currentIndex() == 1;
  if (editing) {
    editPreset_->TimerApplyEff().Flush();
    document_->AddHistoryIfChanged(document_->Effects.SaveToString());
  }
  const bool stepped = forward ? document_->History.Redo() : document_->History.Undo();
  if (stepped) document_->SetModified(true);
  document_->Changed(dcHistory | dcEffects);
  // The editor shows the stack the step restored.
  if (editing && stepped) editPreset_->OpenEditor();
}

void TMainWindow::BtnUndoClick() { HistoryStep(false); }

void TMainWindow::BtnRedoClick() { HistoryStep(true); }

}  // namespace vx
