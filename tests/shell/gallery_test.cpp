// Preset gallery rules: category names and stepping, the highlight after a
// switch, cell geometry, search matching and the name search walk; and the
// gallery widget's category fill with the renderer behind it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "effects/AppUtils.h"
#include "effects/EffectsManager.h"
#include "platform/Paths.h"
#include "shell/Gallery.h"
#include "shell/GalleryRules.h"
#include "shell/MessageDialog.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// "p3" and the like (built without operator+, which g++ 12 warns about here).
std::string Numbered(char c, int i) {
  // One character, at most 11 for an int with its sign, and the closing zero make 13, well within
  // the buffer.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%d", c, i);
  return buf;
}

TEST(CategoryNames, ShippedFoldersHaveRussianNamesOthersStayAsTheyAre) {
  // The look-up is exact: another case or a trailing space makes the folder an unknown one, and it
  // is then shown under its own name.
  const std::pair<const char*, const char*> cases[] = {
      {"01 Favorites", "Избранное"},   {"02 BlackWhite", "Чёрно-белое"}, {"05 Vintage", "Винтаж"},
      {"09 Cinema", "Кинематограф"},   {"16 Animals", "Животные"},       {"UserEffects", "Мои эффекты"},
      {"05 vintage", "05 vintage"},    {"05 Vintage ", "05 Vintage "},   {"", ""},
      {"17 Мои", "17 Мои"},
  };
  for (const auto& [folder, shown] : cases) EXPECT_EQ(GetEffectsCategoryName(folder), shown) << folder;
}

TEST(CategoryStepping, WrapsAtBothEnds) {
  struct Case {
    int current, count, prev, next;
  };
  // An index outside the list counts as no position: from -1 or 9 of 5, stepping back gives the
  // last category, 4, and stepping forward the first, 0. A single category leads to itself, and an
  // empty list gives -1.
  const Case cases[] = {
      {0, 5, 4, 1}, {4, 5, 3, 0}, {2, 5, 1, 3}, {0, 1, 0, 0}, {-1, 5, 4, 0}, {9, 5, 4, 0}, {0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrevCategoryIndex(c.current, c.count), c.prev) << c.current << "/" << c.count;
    EXPECT_EQ(NextCategoryIndex(c.current, c.count), c.next) << c.current << "/" << c.count;
  }
}

