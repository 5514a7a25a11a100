/*
 * Checks directory listing, name ordering and case-insensitive path lookup against real files and
 * links on disk. The fixture gives each of its tests a folder of its own, emptied before the test
 * and deleted after it, and its helpers take paths relative to that folder. The listing tests fill
 * the tree first and then compare whole result vectors, so the order of names is checked together
 * with their selection.
 */
#include "platform/DirList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using vx::TDirEntryKind;
using vx::TDirListFilter;

class DirListTest : public testing::Test {
 protected:
  void SetUp() override {
    // Ends in a slash because the tests build paths by plain concatenation, as in root_ + "c.txt".
    // The test name keeps the folders of different tests apart.
    root_ = std::string(VELVIX_TEST_TMP) + "/dirlist_" +
            testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    // Clears what an aborted earlier run may have left, which would otherwise show up in the
    // listings.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void File(const std::string& rel) {
    // An ofstream does not create folders, so the parents must exist before the file is opened.
    fs::create_directories(fs::path(root_ + rel).parent_path());
    std::ofstream(root_ + rel) << "x";
  }
  void Folder(const std::string& rel) { fs::create_directories(root_ + rel); }
  std::string root_;
};

TEST_F(DirListTest, ListsSortedAndFiltered) {
  // Created in an order unlike the expected one.
  for (const char* f : {"b.eff", "a.eff", "A.EFF", "c.txt", ".hidden.eff", "Яблоко.eff", "абв.eff", "README",
                        "x.eff.bak", "y.Eff"})
    File(f);
  for (const char* d : {"16 Animals", "01 Favorites", "UserData.old", "02 BlackWhite", ".git", "folder.eff"})
    Folder(d);
  fs::create_symlink(root_ + "b.eff", root_ + "linked.eff");
  fs::create_symlink(root_ + "01 Favorites", root_ + "Linked Folder");
  // A link without a target appears in none of the expected lists, not even when linked files are
  // requested.
  fs::create_symlink(root_ + "nowhere", root_ + "dangling.eff");

  struct {
    const char* what;
    // Filled in order with the kind, the accepted extensions, a flag that keeps just names without
    // an extension, and a flag that admits linked files.
    TDirListFilter filter;
    Names names;
  } cases[] = {
      {"files with an extension", {TDirEntryKind::Files, {".eff"}, false, false},
       {"A.EFF", "a.eff", "b.eff", "y.Eff", "абв.eff", "Яблоко.eff"}},
      {"two extensions", {TDirEntryKind::Files, {".txt", ".bak"}, false, false}, {"c.txt", "x.eff.bak"}},
      {"linked files on request", {TDirEntryKind::Files, {".eff"}, false, true},
       {"A.EFF", "a.eff", "b.eff", "linked.eff", "y.Eff", "абв.eff", "Яблоко.eff"}},
      {"folders", {TDirEntryKind::Folders, {}, false, false},
       {"01 Favorites", "02 BlackWhite", "16 Animals", "folder.eff", "UserData.old"}},
      {"linked folders never", {TDirEntryKind::Folders, {}, false, true},
       {"01 Favorites", "02 BlackWhite", "16 Animals", "folder.eff", "UserData.old"}},
      {"names without extension", {TDirEntryKind::Any, {}, true, false},
       {"01 Favorites", "02 BlackWhite", "16 Animals", "README"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vx::ListDirectory(root_, c.filter), c.names);
  }
  // The folder is passed without its trailing slash, yet the result must hold a separator before
  // the name.
  const Names paths = vx::ListDirectoryPaths(root_.substr(0, root_.size() - 1), {TDirEntryKind::Files, {".txt"}});
  EXPECT_EQ(paths, Names{root_ + "c.txt"});
}

TEST_F(DirListTest, MissingOrUnreadableFoldersGiveNothing) {
  EXPECT_TRUE(vx::ListDirectory(root_ + "missing").empty());
  File("plain");
  EXPECT_TRUE(vx::ListDirectory(root_ + "plain").empty());
  EXPECT_TRUE(vx::ListDirectory("").empty());
}

TEST(DirNameOrder, IgnoresCaseAndBreaksTiesByBytes) {
  EXPECT_TRUE(vx::DirNameLess("A.eff", "a.eff"));
  EXPECT_FALSE(vx::DirNameLess("a.eff", "A.eff"));
  EXPECT_FALSE(vx::DirNameLess("a", "a"));
  EXPECT_TRUE(vx::DirNameLess("apple", "Banana"));
  // Byte order would put the capital first, so this holds only if case is ignored beyond ASCII.
  EXPECT_TRUE(vx::DirNameLess("мои", "Них"));
  EXPECT_TRUE(vx::DirNameLess("10 Other", "11 Architecture"));
}

TEST_F(DirListTest, ResolvesShippedNamesWhateverTheirCase) {
  File("Data/Textures/Toning/Sepia.JPG");
  File("Data/Presets/01 Favorites/Soft.eff");
  Folder("Data/Fonts");
  struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {root_ + "Data/Textures/Toning/Sepia.JPG", root_ + "Data/Textures/Toning/Sepia.JPG"},
      {root_ + "data/TEXTURES/toning/sepia.jpg", root_ + "Data/Textures/Toning/Sepia.JPG"},
      {"DATA/presets/01 FAVORITES/soft.EFF", root_ + "Data/Presets/01 Favorites/Soft.eff"},  // relative to base
      {root_ + "data/fonts/", root_ + "Data/Fonts/"},
      {root_ + "data//fonts", root_ + "Data/Fonts"},
      {root_ + "data/textures/missing.jpg", root_ + "data/textures/missing.jpg"},  // nothing matches
      {root_ + "data/textures/../Textures/Toning/sepia.jpg", root_ + "data/textures/../Textures/Toning/sepia.jpg"},
      {"/etc/PASSWD-none", "/etc/PASSWD-none"},  // not below the base
  };
  // A path is corrected as a whole or not at all: "data/textures/missing.jpg" keeps its lower case
  // although Data/Textures exists.
  for (const auto& c : cases) EXPECT_EQ(vx::ResolveCaseInsensitive(c.path, root_), c.expected) << c.path;
}

TEST_F(DirListTest, ResolvingPicksTheFirstMatchInListingOrder) {
  File("Data/x.png");
  File("Data/X.png");
  // Both files match x.PNG. "X.png" wins because the tie is broken by bytes, and 'X' (0x58) comes
  // before 'x' (0x78).
  EXPECT_EQ(vx::ResolveCaseInsensitive(root_ + "data/x.PNG", root_), root_ + "Data/X.png");
  EXPECT_EQ(vx::ResolveCaseInsensitive(root_ + "Data/x.png", root_), root_ + "Data/x.png") << "exact name first";
}

}  // namespace
