// The program body: the application object, its title, the main window it
// runs, and the handler that turns an exception escaping an event handler
// into an error report instead of ending the program.
//
// RunProgram does, in order: load the private fonts of Data/Fonts, create
// the application (title, organisation, style sheet and palette), create
// the main window through the given factory, register it (MainWindow()),
// show it and run the event loop; afterwards it frees the window, releases
// the private fonts and advances the run counter (CountRuns).
#pragma once

#include <QApplication>
#include <QMainWindow>
#include <QString>
#include <functional>

namespace vx {

// The application title ("Glimmora"); dialogs without their own caption
// show it.  Our own value: the platform's display name would be appended to
// every window title on some desktops.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The main window, once created (nullptr before and after).  The message
// dialog and the placement routines look it up here.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

// What is known of an exception that reached the application.
struct TExceptionInfo {
  QString ClassName;  // the exception's type (demangled), "Unknown" for non-std types
  QString Message;    // what(), UTF-8
};
// Inside a catch block: the current exception described.
TExceptionInfo DescribeCurrentException();

// The application-wide handler of unhandled exceptions.  The main window
// installs its error report; until then (and after an empty handler is set)
// the default shows the class and message in the message dialog with the
// error icon.  The program goes on afterwards.
using TApplicationExceptionHandler = std::function<void(const TExceptionInfo&)>;
void SetApplicationExceptionHandler(TApplicationExceptionHandler handler);
void HandleApplicationException(const TExceptionInfo& info);

// The application object: catches every exception thrown out of an event
// handler and passes it to HandleApplicationException.
class TVelvixApplication : public QApplication {
  Q_OBJECT
 public:
  TVelvixApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Title, organisation and application names, style sheet and palette, and
// Russian for Qt's own texts (used by RunProgram; tests call it on their
// own QApplication).
void SetupApplication(QApplication& app);
// Russian as the default locale and Qt's Russian translations (qtbase_ru
// of the Qt translations folder) installed on the application, so that the
// standard dialogs and context menus speak Russian.  False when the
// translations are not installed (Qt's English texts then stay).
bool InstallRussianTranslations(QApplication& app);

// Until the main window is written: an empty dark window with the title.
class TPlaceholderMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit TPlaceholderMainWindow(QWidget* parent = nullptr);
};

using TMainWindowFactory = std::function<QWidget*()>;
int RunProgram(int argc, char** argv, const TMainWindowFactory& createMainWindow);

}  // namespace vx