TEST(CategoryStepping, HighlightOnlyInTheCategoryOfThePresetAppliedLast) {
  struct Case {
    int category, oldCategory, oldPreset, items, want;
  };
  // The first case returns the old preset. The others give -1 because the category is another one,
  // because index 12 lies past the 10 items, or because no preset was applied.
  const Case cases[] = {
      {3, 3, 5, 10, 5}, {2, 3, 5, 10, -1}, {3, 3, 12, 10, -1}, {3, 3, -1, 10, -1}, {0, -1, -1, 4, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HighlightAfterCategorySwitch(c.category, c.oldCategory, c.oldPreset, c.items), c.want);
}

TEST(CellGeometry, CellsFitThePicturesAspectAndItsPartsFollowThePicture) {
  // The picture: the thumbnail box fitted to the photo, as the thumbnails draw it.
  EXPECT_EQ(GalleryPictureSize(4000, 3000, 141, 92), (TPoint{123, 92}));
  // The picture takes the largest size that keeps the photo's proportion: 3000 x 1000 is limited
  // by the width, 141 / 3 = 47, and 1066 x 1600 by the height, 92 x 1066 / 1600 = 61. Without a
  // photo size the whole box is used.
  EXPECT_EQ(GalleryPictureSize(3000, 1000, 141, 92), (TPoint{141, 47}));
  EXPECT_EQ(GalleryPictureSize(1066, 1600, 141, 92), (TPoint{61, 92}));
  EXPECT_EQ(GalleryPictureSize(0, 0, 141, 92), (TPoint{141, 92}));
  // A cell is the picture plus 3 pixels on the left and right and 4 above and below, so 141 x 92
  // becomes 147 x 100.
  EXPECT_EQ(GalleryCellSize({141, 92}), (TPoint{147, 100}));
  EXPECT_EQ(GalleryCellSize({61, 92}), (TPoint{67, 100}));
  // The thumbnail is the full box with the picture in its middle, so the part to draw starts at
  // (141 - 61) / 2 = 40.
  EXPECT_EQ(GalleryPictureSource({61, 92}, 141, 92), (TRect{40, 0, 101, 92}));
  // Parts of a cell: the picture centred at the top, the caption over its
  // lower edge, the signs in its corners.
  const TGalleryCellGeometry g = GalleryCellGeometry(TRect{100, 50, 167, 150}, {61, 92});
  // Traced from the cell's corner (100, 50): the picture starts at +3 and +4. The caption is inset
  // 3 pixels at both sides and takes the lowest 16 rows, 130 to 146. One mark sits 6 pixels in
  // from the picture's top left corner, the other 14 left of its right edge, 164 - 14 = 150.
  EXPECT_EQ(g.Picture, (TRect{103, 54, 164, 146}));
  EXPECT_EQ(g.Caption, (TRect{106, 130, 161, 146}));
  EXPECT_EQ(g.BusyMark, (TPoint{109, 60}));
  EXPECT_EQ(g.KeywordMark, (TPoint{150, 58}));
}

TEST(SearchMatching, CaseAndYoAreIgnored) {
  struct Case {
    const char* name;
    const char* text;
    bool match;
  };
  // Both the name and the text are folded, so ё finds е and the reverse. A match may lie anywhere
  // in the name, but the text must fit in whole, and an empty text matches nothing rather than
  // everything.
  const Case cases[] = {
      {"Чёрно-белое", "черно", true}, {"Черно-белое", "ЧЁРНО", true}, {"Винтаж", "винтаж", true},
      {"Винтаж", "таж", true},        {"Винтаж", "винтажи", false},   {"Ёлка", "ел", true},
      {"Sepia Tone", "TONE", true},   {"Sepia", "", false},           {"", "a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SearchNameMatches(c.name, c.text), c.match) << c.name << " / " << c.text;
}

// Builds a small tree of presets under a root named after the test. The files hold no real preset,
// since the search by name goes by folder, file name and the list of names.
class NameSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(VELVIX_TEST_TMP) / "gallery_search" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    Touch("Presets/05 Vintage/old.eff");
    Touch("Presets/05 Vintage/old.jpg");  // a preview picture, not a preset
    // Nested one level deeper and with its extension in capitals, so the walk must descend and
    // compare extensions without regard to case.
    Touch("Presets/05 Vintage/deep/older.EFF");
    Touch("Presets/03 Film/kodak.eff");
    Touch("Presets/03 Film/sepia.eff");
    Touch("User/mine.eff");
    // A link to the vintage folder must not be walked (nor listed twice).
    fs::create_directory_symlink(root / "Presets/05 Vintage", root / "Presets/03 Film/link");
  }
  void Touch(const std::string& rel) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << "x";
  }
  // Cuts off the root and uses forward slashes, so the expected lists do not depend on where the
  // tests run.
  std::vector<std::string> Rel(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& p : paths) out.push_back(fs::relative(p, root).generic_string());
    return out;
  }
  fs::path root;
};

TEST_F(NameSearch, FolderMatchesThenNameMatchesPresetFilesOnly) {
  // An entry is the file name without extension, then the shown name. The last one has no file in
  // the tree and must not turn up.
  const std::vector<std::string> names = {"kodak=Винтажная плёнка", "mine=Мой винтаж", "sepia=Сепия",
                                          "absent=Винтаж без файла"};
  // The folder 05 Vintage matches through its Russian name, so both presets in it are listed
  // although neither is in the names list. The matches by name follow, and the user's own folder
  // is searched too.
  const auto r = Rel(SearchPresetsByName("ВИНТАЖ", (root / "Presets").string(), (root / "User").string(), names));
  EXPECT_EQ(r, (std::vector<std::string>{"Presets/05 Vintage/old.eff", "Presets/05 Vintage/deep/older.EFF",
                                         "Presets/03 Film/kodak.eff", "User/mine.eff"}));
}

