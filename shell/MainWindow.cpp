#include "shell/MainWindow.h"

#include "shell/Keywords.h"
#include "shell/UserPresets.h"

#include "shell/Online.h"

#include <exception>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QOperatingSystemVersion>
#include <QSysInfo>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "effects/AppUtils.h"
#include "effects/UiText.h"
#include "platform/ImageHelpers.h"
#include "platform/Paths.h"
#include "shell/Application.h"
#include "shell/EditPreset.h"
#include "shell/ErrorReport.h"
#include "shell/MainWindowLayers.h"
#include "shell/MainWindowReplacePhoto.h"
#include "shell/MainWindowRules.h"
#include "shell/Menus.h"
#include "shell/MessageDialog.h"
#include "shell/PreviewLayers.h"
#include "shell/PreviewRenderer.h"
#include "shell/StartScreen.h"
#include "shell/Style.h"

namespace vx {

namespace {

QString StrengthText(int percent) {
  return QString::fromStdString(uitext::FormatText(StrengthLabelFormat(), std::to_string(percent))) +
         QStringLiteral("%");
}

}  // namespace

TMainWindow::TMainWindow(TMainWindowOptions options, QWidget* parent)
    : QMainWindow(parent),
      layers_(std::make_unique<TLayerPages>()),
      options_(std::move(options)),
      document_(std::make_unique<TPhotoDocument>()),
      catalog_(std::make_unique<TPresetCatalog>()),
      strengthTimer_(delay::kStrengthMs),
      timerDialogs_(delay::kStartupDialogsMs) {
  setObjectName(QString::fromUtf8(setting::kMainFormName));
  // The window draws its own title bar and frame in the skin.
  setWindowFlag(Qt::FramelessWindowHint, true);
  // 1. The recent photos.
  RecentPhotos().Load();
  // 2. Fields start as declared.
  // 3. Settings: read after the controls (step 7), whose sizes give the
  // window the minimum its placement respects; before the window is shown.
  // 4. The effect stack.
  // (The document made it.)  The window follows the document's photo.
  document_->Observe([this](TDocumentChanges what) { DocumentChanged(what); });
  // The preview renders on its own thread from copies the window hands it.
  previewRenderer_ = new TPreviewRenderer(this);
  previewRenderer_->OnResult = [this](TPreviewResult& r) { PreviewRendered(r); };
  setAcceptDrops(true);
  // 5. Caption.
  setWindowTitle(QStringLiteral("%1 %2").arg(QString::fromUtf8(uitext::product::kTitle),
                                             QString::fromUtf8(uitext::product::kVersion)));
  // 6. The per-user folder (the catalogue found it) and the lists.
  EnsureUserPresetFiles(catalog_->UserDir(), catalog_->PresetsFolder());
  // 7, 8. The controls and the names; then the settings and the placement.
  BuildUi();
  LoadSettings();
  online_ = new TOnlineServices(this);
  // The news dialog's check box and the settings dialog change one setting,
  // which is written back when the window closes.
  online_->NewsSettingChanged = [this](bool follow) { Settings.ZorNews = follow; };
  catalog_->LoadNames();
  BuildUserPresets();
  // 9. The categories: category 0 selected.
  gallery_->FillCategories();
  FillRecentPhotoMenu();
  UpdatePhotoControls();
  timerDialogs_.SetAction([this] {
    if (StartupChecks) StartupChecks();
  });
  // ApplicationEvents1Exception: unhandled exceptions end in the error report.
  SetApplicationExceptionHandler([this](const TExceptionInfo& info) { ReportException(info); });
  // The close question's Yes and the save command write the result.
  SaveResult = [this] { return SaveImage(); };
}

void TMainWindow::ReportException(const TExceptionInfo& info) {
  const int lastError = errno;
  TErrorReportInput in;
  in.ClassName = info.ClassName;
  in.Message = info.Message;
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (s) {
    in.ScreenWidth = s->size().width();
    in.ScreenHeight = s->size().height();
  }
  if (QWidget* active = QApplication::activeWindow()) in.ActiveForm = QString::fromLatin1(active->metaObject()->className());
  in.System = GetSystemDescription();
  const QOperatingSystemVersion v = QOperatingSystemVersion::current();
  in.Platform = QSysInfo::kernelType();
  in.Major = std::max(0, v.majorVersion());
  in.Minor = std::max(0, v.minorVersion());
  in.Build = std::max(0, v.microVersion());
  in.Layers = preview_ ? preview_->Layers().Count() - 1 : -1;
  in.ErrCode = lastError;
  in.ErrInf = QString::fromLocal8Bit(std::strerror(lastError));
  ShowErrorReport(in, this);
}

TMainWindow::~TMainWindow() {
  SetApplicationExceptionHandler({});
  previewRenderer_->Stop();
  SetPreviewBusy(false);
  // The layers go with the preview, after the pages' state.
  if (preview_) preview_->Layers().RemoveLayerRemovedListener(layers_->RemovedListener);
  if (gallery_) gallery_->StopThumbnailRenderer();
  if (!closed_) FormClose();
  // The gallery (a child) goes before the stack it refers to.
  delete gallery_;
  gallery_ = nullptr;
  document_->Effects.Clear();
}

void TMainWindow::DocumentChanged(TDocumentChanges what) {
  if ((what & dcPhoto) && gallery_) UpdatePhotoControls();
}

void TMainWindow::BuildUi() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("MainCentral"));
  auto* col = new QVBoxLayout(central);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  titleBar_ = new TTitleBar(this, central);
  col->addWidget(titleBar_);
  new TFrameResizer(this, central);

  // Top panel: photo commands, page buttons, save.
  topPanel_ = new QWidget(central);
  topPanel_->setObjectName(QStringLiteral("PanelTop"));
  topPanel_->setFixedHeight(kTopPanelHeight);
  auto* top = new QHBoxLayout(topPanel_);
  top->setContentsMargins(10, 8, 10, 8);
  top->setSpacing(6);
  btnReplace_ = new QPushButton(QString::fromUtf8(uitext::main::kReplacePhoto), topPanel_);
  btnReplace_->setObjectName(QStringLiteral("BtnReplaseImage1"));
  btnReplace_->setToolTip(QString::fromUtf8(uitext::main::kReplacePhotoHint));
  btnRecent_ = new QToolButton(topPanel_);
  btnRecent_->setObjectName(QStringLiteral("MenuItemOldPhotos"));
  btnRecent_->setText(QString::fromUtf8(uitext::main::kRecentFiles));
  btnRecent_->setPopupMode(QToolButton::InstantPopup);
  recentMenu_ = new QMenu(btnRecent_);
  for (int i = 1; i <= TRecentPhotos::kMaxCount; ++i) {
    QAction* a = recentMenu_->addAction(QString());
    a->setObjectName(QStringLiteral("OldPhoto%1").arg(i));
    a->setVisible(false);
    connect(a, &QAction::triggered, this, [this, a] { OpenRecentPhoto(a->data().toInt()); });
    recentItems_ << a;
  }
  btnRecent_->setMenu(recentMenu_);
  top->addWidget(btnReplace_);
  top->addWidget(btnRecent_);
  top->addStretch(1);
  // The page buttons float over the top panel, centred by LayoutCentredPanels.
  pagesPanel_ = new QWidget(topPanel_);
  pagesPanel_->setObjectName(QStringLiteral("PanelPageButtons"));
  auto* pagesRow = new QHBoxLayout(pagesPanel_);
  pagesRow->setContentsMargins(0, 0, 0, 0);
  pagesRow->setSpacing(6);
  for (const char* name : uitext::main::kPages) {
    auto* b = new QPushButton(QString::fromUtf8(name), pagesPanel_);
    b->setCheckable(true);
    b->setMinimumWidth(96);
    pageButtons_ << b;
    pagesRow->addWidget(b);
  }
  pageButtons_[0]->setChecked(true);
  pagesPanel_->adjustSize();
  topPanel_->installEventFilter(this);
  titleBar_->MoveWindowFrom(topPanel_);
  btnSave_ = new QPushButton(QString::fromUtf8(uitext::main::kSave), topPanel_);
  btnSave_->setObjectName(QStringLiteral("ButtonSave"));
  btnSave_->setMinimumWidth(110);
  btnSave_->setDefault(true);
  top->addWidget(btnSave_);
  col->addWidget(topPanel_);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  sidePanel_ = new QWidget(central);
  sidePanel_->setObjectName(QStringLiteral("PanelEffectSettings"));
  sidePanel_->setFixedWidth(kSidePanelWidth);
  auto* side = new QVBoxLayout(sidePanel_);
  side->setContentsMargins(0, 0, 0, 0);
  gallery_ = new TPresetGallery(*catalog_, sidePanel_);
  gallery_->SetPhotoSource([this] { return document_->OriginalBitmap; },
                           [this] { return preview_ ? preview_->Bitmap().Width() : 0; });
  gallery_->OnPresetChosen = [this](int idx, const std::string& file) { ApplyPreset(idx, file); };
  BuildEditorPage(sidePanel_);
  body->addWidget(sidePanel_);

  auto* right = new QVBoxLayout;
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  preview_ = new TImage32View(central);
  preview_->setObjectName(QStringLiteral("ImagePreview"));
  preview_->SetScaleMode(TScaleMode::smOptimal);
  preview_->SetBackground(style::kPanelDark);
  preview_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  right->addWidget(preview_, 1);

  auto* bottom = new QWidget(central);
  bottomPanel_ = bottom;
  bottom->setObjectName(QStringLiteral("PanelBottom"));
  bottom->setFixedHeight(48);
  auto* bl = new QHBoxLayout(bottom);
  bl->setContentsMargins(12, 6, 12, 6);
  btnCompare_ = new QToolButton(bottom);
  btnCompare_->setObjectName(QStringLiteral("BtnRestorePreview"));
  btnCompare_->setText(QStringLiteral("◐"));
  btnCompare_->setToolTip(QString::fromUtf8(uitext::main::kCompareHint));
  btnCompare_->setFixedSize(34, 30);
  btnEdit_ = new QPushButton(QString::fromUtf8(uitext::main::kEditor), bottom);
  btnEdit_->setObjectName(QStringLiteral("BtnEditImage"));
  btnEdit_->setToolTip(QString::fromUtf8(uitext::main::kEditorHint));
  strengthPanel_ = new QWidget(bottom);
  strengthPanel_->setObjectName(QStringLiteral("PanelPresetVal"));
  auto* sl = new QHBoxLayout(strengthPanel_);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->setSpacing(10);
  strengthLabel_ = new QLabel(StrengthText(100), strengthPanel_);
  strengthLabel_->setObjectName(QStringLiteral("LabelPresetVal"));
  strengthLabel_->setMinimumWidth(200);
  strength_ = new QSlider(Qt::Horizontal, strengthPanel_);
  strength_->setObjectName(QStringLiteral("TrackBarPresetVal"));
  strength_->setRange(0, 100);
  strength_->setValue(100);
  strength_->setFixedWidth(300);
  bl->addWidget(btnCompare_);
  BuildHistory(bottom, bl);
  bl->addStretch(1);
  bl->addWidget(btnEdit_);
  sl->addWidget(strengthLabel_);
  sl->addWidget(strength_);
  strengthPanel_->adjustSize();
  bottom->installEventFilter(this);
  right->addWidget(bottom);
  body->addLayout(right, 1);
  col->addLayout(body, 1);
  setCentralWidget(central);

  BuildMenus();
  connect(btnReplace_, &QPushButton::clicked, this, [this] { OpenPhotoCommand(); });
  connect(btnEdit_, &QPushButton::clicked, this, [this] { BtnEditImageClick(); });
  connect(btnSave_, &QPushButton::clicked, this, [this] { BtnSaveImageClick(); });
  connect(strength_, &QSlider::valueChanged, this, [this] {
    strengthLabel_->setText(StrengthText(strength_->value()));
    strengthTimer_.Restart();
  });
  strengthTimer_.SetAction([this] { UpdateStrengthEff(); });
  // Compare: the photo without effects while the button is held.
  // A render that arrives meanwhile waits for the release.
  connect(btnCompare_, &QToolButton::pressed, this, [this] {
    if (!document_->HasPhoto()) return;
    RestorePreview();
  });
  connect(btnCompare_, &QToolButton::released, this, [this] {
    if (!document_->HasPhoto() || PreviewPending()) return;
    preview_->BeginUpdate();
    RestorePreview();
    RedrawPreview();
    preview_->EndUpdate();
  });
  BuildLayerPages();
  resize(1280, 800);
  UpdateMinimumSize();
}

