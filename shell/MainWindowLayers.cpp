// The main window's pages for frames and clipart, the page switching and
// the selection of the preview's text and clipart layers.
#include "shell/MainWindowLayers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "effects/AppUtils.h"
#include "effects/UiText.h"
#include "platform/ImageHelpers.h"
#include "platform/Paths.h"
#include "platform/Rounding.h"
#include "shell/DragDropForm.h"
#include "shell/EditPreset.h"
#include "shell/GalleryRules.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/PreviewLayers.h"
#include "shell/Style.h"
#include "shell/TextPage.h"
#include "shell/ThumbnailGrid.h"

namespace vx {

namespace {

// Builds the frame, text and clipart pages beside the effects page, and turns clicks, drags and
// option changes into frames and layers on the preview. The shared state sits in layers_: the
// selected layer, the rubber band around it, the category list and the drag in progress. A change
// generally alters the document or layer, marks the document modified and calls AddHistory, which
// also refreshes the page-dependent buttons. SetSelection is the centre: it ties the selection,
// the band, the visible page and the option controls together. BuildLayerPages must run first,
// after the effects page, preview, side and bottom panels exist.
constexpr const char* kBordersFolder = "Data/Borders/";
constexpr const char* kClipartFolder = "Data/Clipart";

// Paints a picture reduced into the thumbnail box on the gallery ground;
// frames go over a plain mid-grey card so their transparent middle shows.
QImage LayerThumbnail(const std::string& file, QSize box, bool card) {
  TBitmap32 pic;
  const TStatus loaded = LoadPictureToBitmap32(&pic, file, box.width(), box.height());
  QImage img(box, QImage::Format_ARGB32_Premultiplied);
  img.fill(style::kPanelDark);
  if (!loaded) {
    // A picture that cannot be read still gets a tile, so the gallery shows an entry for it
    // instead of a gap.
    QPainter p(&img);
    p.setPen(style::kTextDisabled);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("?"));
    return img;
  }
  // Four pixels stay free on each side: a 141 by 92 box leaves 133 by 84 for the picture, which is
  // fitted into that area by its own proportions.
  const TRect fit = FitRectToAspect(TRect{4, 4, box.width() - 4, box.height() - 4}, pic.Width(), pic.Height());
  const QRect r(fit.Left, fit.Top, fit.Width(), fit.Height());
  QPainter p(&img);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (card) p.fillRect(r, QColor(0x6B, 0x70, 0x78));
  p.drawImage(r, QImageView(pic));
  return img;
}

// One cache of gallery thumbnails for the program's run: switching clipart
// categories does not read the pictures again.
QImage CachedThumbnail(const std::string& file, QSize box, bool card) {
  // Both galleries share this cache. It has no lock, so callers must stay on the GUI thread.
  static QHash<QString, QImage> cache;
  // The key joins file, box size and card flag, for example "a.png|141x92c" for a frame. The same
  // picture drawn with and without a card therefore gets two entries.
  const QString key = QString::fromStdString(file) + QLatin1Char('|') + QString::number(box.width()) +
                      QLatin1Char('x') + QString::number(box.height()) + (card ? QLatin1String("c") : QLatin1String(""));
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  QImage img = LayerThumbnail(file, box, card);
  // The size is tested before the insert, so the cache can reach 2001 entries; the next new
  // thumbnail empties it and starts again at one. The images handed out earlier share their data
  // by reference count and survive the clearing.
  if (cache.size() > 2000) cache.clear();
  cache.insert(key, img);
  return img;
}

TThumbnailGrid* NewLayerGallery(QWidget* parent, const char* name, QSize thumb, const char* hint) {
  auto* g = new TThumbnailGrid(parent);
  g->setObjectName(QString::fromLatin1(name));
  g->SetThumbnailSize(thumb);
  g->SetThumbnailBorder(3);
  // The cell is the thumbnail plus the border of 3 on both sides: 141 by 92 becomes 147 by 98. A
  // change of the border has to be followed here.
  g->SetCellSize(QSize(thumb.width() + 6, thumb.height() + 6));
  g->SetShowCaptions(false);
  g->SetBackgroundColor(style::kPanelDark);
  g->SetThumbnailBackground(style::kPanelDark);
  g->SetSelectionColor(style::kAccent);
  g->SetSpacing(4, 6);
  g->SetSelectOnPress(true);
  g->setToolTip(QString::fromUtf8(hint));
  g->setMinimumHeight(thumb.height() + 20);
  // With tracking on, moves arrive without a pressed button too. GalleryMouseMove uses them to
  // notice that the button is up and to hide a leftover drag picture.
  g->viewport()->setMouseTracking(true);
  return g;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setMinimumHeight(30);
  return b;
}

// Both tests give false for a null layer, so callers may pass the selection without checking it
// first.
bool IsClipartLayer(const TCustomLayer* l) { return dynamic_cast<const TPicturesLayer*>(l) != nullptr; }
bool IsTextLayer(const TCustomLayer* l) { return dynamic_cast<const TTextLayer*>(l) != nullptr; }

}  // namespace

// --- building ----------------------------------------------------------------------------------