TEST_F(NameSearch, YoInTheTextFindsNamesWrittenWithYe) {
  const std::vector<std::string> names = {"kodak=Черная плёнка", "sepia=Сепия"};
  EXPECT_EQ(Rel(SearchPresetsByName("чёрн", (root / "Presets").string(), "", names)),
            (std::vector<std::string>{"Presets/03 Film/kodak.eff"}));
  // Spaces alone count as no search, and a presets folder that does not exist gives an empty list
  // instead of an exception.
  EXPECT_TRUE(SearchPresetsByName("  ", (root / "Presets").string(), "", names).empty());
  EXPECT_TRUE(SearchPresetsByName("x", (root / "missing").string(), "", names).empty());
}

// --- the widget ---------------------------------------------------------------------------------

QApplication& App() {
  // QApplication keeps a reference to argc and uses argv for as long as it lives, so they are
  // static like the application itself. There can be one such object in a process, so the tests
  // share it.
  static int argc = 1;
  static char name[] = "gallery_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Sets up a program folder with three categories and a user data folder beside it, so the gallery
// works on real preset files without touching the user's own. In the sorted list index 0 is the
// favourites, 1 is A First with p0 to p5, 2 is b Second with q0 to q2, and 3 the user's presets.
class GalleryWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // One folder per test: ctest runs the tests of this program side by side.
    prog = fs::path(VELVIX_TEST_TMP) / "gallery_prog" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(prog);
    for (const char* cat : {"01 Favorites", "b Second", "A First"}) fs::create_directories(prog / "Data/Presets" / cat);
    for (int i = 0; i < 6; ++i) WritePreset("A First", Numbered('p', i), i % 2 ? eftNegativeEffect : eftGrayScaleEffect);
    for (int i = 0; i < 3; ++i) WritePreset("b Second", Numbered('q', i), eftFlipHEffect);
    // Points the user data folder into the test's tree. It has to happen before a gallery or
    // catalog is made, or they could read the real user's files. The temporary path is fine here
    // because setenv copies the value.
    setenv("XDG_DATA_HOME", (prog / "user").c_str(), 1);
    SetProgramDirForTesting(prog.string() + "/");
  }
  // The program folder is a setting shared by the whole process, so it must not go on pointing at
  // this test's tree.
  void TearDown() override { SetProgramDirForTesting(""); }
  void WritePreset(const std::string& cat, const std::string& name, TEffTypes kind) {
    TEffectsManager m;
    // Saved by the effects manager itself, so the thumbnail renderer gets a file it can load.
    m.CreateEffByType(kind)->Enabled = true;
    m.SavePresetToFile((prog / "Data/Presets" / cat / std::string(name).append(".eff")).string());
  }
  // Runs the event loop until the current renderer has finished, then checks that the items have
  // state 2, meaning their thumbnails are done. After 60 seconds it stops waiting, and items still
  // open make it return false.
  bool WaitAllDone(TPresetGallery& g) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
      // The renderer works in the background and its results arrive as events, so just sleeping
      // here would leave the items unfinished.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (g.CurPrewUpdater() && g.CurPrewUpdater()->isFinished()) break;
    }
    // The thread can finish with its last results still queued; this delivers them before the
    // states are read.
    QCoreApplication::processEvents();
    for (int i = 0; i < g.ItemCount(); ++i)
      if (g.ItemState(i) != 2) return false;
    return true;
  }
  fs::path prog;
};

TEST_F(GalleryWidget, CategoriesSortedWithoutCaseAndUserPresetsLast) {
  // Declared before the gallery, which refers to it, so that it is destroyed after it.
  TPresetCatalog catalog;
  TPresetGallery g(catalog);
  g.FillCategories();
  ASSERT_EQ(g.CategoryCount(), 4);
  EXPECT_EQ(catalog.CategoryesList,
            (std::vector<std::string>{"01 Favorites", "A First", "b Second", "UserEffects"}));
  EXPECT_EQ(g.CategoryCaption(), "Избранное");
  // Stepping back from index 0 wraps to the last category, and the step forward that follows wraps
  // to 0 again.
  g.StepCategory(false);
  EXPECT_EQ(g.CategoryCaption(), "Мои эффекты");
  g.StepCategory(true);
  EXPECT_EQ(g.CategoryIndex(), 0);
  g.StopThumbnailRenderer();
}

