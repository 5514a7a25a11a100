// Root folders: expanding and collapsing document paths, enumeration, file
// search, synchronisation and cleaning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <cstdio>

#include "nox/NoxCrc32.h"
#include "nox/NoxFindFile.h"
#include "nox/NoxManagerFolder.h"
#include "nox/NoxPacked.h"
#include "nox/NoxUtils.h"
#include "nox/support/NoxTestUtil.h"

using namespace nox;
namespace fs = std::filesystem;
using noxtest::Lib;

namespace {

// Two base roots A and B, one advance root V and one temp root T.
struct Roots {
  // Declared before the root strings because members are initialised in this order and each of
  // those strings is built from dir.
  fs::path dir = noxtest::ScratchDir();
  // A, B and T end in a separator and V does not, so the tests built on this fixture meet both
  // spellings of a root.
  std::string A = Lib(dir / "A") + "\\", B = Lib(dir / "B") + "\\", V = Lib(dir / "V"), T = Lib(dir / "T") + "\\";
  TNoxManagerFolder m;
  Roots() {
    m.FolderBase() = {A, B};
    m.FolderAdvance() = {V};
    m.FolderTemp() = {T};
    // The folders are made on disk as well as listed in the manager, because collapsing,
    // enumeration and cleaning are checked against real files.
    for (const char* f : {"A", "B", "V", "T"}) fs::create_directories(dir / f);
  }
};

}  // namespace

TEST(NoxFolders, DefaultRootIsTheProgramDataFolder) {
  TNoxManagerFolder m;
  ASSERT_EQ(m.FolderBase().size(), 1u);
  EXPECT_EQ(m.FolderBase()[0], ProgramFolder() + "Data\\");
  EXPECT_TRUE(m.FolderAdvance().empty());
  EXPECT_TRUE(m.FolderTemp().empty());
  EXPECT_EQ(NoxManagerFolder().FolderBase().size(), 1u);
}

// Expanding turns a full path into one relative to the first part that matches a root. The flag
// selects which root lists are tried, and a path under none of them comes back as it was.
TEST(NoxFolders, ExpandStripsTheRootAsAPrefixOnly) {
  TNoxManagerFolder m;
  m.FolderBase() = {"C:\\App\\Data\\"};
  // This root has no closing separator. It must still give "t.png" without a leading backslash,
  // and must not match "C:\TmpOther", which merely begins with the same letters.
  m.FolderTemp() = {"C:\\Tmp"};
  struct Case {
    const char* in;
    unsigned flag;
    const char* out;
  } cases[] = {
      {"C:\\App\\Data\\Img\\a.png", fmffAllRoots, "Img\\a.png"},
      {"C:/App/Data/Img/a.png", fmffBase, "Img\\a.png"},
      {"D:\\x.png", fmffAllRoots, "D:\\x.png"},
      {"c:\\app\\data\\x.png", fmffAllRoots, "c:\\app\\data\\x.png"},  // case-sensitive beginning
      {"C:\\App\\Data\\Sub\\C:\\App\\Data\\b.png", fmffBase, "Sub\\C:\\App\\Data\\b.png"},
      {"C:\\App\\Data\\a.png", fmffTemp, "C:\\App\\Data\\a.png"},  // list not selected
      {"C:\\Tmp\\t.png", fmffAllRoots, "t.png"},
      {"C:\\TmpOther\\t.png", fmffAllRoots, "C:\\TmpOther\\t.png"},  // a root ends at a separator
  };
  // The input path is streamed into the message so that a failing row of the table can be told
  // from the others.
  for (const Case& c : cases) EXPECT_EQ(m.PathExpand(c.in, c.flag), c.out) << c.in;
  EXPECT_TRUE(m.CheckPath("C:\\App\\Data\\x.png", fmffBase));
  EXPECT_FALSE(m.CheckPath("c:\\app\\data\\x.png", fmffBase));
  EXPECT_FALSE(m.CheckPath("C:\\App\\Data\\x.png", fmffAdvance));
  std::vector<std::string> list = {"C:\\App\\Data\\b.png", "C:\\Tmp\\a.png", "C:/App/Data/b.png", "D:\\c.png"};
  // The list is rewritten in place: expanded, sorted and freed of duplicates. The two spellings of
  // b.png both become "b.png", so four entries leave three, and "D:\c.png" sorts first because
  // capitals precede small letters.
  m.EnumExpand(list, fmffAllRoots);
  EXPECT_EQ(list, (std::vector<std::string>{"D:\\c.png", "a.png", "b.png"}));
}