void TMainWindow::UpdateMinimumSize() {
  ensurePolished();
  const QMargins top = topPanel_->layout()->contentsMargins();
  const QMargins bottom = bottomPanel_->layout()->contentsMargins();
  const auto width = [](const QWidget* w) { return std::max(w->minimumWidth(), w->sizeHint().width()); };
  TMainWindowMinimum m;
  m.PhotoCommands = top.left() + width(btnReplace_) + topPanel_->layout()->spacing() + width(btnRecent_);
  m.PageButtons = pagesPanel_->sizeHint().width();
  m.SaveButton = width(btnSave_) + top.right();
  m.SidePanel = kSidePanelWidth;
  m.CompareButton = bottom.left() + btnCompare_->width() + 2 * bottomPanel_->layout()->spacing() +
                    btnUndo_->width() + btnRedo_->width();
  m.StrengthPanel = strengthPanel_->sizeHint().width();
  m.BottomMargin = bottom.right() + bottomPanel_->layout()->spacing() + width(btnEdit_);
  m.Bars = kTitlePanelHeight + kTopPanelHeight;
  m.SidePanelHeight = sidePanel_->minimumSizeHint().height();
  m.PreviewHeight = kMinPreviewHeight;
  m.BottomPanel = bottomPanel_->height();
  m.Gap = kCentredPanelGap;
  m.Frame = TFrameResizer::kFrameWidth;
  const TPoint least = MainWindowMinimumSize(m);
  setMinimumSize(least.X, least.Y);
}

