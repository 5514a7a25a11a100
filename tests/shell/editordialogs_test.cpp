// The effect chooser, the picture catalogue over a small folder tree, and
// the settings dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <filesystem>
#include <string>

#include "effects/AppUtils.h"
#include "platform/ImageHelpers.h"
#include "shell/EditorDialogs.h"
#include "shell/ThumbnailGrid.h"

#include "support/TestApp.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
// Builds the effect chooser, the picture catalogue and the settings dialog and reads their widgets
// back without running a modal loop. The catalogue tests work on a small tree of pictures written
// afresh under a test folder, which SetProgramDirForTesting makes the program folder.
// LoadFromParam and SelectImage are set before FillCatalog, which fills the list and picks the
// category and picture. App supplies the application object that has to exist before any widget.
QApplication& App() { return testsupport::OwnedTestApp(false); }

TEST(EffectChooser, ListsTheTwentyFourKindsByNameWithTheFirstSelected) {
  App();
  TFormEffectsList form;
  QListWidget* list = form.ListBoxEffects();
  ASSERT_EQ(list->count(), 24);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(form.SelectedKind(), eftBCSEffect);
  for (int i = 0; i < 24; ++i) {
    // The tag goes to a kind and back, so a tag that names no kind of its own fails here. The
    // captions are checked in the same order, because the chosen kind depends on the row.
    const TEffTypes kind = StrToEffType(kChooserTags[size_t(i)]);
    EXPECT_EQ(EffTypeToStr(kind), kChooserTags[size_t(i)]) << i;  // every tag names a kind
    EXPECT_EQ(list->item(i)->text().toStdString(), EffTypeCaption(kind));
  }
  EXPECT_EQ(list->sizeHintForRow(3), 20);
  list->setCurrentRow(23);
  EXPECT_EQ(form.SelectedKind(), eftSharpen_Effect);
  EXPECT_EQ(form.size(), QSize(285, 370));

  // Rows: the selected one light with dark text, the others the reverse.
  TEffectsListDelegate d;
  QImage img(200, 20, QImage::Format_RGB32);
  QStyleOptionViewItem o;
  o.rect = QRect(0, 0, 200, 20);
  o.state = QStyle::State_Selected;
  {
    // The painter lives in a block of its own, so painting has ended before the pixel is read.
    QPainter p(&img);
    d.paint(&p, o, list->model()->index(0, 0));
  }
  // The far right of the row lies clear of the caption, so this pixel shows the background.
  EXPECT_EQ(img.pixelColor(199, 1), QColor(180, 189, 204));
  o.state = QStyle::State_None;
  {
    QPainter p(&img);
    d.paint(&p, o, list->model()->index(0, 0));
  }
  // The second paint goes over the first in the same image, so the delegate has to fill the whole
  // row itself.
  EXPECT_EQ(img.pixelColor(199, 1), QColor(26, 28, 31));
}

TEST(EditorDialogsRules, CategoryNamesAndPreselection) {
  EXPECT_EQ(CategoryDisplayName("All"), "Основные");
  EXPECT_EQ(CategoryDisplayName("Classic"), "Классические");
  EXPECT_EQ(CategoryDisplayName("Paper"), "Paper");
  const std::vector<std::string> cats{"All", "Classic", "Paper"};
  // The category is found by the folder that holds the picture, here Classic at 1. An unknown
  // folder or an empty path falls back to the first.
  EXPECT_EQ(PreselectedCategory(cats, "/x/Data/Textures/Classic/b.jpg"), 1);
  EXPECT_EQ(PreselectedCategory(cats, "/x/Data/Textures/Other/b.jpg"), 0);
  EXPECT_EQ(PreselectedCategory(cats, ""), 0);
  const std::vector<fs::path> pics{"/a/one.jpg", "/a/two.jpg"};
  // The file name alone decides, so a picture from another folder still matches. Without a match
  // the first picture is taken, and an empty list gives -1.
  EXPECT_EQ(PreselectedPicture(pics, "/elsewhere/two.jpg"), 1);
  EXPECT_EQ(PreselectedPicture(pics, "/a/three.jpg"), 0);
  EXPECT_EQ(PreselectedPicture({}, "/a/one.jpg"), -1);
  EXPECT_EQ(ImageBrowserFolder(0), "Data/Textures/NewMask/");
  EXPECT_EQ(ImageBrowserFolder(1), "Data/Textures/Sunlight/");
  EXPECT_EQ(ImageBrowserFolder(2), "Data/Textures/Toning/");
  // Numbers with no folder of their own, 7 here and 3 in the browser tests, give the root of the
  // textures.
  EXPECT_EQ(ImageBrowserFolder(7), "Data/Textures/");
}