TEST(NoxFolders, CollapseFindsTheFirstRootHoldingTheFile) {
  Roots r;
  noxtest::WriteAll(r.dir / "B" / "Img" / "a.png", "b");
  noxtest::WriteAll(r.dir / "T" / "Img" / "t.png", "t");
  // A is asked first but has no such file, so the search goes on to B.
  EXPECT_EQ(r.m.PathCollapse("Img\\a.png", fmffBase), r.B + "Img\\a.png");
  EXPECT_EQ(r.m.PathCollapse("Img/a.png", fmffAllRoots), r.B + "Img\\a.png");
  // With override the first candidate wins whether or not the file is there.
  EXPECT_EQ(r.m.PathCollapse("Img\\a.png", fmffBase | fmffOverride), r.A + "Img\\a.png");
  // Temp is visited first.
  noxtest::WriteAll(r.dir / "T" / "Img" / "a.png", "t");
  // B still holds its own a.png, so this result shows the order of the lists. The copy in T is
  // written only now, since it would have changed the earlier lookup over all roots.
  EXPECT_EQ(r.m.PathCollapse("Img\\a.png", fmffAllRoots), r.T + "Img\\a.png");
  EXPECT_EQ(r.m.PathCollapse("Img\\none.png", fmffAllRoots), "Img\\none.png");
  EXPECT_EQ(r.m.PathCollapse("Img/none.png", fmffAllRoots), "Img/none.png");  // unchanged, not normalised
  EXPECT_EQ(r.m.PathCollapse("", fmffAllRoots), "");
  // A reference that climbs out of the roots resolves to nothing.
  noxtest::WriteAll(r.dir / "secret.png", "s");
  // The file exists one level above every root, so the empty result comes from the climb and not
  // from a missing file, for which the name would be returned unchanged.
  EXPECT_EQ(r.m.PathCollapse("..\\secret.png", fmffAllRoots), "");
  // The first ".." only cancels "Img"; the second one leaves the root.
  EXPECT_EQ(r.m.PathCollapse("Img\\..\\..\\secret.png", fmffAllRoots), "");
}

TEST(NoxFolders, EnumPathCandidatesAndSubFolders) {
  Roots r;
  fs::create_directories(r.dir / "A" / "Img" / "z" / "deep");
  fs::create_directories(r.dir / "A" / "Img" / "b");
  fs::create_directories(r.dir / "B" / "Img");
  std::vector<std::string> list;
  // With the root folder flag the folder itself is listed once for each root that has it, in root
  // order and with a closing separator.
  r.m.EnumPath(list, "Img", fmffBase | fmffRootFolder);
  EXPECT_EQ(list, (std::vector<std::string>{r.A + "Img\\", r.B + "Img\\"}));
  // Without a flag that asks for folders nothing is listed, and the two entries of the previous
  // call are gone: each call replaces the list.
  r.m.EnumPath(list, "Img", fmffBase);
  EXPECT_TRUE(list.empty());
  // Override lists the candidate although V has no "None" folder, and the separator missing from V
  // is supplied.
  r.m.EnumPath(list, "None", fmffAdvance | fmffOverride);
  EXPECT_EQ(list, std::vector<std::string>{r.V + "\\None\\"});
  r.m.EnumPath(list, "Img", fmffBase | fmffSubFolder);
  EXPECT_EQ(list, (std::vector<std::string>{r.A + "Img\\b\\", r.A + "Img\\z\\"}));  // sorted, one level
  // Each folder comes before its own sub folders, so "z" precedes "z\deep", and A is finished
  // before B begins.
  r.m.EnumPath(list, "Img", fmffBase | fmffSubFolder | fmffRecursive | fmffRootFolder);
  EXPECT_EQ(list, (std::vector<std::string>{r.A + "Img\\", r.A + "Img\\b\\", r.A + "Img\\z\\", r.A + "Img\\z\\deep\\",
                                            r.B + "Img\\"}));
}

