// Path routines, float geometry, fonts and folder helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "nox/NoxUtils.h"
#include "nox/support/NoxTestUtil.h"

using namespace nox;
namespace fs = std::filesystem;

// Checks the utility routines, mostly through tables of inputs with their expected results. The
// path tests work on strings alone, while the file tests act on a real scratch folder: they hand
// the library a backslash path and check the outcome through the native one. The geometry cases
// concentrate on edges, degenerate input and the limits of single precision.
TEST(NoxPaths, SplittingAndSlashes) {
  struct Case {
    const char* path;
    const char* folderNoDrive;
    const char* title;
  } cases[] = {
      {"C:\\Data\\Img\\a.png", "Data\\Img\\", "a"},
      {"Data\\Img\\a.png", "Data\\Img", "a"},
      {"Data/Img/a.png", "Data\\Img", "a"},
      {"C:\\a.b\\file", "a.b\\", "file"},
      {"x.tar.gz", "", "x.tar"},
      {"C:file.txt", "", "C:file"},  // only separators split the name
  };
  for (const Case& c : cases) {
    // A folder taken from a path with a drive keeps its closing backslash, one without a drive
    // loses it. The title ends at the last dot of the name, so "x.tar.gz" gives "x.tar", and a dot
    // in a folder name does not count.
    EXPECT_EQ(ExtractFolderNoDrive(c.path), c.folderNoDrive) << c.path;
    EXPECT_EQ(ExtractFileTitle(c.path), c.title) << c.path;
  }
  EXPECT_EQ(IncludeBackslash("C:/Data/"), "C:\\Data\\");
  EXPECT_EQ(IncludeBackslash("C:\\Data"), "C:\\Data\\");
  EXPECT_EQ(NormalizeSlashes("a/b\\c/"), "a\\b\\c\\");
  EXPECT_EQ(NativePath("\\tmp\\x\\a.png"), "/tmp/x/a.png");
  // Only a whole ".." component counts, with either slash; dots inside or at the end of a name do
  // not.
  EXPECT_TRUE(HasParentRef("a\\..\\b"));
  EXPECT_TRUE(HasParentRef("../b"));
  EXPECT_TRUE(HasParentRef("a/.."));
  EXPECT_FALSE(HasParentRef("a..b\\c.."));
}

TEST(NoxGeometry, FittingAndScaleFactors) {
  struct Case {
    TFloatPoint size, shape;
    int mode;
    TFloatPoint fit;
  } fits[] = {
      {{100, 100}, {200, 100}, 0, {100, 50}}, {{100, 100}, {200, 100}, 1, {200, 100}},
      {{100, 50}, {100, 100}, 0, {50, 50}},   {{100, 100}, {50, 200}, 0, {25, 100}},
      {{100, 100}, {50, 200}, 1, {100, 400}}, {{100, 100}, {0, 5}, 0, {100, 100}},
      {{100, 100}, {200, 100}, 7, {100, 100}},
  };
  for (const Case& c : fits) {
    // Mode 0 fits the shape inside the size, mode 1 covers it. For a 50 x 200 shape in 100 x 100
    // the factors are 2 and 0.5: mode 0 takes 0.5 and gives 25 x 100, mode 1 takes 2 and gives 100
    // x 400. A shape without width or another mode returns the size itself.
    TFloatPoint r = FitProportional(c.size, c.shape, uint8_t(c.mode));
    EXPECT_EQ(r, c.fit) << c.shape.X << "x" << c.shape.Y << " mode " << c.mode;
  }
  // The factors are 100 / 200 = 0.5 and 50 / 200 = 0.25. Mode 0 keeps both, mode 1 uses the
  // smaller for both axes and mode 2 the larger; a zero extent gives 1 and 1.
  EXPECT_EQ(ScaleFactors({100, 50}, {200, 200}, 0), (TFloatPoint{0.5, 0.25}));
  EXPECT_EQ(ScaleFactors({100, 50}, {200, 200}, 1), (TFloatPoint{0.25, 0.25}));
  EXPECT_EQ(ScaleFactors({100, 50}, {200, 200}, 2), (TFloatPoint{0.5, 0.5}));
  EXPECT_EQ(ScaleFactors({100, 50}, {0, 200}, 2), (TFloatPoint{1, 1}));
  EXPECT_EQ(UnscaleFloatRect({10, 20, 30, 40}, 2, 4), (TFloatRect{5, 5, 15, 10}));
}