// --- settings -----------------------------------------------------------------------------------

void TMainWindow::LoadSettings() {
  LoadFormPlacement(this, AppKey(), TWindowState::wsMaximized);
  Settings = ReadProgramSettings();
}

void TMainWindow::SaveSettings() {
  SaveFormPlacement(this, AppKey());
  WriteProgramSettings(Settings);
}

void TMainWindow::FillRecentPhotoMenu() {
  const bool any = vx::FillRecentPhotoMenu(recentItems_, RecentPhotos().Items());
  btnRecent_->setEnabled(any);
  recentMenu_->menuAction()->setEnabled(any);
}

// --- start-up -----------------------------------------------------------------------------------

bool TMainWindow::Start() {
  const TPresetImages* chosen = nullptr;
  std::unique_ptr<TFormStart> start;
  if (!options_.StartPhoto.isEmpty() || !options_.ShowStartScreen) {
    document_->SetFileName(options_.StartPhoto.toStdString());
    if (!options_.StartPresetPath.empty()) {
      try {
        document_->Effects.LoadPresetFromFile(options_.StartPresetPath);
        document_->EffectsChanged();
        PreloadPreset = FileNameWithoutExt(options_.StartPresetPath);
      } catch (const std::exception&) {
        HandleApplicationException(DescribeCurrentException());
      }
      // As the start screen does: the preset's category becomes the shown one.
      const std::filesystem::path folder = std::filesystem::path(options_.StartPresetPath).parent_path();
      gallery_->SelectCategoryByFolder(folder.filename().string());
      gallery_->ShownPresetFile = options_.StartPresetPath;
    }
  } else {
    start = std::make_unique<TFormStart>(nullptr);
    const int result = start->exec();
    if (result == kStartResultOk) {
      document_->SetFileName(start->ImagePath.toStdString());
      chosen = start->ChosenPresetEntry();
    }
  }
  if (chosen && IsSafePresetEntry(*chosen)) {
    const std::string path = TEffectsManager::PresetsFolder() + chosen->Category + "/" + chosen->PresetFile;
    try {
      document_->Effects.LoadPresetFromFile(path);
      document_->EffectsChanged();
      PreloadPreset = FileNameWithoutExt(chosen->PresetFile);
      gallery_->ShownPresetFile = path;
    } catch (const std::exception&) {
      HandleApplicationException(DescribeCurrentException());
    }
    gallery_->SelectCategoryByFolder(chosen->Category);
  }
  start.reset();
  const std::string& fileName = document_->LoadImageFileName;
  if (fileName.empty()) {
    FormClose();
    return false;
  }
  // The photo: a file that cannot be read leaves the window without one.
  TBitmap32 photo;
  const TStatus loaded = FileExists(fileName)
                             ? LoadPictureToBitmap32(&photo, fileName, 0, 0)
                             : TStatus::Failure(std::string(uitext::main::kFileNotFound) + " " + fileName);
  if (!loaded) ShowLoadError(loaded.Reason());
  LoadStartImage(std::move(photo));
  // The start screen put the photo at the top of the recent list.
  FillRecentPhotoMenu();
  // A preset from the start screen: the category's gallery is filled and
  // frames the preset the preview shows; then the preset is recorded as the
  // next history entry, with its place in the gallery.
  const bool preloaded = document_->Effects.EffectsCount() > 0;
  if (preloaded && !PreloadPreset.empty()) gallery_->SelectPresetByName(PreloadPreset);
  gallery_->ShowSelectedCategory();
  if (preloaded) document_->AddHistory(document_->Effects.SaveToString());
  timerDialogs_.Restart();
  FillFrameGallery();
  SetActivePage();
  return true;
}