class ImageBrowserTest : public ::testing::Test {
 protected:
  fs::path prog;
  void SetUp() override {
    App();
    // One folder per test: ctest runs the tests of this fixture at the same time.
    prog = fs::path(VELVIX_TEST_TMP) /
           ("editordialogs_browser_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(prog);
    // One small picture serves for all the files, so the tests tell them apart by name and not by
    // content.
    TBitmap32 b;
    b.SetSize(8, 6);
    b.Clear(0xFF336699u);
    auto pic = [&](const std::string& rel) {
      fs::create_directories((prog / rel).parent_path());
      ASSERT_TRUE(SaveBitmap32ToFile(&b, prog / rel));
    };
    pic("Data/Textures/All/a1.png");
    pic("Data/Textures/All/a2.png");
    pic("Data/Textures/Classic/c1.png");
    pic("Data/Textures/Classic/c2.png");
    pic("Data/Textures/xy/short.png");  // a name of two characters is no category
    pic("Data/Textures/Sunlight/Horizontal/h1.png");
    pic("Data/Textures/Sunlight/Vertical/v1.png");
    pic("Data/Textures/Toning/t1.png");
    pic("Data/Textures/Toning/t2.png");
    // The slash is added because the path's own string ends without one.
    SetProgramDirForTesting(prog.string() + "/");
  }
  void TearDown() override { SetProgramDirForTesting(""); }
};

TEST_F(ImageBrowserTest, EmptyPreselectionShowsTheFirstCategoryAndPicture) {
  TFormImageBrowser form;
  form.LoadFromParam = 3;
  form.FillCatalog();
  // Sunlight counts as a category although its pictures lie one level deeper.
  ASSERT_EQ(form.PuBox()->count(), 4);  // All, Classic, Sunlight, Toning: folders of long names only
  EXPECT_EQ(form.PuBox()->item(0)->text(), QStringLiteral("Основные"));
  EXPECT_EQ(form.PuBox()->item(1)->text(), QStringLiteral("Классические"));
  EXPECT_FALSE(form.PuBox()->isHidden());
  EXPECT_EQ(form.PuBox()->currentRow(), 0);
  EXPECT_EQ(form.TempView()->Count(), 2);
  EXPECT_EQ(fs::path(form.SelectedFile()).filename(), "a1.png");
}

TEST_F(ImageBrowserTest, PreselectionFindsItsCategoryAndPicture) {
  TFormImageBrowser form;
  form.LoadFromParam = 3;
  // A full path, from which the folder gives the category and the file name gives the picture.
  form.SelectImage = (prog / "Data/Textures/Classic/c2.png").string();
  form.FillCatalog();
  EXPECT_EQ(form.SelectCat, 1);
  EXPECT_EQ(form.PuBox()->currentRow(), 1);
  EXPECT_EQ(fs::path(form.SelectedFile()).filename(), "c2.png");
  // Another category shows its first picture.
  form.ShowCategory(0);
  EXPECT_EQ(fs::path(form.SelectedFile()).filename(), "a1.png");
}

TEST_F(ImageBrowserTest, LightPicturesShowNoListAndTheFirstEntry) {
  TFormImageBrowser form;
  form.LoadFromParam = 1;
  form.FillCatalog();
  EXPECT_TRUE(form.PuBox()->isHidden());
  // Sunlight holds two sub-folders; with the list hidden the first, Horizontal, is shown, and its
  // one picture is selected.
  ASSERT_EQ(form.TempView()->Count(), 1);
  EXPECT_EQ(fs::path(form.SelectedFile()).filename(), "h1.png");
  // A folder of pictures without sub-folders is its own category.
  TFormImageBrowser toning;
  toning.LoadFromParam = 2;
  toning.SelectImage = (prog / "Data/Textures/Toning/t2.png").string();
  toning.FillCatalog();
  EXPECT_TRUE(toning.PuBox()->isHidden());
  EXPECT_EQ(toning.TempView()->Count(), 2);
  EXPECT_EQ(fs::path(toning.SelectedFile()).filename(), "t2.png");
  // A missing folder shows nothing and selects nothing.
  fs::remove_all(prog / "Data/Textures/NewMask");
  TFormImageBrowser masks;
  masks.LoadFromParam = 0;
  masks.FillCatalog();
  EXPECT_EQ(masks.TempView()->Count(), 0);
  EXPECT_EQ(masks.SelectedFile(), "");
}

TEST(SettingsDialog, ApplyWritesBothSwitchesAndCancelLeavesThem) {
  App();
  // The starting values are the opposite of what the test sets, so a write to either switch can be
  // seen.
  TProgramSettings s;
  s.FastSpeed = true;
  s.ZorNews = false;
  {
    // The dialog works on the caller's settings object, so this block shows that changed boxes
    // stay in the dialog until Apply.
    TFormSettings form(s);
    EXPECT_TRUE(form.CheckBoxFastSpeed()->isChecked());
    EXPECT_FALSE(form.CheckBoxAutoNews()->isChecked());
    form.CheckBoxFastSpeed()->setChecked(false);
    form.CheckBoxAutoNews()->setChecked(true);
    form.reject();
  }
  EXPECT_TRUE(s.FastSpeed);
  EXPECT_FALSE(s.ZorNews);
  TFormSettings form(s);
  form.CheckBoxFastSpeed()->setChecked(false);
  form.CheckBoxAutoNews()->setChecked(true);
  // Clicked through the button, so its connection is tested along with the writing.
  form.ApplyButton()->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(s.FastSpeed);
  EXPECT_TRUE(s.ZorNews);
}

}  // namespace
}  // namespace vx