TEST(NoxGeometry, AnglesAndRotation) {
  // The middle argument is the vertex. The angle has a direction, so swapping the outer points
  // turns 270 into 90.
  EXPECT_FLOAT_EQ(AngleOf({1, 0}, {0, 0}, {0, 1}), 270.0f);
  EXPECT_FLOAT_EQ(AngleOf({0, 1}, {0, 0}, {1, 0}), 90.0f);
  EXPECT_FLOAT_EQ(AngleOf({1, 0}, {0, 0}, {2, 0}), 0.0f);
  EXPECT_FLOAT_EQ(AngleOf({1, 0}, {0, 0}, {-1, 0}), 180.0f);
  EXPECT_FLOAT_EQ(AngleOf({0, 0}, {0, 0}, {1, 0}), 90.0f);  // degenerate ray: cos 0
  TFloatPoint r = RotatePoint({1, 0}, 90);
  // The cosine of 90 degrees is not exactly zero in floating point, so X is compared with a
  // tolerance.
  EXPECT_NEAR(r.X, 0, 1e-7);
  EXPECT_FLOAT_EQ(float(r.Y), 1.0f);
  // The sine and cosine are single-precision values.
  float c = float(std::cos(30 * M_PI / 180)), s = float(std::sin(30 * M_PI / 180));
  r = RotatePoint({2, 3}, 30);
  EXPECT_EQ(float(r.X), 2 * c - 3 * s);
  EXPECT_EQ(float(r.Y), 2 * s + 3 * c);
}

// Adding or subtracting 360 step by step would never end for 1e30, where neighbouring singles lie
// much further apart than 360. Infinities and NaN give 0.
TEST(NoxGeometry, NormalizeAngleOfAnyValueEnds) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in, out;
  } cases[] = {{-30, 330},       {720, 0},   {360, 0},  {0, 0},       {359.5f, 359.5f}, {-360, 0},
               {-1e-8f, 0},      {1e30f, std::fmod(1e30f, 360.0f)}, {-1e30f, 360.0f + std::fmod(-1e30f, 360.0f)},
               {inf, 0},         {-inf, 0},  {std::nanf(""), 0}};
  for (const Case& c : cases) {
    float r = NormalizeAngle(c.in);
    EXPECT_EQ(r, c.out) << c.in;
    EXPECT_GE(r, 0.0f);
    // The upper bound is exclusive. For -1e-8 the sum with 360 rounds to exactly 360 in single
    // precision, so that case must come out as 0.
    EXPECT_LT(r, 360.0f);
  }
}

TEST(NoxGeometry, PointSidesTrianglesAndQuads) {
  EXPECT_EQ(PointSide({0, 0}, {1, 0}, {0, 1}), 1);
  EXPECT_EQ(PointSide({0, 0}, {0, 1}, {1, 0}), -1);
  EXPECT_EQ(PointSide({0, 0}, {1, 1}, {2, 2}), 0);
  // 8193 * 8190 and 8191 * 8192 differ by 2 but round to the same single:
  // the point lies just beside the line, not on it.
  EXPECT_EQ(PointSide({0, 0}, {8193, 8191}, {8192, 8190}), -1);
  // The same point against the same edge: the triangle test must also tell products that differ by
  // only 2, 67100670 and 67100672, where singles are 4 apart.
  EXPECT_TRUE(PointInTriangle({0, 0}, {8193, 8191}, {8193, 0}, {8192, 8190}));
  TFloatPoint a{0, 0}, b{10, 0}, c{10, 10}, d{0, 10};
  EXPECT_TRUE(PointInTriangle(a, b, c, {6, 2}));
  EXPECT_TRUE(PointInTriangle(a, c, b, {6, 2}));  // either winding
  EXPECT_FALSE(PointInTriangle(a, b, c, {5, 0}));  // on an edge
  EXPECT_FALSE(PointInTriangle(a, b, c, {2, 6}));
  // The quad is tested as two triangles split along a-c: (2, 6) lies in one and (6, 2) in the
  // other. Edges are outside, so a point on the diagonal belongs to neither.
  EXPECT_TRUE(PointInQuad(a, b, c, d, {2, 6}));
  EXPECT_TRUE(PointInQuad(a, b, c, d, {6, 2}));
  EXPECT_FALSE(PointInQuad(a, b, c, d, {5, 5}));  // on the diagonal
  EXPECT_FALSE(PointInQuad(a, b, c, d, {11, 5}));
  EXPECT_EQ(ClampFloatPoint({-5, 50}, 0, 10), (TFloatPoint{0, 10}));
  EXPECT_EQ(ClampFloatRect({-1, 2, 30, 4}, 0, 10), (TFloatRect{0, 2, 10, 4}));
}

