#include "shell/Application.h"

#include <cxxabi.h>

#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTranslator>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "effects/AppUtils.h"
#include "effects/UiText.h"
#include "nox/NoxStartup.h"
#include "platform/Clipboard.h"
#include "shell/MessageDialog.h"
#include "shell/QtClipboard.h"
#include "shell/Settings.h"
#include "shell/Style.h"

namespace vx {

namespace {
QString& TitleStore() {
  static QString title = QString::fromUtf8(uitext::product::kTitle);
  return title;
}
QPointer<QWidget>& MainWindowStore() {
  static QPointer<QWidget> w;
  return w;
}
TApplicationExceptionHandler& HandlerStore() {
  static TApplicationExceptionHandler h;
  return h;
}

QString Demangle(const char* name) {
  if (!name) return QStringLiteral("Unknown");
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return QString::fromUtf8(status == 0 && d ? d.get() : name);
}
}  // namespace

QString ApplicationTitle() { return TitleStore(); }
void SetApplicationTitle(const QString& title) { TitleStore() = title; }

void SetMainWindow(QWidget* window) { MainWindowStore() = window; }
QWidget* MainWindow() { return MainWindowStore().data(); }

TExceptionInfo DescribeCurrentException() {
  TExceptionInfo info;
  std::type_info* t = abi::__cxa_current_exception_type();
  info.ClassName = t ? Demangle(t->name()) : QStringLiteral("Unknown");
  try {
    throw;
  } catch (const std::exception& e) {
    info.Message = QString::fromUtf8(e.what());
  } catch (...) {
    // Not one of ours (every exception of the program is a standard one):
    // reported by its type name alone.
    info.Message = QString();
  }
  return info;
}

void SetApplicationExceptionHandler(TApplicationExceptionHandler handler) { HandlerStore() = std::move(handler); }

void HandleApplicationException(const TExceptionInfo& info) {
  if (HandlerStore()) {
    HandlerStore()(info);
    return;
  }
  // Until the main window installs its error report.
  std::fprintf(stderr, "%s: %s\n", info.ClassName.toUtf8().constData(), info.Message.toUtf8().constData());
  if (qApp) MessageBoxDlg(info.ClassName + QStringLiteral(": ") + info.Message, MB_OK | MB_ICONERROR);
}

TVelvixApplication::TVelvixApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TVelvixApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // The outermost handler of the GUI thread: whatever reached it ends in
    // the error report and the program goes on.
    const TExceptionInfo info = DescribeCurrentException();
    try {
      HandleApplicationException(info);
    } catch (...) {
      // The report itself failed: the event is dropped, the program goes on.
      std::fprintf(stderr, "error report failed: %s\n", info.Message.toUtf8().constData());
    }
    return false;
  }
}

void SetupApplication(QApplication& app) {
  QCoreApplication::setOrganizationName(QString::fromUtf8(uitext::product::kMakerFolder));
  QCoreApplication::setApplicationName(QString::fromUtf8(uitext::product::kAppKey));
  QCoreApplication::setApplicationVersion(QString::fromUtf8(uitext::product::kVersion));
  SetApplicationTitle(QString::fromUtf8(uitext::product::kTitle));
  InstallRussianTranslations(app);
  style::ApplyAppStyle(app);
}

bool InstallRussianTranslations(QApplication& app) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);
  // Once per application object, however often the setup runs.
  if (app.findChild<QTranslator*>(QStringLiteral("QtRussian"))) return true;
  auto* qt = new QTranslator(&app);
  qt->setObjectName(QStringLiteral("QtRussian"));
  if (!qt->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete qt;
    return false;
  }
  QCoreApplication::installTranslator(qt);
  return true;
}

TPlaceholderMainWindow::TPlaceholderMainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QString::fromLatin1(setting::kMainFormName));
  setWindowTitle(ApplicationTitle() + QStringLiteral(" ") + QString::fromUtf8(uitext::product::kVersion));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* label = new QLabel(ApplicationTitle(), central);
  label->setAlignment(Qt::AlignCenter);
  QFont f = label->font();
  f.setPointSize(28);
  label->setFont(f);
  layout->addWidget(label);
  setCentralWidget(central);
  resize(1100, 720);
}

int RunProgram(int argc, char** argv, const TMainWindowFactory& createMainWindow) {
  // The vector library starts before anything else, on the desktop's
  // clipboard.
  SetClipboard(&ProgramClipboard());
  nox::startup();
  // Before the application object: Qt's font database then sees the
  // private fonts when it is first built.
  LoadPrivateFonts(true);
  int rc = 0;
  {
    TVelvixApplication app(argc, argv);
    SetupApplication(app);
    QWidget* window = nullptr;
    try {
      window = createMainWindow ? createMainWindow() : nullptr;
    } catch (...) {
      // The outermost handler of the start: reported, and the program ends.
      HandleApplicationException(DescribeCurrentException());
      window = nullptr;
    }
    if (window) {
      SetMainWindow(window);
      window->show();
      rc = app.exec();
      SetMainWindow(nullptr);
      delete window;
    }
  }
  LoadPrivateFonts(false);
  nox::shutdown();
  SetClipboard(nullptr);
  IncrementRunCount();
  return rc;
}

}  // namespace vx