// --- the photo ----------------------------------------------------------------------------------

QSize TMainWindow::ScreenSize() const {
  if (options_.ScreenSize.isValid()) return options_.ScreenSize;
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->size() : QSize(1280, 800);
}

void TMainWindow::UpdatePhotoControls() {
  const bool has = document_->HasPhoto();
  btnSave_->setEnabled(has);
  btnCompare_->setEnabled(has);
  btnEdit_->setEnabled(has);
  gallery_->setEnabled(has);
  strength_->setEnabled(has);
  if (btnShowParams_) btnShowParams_->setEnabled(has);
  for (QPushButton* b : pageButtons_) b->setEnabled(has);
  SyncMenus();
}

void TMainWindow::LoadStartImage(TBitmap32&& photo) {
  // The document tells the window, which updates the photo's controls.
  document_->SetPhoto(std::move(photo));
  const QSize screen = ScreenSize();
  document_->PrewSize =
      ComputePrewSize(screen.width(), screen.height(), kSidePanelWidth, kTopPanelHeight, kTitlePanelHeight);
  DoPreview();
  document_->ClearHistory();
}

void TMainWindow::RestorePreview() {
  document_->MakePreviewSource(Settings.FastSpeed);
  TBitmap32 shown = document_->PreviewImg;
  shown.Resampler = TResamplerKind::rkLinear;
  preview_->SetBitmap(std::move(shown));
}