void TMainWindow::BuildLayerPages() {
  TLayerPages& L = *layers_;
  auto* side = static_cast<QVBoxLayout*>(sidePanel_->layout());
  // The effects stack was built straight into the side panel; it is taken out of that layout and
  // becomes the first page of the new stack.
  side->removeWidget(effectUse_);
  L.PageControl = new QStackedWidget(sidePanel_);
  L.PageControl->setObjectName(QStringLiteral("PageControl"));
  L.Pages[pgEffects] = effectUse_;
  effectUse_->setParent(L.PageControl);
  L.PageControl->addWidget(effectUse_);
  const char* pageNames[] = {"PageEffects", "PageBorders", "PageText", "PageClipart"};
  // The loop starts after the effects page, which is already in. Pages are added in the order of
  // their constants, so the stack's current index is the page number that ActivePage returns.
  for (int i = pgBorders; i < kMainPageCount; ++i) {
    L.Pages[i] = new QWidget(L.PageControl);
    L.Pages[i]->setObjectName(QString::fromLatin1(pageNames[i]));
    L.PageControl->addWidget(L.Pages[i]);
  }
  side->addWidget(L.PageControl, 1);

  // Frames: the gallery and its two commands.
  {
    auto* col = new QVBoxLayout(L.Pages[pgBorders]);
    col->setContentsMargins(6, 6, 6, 8);
    col->setSpacing(8);
    auto* title = new QLabel(QString::fromUtf8(uitext::layers::kFramesTitle), L.Pages[pgBorders]);
    title->setObjectName(QStringLiteral("LabelBorders"));
    title->setAlignment(Qt::AlignCenter);
    title->setMinimumHeight(26);
    L.ImageEnMViewBorders = NewLayerGallery(L.Pages[pgBorders], "ImageEnMViewBorders", QSize(141, 92),
                                            uitext::layers::kFramesHint);
    col->addWidget(title);
    col->addWidget(L.ImageEnMViewBorders, 1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 0, 4, 0);
    L.BtnAddFrame = NewButton(L.Pages[pgBorders], "BtnAddFrame", uitext::layers::kAddFrame);
    L.BtnDeleteFrame = NewButton(L.Pages[pgBorders], "BtnDeleteFrame", uitext::layers::kDelete);
    L.BtnDeleteFrame->setEnabled(false);
    row->addWidget(L.BtnAddFrame, 1);
    row->addWidget(L.BtnDeleteFrame);
    col->addLayout(row);
  }
  // Clipart: categories, the gallery and its commands.
  {
    QWidget* page = L.Pages[pgClipart];
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(6, 6, 6, 8);
    col->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);
    L.BtnBackClipartCat = new QToolButton(page);
    L.BtnBackClipartCat->setObjectName(QStringLiteral("BtnBackClipartCat"));
    L.BtnBackClipartCat->setText(QStringLiteral("‹"));
    L.BtnNextClipartCat = new QToolButton(page);
    L.BtnNextClipartCat->setObjectName(QStringLiteral("BtnNextClipartCat"));
    L.BtnNextClipartCat->setText(QStringLiteral("›"));
    for (QToolButton* b : {L.BtnBackClipartCat, L.BtnNextClipartCat}) b->setFixedSize(28, 26);
    L.BtnClipartCategoryList = new QPushButton(page);
    L.BtnClipartCategoryList->setObjectName(QStringLiteral("BtnClipartCategoryList"));
    L.BtnClipartCategoryList->setMinimumHeight(26);
    L.PopupMenuClipartCategoryes = new QMenu(page);
    L.PopupMenuClipartCategoryes->setObjectName(QStringLiteral("PopupMenuClipartCategoryes"));
    top->addWidget(L.BtnBackClipartCat);
    top->addWidget(L.BtnClipartCategoryList, 1);
    top->addWidget(L.BtnNextClipartCat);
    L.ImageEnMViewClipart = NewLayerGallery(page, "ImageEnMViewClipart", QSize(kLayerThumbWidth, kLayerThumbHeight),
                                            uitext::layers::kClipartHint);
    col->addLayout(top);
    col->addWidget(L.ImageEnMViewClipart, 1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 0, 4, 0);
    L.BtnAddClipart = NewButton(page, "BtnAddClipart", uitext::layers::kAddClipart);
    L.BtnDelClipartLayer = NewButton(page, "BtnDelClipartLayer", uitext::layers::kDelete);
    L.BtnDelClipartLayer->setEnabled(false);
    row->addWidget(L.BtnAddClipart, 1);
    row->addWidget(L.BtnDelClipartLayer);
    col->addLayout(row);
  }

  // Text: the text page's controls, on the window's selection and history.
  {
    TTextPageHost host;
    host.Preview = preview_;
    host.Selection = [this]() -> TCustomLayer* { return Selection(); };
    // A layer that is not a TPositionedLayer turns into null here and so clears the selection.
    host.SetSelection = [this](TCustomLayer* l) { SetSelection(dynamic_cast<TPositionedLayer*>(l)); };
    host.HistoryAdd = [this] { AddHistory(); };
    // Writing a text layer can change its rectangle, so the band follows it, but only while it
    // frames the selected layer.
    host.LayerWritten = [this] {
      TLayerPages& P = *layers_;
      if (P.RBLayer && P.FSelection && P.RBLayer->ChildLayer() == P.FSelection)
        P.RBLayer->SetLocation(P.FSelection->Location());
    };
    host.Document = document_.get();
    auto* col = new QVBoxLayout(L.Pages[pgText]);
    col->setContentsMargins(0, 0, 0, 0);
    L.TextPage = new TTextPage(std::move(host), L.Pages[pgText]);
    col->addWidget(L.TextPage, 1);
    // TextPage is the window's own set of hooks, while L.TextPage is the widget made above. The
    // selection and mouse code goes through the hooks and tests each one before calling it.
    TextPage.TextEditor = [this](bool on) { layers_->TextPage->TextEditor(on); };
    TextPage.SetDeleteEnabled = [this](bool on) { layers_->TextPage->BtnDelTextLayer()->setEnabled(on); };
    TextPage.ShowTextLayerParams = [this] { layers_->TextPage->ShowTextLayerParams(); };
    TextPage.RestartTextTimer = [this] { layers_->TextPage->TimerSetTextParam().Restart(); };
    L.TextPage->TextEditor(false);
    L.TextPage->BtnDelTextLayer()->setEnabled(false);
  }

  // The bottom centre panel: the clipart options (and the text page's own
  // controls when it has any there).
  L.BottomCentre = new QWidget(bottomPanel_);
  L.BottomCentre->setObjectName(QStringLiteral("PanelBottomCenter"));
  auto* bc = new QHBoxLayout(L.BottomCentre);
  bc->setContentsMargins(0, 0, 0, 0);
  L.BottomPages = new QStackedWidget(L.BottomCentre);
  L.BottomPages->setObjectName(QStringLiteral("PageControlBottom"));
  bc->addWidget(L.BottomPages);
  // One bottom page is made for each main page, even if it stays empty, so SetActivePage can use
  // the same index for both stacks.
  for (int i = 0; i < kMainPageCount; ++i) {
    auto* w = new QWidget(L.BottomPages);
    w->setObjectName(QStringLiteral("PanelBottomPage%1").arg(i));
    L.BottomPages->addWidget(w);
  }
  {
    QWidget* opts = L.BottomPages->widget(pgClipart);
    auto* ol = new QHBoxLayout(opts);
    ol->setContentsMargins(0, 0, 0, 0);
    ol->setSpacing(14);
    L.KeepAsp = new QCheckBox(QString::fromUtf8(uitext::layers::kKeepAspect), opts);
    L.KeepAsp->setObjectName(QStringLiteral("KeepAsp"));
    L.KeepAsp->setChecked(true);
    L.GrayOpt = new QCheckBox(QString::fromUtf8(uitext::layers::kGrayscale), opts);
    L.GrayOpt->setObjectName(QStringLiteral("GrayOpt"));
    L.LabelClipartTransparent = new QLabel(QString::fromUtf8(uitext::layers::kOpacity), opts);
    L.LabelClipartTransparent->setObjectName(QStringLiteral("LabelClipartTransparent"));
    L.TrackBarClipartOpacity = new QSlider(Qt::Horizontal, opts);
    L.TrackBarClipartOpacity->setObjectName(QStringLiteral("TrackBarClipartOpacity"));
    // The slider holds 255 minus the picture's alpha: 0 is fully opaque and 255 is invisible.
    // SetSelection and TimerSetImageParamTimer both convert this way and must stay in step.
    L.TrackBarClipartOpacity->setRange(0, 255);
    L.TrackBarClipartOpacity->setFixedWidth(150);
    ol->addStretch(1);
    ol->addWidget(L.KeepAsp);
    ol->addWidget(L.GrayOpt);
    ol->addWidget(L.LabelClipartTransparent);
    ol->addWidget(L.TrackBarClipartOpacity);
    ol->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{L.KeepAsp, L.GrayOpt, L.LabelClipartTransparent,
                                                      L.TrackBarClipartOpacity})
      w->setEnabled(false);
  }
  L.BtnClearAllEffects = new QPushButton(bottomPanel_);
  L.BtnClearAllEffects->setObjectName(QStringLiteral("BtnClearAllEffects"));
  L.BtnClearAllEffects->setMinimumHeight(30);
  static_cast<QHBoxLayout*>(bottomPanel_->layout())->addWidget(L.BtnClearAllEffects);

  // Page buttons (the view menu's items follow them).
  for (int i = 0; i < kMainPageCount; ++i) {
    QPushButton* b = pageButtons_[i];
    L.PageButtons[i] = b;
    const char* names[] = {"ButtonPageView", "ButtonPageBorder", "ButtonPageText", "ButtonPageImage"};
    b->setObjectName(QString::fromLatin1(names[i]));
    b->setText(QString::fromUtf8(PageButtonCaption(i)));
    b->setProperty("tag", i);
    connect(b, &QPushButton::clicked, this, [this, i] { ButtonPageViewClick(i); });
  }
  // The captions set in the loop change the width of the buttons, so the panel is sized again.
  pagesPanel_->adjustSize();

  // The layer popup menu of the preview.
  L.PopupMenuImageLayer = new QMenu(this);
  L.PopupMenuImageLayer->setObjectName(QStringLiteral("PopupMenuImageLayer"));
  L.PI_DelCurrLayer = L.PopupMenuImageLayer->addAction(QString::fromUtf8(uitext::layers::kDeleteLayer));
  L.PI_DelCurrLayer->setObjectName(QStringLiteral("PI_DelCurrLayer"));
  L.PI_DelCurrLayer->setShortcut(QKeySequence(Qt::Key_Delete));
  // The Delete key works only while the preview has the focus, so it is not taken from a text
  // field. This needs the action to belong to preview_ and the preview to accept focus, as the
  // next two lines arrange, and it is why several handlers give the focus back to the preview.
  L.PI_DelCurrLayer->setShortcutContext(Qt::WidgetShortcut);
  preview_->addAction(L.PI_DelCurrLayer);
  preview_->setFocusPolicy(Qt::StrongFocus);
  connect(L.PI_DelCurrLayer, &QAction::triggered, this, [this] { PI_DelCurrLayerClick(); });

  // Frames.
  connect(L.BtnAddFrame, &QPushButton::clicked, this, [this] { BtnAddFrameClick(); });
  connect(L.BtnDeleteFrame, &QPushButton::clicked, this, [this] { BtnDeleteFrameClick(); });
  // A double click adds the item under the mouse.
  connect(L.ImageEnMViewBorders, &TThumbnailGrid::itemDoubleClicked, this, [this](int i) {
    // AddSelectedFrame takes whatever the grid has selected, so the clicked item has to be
    // selected before the call.
    layers_->ImageEnMViewBorders->SetSelectedIndex(i, false);
    ImageEnMViewBordersDblClick();
  });
  // Clipart.
  connect(L.BtnClipartCategoryList, &QPushButton::clicked, this, [this] {
    TLayerPages& P = *layers_;
    P.PopupMenuClipartCategoryes->popup(P.BtnClipartCategoryList->mapToGlobal(QPoint(0, P.BtnClipartCategoryList->height())));
  });
  connect(L.BtnBackClipartCat, &QToolButton::clicked, this, [this] { StepClipartCategory(false); });
  connect(L.BtnNextClipartCat, &QToolButton::clicked, this, [this] { StepClipartCategory(true); });
  connect(L.BtnAddClipart, &QPushButton::clicked, this, [this] { AddClipart(0, 0); });
  connect(L.ImageEnMViewClipart, &TThumbnailGrid::itemDoubleClicked, this, [this](int i) {
    layers_->ImageEnMViewClipart->SetSelectedIndex(i, false);
    AddClipart(0, 0);
  });
  connect(L.BtnDelClipartLayer, &QPushButton::clicked, this, [this] { BtnDelClipartLayerClick(); });
  // The two boxes are connected to clicked, which setChecked does not emit. SetSelection can
  // therefore fill them from a layer without adding a history step.
  connect(L.KeepAsp, &QCheckBox::clicked, this, [this] { KeepAspMouseUp(); });
  connect(L.GrayOpt, &QCheckBox::clicked, this, [this] { GrayOptMouseUp(); });
  // Each move of the slider restarts the timer, so a quick drag ends in one change and one history
  // step. Unlike clicked, valueChanged is also emitted by setValue, which is why SetSelection
  // blocks the signal.
  connect(L.TrackBarClipartOpacity, &QSlider::valueChanged, this, [this] { layers_->TimerSetImageParam.Restart(); });
  L.TimerSetImageParam.SetAction([this] { TimerSetImageParamTimer(); });
  connect(L.BtnClearAllEffects, &QPushButton::clicked, this, [this] { BtnClearAllEffectsClick(); });
  // Dragging out of the two galleries.
  for (TThumbnailGrid* g : {L.ImageEnMViewBorders, L.ImageEnMViewClipart}) {
    // The filter sits on the viewport because a scroll area receives its mouse events there and
    // not on the widget itself.
    g->viewport()->installEventFilter(this);
    g->SetGalleryLayout(true);
  }
  // The preview's mouse.
  connect(preview_, &TImage32View::mousePressed, this,
          [this](QMouseEvent* e, TCustomLayer* layer) { ImagePreviewMouseDown(e, layer, false); });
  connect(preview_, &TImage32View::mouseDoubleClicked, this,
          [this](QMouseEvent* e, TCustomLayer* layer) { ImagePreviewMouseDown(e, layer, true); });
  connect(preview_, &TImage32View::mouseReleased, this,
          [this](QMouseEvent* e, TCustomLayer*) { ImagePreviewMouseUp(e); });
  // Nothing keeps pointing at a layer that leaves the preview.
  L.RemovedListener = preview_->Layers().AddLayerRemovedListener([this](TCustomLayer* gone) {
    TLayerPages& P = *layers_;
    if (gone == P.FSelection) P.FSelection = nullptr;
    if (gone == P.RBLayer) P.RBLayer = nullptr;
  });
  L.DragForm = new TDragDropForm(this);
  // A click that closes the drag picture also ends the drag, or the next move with the button down
  // would show the picture again.
  L.DragForm->OnClosedByClick = [this] { layers_->DragDrop = false; };
  // This comes last because it fills the category menu, the category button and the clipart grid,
  // all of which must exist by now.
  LoadClipartCategoryes();
}

