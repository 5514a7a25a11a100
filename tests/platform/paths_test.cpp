/*
 * Checks the path and text helpers of `vx` against fixed expected values, largely through tables
 * of inputs. The path tests work on strings alone, except the folder test, which creates and
 * removes a tree under the test's temporary folder. The later tests cover trimming and case
 * folding, first for ASCII, where other bytes must pass unchanged, then for UTF-8 text with
 * Cyrillic. No test relies on state left by another, so they can run in any order.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Expected parts of one path. In each row folder + name gives back path, and noExt + ext gives
// back name, so new rows should keep both sums: "/x.EFF" is "/" + "x.EFF", and "x.EFF" is "x" +
// ".EFF".
struct NameCase {
  const char* path;
  const char* ext;
  const char* name;
  const char* folder;
  const char* noExt;
};

TEST(Paths, SplitsPathsIntoFolderNameAndExtension) {
  const NameCase cases[] = {
      {"photo.final.jpg", ".jpg", "photo.final.jpg", "", "photo.final"},
      {"/home/u/Pics/photo.final.jpg", ".jpg", "photo.final.jpg", "/home/u/Pics/", "photo.final"},
      {"/home/u.v/readme", "", "readme", "/home/u.v/", "readme"},  // dot of a folder is no extension
      {"/a/b/", "", "", "/a/b/", ""},
      {"name.", ".", "name.", "", "name"},
      {".hidden", ".hidden", ".hidden", "", ""},
      {"", "", "", "", ""},
      {"/x.EFF", ".EFF", "x.EFF", "/", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(vx::ExtractFileExt(c.path), c.ext);
    EXPECT_EQ(vx::ExtractFileName(c.path), c.name);
    EXPECT_EQ(vx::ExtractFilePath(c.path), c.folder);
    EXPECT_EQ(vx::ExtractFileNameNoExt(c.path), c.noExt);
  }
}

TEST(Paths, ChangesOnlyTheLastExtension) {
  EXPECT_EQ(vx::ChangeFileExt("/p/a.b/preset.jpg", ".eff"), "/p/a.b/preset.eff");
  EXPECT_EQ(vx::ChangeFileExt("/p/a.b/preset", ".eff"), "/p/a.b/preset.eff");
  EXPECT_EQ(vx::ChangeFileExt("x.tar.gz", ""), "x.tar");
}

TEST(Paths, SeparatorsAndJoining) {
  EXPECT_EQ(vx::ToSlashes("Data\\Textures\\Toning\\"), "Data/Textures/Toning/");
  EXPECT_EQ(vx::IncludeTrailingSeparator("/a"), "/a/");
  EXPECT_EQ(vx::IncludeTrailingSeparator("/a/"), "/a/");
  EXPECT_EQ(vx::IncludeTrailingSeparator(""), "") << "an empty folder must not become the root";
  EXPECT_EQ(vx::ExcludeTrailingSeparator("/a//"), "/a");
  // The root keeps its only slash, since stripping it would leave an empty path.
  EXPECT_EQ(vx::ExcludeTrailingSeparator("/"), "/");
  EXPECT_EQ(vx::JoinPath("/a", "b.txt"), "/a/b.txt");
  EXPECT_EQ(vx::JoinPath("/a/", "//b/c"), "/a/b/c");
  EXPECT_EQ(vx::JoinPath("", "b"), "b");
}

// A component counts only if it is exactly "..", so searching for two dots anywhere would wrongly
// match "a..b/c" and "x/..y".
TEST(Paths, FindsParentComponentsOnly) {
  struct {
    const char* path;
    bool parent;
  } cases[] = {{"..", true},      {"../x", true},   {"a/../b", true}, {"a/..", true},
               {"a..b/c", false}, {"...", false},   {"a/.b", false},  {"", false},
               {"a/./b", false},  {"x/..y", false}};
  for (const auto& c : cases) EXPECT_EQ(vx::HasParentComponent(c.path), c.parent) << c.path;
}

TEST(Paths, ForceDirectoriesCreatesMissingParents) {
  const std::string root = std::string(VELVIX_TEST_TMP) + "/paths_force";
  // Folders left by an aborted run would let the first call succeed without creating anything.
  fs::remove_all(root);
  const std::string deep = root + "/one/two/Зор/";
  EXPECT_TRUE(vx::ForceDirectories(deep));
  EXPECT_TRUE(vx::DirectoryExists(deep));
  EXPECT_TRUE(vx::ForceDirectories(deep)) << "an existing folder is fine";
  std::ofstream(root + "/file") << "x";
  EXPECT_TRUE(vx::FileExists(root + "/file"));
  EXPECT_FALSE(vx::DirectoryExists(root + "/file"));
  EXPECT_FALSE(vx::ForceDirectories(root + "/file")) << "a file is not a folder";
  EXPECT_FALSE(vx::ForceDirectories(root + "/file/sub"));
  EXPECT_FALSE(vx::ForceDirectories(""));
  // root still exists here, but as a folder, and FileExists accepts only files.
  EXPECT_FALSE(vx::FileExists(root));
  fs::remove_all(root);
}

TEST(Paths, TrimRemovesControlsAndBlanksAtTheEnds) {
  EXPECT_EQ(vx::Trim(" \t\r\n a b \x01"), "a b");
  EXPECT_EQ(vx::Trim("   "), "");
  EXPECT_EQ(vx::TrimLeft("  a "), "a ");
  EXPECT_EQ(vx::TrimRight("  a "), "  a");
  // These bytes are a UTF-8 no-break space. Where char is signed they are negative, so a plain
  // comparison with ' ' would trim them.
  EXPECT_EQ(vx::Trim("\xC2\xA0x"), "\xC2\xA0x") << "non-ASCII bytes are text";
}

TEST(Paths, AsciiCaseFoldsOnlyLatinLetters) {
  EXPECT_EQ(vx::UpperCaseAscii("ab.Jp2-\xD1\x91"), "AB.JP2-\xD1\x91");
  EXPECT_EQ(vx::LowerCaseAscii("ElCount"), "elcount");
  EXPECT_TRUE(vx::SameTextAscii("ElCount", "ELCOUNT"));
  EXPECT_FALSE(vx::SameTextAscii("ElCount", "ElCounts"));
  // Compared as raw bytes, 'a' (97) would sort after 'A' (65); the negative result comes from
  // folding first, then c before D.
  EXPECT_LT(vx::CompareTextAscii("abc", "ABD"), 0);
  EXPECT_GT(vx::CompareTextAscii("b", "A"), 0);
  EXPECT_LT(vx::CompareTextAscii("ab", "ABC"), 0);
  EXPECT_TRUE(vx::StartsWithTextAscii("Data/Presets", "data/"));
  EXPECT_TRUE(vx::EndsWithTextAscii("x.EFF", ".eff"));
  // The text is shorter than the suffix, so the lengths must be compared before the suffix's start
  // is computed.
  EXPECT_FALSE(vx::EndsWithTextAscii("f", ".eff"));
}

TEST(Paths, LocaleCaseCoversCyrillic) {
  struct {
    const char* in;
    const char* upper;
    const char* lower;
  } cases[] = {
      {"ёлка", "ЁЛКА", "ёлка"},
      {"Привет, World!", "ПРИВЕТ, WORLD!", "привет, world!"},
      {"абвгдежзийклмнопрстуфхцчшщъыьэюя", "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ",
       "абвгдежзийклмнопрстуфхцчшщъыьэюя"},
      {"їєіўґ", "ЇЄІЎҐ", "їєіўґ"},
      {"çà×÷", "ÇÀ×÷", "çà×÷"},
      {"№ 5 €", "№ 5 €", "№ 5 €"},
      {"a\xFF\xD0z", "A\xFF\xD0Z", "a\xFF\xD0z"},  // malformed bytes carried through
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(vx::UpperCaseUtf8(c.in), c.upper);
    // Lowering starts from the upper column, so each row is also a round trip. In the malformed
    // row, \xD0 opens a two-byte sequence that Z cannot continue, so Z must still be folded as a
    // letter of its own.
    EXPECT_EQ(vx::LowerCaseUtf8(c.upper), c.lower);
  }
  // Covers Cyrillic capitals (0x400 to 0x42F) and small letters (0x430 to 0x45F). Uppercasing
  // twice must change nothing more, and lowering a capital must lead back to it.
  for (char32_t c = 0x400; c <= 0x45F; ++c) {
    const char32_t u = vx::UpperChar(c);
    ASSERT_EQ(vx::UpperChar(u), u) << std::hex << uint32_t(c);
    ASSERT_EQ(vx::UpperChar(vx::LowerChar(u)), u) << std::hex << uint32_t(c);
  }
  EXPECT_TRUE(vx::SameTextUtf8("Ёжик", "ёЖИК"));
  EXPECT_FALSE(vx::SameTextUtf8("Ёжик", "Ежик"));
  EXPECT_EQ(vx::CompareTextUtf8("мои", "МОИ"), 0);
  EXPECT_LT(vx::CompareTextUtf8("Zebra", "архив"), 0);
}

}  // namespace