void TMainWindow::DoPreview() { RequestPreview(true); }

void TMainWindow::RenderPreview() { RequestPreview(false); }

void TMainWindow::RequestPreview(bool showFailures) {
  if (!document_->HasPhoto() || closed_) return;
  document_->MakePreviewSource(Settings.FastSpeed);
  TBitmap32 source = document_->PreviewImg;
  source.Resampler = TResamplerKind::rkLinear;
  // A source of another size (a new photo, a crop) is shown plain at once:
  // the layers and the history measure the picture while it renders.  Else
  // the shown image stays until the new one is whole.
  if (!preview_->Bitmap().SameSize(source)) preview_->SetBitmap(source);
  showFailuresOnRender_ = showFailuresOnRender_ || showFailures;
  SetPreviewBusy(true);
  previewRenderer_->Request(std::move(source), document_->Effects, document_->PreviewImg.Width());
}

void TMainWindow::PreviewRendered(TPreviewResult& r) {
  SetPreviewBusy(false);
  if (r.Error) {
    try {
      std::rethrow_exception(r.Error);
    } catch (const std::exception&) {
      HandleApplicationException(DescribeCurrentException());
    }
    return;
  }
  TEffectsManager& effects = document_->Effects;
  // The render's kept image becomes the one strength changes redraw.
  effects.SwapRenderWith(*r.Stack);
  if (btnCompare_->isDown()) {
    // The photo without effects stays while the button is held.
  } else if (r.Stack->Alpha() != effects.Alpha() || r.Stack->BorderImagePath != effects.BorderImagePath) {
    // The strength or the frame changed while it rendered.
    RestorePreview();
    RedrawPreview();
  } else {
    preview_->SetBitmap(std::move(r.Image));
  }
  renderFailures_.Merge(r.Status);
  if (!showFailuresOnRender_) return;
  showFailuresOnRender_ = false;
  // What the renders could not do (the colour-correction library missing, a
  // texture, mask or frame that could not be read) left their part of the
  // image unchanged and was collected: this render's, the redraws' since the
  // last one and the thumbnail renderer's.  It is shown here, on the GUI
  // thread, once however many renders failed.
  renderFailures_.Merge(gallery_->TakeRenderFailures());
  if (!renderFailures_.Ok()) {
    const std::string message = renderFailures_.Message();
    renderFailures_.Clear();
    ShowMessageBox(message, MB_OK | MB_ICONINFORMATION);
  }
}

