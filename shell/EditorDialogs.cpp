/*
 * Builds the effect chooser, the picture catalogue, the about box and the settings dialog in their
 * constructors, and hands back what the user picked. A caller runs a dialog through RunDialog and
 * then reads SelectedTag or SelectedFile; the settings dialog instead writes into the settings
 * object it was given. The catalogue gets its folder, categories and preselection from the
 * window-free rules, loads the thumbnails of one category at a time and fills itself when first
 * shown. Its mode and preselected image therefore have to be set before that.
 */
#include "shell/EditorDialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "effects/AppUtils.h"
#include "effects/UiText.h"
#include "platform/ImageHelpers.h"
#include "shell/Style.h"
#include "shell/ThumbnailGrid.h"

namespace vx {

namespace {
// A function-local static is built on first use, so the hook can be set or read from another
// file's static initialisation. An empty hook stands for the real modal loop.
TDialogRunHook& Hook() {
  static TDialogRunHook hook;
  return hook;
}
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The Windows colours of the chooser's rows.
const QColor kRowLight(180, 189, 204);  // 13417908
// The number holds red in its lowest byte: 26 + 28 * 256 + 31 * 65536 = 2038810. The chooser's
// style sheet paints the list's background in the same colour, written #1A1C1F, so the space below
// the last row matches the rows; change both together.
const QColor kRowDark(26, 28, 31);      // 2038810

}  // namespace

// The hook holds for the whole process until it is replaced; passing an empty function brings the
// modal loop back.
void SetDialogRunHookForTesting(TDialogRunHook hook) { Hook() = std::move(hook); }

// The hook gets the dialog before it is shown, so showEvent has not run: a hook that needs the
// catalogue's contents shows the dialog or calls FillCatalog itself. Its return value takes the
// place of the dialog's result code.
int RunDialog(QDialog& dialog) { return Hook() ? Hook()(dialog) : dialog.exec(); }

// The buttons are children of the dialog and die with it, but the returned row has no parent until
// the caller adds it to a layout of the dialog.
QHBoxLayout* OkCancelRow(QDialog* d, const QString& okText, QPushButton** okOut, bool accepts) {
  auto* ok = new QPushButton(okText, d);
  ok->setObjectName(QStringLiteral("BtnOK"));
  auto* cancel = new QPushButton(QString::fromUtf8(uitext::dialog::kCancel), d);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* b : {ok, cancel}) {
    b->setMinimumWidth(96);
    row->addWidget(b);
  }
  ok->setDefault(true);
  // With `accepts` false a click on the default button does nothing until the caller connects it,
  // which lets the settings dialog store its values before it closes.
  if (accepts) QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  if (okOut) *okOut = ok;
  return row;
}

// A picture that does not load still gets an item, with a null image. In a view that was empty,
// item numbers therefore equal positions in `pictures`, and ShowCategory relies on this when it
// selects by index.
void AddPictureThumbnails(TThumbnailGrid* view, const std::vector<std::filesystem::path>& pictures) {
  const QSize t = view->ThumbnailSize();
  for (const auto& p : pictures) {
    TThumbnailItem item;
    item.Image = LoadThumbnailImage(p.string(), t.width(), t.height());
    item.FileName = QString::fromStdString(p.string());
    item.State = 2;
    view->AddItem(item);
  }
}

QImage LoadThumbnailImage(const std::string& path, int w, int h) {
  TBitmap32 bmp;
  if (!LoadPictureToBitmap32(&bmp, path, w, h)) return QImage();
  // One side over the limit is enough to resize: for a 110 x 110 box a 300 x 80 bitmap is resized,
  // while a 90 x 60 one is converted as it is and not enlarged.
  if (bmp.Width() > w || bmp.Height() > h) {
    TBitmap32 small;
    ResizeBitmap32(&bmp, &small, w, true, h);
    return Bitmap32ToQImage(small);
  }
  return Bitmap32ToQImage(bmp);
}

// --- effect chooser ----------------------------------------------------------------------------