TEST_F(GalleryWidget, QuickSwitchingLeavesEveryThumbnailOfTheLastCategoryDone) {
  TPresetCatalog catalog;
  TPresetGallery g(catalog);
  auto photo = std::make_shared<const TBitmap32>(TBitmap32(48, 32));
  g.SetPhotoSource([photo] { return photo; }, [] { return 400; });
  g.FillCategories();
  // Alternates between the categories of six and three items, so renderers are replaced while at
  // work. Events are handled at every fifth switch, which lets late results of an earlier category
  // pile up; they must not land on items of the current one.
  for (int i = 0; i < 30; ++i) {
    g.SwitchToCategory(1 + i % 2);
    if (i % 5 == 0) QCoreApplication::processEvents();
  }
  g.SwitchToCategory(1);
  ASSERT_EQ(g.ItemCount(), 6);
  EXPECT_TRUE(WaitAllDone(g));
  // The finished thumbnails must belong to the right list: p0 to p5 in order, with no file left
  // from the other category.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(fs::path(g.ItemFileName(i)).filename(), Numbered('p', i).append(".eff"));
  g.SwitchToCategory(2);
  EXPECT_EQ(g.ItemCount(), 3);
  EXPECT_TRUE(WaitAllDone(g));
}

TEST_F(GalleryWidget, FillListsExistingPresetsOverPlaceholdersOfThePhoto) {
  TPresetCatalog catalog;
  TPresetGallery g(catalog);
  TBitmap32 red(300, 100);
  red.Clear(0xFFFF0000u);
  auto photo = std::make_shared<const TBitmap32>(red);
  g.SetPhotoSource([photo] { return photo; }, [] { return 400; });
  // Favourites that do not exist get no item.
  const fs::path user = GetUserDataDir();
  fs::create_directories(user);
  // Written in binary mode so that the line ends stay exactly as given. The entries are paths
  // below the presets folder with backslashes, and the second names a file that SetUp did not
  // make.
  std::ofstream(user / "Favorites.dat", std::ios::binary) << "\\A First\\p2.eff\r\n\\A First\\none.eff\r\n";
  // Opens the first category, the favourites, so the file above has to be in place by now.
  g.FillCategories();
  g.StopThumbnailRenderer();
  g.ShowSelectedCategory();
  g.StopThumbnailRenderer();
  ASSERT_EQ(g.ItemCount(), 1);
  EXPECT_EQ(fs::path(g.ItemFileName(0)).filename(), "p2.eff");
  EXPECT_EQ(g.Grid()->ThumbnailSize(), QSize(141, 92));

  // The placeholder: the photo fitted into 141 x 92 (141 x 47), centred on the dark ground.
  const TBitmap32 t = MakeGalleryPlaceholder(photo.get());
  ASSERT_EQ(t.Width(), 141);
  ASSERT_EQ(t.Height(), 92);
  EXPECT_EQ(t.Pixel(0, 0), 0x001E1E1Eu);
  EXPECT_EQ(t.Pixel(70, 91), 0x001E1E1Eu);
  EXPECT_EQ(t.Pixel(0, 21), 0x001E1E1Eu);  // (92 - 47) / 2 = 22 rows above
  EXPECT_EQ(t.Pixel(0, 22), 0xFFFF0000u);
  // The picture has 47 rows from 22 on, so 68 is its last row and 69 is ground again.
  EXPECT_EQ(t.Pixel(140, 68), 0xFFFF0000u);
  EXPECT_EQ(t.Pixel(140, 69), 0x001E1E1Eu);
  // Without a photo the placeholder is plain ground, even in the middle.
  EXPECT_EQ(MakeGalleryPlaceholder(nullptr).Pixel(70, 46), 0x001E1E1Eu);
}

