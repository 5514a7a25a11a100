/*
 * Lets the user pick the photo to start with, in a frameless modal dialog, and sets up the file
 * dialog used for it. The large button, a click on a preview and the recent-photo menu all end the
 * same way: ImagePath and ChosenPreset are set, then done() closes the form with kStartResultOk,
 * so both must be read after that. ChosenPreset is -1 unless a preview was clicked. The previews
 * are plain labels, so their clicks and hover reach the form through eventFilter. The mouse
 * handlers move the window, as it has no title bar.
 */
#include "shell/StartScreen.h"

#include <QStyle>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include "effects/AppUtils.h"
#include "effects/UiText.h"
#include "platform/ImageHelpers.h"
#include "shell/GalleryRules.h"
#include "shell/MessageDialog.h"
#include "shell/Settings.h"
#include "shell/Style.h"
#include "shell/ThumbnailGrid.h"

namespace vx {

namespace {
// The function-local static is built on first use, and the returned reference lets the setter
// replace it in place.
std::function<QString()>& FileHook() {
  static std::function<QString()> hook;
  return hook;
}
constexpr int kPreviewW = 180;
constexpr int kPreviewH = 150;
}  // namespace

// An empty hook brings the real dialog back, since ChooseImageFile tests the hook before calling
// it.
void SetOpenFileDialogHook(std::function<QString()> hook) { FileHook() = std::move(hook); }

void ConfigureOpenDialog(QFileDialog& dlg, QWidget* parent) {
  // Must stay on: the tree view looked up below is a child widget of Qt's own dialog, and a native
  // dialog has none to find.
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setViewMode(QFileDialog::Detail);
  const QStringList& recent = RecentPhotos().Items();
  const std::string folder = OpenDialogStartFolder(
      recent.isEmpty() ? std::string() : recent.front().toStdString(),
      QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString(), QDir::homePath().toStdString(),
      [](const std::string& f) { return QFileInfo(QString::fromStdString(f)).isDir(); });
  dlg.setDirectory(QString::fromStdString(folder));
  QWidget* window = parent ? parent->window() : nullptr;
  QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  const QRect over = window && window->isVisible() ? window->frameGeometry() : area;
  // QRect::right() is left + width - 1, so the edges are summed here to be exclusive: the fallback
  // area gives 1280 and 800, not 1279 and 799.
  const TRect r = FileDialogRect({over.left(), over.top(), over.left() + over.width(), over.top() + over.height()},
                                 {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
  dlg.setGeometry(r.Left, r.Top, r.Width(), r.Height());
  // Size, type and date as wide as their texts; the name takes the rest.
  if (auto* view = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = view->header();
    // Otherwise the last column would also stretch and share the spare width with the name.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the call above, which sets the mode of all columns and would undo this one.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
}

// Asks until the user cancels (empty result) or the file is acceptable; with checkSupported false
// the first file picked is returned. An installed hook is asked again after each unsupported file,
// so it must at some point return a supported or an empty path.
QString ChooseImageFile(QWidget* parent, bool checkSupported) {
  QStringList filters;
  for (const std::string& f : OpenDialogFilters()) filters << QString::fromStdString(f);
  for (;;) {
    QString file;
    if (FileHook()) {
      file = FileHook()();
    } else {
      // Built anew in each round, so after a refused file the dialog opens with its folder, size
      // and filter set up afresh.
      QFileDialog dlg(parent, QString::fromUtf8(uitext::start::kOpenTitle));
      ConfigureOpenDialog(dlg, parent);
      dlg.setFileMode(QFileDialog::ExistingFile);
      dlg.setNameFilters(filters);
      dlg.selectNameFilter(filters.front());
      if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) file = dlg.selectedFiles().front();
    }
    if (file.isEmpty()) return {};
    if (!checkSupported || IsSupportedImageFile(file.toStdString())) return file;
    ShowMessageBox(uitext::main::kFileNotSupported, MB_OK | MB_ICONINFORMATION);
  }
}

TFormStart::TFormStart(QWidget* parent) : QDialog(parent), welcomeTimer_(delay::kWelcomeMs) {
  setObjectName(QStringLiteral("FormStart"));
  setWindowTitle(QString::fromUtf8(uitext::start::kTitle));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(817, 540);
  setModal(true);

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(28, 14, 28, 22);
  col->setSpacing(6);

  // The close button floats in the top right corner, over the margin.
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("BtnCloseStart"));
  close->setText(QStringLiteral("✕"));
  close->setToolTip(QString::fromUtf8(uitext::start::kClose));
  close->setAutoRaise(true);
  close->setFixedSize(28, 28);
  // The button is placed by hand, outside the layout: x = 817 - 28 - 12 = 777, which leaves 12
  // pixels to the right edge. It relies on the fixed form width set above.
  close->move(817 - 28 - 12, 12);
  // The column knows nothing of the floating button, so this gap moves the title down from the top
  // margin.
  col->addSpacing(22);
  connect(close, &QToolButton::clicked, this, [this] { done(kStartResultClose); });

  auto* title = new QLabel(QString::fromStdString(uitext::FormatText(uitext::start::kWelcome, uitext::product::kTitle)), this);
  title->setObjectName(QStringLiteral("LabelStartTitle"));
  QFont tf = title->font();
  tf.setPointSize(20);
  tf.setBold(true);
  title->setFont(tf);
  title->setAlignment(Qt::AlignHCenter);
  auto* subtitle = new QLabel(QString::fromUtf8(uitext::start::kSubtitle), this);
  subtitle->setAlignment(Qt::AlignHCenter);
  QFont sf = subtitle->font();
  sf.setPointSize(11);
  subtitle->setFont(sf);
  subtitle->setObjectName(QStringLiteral("LabelStartSubtitle"));
  col->addWidget(title);
  col->addWidget(subtitle);
  col->addSpacing(14);

  // Entry i belongs to preview i: the same index selects the caption below and, after a click, the
  // entry returned by ChosenPresetEntry.
  presetImages_ = ReadInfDat(ProgramPath("Data/Images/Start/inf.dat"));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(6);
  for (int i = 0; i < kStartPreviewCount; ++i) {
    auto* img = new QLabel(this);
    img->setObjectName(QStringLiteral("ImagePrew_%1").arg(i + 1));
    img->setFixedSize(kPreviewW, kPreviewH);
    img->setAlignment(Qt::AlignCenter);
    img->setCursor(Qt::PointingHandCursor);
    img->setProperty("startPreview", true);
    TBitmap32 bmp;
    // File names count from 1: i = 0 loads prew_01.png.
    const std::string path = ProgramPath("Data/Images/Start/preview/prew_0" + std::to_string(i + 1) + ".png");
    // A missing preview leaves its place empty.
    if (LoadPictureToBitmap32(&bmp, path, 0, 0)) {
      // The limit is 172 by 142 in a label of 180 by 150, so at least 4 pixels stay free on each
      // side of the centred picture.
      ResizeBitmap32(&bmp, kPreviewW - 8, kPreviewH - 8, true);
      img->setPixmap(QPixmap::fromImage(Bitmap32ToQImage(bmp)));
    }
    auto* cap = new QLabel(this);
    cap->setObjectName(QStringLiteral("LabelImagePrew%1").arg(i + 1));
    cap->setAlignment(Qt::AlignHCenter);
    cap->setCursor(Qt::PointingHandCursor);
    // With fewer entries than previews the remaining captions stay blank, and ChosenPresetEntry
    // returns null for their indexes.
    if (i < int(presetImages_.size()))
      cap->setText(QString::fromStdString(GetEffectsCategoryName(presetImages_[size_t(i)].Category)));
    // Picture and caption carry the same index, so eventFilter treats a click or hover on either
    // alike.
    img->setProperty("previewIndex", i);
    cap->setProperty("previewIndex", i);
    img->installEventFilter(this);
    cap->installEventFilter(this);
    images_[i] = img;
    captions_[i] = cap;
    // Each row of four previews takes two grid rows, pictures above captions: i = 5 puts its
    // picture in row 2 and its caption in row 3, both in column 1.
    grid->addWidget(img, (i / 4) * 2, i % 4, Qt::AlignHCenter);
    grid->addWidget(cap, (i / 4) * 2 + 1, i % 4, Qt::AlignHCenter);
  }
  col->addLayout(grid);
  col->addStretch(1);
  col->addSpacing(8);

  btnOpen_ = new QPushButton(QString::fromUtf8(uitext::start::kOpenPhoto), this);
  btnOpen_->setObjectName(QStringLiteral("BtnOpen"));
  btnOpen_->setDefault(true);
  btnOpen_->setMinimumWidth(220);
  QFont bf = btnOpen_->font();
  bf.setPointSize(11);
  bf.setBold(true);
  btnOpen_->setFont(bf);
  auto* openRow = new QHBoxLayout;
  openRow->addStretch(1);
  openRow->addWidget(btnOpen_);
  openRow->addStretch(1);
  col->addLayout(openRow);
  connect(btnOpen_, &QPushButton::clicked, this, [this] { OpenPhotoClicked(); });

  auto* links = new QHBoxLayout;
  links->addStretch(1);
  // The "#" target is only a placeholder: a QLabel emits linkActivated for it, and the handlers
  // connected below do the work.
  btnOldFiles_ = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:%1\">%2</a>").arg(style::kText.name(), QString::fromUtf8(uitext::start::kRecentFiles)), this);
  btnOldFiles_->setObjectName(QStringLiteral("BtnOldFiles"));
  labelOnlineHelp_ = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:%1\">%2</a>").arg(style::kText.name(), QString::fromUtf8(uitext::start::kOnlineTutorial)), this);
  labelOnlineHelp_->setObjectName(QStringLiteral("LabelOnlineHelp"));
  links->addWidget(btnOldFiles_);
  links->addSpacing(30);
  links->addWidget(labelOnlineHelp_);
  links->addStretch(1);
  col->addLayout(links);

  recentMenu_ = new QMenu(this);
  recentMenu_->setObjectName(QStringLiteral("PopupMenuOldFiles"));
  // The items are made once, hidden, and reused: FillRecentMenu later sets which are visible and
  // which list index each carries.
  for (int i = 1; i <= TRecentPhotos::kMaxCount; ++i) {
    QAction* a = recentMenu_->addAction(QString());
    a->setObjectName(QStringLiteral("OldPhoto%1").arg(i));
    a->setVisible(false);
    connect(a, &QAction::triggered, this, [this, a] {
      // Read at the click, not captured, because refilling the menu changes the index an item
      // stands for. The range check covers a list that has become shorter since then.
      const int idx = a->data().toInt();
      const QStringList& items = RecentPhotos().Items();
      if (idx >= 0 && idx < items.size()) OpenImageStart(items[idx]);
    });
    recentItems_ << a;
  }
  connect(btnOldFiles_, &QLabel::linkActivated, this, [this] {
    recentMenu_->popup(btnOldFiles_->mapToGlobal(QPoint(0, btnOldFiles_->height())));
  });
  connect(labelOnlineHelp_, &QLabel::linkActivated, this,
          [] { OpenURL(QString::fromStdString(uitext::ProductUrl(uitext::address::kTutorial))); });

  // The run count is read when the timer fires. A missing count also reads as 1, so the welcome
  // page opens on a first run that has stored nothing yet.
  welcomeTimer_.SetAction([] {
    if (ReadRunCount() == 1) OpenURL(QString::fromStdString(uitext::ProductUrl(uitext::address::kWelcome)));
  });
  welcomeTimer_.Restart();
}