void TMainWindow::WaitPreviewIdle() { previewRenderer_->WaitIdle(); }

bool TMainWindow::PreviewPending() const { return previewRenderer_->Pending(); }

void TMainWindow::SetPreviewBusy(bool busy) {
  // The hourglass while the preview renders (the window still answers).
  if (busy == previewBusyCursor_) return;
  previewBusyCursor_ = busy;
  if (busy)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QGuiApplication::restoreOverrideCursor();
}

TRenderContext TMainWindow::PreviewContext() {
  TRenderContext context;
  context.PreviewWidth = preview_->Bitmap().Width();
  context.Status = &renderFailures_;
  return context;
}

void TMainWindow::RedrawPreview() {
  document_->Effects.DrawEffects(preview_->Bitmap(), PreviewContext());
  preview_->Changed();
}

void TMainWindow::UpdateStrengthEff() {
  strengthTimer_.Stop();
  strengthLabel_->setText(StrengthText(strength_->value()));
  document_->Effects.SetAlpha(strength_->value());
  // While a render is under way its result is drawn with this strength.
  if (!document_->HasPhoto() || PreviewPending()) return;
  RestorePreview();
  RedrawPreview();
}

void TMainWindow::ResetAllToDefault() {
  TEffectsManager& effects = document_->Effects;
  effects.Clear();
  effects.BorderImagePath.clear();
  SetSelection(nullptr);
  preview_->Layers().Clear();
  // Nothing applied: no preset is framed in the gallery.
  gallery_->ShownPresetFile.clear();
  gallery_->OldCategory = gallery_->OldPreset = -1;
  {
    QSignalBlocker block(strength_);
    strength_->setValue(100);
  }
  strengthTimer_.Stop();
  strengthLabel_->setText(StrengthText(100));
  effects.SetAlpha(100);
  document_->EffectsChanged();
  // An open preset editor lists the stack it now shows: none.
  if (editPreset_ && effectUse_->currentIndex() == 1) editPreset_->OpenEditor();
}