TEST_F(GalleryWidget, SelectingFromCodeNeverAppliesAndCurrentPresetNeedsASelection) {
  TPresetCatalog catalog;
  TPresetGallery g(catalog);
  int chosen = 0;
  // Counts the times a preset is reported as chosen by the user. Both checks of this counter
  // expect 0, as selecting from code must not apply anything.
  g.OnPresetChosen = [&](int, const std::string&) { ++chosen; };
  g.FillCategories();
  g.SwitchToCategory(1);
  g.Grid()->ClearSelection();
  EXPECT_EQ(g.GetCurrentPresetFileName(), "");
  // Goes by the file name without extension, and p3 is the item at index 3 because the list is
  // sorted.
  g.SelectPresetByName("p3");
  EXPECT_EQ(g.Grid()->SelectedIndex(), 3);
  EXPECT_EQ(fs::path(g.GetCurrentPresetFileName()).filename(), "p3.eff");
  g.SelectPresetByName("P3");  // exact comparison: nothing changes
  EXPECT_EQ(g.Grid()->SelectedIndex(), 3);
  EXPECT_EQ(chosen, 0);
  // The preset applied last is highlighted again when its category returns.
  g.OldCategory = 1;
  g.OldPreset = 4;
  g.SwitchToCategory(2);
  EXPECT_EQ(g.Grid()->SelectedIndex(), -1);
  g.SwitchToCategory(1);
  EXPECT_EQ(g.Grid()->SelectedIndex(), 4);
  EXPECT_EQ(chosen, 0);
}

TEST_F(GalleryWidget, SearchListsMatchesAndClearingBringsTheCategoryBack) {
  TPresetCatalog catalog;
  TPresetNames& names = catalog.AssociateNamesList;
  // The user's names come first, the shipped ones second. q1 lies in a later category than p2 but
  // stands before it here, which the order of the results is checked against.
  names.Assign({"q1=Зеркальный вид", "p2=Вид сверху"}, {});
  const fs::path userNames = catalog.UserNamesFile();
  fs::create_directories(userNames.parent_path());
  // The file gives q1 a name without the searched word, so q1 can be found only through the list
  // in memory.
  std::ofstream(userNames) << "q1=x";
  TPresetGallery g(catalog);
  // Stands in for the search by keywords and returns p0, which has no entry in the names list, so
  // its place in the results shows where the keyword matches go.
  catalog.KeywordMatches = [this](const std::string& text) {
    EXPECT_EQ(text, "вид");  // trimmed
    return std::vector<std::string>{(prog / "Data/Presets/A First/p0.eff").string()};
  };
  g.FillCategories();
  g.SwitchToCategory(1);
  g.SearchBox()->setText(QStringLiteral("  вид "));
  g.RunSearchNow();
  EXPECT_TRUE(g.ShowingSearchResults());
  EXPECT_EQ(g.CategoryCaption(), "Результаты поиска");
  std::vector<std::string> found;
  for (int i = 0; i < g.ItemCount(); ++i) found.push_back(fs::path(g.ItemFileName(i)).filename().string());
  // Keyword matches first, then the names in the order of the names list.
  EXPECT_EQ(found, (std::vector<std::string>{"p0.eff", "q1.eff", "p2.eff"}));
  EXPECT_TRUE(WaitAllDone(g));
  // An empty box ends the search, and the category chosen before it returns with its six items.
  g.SearchBox()->clear();
  g.RunSearchNow();
  EXPECT_FALSE(g.ShowingSearchResults());
  EXPECT_EQ(g.CategoryCaption(), "A First");
  EXPECT_EQ(g.ItemCount(), 6);
  EXPECT_TRUE(WaitAllDone(g));
}

