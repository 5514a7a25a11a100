/*
 * Builds and takes down the surroundings of a main-window test. SetUp empties the test's folder,
 * points the program, settings and user data folders into it and answers message boxes from a
 * queue. SavePhoto stores the path that NewWindow hands to the window, so it has to run before a
 * window is made; NewQuietWindow and ShowWindow both build on NewWindow.
 */
#include "MainWindowFixture.h"

#include <QCoreApplication>
#include <cstdlib>

#include "shell/MainWindowReplacePhoto.h"
#include "TestApp.h"
#include "effects/AppUtils.h"
#include "platform/ImageHelpers.h"
#include "shell/Controls.h"
#include "shell/EditorDialogs.h"
#include "shell/Gallery.h"
#include "shell/PreviewView.h"
#include "shell/SavePrint.h"
#include "shell/Settings.h"
#include "shell/StartScreen.h"

namespace vx::testsupport {

namespace fs = std::filesystem;

void TMainWindowTest::SetUp() {
  OwnedTestApp(styled_);
  root = fs::path(VELVIX_TEST_TMP) / area_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(root);
  prog = root / "prog";
  fs::create_directories(prog / "Data/Presets/01 Favorites");
  // The 1 overwrites a value set by the caller's environment or an earlier test.
  setenv("XDG_DATA_HOME", (root / "user").c_str(), 1);
  SetProgramDirForTesting(prog.string() + "/");
  SetSettingsFolderForTesting(QString::fromStdString((root / "settings").string()));
  RecentPhotos().Clear();
  // With `answers` {IDNO} and `answer` IDYES, the first box gets IDNO and later ones IDYES.
  SetMessageBoxHook([this](TMessageForm& m) -> int {
    messages.push_back(m.Text().toStdString());
    requests.push_back(m.Request());
    if (answers.empty()) return answer;
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
  });
}

void TMainWindowTest::TearDown() {
  // The window goes while the hooks still stand, so a box it opens on closing meets the test's
  // answer.
  w.reset();
  SetMessageBoxHook({});
  SetReplacePhotoHook({});
  SetDialogRunHookForTesting({});
  SetOpenFileDialogHook({});
  SetColorDialogHookForTesting({});
  SetOpenUrlHandlerForTesting({});
  SetSaveFileDialogHook({});
  SetPrinterProbeHook({});
  SetPrintPreviewHook({});
  SetProgramDirForTesting("");
  RecentPhotos().Clear();
}

void TMainWindowTest::SavePhoto(const TBitmap32& photo, const std::string& name) {
  photoPath = (root / name).string();
  const TStatus saved = SaveBitmap32ToFile(&photo, photoPath);
  // A failure leaves only this function; the calling test runs on.
  ASSERT_TRUE(saved) << saved.Reason();
}

std::unique_ptr<TMainWindow> TMainWindowTest::NewWindow(QSize screen) {
  TMainWindowOptions o;
  o.StartPhoto = QString::fromStdString(photoPath);
  o.ScreenSize = screen;
  auto window = std::make_unique<TMainWindow>(o);
  EXPECT_TRUE(window->Start());
  return window;
}

std::unique_ptr<TMainWindow> TMainWindowTest::NewQuietWindow(QSize screen) {
  auto window = NewWindow(screen);
  window->Settings.ZorNews = false;
  window->StartupChecks = nullptr;
  window->BrowserImages()->StopThumbnailRenderer();
  return window;
}

TMainWindow& TMainWindowTest::ShowWindow(QSize screen) {
  w = NewWindow(screen);
  w->resize(1200, 800);
  w->show();
  QCoreApplication::processEvents();
  w->ImagePreview()->ComposeBuffer();
  return *w;
}

}  // namespace vx::testsupport