bool TMainWindow::IsBitmapEmpty() const {
  const TEffectsManager& effects = document_->Effects;
  if (effects.EffectsCount() > 0 || !effects.BorderImagePath.empty()) return false;
  for (int i = 0; i < preview_->Layers().Count(); ++i)
    if (dynamic_cast<TPositionedLayer*>(preview_->Layers().Items(i))) return false;
  return true;
}

void TMainWindow::ShowLoadError(const std::string& reason) {
  ShowMessageBox(reason.empty() ? std::string(uitext::main::kInvalidImageFormat) : reason, MB_OK | MB_ICONERROR);
}

bool TMainWindow::OpenImage(const QString& fileName) {
  if (saving_) return false;
  const std::string fn = fileName.toStdString();
  // The picture is read before anything changes: a path that is no
  // readable picture (a folder, a vanished file, anything else) shows the
  // reason and leaves the photo, its name, the recent list and the history
  // as they were.
  TBitmap32 photo;
  const TStatus loaded = FileExists(fn) ? LoadPictureToBitmap32(&photo, fn, 0, 0)
                                        : TStatus::Failure(std::string(uitext::main::kFileNotFound) + " " + fn);
  if (!loaded) {
    ShowLoadError(loaded.Reason());
    return false;
  }
  const bool empty = IsBitmapEmpty();
  TReplaceDecision d = DecideReplace(empty, Settings.ShowReplaceDialog, Settings.ReplaceResult);
  if (d.AskQuestion) {
    bool noShowAgain = false;
    const TDialogAnswer answer = AskReplacePhoto(this, noShowAgain);
    d = DecideReplace(empty, Settings.ShowReplaceDialog, Settings.ReplaceResult, answer, noShowAgain);
  }
  Settings.ShowReplaceDialog = d.ShowDialog;
  Settings.ReplaceResult = d.ReplaceResult;
  if (!d.Proceed) return false;
  if (d.Reset) ResetAllToDefault();
  SetSelection(nullptr);
  UpdateLayerPos(0);
  document_->ResetCropConfirmation();
  document_->SetFileName(fn);
  gallery_->StopThumbnailRenderer();
  LoadStartImage(std::move(photo));
  UpdateLayerPos(1);
  RecentPhotos().Add(fileName);
  // The frame keeps marking the preset the preview shows: the kept one, or
  // none after a fresh start.
  gallery_->HighlightShownPreset();
  gallery_->UpdateAllPreview();
  document_->SetModified(false);
  // Effects kept from the previous photo are the first entry; a fresh start
  // keeps the empty one of the load.
  if (!d.Reset && !IsBitmapEmpty()) document_->ClearAndSetFirstSteep(document_->Effects.SaveToString());
  FillRecentPhotoMenu();
  return true;
}

void TMainWindow::OpenPhotoCommand() {
  const QString file = ChooseImageFile(this, true);
  if (!file.isEmpty()) OpenImage(file);
}

void TMainWindow::OpenRecentPhoto(int tag) {
  const QStringList& items = RecentPhotos().Items();
  if (tag >= 0 && tag < items.size() && items[tag].toStdString() != document_->LoadImageFileName) {
    const QString path = items[tag];
    if (!OpenImage(path) && !QFileInfo::exists(path)) RecentPhotos().Remove(path);
  }
  FillRecentPhotoMenu();
}

// --- presets ------------------------------------------------------------------------------------

void TMainWindow::ApplyPreset(int idx, const std::string& presetFile) {
  if (document_->HasPhoto()) {
    try {
      document_->Effects.LoadPresetFromFile(presetFile);
    } catch (const std::exception&) {
      HandleApplicationException(DescribeCurrentException());
      return;
    }
    document_->EffectsChanged();
    gallery_->OldCategory = gallery_->CategoryIndex();
    gallery_->OldPreset = idx;
    gallery_->ShownPresetFile = presetFile;
    document_->SetModified(true);
    DoPreview();
  }
  AddHistory();
}

