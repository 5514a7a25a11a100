// TMainWindow: the main window of the program (MainForm).  It owns the
// photo document (photo, preview sources, effect stack, history; see
// PhotoDocument.h), the preset gallery with its thumbnail
// renderer, the preview control and the overall strength; it shows the
// start screen while it is created and saves its settings, placement and
// recent photos when it closes.  Every render it starts passes its own
// render context; the engine never reads the window.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/EffectsManager.h"
#include "platform/Bitmap32.h"
#include "platform/Geometry.h"
#include "shell/Application.h"
#include "shell/ClipartRules.h"
#include "shell/CropEditorRules.h"
#include "shell/Gallery.h"
#include "shell/PhotoDocument.h"
#include "shell/PresetCatalog.h"
#include "shell/PreviewView.h"
#include "shell/Settings.h"
#include "shell/Timers.h"
#include "shell/TitleBar.h"

class QAction;
class QHBoxLayout;
class QMouseEvent;
class QUrl;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QToolButton;
class QStackedWidget;

namespace vx {

struct TMainMenus;
class TBitmapLayer;
class TCustomLayer;
class TPositionedLayer;
class TRubberbandLayer;
class TRubberbandLayerEx;
class TThumbnailGrid;
struct TLayerPages;

struct TMainWindowOptions {
  // Shown modally by Start() unless a photo is given here.
  bool ShowStartScreen = true;
  QString StartPhoto;          // open this photo in place of the start screen
  std::string StartPresetPath; // with this preset preloaded (a file below Data/Presets)
  // The screen the preview box is derived from; empty: the window's screen.
  QSize ScreenSize;
};

class TMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainWindow(TMainWindowOptions options = {}, QWidget* parent = nullptr);
  ~TMainWindow() override;

  // The start screen, the photo, the preview and the first gallery.  False
  // when no photo was chosen: the close handling has run and the window
  // must not be shown.
  bool Start();

  // The photo document: the photo, its preview sources, crop, turn and
  // corrections, the effect stack, the file name, the modified flags and the
  // history.  The window owns it and observes its changes.
  TPhotoDocument& Document() { return *document_; }
  const TPhotoDocument& Document() const { return *document_; }
  // The presets: categories, files, display names (AssociateNamesList),
  // favourites, keywords and user presets; the gallery fills itself from it.
  TPresetCatalog& Catalog() { return *catalog_; }

  // --- state of the window ---
  bool FirstActivate = true;
  std::string PreloadPreset;
  TProgramSettings Settings;

