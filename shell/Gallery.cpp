/*
 * Builds the preset browser and keeps its grid, search box and thumbnail renderer in step. A
 * category or a search result fills the grid with placeholder items, and the fill ends in
 * UpdateAllPreview, which fits the cells to the photo and starts a new renderer. The renderer
 * works through the IPresetGallery methods, addressing items by index, so code that refills or
 * shifts items calls StopThumbnailRenderer first. The caption_ text is shared: it labels the
 * button, tells the renderer what is shown and decides whether the user preset menu opens.
 * Choosing a preset is only reported through OnPresetChosen.
 */
#include "shell/Gallery.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "effects/UiText.h"
#include "platform/ImageHelpers.h"
#include "platform/Paths.h"
#include "shell/GalleryRules.h"
#include "shell/MessageDialog.h"
#include "shell/Style.h"

namespace vx {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QImage MakeBusyMark() {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // A dark ring, one pixel wider than the bright arc drawn over it, keeps the mark readable on
  // light pictures.
  p.setPen(QPen(QColor(0, 0, 0, 120), 3));
  p.drawEllipse(QRectF(2, 2, 12, 12));
  p.setPen(QPen(style::kTextBright, 2));
  // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. 90 * 16 starts
  // at the top and -270 * 16 runs clockwise to nine o'clock, which leaves a quarter open.
  p.drawArc(QRectF(2, 2, 12, 12), 90 * 16, -270 * 16);
  return img;
}

}  // namespace

// Only builds and connects the widgets. The grid stays empty until FillCategories has read the
// catalogue and ShowSelectedCategory, or a search, has filled it.
TPresetGallery::TPresetGallery(TPresetCatalog& catalog, QWidget* parent)
    : QWidget(parent), catalog_(catalog), searchTimer_(delay::kKeywordSearchMs) {
  setObjectName(QStringLiteral("PresetGallery"));
  busyMark_ = MakeBusyMark();

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(4);
  btnBack_ = new QToolButton(this);
  btnBack_->setObjectName(QStringLiteral("BtnBackCategory"));
  btnBack_->setText(QStringLiteral("‹"));
  btnCategory_ = new QPushButton(this);
  btnCategory_->setObjectName(QStringLiteral("BtnCategoryList"));
  btnNext_ = new QToolButton(this);
  btnNext_->setObjectName(QStringLiteral("BtnNextCategory"));
  btnNext_->setText(QStringLiteral("›"));
  for (QToolButton* b : {btnBack_, btnNext_}) b->setFixedSize(28, 26);
  btnCategory_->setMinimumHeight(26);
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("PopupMenuPresetCategoryes"));
  top->addWidget(btnBack_);
  top->addWidget(btnCategory_, 1);
  top->addWidget(btnNext_);

  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(0, 0, 0, 0);
  searchRow->setSpacing(4);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("EditKeyWordsSearch"));
  search_->setMaxLength(150);
  search_->setPlaceholderText(QString::fromUtf8(uitext::main::kSearchPlaceholder));
  search_->setClearButtonEnabled(false);
  btnClear_ = new QToolButton(this);
  btnClear_->setObjectName(QStringLiteral("BtnCleanSearch"));
  btnClear_->setText(QStringLiteral("×"));
  btnClear_->setFixedSize(26, 26);
  btnClear_->hide();
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(btnClear_);

  grid_ = new TThumbnailGrid(this);
  grid_->setObjectName(QStringLiteral("BrowserImages"));
  // The size for a picture that fills the whole thumbnail box. FitCellsToPhoto changes it later
  // when the photo needs a narrower or lower picture.
  const TPoint cell = GalleryCellSize({kThumbWidth, kThumbHeight});
  grid_->SetCellSize(QSize(cell.X, cell.Y));
  grid_->SetThumbnailSize(QSize(kThumbWidth, kThumbHeight));
  grid_->SetThumbnailBorder(3);
  grid_->SetBackgroundColor(style::kPanelDark);
  grid_->SetThumbnailBackground(style::kPanelDark);
  grid_->SetSelectionColor(style::kAccent);
  grid_->SetSelectOnPress(false);
  grid_->SetSpacing(4, 6);
  grid_->SetGalleryLayout(true);
  grid_->SetCellPainter([this](QPainter& p, int index, const QRect& cell, bool selected) {
    PaintCell(p, index, cell, selected);
  });
  // Tooltip and mouse events arrive at the viewport, not at the grid itself, so the filter sits
  // there. Mouse tracking delivers moves with no button held, which hovering needs.
  grid_->viewport()->installEventFilter(this);
  grid_->viewport()->setMouseTracking(true);
  // At least one whole row of cells shows, however small the window.
  grid_->setMinimumHeight(cell.Y + 2 * grid_->VerticalSpacing());

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(6, 6, 6, 6);
  col->setSpacing(6);
  col->addLayout(top);
  col->addLayout(searchRow);
  col->addWidget(grid_, 1);

  connect(btnCategory_, &QPushButton::clicked, this, [this] {
    menu_->popup(btnCategory_->mapToGlobal(QPoint(0, btnCategory_->height())));
  });
  connect(btnBack_, &QToolButton::clicked, this, [this] { StepCategory(false); });
  connect(btnNext_, &QToolButton::clicked, this, [this] { StepCategory(true); });
  connect(grid_, &TThumbnailGrid::itemSelected, this, &TPresetGallery::OnUserSelect);
  connect(grid_, &TThumbnailGrid::hoveredItemChanged, this, &TPresetGallery::OnHover);
  // textChanged also fires when code changes the text. The clear button relies on that, and
  // ResetSearchBox has to block it.
  connect(search_, &QLineEdit::textChanged, this, [this] { SearchTextChanged(); });
  connect(btnClear_, &QToolButton::clicked, this, [this] {
    search_->clear();  // through the change handler: the timer brings the category back
    grid_->setFocus();
  });
  // Typing only restarts the timer, so the catalogue is searched when it fires and not at every
  // key.
  searchTimer_.SetAction([this] { RunSearchNow(); });

  presetMenu_ = new QMenu(this);
  presetMenu_->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* del = presetMenu_->addAction(QString::fromUtf8(uitext::main::kDeletePresetCommand));
  del->setObjectName(QStringLiteral("PI_DELETE_PRESET"));
  connect(del, &QAction::triggered, this, [this] { DeleteSelectedPreset(); });
  connect(grid_, &TThumbnailGrid::itemReleased, this, [this](int, Qt::MouseButton button, QPoint pos) {
    // The test is on the caption, not on the item, so a user preset listed among search results
    // gets no delete menu.
    if (button == Qt::RightButton && caption_ == uitext::categories::kPresetUser)
      presetMenu_->popup(grid_->viewport()->mapToGlobal(pos));
  });
}

