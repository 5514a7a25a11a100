/*
 * Carries the finished picture from the document and preview to a file or a printer. Both commands
 * follow one path: refuse when busy or without a photo, wait for the preview to go idle, render
 * the final image inside a busy scope, then report the outcome once that scope has ended. Saving
 * asks for the file name before rendering, so a cancelled dialog costs no work; printing renders
 * to memory first and then opens the preview on that copy. The three static hooks, when set,
 * replace the save dialog, the printer probe and the running of the print preview.
 */
#include "shell/SavePrint.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <utility>

#include "effects/UiText.h"
#include "platform/ImageHelpers.h"
#include "platform/PictureFile.h"
#include "shell/FinalImage.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/PhotoDocument.h"
#include "shell/PreviewRenderer.h"
#include "shell/PreviewView.h"
#include "shell/StartScreen.h"

namespace vx {

namespace {

// The hook lives in a function-local static, built on first use; an empty function means the real
// dialog runs. The two hooks below work the same way.
std::function<TSaveChoice(const QString&)>& SaveHook() {
  static std::function<TSaveChoice(const QString&)> hook;
  return hook;
}
std::function<bool()>& PrinterHook() {
  static std::function<bool()> hook;
  return hook;
}
std::function<void(QPrintPreviewDialog&, QPrinter&)>& PreviewHook() {
  static std::function<void(QPrintPreviewDialog&, QPrinter&)> hook;
  return hook;
}

// The extension a filter such as "PNG (*.png)" writes, with its dot.
QString FilterExtension(const QString& filter) {
  // Captures the first extension only: "TIFF (*.tif *.tiff)" gives ".tif". A filter without one,
  // such as "(*)" or an empty string, takes the ".jpg" fallback.
  static const QRegularExpression re(QStringLiteral("\\*(\\.[A-Za-z0-9]+)"));
  const QRegularExpressionMatch m = re.match(filter);
  return m.hasMatch() ? m.captured(1) : QStringLiteral(".jpg");
}

// While the final image is made: the hourglass, the window's saving state
// (no other save, photo change or close starts), the gallery disabled; all
// of it released however the work ends.
class TSavingScope {
 public:
  // Holds a reference to the caller's flag and a plain pointer to the gallery, which may be null;
  // both must outlive the scope.
  TSavingScope(bool& saving, QWidget* gallery) : saving_(saving), gallery_(gallery) {
    saving_ = true;
    if (gallery_) gallery_->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  // Override cursors form a stack in Qt, so this restore must pair with exactly one set in the
  // constructor; that is also why copying is disabled.
  ~TSavingScope() {
    QGuiApplication::restoreOverrideCursor();
    if (gallery_) gallery_->setEnabled(true);
    saving_ = false;
  }
  TSavingScope(const TSavingScope&) = delete;
  TSavingScope& operator=(const TSavingScope&) = delete;

 private:
  bool& saving_;
  QWidget* gallery_;
};

}  // namespace

QString SuggestedSaveName(const std::string& photoPath) {
  if (photoPath.empty()) return {};
  return QString::fromStdString(FileNameWithoutExt(photoPath)) + QString::fromUtf8(uitext::main::kSavedNameSuffix);
}

QStringList SaveDialogFilters() { return QString::fromUtf8(uitext::main::kSaveFilter).split(QStringLiteral(";;")); }

QString CompleteSaveFileName(const QString& chosen, const QString& selectedFilter) {
  if (chosen.isEmpty()) return chosen;
  // The test is whether the ending names a format that can be written, not whether there is a dot.
  // An ending that is not recognised stays part of the name, and the filter's extension goes after
  // it.
  if (WriteFormatForFileName(chosen.toStdString()) != PictureFormat::Unknown) return chosen;
  return chosen + FilterExtension(selectedFilter);
}

void SetSaveFileDialogHook(std::function<TSaveChoice(const QString&)> hook) { SaveHook() = std::move(hook); }

QString ChooseSaveFile(QWidget* parent, const std::string& photoPath) {
  const QStringList filters = SaveDialogFilters();
  const QFileInfo photo(QString::fromStdString(photoPath));
  QString proposed = photo.dir().filePath(SuggestedSaveName(photoPath));
  QString filter = filters.front();
  // Each turn asks for one name. The loop ends on a cancel, on a name not yet taken, or on a Yes
  // to overwriting; a No goes round again.
  for (;;) {
    TSaveChoice choice;
    if (SaveHook()) {
      choice = SaveHook()(proposed);
    } else {
      QFileDialog dlg(parent, QString::fromUtf8(uitext::main::kSaveCaption));
      ConfigureOpenDialog(dlg, parent);
      dlg.setAcceptMode(QFileDialog::AcceptSave);
      dlg.setFileMode(QFileDialog::AnyFile);
      // The overwrite question is ours, so it comes also for the extension
      // added below.
      dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
      dlg.setNameFilters(filters);
      dlg.selectNameFilter(filter);
      const QFileInfo at(proposed);
      // When the photo's folder is gone, the dialog keeps its own starting folder and only the
      // name is proposed.
      if (at.dir().exists()) dlg.setDirectory(at.dir());
      dlg.selectFile(at.fileName());
      if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
        choice.Path = dlg.selectedFiles().front();
        choice.Filter = dlg.selectedNameFilter();
      }
    }
    if (choice.Path.isEmpty()) return {};
    const QString file = CompleteSaveFileName(choice.Path, choice.Filter);
    // The completed name is tested, so typing "a" with the PNG filter asks about an existing
    // "a.png".
    if (!QFileInfo::exists(file)) return file;
    const QString question =
        QString::fromUtf8(uitext::main::kOverwriteQuestion).replace(QStringLiteral("%s"), QFileInfo(file).fileName());
    if (ShowMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) return file;
    // The dialog is built anew on each turn, so the refused name and its filter are carried over
    // here for the user to edit.
    proposed = file;
    if (!choice.Filter.isEmpty()) filter = choice.Filter;
  }
}

// Bitmaps and layers are passed as pointers, not copies: the source is valid only while the
// document and preview live and keep those objects.
TFinalImageSource FinalImageSourceOf(const TPhotoDocument& doc, TImage32View& preview) {
  TFinalImageSource s;
  s.OriginalBitmap = doc.OriginalBitmap.get();
  s.OriginalNoCropBitmap = &doc.OriginalNoCropBitmap;
  s.EditorFirstShow = doc.EditorFirstShow;
  s.RotateAngle = doc.RotateAngle;
  s.EditorLocation = doc.EditorLocation;
  s.EditorB = doc.EditorB;
  s.EditorC = doc.EditorC;
  s.EditorS = doc.EditorS;
  s.PreviewWidth = preview.Bitmap().Width();
  s.PreviewHeight = preview.Bitmap().Height();
  s.PreviewLayers = &preview.Layers();
  return s;
}

// --- printing -------------------------------------------------------------------------------------

QRect FitImageToPage(QSize image, const QRect& page) {
  if (image.isEmpty() || page.isEmpty()) return {};
  // QRect::right() is left + width - 1, so the exclusive edges are built from width and height; a
  // page 100 wide at 0 must pass 100, not 99. A 400x200 image on a 1000x1000 page becomes 1000x500
  // with its top at 250.
  const TRect r = FitRectToAspect(TRect{page.left(), page.top(), page.left() + page.width(), page.top() + page.height()},
                                  image.width(), image.height());
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}

bool PrintImage(QPrinter& printer, const QImage& image) {
  QPainter p;
  if (!p.begin(&printer)) return false;
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  // The page's own offset is dropped because the painter's origin is normally already at the
  // corner of the printable area; keeping it would add the margins twice.
  const QRect target = FitImageToPage(image.size(), QRect(QPoint(0, 0), page.size()));
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // With an empty target the job still begins and ends, leaving a blank page.
  if (!target.isEmpty()) p.drawImage(target, image);
  return p.end();
}

bool PrinterAvailable() {
  if (PrinterHook()) return PrinterHook()();
  return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void SetPrinterProbeHook(std::function<bool()> hook) { PrinterHook() = std::move(hook); }

void SetPrintPreviewHook(std::function<void(QPrintPreviewDialog&, QPrinter&)> hook) { PreviewHook() = std::move(hook); }

void ShowPrintPreview(QWidget* parent, const QImage& image) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromUtf8(uitext::product::kTitle));
  // A square image counts as portrait.
  printer.setPageOrientation(image.width() > image.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPrintPreviewDialog dlg(&printer, parent);
  dlg.setWindowTitle(QString::fromUtf8(uitext::main::kPrintCaption));
  // The dialog can ask for painting repeatedly, for instance after a change of page settings, and
  // each request draws the image afresh. The image is captured by reference, which holds because
  // the dialog does not outlive this call.
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                   [&image](QPrinter* p) { PrintImage(*p, image); });
  if (PreviewHook()) {
    // The hook runs after the paint request is connected, so it can trigger a real page; both
    // objects are gone once this function returns.
    PreviewHook()(dlg, printer);
    return;
  }
  if (parent) dlg.resize(parent->window()->size() * 0.8);
  dlg.exec();
}

