/*
 * Checks the application helpers for paths, fonts, mirroring and the per-user data folder by
 * comparing their results with tables of expected values or with a slow reference loop. Much of
 * what is tested hangs on process-wide state: the program folder override, the font list, the
 * thread pool mode and the environment. The two fixtures therefore change that state before a test
 * and put it back afterwards, each working in a scratch folder named after the running test.
 * Mirroring needs no files; it is judged against MirrorReference on random pixels and against a
 * few pixels written out by hand.
 */
#include "effects/AppUtils.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

#include "platform/ThreadPool.h"
#include "platform/support/RenderCompare.h"

// fontconfig itself loses a few bytes while it parses the system's font
// configuration; that is not ours to find.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;

// A scratch program folder for each test; the real one is restored after.
class ProgramDirTest : public testing::Test {
 protected:
  // The folder is emptied first, so files left by an aborted run cannot turn a "missing file" case
  // into a found one. dir_ ends in a slash because the tests build paths by plain concatenation,
  // such as dir_ + "Data/missing.png".
  void SetUp() override {
    dir_ = std::string(VELVIX_TEST_TMP) + "/apputils_" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    vx::SetProgramDirForTesting(dir_);
  }
  // The empty string drops the override, so ProgramDir() again gives the folder of the running
  // program. This comes before the removal, so the program folder does not name a deleted folder.
  void TearDown() override {
    vx::SetProgramDirForTesting("");
    fs::remove_all(dir_);
  }
  // Creates the parent folders and a one-byte file. Only the file's existence and the spelling of
  // its name matter, since path lookup compares them with the names found on disk.
  void File(const std::string& rel) {
    fs::create_directories(fs::path(dir_ + rel).parent_path());
    std::ofstream(dir_ + rel) << "x";
  }
  std::string dir_;
};

// Only the text after the last dot of the file name decides: "archive.tar.TGA" passes while
// "a.jpg.txt" does not. "/d.jpg/file" guards against taking the dot of a folder name for the start
// of an extension, and "x.jpg " shows that a trailing blank is not trimmed away.
TEST(SupportedImageFile, AcceptsTheListedExtensionsInAnyCase) {
  struct {
    const char* path;
    bool ok;
  } cases[] = {
      {"PHOTO.JPG", true},         {"x.Jp2", true},       {"x.jpeg", true},   {"noextension", false},
      {"/home/u/a.WBMP", true},    {"C:\\Photos\\a.PSD", true}, {"a.jpg.txt", false}, {"x.", false},
      {"x.jpg ", false},           {"/d.jpg/file", false}, {"", false},         {"a.j2k", true},
      {"a.crw", true},             {"a.webp", false},     {"scan.PPM", true},  {"b.tiffx", false},     {"archive.tar.TGA", true},
  };
  for (const auto& c : cases) EXPECT_EQ(vx::IsSupportedImageFile(c.path), c.ok) << c.path;
  // Both published lists are joined, so an extension added to either one is tested here in lower
  // and upper case without a change to this test.
  std::vector<const char*> all(vx::kSupportedImageExtensions.begin(), vx::kSupportedImageExtensions.end());
  all.insert(all.end(), vx::kFurtherImageExtensions.begin(), vx::kFurtherImageExtensions.end());
  for (const char* e : all) {
    EXPECT_TRUE(vx::IsSupportedImageFile(std::string("a.") + e)) << e;
    std::string upper = e;
    // toupper is undefined for negative values other than EOF, and char may be signed, hence the
    // cast.
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(vx::IsSupportedImageFile("a." + upper)) << upper;
  }
}

// The real folder is read before the override and compared again after it, which proves that the
// empty string undoes an override. "/tmp/elsewhere" is given without its final slash and comes
// back with one, so callers may append a relative name directly. fs::equivalent compares the
// folders themselves, so a symbolic link in one spelling does no harm.
TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
  const std::string dir = vx::ProgramDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(fs::equivalent(dir, VELVIX_BIN_DIR)) << dir;
  vx::SetProgramDirForTesting("/tmp/elsewhere");
  EXPECT_EQ(vx::ProgramDir(), "/tmp/elsewhere/");
  vx::SetProgramDirForTesting("");
  EXPECT_EQ(vx::ProgramDir(), dir);
}

