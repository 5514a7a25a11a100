// Display names of presets: the user's lines and the premium lines, write
// back of the user's lines only, and the seeding of the per-user folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/TextFile.h"
#include "shell/PresetNames.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Binary mode hands back the bytes exactly as stored, so a byte order mark or a line end shows up
// in comparisons. A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class PresetNamesFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the running test's name and is wiped first, so neither another test nor
    // an earlier run can leave a list behind.
    dir = fs::path(VELVIX_TEST_TMP) / "presetnames" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Only the paths are set here. Neither file exists until a test writes it, which the test
    // without a user file relies on.
    user = (dir / "Names.dat").string();
    premium = (dir / "PremiumNames.dat").string();
  }
  fs::path dir;
  std::string user, premium;
};

TEST(PresetNames, PremiumLinesWithAHashAnywhereAreIgnored) {
  TPresetNames n;
  n.Assign({"a=Альфа", "b="}, {"#c=Комментарий", "d=Дельта", "e=Эпсилон # не то", "f=Фи"});
  EXPECT_EQ(n.Lines(), (std::vector<std::string>{"a=Альфа", "b=", "d=Дельта", "f=Фи"}));
  EXPECT_EQ(n.UserLineCount(), 2);
  struct Case {
    const char* key;
    const char* shown;
  };
  // "b" has a line but no name after the equals sign, so the key itself is shown, as for the
  // unknown "zz". "A" does not match "a", and the line for "e" was dropped for its hash.
  const Case cases[] = {{"a", "Альфа"}, {"d", "Дельта"}, {"b", "b"}, {"zz", "zz"}, {"A", "A"}, {"e", "e"}};
  for (const Case& c : cases) EXPECT_EQ(n.DisplayName(c.key), c.shown) << c.key;
}

TEST(PresetNames, EditsKeepUserAndPremiumLinesApart) {
  TPresetNames n;
  n.Assign({"a=1", "b=2"}, {"p=P"});
  // A new key goes after the last user line, ahead of the premium ones, while a known key such as
  // "a" is changed in place.
  n.SetUserName("c", "3");
  n.SetUserName("a", "один");
  EXPECT_EQ(n.UserLines(), (std::vector<std::string>{"a=один", "b=2", "c=3"}));
  EXPECT_EQ(n.DisplayName("p"), "P");
  // The premium line leaves the list but not the user count: a, b, c, p becomes a, b, c with the
  // count still 3. Deleting "b" then leaves the two lines counted at the end.
  n.DeleteLine(n.IndexOfKey("p"));
  EXPECT_EQ(n.UserLineCount(), 3);
  n.DeleteLine(n.IndexOfKey("b"));
  EXPECT_EQ(n.UserLines(), (std::vector<std::string>{"a=один", "c=3"}));
  n.DeleteLine(99);
  n.DeleteLine(-1);
  EXPECT_EQ(n.Lines().size(), 2u);
}

TEST_F(PresetNamesFiles, SavingWritesTheUserLinesOnlyAsUtf8WithMark) {
  // The two files use different encodings, so Reload has to decode each one on its own terms.
  WriteTextFile(user, {"mine=Мой"}, TTextEncoding::Utf8, false);
  WriteTextFile(premium, {"prem=Премиум", "# заметка"}, TTextEncoding::Utf16LE, true);
  TPresetNames n;
  n.Reload(user, premium);
  EXPECT_EQ(n.Lines(), (std::vector<std::string>{"mine=Мой", "prem=Премиум"}));
  n.SetUserName("new", "Новый");
  ASSERT_TRUE(n.SaveUserLines(user));
  const std::string bytes = ReadAll(user);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  // A premium line written here would come back twice on the next Reload, once from each file.
  EXPECT_EQ(bytes.find("prem"), std::string::npos);
  // Reading it back gives the same list, the premium line once.
  TPresetNames again;
  again.Reload(user, premium);
  EXPECT_EQ(again.Lines(), (std::vector<std::string>{"mine=Мой", "new=Новый", "prem=Премиум"}));
}

TEST_F(PresetNamesFiles, ReloadWithoutAUserFileStartsFromAnEmptyList) {
  WriteTextFile(premium, {"prem=Премиум"}, TTextEncoding::Utf8, true);
  TPresetNames n;
  // This line must vanish: Reload replaces the list even when the user file is missing.
  n.Assign({"old=Старое"}, {});
  n.Reload(user, premium);
  EXPECT_EQ(n.Lines(), (std::vector<std::string>{"prem=Премиум"}));
  EXPECT_EQ(n.UserLineCount(), 0);
  n.Reload(user, (dir / "none.dat").string());
  EXPECT_TRUE(n.Lines().empty());
}

TEST_F(PresetNamesFiles, SeedingCopiesMissingListsAndKeepsExistingOnes) {
  const fs::path shipped = dir / "Presets";
  fs::create_directories(shipped);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // seeding reads it.
  std::ofstream(shipped / "Names.dat") << "a=shipped";
  std::ofstream(shipped / "Favorites.dat") << "\\01 Favorites\\x.eff";
  const fs::path userDir = dir / "user";
  fs::create_directories(userDir);
  std::ofstream(userDir / "Names.dat") << "a=mine";
  EnsureUserPresetFiles(userDir.string() + "/", shipped.string() + "/");
  EXPECT_TRUE(fs::is_directory(userDir / "UserPresets"));
  EXPECT_EQ(ReadAll(userDir / "Names.dat"), "a=mine");
  EXPECT_EQ(ReadAll(userDir / "Favorites.dat"), "\\01 Favorites\\x.eff");
  // Nothing shipped and no folder: nothing happens, nothing is reported.
  EnsureUserPresetFiles("", shipped.string() + "/");
  // The target folder is created although there is nothing to copy, and no empty Names.dat is left
  // in it.
  EnsureUserPresetFiles((dir / "other").string() + "/", (dir / "nothing").string() + "/");
  EXPECT_TRUE(fs::is_directory(dir / "other" / "UserPresets"));
  EXPECT_FALSE(fs::exists(dir / "other" / "Names.dat"));
}

}  // namespace
}  // namespace vx
