// Settings store, placement, recent photos, run counter and the small
// utilities.  Every test keeps its store in its own temporary folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <set>

#include "shell/Settings.h"

#include "support/TestApp.h"

namespace vx {
namespace {

// Checks what the program remembers between runs, along with the rules and helpers around it. The
// fixture points the settings store at a fresh temporary folder before each of its tests and
// undoes that afterwards. Tests either write through the program's functions and look at the raw
// values, or write the file by hand and see what the functions make of it, so key names and
// tolerance of bad data are both pinned down. Placement rules, list handling and text helpers are
// tested as plain functions, with file existence and URL opening replaced by lambdas.
QApplication& App() { return testsupport::OwnedTestApp(false); }

class SettingsStore : public ::testing::Test {
 protected:
  // The application object comes first because some tests create widgets. The folder is checked
  // before its path is used, so no test runs against a folder that could not be made.
  void SetUp() override {
    App();
    ASSERT_TRUE(dir_.isValid());
    SetSettingsFolderForTesting(dir_.path());
  }
  // Both overrides are global and would outlast the test. The URL handler also refers to local
  // variables of the test that set it, so it must not stay installed.
  void TearDown() override {
    SetOpenUrlHandlerForTesting({});
    SetSettingsFolderForTesting(QString());
  }
  // The store's file, written by hand (as a damaged or foreign file would be).
  QString StoreFile() const { return dir_.path() + QStringLiteral("/Zor Software/Glimmora.conf"); }
  // Replaces the whole file, so a test may call it again with other content. The file is closed on
  // return, which puts the bytes on disk before the store is read.
  void WriteStoreFile(const QByteArray& text) {
    QDir().mkpath(dir_.path() + QStringLiteral("/Zor Software"));
    QFile f(StoreFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  // Opens the store by its organisation and program names, past the code under test, so a wrong
  // key name cannot hide behind a matching reader. A missing value comes back as an invalid
  // QVariant.
  QVariant Raw(const QString& name) const {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zor Software"),
                QStringLiteral("Glimmora"));
    return s.value(name);
  }
  // One folder per test, deleted together with the fixture, after TearDown has turned the store
  // away from it.
  QTemporaryDir dir_;
};

// --- program settings and the counter ------------------------------------------------------------

TEST_F(SettingsStore, EmptyStoreGivesTheDefaultsAndTheFirstRunLeavesTwo) {
  const TProgramSettings s = ReadProgramSettings();
  EXPECT_TRUE(s.ShowReplaceDialog);
  EXPECT_EQ(s.ReplaceResult, 6);
  EXPECT_TRUE(s.FastSpeed);
  EXPECT_TRUE(s.ZorNews);
  // A missing counter already reads as 1, the run in progress, so the first increment stores 1 + 1
  // = 2.
  EXPECT_EQ(ReadRunCount(), 1);
  IncrementRunCount();
  EXPECT_EQ(ReadRunCount(), 2);
  EXPECT_EQ(Raw(QStringLiteral("CountRuns")).toInt(), 2);
  IncrementRunCount();
  EXPECT_EQ(ReadRunCount(), 3);
  TAppRegistry reg;
  // The -1 is the default passed in the call, so it shows that nothing so far has stored a news
  // id.
  EXPECT_EQ(reg.ReadInteger(QString::fromLatin1(setting::kZorNewsLastId), -1), -1);
}

TEST_F(SettingsStore, SettingsRoundTripUnderTheirValueNames) {
  TProgramSettings s;
  // Every field gets a value other than its default; otherwise a value that was never written
  // would still read back correctly.
  s.ShowReplaceDialog = false;
  s.ReplaceResult = 7;
  s.FastSpeed = false;
  s.ZorNews = false;
  WriteProgramSettings(s);
  EXPECT_EQ(ReadProgramSettings(), s);
  // A round trip alone would also pass after a key was renamed, while existing stores would lose
  // their values. Note that the key can differ from the field, as ZorNewsCheck does for ZorNews.
  EXPECT_EQ(Raw(QStringLiteral("SettingShowReplaceDialog")).toString(), QStringLiteral("false"));
  EXPECT_EQ(Raw(QStringLiteral("SettingReplaceResult")).toInt(), 7);
  EXPECT_EQ(Raw(QStringLiteral("SettingFastSpeed")).toString(), QStringLiteral("false"));
  EXPECT_EQ(Raw(QStringLiteral("ZorNewsCheck")).toString(), QStringLiteral("false"));
}

TEST_F(SettingsStore, UnreadableValuesFallBackToTheirDefaultsOneByOne) {
  // One readable value among damaged ones: each is judged by itself, so a bad neighbour must not
  // reset the good one.
  WriteStoreFile(
      "[General]\n"
      "SettingShowReplaceDialog=0\n"
      "SettingReplaceResult=abc\n"
      "SettingFastSpeed=maybe\n"
      "ZorNewsCheck=-1\n"
      "CountRuns=12x\n");
  const TProgramSettings s = ReadProgramSettings();
  EXPECT_FALSE(s.ShowReplaceDialog);  // readable: kept
  EXPECT_EQ(s.ReplaceResult, 6);
  EXPECT_TRUE(s.FastSpeed);
  EXPECT_TRUE(s.ZorNews);
  // "12x" is not taken as 12. The counter starts over at 1, and the next increment replaces the
  // damaged text with 2.
  EXPECT_EQ(ReadRunCount(), 1);
  IncrementRunCount();
  EXPECT_EQ(ReadRunCount(), 2);
}

TEST_F(SettingsStore, RememberedAnswerOtherThanKeepOrStartAnewReadsAsKeep) {
  // Only 6 and 7 pass through; other numbers, though readable as integers, become 6.
  for (const auto& [stored, read] : {std::pair{"6", 6}, {"7", 7}, {"0", 6}, {"99", 6}, {"-7", 6}}) {
    QTemporaryDir d;  // a fresh store each time
    // Moves the store away from the previous round's folder, which was deleted when that round
    // ended.
    SetSettingsFolderForTesting(d.path());
    QDir().mkpath(d.path() + QStringLiteral("/Zor Software"));
    QFile f(d.path() + QStringLiteral("/Zor Software/Glimmora.conf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("[General]\nSettingReplaceResult=") + stored + "\n");
    // The file object is still in scope, so it is closed by hand to get its buffered text to disk
    // before the read.
    f.close();
    EXPECT_EQ(ReadProgramSettings().ReplaceResult, read) << stored;
  }
}

TEST_F(SettingsStore, TypedReadersRejectValuesOfTheWrongKind) {
  // Big is beyond the 32-bit limit of 2147483647 and must be refused, not cut down. Spaces around
  // a number do no harm.
  WriteStoreFile(
      "[General]\n"
      "Big=99999999999\n"
      "Neg=-12\n"
      "Spaced= 42 \n"
      "When=2026-12-21T10:30:00Z\n"
      "Bad=yesterday\n");
  TAppRegistry reg;
  EXPECT_FALSE(reg.ReadIntValue(QStringLiteral("Big")).has_value());
  EXPECT_EQ(reg.ReadIntValue(QStringLiteral("Neg")), -12);
  EXPECT_EQ(reg.ReadIntValue(QStringLiteral("Spaced")), 42);
  // A missing value and an unreadable one look the same to the caller: no value, which leaves the
  // choice of default to it.
  EXPECT_FALSE(reg.ReadIntValue(QStringLiteral("Missing")).has_value());
  ASSERT_TRUE(reg.ReadDateTimeValue(QStringLiteral("When")).has_value());
  // Compared in UTC, so the result does not depend on the time zone of the machine.
  EXPECT_EQ(reg.ReadDateTimeValue(QStringLiteral("When"))->toUTC(),
            QDateTime(QDate(2026, 12, 21), QTime(10, 30), Qt::UTC));
  EXPECT_FALSE(reg.ReadDateTimeValue(QStringLiteral("Bad")).has_value());
  EXPECT_FALSE(reg.ReadBoolValue(QStringLiteral("Bad")).has_value());

  const QDateTime t(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
  reg.WriteDateTime(QString::fromLatin1(setting::kCheckUpdates), t);
  // Written out before a second object reads it, so the value has to come through the store and
  // not from the state of reg.
  reg.Flush();
  TAppRegistry again;
  EXPECT_EQ(again.ReadDateTimeValue(QString::fromLatin1(setting::kCheckUpdates)), t);
}

// --- placement -------------------------------------------------------------------------------------

TEST(FormPlacement, RuleTable) {
  using S = TWindowState;
  // The stored values run state, left, top, width, height, with state 0 for normal, 1 minimised
  // and 2 maximised. Fields after expected have defaults, so most rows leave them out; the rows
  // are filled by position, so a new field belongs at the end.
  struct Row {
    const char* what;
    bool hasKey;
    TStoredPlacement stored;
    TFormPlacement expected;
    TScreenArea area = {0, 0, 1920, 1080};
    int formWidth = 800, formHeight = 600, minWidth = 0, minHeight = 0;
  };
  // The visible area of a 1920 x 1080 screen under a 40-pixel top panel.
  const TScreenArea panel = {0, 40, 1920, 1040};
  // A second screen right of the first, its panel at the bottom.
  const TScreenArea second = {1920, 0, 1280, 984};
  // Centring 800 x 600 gives (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240; under the panel
  // the top is 40 + (1040 - 600) / 2 = 260. Pulling back aligns the far edges: 1920 - 1000 = 920
  // and 1080 - 700 = 380. On the second screen the right edge is 1920 + 1280 = 3200, so left is
  // 2200. Size is settled before position: 600 x 400 grows to 960 x 560 and only then moves to
  // 960, 520. Where minimum and area conflict, the area wins.
  const Row rows[] = {
      {"no key: default state, centred", false, {}, {S::wsMaximized, 560, 240, 800, 600}},
      {"key without values: default state", true, {}, {S::wsMaximized, 560, 240, 800, 600}},
      {"normal with rectangle", true, {0, 100, 50, 1000, 700}, {S::wsNormal, 100, 50, 1000, 700}},
      {"stored maximised: restores to the centred size", true, {2, 100, 50, 1000, 700},
       {S::wsMaximized, 560, 240, 800, 600}},
      {"wider than the screen: maximised, restoring inside it", true, {0, 0, 0, 2000, 700},
       {S::wsMaximized, 560, 240, 800, 600}},
      {"higher than the screen: maximised", true, {0, 10, 10, 700, 1200}, {S::wsMaximized, 560, 240, 800, 600}},
      {"left of -50 becomes 0", true, {0, -50, 20, 1000, 700}, {S::wsNormal, 0, 20, 1000, 700}},
      {"off the bottom right: pulled back", true, {0, 1500, 900, 1000, 700}, {S::wsNormal, 920, 380, 1000, 700}},
      {"normal, one rectangle value missing: centred", true, {0, 100, 50, std::nullopt, 700},
       {S::wsNormal, 560, 240, 800, 600}},
      {"state missing: default state", true, {std::nullopt, 100, 50, 1000, 700}, {S::wsMaximized, 560, 240, 800, 600}},
      {"stored minimised comes back maximised", true, {1, 100, 50, 1000, 700}, {S::wsMaximized, 560, 240, 800, 600}},
      {"unknown state: default", true, {7, 100, 50, 1000, 700}, {S::wsMaximized, 560, 240, 800, 600}},
      {"empty size ignored", true, {0, 100, 50, 0, 700}, {S::wsNormal, 560, 240, 800, 600}},
      {"negative size ignored", true, {0, 100, 50, 1000, -5}, {S::wsNormal, 560, 240, 800, 600}},
      // The visible area, not the whole screen.
      {"centred below the panel", false, {}, {S::wsMaximized, 560, 260, 800, 600}, panel},
      {"top under the panel moves below it", true, {0, 100, 0, 1000, 700}, {S::wsNormal, 100, 40, 1000, 700}, panel},
      {"as high as the screen but not the area: maximised", true, {0, 0, 0, 1000, 1080},
       {S::wsMaximized, 560, 260, 800, 600}, panel},
      {"the window's own size larger than the area: fitted to it", false, {}, {S::wsMaximized, 0, 40, 1920, 1040},
       panel, 2560, 1440},
      // The minimum size.
      {"stored smaller than the minimum: grown to it", true, {0, 100, 50, 600, 400},
       {S::wsNormal, 100, 50, 960, 560}, {0, 0, 1920, 1080}, 800, 600, 960, 560},
      {"grown to the minimum, then kept on the area", true, {0, 1500, 900, 600, 400},
       {S::wsNormal, 960, 520, 960, 560}, {0, 0, 1920, 1080}, 800, 600, 960, 560},
      {"default width below the minimum: the minimum", false, {}, {S::wsMaximized, 480, 240, 960, 600},
       {0, 0, 1920, 1080}, 800, 600, 960, 560},
      {"minimum larger than the area: the area", false, {}, {S::wsMaximized, 0, 0, 800, 480},
       {0, 0, 800, 480}, 1280, 800, 960, 560},
      // Another screen's area.
      {"on the second screen", true, {0, 2000, 100, 1000, 700}, {S::wsNormal, 2000, 100, 1000, 700}, second},
      {"left on a screen that is gone: pulled onto this one", true, {0, 3500, 100, 1000, 700},
       {S::wsNormal, 2200, 100, 1000, 700}, second},
      {"left of this screen: pulled onto it", true, {0, 100, 100, 1000, 700},
       {S::wsNormal, 1920, 100, 1000, 700}, second},
  };
  // The trace names the failing row, as the numbers alone would not.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A null pointer means no key at all, as opposed to a key whose values are all missing; both
    // end in the default state.
    EXPECT_EQ(ComputeFormPlacement(r.hasKey ? &r.stored : nullptr, r.area, r.formWidth, r.formHeight, S::wsMaximized,
                                   r.minWidth, r.minHeight),
              r.expected);
  }
  // A normal default stays normal without values.
  EXPECT_EQ(ComputeFormPlacement(nullptr, {0, 0, 1920, 1080}, 800, 600, S::wsNormal).State, S::wsNormal);
}

TEST_F(SettingsStore, PlacementOfANormalWindowIsStoredAndRestored) {
  QWidget form;
  // The object name becomes the prefix of the stored keys, as in MainForm_WS, so renaming a form
  // loses its saved placement.
  form.setObjectName(QStringLiteral("MainForm"));
  form.resize(640, 400);
  form.move(30, 40);
  SaveFormPlacement(&form);
  EXPECT_EQ(Raw(QStringLiteral("MainForm_WS")).toInt(), 0);
  EXPECT_EQ(Raw(QStringLiteral("MainForm_W")).toInt(), 640);
  EXPECT_EQ(Raw(QStringLiteral("MainForm_H")).toInt(), 400);
  const std::optional<TStoredPlacement> st = ReadStoredPlacement(QStringLiteral("MainForm"));
  ASSERT_TRUE(st);
  EXPECT_EQ(st->State, 0);
  // Compared with the form's own position, not with 30 and 40, because the platform may put the
  // window elsewhere.
  EXPECT_EQ(st->Left, form.x());
  EXPECT_EQ(st->Top, form.y());

  // A second widget with the same name picks up the first one's values. It starts at 300 x 200, so
  // 640 x 400 can only come from the store.
  QWidget other;
  other.setObjectName(QStringLiteral("MainForm"));
  other.resize(300, 200);
  // Maximised is passed as the default, so ending up normal shows that the stored state took
  // precedence.
  LoadFormPlacement(&other, AppKey(), TWindowState::wsMaximized);
  EXPECT_EQ(other.size(), QSize(640, 400));
  EXPECT_FALSE(other.windowState() & Qt::WindowMaximized);
}

TEST_F(SettingsStore, MaximisedOrMinimisedWindowStoresOnlyTheState) {
  for (Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
    // A store of its own per state, so the list of all keys below holds nothing from the round
    // before.
    QTemporaryDir d;
    SetSettingsFolderForTesting(d.path());
    QWidget form;
    form.setObjectName(QStringLiteral("MainForm"));
    form.setWindowState(state);
    SaveFormPlacement(&form);
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zor Software"),
                QStringLiteral("Glimmora"));
    // No rectangle is written, since the size of a maximised or minimised window says nothing
    // about its normal one.
    EXPECT_EQ(s.allKeys(), QStringList{QStringLiteral("MainForm_WS")});
    // Minimised is stored as 2 as well, so the program does not come back hidden in the task bar.
    EXPECT_EQ(s.value(QStringLiteral("MainForm_WS")).toInt(), 2);
  }
}

TEST_F(SettingsStore, NoPlacementValuesOpenMaximisedAndCreateNothing) {
  QWidget form;
  form.setObjectName(QStringLiteral("MainForm"));
  form.resize(400, 300);
  LoadFormPlacement(&form, AppKey(), TWindowState::wsMaximized);
  EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
  // Reading a placement must not leave a store behind; only saving may create one.
  EXPECT_FALSE(QFile::exists(StoreFile()));
}

// --- recent photos -----------------------------------------------------------------------------------

TEST(RecentPhotos, AddKeepsTenMostRecentFirstWithoutCaseDuplicates) {
  TRecentPhotos list;
  // Eleven additions to a list of ten: the last one added comes first and number 1 drops out.
  for (int i = 1; i <= 11; ++i) list.Add(QStringLiteral("/p/%1.jpg").arg(i));
  ASSERT_EQ(list.Count(), 10);
  EXPECT_EQ(list.Items().front(), QStringLiteral("/p/11.jpg"));
  EXPECT_EQ(list.Items().back(), QStringLiteral("/p/2.jpg"));  // the oldest, /p/1.jpg, is gone

  // Differs from an entry only in letter case, so that entry moves to the front and takes the new
  // spelling, and the count stays at 10.
  list.Add(QStringLiteral("/P/5.JPG"));
  EXPECT_EQ(list.Count(), 10);
  EXPECT_EQ(list.Items().front(), QStringLiteral("/P/5.JPG"));
  EXPECT_EQ(list.Items().filter(QStringLiteral("5."), Qt::CaseInsensitive).size(), 1);

  // The same rule for Cyrillic, where folding only ASCII letters would leave two entries. The new
  // photo pushes out the oldest one, so the list still holds ten.
  list.Add(QStringLiteral("/фото/Лето.jpg"));
  list.Add(QStringLiteral("/ФОТО/лето.JPG"));
  EXPECT_EQ(list.Items().front(), QStringLiteral("/ФОТО/лето.JPG"));
  EXPECT_EQ(IndexOfText(QStringLiteral("/фото/лето.jpg"), &list.Items()), 0);
  EXPECT_EQ(list.Items().filter(QStringLiteral("лето"), Qt::CaseInsensitive).size(), 1);

  list.Remove(QStringLiteral("/Фото/ЛЕТО.jpg"));
  EXPECT_EQ(IndexOfText(QStringLiteral("/фото/лето.jpg"), &list.Items()), -1);
  list.Remove(QStringLiteral("/nowhere.jpg"));
  // Ten less the one removed; the path that was not in the list changed nothing.
  EXPECT_EQ(list.Count(), 9);
}

TEST_F(SettingsStore, RecentListRoundTripsKeepingOnlyExistingFiles) {
  TRecentPhotos list;
  // Added from 5 down to 0, because the newest goes first: number 0 ends up in front and is stored
  // as Project0.
  for (int i = 5; i >= 0; --i) list.Add(QStringLiteral("/p/%1.jpg").arg(i));
  list.Save();
  EXPECT_EQ(Raw(QStringLiteral("Projects")).toInt(), 6);
  EXPECT_EQ(Raw(QStringLiteral("Project0")).toString(), QStringLiteral("/p/0.jpg"));

  const std::set<QString> existing = {QStringLiteral("/p/0.jpg"), QStringLiteral("/p/2.jpg"),
                                      QStringLiteral("/p/5.jpg")};
  // Stands in for the disk, so the listed paths need not exist.
  auto exists = [&](const QString& p) { return existing.count(p) > 0; };
  TRecentPhotos loaded;
  loaded.Load(exists);
  // Missing files are left out and the rest keep their order.
  EXPECT_EQ(loaded.Items(), (QStringList{QStringLiteral("/p/0.jpg"), QStringLiteral("/p/2.jpg"),
                                         QStringLiteral("/p/5.jpg")}));

  // A shorter list leaves the old higher entries behind; "Projects" bounds
  // the reading.
  TRecentPhotos shorter;
  shorter.Add(QStringLiteral("/p/5.jpg"));
  shorter.Save();
  // Saving one entry rewrites Project0 and the count, while Project3 from the longer list is still
  // there.
  EXPECT_EQ(Raw(QStringLiteral("Project3")).toString(), QStringLiteral("/p/3.jpg"));
  // Every path counts as existing here, so only the stored count of 1 can keep the old entries
  // out. Loading also replaces the three items held before.
  loaded.Load([](const QString&) { return true; });
  EXPECT_EQ(loaded.Items(), QStringList{QStringLiteral("/p/5.jpg")});
}

TEST_F(SettingsStore, DamagedRecentListIsReadSafely) {
  // The count is absurd, Project1 repeats Project0 in capitals, Project2 is empty and Project3 is
  // missing. Project4 must still be found, so a gap does not end the reading.
  WriteStoreFile(
      "[General]\n"
      "Projects=2000000000\n"
      "Project0=/a.jpg\n"
      "Project1=/A.JPG\n"
      "Project2=\n"
      "Project4=/b.jpg\n");
  TRecentPhotos list;
  const auto start = std::chrono::steady_clock::now();
  list.Load([](const QString&) { return true; });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // no two billion look-ups
  // Of two spellings the first one read is kept, unlike Add, where the newest replaces the older.
  EXPECT_EQ(list.Items(), (QStringList{QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg")}));

  // A negative count reads as an empty list, and the entries from the load before must go too.
  WriteStoreFile("[General]\nProjects=-3\nProject0=/a.jpg\n");
  list.Load([](const QString&) { return true; });
  EXPECT_EQ(list.Count(), 0);
}

TEST(RecentPhotos, MenuNumbersTheExistingFilesAndTagsThemWithTheirIndex) {
  const QStringList photos = {QStringLiteral("/a/zero.jpg"), QStringLiteral("/a/one.jpg"),
                              QStringLiteral("C:\\b\\two.png"), QStringLiteral("/a/three.jpg"),
                              QStringLiteral("/a/four.jpg"), QStringLiteral("/a/five.tif")};
  const std::set<int> existing = {0, 2, 5};
  // Turns the path back into its index; a path not in the list gives -1, which is not in the set.
  auto exists = [&](const QString& p) { return existing.count(int(photos.indexOf(p))) > 0; };
  const std::vector<TRecentMenuEntry> expected = {
      {QStringLiteral("&1. zero.jpg"), 0}, {QStringLiteral("&2. two.png"), 2}, {QStringLiteral("&3. five.tif"), 5}};
  // The visible number counts only the files shown, while the tag keeps the place in the full
  // list: entry 3 carries index 5. Using the number as an index would open the wrong photo.
  EXPECT_EQ(RecentPhotoMenuEntries(photos, exists), expected);

  // A plain test without the fixture, so it has to make sure of the application object itself
  // before creating actions.
  App();
  // Owns the actions; the list below holds bare pointers that are good only as long as this vector
  // lives.
  std::vector<std::unique_ptr<QAction>> owned;
  QList<QAction*> items;
  for (int i = 0; i < 10; ++i) {
    owned.push_back(std::make_unique<QAction>(QStringLiteral("old")));
    items.append(owned.back().get());
  }
  EXPECT_TRUE(FillRecentPhotoMenu(items, photos, exists));
  EXPECT_TRUE(items[2]->isVisible());
  EXPECT_EQ(items[2]->text(), QStringLiteral("&3. five.tif"));
  EXPECT_EQ(items[2]->data().toInt(), 5);
  // Three files exist, so the fourth action and those after it have nothing to show and are
  // hidden.
  EXPECT_FALSE(items[3]->isVisible());
  // With no photos the result is false, and the actions filled a moment ago have to be hidden
  // again.
  EXPECT_FALSE(FillRecentPhotoMenu(items, {}, exists));
  for (QAction* a : items) EXPECT_FALSE(a->isVisible());
}

// --- utilities ---------------------------------------------------------------------------------------

TEST(SettingsUtilities, IndexOfTextLowerCasesBothSidesByUnicodeRules) {
  const QStringList list = {QStringLiteral("Alpha"), QStringLiteral("ПРИВЕТ МИР"), QStringLiteral("привет мир"),
                            QStringLiteral("ÉTÉ")};
  // The entry in capitals at 1 is found before the exact spelling at 2: the first match wins, not
  // the closest.
  EXPECT_EQ(IndexOfText(QStringLiteral("привет мир"), &list), 1);
  EXPECT_EQ(IndexOfText(QStringLiteral("été"), &list), 3);
  EXPECT_EQ(IndexOfText(QStringLiteral("ALPHA"), &list), 0);
  // The whole text has to match; a beginning is not enough.
  EXPECT_EQ(IndexOfText(QStringLiteral("Alph"), &list), -1);
  // A null list is allowed and counts as one without matches.
  EXPECT_EQ(IndexOfText(QStringLiteral("Alpha"), nullptr), -1);
}

TEST(SettingsUtilities, FileNameWithoutExtension) {
  // A backslash ends the folder part on every platform, because stored paths may come from
  // Windows.
  EXPECT_EQ(FileNameWithoutExt(QStringLiteral("C:\\Data\\Presets\\Лето.eff")), QStringLiteral("Лето"));
  EXPECT_EQ(FileNameWithoutExt(QStringLiteral("/a/b.final.jpg")), QStringLiteral("b.final"));
  EXPECT_EQ(FileNameWithoutExt(QStringLiteral("noext")), QStringLiteral("noext"));
}

TEST_F(SettingsStore, OpenUrlOpensOnlyWebAddresses) {
  QStringList opened;
  bool answer = true;
  // Takes the place of the real opener, so no browser starts. It reads answer by reference, which
  // lets the test switch to failure later.
  SetOpenUrlHandlerForTesting([&](const QString& u) {
    opened << u;
    return answer;
  });
  struct Row {
    const char* in;
    int result;
  };
  const Row rows[] = {
      {"", 0},
      {"http://www.glimmora.example/support.php", kOpenUrlDone},
      {"HTTPS://www.glimmora.example/welcome.php?x=1", kOpenUrlDone},
      {"file:///etc/passwd", kOpenUrlRefused},
      {"/usr/bin/xterm", kOpenUrlRefused},
      {"javascript:alert(1)", kOpenUrlRefused},
      {"ftp://example.org/", kOpenUrlRefused},
      {"http://", kOpenUrlRefused},
      {"calc.exe", kOpenUrlRefused},
      {"\"http://x.example\" & rm -rf ~", kOpenUrlRefused},
  };
  for (const Row& r : rows) EXPECT_EQ(OpenURL(QString::fromUtf8(r.in)), r.result) << r.in;
  // Just the two accepted addresses reached the opener, with their spelling unchanged; the refused
  // ones were stopped before it.
  EXPECT_EQ(opened, (QStringList{QStringLiteral("http://www.glimmora.example/support.php"),
                                 QStringLiteral("HTTPS://www.glimmora.example/welcome.php?x=1")}));
  answer = false;
  // An acceptable address that the opener could not open gives a result of its own, distinct from
  // a refusal.
  EXPECT_EQ(OpenURL(QStringLiteral("http://x.example/")), kOpenUrlFailed);
}

TEST(SettingsUtilities, SystemDescriptionAndDriveSerial) {
  const QString serial = SystemDriveSerial();
  ASSERT_FALSE(serial.isEmpty());
  bool ok = false;
  // The serial differs from machine to machine, so only its form is checked: it has to read as an
  // unsigned decimal number that fits 64 bits.
  serial.toULongLong(&ok);
  EXPECT_TRUE(ok) << serial.toStdString();
  const TSystemDescription d = GetSystemDescription();
  EXPECT_FALSE(d.Company.isEmpty());
  // A fixed text, so this test expects to run on a 64-bit system.
  EXPECT_EQ(d.Bitness, QStringLiteral("64-bit"));
}

}  // namespace
}  // namespace vx