TEST_F(GalleryWidget, DeletingTheLastUserPresetKeepsTheOthers) {
  // Lies below the folder that SetUp made the user data folder, so the catalog finds these presets
  // as the user's own.
  const fs::path userDir = prog / "user/Zor Software/Glimmora";
  fs::create_directories(userDir / "UserPresets");
  for (const char* n : {"u0", "u1", "u2"}) {
    TEffectsManager m;
    m.CreateEffByType(n[1] == '1' ? eftNegativeEffect : eftGrayScaleEffect)->Enabled = true;
    m.SavePresetToFile((userDir / "UserPresets" / n).string() + ".eff");
    std::ofstream((userDir / "UserPresets" / n).string() + ".jpg") << "preview";
  }
  TPresetCatalog catalog;
  TPresetNames& names = catalog.AssociateNamesList;
  // The second list holds a shipped name, p1, which must not end up in the user's file when that
  // is saved after the deletion.
  names.Assign({"u2=Мой второй", "u0=Мой"}, {"p1=Премиум"});
  TPresetGallery g(catalog);
  g.FillCategories();
  std::vector<std::string> asked;
  int reply = IDNO;
  // Replaces the message box, which would otherwise wait for a click. It records the text and
  // gives the answer held in the variable, which is captured by reference, so the test can change
  // it between calls.
  SetMessageBoxHook([&](TMessageForm& f) {
    asked.push_back(f.Text().toStdString());
    return reply;
  });
  g.SwitchToCategory(g.CategoryCount() - 1);
  EXPECT_EQ(g.CategoryCaption(), "Мои эффекты");
  ASSERT_EQ(g.ItemCount(), 3);
  ASSERT_TRUE(WaitAllDone(g));
  // Kept by value before the deletion, to show that the remaining items hold on to their pictures.
  const QImage first = g.Grid()->Item(0).Image, second = g.Grid()->Item(1).Image;
  g.Grid()->ClearSelection();
  // With nothing selected this asks the user to choose a preset and deletes nothing; it is the
  // first of the three recorded messages.
  g.DeleteSelectedPreset();
  g.Grid()->SetSelectedIndex(2);
  g.DeleteSelectedPreset();  // answered "Нет"
  EXPECT_EQ(g.ItemCount(), 3);
  reply = IDYES;
  g.DeleteSelectedPreset();
  EXPECT_EQ(asked, (std::vector<std::string>{"Выберите пресет для удаления", "Вы хотите удалить пресет Мой второй?",
                                             "Вы хотите удалить пресет Мой второй?"}));
  ASSERT_EQ(g.ItemCount(), 2);
  // The preview picture beside the preset goes with it, while that of its neighbour u1 stays.
  EXPECT_FALSE(fs::exists(userDir / "UserPresets/u2.eff"));
  EXPECT_FALSE(fs::exists(userDir / "UserPresets/u2.jpg"));
  EXPECT_TRUE(fs::exists(userDir / "UserPresets/u1.jpg"));
  EXPECT_EQ(g.Grid()->Item(0).Image, first);
  EXPECT_EQ(g.Grid()->Item(1).Image, second);
  EXPECT_EQ(g.Grid()->SelectedIndex(), -1);
  // The user's own lines only are written back.
  TPresetNames back;
  back.Reload(catalog.UserNamesFile(), "");
  // The line of the deleted u2 is gone as well, so a later preset of that file name does not
  // inherit its name.
  EXPECT_EQ(back.Lines(), (std::vector<std::string>{"u0=Мой"}));
  // The hook refers to local variables of this test and must not outlive them.
  SetMessageBoxHook({});
}