// Turns mouse events on a gallery's viewport into the three drag steps. It returns false in every
// case, so the grid still handles the event and keeps its own selection and double clicks. The
// press is given in viewport coordinates to find the cell, the move and release in global ones,
// since the mouse leaves the grid during a drag. Before the pages are built the grids are null and
// nothing matches.
bool TMainWindow::LayerGalleryEvent(QObject* watched, QEvent* e) {
  TLayerPages& L = *layers_;
  TThumbnailGrid* grid = nullptr;
  for (TThumbnailGrid* g : {L.ImageEnMViewBorders, L.ImageEnMViewClipart})
    if (g && watched == g->viewport()) grid = g;
  if (!grid) return false;
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::LeftButton) GalleryMouseDown(*grid, m->position().toPoint(), m->modifiers());
      break;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      GalleryMouseMove(*grid, m->globalPosition().toPoint(), m->buttons());
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::LeftButton) GalleryMouseUp(*grid, m->globalPosition().toPoint());
      break;
    }
    default:
      break;
  }
  return false;
}

// --- pages -------------------------------------------------------------------------------------

int TMainWindow::ActivePage() const { return layers_->PageControl ? layers_->PageControl->currentIndex() : 0; }

// Shows a page and drops the selection; a page number out of range is ignored. The selection goes
// because a selected layer belongs to the text or clipart page. SetSelection with null does not
// switch pages, so the clicked page stays.
void TMainWindow::ButtonPageViewClick(int page) {
  if (page < 0 || page >= kMainPageCount) return;
  setUpdatesEnabled(false);
  layers_->PageControl->setCurrentIndex(page);
  SetActivePage();
  SetSelection(nullptr);
  setUpdatesEnabled(true);
  preview_->setFocus();
}