// The renderer's callbacks capture this gallery, so the renderer has to end before the members go.
TPresetGallery::~TPresetGallery() { StopThumbnailRenderer(); }

void TPresetGallery::SetPhotoSource(std::function<std::shared_ptr<const TBitmap32>()> photo,
                                    std::function<int()> previewWidth) {
  photo_ = std::move(photo);
  previewWidth_ = std::move(previewWidth);
}

// --- IPresetGallery -----------------------------------------------------------------------------

void TPresetGallery::ClearItems(int thumbWidth, int thumbHeight) {
  grid_->Clear();
  grid_->SetThumbnailSize(QSize(thumbWidth, thumbHeight));
}

void TPresetGallery::AddItem(const std::string& fileName, const TBitmap32& thumbnail) {
  TThumbnailItem it;
  it.Image = Bitmap32ToQImage(thumbnail);
  it.FileName = Q(fileName);
  // State 0 means the thumbnail is still to come. PaintCell draws the busy mark until the state is
  // 2.
  it.State = 0;
  grid_->AddItem(it);
}

int TPresetGallery::ItemCount() const { return grid_->Count(); }
int TPresetGallery::ItemState(int index) const { return grid_->State(index); }
void TPresetGallery::SetItemState(int index, int state) {
  // An index outside the list is dropped silently. SetThumbnail does the same, and ItemFileName
  // answers with an empty string.
  if (grid_->IsValidIndex(index)) grid_->SetState(index, state);
}
std::string TPresetGallery::ItemFileName(int index) const {
  return grid_->IsValidIndex(index) ? grid_->Item(index).FileName.toStdString() : std::string();
}
void TPresetGallery::SetThumbnail(int index, const TBitmap32& thumbnail) {
  if (grid_->IsValidIndex(index)) grid_->SetImage(index, thumbnail);
}
void TPresetGallery::SelectItem(int index) { grid_->SetSelectedIndex(index); }
// Calls come in pairs: each lock needs its unlock, as around the fill loop in
// ShowSelectedCategory.
void TPresetGallery::LockPainting(bool locked) {
  if (locked)
    grid_->BeginUpdate();
  else
    grid_->EndUpdate();
}
void TPresetGallery::Invalidate() { grid_->viewport()->update(); }