TEST_F(GalleryWidget, CellsShowTheThumbnailAndNamesFallBackToTheKey) {
  TPresetCatalog catalog;
  TPresetNames& names = catalog.AssociateNamesList;
  names.Assign({"p1=Первый"}, {});
  TPresetGallery g(catalog);
  g.resize(340, 500);
  g.FillCategories();
  g.SwitchToCategory(1);
  EXPECT_EQ(g.ItemDisplayName(1), QStringLiteral("Первый"));
  // No name is listed for p2, so the file name without extension is shown.
  EXPECT_EQ(g.ItemDisplayName(2), QStringLiteral("p2"));
  // The hint shows names too wide for a caption only, and the caption
  // shows them cut.
  names.SetUserName("p3", "Очень длинное название пресета, которое не помещается");
  // The signal is emitted directly in place of a mouse movement; -1 further down means that no
  // item is under the mouse.
  emit g.Grid()->hoveredItemChanged(3);
  EXPECT_EQ(g.Grid()->toolTip(), g.ItemDisplayName(3));
  EXPECT_TRUE(g.ShownCaption(3).endsWith(QChar(0x2026))) << g.ShownCaption(3).toStdString();
  emit g.Grid()->hoveredItemChanged(1);
  EXPECT_TRUE(g.Grid()->toolTip().isEmpty());
  EXPECT_EQ(g.ShownCaption(1), QStringLiteral("Первый"));
  emit g.Grid()->hoveredItemChanged(-1);
  EXPECT_TRUE(g.Grid()->toolTip().isEmpty());
  // The renderer could otherwise replace the thumbnail set by hand below.
  g.StopThumbnailRenderer();
  TBitmap32 thumb(kThumbWidth, kThumbHeight);
  thumb.Clear(0xFF00FF00u);
  g.SetThumbnail(0, thumb);
  g.SetItemState(0, 2);
  g.show();
  const QImage shot = g.Grid()->viewport()->grab().toImage();
  const QRect cell = g.Grid()->CellRect(0);
  // The picture's top left corner sits 3 pixels in and 4 down; the cell's
  // corner itself is the dark ground.
  EXPECT_EQ(shot.pixelColor(cell.left() + 3 + 5, cell.top() + 4 + 5), QColor(0, 255, 0));
  // One pixel in is still inside the margin of 3 and 4 pixels, so the thumbnail must not reach it.
  EXPECT_EQ(shot.pixelColor(cell.left() + 1, cell.top() + 1), QColor(0x1E, 0x1E, 0x1E));
  g.hide();
}

// An upright photo narrows the cells to its picture: more of them share a
// row, every thumbnail fills its cell, and a name that fitted a wide cell
// is cut in a narrow one with the whole name as the hint.
TEST_F(GalleryWidget, UprightPhotosGetNarrowCellsWithCutNamesAndTheWholeNameAsHint) {
  TPresetCatalog catalog;
  TPresetNames& names = catalog.AssociateNamesList;
  names.Assign({"p1=Выцветшее ретро"}, {});
  TPresetGallery g(catalog);
  g.resize(340, 500);
  // Twice the thumbnail box in both directions, so the picture fills the box and the cell has its
  // full width. The upright photo below is limited by its height: 92 x 100 / 150 = 61 wide.
  auto wide = std::make_shared<const TBitmap32>(TBitmap32(282, 184));
  auto upright = std::make_shared<const TBitmap32>(TBitmap32(100, 150));
  std::shared_ptr<const TBitmap32> photo = wide;
  // Captured by reference, so assigning another photo later changes what the gallery gets.
  g.SetPhotoSource([&photo] { return photo; }, [] { return 400; });
  g.show();
  g.FillCategories();
  g.SwitchToCategory(1);
  const int wideColumns = g.Grid()->ColumnCount();
  EXPECT_EQ(g.Grid()->CellSize(), QSize(147, 100));
  EXPECT_EQ(g.ShownCaption(1), QStringLiteral("Выцветшее ретро"));
  photo = upright;
  // Choosing the same category again refills it and measures the cells by the new photo.
  g.SwitchToCategory(1);
  EXPECT_EQ(g.PictureSize(), QSize(61, 92));
  EXPECT_EQ(g.Grid()->CellSize(), QSize(67, 100));
  EXPECT_GT(g.Grid()->ColumnCount(), wideColumns);
  EXPECT_TRUE(g.ShownCaption(1).endsWith(QChar(0x2026)));
  emit g.Grid()->hoveredItemChanged(1);
  EXPECT_EQ(g.Grid()->toolTip(), QStringLiteral("Выцветшее ретро"));
  // The drawn picture is the photo's part of the thumbnail, edge to edge.
  g.StopThumbnailRenderer();
  TBitmap32 thumb(kThumbWidth, kThumbHeight);
  thumb.Clear(0xFF1E1E1Eu);
  // Only the columns 40 to 100 are green, the part that the upright picture takes up in the
  // thumbnail. If the whole thumbnail were squeezed into the cell, its dark sides would appear at
  // the two points tested below.
  thumb.FillRect(TRect{40, 0, 101, 92}, 0xFF00FF00u);
  g.SetThumbnail(0, thumb);
  g.SetItemState(0, 2);
  const QImage shot = g.Grid()->viewport()->grab().toImage();
  const QRect cell = g.Grid()->CellRect(0);
  EXPECT_EQ(shot.pixelColor(cell.left() + 4, cell.top() + 30), QColor(0, 255, 0));
  // The right() of a QRect is its last column, here left + 66, so this is left + 62, one short of
  // the picture's last column at left + 63.
  EXPECT_EQ(shot.pixelColor(cell.right() - 4, cell.top() + 30), QColor(0, 255, 0));
  g.hide();
}