  // --- operations ---
  bool OpenImage(const QString& fileName);
  void RestorePreview();
  // Starts the preview's render of the stack on the preview thread (the
  // window keeps answering; the newest render replaces the shown image when
  // it is done) and shows what the renders could not do when it arrives.
  void DoPreview();
  // Waits for the preview's newest render and shows it: for code and tests
  // that must see the finished preview.
  void WaitPreviewIdle();
  bool PreviewPending() const;
  class TPreviewRenderer& PreviewRenderer() const { return *previewRenderer_; }
  void UpdateStrengthEff();
  void ResetAllToDefault();
  bool IsBitmapEmpty() const;
  void ApplyPreset(int idx, const std::string& presetFile);
  void OpenRecentPhoto(int tag);
  void FillRecentPhotoMenu();
  void LoadSettings();
  void SaveSettings();
  // The preset editor page (PageControlEffectUse's second page): opened by
  // "Настройки эффекта", left by "Вернуться к пресетам", which records the
  // edits as one history entry.  ChangeParams: the editor's controls are
  // being filled; its change handlers ignore changes meanwhile.
  void BtnShowPresetParamsClick();
  void BtnShowPresetsClick();
  bool ChangeParams = false;
  // The about box and the settings dialog of the menu (the settings are
  // stored when the window closes).
  void ShowAboutDialog();
  void ShowSettingsDialog();
  // The crop and correction editor ("Редактор", Ctrl+E): on "Применить"
  // the preview takes its cropped, corrected picture and the window its
  // values; on Cancel the angle is put back.  UpdateAngle: the editor's
  // turns (+90 or -90).  CropEditorValues: the document's crop, turn and
  // corrections as the editor takes them.
  void BtnEditImageClick();
  // User presets and keywords: "Сохранить пресет" under the preset editor
  // (LabelSavePresetClick), the keyword index (created with the window,
  // written back when it goes) and the keywords panel under the gallery.
  void LabelSavePresetClick();
  class TCardKeywords& Keywords() const { return *keywords_; }
  class TPresetKeywordsPanel* PanelPresetKeyWords() const { return keywordsPanel_; }
  QLabel* LabelSavePreset() const { return labelSavePreset_; }
  // Tests: the tick count the next user preset's file name takes.
  std::function<int32_t()> TickCountForTesting;
  void UpdateAngle(int rotate);
  TCropEditorValues CropEditorValues() const;
  QPushButton* BtnEditImage() const { return btnEdit_; }
  // The update and news checks: RunStartupChecks is what the start-up timer
  // runs in the program (the news first; the update check when the news
  // started nothing); CheckUpdatesNow is the menu's manual check.
  class TOnlineServices* Online() const { return online_; }
  void RunStartupChecks();
  void CheckUpdatesNow();
  class TFormEditPreset* EditPreset() const { return editPreset_; }
  QStackedWidget* PageControlEffectUse() const { return effectUse_; }
  QPushButton* BtnShowPresetParams() const { return btnShowParams_; }
  QPushButton* BtnShowPresets() const { return btnShowPresets_; }
  TCoalescingTimer& TimerApplyParam() { return timerApplyParam_; }
  // ApplicationEvents1Exception: the error report of an unhandled exception.
  void ReportException(const TExceptionInfo& info);

  // Hooks of later work.  SaveResult: the save of the result (the close
  // question's Yes); returns whether a file was written; unset: nothing is
  // saved and the window stays open.  StartupChecks: the news and update
  // check, run once by the one-shot start-up timer.
  std::function<bool()> SaveResult;
  // SaveImage: asks for a file and writes the full-size result there; true
  // when it was written (the result then counts as saved).  A failed write
  // is shown with its reason.  BtnSaveImageClick: the save command (through
  // SaveResult).  ItemPrintClick: the print preview of the full-size result.
  // Saving(): the final image is being made; no other save, print, photo
  // change or close starts meanwhile.
  bool SaveImage();
  void BtnSaveImageClick();
  void ItemPrintClick();
  bool Saving() const { return saving_; }
  // The title bar's menus (Menus.h); SyncMenus brings their items' enabled
  // and checked states in line with the window.  N6Click ("Очистить все"):
  // after the question, effects, frame, text and clipart go and the strength
  // returns to 100, as one undo step.
  TMainMenus& Menus() const { return *menus_; }
  void SyncMenus();
  void N6Click();
  std::function<void()> StartupChecks;

  // The undo and redo buttons and their window actions (Ctrl+Z, Ctrl+Y;
  // the menus show the same actions) step the document's History.  A step
  // marks the result modified.
  void BtnUndoClick();
  void BtnRedoClick();
  QToolButton* BtnUndo() const { return btnUndo_; }
  QToolButton* BtnRedo() const { return btnRedo_; }
  QAction* MenuItemUndo() const { return menuItemUndo_; }
  QAction* MenuItemRedo() const { return menuItemRedo_; }

  // --- controls ---
  TImage32View* ImagePreview() const { return preview_; }
  TPresetGallery* BrowserImages() const { return gallery_; }
  QSlider* TrackBarPresetVal() const { return strength_; }
  QLabel* LabelPresetVal() const { return strengthLabel_; }
  QPushButton* ButtonSave() const { return btnSave_; }
  QMenu* RecentMenu() const { return recentMenu_; }
  const QList<QAction*>& RecentItems() const { return recentItems_; }
  TCoalescingTimer& StrengthTimer() { return strengthTimer_; }
  TCoalescingTimer& TimerDialogs() { return timerDialogs_; }
  bool Closed() const { return closed_; }
  TTitleBar* TitleBar() const { return titleBar_; }
  QWidget* PagesPanel() const { return pagesPanel_; }
  QWidget* StrengthPanel() const { return strengthPanel_; }
  // FormResize: the page buttons and the strength panel centred by the
  // rules of MainWindowRules.
  void LayoutCentredPanels();