TEST(NoxFolders, FindFileSearchesAllSubFolders) {
  Roots r;
  noxtest::WriteAll(r.dir / "B" / "Clipart" / "Sub" / "logo.png", "1");
  noxtest::WriteAll(r.dir / "B" / "Clipart" / "logo.png.bak", "2");
  noxtest::WriteAll(r.dir / "B" / "Clipart" / "Logo.png", "3");
  // Neither neighbour may match: "logo.png.bak" only begins with the name, and "Logo.png" differs
  // in case.
  EXPECT_EQ(r.m.FindFile("logo.png", fmffAllRoots), r.B + "Clipart\\Sub\\logo.png");
  // Only the file title is used for the search; the folder part of the request is dropped.
  EXPECT_EQ(r.m.FindFile("C:\\any\\where\\logo.png", fmffBase), r.B + "Clipart\\Sub\\logo.png");
  EXPECT_EQ(r.m.FindFile("logo.png", fmffTemp), "");
}

TEST(NoxFindFile, MasksAttributesAndOrder) {
  auto dir = noxtest::ScratchDir();
  for (const char* f : {"b.png", "A.PNG", "c.txt", ".hidden.png", "sub/d.png", "sub/deeper/e.png"})
    noxtest::WriteAll(dir / f, "x");
  // The link points back at "sub". If the recursive search followed it, d.png and e.png would be
  // reported a second time below "zlink".
  fs::create_directory_symlink(dir / "sub", dir / "zlink");
  TNoxFindFile f;
  f.SetPath(Lib(dir));
  EXPECT_EQ(f.Path(), Lib(dir) + "\\");
  f.SetFileMask("*.png");
  f.SetFileAttr(ffaArchive);
  std::string d = Lib(dir) + "\\";
  // The mask ignores case, so A.PNG matches "*.png", while the sort does not and puts "A" before
  // "b". The hidden file needs its own attribute.
  EXPECT_EQ(f.SearchForFiles(), (std::vector<std::string>{d + "A.PNG", d + "b.png"}));
  f.SetInSubFolders(true);
  f.SetFileAttr(ffaArchive | ffaHidden);
  EXPECT_EQ(f.SearchForFiles(), (std::vector<std::string>{d + ".hidden.png", d + "A.PNG", d + "b.png",
                                                          d + "sub\\d.png", d + "sub\\deeper\\e.png"}));
  f.SetFileMask("*.*");
  f.SetFileAttr(ffaDirectory);
  f.SetInSubFolders(false);
  // Asking for directories adds them to the plain files, and "*.*" also takes names without a dot
  // such as "sub". The hidden file stays out.
  EXPECT_EQ(f.SearchForFiles(),
            (std::vector<std::string>{d + "A.PNG", d + "b.png", d + "c.txt", d + "sub", d + "zlink"}));
  EXPECT_TRUE(MatchFileMask("ab.TXT", "a?.t*"));
  EXPECT_FALSE(MatchFileMask("ab.txt", "*.png"));
}

TEST(NoxFolders, SynchronizationCopiesMissingFilesOnly) {
  Roots r;
  noxtest::WriteAll(r.dir / "B" / "Tex" / "t.jpg", "texture");
  noxtest::WriteAll(r.dir / "T" / "Tex" / "t.jpg", "kept");
  // V2 is not created by the fixture, so copying has to make the root as well as the "Tex" folder
  // in it.
  r.m.FolderAdvance() = {r.V, Lib(r.dir / "V2")};
  r.m.Synchronization("Tex\\t.jpg", fmffBase, fmffTemp | fmffAdvance);
  EXPECT_EQ(noxtest::ReadAll(r.dir / "T" / "Tex" / "t.jpg"), "kept");
  EXPECT_EQ(noxtest::ReadAll(r.dir / "V" / "Tex" / "t.jpg"), "texture");
  EXPECT_EQ(noxtest::ReadAll(r.dir / "V2" / "Tex" / "t.jpg"), "texture");
  // Names that would leave the roots, and missing sources, make nothing.
  noxtest::WriteAll(r.dir / "B" / "x.jpg", "x");
  // Joined to V, this name would land in the scratch folder itself, which is the place checked
  // below.
  r.m.Synchronization("..\\x.jpg", fmffBase, fmffAdvance);
  r.m.Synchronization("Tex\\none.jpg", fmffBase, fmffAdvance);
  EXPECT_FALSE(fs::exists(r.dir / "x.jpg"));
  EXPECT_FALSE(fs::exists(r.dir / "V" / "Tex" / "none.jpg"));
}

