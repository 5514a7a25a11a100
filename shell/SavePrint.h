// Saving and printing the result: the save dialog and its name rules, the
// overwrite question, and the printed page.  The main window's SaveImage,
// BtnSaveImageClick and ItemPrintClick (MainWindow.h) run on these.
//
// Tests never block on a modal dialog: the save dialog, the printer probe and
// the print preview each have a hook that answers in their place.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <string>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace vx {

class TImage32View;
class TPhotoDocument;
struct TFinalImageSource;

// The name the save dialog proposes: the photo's file name without folder
// and extension followed by "_с_эффектами" ("sea.jpg" gives
// "sea_с_эффектами").  Empty for no photo.
QString SuggestedSaveName(const std::string& photoPath);
// The save dialog's filters, one per written format, in the dialog's order.
QStringList SaveDialogFilters();
// The chosen name with the extension of the selected filter added when it
// has none of the written formats ("a" with the PNG filter gives "a.png";
// "a.tif" stays as it is).  An unknown filter adds ".jpg".
QString CompleteSaveFileName(const QString& chosen, const QString& selectedFilter);

// The file to write, as the save dialog gave it (empty: cancelled): Qt's own
// dialog in the program's skin, starting in the photo's folder with the
// proposed name, the filters of SaveDialogFilters; the extension completed
// and, for an existing file, the overwrite question (No shows the dialog
// again).
QString ChooseSaveFile(QWidget* parent, const std::string& photoPath);
// Tests: answers in place of the dialog, given the proposed path; returns
// the chosen path and the selected filter (an empty path cancels).  An empty
// function restores the dialog.
struct TSaveChoice {
  QString Path;
  QString Filter;
};
void SetSaveFileDialogHook(std::function<TSaveChoice(const QString& proposed)> hook);

// The final image's source as the document and the preview hold it.
TFinalImageSource FinalImageSourceOf(const TPhotoDocument& doc, TImage32View& preview);

// Printing.
// The image's place on a page: the largest rectangle of its aspect inside
// the page, centred (halves to even).  Empty for an empty image or page.
QRect FitImageToPage(QSize image, const QRect& page);
// Paints the image on the printer's page, fitted; false when the printer
// cannot be painted on.
bool PrintImage(QPrinter& printer, const QImage& image);
// Whether the system has a printer; tests answer in its place.
bool PrinterAvailable();
void SetPrinterProbeHook(std::function<bool()> hook);
// Tests: receives the print preview dialog (caption, printer, its paint
// request) in place of running it.
void SetPrintPreviewHook(std::function<void(QPrintPreviewDialog& dialog, QPrinter& printer)> hook);
// Shows the print preview of the image for the printer (the task name
// "Glimmora", the caption "Печать"), modally.
void ShowPrintPreview(QWidget* parent, const QImage& image);

}  // namespace vx
