// TPresetGallery: the preset side of the effects page: the category button
// with its menu and the "‹" / "›" steps, the keyword search box, and the
// thumbnail grid (BrowserImages) whose thumbnails the renderer thread fills
// in.  It fills itself from the preset catalogue, is the renderer's
// gallery (IPresetGallery) and owns the one thumbnail renderer
// (CurPrewUpdater) with its stop flag (BreackPreviewUpdater).
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/EffectsManager.h"
#include "shell/PresetCatalog.h"
#include "shell/ThumbnailGrid.h"
#include "shell/ThumbnailRenderer.h"
#include "shell/Timers.h"

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace vx {

class TPresetGallery : public QWidget, public IPresetGallery {
  Q_OBJECT
 public:
  // catalog: the categories, preset files, display names and keywords; it
  // outlives the gallery.
  explicit TPresetGallery(TPresetCatalog& catalog, QWidget* parent = nullptr);
  ~TPresetGallery() override;

  // Where the renderer takes its copies of the photo and the preview width
  // from (read on the GUI thread when a renderer starts).
  void SetPhotoSource(std::function<std::shared_ptr<const TBitmap32>()> photo, std::function<int()> previewWidth);
  TPresetCatalog& Catalog() const { return catalog_; }

  // --- IPresetGallery ---
  void ClearItems(int thumbWidth, int thumbHeight) override;
  void AddItem(const std::string& fileName, const TBitmap32& thumbnail) override;
  int ItemCount() const override;
  int ItemState(int index) const override;
  void SetItemState(int index, int state) override;
  std::string ItemFileName(int index) const override;
  void SetThumbnail(int index, const TBitmap32& thumbnail) override;
  void SelectItem(int index) override;
  void LockPainting(bool locked) override;
  void Invalidate() override;

  // --- categories ---
  // Reads the catalogue's categories and fills the menu; selects category 0.
  void FillCategories();
  int CategoryCount() const { return catalog_.CategoryCount(); }
  int CategoryIndex() const { return categoryIndex_; }
  // Selects a category (no fill) and shows its display name on the button.
  void SelectCategory(int index);
  // Selects the category of that folder name; false when it is not listed.
  bool SelectCategoryByFolder(const std::string& folder);
  // The caption of the category button: the shown category.
  std::string CategoryCaption() const { return caption_; }
  // ListBoxPresetCategoryesListClick: fills the gallery with the selected
  // category and restarts the thumbnails.
  void ShowSelectedCategory();
  // The menu item, "‹" and "›": select, show, highlight the preset applied
  // last when it is this category's.
  void SwitchToCategory(int index);
  void StepCategory(bool forward);

  // --- thumbnails ---
  void UpdateAllPreview();
  void StopThumbnailRenderer();
  bool BreackPreviewUpdater = false;
  // What the thumbnail renders could not do since the last call (each
  // failure once); the window shows it with its own.
  TRenderStatus TakeRenderFailures();
  TUpdaterCurrPresetPage* CurPrewUpdater() const { return updater_.get(); }
  // Tests: called with each new renderer before it starts.
  std::function<void(TUpdaterCurrPresetPage&)> OnRendererCreatedForTesting;

  // --- selection and applying ---
  // The preset file the preview shows (empty: none).  Every fill of the
  // gallery frames its item, or nothing when it is not listed, so the
  // frame always marks what the preview shows.
  std::string ShownPresetFile;
  void HighlightShownPreset();
  // SelectPresetByName: highlights the first item whose file name without
  // extension equals name; never applies it.
  void SelectPresetByName(const std::string& name);
  std::string GetCurrentPresetFileName() const;
  int OldCategory = -1;
  int OldPreset = -1;
  // The preset of item idx was chosen by the user (its ".eff" path).
  std::function<void(int idx, const std::string& presetFile)> OnPresetChosen;

  // --- user presets ---
  // "Удалить пресет": asks, then removes the selected user preset's item,
  // thumbnail, name line (the user's Names.dat is written back) and file.
  void DeleteSelectedPreset();
  QMenu* PresetMenu() const { return presetMenu_; }

  // --- search ---
  QLineEdit* SearchBox() const { return search_; }
  void RunSearchNow();
  bool ShowingSearchResults() const { return searching_; }

  TThumbnailGrid* Grid() const { return grid_; }
  QPushButton* CategoryButton() const { return btnCategory_; }
  QToolButton* BackButton() const { return btnBack_; }
  QToolButton* NextButton() const { return btnNext_; }
  QMenu* CategoryMenu() const { return menu_; }
  // The display name of an item (its key's name, or the key), and as its
  // cell shows it (cut with an ellipsis when it does not fit).
  QString ItemDisplayName(int index) const;
  QString ShownCaption(int index) const;
  // The picture of a cell: the thumbnail box fitted to the photo's aspect.
  QSize PictureSize() const { return picture_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PaintCell(QPainter& p, int index, const QRect& cell, bool selected);
  // Narrows the cells to an upright photo's picture (GalleryPictureSize).
  void FitCellsToPhoto();
  int CaptionWidth() const;
  void OnUserSelect(int index);
  void OnHover(int index);
  void SearchTextChanged();
  void ResetSearchBox();
  TBitmap32 MakePlaceholder() const;

  TPresetCatalog& catalog_;
  TThumbnailGrid* grid_ = nullptr;
  QPushButton* btnCategory_ = nullptr;
  QToolButton* btnBack_ = nullptr;
  QToolButton* btnNext_ = nullptr;
  QLineEdit* search_ = nullptr;
  QToolButton* btnClear_ = nullptr;
  QMenu* menu_ = nullptr;
  QMenu* presetMenu_ = nullptr;
  TCoalescingTimer searchTimer_;
  int categoryIndex_ = -1;
  std::string caption_;
  bool searching_ = false;
  bool searchEditing_ = false;
  int lastHover_ = -1;
  QImage busyMark_;
  QSize picture_{kThumbWidth, kThumbHeight};
  std::function<std::shared_ptr<const TBitmap32>()> photo_;
  std::function<int()> previewWidth_;
  std::unique_ptr<TUpdaterCurrPresetPage> updater_;
  TRenderStatus renderFailures_;
};

}  // namespace vx