// --- categories ---------------------------------------------------------------------------------

void TPresetGallery::FillCategories() {
  catalog_.LoadPresetCategoryes();
  menu_->clear();
  for (int i = 0; i < CategoryCount(); ++i) {
    QAction* a = menu_->addAction(Q(catalog_.CategoryCaption(i)));
    a->setObjectName(QStringLiteral("NewItem%1").arg(i));
    a->setData(i);
    connect(a, &QAction::triggered, this, [this, i] {
      // Comes before the switch: a search still waiting on the timer would otherwise replace the
      // chosen category a moment later.
      ResetSearchBox();
      SwitchToCategory(i);
      grid_->setFocus();
    });
  }
  // Selects without filling the grid. For an empty catalogue the -1 is refused by SelectCategory,
  // which leaves index and caption as they were.
  SelectCategory(CategoryCount() > 0 ? 0 : -1);
}

// Index, caption and button text change together here. A search overwrites the last two but leaves
// categoryIndex_ alone, so calling this with the same index brings the category's caption back.
void TPresetGallery::SelectCategory(int index) {
  if (index < 0 || index >= CategoryCount()) return;
  categoryIndex_ = index;
  caption_ = catalog_.CategoryCaption(index);
  btnCategory_->setText(Q(caption_));
}

bool TPresetGallery::SelectCategoryByFolder(const std::string& folder) {
  const int i = catalog_.IndexOfFolder(folder);
  if (i < 0) return false;
  SelectCategory(i);
  return true;
}

void TPresetGallery::ShowSelectedCategory() {
  // The index is -1 before the first selection and can lie past the end after the catalogue was
  // read again with fewer categories.
  if (categoryIndex_ < 0 || categoryIndex_ >= CategoryCount()) return;
  // The renderer reads the gallery inside its steps only, but a refill
  // replaces every item: stop it first so that none of its steps sees a
  // half-filled list.
  StopThumbnailRenderer();
  searching_ = false;
  const std::vector<std::string> paths = catalog_.ExistingPresetFiles(categoryIndex_);
  // Made once and used for each item, so the cells have a picture before the first thumbnail is
  // rendered.
  const TBitmap32 placeholder = MakePlaceholder();
  ClearItems(kThumbWidth, kThumbHeight);
  LockPainting(true);
  for (const std::string& p : paths) AddItem(p, placeholder);
  // This selection does not last: HighlightShownPreset below either moves it to the preset in the
  // preview or clears it.
  if (ItemCount() > 0) SelectItem(0);
  LockPainting(false);
  // The empty string matters too, because it removes the text a search without results may have
  // left in the grid.
  grid_->SetEmptyText(caption_ == uitext::categories::kPresetUser ? QString::fromUtf8(uitext::main::kNoUserPresets) : QString());
  HighlightShownPreset();
  UpdateAllPreview();
}

// picture_ and the cell size must change together, since PaintCell and CaptionWidth work out their
// rectangles from both. Without a photo the picture is the full thumbnail box.
void TPresetGallery::FitCellsToPhoto() {
  const std::shared_ptr<const TBitmap32> photo = photo_ ? photo_() : nullptr;
  const TPoint pic = photo ? GalleryPictureSize(photo->Width(), photo->Height(), kThumbWidth, kThumbHeight)
                           : TPoint{kThumbWidth, kThumbHeight};
  picture_ = QSize(pic.X, pic.Y);
  const TPoint cell = GalleryCellSize(pic);
  if (grid_->CellSize() != QSize(cell.X, cell.Y)) grid_->SetCellSize(QSize(cell.X, cell.Y));
}

void TPresetGallery::HighlightShownPreset() {
  if (!ShownPresetFile.empty()) {
    // Normalising works on the text alone and does not touch the disk: "a/./b.eff" and "a/b.eff"
    // become equal, while names that differ in case stay different.
    const std::filesystem::path shown = std::filesystem::path(ShownPresetFile).lexically_normal();
    for (int i = 0; i < ItemCount(); ++i)
      if (std::filesystem::path(ChangeFileExt(ItemFileName(i), ".eff")).lexically_normal() == shown) {
        grid_->SetSelectedIndex(i);
        return;
      }
  }
  grid_->ClearSelection();
}