// Parts that exist take the spelling found on disk, so "INF.DAT" becomes "inf.dat". Parts that do
// not exist keep the spelling asked for, as "missing.png" does. Both kinds of slash separate
// folders, and a leading slash still means a path below the program folder. A path with ".." or a
// NUL byte gives the empty string.
TEST_F(ProgramDirTest, ProgramPathFindsShippedFilesWhateverTheirCase) {
  File("Data/Images/Start/inf.dat");
  EXPECT_EQ(vx::ProgramPath("Data\\Images\\Start\\INF.DAT"), dir_ + "Data/Images/Start/inf.dat");
  EXPECT_EQ(vx::ProgramPath("/data/images/"), dir_ + "Data/Images/");
  EXPECT_EQ(vx::ProgramPath("Data/missing.png"), dir_ + "Data/missing.png");
  EXPECT_EQ(vx::ProgramPath("Data\\Presets" "\\01 Favorites\\a.eff"), dir_ + "Data/Presets/01 Favorites/a.eff");
  EXPECT_EQ(vx::ProgramPath("Data\\Presets\\..\\..\\secret"), "") << "a data line must not leave the folder";
  // The explicit length of 8 keeps the NUL and the "b" in the string. Built from the literal
  // alone, the string would end at "Data/a" and the case would test nothing.
  EXPECT_EQ(vx::ProgramPath(std::string("Data/a\0b", 8)), "");
}