// Null when no preset was chosen or the index has no entry. The pointer leads into presetImages_,
// so it must not outlive the form.
const TPresetImages* TFormStart::ChosenPresetEntry() const {
  if (ChosenPreset < 0 || ChosenPreset >= int(presetImages_.size())) return nullptr;
  return &presetImages_[size_t(ChosenPreset)];
}

void TFormStart::FillRecentMenu() {
  const bool any = FillRecentPhotoMenu(recentItems_, RecentPhotos().Items());
  // Without recent photos only the tutorial link stays, centred by the row.
  btnOldFiles_->setVisible(any);
}

// Filling here rather than in the constructor picks up changes to the recent list each time the
// form is shown.
void TFormStart::showEvent(QShowEvent* e) {
  FillRecentMenu();
  QDialog::showEvent(e);
}

void TFormStart::OpenPhotoClicked() {
  // Cleared before asking, so a cancelled dialog leaves no earlier path behind.
  ImagePath.clear();
  const QString file = ChooseImageFile(this, true);
  if (file.isEmpty()) return;
  ImagePath = file;
  ChosenPreset = -1;
  RecentPhotos().Add(file);
  done(kStartResultOk);
}

// Takes the picked file without the supported-format check and keeps the preview's index as the
// preset. On cancel the form stays open with ImagePath and ChosenPreset unchanged.
void TFormStart::PreviewClicked(int index) {
  const QString file = ChooseImageFile(this, false);
  if (file.isEmpty()) return;
  ImagePath = file;
  ChosenPreset = index;
  RecentPhotos().Add(file);
  done(kStartResultOk);
}

