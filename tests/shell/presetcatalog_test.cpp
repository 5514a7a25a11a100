// The preset catalogue over explicit folders: categories, the preset files
// of each (favourites first, the user's presets last), and what is left
// without a per-user folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/PresetCatalog.h"

namespace fs = std::filesystem;

namespace vx {
namespace {

class PresetCatalogFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(VELVIX_TEST_TMP) / "presetcatalog" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    presets = (root / "prog/Data/Presets").string() + "/";
    user = (root / "user").string() + "/";
    fs::create_directories(presets);
    fs::create_directories(user);
  }
  static void Write(const std::string& path, const std::string& text = "x") {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  fs::path root;
  std::string presets, user;
};

TEST_F(PresetCatalogFolders, CategoriesAndTheirPresetFiles) {
  for (const char* c : {"Винтаж", "art", "Basic"}) fs::create_directories(presets + c);
  Write(presets + "plainfile");  // no extension: listed like a folder
  Write(presets + "Names.dat");  // has an extension: not a category
  Write(presets + "art/b.eff");
  Write(presets + "art/A.eff");
  Write(presets + "art/readme.txt");
  fs::create_directories(presets + "art/dir.eff");
  Write(user + "UserPresets/mine.eff");

  TPresetCatalog c(presets, user);
  c.LoadPresetCategoryes();
  EXPECT_EQ(c.CategoryesList, (std::vector<std::string>{"art", "Basic", "plainfile", "Винтаж", "UserEffects"}));
  EXPECT_EQ(c.IndexOfFolder("Винтаж"), 3);
  EXPECT_EQ(c.IndexOfFolder("ART"), -1);
  EXPECT_EQ(c.CategoryCaption(4), "Мои эффекты");
  EXPECT_EQ(c.CategoryCaption(5), "");

  std::vector<std::string> list{"untouched"};
  c.LoadPresetListByIdx(-1, list);
  c.LoadPresetListByIdx(5, list);
  EXPECT_EQ(list, std::vector<std::string>{"untouched"});

  // Category 0 is the favourites whatever the first folder is called.
  c.LoadPresetListByIdx(0, list);
  EXPECT_TRUE(list.empty());
  Write(user + "Favorites.dat", "\\art\\A.eff\r\n\\gone\\x.eff\r\n");
  c.LoadPresetListByIdx(0, list);
  EXPECT_EQ(list, (std::vector<std::string>{presets + "art/A.eff", presets + "gone/x.eff"}));
  EXPECT_EQ(c.ExistingPresetFiles(0), (std::vector<std::string>{presets + "art/A.eff"}));
  // A line with a ".." component is no file, even when it names one that
  // exists (here the user's own preset, outside the presets folder).
  Write(user + "Favorites.dat", "\\..\\..\\..\\user\\UserPresets\\mine.eff\r\n\\art\\..\\art\\b.eff\r\n\\art\\A.eff\r\n");
  ASSERT_TRUE(fs::exists(presets + "../../../user/UserPresets/mine.eff"));
  c.LoadPresetListByIdx(0, list);
  EXPECT_EQ(list, (std::vector<std::string>{presets + "art/A.eff"}));

  c.LoadPresetListByIdx(1, list);
  EXPECT_TRUE(list.empty());  // "Basic" has no presets
  c.CategoryesList[1] = "art";
  c.LoadPresetListByIdx(1, list);
  EXPECT_EQ(list, (std::vector<std::string>{presets + "art/A.eff", presets + "art/b.eff"}));
  c.LoadPresetListByIdx(4, list);
  EXPECT_EQ(list, (std::vector<std::string>{user + "UserPresets/mine.eff"}));
}

TEST_F(PresetCatalogFolders, WithoutAUserFolderOnlyTheShippedPresetsAndKeywordsRemain) {
  Write(presets + "art/A.eff");
  Write(presets + "PremiumNames.dat", "\xEF\xBB\xBF" "A=Премиум\r\n# A=комментарий\r\n");
  Write(user + "Favorites.dat", "\\art\\A.eff\r\n");  // not this catalogue's
  TPresetCatalog c(presets, "");
  EXPECT_EQ(c.UserNamesFile(), "");
  EXPECT_EQ(c.FavoritesFile(), "");
  EXPECT_EQ(c.UserPresetsFolder(), "");
  c.LoadPresetCategoryes();
  ASSERT_EQ(c.CategoryCount(), 2);
  EXPECT_TRUE(c.ExistingPresetFiles(0).empty());
  EXPECT_TRUE(c.ExistingPresetFiles(1).empty());
  c.LoadNames();
  EXPECT_EQ(c.DisplayName(presets + "art/A.eff"), "Премиум");
  EXPECT_EQ(c.DisplayName(presets + "art/B.eff"), "B");
  // The name search needs the user's names file; keyword matches need none.
  EXPECT_TRUE(c.Search("Прем").empty());
  EXPECT_FALSE(c.PresetHasKeywords(presets + "art/A.eff"));
  c.KeywordMatches = [&](const std::string&) { return std::vector<std::string>{presets + "art/A.eff"}; };
  c.HasKeywords = [](const std::string&) { return true; };
  EXPECT_EQ(c.Search("Прем"), (std::vector<std::string>{presets + "art/A.eff"}));
  EXPECT_TRUE(c.PresetHasKeywords(presets + "art/A.eff"));
}

}  // namespace
}  // namespace vx