void TEffectsListDelegate::paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const {
  const bool selected = o.state & QStyle::State_Selected;
  p->save();
  p->fillRect(o.rect, selected ? kRowLight : kRowDark);
  QFont f = o.font;
  f.setPointSize(10);
  p->setFont(f);
  p->setPen(selected ? kRowDark : kRowLight);
  const QRect r = o.rect.adjusted(4, 0, -4, 0);
  // Measured with the enlarged or reduced font `f` that is drawn, not with o.font, and for the
  // width left after 4 pixels on either side; otherwise the text would be cut at the wrong place.
  const QString text = QFontMetrics(f).elidedText(i.data(Qt::DisplayRole).toString(), Qt::ElideRight, r.width());
  p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
  p->restore();
}

// The fixed height is what allows setUniformItemSizes on the list, which takes one row's size for
// all of them.
QSize TEffectsListDelegate::sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const {
  return QSize(QStyledItemDelegate::sizeHint(o, i).width(), 20);
}

TFormEffectsList::TFormEffectsList(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormEffectsList"));
  setWindowTitle(QString::fromUtf8(uitext::effectlist::kTitle));
  setModal(true);
  setFixedSize(285, 370);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(10, 10, 10, 10);
  col->setSpacing(10);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ListBoxEffects"));
  // setItemDelegate does not take ownership, so the list is made the delegate's parent to have it
  // deleted.
  list_->setItemDelegate(new TEffectsListDelegate(list_));
  list_->setUniformItemSizes(true);
  list_->setStyleSheet(QStringLiteral("QListWidget { background-color: #1A1C1F; border: 1px solid %1; }")
                           .arg(style::kBorder.name()));
  // The caption is for display; the tag travels in UserRole, so SelectedTag does not depend on the
  // wording of the captions.
  for (const char* tag : kChooserTags) {
    auto* item = new QListWidgetItem(Q(EffTypeCaption(StrToEffType(tag))), list_);
    item->setData(Qt::UserRole, QString::fromLatin1(tag));
  }
  list_->setCurrentRow(0);
  col->addWidget(list_, 1);
  col->addLayout(OkCancelRow(this, QString::fromUtf8(uitext::effectlist::kApply)));
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

// Reads the current row whatever way the dialog was closed, so a caller has to check the result of
// RunDialog before using it.
std::string TFormEffectsList::SelectedTag() const {
  QListWidgetItem* it = list_->currentItem();
  return it ? it->data(Qt::UserRole).toString().toStdString() : std::string();
}

// --- picture catalogue -------------------------------------------------------------------------

TFormImageBrowser::TFormImageBrowser(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormImageBrowser"));
  setWindowTitle(QString::fromUtf8(uitext::textures::kCatalogTitle));
  setModal(true);
  setFixedSize(675, 431);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(10, 10, 10, 10);
  col->setSpacing(10);
  auto* body = new QHBoxLayout;
  body->setSpacing(8);
  cats_ = new QListWidget(this);
  cats_->setObjectName(QStringLiteral("PuBox"));
  cats_->setFixedWidth(150);
  view_ = new TThumbnailGrid(this);
  view_->setObjectName(QStringLiteral("TempView"));
  // AddPictureThumbnails asks the view for this size, so it has to be set before the catalogue is
  // filled. The 120 pixel cells leave 10 pixels over in both directions.
  view_->SetThumbnailSize(QSize(110, 110));
  view_->SetCellSize(QSize(120, 120));
  view_->SetShowCaptions(false);
  body->addWidget(cats_);
  body->addWidget(view_, 1);
  col->addLayout(body, 1);
  col->addLayout(OkCancelRow(this, QString::fromUtf8(uitext::dialog::kOK)));
  connect(view_, &TThumbnailGrid::itemDoubleClicked, this, [this] { accept(); });
  // itemClicked is not emitted by setCurrentRow, so FillCatalog can move the row without loading
  // the pictures twice.
  connect(cats_, &QListWidget::itemClicked, this, [this] { ShowCategory(cats_->currentRow()); });
}

// The flag keeps a catalogue that the caller has already filled from being read again on showing.
void TFormImageBrowser::showEvent(QShowEvent* e) {
  if (!filled_) FillCatalog();
  QDialog::showEvent(e);
}

// May be called again after the fields change: it reads the folder anew and rebuilds the list.
void TFormImageBrowser::FillCatalog() {
  filled_ = true;
  SelectCat = 0;
  folder_ = ProgramDir() + ImageBrowserFolder(LoadFromParam);
  // Holds at least one entry, as a folder without usable sub-folders yields one empty name;
  // front() below counts on that. List rows and staBox_ share their indexes.
  staBox_ = ImageBrowserCategories(folder_);
  cats_->clear();
  for (const std::string& name : staBox_)
    cats_->addItem(Q(name.empty() ? std::string(uitext::textures::kBasic) : CategoryDisplayName(name)));
  // A folder without categories, masks and light pictures show no list.
  cats_->setVisible(ImageBrowserShowsCategories(LoadFromParam) && !staBox_.front().empty());
  // SelectCat remembers the category of SelectImage, as ShowCategory marks the image in that one
  // only. With the categories All and Classic, an image in .../Classic/ gives 1.
  SelectCat = PreselectedCategory(staBox_, SelectImage);
  const int shown = SelectImage.empty() ? 0 : SelectCat;
  cats_->setCurrentRow(shown);
  ShowCategory(shown);
}

// The range check also catches the -1 that currentRow returns without a row. An empty category
// name joined to the folder gives the folder itself.
void TFormImageBrowser::ShowCategory(int index) {
  if (index < 0 || index >= int(staBox_.size())) return;
  const auto pictures = ImageBrowserPictures(std::filesystem::path(folder_) / staBox_[size_t(index)]);
  view_->BeginUpdate();
  view_->Clear();
  AddPictureThumbnails(view_, pictures);
  view_->ClearCaptions();
  // Other categories pass an empty name and so start on their first picture; without pictures the
  // result is -1, no selection.
  const int sel = PreselectedPicture(pictures, index == SelectCat ? SelectImage : std::string());
  view_->EndUpdate();
  view_->SetSelectedIndex(sel);
}

std::string TFormImageBrowser::SelectedFile() const {
  const int i = view_->SelectedIndex();
  return view_->IsValidIndex(i) ? view_->Item(i).FileName.toStdString() : std::string();
}

// --- about -------------------------------------------------------------------------------------

namespace {
// A new pixmap has undefined contents, so the gradient has to cover all of it before anything else
// is drawn.
QPixmap AboutBanner(int w, int h) {
  QPixmap pm(w, h);
  QPainter p(&pm);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, style::kAccent);
  g.setColorAt(1, QColor(0x5A, 0x1E, 0x10));
  p.fillRect(pm.rect(), g);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Seven circles run leftwards, growing and getting less transparent. On the 565 x 130 banner the
  // first has its centre at (495, 51), radius 30 and alpha 14, the last its centre at (267, 51),
  // radius 114 and alpha 38; odd ones sit 18 pixels below the middle.
  for (int i = 0; i < 7; ++i) {
    p.setBrush(QColor(255, 255, 255, 14 + i * 4));
    const int r = 30 + i * 14;
    p.drawEllipse(QPoint(w - 70 - i * 38, h / 2 + (i % 2 ? 18 : -14)), r, r);
  }
  QFont f(style::AppFontFamily());
  f.setPixelSize(40);
  f.setBold(true);
  p.setFont(f);
  p.setPen(style::kTextBright);
  // Taking 18 from the height lifts the centred title by 9 pixels and leaves room for the version
  // line under it.
  p.drawText(QRect(28, 0, w, h - 18), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(uitext::product::kTitle));
  f.setPixelSize(14);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRect(30, h / 2 + 14, w, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("%1 %2").arg(QString::fromUtf8(uitext::about::kVersion), QString::fromUtf8(uitext::product::kVersion)));
  return pm;
}
}  // namespace

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormAbout"));
  setWindowTitle(QString::fromUtf8(uitext::about::kTitle));
  setModal(true);
  setFixedSize(565, 386);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 14);
  col->setSpacing(8);
  auto* banner = new QLabel(this);
  banner->setObjectName(QStringLiteral("ImageBanner"));
  // The banner is as wide as the fixed dialog, and the column has no side margins, so it reaches
  // both edges.
  banner->setPixmap(AboutBanner(565, 130));
  col->addWidget(banner);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(24, 8, 24, 0);
  body->setSpacing(6);
  auto* intro = new QLabel(QString::fromStdString(uitext::FormatText(uitext::about::kIntro, uitext::product::kTitle)), this);
  intro->setWordWrap(true);
  body->addWidget(intro);
  for (const char* line : uitext::about::kFeatures) {
    auto* l = new QLabel(QString::fromUtf8(line), this);
    l->setContentsMargins(10, 0, 0, 0);
    body->addWidget(l);
  }
  body->addSpacing(8);
  auto link = [this](const QString& text, const std::string& url) {
    // One arg call with three strings replaces the markers in a single pass, so a percent sign
    // followed by a digit in the address is not taken for a marker. The colour stands in the
    // anchor because links do not follow the label's text colour.
    auto* l = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
                             .arg(Q(url), style::kAccentHover.name(), text),
                         this);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(l, &QLabel::linkActivated, this, [](const QString& u) { OpenURL(u); });
    return l;
  };
  auto* links = new QHBoxLayout;
  QLabel* site = link(QString::fromUtf8(uitext::about::kSite), uitext::ProductUrl(""));
  site->setObjectName(QStringLiteral("LabelSite"));
  QLabel* support = link(QString::fromUtf8(uitext::about::kSupport), uitext::ProductUrl(uitext::address::kSupport));
  support->setObjectName(QStringLiteral("LabelSupport"));
  links->addWidget(site);
  links->addSpacing(24);
  links->addWidget(support);
  links->addStretch(1);
  body->addLayout(links);
  body->addStretch(1);
  auto* bottom = new QHBoxLayout;
  auto* copyright = new QLabel(QString::fromUtf8(uitext::product::kCopyright), this);
  copyright->setStyleSheet(QStringLiteral("color: %1").arg(style::kTextSoft.name()));
  auto* ok = new QPushButton(QString::fromUtf8(uitext::dialog::kOK), this);
  ok->setDefault(true);
  ok->setMinimumWidth(96);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  bottom->addWidget(copyright);
  bottom->addStretch(1);
  bottom->addWidget(ok);
  body->addLayout(bottom);
  col->addLayout(body, 1);
}