  // --- the undo history ---
  // History.Add: records the current state after a change (an applied
  // preset, an added, moved, restyled or deleted frame, text or clipart).
  // Called once for each change, never for one that changed nothing.
  void AddHistory();

  // --- the frames, text and clipart pages (MainWindowLayers.cpp) ---
  TLayerPages& LayerPages() const { return *layers_; }
  int ActivePage() const;
  // A page button or view menu item: that page active, no selection.
  void ButtonPageViewClick(int page);
  // The page buttons, the view menu, the bottom panel and the clear button
  // in line with the active page.
  void SetActivePage();
  // The one way the selection changes outside the preview's mouse handling.
  void SetSelection(TPositionedLayer* layer);
  TPositionedLayer* Selection() const;
  TRubberbandLayerEx* RBLayer() const;
  void FillFrameGallery();
  void BtnAddFrameClick();
  void ImageEnMViewBordersDblClick();
  void BtnDeleteFrameClick();
  void LoadClipartCategoryes();
  void SwitchClipartCategory(int index);
  void StepClipartCategory(bool next);
  void ShowClipartCategory(int index);
  // (0, 0): centred in the preview picture; else at that picture point.
  void AddClipart(int x, int y);
  void SelectByType(TLayersTypes type, int index, bool last);
  // LoadClipartPicture for a clipart layer; any other layer is refused.
  TStatus UpdateClipartLayer(TBitmapLayer& layer);
  // 0: record the layers' positions in fractions of the preview picture;
  // 1: put them back on the (rebuilt) preview picture.
  void UpdateLayerPos(int mode);
  void KeepAspMouseUp();
  void GrayOptMouseUp();
  void TimerSetImageParamTimer();
  void BtnDelClipartLayerClick();
  void PI_DelCurrLayerClick();
  void BtnClearAllEffectsClick();
  // What the text page does for the selection (set by the text page).
  struct TTextPageHooks {
    std::function<void(bool enabled)> TextEditor;        // enable the text controls
    std::function<void(bool enabled)> SetDeleteEnabled;  // its delete button
    std::function<void()> ShowTextLayerParams;          // fill the controls from the selection
    std::function<void()> RestartTextTimer;             // TimerSetTextParam
  } TextPage;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 public:
  // Opens the first dropped path when it exists as a file or folder.
  void DropFiles(const QList<QUrl>& urls);

 private:

 private:
  void BuildUi();
  // The least window size at which every control fits (MainWindowMinimumSize).
  void UpdateMinimumSize();
  bool FormCloseQuery();
  void FormClose();
  void ApplyStartChoice();
  void LoadStartImage(TBitmap32&& photo);
  void UpdatePhotoControls();
  QSize ScreenSize() const;
  void OpenPhotoCommand();
  void ShowLoadError(const std::string& reason);
  // RenderPreview asks the preview thread for a render of the stack over
  // the preview source, as DoPreview does, but leaves its failures waiting
  // in renderFailures_ for the next DoPreview; PreviewRendered takes the
  // finished render.  RedrawPreview draws the kept render over the preview
  // bitmap (which RestorePreview set) with the current strength, on the GUI
  // thread (a few milliseconds at preview size); its failures wait too.
  TRenderContext PreviewContext();
  void RenderPreview();
  void RequestPreview(bool showFailures);
  void PreviewRendered(struct TPreviewResult& result);
  void RedrawPreview();
  void SetPreviewBusy(bool busy);