// Looks for text layers when text is true and for clipart otherwise. The rubber band is neither
// and does not count.
bool TMainWindow::HasLayerOfKind(bool text) const {
  const TLayerCollection& c = preview_->Layers();
  for (int i = 0; i < c.Count(); ++i)
    if (text ? IsTextLayer(c.Items(i)) : IsClipartLayer(c.Items(i))) return true;
  return false;
}

// Brings the page buttons, the clear button and the bottom panel in line with the page now shown;
// it does not switch pages itself. Since the clear button depends on the effects, the frame and
// the layers present, it must run again after any of these change, which AddHistory does.
void TMainWindow::SetActivePage() {
  TLayerPages& L = *layers_;
  // Without the stack there are no page buttons to update yet, so an early call does nothing.
  if (!L.PageControl) return;
  const int page = ActivePage();
  for (int i = 0; i < kMainPageCount; ++i) L.PageButtons[i]->setChecked(i == page);
  SyncMenus();
  const TClearButtonState s = ClearButtonState(page, document_->Effects.EffectsCount() > 0, !document_->Effects.BorderImagePath.empty(),
                                               HasLayerOfKind(true), HasLayerOfKind(false));
  L.BtnClearAllEffects->setText(QString::fromStdString(s.Caption));
  L.BtnClearAllEffects->setIcon(style()->standardIcon(s.ImageIndex == 7 ? QStyle::SP_BrowserReload : QStyle::SP_TrashIcon));
  L.BtnClearAllEffects->setProperty("imageIndex", s.ImageIndex);
  L.BtnClearAllEffects->setEnabled(s.Enabled && document_->HasPhoto());
  L.BottomPages->setCurrentIndex(page);
  strengthPanel_->setVisible(page == pgEffects);
  L.BottomCentre->setVisible(page != pgEffects);
  // The centring follows the two visibility changes because they decide which panel takes up room.
  LayoutCentredPanels();
}

// Callers make their change first: the effects are written out as they stand at this moment. The
// page refresh afterwards lets the clear button see the new state.
void TMainWindow::AddHistory() {
  document_->AddHistory(document_->Effects.SaveToString());
  SetActivePage();
}

// --- frames ------------------------------------------------------------------------------------

void TMainWindow::FillFrameGallery() {
  TThumbnailGrid* g = layers_->ImageEnMViewBorders;
  // Override cursors form a stack, so this call must be matched by the restore at the end. An
  // early return added in between would leave the wait cursor on.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  g->BeginUpdate();
  g->Clear();
  const std::string folder = ProgramPath(kBordersFolder);
  for (const std::string& file : CollectPictureFiles(folder, false)) {
    if (!IsSupportedImageFile(file)) continue;
    TThumbnailItem item;
    // The item's FileName is more than a label: AddSelectedFrame reads it back and stores it as
    // the document's frame path.
    item.FileName = QString::fromStdString(file);
    item.Image = CachedThumbnail(file, g->ThumbnailSize(), true);
    g->AddItem(item);
  }
  g->ClearCaptions();
  g->EndUpdate();
  QGuiApplication::restoreOverrideCursor();
}

// Returns true only when the document got another frame. Without a valid selection or a photo, or
// when the selected frame is already in use, it returns false, and BtnAddFrameClick then adds no
// empty history step.
bool TMainWindow::AddSelectedFrame() {
  TThumbnailGrid* g = layers_->ImageEnMViewBorders;
  const int idx = g->SelectedIndex();
  if (!g->IsValidIndex(idx) || !document_->HasPhoto()) return false;
  const std::string file = g->Item(idx).FileName.toStdString();
  if (file == document_->Effects.BorderImagePath) return false;
  document_->Effects.BorderImagePath = file;
  document_->SetModified(true);
  layers_->BtnDeleteFrame->setEnabled(!document_->Effects.BorderImagePath.empty());
  DoPreview();
  return true;
}

void TMainWindow::BtnAddFrameClick() {
  if (AddSelectedFrame()) AddHistory();
}

void TMainWindow::ImageEnMViewBordersDblClick() { BtnAddFrameClick(); }

