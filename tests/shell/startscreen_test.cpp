// The start screen: inf.dat, the open dialog's filters, and the screen's
// choices (photo, showcase preset, recent photo, close).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QLabel>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "effects/AppUtils.h"
#include "platform/TextFile.h"
#include "shell/Application.h"
#include "shell/MessageDialog.h"
#include "shell/Settings.h"
#include "shell/StartScreen.h"
#include "shell/StartScreenRules.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Both tags are looked for from the start of the value, independently of each other. In
// `x<cat>a</cat><cat>b</cat>` the text begins at 6, after the first opening tag, and ends at 7,
// where the first closing tag starts, which leaves "a". A second opening tag before that point is
// ordinary text, and a missing tag gives an empty result rather than the rest of the line.
TEST(InfDat, TaggedTextTakesTheFirstOpeningAndTheFirstClosingTag) {
  struct Case {
    const char* value;
    const char* want;
  };
  const Case cases[] = {
      {"<cat>05 Vintage</cat>", "05 Vintage"},
      {"x<cat>a</cat><cat>b</cat>", "a"},
      {"</cat><cat>a</cat>", ""},  // the first closing tag comes before the opening one
      {"<cat>a", ""},
      {"a</cat>", ""},
      {"<cat></cat>", ""},
      {"<cat><cat>a</cat>", "<cat>a"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TaggedText(c.value, "<cat>", "</cat>"), c.want) << c.value;
}

// The number before the first `=` is read with the blanks around it dropped. A number that cannot
// be read becomes 1, as for `x`, so two entries may share one. A line without `=` still gives an
// entry, with both texts empty. The tags are found by name, so their order in the line is free,
// and a later `=` stays in the text (`a=b`).
TEST(InfDat, LinesBecomeEntriesInFileOrder) {
  const std::vector<TPresetImages> got = ParseInfDat({
      "1=<cat>05 Vintage</cat><preset>Old.eff</preset>",
      "x=<preset>P.eff</preset><cat>03 Film</cat>",
      "7",
      " 12 =<cat>a=b</cat>",
  });
  // A wrong count has to stop the test here, because the checks below index the vector.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], (TPresetImages{1, "05 Vintage", "Old.eff"}));
  EXPECT_EQ(got[1], (TPresetImages{1, "03 Film", "P.eff"}));
  EXPECT_EQ(got[2], (TPresetImages{7, "", ""}));
  EXPECT_EQ(got[3], (TPresetImages{12, "a=b", ""}));
}

// Both texts must be present and must name something in place: a parent step, a slash inside the
// category and a backslash path in the preset name are each refused, as is an empty text on either
// side.
TEST(InfDat, EntriesNamingAnotherFolderAreRefused) {
  struct Case {
    TPresetImages e;
    bool safe;
  };
  const Case cases[] = {
      {{1, "05 Vintage", "Old.eff"}, true}, {{1, "..", "Old.eff"}, false},    {{1, "a/b", "Old.eff"}, false},
      {{1, "a", "..\\x.eff"}, false},       {{1, "", "Old.eff"}, false},      {{1, "a", ""}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafePresetEntry(c.e), c.safe) << c.e.Category << "|" << c.e.PresetFile;
}

// ReadInfDat is given the path alone, so it has to find out the encoding from the file itself. The
// Cyrillic names would come back garbled if the UTF-16 bytes were taken for another encoding. A
// file that does not exist reads as an empty list.
TEST(InfDat, FileIsReadWithItsByteOrderMark) {
  const fs::path p = fs::path(VELVIX_TEST_TMP) / "startscreen_inf.dat";
  fs::create_directories(p.parent_path());
  WriteTextFile(p.string(), {"1=<cat>Кино</cat><preset>Фильм.eff</preset>"}, TTextEncoding::Utf16LE, true);
  const auto got = ReadInfDat(p.string());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Category, "Кино");
  EXPECT_EQ(got[0].PresetFile, "Фильм.eff");
  EXPECT_TRUE(ReadInfDat((p.string() + ".none")).empty());
}

TEST(OpenDialog, AllFormatsFirstThenOneEntryPerFamily) {
  const auto f = OpenDialogFilters();
  // Entry 0 is the "all formats" filter, which leaves 18 families behind it.
  ASSERT_EQ(f.size(), 19u);
  EXPECT_EQ(f[0].rfind("Все форматы (*.tif *.TIF *.gif *.GIF *.jpg *.JPG", 0), 0u);
  EXPECT_NE(f[0].find("*.psd *.PSD *.tiff *.TIFF"), std::string::npos);
  EXPECT_EQ(f[3], "JPEG изображения (*.jpg *.JPG *.jpeg *.JPEG *.jpe *.JPE *.jif *.JIF)");
  EXPECT_EQ(f[18], "Photoshop PSD (*.psd *.PSD)");
  // Every file a filter offers passes the supported-file check (a picked
  // "holiday.jpeg" is opened, not refused), and "all formats" lists them all.
  const auto patterns = [](const std::string& filter) {
    // Takes what stands between the last `(` and the closing `)` and splits it at blanks. For
    // `Photoshop PSD (*.psd *.PSD)` the bracket is at 14 and the length is 27, so 11 characters
    // from 15 on are read: `*.psd *.PSD`.
    const size_t open = filter.rfind('(');
    std::istringstream in(filter.substr(open + 1, filter.size() - open - 2));
    std::set<std::string> out;
    for (std::string p; in >> p;) out.insert(p);
    return out;
  };
  const std::set<std::string> all = patterns(f[0]);
  for (const std::string& filter : f)
    for (const std::string& p : patterns(filter)) {
      // The next check drops the star and hangs the rest on a file name, `*.jpeg` becoming
      // `/photos/holiday.jpeg`. That works only for patterns of this form, so another form ends
      // the test.
      ASSERT_EQ(p.rfind("*.", 0), 0u) << filter;
      EXPECT_TRUE(IsSupportedImageFile("/photos/holiday" + p.substr(1))) << p << " in " << filter;
      EXPECT_TRUE(all.count(p)) << p << " is missing from " << f[0];
    }
}

TEST(OpenDialog, StartsInTheLastPhotosFolderElseThePicturesFolderElseHome) {
  // Stands in for the disk, so the result does not depend on the machine. It knows the photo
  // folder only with its closing slash, which is the form the function has to ask about. It does
  // not know `/home/u`, yet that is expected in the last two cases: the home folder is returned
  // without being checked.
  const auto isFolder = [](const std::string& f) { return f == "/photos/" || f == "/home/u/Pictures"; };
  struct Case {
    const char* last;
    const char* pictures;
    const char* want;
  } cases[] = {
      {"/photos/a.jpg", "/home/u/Pictures", "/photos/"},
      {"/gone/a.jpg", "/home/u/Pictures", "/home/u/Pictures"},
      {"", "/home/u/Pictures", "/home/u/Pictures"},
      {"/gone/a.jpg", "/home/u/Bilder", "/home/u"},
      {"a.jpg", "", "/home/u"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OpenDialogStartFolder(c.last, c.pictures, "/home/u", isFolder), c.want) << c.last << " " << c.pictures;
}

TEST(OpenDialog, SizedAndCentredOnTheWindowAndKeptOnTheScreen) {
  // The wanted size is 960 x 620, cut to nine tenths of the screen area where that is smaller,
  // then centred on the window and pushed inside the area. In the first case the window's centre
  // is (700, 450), so the left edge is 700 - 480 = 220 and the top 450 - 310 = 140. In the third
  // the centre (1800, 200) would give 1320 and -110, which become 1920 - 960 = 960 and 0.
  struct Case {
    const char* what;
    TRect window, area, want;
  } cases[] = {
      {"centred on a large window", {100, 50, 1300, 850}, {0, 0, 1920, 1040}, {220, 140, 1180, 760}},
      {"a small window: centred on it all the same", {800, 400, 1200, 700}, {0, 0, 1920, 1040}, {520, 240, 1480, 860}},
      {"near the right edge: pulled onto the screen", {1700, 100, 1900, 300}, {0, 0, 1920, 1040}, {960, 0, 1920, 620}},
      {"a small screen: nine tenths of it", {0, 0, 800, 600}, {0, 0, 800, 600}, {40, 30, 760, 570}},
      {"a screen area below a panel", {0, 0, 1280, 300}, {0, 40, 1280, 800}, {160, 40, 1120, 660}},
  };
  for (const Case& c : cases) EXPECT_EQ(FileDialogRect(c.window, c.area), c.want) << c.what;
}

TEST(WindowMove, OnlyADragPastTheDistanceMovesTheWindow) {
  EXPECT_FALSE(PressBecomesWindowMove({10, 10}, {10, 10}, 10));
  // The distance is the sum of both axes and must be exceeded, not just reached: 5 + 5 = 10 is
  // still a press, while 6 + 5 = 11 is a move although the straight line is under 8 pixels. The
  // sign does not matter, as the upward drag of 11 shows.
  EXPECT_FALSE(PressBecomesWindowMove({10, 10}, {15, 15}, 10));
  EXPECT_TRUE(PressBecomesWindowMove({10, 10}, {16, 15}, 10));
  EXPECT_TRUE(PressBecomesWindowMove({10, 10}, {10, -1}, 10));
}

// --- the screen ---------------------------------------------------------------------------------

QApplication& App() {
  // QApplication keeps a reference to argc and uses argv for as long as it lives, so both must
  // outlast this call.
  static int argc = 1;
  static char name[] = "startscreen_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Gives each test a program folder with an eight-line showcase, its own settings folder and an
// empty recent list. The program folder, the hooks and the recent list are shared by the whole
// process, so TearDown has to undo what SetUp and the test body put there.
class StartForm : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // One folder per test: ctest runs the tests of this program side by side.
    prog = fs::path(VELVIX_TEST_TMP) / "startscreen_prog" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Files left by an earlier run of the same test would otherwise be read again.
    fs::remove_all(prog);
    fs::create_directories(prog / "Data/Images/Start");
    std::vector<std::string> lines;
    const char* cats[] = {"05 Vintage", "03 Film", "16 Animals", "x", "02 BlackWhite", "07 Baby", "09 Cinema", "10 Other"};
    // The numbers in the file count from 1 and the preset names from 0: i = 1 writes `2=<cat>03
    // Film</cat><preset>P1.eff</preset>`. A test that picks preview 1 therefore expects P1.eff.
    for (int i = 0; i < 8; ++i)
      lines.push_back(std::to_string(i + 1) + "=<cat>" + cats[i] + "</cat><preset>P" + std::to_string(i) + ".eff</preset>");
    WriteTextFile((prog / "Data/Images/Start/inf.dat").string(), lines, TTextEncoding::Utf8, true);
    SetProgramDirForTesting(prog.string() + "/");
    SetSettingsFolderForTesting(QString::fromStdString((prog / "settings").string()));
    RecentPhotos().Clear();
    photo = prog / "photo.png";
    // One byte is no picture, but the screen's choices need only a file that exists under a
    // supported name.
    std::ofstream(photo) << "x";
  }
  void TearDown() override {
    // The hooks set by the tests capture local variables of the test body by reference. Those are
    // gone by now, so a hook left in place would use dead variables in the next test.
    SetOpenFileDialogHook({});
    SetMessageBoxHook({});
    SetProgramDirForTesting("");
    RecentPhotos().Clear();
  }
  fs::path prog, photo;
};

// The caption is a translation of the category, `05 Vintage` giving "Винтаж"; a category without
// one, such as `x`, is shown as it stands.
TEST_F(StartForm, CaptionsShowTheCategoriesOfTheShowcase) {
  TFormStart f;
  EXPECT_EQ(f.PresetImages().size(), 8u);
  EXPECT_EQ(f.PreviewCaption(0)->text(), QStringLiteral("Винтаж"));
  EXPECT_EQ(f.PreviewCaption(2)->text(), QStringLiteral("Животные"));
  EXPECT_EQ(f.PreviewCaption(3)->text(), QStringLiteral("x"));
  EXPECT_EQ(f.size(), QSize(817, 540));
  auto* close = f.findChild<QToolButton*>(QStringLiteral("BtnCloseStart"));
  ASSERT_NE(close, nullptr);
  close->click();
  EXPECT_EQ(f.result(), kStartResultClose);
  EXPECT_TRUE(f.ImagePath.isEmpty());
}

TEST_F(StartForm, UnsupportedFileAsksAgainAndCancelLeavesTheScreenOpen) {
  TFormStart f;
  int dialogs = 0, messages = 0;
  // The first call picks a file of an unsupported type and the second returns an empty name, which
  // means cancel. Without that second answer the screen would keep asking.
  SetOpenFileDialogHook([&] { return ++dialogs == 1 ? QStringLiteral("/tmp/readme.txt") : QString(); });
  SetMessageBoxHook([&](TMessageForm& m) {
    ++messages;
    EXPECT_EQ(m.Text(), QStringLiteral("Данный файл не поддерживается, выберите другой файл."));
    return IDOK;
  });
  f.OpenPhotoClicked();
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(messages, 1);
  EXPECT_TRUE(f.ImagePath.isEmpty());
  // Still 0, so the screen has not been decided and stays open for another choice.
  EXPECT_EQ(f.result(), 0);
  EXPECT_EQ(RecentPhotos().Count(), 0);
}

TEST_F(StartForm, ChosenPhotoGoesToTheTopOfTheRecentList) {
  // An older entry is put in first, so that the last check can tell the top of the list from a
  // mere presence in it.
  RecentPhotos().Add(QStringLiteral("/old/a.jpg"));
  TFormStart f;
  const QString p = QString::fromStdString(photo.string());
  SetOpenFileDialogHook([&] { return p; });
  f.OpenPhotoClicked();
  EXPECT_EQ(f.result(), kStartResultOk);
  EXPECT_EQ(f.ImagePath, p);
  // A photo opened without the showcase carries no preset, which callers see as a null entry.
  EXPECT_EQ(f.ChosenPresetEntry(), nullptr);
  EXPECT_EQ(RecentPhotos().Items().front(), p);
}

TEST_F(StartForm, ShowcasePreviewTakesAnyFileAndRemembersItsPreset) {
  TFormStart f;
  // This file type is refused by the plain open button, but a showcase preview takes it without a
  // question. The index counts from 0, so preview 1 is the second line of inf.dat.
  SetOpenFileDialogHook([] { return QStringLiteral("/tmp/any.xyz"); });
  f.PreviewClicked(1);
  EXPECT_EQ(f.result(), kStartResultOk);
  ASSERT_NE(f.ChosenPresetEntry(), nullptr);
  EXPECT_EQ(f.ChosenPresetEntry()->Category, "03 Film");
  EXPECT_EQ(f.ChosenPresetEntry()->PresetFile, "P1.eff");
}

TEST_F(StartForm, RecentMenuHidesMissingFilesAndTheLinkWithoutAny) {
  {
    TFormStart f;
    f.FillRecentMenu();
    // isHidden tells whether the link itself was hidden. isVisible would be false in any case,
    // because the form is never shown here.
    EXPECT_TRUE(f.RecentLink()->isHidden());
  }
  // Added first, so the photo added next stands above it. The menu then has the photo as item 1,
  // and the missing file gets no visible item.
  RecentPhotos().Add(QStringLiteral("/no/such/file.jpg"));
  RecentPhotos().Add(QString::fromStdString(photo.string()));
  TFormStart f;
  f.FillRecentMenu();
  EXPECT_FALSE(f.RecentLink()->isHidden());
  EXPECT_TRUE(f.RecentItems()[0]->isVisible());
  EXPECT_EQ(f.RecentItems()[0]->text(), QStringLiteral("&1. photo.png"));
  EXPECT_FALSE(f.RecentItems()[1]->isVisible());
  f.RecentItems()[0]->trigger();
  EXPECT_EQ(f.result(), kStartResultOk);
  EXPECT_EQ(f.ImagePath, QString::fromStdString(photo.string()));
}

// A press on the ground that is released at once (a touchpad tap) never
// starts moving the window; a drag past the drag distance does.
TEST_F(StartForm, APressThatIsNoDragNeverMovesTheWindow) {
  TFormStart f;
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  const QPoint at(40, 470);
  // Sends the event straight to the form, so it is handled before the next line runs. `button` is
  // the one that caused the event and `held` those still down after it: a move has no causing
  // button, a release no held one.
  const auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, pos, f.mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(&f, &e);
  };
  send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  send(QEvent::MouseMove, at + QPoint(60, 0), Qt::NoButton, Qt::LeftButton);  // no press armed it
  EXPECT_EQ(f.WindowMovesStarted(), 0);
  send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  // Now a press is armed, but 2 + 1 = 3 pixels are too few for a drag. The step to 40 starts the
  // move, and the one to 80 must not start a second, so the count ends at 1.
  send(QEvent::MouseMove, at + QPoint(2, 1), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(f.WindowMovesStarted(), 0);
  send(QEvent::MouseMove, at + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, at + QPoint(80, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(f.WindowMovesStarted(), 1);
  send(QEvent::MouseButtonRelease, at + QPoint(80, 0), Qt::LeftButton, Qt::NoButton);
}

// The open dialog: Qt's own in Russian, in the folder of the last photo,
// sized and centred on the window it is opened from.
TEST_F(StartForm, OpenDialogSpeaksRussianStartsAtTheLastPhotoAndCentresOnTheWindow) {
  // Installed before any dialog is made, so that the dialogs take their texts in Russian from the
  // start.
  ASSERT_TRUE(InstallRussianTranslations(App())) << "install qt6-translations-l10n";
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Перейти к:"));
  // Only the folder is made, not sea.jpg: a last photo that has since gone still gives its folder
  // as the start.
  fs::create_directories(prog / "holiday");
  RecentPhotos().Add(QString::fromStdString((prog / "holiday/sea.jpg").string()));
  TFormStart f;
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  QFileDialog dlg(&f);
  ConfigureOpenDialog(dlg, &f);
  EXPECT_TRUE(dlg.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(fs::path(dlg.directory().absolutePath().toStdString()), prog / "holiday");
  const QRect area = f.screen()->availableGeometry();
  EXPECT_EQ(dlg.width(), std::min(kFileDialogWidth, area.width() * 9 / 10));
  // Centres of integer rectangles are rounded, so two widths of different parity can lie one pixel
  // apart.
  EXPECT_LE(std::abs(dlg.geometry().center().x() - f.frameGeometry().center().x()), 1);
  EXPECT_TRUE(area.contains(dlg.geometry()));
  // Its buttons and labels are Qt's Russian ones.
  bool russianButton = false;
  // The buttons can be found as child widgets because the dialog is Qt's own and not the
  // platform's.
  for (QPushButton* b : dlg.findChildren<QPushButton*>())
    russianButton = russianButton || b->text() == QStringLiteral("Отмена");
  EXPECT_TRUE(russianButton);
  // Without a last photo: the pictures folder, else the home folder.
  RecentPhotos().Clear();
  QFileDialog other(&f);
  ConfigureOpenDialog(other, &f);
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // The machine running the test may have no pictures folder, so the expected folder is worked out
  // by the same rule.
  EXPECT_EQ(other.directory().absolutePath(), QFileInfo(pictures).isDir() ? QDir(pictures).absolutePath() : QDir::homePath());
}

}  // namespace
}  // namespace vx