  void BuildLayerPages();
  bool LayerGalleryEvent(QObject* watched, QEvent* e);
  bool HasLayerOfKind(bool text) const;
  bool AddSelectedFrame();
  void SetClipartControlsEnabled();
  void SetTextControls(bool enabled, bool deleteEnabled);
  void LoadBandMarker(TRubberbandLayerEx& band);
  TRubberbandLayerEx* NewBand(TPositionedLayer& child, bool proportional);
  void FreeBand();
  bool DeleteSelectedLayer();
  void ImagePreviewMouseDown(QMouseEvent* e, TCustomLayer* layer, bool doubleClick);
  void ImagePreviewMouseUp(QMouseEvent* e);
  void PopupLayerMenu(QMouseEvent* e);
  void LayerResizing(TRubberbandLayer& band, const TFloatRect& oldLocation, TFloatRect& newLocation);
  void GalleryMouseDown(TThumbnailGrid& grid, QPoint pos, Qt::KeyboardModifiers mods);
  void GalleryMouseMove(TThumbnailGrid& grid, QPoint globalPos, Qt::MouseButtons buttons);
  void GalleryMouseUp(TThumbnailGrid& grid, QPoint globalPos);
  std::unique_ptr<TLayerPages> layers_;

  TMainWindowOptions options_;
  std::unique_ptr<TPhotoDocument> document_;
  std::unique_ptr<TPresetCatalog> catalog_;
  // Reacts to the document's changes (the photo's controls).
  void DocumentChanged(TDocumentChanges what);
  TImage32View* preview_ = nullptr;
  TPresetGallery* gallery_ = nullptr;
  QSlider* strength_ = nullptr;
  QLabel* strengthLabel_ = nullptr;
  QLabel* caption_ = nullptr;
  QPushButton* btnSave_ = nullptr;
  QPushButton* btnReplace_ = nullptr;
  QToolButton* btnRecent_ = nullptr;
  QPushButton* btnEdit_ = nullptr;
  void BuildUserPresets();
  std::unique_ptr<class TCardKeywords> keywords_;
  class TPresetKeywordsPanel* keywordsPanel_ = nullptr;
  QLabel* labelSavePreset_ = nullptr;
  QToolButton* btnCompare_ = nullptr;
  QList<QPushButton*> pageButtons_;
  QWidget* sidePanel_ = nullptr;
  QWidget* topPanel_ = nullptr;
  QWidget* pagesPanel_ = nullptr;
  QWidget* bottomPanel_ = nullptr;
  QWidget* strengthPanel_ = nullptr;
  TTitleBar* titleBar_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QList<QAction*> recentItems_;
  TCoalescingTimer strengthTimer_;
  TCoalescingTimer timerDialogs_;
  TCoalescingTimer timerApplyParam_{delay::kEffectParamsMs};
  QStackedWidget* effectUse_ = nullptr;
  QWidget* panelContainerFrame_ = nullptr;
  QPushButton* btnShowParams_ = nullptr;
  QPushButton* btnShowPresets_ = nullptr;
  class TFormEditPreset* editPreset_ = nullptr;
  void BuildEditorPage(QWidget* side);
  // The undo and redo buttons and actions, and the history's host.
  void BuildHistory(QWidget* bottom, QHBoxLayout* row);
  void HistoryStep(bool forward);
  friend class TMainWindowHistoryHost;
  std::unique_ptr<IHistoryHost> historyHost_;
  QToolButton* btnUndo_ = nullptr;
  QToolButton* btnRedo_ = nullptr;
  QAction* menuItemUndo_ = nullptr;
  QAction* menuItemRedo_ = nullptr;
  class TOnlineServices* online_ = nullptr;
  bool closed_ = false;
  bool saving_ = false;
  std::unique_ptr<TMainMenus> menus_;
  void BuildMenus();
  TRenderStatus renderFailures_;
  class TPreviewRenderer* previewRenderer_ = nullptr;
  bool showFailuresOnRender_ = false;
  bool previewBusyCursor_ = false;
};

// The side panel's width and the top bars' heights (they shape the preview box).
inline constexpr int kSidePanelWidth = 340;
inline constexpr int kTopPanelHeight = 52;
inline constexpr int kTitlePanelHeight = kTitleBarHeight;
// The least height of the preview in the smallest window, and the least
// room between the centred panels and their neighbours.
inline constexpr int kMinPreviewHeight = 240;
inline constexpr int kCentredPanelGap = 16;

}  // namespace vx