// Asks first, and any answer but yes leaves everything as it was. The path is cleared before the
// redraw and before AddHistory, so that both work without the frame. The clear button reaches this
// method too when the frames page is shown.
void TMainWindow::BtnDeleteFrameClick() {
  if (ShowMessageBox(uitext::main::kDeleteFrameQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  document_->Effects.BorderImagePath.clear();
  document_->SetModified(true);
  UpdateStrengthEff();
  SetSelection(nullptr);
  preview_->update();
  AddHistory();
  layers_->BtnDeleteFrame->setEnabled(false);
}

// --- clipart categories and gallery -----------------------------------------------------------------

void TMainWindow::LoadClipartCategoryes() {
  TLayerPages& L = *layers_;
  L.ClipartCategories = ClipartCategoryFolders(ProgramPath(kClipartFolder));
  // Entry 0 stands for all clipart, so folder k of ClipartCategories is entry k + 1 here: two
  // folders give three entries. Every category index in this code counts in CategoryList.
  L.CategoryList.assign(1, kAllClipart);
  L.CategoryList.insert(L.CategoryList.end(), L.ClipartCategories.begin(), L.ClipartCategories.end());
  // Clearing the menu deletes the actions it owns and their connections with them, so a second
  // call does not leave doubled entries.
  L.PopupMenuClipartCategoryes->clear();
  for (int i = 0; i < int(L.CategoryList.size()); ++i) {
    QAction* a = L.PopupMenuClipartCategoryes->addAction(
        QString::fromStdString(GetClipartCategoryName(L.CategoryList[size_t(i)])));
    a->setObjectName(QStringLiteral("NewItemClipart%1").arg(i));
    a->setData(i);
    // The index is captured by value; each action keeps its own number after the loop has ended.
    connect(a, &QAction::triggered, this, [this, i] { SwitchClipartCategory(i); });
  }
  SwitchClipartCategory(0);
}

// An index outside the list is ignored and the current category stays. This is the one way to
// change category that keeps CategoryIndex, the button's caption and the gallery together; the
// menu and the arrows both come through here.
void TMainWindow::SwitchClipartCategory(int index) {
  TLayerPages& L = *layers_;
  if (index < 0 || index >= int(L.CategoryList.size())) return;
  L.CategoryIndex = index;
  L.BtnClipartCategoryList->setText(QString::fromStdString(GetClipartCategoryName(L.CategoryList[size_t(index)])));
  ShowClipartCategory(index);
}

void TMainWindow::StepClipartCategory(bool next) {
  TLayerPages& L = *layers_;
  const int count = int(L.CategoryList.size());
  const int to = next ? NextCategoryIndex(L.CategoryIndex, count) : PrevCategoryIndex(L.CategoryIndex, count);
  SwitchClipartCategory(to);
  if (next && L.ImageEnMViewClipart->Count() > 0) L.ImageEnMViewClipart->SetSelectedIndex(0);
}

void TMainWindow::ShowClipartCategory(int index) {
  TLayerPages& L = *layers_;
  TThumbnailGrid* g = L.ImageEnMViewClipart;
  const std::string root = ProgramPath(kClipartFolder);
  std::vector<std::string> files;
  // Entry 0 collects from the clipart root, any other entry from its own folder below it. An index
  // out of range, or a category when the root is empty, leaves the list empty, and the gallery is
  // then simply cleared.
  if (index == 0)
    files = CollectPictureFiles(root, true);
  else if (index > 0 && index < int(L.CategoryList.size()) && !root.empty())
    files = CollectPictureFiles(root + "/" + L.CategoryList[size_t(index)], false);
  g->BeginUpdate();
  g->Clear();
  for (const std::string& file : files) {
    if (!IsSupportedImageFile(file)) continue;
    TThumbnailItem item;
    item.FileName = QString::fromStdString(file);
    item.Image = CachedThumbnail(file, g->ThumbnailSize(), false);
    g->AddItem(item);
  }
  g->ClearCaptions();
  // The first picture is selected at once, so the add button has something to work on without a
  // click in the gallery.
  if (g->Count() > 0) g->SetSelectedIndex(0);
  g->EndUpdate();
}

// --- clipart layers ----------------------------------------------------------------------------

TStatus TMainWindow::UpdateClipartLayer(TBitmapLayer& layer) {
  auto* pic = dynamic_cast<TPicturesLayer*>(&layer);
  // A layer of another kind is refused with a failure and left untouched.
  if (!pic) return TStatus::Failure("Not a clipart layer");
  return LoadClipartPicture(*pic);
}

// Adds the picture selected in the gallery as a new layer, placed from x and y in preview bitmap
// pixels; the button and the double click pass 0, 0, a drop its position. Without a valid
// selection or a photo it does nothing. The history step comes last, when the layer has its final
// picture and rectangle.
void TMainWindow::AddClipart(int x, int y) {
  TLayerPages& L = *layers_;
  TThumbnailGrid* g = L.ImageEnMViewClipart;
  const int idx = g->SelectedIndex();
  if (!g->IsValidIndex(idx) || !document_->HasPhoto()) return;
  const std::string file = g->Item(idx).FileName.toStdString();
  // The picture is read first: one that cannot be read adds nothing.
  TBitmap32 picture;
  if (const TStatus loaded = LoadPictureToBitmap32(&picture, file, 0, 0); !loaded) {
    ShowMessageBox(loaded.Reason(), MB_OK | MB_ICONERROR);
    return;
  }
  document_->SetModified(true);
  // Layer locations are measured in the preview bitmap's pixels, so its size, not the control's,
  // bounds the new layer.
  const int W = preview_->Bitmap().Width(), H = preview_->Bitmap().Height();
  // The old selection goes before the new layer is added, which also takes the band off the old
  // layer.
  SetSelection(nullptr);
  auto* layer = preview_->Layers().Add<TPicturesLayer>();
  layer->SetScaled(true);
  layer->SetMouseEvents(true);
  layer->Cropped = true;
  layer->Tag = kClipartLayerTag;
  layer->IsCrop = layer->IsGrayscale = layer->IsFlipH = layer->IsFlipV = layer->IsCat = false;
  layer->Image = file;
  layer->CatGroup.clear();
  layer->Fixa = 4;
  layer->AspectProp = true;
  picture.Resampler = TResamplerKind::rkLinear;
  picture.DrawMode = TDrawMode::dmBlend;
  picture.MasterAlpha = 255;
  // The move carries the resampler, blend mode and alpha set above. After it the local picture
  // must not be used, so the fit below reads its size from the layer.
  layer->Bitmap = std::move(picture);
  const TRect box = AddClipartTargetBox(W, H, x, y);
  const TRect fit = FitPictureToBox(box, layer->Bitmap.Width(), layer->Bitmap.Height());
  layer->SetLocation(TFloatRect{double(fit.Left), double(fit.Top), double(fit.Right), double(fit.Bottom)});
  // A metafile is drawn again at the size it is shown at.
  // A metafile is drawn again at the size it is shown at; should that fail,
  // the picture just read stays, stretched.
  if (IsClipartMetafile(file)) LoadClipartPicture(*layer).Ignore();
  SetSelection(nullptr);
  // Selects the last picture layer, the one just added. Through SetSelection this also puts the
  // band around it and fills the clipart options.
  SelectByType(TLayersTypes::tlPicture, -1, true);
  preview_->setFocus();
  AddHistory();
}

void TMainWindow::SelectByType(TLayersTypes type, int index, bool last) {
  const TLayerCollection& c = preview_->Layers();
  std::vector<TLayerKindTag> kinds;
  kinds.reserve(size_t(c.Count()));
  // One entry is made for every layer, the band included, so the index found in this list is also
  // the layer's index in the collection.
  for (int i = 0; i < c.Count(); ++i) kinds.push_back({IsClipartLayer(c.Items(i)), c.Items(i)->Tag});
  const int found = SelectByTypeIndex(kinds, type, index, last);
  // A negative result means that no layer fits, and the present selection stays.
  if (found >= 0) SetSelection(static_cast<TPositionedLayer*>(c.Items(found)));
}

// --- selection ---------------------------------------------------------------------------------

TPositionedLayer* TMainWindow::Selection() const { return layers_->FSelection; }
TRubberbandLayerEx* TMainWindow::RBLayer() const { return layers_->RBLayer; }

// The options follow the enabled state of the clipart delete button, which stands for "a clipart
// layer is selected". That button must therefore be set before this call.
void TMainWindow::SetClipartControlsEnabled() {
  TLayerPages& L = *layers_;
  const bool on = L.BtnDelClipartLayer->isEnabled();
  for (QWidget* w : std::initializer_list<QWidget*>{L.KeepAsp, L.GrayOpt, L.LabelClipartTransparent,
                                                    L.TrackBarClipartOpacity})
    w->setEnabled(on);
}

// Either hook may still be unset when this is called, so each is tested.
void TMainWindow::SetTextControls(bool enabled, bool deleteEnabled) {
  if (TextPage.TextEditor) TextPage.TextEditor(enabled);
  if (TextPage.SetDeleteEnabled) TextPage.SetDeleteEnabled(deleteEnabled);
}

// The marker picture is optional: when the file is missing or cannot be read, the band is left
// without this marker and still works.
void TMainWindow::LoadBandMarker(TRubberbandLayerEx& band) {
  const std::string path = ProgramPath(kBandMarkerFile);
  if (path.empty() || !FileExists(path)) return;
  TBitmap32 marker;
  if (LoadPictureToBitmap32(&marker, path, 0, 0)) band.SetMarkerBitmap(marker);
}

// Makes a fresh band around child and stores it in RBLayer, overwriting the pointer. The caller
// has to call FreeBand first, or the earlier band would stay in the preview with nothing pointing
// at it.
TRubberbandLayerEx* TMainWindow::NewBand(TPositionedLayer& child, bool proportional) {
  auto* band = preview_->Layers().Add<TRubberbandLayerEx>();
  band->MinWidth = band->MinHeight = kRubberbandMinSize;
  band->SetChildLayer(&child);
  band->KeepAspect = proportional;
  band->OnResizing = [this](TRubberbandLayer& b, const TFloatRect& o, TFloatRect& n) { LayerResizing(b, o, n); };
  LoadBandMarker(*band);
  band->SetVisible(true);
  band->SetMouseEvents(true);
  layers_->RBLayer = band;
  return band;
}

void TMainWindow::FreeBand() {
  TLayerPages& L = *layers_;
  if (!L.RBLayer) return;
  TRubberbandLayerEx* band = L.RBLayer;
  // The pointer is cleared before the delete, so code running during it, such as the layer-removed
  // listener, cannot reach the dying band through RBLayer.
  L.RBLayer = nullptr;
  band->SetVisible(false);
  band->SetChildLayer(nullptr);
  delete band;
}

// Makes value the selected layer, or selects nothing when it is null. A new selection shows the
// layer's page, moves the band to it and loads its options. Passing the layer that is already
// selected skips all of that and leaves the text and clipart controls off; ImagePreviewMouseDown
// turns them on again itself.
void TMainWindow::SetSelection(TPositionedLayer* value) {
  TLayerPages& L = *layers_;
  // 1.
  L.BtnDelClipartLayer->setEnabled(false);
  bool textEnabled = false, textDelete = false;
  if (value != L.FSelection) {
    // 2.
    setUpdatesEnabled(false);
    if (value) {
      if (IsClipartLayer(value)) {
        L.PageControl->setCurrentIndex(pgClipart);
        L.BtnDelClipartLayer->setEnabled(true);
      } else {
        L.PageControl->setCurrentIndex(pgText);
        textDelete = true;
        textEnabled = true;
      }
      L.PageControl->setFocus();
    }
    if (L.RBLayer) {
      // The band is not deleted here but unhooked and hidden, then reused for the next layer
      // further down. Its child goes first, so later changes to the band do not move the old
      // layer.
      L.RBLayer->SetChildLayer(nullptr);
      L.RBLayer->SetVisible(false);
      L.RBLayer->SetMouseEvents(false);
      L.RBLayer->KeepAspect = false;
      L.RBLayer->SetMarkerBitmap(TBitmap32());
      preview_->update();
    }
    L.FSelection = value;
    if (value) {
      TRubberbandLayerEx* band = L.RBLayer;
      if (!band) {
        band = preview_->Layers().Add<TRubberbandLayerEx>();
        band->MinWidth = band->MinHeight = kRubberbandMinSize;
        L.RBLayer = band;
      } else {
        band->BringToFront();
      }
      // Text keeps its proportions in every case. For clipart the value is replaced just below by
      // the layer's own AspectProp.
      band->KeepAspect = IsTextLayer(value);
      band->SetChildLayer(value);
      L.LayerMenuActive = true;
      if (auto* pic = dynamic_cast<TPicturesLayer*>(value)) {
        band->KeepAspect = pic->AspectProp;
        L.GrayOpt->setChecked(pic->IsGrayscale);
        L.KeepAsp->setChecked(pic->AspectProp);
        {
          // Without the blocker, setValue would start the opacity timer merely because a layer was
          // selected. An alpha of 200 sets the slider to 55.
          const QSignalBlocker block(L.TrackBarClipartOpacity);
          L.TrackBarClipartOpacity->setValue(255 - pic->Bitmap.MasterAlpha);
        }
        textEnabled = false;
      } else if (value->Tag == kTextLayerTag) {
        if (TextPage.ShowTextLayerParams) TextPage.ShowTextLayerParams();
        textEnabled = true;
      }
      LoadBandMarker(*band);
      band->SetVisible(true);
      band->SetMouseEvents(true);
      band->OnResizing = [this](TRubberbandLayer& b, const TFloatRect& o, TFloatRect& n) { LayerResizing(b, o, n); };
    }
    setUpdatesEnabled(true);
  }
  // 3.
  SetTextControls(textEnabled, textDelete);
  SetActivePage();
  // This has to follow the code that sets the clipart delete button, because it reads that
  // button's state.
  SetClipartControlsEnabled();
}

// Handles a press on the preview, where layer is what lies under the mouse: null beside all
// layers, the band, or a layer. A press on the band keeps the selection, one on empty ground
// clears it, and one on a text or clipart layer selects it, builds a new band and hands the press
// on to that band.
void TMainWindow::ImagePreviewMouseDown(QMouseEvent* e, TCustomLayer* layer, bool doubleClick) {
  TLayerPages& L = *layers_;
  // LayerMouseDown of a text or clipart layer comes first.
  if (layer && layer != L.RBLayer && (IsTextLayer(layer) || IsClipartLayer(layer)))
    SetSelection(static_cast<TPositionedLayer*>(layer));
  // 1.
  L.LayerMenuActive = false;
  // A double click selects the layer and stops here, so it starts no second drag.
  if (doubleClick) return;
  // 2.
  preview_->setFocus();
  // The band is kept in front of its layer, so a further press on a selected layer usually lands
  // here. Only the menu is of interest then, and the controls stay as they are.
  if (layer && layer == L.RBLayer) {
    L.LayerMenuActive = true;
    PopupLayerMenu(e);
    return;
  }
  // 3.
  L.BtnDelClipartLayer->setEnabled(false);
  SetTextControls(false, false);
  SetClipartControlsEnabled();
  // 4.
  if (!layer && L.RBLayer) {
    // A press beside all layers removes the band, clears the selection and ends here, as there is
    // nothing to drag and no layer to open a menu for.
    FreeBand();
    SetTextControls(false, false);
    SetSelection(nullptr);
    return;
  }
  // 5.
  FreeBand();
  TLayerMouseEvent le;
  le.X = int(e->position().x());
  le.Y = int(e->position().y());
  // Any button other than left and right is passed on as the middle one.
  le.Button = e->button() == Qt::LeftButton ? lmbLeft : e->button() == Qt::RightButton ? lmbRight : lmbMiddle;
  le.Buttons = le.Button;
  le.Ctrl = e->modifiers() & Qt::ControlModifier;
  le.Shift = e->modifiers() & Qt::ShiftModifier;
  if (layer && IsTextLayer(layer)) {
    // 6.
    L.LayerMenuActive = true;
    TRubberbandLayerEx* band = NewBand(*static_cast<TPositionedLayer*>(layer), true);
    band->BringToFront();
    L.PageControl->setCurrentIndex(pgText);
    SetTextControls(true, true);
    // The press that selected the layer also starts its drag.
    preview_->Layers().SetMouseListener(band);
    band->MouseDown(le);
  } else if (auto* pic = dynamic_cast<TPicturesLayer*>(layer)) {
    // 7.
    L.LayerMenuActive = true;
    const bool keep = L.KeepAsp->isChecked();
    TRubberbandLayerEx* band = NewBand(*pic, keep);
    band->MoveAbove(pic);
    band->BringToFront();
    pic->AspectProp = keep;
    if (keep) {
      // With proportions kept, the layer's rectangle is first fitted to the picture, and the band
      // gets the same one. Both happen before the press is passed on, so the drag starts from the
      // fitted rectangle.
      const TFloatRect fit = FitPictureToLocation(pic->Location(), pic->Bitmap.Width(), pic->Bitmap.Height());
      pic->SetLocation(fit);
      band->SetLocation(fit);
    }
    L.PageControl->setCurrentIndex(pgClipart);
    L.BtnDelClipartLayer->setEnabled(true);
    SetTextControls(false, false);
    preview_->Layers().SetMouseListener(band);
    band->MouseDown(le);
  } else {
    // 8.
    SetSelection(nullptr);
    SetTextControls(false, false);
  }
  // 9.
  SetActivePage();
  SetClipartControlsEnabled();
  // The menu is asked for last, when LayerMenuActive and the selection have their final values for
  // this press.
  PopupLayerMenu(e);
}

// Opens the layer menu at the mouse. It takes a right press, a hit on a layer or the band, and a
// selected layer; if one of them is missing, nothing happens.
void TMainWindow::PopupLayerMenu(QMouseEvent* e) {
  TLayerPages& L = *layers_;
  if (e->button() != Qt::RightButton || !L.LayerMenuActive || !L.FSelection) return;
  L.PopupMenuImageLayer->popup(e->globalPosition().toPoint());
}

// Called by the band during a drag. newLocation is both input and result, so what is written to it
// replaces the rectangle the band proposed. The Ctrl correction comes before the rounding, so that
// the final rectangle of a clipart layer is the rounded one; text is not rounded.
void TMainWindow::LayerResizing(TRubberbandLayer& band, const TFloatRect& oldLocation, TFloatRect& newLocation) {
  TLayerPages& L = *layers_;
  if (band.CtrlHeld()) newLocation = CtrlResizeAboutCentre(oldLocation, newLocation, band.DragState());
  if (ActivePage() == pgClipart && IsClipartLayer(L.FSelection)) newLocation = RoundLocation(newLocation);
  // A drag calls this many times, so only a flag is set here. The release of the mouse reads it
  // and makes one history step of the whole drag.
  document_->LayerModifyed = true;
}

// Finishes a drag: the selected layer is drawn again at the size it was left at. Without a
// selection there is nothing to do.
void TMainWindow::ImagePreviewMouseUp(QMouseEvent*) {
  TLayerPages& L = *layers_;
  if (!L.FSelection) return;
  if (auto* pic = dynamic_cast<TPicturesLayer*>(L.FSelection)) {
    // Drawn again at its new size; a picture that can no longer be read
    // keeps the one it shows (every release of the mouse would repeat a
    // message).
    pic->RebuildBitmap().Ignore();
    // A plain click leaves the flag unset and adds no history step.
    if (document_->LayerModifyed) {
      document_->SetModified(true);
      AddHistory();
      document_->LayerModifyed = false;
    }
  } else if (auto* text = dynamic_cast<TTextLayer*>(L.FSelection)) {
    if (L.RBLayer) text->AdaptiveText(L.RBLayer->Location());
    const double h = text->Text.FontHeight();
    // The font height is held between 8 and 400: a drag that would give 500 ends at 400. The
    // repaint must come after this, and the band is then set to the layer's resulting rectangle.
    if (h < 8 || h > 400) {
      text->Text.SetFontHeight(std::clamp(h, 8.0, 400.0));
      document_->LayerModifyed = true;
    }
    text->RepaintText();
    if (L.RBLayer) L.RBLayer->SetLocation(text->Location());
    if (TextPage.ShowTextLayerParams) TextPage.ShowTextLayerParams();
    // Text gets no history step here; its text page timer is restarted instead.
    if (TextPage.RestartTextTimer) TextPage.RestartTextTimer();
  }
}

// --- clipart options ---------------------------------------------------------------------------

void TMainWindow::KeepAspMouseUp() {
  TLayerPages& L = *layers_;
  auto* pic = dynamic_cast<TPicturesLayer*>(L.FSelection);
  if (!pic) return;
  const bool keep = L.KeepAsp->isChecked();
  // The rectangle and the flag are noted before the change. Switching the option on can alter
  // both, switching it off only the flag, and when neither differs in the end no history step is
  // added.
  const TFloatRect before = pic->Location();
  const bool was = pic->AspectProp;
  pic->AspectProp = keep;
  if (L.RBLayer) L.RBLayer->KeepAspect = keep;
  if (keep) {
    const TFloatRect fit = FitPictureToLocation(pic->Location(), pic->Bitmap.Width(), pic->Bitmap.Height());
    pic->SetLocation(fit);
    if (L.RBLayer) L.RBLayer->SetLocation(fit);
  }
  if (was == keep && before == pic->Location()) return;
  document_->SetModified(true);
  AddHistory();
}

void TMainWindow::GrayOptMouseUp() {
  TLayerPages& L = *layers_;
  auto* pic = dynamic_cast<TPicturesLayer*>(L.FSelection);
  if (!pic || pic->IsGrayscale == L.GrayOpt->isChecked()) return;
  // The flag is set before the rebuild, which draws the picture according to it.
  pic->IsGrayscale = L.GrayOpt->isChecked();
  // The picture is read again for the change: one that can no longer be
  // read is shown unchanged, and the user hears why (as when adding it).
  if (const TStatus rebuilt = pic->RebuildBitmap(); !rebuilt) ShowMessageBox(rebuilt.Reason(), MB_OK | MB_ICONERROR);
  document_->SetModified(true);
  AddHistory();
}

void TMainWindow::TimerSetImageParamTimer() {
  TLayerPages& L = *layers_;
  // Stopped first, so one restart gives one run.
  L.TimerSetImageParam.Stop();
  auto* pic = dynamic_cast<TPicturesLayer*>(L.FSelection);
  if (!pic) return;
  const int alpha = 255 - L.TrackBarClipartOpacity->value();
  // Equal values add no step. This also covers a change of selection while the timer was pending:
  // SetSelection has set the slider from the newly selected picture, so its alpha already matches.
  if (int(pic->Bitmap.MasterAlpha) == alpha) return;
  pic->Bitmap.MasterAlpha = uint8_t(alpha);
  pic->Changed();
  document_->SetModified(true);
  AddHistory();
}

// --- deleting ----------------------------------------------------------------------------------

bool TMainWindow::DeleteSelectedLayer() {
  TLayerPages& L = *layers_;
  if (!L.FSelection) return false;
  if (ShowMessageBox(uitext::main::kDeleteLayerQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  // The pointer is kept because SetSelection clears FSelection. Deselecting comes before the
  // delete, so the band has let go of the layer by then, and the history step after it, so the
  // step is taken without the layer.
  TPositionedLayer* gone = L.FSelection;
  SetSelection(nullptr);
  delete gone;
  preview_->update();
  document_->SetModified(true);
  AddHistory();
  return true;
}

void TMainWindow::BtnDelClipartLayerClick() {
  // The button removes clipart only, while the menu and the Delete key remove a text layer as
  // well.
  if (IsClipartLayer(layers_->FSelection)) DeleteSelectedLayer();
}

void TMainWindow::PI_DelCurrLayerClick() { DeleteSelectedLayer(); }

// Clears what the current page is about: all effects, the frame, all text layers or all pictures.
// Each branch asks first; for frames the question is in BtnDeleteFrameClick.
void TMainWindow::BtnClearAllEffectsClick() {
  const int page = ActivePage();
  auto ask = [](const char* q) { return ShowMessageBox(q, MB_YESNO | MB_ICONQUESTION) == IDYES; };
  if (page == pgEffects) {
    if (!ask(uitext::main::kClearEffectsQuestion)) return;
    document_->Effects.Clear();
    AddHistory();
    // An editor that exists still shows the old effects, so it is brought up to date with the
    // emptied stack.
    if (editPreset_) {
      editPreset_->UpdatePreset();
      editPreset_->ShowEffPage();
    }
    document_->SetModified(true);
    DoPreview();
    SetActivePage();
  } else if (page == pgBorders) {
    BtnDeleteFrameClick();
  } else {
    const bool text = page == pgText;
    if (!ask(text ? uitext::main::kDeleteAllTextLayersQuestion : uitext::main::kDeleteAllPicturesQuestion))
      return;
    // Deselecting first takes the band off a layer that the loop is about to delete.
    SetSelection(nullptr);
    TLayerCollection& c = preview_->Layers();
    // Runs backwards because a deletion moves the later layers down by one. Going forwards,
    // deleting layer 1 would put layer 2 in its place and the loop would pass over it.
    for (int i = c.Count() - 1; i >= 0; --i)
      if (text ? IsTextLayer(c.Items(i)) : IsClipartLayer(c.Items(i))) c.Delete(i);
    preview_->update();
    document_->SetModified(true);
    AddHistory();
  }
}

// --- keeping positions -------------------------------------------------------------------------

void TMainWindow::UpdateLayerPos(int mode) {
  // Keeps layers in place across a change of the preview's size, in two calls. Mode 0 stores the
  // locations relative to the present bitmap size; any other mode places the layers again on the
  // size found then. The first call must come before the bitmap changes, the second after it, with
  // no layer added, removed or reordered in between.
  TLayerPages& L = *layers_;
  TLayerCollection& c = preview_->Layers();
  const int W = preview_->Bitmap().Width(), H = preview_->Bitmap().Height();
  if (mode == 0) {
    // Every layer gets an entry, with an empty rectangle for other kinds, so that the same index
    // fits both lists on restoring.
    L.LayerArr.assign(size_t(c.Count()), TFloatRect{});
    for (int i = 0; i < c.Count(); ++i)
      if (IsTextLayer(c.Items(i)) || IsClipartLayer(c.Items(i)))
        L.LayerArr[size_t(i)] = LayerFraction(static_cast<TPositionedLayer*>(c.Items(i))->Location(), W, H);
    return;
  }
  for (int i = 0; i < c.Count() && i < int(L.LayerArr.size()); ++i) {
    auto* l = dynamic_cast<TBitmapLayer*>(c.Items(i));
    if (!l || !(IsTextLayer(l) || IsClipartLayer(l))) continue;
    l->SetLocation(RestoreLayerLocation(L.LayerArr[size_t(i)], W, H, l->Bitmap.Width(), l->Bitmap.Height()));
  }
  // Emptied after use, so a second restore without a new save moves nothing.
  L.LayerArr.clear();
}

// --- dragging from the galleries -------------------------------------------------------------------

void TMainWindow::GalleryMouseDown(TThumbnailGrid& grid, QPoint pos, Qt::KeyboardModifiers mods) {
  TLayerPages& L = *layers_;
  L.DragDrop = false;
  L.DragSource = &grid;
  L.ImageIndex = grid.IndexAt(pos);
  // A press between the cells starts no drag. The clipart gallery falls back to its first picture,
  // while the frame gallery is left with no selection.
  if (L.ImageIndex < 0) {
    if (&grid == L.ImageEnMViewClipart && grid.Count() > 0)
      grid.SetSelectedIndex(0);
    else if (&grid == L.ImageEnMViewBorders)
      grid.ClearSelection();
    return;
  }
  grid.ScrollToItem(L.ImageIndex);
  // The cell is measured after the scroll, which may have moved it. MouseDx and MouseDy keep the
  // grip point: a press at x 30 in a cell starting at 20 gives 10, and the drag picture is later
  // held at that point.
  const QRect cell = grid.CellRect(L.ImageIndex);
  L.MouseDx = pos.x() - cell.left();
  L.MouseDy = pos.y() - cell.top();
  if (!(mods & (Qt::ControlModifier | Qt::ShiftModifier))) grid.SetSelectedIndex(L.ImageIndex, false);
  // Stored in global coordinates, because the moves it is compared with arrive in them.
  L.OldPos = grid.viewport()->mapToGlobal(pos);
  L.DragDrop = true;
}

void TMainWindow::GalleryMouseMove(TThumbnailGrid& grid, QPoint globalPos, Qt::MouseButtons buttons) {
  TLayerPages& L = *layers_;
  if (L.DragSource != &grid) return;
  // Once the button is seen to be up, the flag stays off until the next press, even if the button
  // goes down again elsewhere.
  L.DragDrop = L.DragDrop && (buttons & Qt::LeftButton);
  if (!L.DragDrop) {
    if (L.DragForm->isVisible()) L.DragForm->hide();
    return;
  }
  const QPoint at = globalPos - QPoint(L.MouseDx, L.MouseDy);
  if (!L.DragForm->isVisible()) {
    // The picture appears only when the mouse has gone far enough from the press, so a slightly
    // shaky click does not become a drag.
    if (!GalleryDragStarted({L.OldPos.x(), L.OldPos.y()}, {globalPos.x(), globalPos.y()})) return;
    if (!grid.IsValidIndex(L.ImageIndex)) return;
    L.DragForm->resize(grid.CellSize());
    L.DragForm->SetPicture(grid.GrabCell(L.ImageIndex));
    L.DragForm->move(at);
    L.DragForm->show();
  } else {
    L.DragForm->move(at);
  }
}

void TMainWindow::GalleryMouseUp(TThumbnailGrid& grid, QPoint globalPos) {
  TLayerPages& L = *layers_;
  if (L.DragSource != &grid) return;
  L.DragDrop = false;
  // Cleared on every release, so later moves over the grid are ignored until the next press.
  L.DragSource = nullptr;
  // No visible drag picture means this was a plain click, and nothing is dropped.
  if (!L.DragForm->isVisible()) return;
  L.DragForm->hide();
  const QRect r(preview_->mapToGlobal(QPoint(0, 0)), preview_->size());
  // The right and bottom edges are added up because QRect::right() is one pixel short: a width of
  // 100 starting at 50 gives 149 there, but 150 here.
  const TRect screen{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  if (!ReleaseInside(screen, {globalPos.x(), globalPos.y()}) || !grid.IsValidIndex(L.ImageIndex)) return;
  if (&grid == L.ImageEnMViewBorders) {
    // A frame covers the whole photo, so the drop position does not matter. This call and
    // AddClipart both take the grid's selected item, which a press without Ctrl or Shift has set
    // to the dragged one.
    BtnAddFrameClick();
  } else {
    // The drop point goes from the screen to the control and then to the bitmap, so it is right at
    // any zoom or scroll of the preview.
    const QPointF p = preview_->ControlToBitmap(QPointF(preview_->mapFromGlobal(globalPos)));
    AddClipart(RoundHalfEven(p.x()), RoundHalfEven(p.y()));
  }
}

}  // namespace vx