// The item under the mouse is framed lightly; the selected one in the accent.
TEST_F(GalleryWidget, HoveredCellIsHighlighted) {
  TPresetCatalog catalog;
  TPresetGallery g(catalog);
  g.resize(340, 500);
  g.FillCategories();
  g.SwitchToCategory(1);
  // A thumbnail arriving between two grabs, or the frame of a selected item, would change the
  // pixels being compared; both are ruled out before the first grab.
  g.StopThumbnailRenderer();
  g.Grid()->ClearSelection();
  g.show();
  const QRect cell = g.Grid()->CellRect(2);
  const QPoint edge(cell.left() + 2, cell.top() + 30);  // just left of the picture
  const QColor before = g.Grid()->viewport()->grab().toImage().pixelColor(edge);
  // No button is held, so this is plain hovering. The position is in the viewport's coordinates,
  // as the cell rectangles are.
  QMouseEvent move(QEvent::MouseMove, QPointF(cell.center()), g.Grid()->viewport()->mapToGlobal(QPointF(cell.center())),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(g.Grid()->viewport(), &move);
  EXPECT_EQ(g.Grid()->HoveredIndex(), 2);
  const QColor hovered = g.Grid()->viewport()->grab().toImage().pixelColor(edge);
  EXPECT_GT(hovered.lightness(), before.lightness() + 40);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(g.Grid(), &leave);
  EXPECT_EQ(g.Grid()->HoveredIndex(), -1);
  // The frame must vanish completely, down to the same colour as before.
  EXPECT_EQ(g.Grid()->viewport()->grab().toImage().pixelColor(edge), before);
  g.hide();
}

// An empty user-presets category and a search without hits say so in a
// short line instead of a blank panel.
TEST_F(GalleryWidget, EmptyUserPresetsAndAFruitlessSearchShowALine) {
  TPresetCatalog catalog;
  TPresetGallery g(catalog);
  g.resize(340, 500);
  g.FillCategories();
  g.SwitchToCategory(1);
  // A category with presets has no such text, so it cannot shine through behind the cells.
  EXPECT_TRUE(g.Grid()->EmptyText().isEmpty());
  g.SwitchToCategory(g.CategoryCount() - 1);
  EXPECT_EQ(g.ItemCount(), 0);
  EXPECT_EQ(g.Grid()->EmptyText(), QStringLiteral("Здесь пока нет ваших пресетов."));
  g.show();
  const QImage shot = g.Grid()->viewport()->grab().toImage();
  // Looks for one pixel that differs from the ground in the top 60 rows, which proves that
  // something was drawn without depending on the font.
  bool drawn = false;
  for (int y = 0; y < 60 && !drawn; ++y)
    for (int x = 0; x < shot.width() && !drawn; ++x) drawn = shot.pixelColor(x, y) != QColor(0x1E, 0x1E, 0x1E);
  EXPECT_TRUE(drawn) << "the line is painted";
  g.SearchBox()->setText(QStringLiteral("нет такого"));
  g.RunSearchNow();
  EXPECT_EQ(g.ItemCount(), 0);
  EXPECT_EQ(g.Grid()->EmptyText(), QStringLiteral("Ничего не найдено. Попробуйте другое слово."));
  // Clearing the search must bring back the line of the user category, not leave the one about the
  // search.
  g.SearchBox()->clear();
  g.RunSearchNow();
  EXPECT_EQ(g.ItemCount(), 0);
  EXPECT_EQ(g.Grid()->EmptyText(), QStringLiteral("Здесь пока нет ваших пресетов."));
  g.StopThumbnailRenderer();
  g.hide();
}

}  // namespace
}  // namespace vx