// What follows the marker is kept and placed under the marker's folder in the program folder;
// whatever stood before the marker is dropped. With the marker Data\Textures\Toning\,
// "D:\X\...\Toning\\sub\\t2.png" leaves "sub/t2.png", its doubled separators reduced to one. The
// marker also matches a path stored with forward slashes, but only in the same case. The empty
// string means that no file can be named, so callers have to check for it.
TEST_F(ProgramDirTest, RebuildTexturePathMovesStoredPathsIntoTheProgramFolder) {
  File("Data/Textures/Toning/Sepia.JPG");
  const std::string toning = "Data\\Textures\\Toning\\";
  struct {
    const char* stored;
    std::string marker;
    std::string expected;
  } cases[] = {
      {"C:\\Program Files\\Other\\Data\\Textures\\Toning\\t1.jpg", toning, dir_ + "Data/Textures/Toning/t1.jpg"},
      {"D:\\X\\Data\\Textures\\Toning\\\\sub\\\\t2.png", toning, dir_ + "Data/Textures/Toning/sub/t2.png"},
      {"/opt/velvix/Data/Textures/Toning/t3.jpg", toning, dir_ + "Data/Textures/Toning/t3.jpg"},
      {"Data\\Textures\\Toning\\t4.jpg", toning, dir_ + "Data/Textures/Toning/t4.jpg"},
      {"C:\\A\\Data\\Textures\\Toning\\sepia.jpg", toning, dir_ + "Data/Textures/Toning/Sepia.JPG"},  // on disk
      {"C:\\A\\Data\\Textures\\NewMask\\m.png", "Data\\Textures\\", dir_ + "Data/Textures/NewMask/m.png"},
      // No file:
      {"", toning, ""},
      {"C:\\Textures\\t1.jpg", toning, ""},                                   // no marker
      {"C:\\A\\data\\textures\\toning\\t1.jpg", toning, ""},                  // the marker is case-sensitive
      {"C:\\A\\Data\\Textures\\Toning\\..\\..\\..\\etc\\passwd", toning, ""},  // would leave the folder
      {"C:\\A\\Data\\Textures\\Toning\\sub\\..\\t1.jpg", toning, ""},
      {"C:\\A\\Data\\Textures\\Toning\\", toning, ""},                        // nothing after the marker
      {"C:\\A\\Data\\Textures\\Toning\\t1.jpg", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(vx::RebuildTexturePath(c.stored, c.marker), c.expected) << c.stored;
  EXPECT_EQ(vx::RebuildTexturePath(std::string("Data\\Textures\\Toning\\a\0b", 24), toning), "") << "NUL byte";
}

// Only the file name counts, after either kind of slash, and it must match the table exactly,
// extension included. An unknown name gives the word "none" and not an empty string; the next test
// makes sure that no installed family answers to that word.
TEST(Fonts, FamilyOfFileComesFromTheTableByExactName) {
  struct {
    const char* path;
    const char* family;
  } cases[] = {
      {"Font_1.ttf", "Open Sans"},
      {"/opt/velvix/Data/Fonts/Font_2.ttf", "Open Sans Semibold"},
      {"C:\\Program Files\\Data\\Fonts\\Roboto-Medium.ttf", "Roboto Medium"},
      {"RobotoCondensed-Light.ttf", "Roboto Condensed Light"},
      {"font_1.ttf", "none"},
      {"Font_1.TTF", "none"},
      {"Font_1.otf", "none"},
      {"", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(vx::FontFamilyOfFile(c.path), c.family) << c.path;
}

TEST(Fonts, InstalledFamiliesAreFoundWithoutRegardToCase) {
  EXPECT_TRUE(vx::IsFontInstalled("DejaVu Sans"));
  EXPECT_TRUE(vx::IsFontInstalled("dejavu SANS"));
  EXPECT_FALSE(vx::IsFontInstalled("DejaVuSans")) << "blanks matter";
  EXPECT_FALSE(vx::IsFontInstalled("none"));
  EXPECT_FALSE(vx::IsFontInstalled(""));
}

// Asks fontconfig itself which application fonts are registered, so that the test does not rely on
// the loader's own list. The set may be null when no font was added, hence the check in the loop
// condition. The returned file name belongs to the pattern: it is copied and must not be freed.
std::vector<std::string> ApplicationFontFiles() {
  std::vector<std::string> files;
  FcFontSet* set = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
      files.emplace_back(reinterpret_cast<const char*>(file));
  }
  return files;
}

TEST_F(ProgramDirTest, PrivateFontsLoadAndRelease) {
  const std::string source = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(source)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  // The skipped copy below proves something only while this family is installed: Font_1.ttf maps
  // to it in the table and is left out for that reason. Without the family the count would be 3.
  if (!vx::IsFontInstalled("Open Sans")) GTEST_SKIP() << "fonts-open-sans is not installed";
  // The folder's own case differs from the one the program asks for.
  const std::string fonts = dir_ + "Data/fonts/";
  fs::create_directories(fonts);
  fs::copy_file(source, fonts + "Font_1.ttf");  // "Open Sans" is installed: not loaded
  fs::copy_file(source, fonts + "Zeta.otf");    // not in the table: always loaded
  fs::copy_file(source, fonts + "Extra.TTF");
  std::ofstream(fonts + "notes.txt") << "x";

  int refreshes = 0;
  vx::SetFontListRefreshHook([&] { ++refreshes; });
  // Of the four files, Font_1.ttf is skipped because its family is installed and notes.txt is no
  // font, which leaves two.
  EXPECT_EQ(vx::LoadPrivateFonts(true), 2);
  const std::vector<std::string> expected = {fonts + "Extra.TTF", fonts + "Zeta.otf"};  // .ttf before .otf
  EXPECT_EQ(vx::LoadedPrivateFonts(), expected);
  std::vector<std::string> app = ApplicationFontFiles();
  // fontconfig promises no order for its set, so its list is sorted before the comparison. The
  // expected list is already in sorted order, as "Extra" comes before "Zeta".
  std::sort(app.begin(), app.end());
  EXPECT_EQ(app, expected);
  EXPECT_EQ(refreshes, 1);

  EXPECT_EQ(vx::LoadPrivateFonts(true), 2) << "loading again does not add the fonts twice";
  EXPECT_EQ(ApplicationFontFiles().size(), 2u);

  EXPECT_EQ(vx::LoadPrivateFonts(false), 2);
  EXPECT_TRUE(vx::LoadedPrivateFonts().empty());
  EXPECT_TRUE(ApplicationFontFiles().empty());
  // One refresh for each of the three calls: the first load, the repeated load and the release.
  EXPECT_EQ(refreshes, 3);
  // The hook holds a reference to the local counter, so it has to be removed before the test
  // returns; a later font load would otherwise write to a dead variable.
  vx::SetFontListRefreshHook(nullptr);
}

// SetUp makes an empty program folder, so there is no font folder at all. That is no error:
// loading and releasing both report 0.
TEST_F(ProgramDirTest, MissingFontFolderLoadsNothing) {
  EXPECT_EQ(vx::LoadPrivateFonts(true), 0);
  EXPECT_EQ(vx::LoadPrivateFonts(false), 0);
}

// --- mirroring -----------------------------------------------------------------------

vx::TBitmap32 Noise(int w, int h, unsigned seed) {
  vx::TBitmap32 b(w, h);
  std::mt19937 rng(seed);
  // Random values fill the alpha byte as well, so a pixel that is moved wrongly or loses its alpha
  // shows up. The generator's sequence is fixed by the standard, and a failure therefore repeats
  // with the same seed.
  for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] = rng();
  return b;
}

// The plain rule: every pixel inside the clip rectangle taken from its
// mirrored position in a copy.
vx::TBitmap32 MirrorReference(const vx::TBitmap32& src, bool h, bool v) {
  // Starting from a copy keeps the pixels outside the clip rectangle as they were, and reading
  // from src means that no source pixel has been overwritten yet. Right and Bottom are exclusive:
  // with Left 1 and Right 6, column 1 is taken from 1 + 6 - 1 - 1 = 5 and column 3 stays in place.
  vx::TBitmap32 out = src;
  const vx::TRect c = src.ClipRect();
  for (int y = c.Top; y < c.Bottom; ++y)
    for (int x = c.Left; x < c.Right; ++x)
      out.Pixel(x, y) = src.Pixel(h ? c.Left + c.Right - 1 - x : x, v ? c.Top + c.Bottom - 1 - y : y);
  return out;
}

using vx::test::SamePixels;

// The shapes cover a single pixel, odd and even sizes, a clip one column wide and clips that touch
// only some of the edges. The mode with neither direction set must change nothing.
TEST(FlipBitmap32, MirrorsInsideTheClipRectangle) {
  struct {
    int w, h;
    vx::TRect clip;  // empty: the whole bitmap
  } shapes[] = {{1, 1, {}}, {5, 4, {}}, {4, 5, {}}, {7, 3, {1, 1, 6, 3}}, {6, 6, {2, 0, 3, 5}}, {3, 8, {0, 3, 3, 8}}};
  const struct {
    bool h, v;
  } modes[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const auto& s : shapes) {
    for (const auto& m : modes) {
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " h=" << m.h << " v=" << m.v);
      vx::TBitmap32 b = Noise(s.w, s.h, unsigned(s.w * 31 + s.h));
      if (!s.clip.IsEmpty()) b.SetClipRect(s.clip);
      // The reference is computed before the flip, which works in place, and after SetClipRect,
      // because it reads the clip from the bitmap.
      const vx::TBitmap32 expected = MirrorReference(b, m.h, m.v);
      const vx::TBitmap32 start = b;
      vx::FlipBitmap32(b, m.h, m.v);
      EXPECT_TRUE(SamePixels(b, expected));
      vx::FlipBitmap32(b, m.h, m.v);
      EXPECT_TRUE(SamePixels(b, start)) << "mirroring twice gives the picture back";
    }
  }
}

// Fixed results that do not depend on MirrorReference, so a mistake shared by it and the filter
// would be noticed. The second flip starts from the first one's result: 3 2 1 / 6 5 4 becomes 6 5
// 4 / 3 2 1.
TEST(FlipBitmap32, KnownPixelsOfASmallImage) {
  vx::TBitmap32 b(3, 2);
  for (int i = 0; i < 6; ++i) b.Bits()[i] = vx::TColor32(i + 1);  // rows 1 2 3 / 4 5 6
  vx::FlipBitmap32(b, true, false);
  EXPECT_EQ(std::vector<vx::TColor32>(b.Bits(), b.Bits() + 6), (std::vector<vx::TColor32>{3, 2, 1, 6, 5, 4}));
  vx::FlipBitmap32(b, false, true);
  EXPECT_EQ(std::vector<vx::TColor32>(b.Bits(), b.Bits() + 6), (std::vector<vx::TColor32>{6, 5, 4, 3, 2, 1}));
}

TEST(FlipBitmap32, SplitOverThreadsEqualsThePlainLoop) {
  for (const bool h : {false, true}) {
    for (const bool v : {false, true}) {
      vx::TBitmap32 parallel = Noise(301, 257, 7);
      // The clip is 297 by 253 pixels, odd in both directions, so there is a middle column and a
      // middle row to get right. It is set before the copy is made, so that both bitmaps carry it.
      parallel.SetClipRect({3, 2, 300, 255});
      vx::TBitmap32 serial = parallel;
      const vx::TBitmap32 expected = MirrorReference(parallel, h, v);
      vx::FlipBitmap32(parallel, h, v);
      // The switch acts on the whole process, so it is turned back right after the one call that
      // needs it and later tests run in parallel again.
      vx::SetThreadPoolSerial(true);
      vx::FlipBitmap32(serial, h, v);
      vx::SetThreadPoolSerial(false);
      EXPECT_TRUE(SamePixels(parallel, expected)) << h << v;
      EXPECT_TRUE(SamePixels(serial, expected)) << h << v;
    }
  }
}

TEST(FlipBitmap32, EmptyBitmapsAreLeftAlone) {
  vx::TBitmap32 empty;
  vx::FlipBitmap32(empty, true, true);
  EXPECT_TRUE(empty.Empty());
  vx::TBitmap32 b = Noise(4, 4, 1);
  const vx::TBitmap32 start = b;
  // This clip is two rows high but has no width. Unchanged pixels show that an empty clip means
  // "nothing" and is not taken for the whole bitmap.
  b.SetClipRect({2, 2, 2, 4});  // empty clip
  vx::FlipBitmap32(b, true, true);
  EXPECT_TRUE(SamePixels(b, start));
}

// --- per-user data folder -------------------------------------------------------------

class UserDataDirTest : public testing::Test {
 protected:
  // The values are copied because the pointer from getenv may become stale once the variable is
  // changed. The optional keeps "not set" apart from "set to nothing"; the tests use both states,
  // and TearDown has to restore the right one.
  void SetUp() override {
    for (const char* v : {"XDG_DATA_HOME", "HOME"}) {
      const char* s = std::getenv(v);
      saved_.emplace_back(v, s ? std::optional<std::string>(s) : std::nullopt);
    }
    root_ = std::string(VELVIX_TEST_TMP) + "/userdata_" +
            testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  std::string root_;
};

// XDG_DATA_HOME wins when it holds an absolute path, with or without a final slash. When it is
// unset, empty or relative, the folder is .local/share below HOME. The folder must also exist
// after the call, as callers write into it without creating it.
TEST_F(UserDataDirTest, FollowsTheDesktopDataFolder) {
  struct {
    std::optional<std::string> xdg, home;
    std::string expected;
  } cases[] = {
      {root_ + "/xdg", root_ + "/home", root_ + "/xdg/Zor Software/Glimmora/"},
      {root_ + "/xdg/", std::nullopt, root_ + "/xdg/Zor Software/Glimmora/"},
      {std::nullopt, root_ + "/home", root_ + "/home/.local/share/Zor Software/Glimmora/"},
      {std::string(""), root_ + "/home", root_ + "/home/.local/share/Zor Software/Glimmora/"},
      {std::string("relative/dir"), root_ + "/home", root_ + "/home/.local/share/Zor Software/Glimmora/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    c.xdg ? ::setenv("XDG_DATA_HOME", c.xdg->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    c.home ? ::setenv("HOME", c.home->c_str(), 1) : ::unsetenv("HOME");
    EXPECT_EQ(vx::GetUserDataDir(), c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected)) << "created with its parents";
  }
}

// With XDG_DATA_HOME unset, a HOME made only of blanks counts as no folder, just like a missing
// HOME. The message is compared in full, which is why the first case uses try and catch where
// EXPECT_THROW would do for the type.
TEST_F(UserDataDirTest, FailsWhenNoFolderCanBeDetermined) {
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "  ", 1);
  try {
    vx::GetUserDataDir();
    FAIL() << "no exception";
  } catch (const vx::TUserDataDirError& e) {
    EXPECT_STREQ(e.what(), "Ошибка при получении пути к папке \"Application Data\"");
  }
  ::unsetenv("HOME");
  EXPECT_THROW(vx::GetUserDataDir(), vx::TUserDataDirError);
}

// A regular file stands where the data folder's parent should be, so creating folders below it
// fails whatever rights the user has. This failure gives an empty path, while a folder that cannot
// be determined throws; callers have to deal with both.
TEST_F(UserDataDirTest, AnUncreatableFolderGivesTheEmptyPath) {
  std::ofstream(root_ + "/file") << "x";
  ::setenv("XDG_DATA_HOME", (root_ + "/file").c_str(), 1);
  EXPECT_EQ(vx::GetUserDataDir(), "");
}

}  // namespace