// --- drops --------------------------------------------------------------------------------------

void TMainWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMainWindow::LayoutCentredPanels() {
  if (!pagesPanel_ || !strengthPanel_) return;
  // The page buttons: centred left of the save button, but never over the
  // photo commands of a narrow window.
  const QSize pages = pagesPanel_->sizeHint();
  int left = PageButtonsLeft(topPanel_->width(), pages.width(), btnSave_->width());
  left = std::max(left, btnRecent_->geometry().right() + kCentredPanelGap);
  pagesPanel_->setGeometry(left, (topPanel_->height() - pages.height()) / 2, pages.width(), pages.height());
  const QSize str = strengthPanel_->sizeHint();
  int sleft = StrengthPanelLeft(bottomPanel_->width(), str.width());
  // Between the history buttons and the editor button at the right end.
  // (Its place from the layout's rule: on a resize the layout may not have
  // moved it yet.)
  const int editLeft = bottomPanel_->width() - bottomPanel_->layout()->contentsMargins().right() -
                       std::max(btnEdit_->minimumWidth(), btnEdit_->sizeHint().width());
  sleft = std::min(sleft, editLeft - kCentredPanelGap - str.width());
  sleft = std::max(sleft, btnRedo_->geometry().right() + kCentredPanelGap);
  strengthPanel_->setGeometry(sleft, (bottomPanel_->height() - str.height()) / 2, str.width(), str.height());
  // The bottom centre panel: the active page's options, centred.
  if (QWidget* centre = layers_->BottomCentre) {
    centre->setUpdatesEnabled(false);
    const int margin = BottomCentreMargin(bottomPanel_->width());
    const int h = centre->sizeHint().height();
    centre->setGeometry(margin, (bottomPanel_->height() - h) / 2, std::max(0, bottomPanel_->width() - 2 * margin), h);
    centre->setUpdatesEnabled(true);
  }
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* e) {
  if (layers_ && LayerGalleryEvent(watched, e)) return true;
  if ((watched == topPanel_ || watched == bottomPanel_) && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest))
    LayoutCentredPanels();
  return QMainWindow::eventFilter(watched, e);
}

bool TMainWindow::event(QEvent* e) {
  // The main window's own layout takes drops meant for docking; ours are
  // files.
  if (e->type() == QEvent::Drop) {
    dropEvent(static_cast<QDropEvent*>(e));
    return true;
  }
  return QMainWindow::event(e);
}

void TMainWindow::dropEvent(QDropEvent* e) {
  DropFiles(e->mimeData()->urls());
  e->acceptProposedAction();
}

void TMainWindow::DropFiles(const QList<QUrl>& urls) {
  if (urls.isEmpty()) return;
  // The hourglass is released also when an exception passes.
  struct TWaitCursor {
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  } wait;
  // Only the first path, whole: it is not cut to any length.
  const QString path = urls.front().toLocalFile();
  if (!path.isEmpty() && QFileInfo::exists(path)) OpenImage(path);
}

// --- stop ---------------------------------------------------------------------------------------

bool TMainWindow::FormCloseQuery() {
  if (!document_->ImageModifyed) return true;
  const TDialogAnswer answer = ShowMessageBox(uitext::main::kSaveChangesQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) return true;
  if (answer == IDYES) return SaveResult && SaveResult();
  return false;
}

void TMainWindow::FormClose() {
  if (closed_) return;
  closed_ = true;
  hide();
  previewRenderer_->Stop();
  SetPreviewBusy(false);
  gallery_->StopThumbnailRenderer();
  online_->Shutdown();
  SaveSettings();
  RecentPhotos().Save();
}

void TMainWindow::closeEvent(QCloseEvent* e) {
  if (closed_) {
    e->accept();
    return;
  }
  if (saving_) {
    e->ignore();
    return;
  }
  if (!FormCloseQuery()) {
    e->ignore();
    return;
  }
  FormClose();
  e->accept();
}

}  // namespace vx