TEST(NoxFolders, CleanerEmptiesRootsAndRemovesThemOnlyWhenAsked) {
  Roots r;
  noxtest::WriteAll(r.dir / "T" / "a" / "b.txt", "x");
  noxtest::WriteAll(r.dir / "V" / "c.txt", "x");
  noxtest::WriteAll(r.dir / "A" / "keep.txt", "x");
  // The result holds the flags of the lists that were cleaned. Nested content goes too, but the
  // root folders stay.
  EXPECT_EQ(r.m.Cleaner(fmffTemp | fmffAdvance), fmffTemp | fmffAdvance);
  EXPECT_TRUE(fs::is_directory(r.dir / "T"));
  EXPECT_TRUE(fs::is_empty(r.dir / "T"));
  EXPECT_TRUE(fs::is_empty(r.dir / "V"));
  EXPECT_TRUE(fs::exists(r.dir / "A" / "keep.txt"));
  EXPECT_EQ(r.m.Cleaner(fmffTemp, true), fmffTemp);
  EXPECT_FALSE(fs::exists(r.dir / "T"));
  EXPECT_EQ(r.m.Cleaner(fmffTemp, true), fmffTemp);  // a missing root counts as cleaned

  TNoxManagerFolder empty;
  empty.FolderTemp().clear();
  // A list without roots has nothing left to clean, so its flag is reported as done.
  EXPECT_EQ(empty.Cleaner(fmffTemp), fmffTemp);
  TNoxManagerFolder dangerous;
  dangerous.FolderTemp() = {"\\", ""};
  dangerous.FolderBase().clear();
  // A bare separator and an empty string are refused as roots, so the temp flag is missing from
  // the result, while the empty base list still reports its own.
  EXPECT_EQ(dangerous.Cleaner(fmffTemp | fmffBase), fmffBase);
}

TEST(NoxFolders, FileReferencesOfDocumentsWithAndWithoutAContainer) {
  Roots r;
  std::string inBase = r.B + "Img\\a.png", inTemp = r.T + "Doc\\t.png", outside = "C:\\Photos\\Me.JPG";
  // "C:\Photos\" as UTF-16LE bytes.
  std::string folder16;
  // Adding a zero byte after each character gives UTF-16LE only because this path is plain ASCII.
  for (char c : std::string("C:\\Photos\\")) folder16 += std::string(1, c) + '\0';
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", unsigned(Crc32Of(folder16.data(), folder16.size())));
  // A packed name is the checksum of the folder, closing separator included, as eight hex digits,
  // followed by the file title with its case kept.
  EXPECT_EQ(PackedFileName(outside), std::string(hex) + "Me.JPG");

  // Without a container, a path below a root is shortened and a path outside is stored in full.
  // None of these files exists yet, so the result cannot depend on the disk.
  EXPECT_EQ(StoreFileReference(r.m, inBase, nullptr), "Img\\a.png");
  EXPECT_EQ(StoreFileReference(r.m, inTemp, nullptr), "Doc\\t.png");
  EXPECT_EQ(StoreFileReference(r.m, outside, nullptr), outside);

  TNoxPtr<TNoxPacked> pack(Create<TNoxPacked>());
  EXPECT_EQ(StoreFileReference(r.m, inBase, pack.get()), "Img\\a.png");
  // A file below a base root is stored by its relative name alone and adds no block.
  EXPECT_EQ(pack->Count(), 0);
  EXPECT_EQ(StoreFileReference(r.m, inTemp, pack.get()), "Doc\\t.png");
  EXPECT_EQ(StoreFileReference(r.m, outside, pack.get()), PackedFileName(outside));
  // Storing the same file again gives the same name and no second block, so the count below is
  // two: one for the temp file and one for the outside file.
  EXPECT_EQ(StoreFileReference(r.m, outside, pack.get()), PackedFileName(outside));
  ASSERT_EQ(pack->Count(), 2);
  EXPECT_TRUE(pack->FindBlockFile(inTemp, "Doc\\t.png"));
  EXPECT_TRUE(pack->FindBlockFile(outside, PackedFileName(outside)));

  noxtest::WriteAll(r.dir / "B" / "Img" / "a.png", "x");
  EXPECT_EQ(ResolveFileReference(r.m, "Img\\a.png"), inBase);
}