void TPresetGallery::SwitchToCategory(int index) {
  if (index < 0 || index >= CategoryCount()) return;
  SelectCategory(index);
  ShowSelectedCategory();
  // Overrides the frame the fill has just set. With OldCategory 2 and OldPreset 5, switching to
  // category 2 with 8 items frames item 5. Switching to category 3, or to category 2 with only 4
  // items, frames nothing.
  const int h = HighlightAfterCategorySwitch(index, OldCategory, OldPreset, ItemCount());
  if (h >= 0)
    grid_->SetSelectedIndex(h);
  else
    grid_->ClearSelection();
}

void TPresetGallery::StepCategory(bool forward) {
  const int n = CategoryCount();
  // Both rules wrap round at the ends and give -1 only when there are no categories. During a
  // search categoryIndex_ still holds the last category, so the step starts from there.
  const int next = forward ? NextCategoryIndex(categoryIndex_, n) : PrevCategoryIndex(categoryIndex_, n);
  if (next < 0) return;
  SwitchToCategory(next);
}

// --- thumbnails ---------------------------------------------------------------------------------

void TPresetGallery::StopThumbnailRenderer() {
  BreackPreviewUpdater = true;
  if (updater_) {
    updater_->Stop();
    updater_.reset();
  }
}

void TPresetGallery::UpdateAllPreview() {
  StopThumbnailRenderer();
  // Every new photo and every refill comes here: the cells follow the photo.
  FitCellsToPhoto();
  grid_->SetAllStates(0);
  // Lowered only now that the old renderer is gone. Lowering it earlier would take back the
  // request to stop.
  BreackPreviewUpdater = false;
  TRendererGalleryAccess access;
  access.Gallery = [this]() -> IPresetGallery* { return this; };
  // Reads the caption at the time of the call, while CategoryStartName below is a copy from the
  // start. A difference between the two shows that the gallery has moved on to other content.
  access.ShownCategory = [this] { return caption_; };
  access.StopFlag = [this] { return BreackPreviewUpdater; };
  access.ReportFailures = [this](const TRenderStatus& status) { renderFailures_.Merge(status); };
  // The renderer shares ownership of the photo, so the pixels live on even if the window drops its
  // own pointer meanwhile. An empty bitmap stands in for a missing photo, so the pointer handed
  // over is not null.
  std::shared_ptr<const TBitmap32> photo = photo_ ? photo_() : nullptr;
  if (!photo) photo = std::make_shared<const TBitmap32>();
  const int width = previewWidth_ ? previewWidth_() : 0;
  updater_ = std::make_unique<TUpdaterCurrPresetPage>(std::move(access), std::move(photo), width);
  updater_->CategoryStartName = caption_;
  // Must come before start, so that a test can set up the renderer while its thread is not yet
  // running.
  if (OnRendererCreatedForTesting) OnRendererCreatedForTesting(*updater_);
  updater_->start(QThread::NormalPriority);
}

TRenderStatus TPresetGallery::TakeRenderFailures() {
  TRenderStatus taken = std::move(renderFailures_);
  // A moved-from object has no promised content, so it is cleared explicitly. Otherwise old
  // failures might be reported twice.
  renderFailures_.Clear();
  return taken;
}

// --- selection ----------------------------------------------------------------------------------

void TPresetGallery::SelectPresetByName(const std::string& name) {
  for (int i = 0; i < ItemCount(); ++i)
    if (ExtractFileNameNoExt(ItemFileName(i)) == name) {
      grid_->SetSelectedIndex(i);
      return;
    }
}

// Gives an empty string when no category or no item is selected. Otherwise the item's extension is
// replaced by ".eff", whatever it was.
std::string TPresetGallery::GetCurrentPresetFileName() const {
  const int sel = grid_->SelectedIndex();
  if (categoryIndex_ < 0 || sel < 0 || sel >= ItemCount()) return {};
  return ChangeFileExt(ItemFileName(sel), ".eff");
}

// Only passes the choice on. ShownPresetFile, OldCategory and OldPreset are not set by this class,
// so the owner has to update them for later highlights to be right.
void TPresetGallery::OnUserSelect(int index) {
  if (!grid_->IsValidIndex(index)) return;
  if (OnPresetChosen) OnPresetChosen(index, ChangeFileExt(ItemFileName(index), ".eff"));
}