// --- the window's commands --------------------------------------------------------------------------

bool TMainWindow::SaveImage() {
  if (saving_ || !document_->HasPhoto()) return false;
  const QString file = ChooseSaveFile(this, document_->LoadImageFileName);
  if (file.isEmpty()) return false;
  TFinalImageResult result;
  {
    // The preview must be idle before its layers and effects are used for the final image. The
    // inner block ends the busy scope before any message box, so the user does not meet an error
    // under the hourglass with the gallery disabled.
    WaitPreviewIdle();
    TSavingScope busy(saving_, gallery_);
    TKeptRenderScope keep(document_->Effects);
    TFinalImage image;
    result = SaveFinalBitmap(document_->Effects, FinalImageSourceOf(*document_, *preview_), file.toStdString(), image);
  }
  // What the effects could not do was already shown for the preview; a
  // failed write is shown with its reason, and the result stays unsaved.
  if (!result.Ok) {
    ShowMessageBox(result.Error, MB_OK | MB_ICONERROR);
    return false;
  }
  // Reached only after a successful write; a cancel or an error leaves the modified state as it
  // was.
  document_->SetModified(false);
  return true;
}

void TMainWindow::BtnSaveImageClick() {
  if (SaveResult) SaveResult();
}

void TMainWindow::ItemPrintClick() {
  if (saving_ || !document_->HasPhoto()) return;
  if (!PrinterAvailable()) {
    ShowMessageBox(uitext::main::kNoPrinters, MB_OK | MB_ICONWARNING);
    return;
  }
  QImage page;
  TFinalImageResult result;
  {
    WaitPreviewIdle();
    TSavingScope busy(saving_, gallery_);
    TKeptRenderScope keep(document_->Effects);
    TFinalImage image;
    // The file name is empty here: the result is taken from the image object instead of a file.
    result = SaveFinalBitmap(document_->Effects, FinalImageSourceOf(*document_, *preview_), std::string(), image);
    if (result.Ok) {
      TBitmap32 painted;
      image.PaintTo(painted);
      // The layers of work are released before the page is copied, to keep fewer large bitmaps
      // alive at once.
      image.Clear();
      // The deep copy is needed because the painted bitmap dies at the end of this block while the
      // page goes on to the preview.
      page = QImageView(painted).copy();
    }
  }
  if (!result.Ok) {
    ShowMessageBox(result.Error, MB_OK | MB_ICONERROR);
    return;
  }
  ShowPrintPreview(this, page);
}

}  // namespace vx