TEST(NoxFonts, ListIsSortedAndHoldsEachFamilyOnce) {
  BuildFontList(204);
  const auto& list = FontFamilyList();
  EXPECT_EQ(FontFamilyCharset(), 204);
  ASSERT_FALSE(list.empty());  // the build machine has DejaVu and Open Sans
  for (size_t i = 1; i < list.size(); ++i) {
    std::string a = list[i - 1], b = list[i];
    // tolower is undefined for negative values, which bytes of non-ASCII names would be with a
    // signed char.
    for (auto& ch : a) ch = char(std::tolower((unsigned char)ch));
    for (auto& ch : b) ch = char(std::tolower((unsigned char)ch));
    // Strictly less on lower-cased names proves both the order and that no family appears twice,
    // even in different case.
    EXPECT_LT(a, b);
  }
  bool dejavu = false;
  for (const auto& f : list)
    if (f == "DejaVu Sans") dejavu = true;
  EXPECT_TRUE(dejavu);
  // A further enumeration adds to the list; families already there stay once.
  const std::vector<std::string> before = list;
  // The comparison uses a copy taken beforehand, because the reference could follow a change of
  // the list.
  EnumerateFonts(204);
  EXPECT_EQ(FontFamilyList(), before);
}

TEST(NoxFiles, CreateFileWithFoldersAndCreateFolders) {
  auto dir = noxtest::ScratchDir();
  std::string f = noxtest::Lib(dir / "a" / "b" / "new.txt");
  EXPECT_TRUE(CreateFileWithFolders(f));
  EXPECT_TRUE(fs::is_regular_file(dir / "a" / "b" / "new.txt"));
  // Content is written so that a second call that truncated the file would show.
  noxtest::WriteAll(dir / "a" / "b" / "new.txt", "keep");
  EXPECT_FALSE(CreateFileWithFolders(f));  // exists: untouched
  EXPECT_EQ(noxtest::ReadAll(dir / "a" / "b" / "new.txt"), "keep");

  EXPECT_TRUE(CreateFolders(noxtest::Lib(dir / "x" / "y" / "z")));
  EXPECT_TRUE(fs::is_directory(dir / "x" / "y" / "z"));
  EXPECT_FALSE(CreateFolders(noxtest::Lib(dir / "x")));  // exists already
}

TEST(NoxFiles, DeleteFolderTreeKeepsOrRemovesTheFolderAndNeverFollowsLinks) {
  auto dir = noxtest::ScratchDir();
  noxtest::WriteAll(dir / "outside" / "precious.txt", "x");
  noxtest::WriteAll(dir / "t" / "a.txt", "a");
  noxtest::WriteAll(dir / "t" / "sub" / "b.txt", "b");
  fs::create_directory_symlink(dir / "outside", dir / "t" / "link");
  // Deleting an entry needs write permission on its folder, so b.txt can't simply be unlinked; the
  // routine still has to succeed.
  fs::permissions(dir / "t" / "sub", fs::perms::owner_read | fs::perms::owner_exec);
  // The last argument decides whether the folder itself goes. With false it stays behind empty,
  // and the link is removed without touching its target.
  EXPECT_TRUE(DeleteFolderTree(noxtest::Lib(dir / "t"), true, true, false));
  EXPECT_TRUE(fs::is_directory(dir / "t"));
  EXPECT_TRUE(fs::is_empty(dir / "t"));
  EXPECT_TRUE(fs::exists(dir / "outside" / "precious.txt"));
  EXPECT_TRUE(DeleteFolderTree(noxtest::Lib(dir / "t"), true, true, true));
  EXPECT_FALSE(fs::exists(dir / "t"));
  // A folder that does not exist counts as deleted, whereas the root and an empty path return
  // false.
  EXPECT_TRUE(DeleteFolderTree(noxtest::Lib(dir / "nothing"), true, true, true));
  EXPECT_FALSE(DeleteFolderTree("\\", true, true, false));
  EXPECT_FALSE(DeleteFolderTree("", true, true, false));
}