QString TPresetGallery::ItemDisplayName(int index) const {
  if (!grid_->IsValidIndex(index)) return {};
  return Q(catalog_.DisplayName(ItemFileName(index)));
}

void TPresetGallery::OnHover(int index) {
  // Moving to another item takes down the old tip at once, as it names the wrong preset.
  if (index != lastHover_) QToolTip::hideText();
  lastHover_ = index;
  // The whole name when the cell shows it cut.
  QString hint;
  if (index >= 0) {
    const QString name = ItemDisplayName(index);
    // With a picture 100 pixels wide the caption has 94, so a name of 130 pixels gets a hint and
    // one of 80 does not.
    if (QFontMetrics(grid_->font()).horizontalAdvance(name) > CaptionWidth()) hint = name;
  }
  grid_->setToolTip(hint);
}

bool TPresetGallery::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_->viewport() && event->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(event);
    const int index = grid_->IndexAt(he->pos());
    // Works out the hint again for the position in this event, so the tip does not depend on a
    // hover signal having come first.
    OnHover(index);
    if (grid_->toolTip().isEmpty()) {
      QToolTip::hideText();
      // Returning true ends the event here, so the grid's own tooltip handling does not run after
      // it.
      return true;
    }
    QToolTip::showText(he->globalPos(), grid_->toolTip(), grid_->viewport());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// The cell's position does not affect the caption's width, so a cell placed at 0,0 serves for all
// items.
int TPresetGallery::CaptionWidth() const {
  const TGalleryCellGeometry g =
      GalleryCellGeometry(TRect{0, 0, grid_->CellSize().width(), grid_->CellSize().height()},
                          {picture_.width(), picture_.height()});
  return g.Caption.Width();
}

// Has to use the same elide mode and width as the caption drawn in PaintCell, or it would report a
// text the cell does not show.
QString TPresetGallery::ShownCaption(int index) const {
  return QFontMetrics(grid_->font()).elidedText(ItemDisplayName(index), Qt::ElideRight, CaptionWidth());
}

void TPresetGallery::PaintCell(QPainter& p, int index, const QRect& cell, bool selected) {
  const TThumbnailItem& item = grid_->Item(index);
  // The right and bottom edges are built from width and height because QRect::right() is one pixel
  // less: a QRect at 10 with width 106 has right() 115, while TRect needs 116.
  const TGalleryCellGeometry g = GalleryCellGeometry(
      TRect{cell.left(), cell.top(), cell.left() + cell.width(), cell.top() + cell.height()},
      {picture_.width(), picture_.height()});
  const QRect pic(g.Picture.Left, g.Picture.Top, g.Picture.Width(), g.Picture.Height());
  // Gives the cell a ground colour where the thumbnail is missing or transparent.
  p.fillRect(pic, style::kPanelDark);
  if (!item.Image.isNull()) {
    // Only the part of the thumbnail box the photo fills.
    const TRect src = GalleryPictureSource({picture_.width(), picture_.height()}, item.Image.width(),
                                           item.Image.height());
    p.drawImage(pic, item.Image, QRect(src.Left, src.Top, src.Width(), src.Height()));
  }
  if (selected || index == grid_->HoveredIndex()) {
    const int w = selected ? 3 : 2;
    QPen pen(selected ? style::kAccent : style::kTextBright, w);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (!selected) p.setOpacity(0.55);
    // A pen is centred on its path, so moving the path out by half the pen width puts the whole
    // frame outside the picture. For w = 3 the path moves 1.5 and the stroke fills the 3 pixels
    // that GalleryCellSize leaves at each side.
    p.drawRect(QRectF(pic).adjusted(-w / 2.0, -w / 2.0, w / 2.0, w / 2.0));
    // Without this the caption and the marks of a hovered cell would be drawn faint as well.
    p.setOpacity(1.0);
  }
  // The caption on a soft band over the picture's lower edge, cut with an
  // ellipsis (the whole name is the cell's tooltip).
  const QRect cap(g.Caption.Left, g.Caption.Top, g.Caption.Width(), g.Caption.Height());
  p.fillRect(QRect(pic.left(), cap.top() - 1, pic.width(), cap.height() + 1), QColor(0, 0, 0, 110));
  p.setPen(style::kTextBright);
  p.drawText(cap, Qt::AlignCenter, p.fontMetrics().elidedText(ItemDisplayName(index), Qt::ElideRight, cap.width()));
  if (item.State != 2) p.drawImage(QPoint(g.BusyMark.X, g.BusyMark.Y), busyMark_);
  // The catalogue is asked by the ".eff" path, so the item's extension is replaced first. A preset
  // with keywords gets a dot in the upper right corner.
  if (catalog_.PresetHasKeywords(ChangeFileExt(item.FileName.toStdString(), ".eff"))) {
    p.setPen(Qt::NoPen);
    p.setBrush(style::kAccent);
    p.drawEllipse(QRect(g.KeywordMark.X, g.KeywordMark.Y, 10, 10));
  }
}