// Used by the recent menu. The path is already in the list, so it is not added again and keeps its
// position there.
void TFormStart::OpenImageStart(const QString& fileName) {
  ImagePath = fileName;
  ChosenPreset = -1;
  done(kStartResultOk);
}

// Only objects with a previewIndex property are handled; the constructor sets it to valid indexes
// of images_. A left release counts as the click and is consumed, while hover events go on to the
// base class.
bool TFormStart::eventFilter(QObject* watched, QEvent* event) {
  const QVariant idx = watched->property("previewIndex");
  if (idx.isValid()) {
    const int i = idx.toInt();
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      PreviewClicked(i);
      return true;
    }
    if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave) && images_[i]) {
      // The picture under the mouse is framed in the accent (the skin's rule).
      images_[i]->setProperty("hot", event->type() == QEvent::Enter);
      // Qt does not re-evaluate style sheet rules when a dynamic property changes, so the label is
      // unpolished and polished again to make the new "hot" value show.
      images_[i]->style()->unpolish(images_[i]);
      images_[i]->style()->polish(images_[i]);
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormStart::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    // A press only arms the move; mouseMoveEvent decides whether it becomes one, measured from
    // this point in screen coordinates.
    moveArmed_ = true;
    pressAt_ = e->globalPosition().toPoint();
  }
  QDialog::mousePressEvent(e);
}

void TFormStart::mouseMoveEvent(QMouseEvent* e) {
  const QPoint now = e->globalPosition().toPoint();
  // The button state is tested as well because moveArmed_ can outlive a press: a release consumed
  // by eventFilter never reaches mouseReleaseEvent.
  if (moveArmed_ && (e->buttons() & Qt::LeftButton) &&
      PressBecomesWindowMove({pressAt_.x(), pressAt_.y()}, {now.x(), now.y()}, QApplication::startDragDistance())) {
    // Disarmed first, so one press starts at most one move; from here the window system does the
    // dragging.
    moveArmed_ = false;
    ++movesStarted_;
    if (windowHandle()) windowHandle()->startSystemMove();
  }
  QDialog::mouseMoveEvent(e);
}

void TFormStart::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) moveArmed_ = false;
  QDialog::mouseReleaseEvent(e);
}

void TFormStart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), style::kWindow);
  p.setPen(style::kBorder);
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is shrunk by
  // 1 to keep the right and bottom edges visible.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  // Painted last and inset by 1, so the three-pixel accent strip lies inside the border instead of
  // covering it.
  p.fillRect(QRect(1, 1, width() - 2, 3), style::kAccent);
}

}  // namespace vx