// --- settings ----------------------------------------------------------------------------------

TFormSettings::TFormSettings(TProgramSettings& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  // The dialog keeps a reference to the settings, so they have to outlive it.
  setObjectName(QStringLiteral("FormSettings"));
  setWindowTitle(QString::fromUtf8(uitext::settings::kTitle));
  setModal(true);
  setFixedSize(467, 163);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(12, 6, 12, 12);
  auto* group = new QGroupBox(QString::fromUtf8(uitext::settings::kGeneral), this);
  auto* g = new QVBoxLayout(group);
  g->setContentsMargins(12, 10, 12, 8);
  fast_ = new QCheckBox(QString::fromUtf8(uitext::settings::kFastSpeed), group);
  fast_->setObjectName(QStringLiteral("CheckBoxFastSpeed"));
  news_ = new QCheckBox(QString::fromUtf8(uitext::settings::kFollowNews), group);
  news_->setObjectName(QStringLiteral("CheckBoxAutoNews"));
  fast_->setChecked(settings_.FastSpeed);
  news_->setChecked(settings_.ZorNews);
  g->addWidget(fast_);
  g->addWidget(news_);
  col->addWidget(group, 1);
  col->addLayout(OkCancelRow(this, QString::fromUtf8(uitext::settings::kApply), &apply_, false));
  // Both switches are stored before accept, so the caller finds them up to date once the dialog
  // returns. Cancelling leaves the settings as they were.
  connect(apply_, &QPushButton::clicked, this, [this] {
    settings_.FastSpeed = fast_->isChecked();
    settings_.ZorNews = news_->isChecked();
    accept();
  });
}

}  // namespace vx