// --- user presets -------------------------------------------------------------------------------

void TPresetGallery::DeleteSelectedPreset() {
  const int i = grid_->SelectedIndex();
  if (!grid_->IsValidIndex(i)) {
    ShowMessageBox(uitext::main::kSelectPresetToDelete, MB_OK | MB_ICONINFORMATION);
    return;
  }
  const std::string file = ItemFileName(i);
  const std::string shown = catalog_.DisplayName(file);
  QString question = QString::fromUtf8(uitext::main::kDeletePresetQuestion);
  // Only the first "%s" is replaced, as plain text, so a percent sign in the preset's name has no
  // special meaning. A question without the mark is shown unchanged.
  const qsizetype at = question.indexOf(QStringLiteral("%s"));
  if (at >= 0) question.replace(at, 2, Q(shown));
  if (MessageBoxDlg(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The renderer walks the items by index: it must not see them shift.
  StopThumbnailRenderer();
  catalog_.RemoveUserPreset(file);
  grid_->DeleteItem(i);
  grid_->ClearSelection();
  // When thumbnails were still to come, the gallery's thumbnails are
  // rendered again; when all were done they stay as they are.
  BreackPreviewUpdater = false;
  // One unfinished item is enough: states 2, 2, 0 start a new renderer, while 2, 2, 2 start none.
  // That is why the flag is lowered above and not left to UpdateAllPreview.
  bool waiting = false;
  for (int k = 0; k < ItemCount(); ++k) waiting = waiting || ItemState(k) != 2;
  if (waiting) UpdateAllPreview();
}

// --- search -------------------------------------------------------------------------------------

void TPresetGallery::ResetSearchBox() {
  // With signals blocked SearchTextChanged does not run, so the timer is not started again. The
  // clear button and the timer must therefore be handled by hand below.
  QSignalBlocker block(search_);
  search_->clear();
  btnClear_->hide();
  searchTimer_.Stop();
}

void TPresetGallery::SearchTextChanged() {
  searchTimer_.Restart();
  const QString t = search_->text();
  btnClear_->setVisible(!t.isEmpty() && t != QString::fromUtf8(uitext::main::kSearchPlaceholder));
}

TBitmap32 TPresetGallery::MakePlaceholder() const {
  // The local pointer keeps the photo alive during the call below. Without a photo the placeholder
  // is made from a null pointer.
  const std::shared_ptr<const TBitmap32> photo = photo_ ? photo_() : nullptr;
  return MakeGalleryPlaceholder(photo.get());
}

void TPresetGallery::RunSearchNow() {
  // A direct call may come while the timer is still running, and the same search would then run a
  // second time.
  searchTimer_.Stop();
  const std::string text = Trim(search_->text().toStdString());
  if (text.empty() || search_->text() == QString::fromUtf8(uitext::main::kSearchPlaceholder)) {
    // An empty or blank box brings the category back only if results are on show. Otherwise the
    // grid is already right, and a refill would render its thumbnails again for nothing.
    if (searching_) {
      SelectCategory(categoryIndex_);
      ShowSelectedCategory();
    }
    return;
  }
  StopThumbnailRenderer();
  searching_ = true;
  // Set before UpdateAllPreview, which copies the caption into the new renderer.
  caption_ = uitext::categories::kSearchResults;
  btnCategory_->setText(Q(caption_));
  const std::vector<std::string> results = catalog_.Search(text);
  const TBitmap32 placeholder = MakePlaceholder();
  grid_->BeginUpdate();
  ClearItems(kThumbWidth, kThumbHeight);
  for (const std::string& path : results) AddItem(path, placeholder);
  grid_->EndUpdate();
  grid_->SetEmptyText(QString::fromUtf8(uitext::main::kNoSearchResults));
  HighlightShownPreset();
  UpdateAllPreview();
}

}  // namespace vx
