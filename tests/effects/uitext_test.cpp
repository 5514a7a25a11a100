/*
 * Pins the fixed texts of the user interface and the small functions that combine them. Single
 * strings are compared as UTF-8, and the name tables are checked for their size, for duplicates
 * and for entries at known positions. Addresses are joined from a site root and a path, and one
 * placeholder in a text is replaced by an argument. The tests keep no shared state, so they can
 * run in any order, and a deliberate change of a text has to be made here too.
 */
#include "effects/UiText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/Utf.h"

namespace {

namespace ui = vx::uitext;

TEST(UiText, TextsAreStoredByteExact) {
  // Spelled out byte by byte so that a change of the source file's encoding
  // cannot go unnoticed.
  EXPECT_EQ(std::string(ui::main::kSaveChangesQuestion),
            "\xD0\x98\xD0\xB7\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB6\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5 "
            "\xD0\xB1\xD1\x8B\xD0\xBB\xD0\xBE \xD0\xB8\xD0\xB7\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xBE. "
            "\xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C "
            "\xD0\xB8\xD0\xB7\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F?");
  // "Чёрно-белое" carries a real Ё (U+0451), "Фотоплёнки" too.
  EXPECT_NE(std::string(ui::categories::kPresetBlackWhite).find("\xD1\x91"), std::string::npos);
  EXPECT_NE(std::string(ui::categories::kPresetFilm).find("\xD1\x91"), std::string::npos);
  EXPECT_EQ(std::string(ui::main::kFileNotFound), "Не найден используемый файл:");
  EXPECT_EQ(std::string(ui::main::kSearchPlaceholder), "Поиск эффектов...");
  EXPECT_EQ(std::string(ui::product::kVersion), "4.15");
  EXPECT_EQ(std::string(ui::product::kMakerFolder), "Zor Software");
  EXPECT_EQ(std::string(ui::product::kAppKey), "Glimmora");
  EXPECT_EQ(std::string(ui::dialog::kOK), "OK") << "Latin letters, not Cyrillic";
  EXPECT_EQ(std::string(ui::product::kCopyright).substr(0, 2), "\xC2\xA9");
}

TEST(UiText, EffectNamesFollowTheKinds) {
  // The size is checked at compile time, so adding or removing a name stops the build until this
  // number is changed.
  static_assert(ui::effects::kNames.size() == 31);
  std::set<std::string> distinct;
  for (const char* n : ui::effects::kNames) {
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(vx::IsValidUtf8(n)) << n;
    EXPECT_FALSE(std::string(n).empty());
    distinct.insert(n);
  }
  // The set drops duplicates, so 31 entries here mean that no two kinds share a name.
  EXPECT_EQ(distinct.size(), 31u);
  struct {
    int kind;
    const char* name;
  } spots[] = {{0, "Автоматическое улучшение"}, {1, "Яркость, контраст, насыщенность"}, {3, "Эффект мозайки"},
               {11, "Отразить по вертикали"},  {18, "Маска с эффектами"},               {23, "Коррекция цветов"},
               {24, "Пленочное зерно"},        {30, "Текстурирование"}};
  // The kind number is the index into the table. These samples from both ends and the middle
  // reveal an inserted or swapped name that the count alone would miss.
  for (const auto& s : spots) EXPECT_EQ(std::string(ui::effects::kNames[size_t(s.kind)]), s.name) << s.kind;
}

TEST(UiText, CategoryListsAreCompleteAndInOrder) {
  EXPECT_EQ(ui::categories::kPresets.size(), 17u);
  EXPECT_EQ(ui::categories::kClipart.size(), 14u);
  EXPECT_EQ(std::string(ui::categories::kPresets.front()), "Детские");
  EXPECT_EQ(std::string(ui::categories::kPresets.back()), "Животные");
  EXPECT_EQ(std::string(ui::categories::kClipart.back()), "Зима, Новый год");
  EXPECT_EQ(std::string(ui::categories::kWithEffectsSuffix), "_с_эффектами");
  std::set<std::string> presets(ui::categories::kPresets.begin(), ui::categories::kPresets.end());
  // As above, a repeated category would make the set smaller than the list.
  EXPECT_EQ(presets.size(), 17u);
  EXPECT_TRUE(presets.count(ui::categories::kPresetUser));
}

TEST(UiText, AddressesAreBuiltFromRootAndPath) {
  // Exactly one slash joins the two parts, whether the root, the path, both or neither brings it.
  // An empty path leaves the root with its closing slash.
  struct {
    const char* root;
    const char* path;
    const char* url;
  } cases[] = {
      {"https://www.glimmora.example", "/updates.txt", "https://www.glimmora.example/updates.txt"},
      {"https://www.glimmora.example/", "/updates.txt", "https://www.glimmora.example/updates.txt"},
      {"https://www.glimmora.example", "support.php", "https://www.glimmora.example/support.php"},
      {"https://www.glimmora.example/", "", "https://www.glimmora.example/"},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::MakeUrl(c.root, c.path), c.url);
  EXPECT_EQ(ui::ProductUrl(ui::address::kDownloadUpdate), "https://www.glimmora.example/download.php");
  EXPECT_EQ(ui::ProductUrl(ui::address::kAddNewFeature), "https://www.glimmora.example/add-new-feature.php");
  // The expected value adds a slash of its own, so it holds only while the root constant has none
  // at its end.
  EXPECT_EQ(ui::MakerUrl(ui::address::kNewsText), std::string(ui::address::kMakerSiteRoot) + "/news/news.dat");
  EXPECT_EQ(ui::MakerUrl(ui::address::kNewsPicture), std::string(ui::address::kMakerSiteRoot) + "/news/news.png");
}

TEST(UiText, FormatTextFillsTheOnePlaceholder) {
  EXPECT_EQ(ui::FormatText(ui::main::kDeletePresetQuestion, "Сепия"), "Вы хотите удалить пресет Сепия?");
  EXPECT_EQ(ui::FormatText(ui::main::kOverallStrength, "75%"), "Общая сила эффектов - 75%");
  EXPECT_EQ(ui::FormatText("no placeholder", "x"), "no placeholder");
  EXPECT_EQ(ui::FormatText("%s and %s", "%s"), "%s and %s") << "only the first, argument not re-scanned";
}

}  // namespace
