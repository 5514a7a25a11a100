/*
 * Pins down the byte layout of project files, the value text formats and the treatment of
 * referenced files. A file is a run of embedded records, then one length-prefixed UTF-16 XML
 * record, then an eight-byte trailer holding the offset of that XML record. The helpers below
 * build these bytes by hand, so the layout tests compare the writer and the reader with an
 * independent encoding. Most file tests follow one path: name, open for writing, add elements,
 * flush, then read back through a second object. The last two tests cover the private folder that
 * extracted files go to, and its removal when a process ends by a signal or has left a stale one.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "effects/AppUtils.h"
#include "effects/Convert.h"
#include "effects/ProjectFile.h"
#include "platform/Paths.h"
#include "support/EngineFakes.h"

using vx::EInvalidFileHeader;
using vx::TElementDocXML;
using vx::TProjectFile;
using vx::TProjectFileState;

namespace {

const std::string kProlog = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

// Low byte first. The cast to unsigned comes before the shift, so negative values are well
// defined: -1 gives four FF bytes and 46 gives 2E 00 00 00.
std::string I32(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += char(uint8_t(uint32_t(v) >> (8 * i)));
  return s;
}
std::string I64(int64_t v) {
  std::string s;
  for (int i = 0; i < 8; ++i) s += char(uint8_t(uint64_t(v) >> (8 * i)));
  return s;
}
// ASCII text as UTF-16LE bytes.
std::string U16(const std::string& ascii) {
  std::string s;
  for (char c : ascii) {
    s += c;
    s += '\0';
  }
  return s;
}
// The prefix counts UTF-16 units, not bytes. ascii.size() equals that count only for ASCII text;
// "abc" gives the number 3 followed by 6 bytes.
std::string TextRecord(const std::string& ascii) { return I32(int32_t(ascii.size())) + U16(ascii); }
// The name length is in UTF-16 units but the content length is in bytes. "mask.png" with 11 bytes
// of content takes 4 + 16 + 8 + 11 = 39 bytes.
std::string EmbeddedRecord(const std::string& name, const std::string& bytes) {
  return I32(int32_t(name.size())) + U16(name) + I64(int64_t(bytes.size())) + bytes;
}

// Sets the program folder for one test.
struct ProgramDirScope {
  explicit ProgramDirScope(const std::string& d) { vx::SetProgramDirForTesting(d); }
  // Runs even when an ASSERT leaves the test early, so one test's folder does not carry over into
  // the next.
  ~ProgramDirScope() { vx::SetProgramDirForTesting(""); }
};

}  // namespace

TEST(ProjectFileLayout, WrittenBytesAndReadBack) {
  vxtest::TempDir dir;
  const std::string path = dir.File("p.eff");
  {
    TProjectFile f;
    f.SetFileName(path);
    f.OpenFile(false);
    EXPECT_EQ(f.FileState(), TProjectFileState::pfsOpen);
    TElementDocXML* root = f.AddElementXML("Settings", nullptr);
    f.WriteInteger(f.AddElementXML("Effects", root), "ElCount", -1);
    f.FlushXML();
    f.CloseFile();
    EXPECT_EQ(f.FileState(), TProjectFileState::pfsClosed);
  }
  const std::string xml = kProlog + "<Settings><Effects><ElCount>-1</ElCount></Effects></Settings>";
  // With nothing embedded, the XML record starts the file and the trailer is 0. The comparison
  // covers the whole file, so extra whitespace or a byte order mark would fail it.
  EXPECT_EQ(vxtest::ReadAll(path), TextRecord(xml) + I64(0));

  TProjectFile r;
  r.SetFileName(path);
  r.OpenFile(true);
  EXPECT_EQ(r.XML.AsString(), xml);
  // The lower-case name still finds ElCount, and the default 7 differs from the stored -1, so a
  // failed lookup cannot pass as a success.
  EXPECT_EQ(r.ReadInteger(r.GetElementXML("Effects", nullptr), "elcount", 7), -1);
}

TEST(ProjectFileLayout, NonAsciiTextIsUtf16) {
  vxtest::TempDir dir;
  const std::string path = dir.File("p.eff");
  {
    TProjectFile f;
    f.SetFileName(path);
    f.OpenFile(false);
    f.AddElementXML("Я", nullptr);  // U+042F, one code unit
    // There is no CloseFile here: the object goes out of scope before the bytes are read.
    f.FlushXML();
  }
  const std::string bytes = vxtest::ReadAll(path);
  // "<Я></Я>" after the prolog: 39 + 7 units.
  ASSERT_EQ(bytes.size(), 4u + 2 * 46 + 8);
  EXPECT_EQ(bytes.substr(0, 4), I32(46));
  // Units 0 to 38 are the prolog and unit 39 is "<", so the letter is unit 40, at byte 4 + 80 =
  // 84. Its low byte 2F comes first.
  EXPECT_EQ(bytes.substr(4 + 2 * 40, 2), std::string("\x2F\x04", 2));
  TProjectFile r;
  r.SetFileName(path);
  r.OpenFile(true);
  EXPECT_EQ(r.GetRoot()->Name, "Я");
}

TEST(ProjectFileLayout, MalformedFilesGiveInvalidHeader) {
  // A sound record of 39 + 7 = 46 units, 96 bytes in all. Followed by a trailer of 0 it would be a
  // valid file, so in the cases that use it only the offset is wrong.
  const std::string good = TextRecord(kProlog + "<a></a>");
  const int64_t goodLen = int64_t(good.size());
  // An offset inside the file is not enough, because the length found there must fit as well. At
  // offset 2 the four length bytes are 00 00 3C 00, or 3932160 units; at offset 96 the trailer's
  // own first bytes would be taken as a length of 96.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"shorter than the trailer", std::string(7, '\0')},
      {"trailer only", I64(0)},
      {"offset past the end", good + I64(goodLen + 100)},
      {"negative offset", good + I64(-4)},
      {"huge offset", good + I64(INT64_MAX)},
      {"record length negative", I32(-1) + U16(kProlog) + I64(0)},
      {"record length past the end", I32(0x7FFFFFFF) + U16(kProlog) + I64(0)},
      {"record length too short", I32(3) + U16("<?x") + I64(0)},
      {"not xml", TextRecord("<html><a></a>") + I64(0)},
      {"offset inside the record", good + I64(2)},
      {"offset at the trailer", good + I64(goodLen)},
  };
  vxtest::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.File("bad.eff");
    vxtest::WriteAll(path, c.bytes);
    TProjectFile f;
    f.SetFileName(path);
    try {
      f.OpenFile(true);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const EInvalidFileHeader& e) {
      EXPECT_STREQ(e.what(), "Invalid file header") << c.what;
    }
    // A refused file must not leave the object open.
    EXPECT_EQ(f.FileState(), TProjectFileState::pfsClosed) << c.what;
  }
  // A missing file is a file-system error, not a header error.
  TProjectFile f;
  f.SetFileName(dir.File("missing.eff"));
  // The inner catch singles out the header error. Without it, EXPECT_THROW would also accept that
  // error if its type derives from std::runtime_error.
  EXPECT_THROW(
      {
        try {
          f.OpenFile(true);
        } catch (const EInvalidFileHeader&) {
          FAIL() << "missing file reported as a bad header";
        }
      },
      std::runtime_error);
}

TEST(ProjectFileLayout, RenamingClosesTheStream) {
  vxtest::TempDir dir;
  TProjectFile f;
  f.SetFileName(dir.File("a.eff"));
  f.OpenFile(false);
  f.SetFileName(dir.File("a.eff"));  // same name: stays open
  EXPECT_EQ(f.FileState(), TProjectFileState::pfsOpen);
  f.SetFileName(dir.File("b.eff"));
  EXPECT_EQ(f.FileState(), TProjectFileState::pfsClosed);
  f.FlushXML();  // closed: writes nothing
  // Closing adds nothing by itself, not even the eight-byte trailer.
  EXPECT_EQ(vxtest::ReadAll(dir.File("a.eff")), "");
}

// No file is opened here: the element tree works in memory alone. ReadString and TagExists ignore
// the case of A to Z in names, while GetElementXML compares them exactly, so the same spelling can
// succeed in one and fail in the other.
TEST(ProjectFileElements, LookupsAndWriters) {
  TProjectFile f;
  EXPECT_EQ(f.ReadString(nullptr, "x", "def"), "def");  // empty document
  TElementDocXML* root = f.AddElementXML("Settings", nullptr);
  f.WriteString(root, "ElCount", "3");
  f.WriteString(root, "elcount", "4");  // a second child, never a replacement
  ASSERT_EQ(root->Count(), 2);
  EXPECT_EQ(f.ReadString(nullptr, "ELCOUNT", ""), "3");  // first match, any case
  EXPECT_TRUE(f.TagExists(nullptr, "eLcOuNt"));
  EXPECT_FALSE(f.TagExists(root, "Missing"));
  EXPECT_EQ(f.GetElementXML("ElCount", nullptr)->Text, "3");
  EXPECT_EQ(f.GetElementXML("elcount", nullptr)->Text, "4");  // exact name
  EXPECT_EQ(f.GetElementXML("ELCOUNT", nullptr), nullptr);
  EXPECT_EQ(f.GetElementXML("", nullptr), nullptr);
  // Only A..Z fold: Cyrillic names compare exactly.
  f.WriteString(root, "Ключ", "v");
  EXPECT_EQ(f.ReadString(root, "КЛЮЧ", "none"), "none");

  // A nil parent with AddElementXML replaces the document.
  f.AddElementXML("Other", nullptr);
  // The Settings tree is no longer the document, so the old root pointer is not used from here on.
  EXPECT_EQ(f.GetRoot()->Name, "Other");
  EXPECT_EQ(f.GetRoot()->Count(), 0);
}

TEST(ProjectFileElements, TypedValues) {
  TProjectFile f;
  TElementDocXML* r = f.AddElementXML("r", nullptr);
  // This is -(2^53 + 1), which a double cannot hold. Passing the value through a double would
  // change the last digit to 2.
  f.WriteInteger(r, "i", -9007199254740993LL);
  f.WriteDouble(r, "d", 0.1);
  f.WriteBoolean(r, "t", true);
  f.WriteBoolean(r, "f", false);
  EXPECT_EQ(f.ReadString(r, "i", ""), "-9007199254740993");
  EXPECT_EQ(f.ReadString(r, "d", ""), "0.1");
  EXPECT_EQ(f.ReadString(r, "t", ""), "-1");
  EXPECT_EQ(f.ReadString(r, "f", ""), "0");
  EXPECT_EQ(f.ReadInteger(r, "i", 0), -9007199254740993LL);

  // Any nonzero number is true, and the words True and False count in any case. Other text gives
  // the default, which is why "yes" appears with both defaults.
  struct BoolCase {
    const char* text;
    bool def;
    bool expected;
  } bools[] = {{"-1", false, true}, {"1", false, true},     {"2.5", false, true}, {"True", false, true},
               {"tRuE", false, true}, {"0", true, false},   {"False", true, false}, {"FALSE", true, false},
               {"yes", true, true},  {"yes", false, false}, {"", true, true}};
  for (const auto& c : bools) {
    // Writers append and readers take the first match, so without Clear every round would read the
    // first round's value.
    r->Clear();
    f.WriteString(r, "b", c.text);
    EXPECT_EQ(f.ReadBoolean(r, "b", c.def), c.expected) << c.text;
  }

  // Both the point and the comma separate decimals, and blanks around the number are ignored.
  // "inf", "nan" and hexadecimal must give the default 99, although the C function strtod accepts
  // them.
  struct RealCase {
    const char* text;
    double expected;
  } reals[] = {{"0.5", 0.5}, {"0,5", 0.5}, {" -2,25 ", -2.25}, {"1E-7", 1e-7}, {"3", 3}, {"1.2.3", 99},
               {"abc", 99}, {"", 99},      {"inf", 99},        {"nan", 99},    {"0x10", 99}};
  for (const auto& c : reals) {
    r->Clear();
    f.WriteString(r, "d", c.text);
    EXPECT_EQ(f.ReadDouble(r, "d", 99), c.expected) << c.text;
  }

  // Leading blanks are allowed but trailing ones are not, unlike for reals. Hexadecimal is
  // accepted with $ or 0x, and a value one above INT64_MAX gives the default instead of wrapping.
  struct IntCase {
    const char* text;
    int64_t expected;
  } ints[] = {{"42", 42}, {"-7", -7}, {"  5", 5}, {"+3", 3}, {"$1F", 31}, {"0x10", 16}, {"5 ", -1},
              {"1.5", -1}, {"", -1},  {"9223372036854775807", INT64_MAX}, {"9223372036854775808", -1},
              {"-9223372036854775808", INT64_MIN}};
  for (const auto& c : ints) {
    r->Clear();
    f.WriteString(r, "i", c.text);
    EXPECT_EQ(f.ReadInteger(r, "i", -1), c.expected) << c.text;
  }
  r->Clear();
  f.WriteString(r, "i", "4294967296");
  // The value is 2^32, so cutting it to 32 bits would give 0; getting 12 shows that the default
  // was used.
  EXPECT_EQ(f.ReadInt32(r, "i", 12), 12);  // does not fit 32 bits
}

TEST(ProjectFileElements, DatesRoundTrip) {
  vx::TDateTime t = 0;
  ASSERT_TRUE(vx::TryEncodeDateTime(2018, 3, 5, 7, 4, 9, t));
  // Day, month and year, then the time, with no leading zeros in any part.
  EXPECT_EQ(vx::DateTimeToStr(t), "5.3.2018 7:4:9");
  TProjectFile f;
  TElementDocXML* r = f.AddElementXML("r", nullptr);
  f.WriteDateTime(r, "d", t);
  EXPECT_EQ(f.ReadString(r, "d", ""), "5.3.2018 7:4:9");
  // The time is a fraction of a day, here 25449 / 86400, so the comparison allows for rounding in
  // the last bits.
  EXPECT_DOUBLE_EQ(f.ReadDateTime(r, "d", 0), t);

  // The time may be left out as a whole but not in part: "1.1.2000" is accepted and "1.1.2000 10"
  // is not. Days are checked against the calendar, so 29 February passes in 2016 and fails in
  // 2017.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{" 29.2.2016 23:59:59 ", true}, {"1.1.2000", true}, {"29.2.2017 0:0:0", false},
               {"31.4.2020", false},          {"12", false},      {"1.1.2000 25:0:0", false},
               {"a.b.c", false},              {"1.1.2000 10", false}};
  for (const auto& c : cases) {
    vx::TDateTime v;
    EXPECT_EQ(vx::TryStrToDateTime(c.text, v), c.ok) << c.text;
  }
  // Starts at -1 so that the expected 0.0 must come from the call. Day 0 is 30.12.1899, which
  // makes noon on the next day 1 + 0.5 = 1.5.
  vx::TDateTime epoch = -1;
  ASSERT_TRUE(vx::TryStrToDateTime("30.12.1899 0:0:0", epoch));
  EXPECT_EQ(epoch, 0.0);
  vx::TDateTime noon = 0;
  ASSERT_TRUE(vx::TryStrToDateTime("31.12.1899 12:0:0", noon));
  EXPECT_DOUBLE_EQ(noon, 1.5);
}

TEST(ProjectFileElements, RealFormatting) {
  // At most 15 significant digits are written, with trailing zeros dropped. The exponent form
  // starts at 1E15 for large values and below 0.0001 for small ones.
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0, "0"},          {0.5, "0.5"},      {-2.25, "-2.25"},   {1.0 / 3, "0.333333333333333"},
               {100, "100"},      {1e15, "1E15"},    {123456789012345.0, "123456789012345"},
               {0.0001, "0.0001"}, {0.00001, "1E-5"}, {1.5e-7, "1.5E-7"}, {2.0 / 3, "0.666666666666667"}};
  for (const auto& c : cases) {
    EXPECT_EQ(vx::FloatToStr(c.v), c.text);
    double back = 0;
    ASSERT_TRUE(vx::TryStrToFloat(c.text, back)) << c.text;
    // Fifteen digits do not restore every double: 0.333333333333333 is about 3.3e-16 below 1/3,
    // well within the relative tolerance. For 0 the tolerance is 0, so that value must come back
    // exactly.
    EXPECT_NEAR(back, c.v, std::fabs(c.v) * 1e-14) << c.text;
  }
}

TEST(ProjectFileFiles, ProgramFolderReferenceIsRelative) {
  vxtest::TempDir dir;
  ProgramDirScope scope(dir.Path());
  std::filesystem::create_directories(dir.File("Data/Textures"));
  vxtest::WriteAll(dir.File("Data/Textures/x.png"), "png-bytes");
  const std::string path = dir.File("out.eff");
  {
    TProjectFile f;
    f.SetFileName(path);
    f.OpenFile(false);
    TElementDocXML* root = f.AddElementXML("Settings", nullptr);
    f.WriteFile(root, "Texture", dir.File("Data/Textures/x.png"));
    TElementDocXML* t = f.GetElementXML("Texture", root);
    ASSERT_NE(t, nullptr);
    // A file under the program folder is stored as a path relative to it, with a leading backslash
    // and backslashes between parts, whatever separator the platform uses. BeginPos -1 marks such
    // a reference, as opposed to an embedded record.
    EXPECT_EQ(t->Text, "\\Data\\Textures\\x.png");
    EXPECT_EQ(f.ReadString(t, "BeginPos", ""), "-1");
    f.FlushXML();
  }
  const std::string bytes = vxtest::ReadAll(path);
  EXPECT_EQ(bytes.substr(bytes.size() - 8), I64(0));  // nothing embedded
  TProjectFile r;
  r.SetFileName(path);
  r.OpenFile(true);
  // The stored backslash path comes back as a full path in the platform's form.
  EXPECT_EQ(r.ReadFile(nullptr, "texture", "def"), dir.File("Data/Textures/x.png"));
  EXPECT_EQ(r.ReadFile(nullptr, "missing", "def"), "def");
  // Stored references are matched without regard to case and may not climb out.
  TElementDocXML* t = r.GetElementXML("Texture", nullptr);
  // The edit touches only the tree in memory. The result has the spelling found on disk, not the
  // stored one, so it also works where file names are case-sensitive.
  t->Text = "\\data\\TEXTURES\\X.PNG";
  EXPECT_EQ(r.ReadFile(nullptr, "Texture", "def"), dir.File("Data/Textures/x.png"));
  t->Text = "\\..\\..\\etc\\passwd";
  EXPECT_EQ(r.ReadFile(nullptr, "Texture", "def"), "def");
}

TEST(ProjectFileFiles, ForeignFileIsEmbeddedAndExtractedPrivately) {
  vxtest::TempDir dir;
  vxtest::TempDir elsewhere;
  ProgramDirScope scope(dir.Path());
  // The explicit length keeps the bytes after the embedded zero: 4 + 1 + 5 + 1 = 11. Without it
  // the string would end at "mask".
  const std::string content("mask\0bytes\xff", 11);
  vxtest::WriteAll(elsewhere.File("mask.png"), content);
  const std::string path = dir.File("out.eff");
  {
    TProjectFile f;
    f.SetFileName(path);
    f.OpenFile(false);
    TElementDocXML* root = f.AddElementXML("Settings", nullptr);
    f.WriteFile(root, "Mask", elsewhere.File("mask.png"));
    f.WriteFile(root, "Gone", elsewhere.File("gone.png"));  // missing: size 0
    f.FlushXML();
  }
  const std::string rec1 = EmbeddedRecord("mask.png", content);
  const std::string rec2 = EmbeddedRecord("gone.png", "");
  const std::string bytes = vxtest::ReadAll(path);
  EXPECT_EQ(bytes.substr(0, rec1.size() + rec2.size()), rec1 + rec2);
  // The XML record follows both embedded ones, 39 and 28 bytes long, so the trailer holds 67. The
  // missing source still takes up a record, with size 0.
  EXPECT_EQ(bytes.substr(bytes.size() - 8), I64(int64_t(rec1.size() + rec2.size())));

  TProjectFile r;
  r.SetFileName(path);
  r.OpenFile(true);
  // BeginPos is the offset in the file where the element's embedded record starts.
  EXPECT_EQ(r.ReadString(r.GetElementXML("Mask", nullptr), "BeginPos", ""), "0");
  const std::string a = r.ReadFile(nullptr, "Mask", "def");
  const std::string b = r.ReadFile(nullptr, "Mask", "def");
  ASSERT_NE(a, "def");
  EXPECT_EQ(a, b);  // the same file again: reused
  EXPECT_EQ(vx::ExtractFileName(a), "mask.png");
  // rfind with position 0 tests for a prefix: the extracted file must lie under the private
  // folder.
  EXPECT_EQ(a.rfind(TProjectFile::ExtractFolder(), 0), 0u);
  EXPECT_EQ(vxtest::ReadAll(a), content);
  // An extracted file that was changed meanwhile is not reused, nor overwritten.
  vxtest::WriteAll(a, "changed");
  const std::string c = r.ReadFile(nullptr, "Mask", "def");
  EXPECT_NE(c, a);
  EXPECT_EQ(vxtest::ReadAll(c), content);
  EXPECT_EQ(vxtest::ReadAll(a), "changed");
  EXPECT_FALSE(std::filesystem::exists("mask.png"));  // not in the current folder
  EXPECT_EQ(r.ReadFile(nullptr, "Gone", "def"), "def");
}

TEST(ProjectFileFiles, HostileEmbeddedRecordsAreRefused) {
  const std::string xmlFor = kProlog + "<Settings><F>x<BeginPos>0</BeginPos></F></Settings>";
  // The first six records carry names that are empty or would lead out of the extraction folder;
  // the other four carry lengths that are negative or larger than the file. A name of 2^30 units
  // would take 2147483648 bytes, one more than a signed 32-bit integer holds.
  struct Case {
    const char* what;
    std::string record;
  } cases[] = {
      {"parent folder", EmbeddedRecord("../evil.txt", "boom")},
      {"dot dot", EmbeddedRecord("..", "boom")},
      {"folder part", EmbeddedRecord("sub/evil.txt", "boom")},
      {"windows folder part", EmbeddedRecord("c:\\evil.txt", "boom")},
      {"absolute", EmbeddedRecord("/tmp/evil.txt", "boom")},
      {"no name", EmbeddedRecord("", "boom")},
      {"name length past the end", I32(1 << 30) + U16("evil")},
      {"negative name length", I32(-5) + U16("evil") + I64(4) + "boom"},
      {"size past the end", I32(4) + U16("evil") + I64(1 << 30) + "boom"},
      {"negative size", I32(4) + U16("evil") + I64(-4) + "boom"},
  };
  vxtest::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.File("hostile.eff");
    // The trailer points past the bad record to a sound XML record, so OpenFile succeeds and the
    // refusal has to come from ReadFile.
    vxtest::WriteAll(path, c.record + TextRecord(xmlFor) + I64(int64_t(c.record.size())));
    TProjectFile r;
    r.SetFileName(path);
    r.OpenFile(true);
    EXPECT_EQ(r.ReadFile(nullptr, "F", "def"), "def") << c.what;
  }
  // Getting the default back would not show whether a file had been written first, so the likely
  // targets are checked too.
  EXPECT_FALSE(std::filesystem::exists("evil.txt"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/evil.txt"));

  // BeginPos outside the file.
  const std::string path = dir.File("pos.eff");
  const std::string xml = kProlog + "<Settings><F>x<BeginPos>999999</BeginPos></F></Settings>";
  vxtest::WriteAll(path, TextRecord(xml) + I64(0));
  TProjectFile r;
  r.SetFileName(path);
  r.OpenFile(true);
  EXPECT_EQ(r.ReadFile(nullptr, "F", "def"), "def");
}

TEST(ProjectFileFiles, ContainerWithoutFileStoresNoReferences) {
  TProjectFile f;
  TElementDocXML* root = f.AddElementXML("Settings", nullptr);
  f.WriteFile(root, "Texture", "/usr/share/anything.png");
  // With no file behind the container, WriteFile adds no element at all, and ReadFile below
  // ignores even a reference put in by hand.
  EXPECT_EQ(root->Count(), 0);
  f.WriteString(root, "Texture", "\\Data\\x.png");
  EXPECT_EQ(f.ReadFile(root, "Texture", "def"), "def");
}

namespace {

// Looks at names only, so links and plain files are listed too. The order of directory_iterator is
// unspecified, hence the sort before lists are compared.
std::vector<std::string> ExtractFolders(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(root)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("velvix-", 0) == 0) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A process ended by SIGTERM, SIGINT or SIGHUP removes its private folder
// of extracted files (with a sub-folder, as extraction makes them) and still
// ends by that signal.
TEST(ProjectFileFiles, TerminatingSignalsRemoveTheExtractFolder) {
  // The child process runs this same test body and stays in this branch: it leaves only through
  // _Exit or the signal.
  if (vxtest::ChildCase()) {
    vx::InstallExtractFolderCleanup();
    const std::string dir = vx::TProjectFile::ExtractFolder();
    if (dir.empty()) std::_Exit(3);
    // Names are joined to dir directly, which relies on ExtractFolder returning a path that ends
    // with a separator.
    std::filesystem::create_directories(dir + "sub");
    vxtest::WriteAll(dir + "sub/texture.png", "bytes");
    vxtest::WriteAll(dir + "mask.jpg", "bytes");
    // Written last, so when the parent sees it the cleanup is installed and the folder has its
    // contents.
    vxtest::WriteAll(std::string(std::getenv("TMPDIR")) + "/ready", "");
    for (;;) pause();
  }
  vxtest::TempDir root;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    vxtest::ChildProcess child(std::to_string(sig), {"TMPDIR=" + root.Path()});
    const std::string ready = root.File("ready");
    // Waits up to 6000 times 10 ms, about a minute, for the child to be ready.
    for (int i = 0; i < 6000 && !std::filesystem::exists(ready); ++i) usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(ready));
    // Shows that the folder existed before the signal; otherwise the emptiness check below could
    // pass with nothing removed.
    ASSERT_EQ(ExtractFolders(root.Path()).size(), 1u);
    kill(child.Pid(), sig);
    const vxtest::ChildResult& r = child.Wait(60);
    // A cleanup that ended the process with an ordinary exit would fail here, since the parent
    // must see death by the signal itself.
    EXPECT_EQ(r.Signal, sig);
    EXPECT_TRUE(ExtractFolders(root.Path()).empty());
    // Otherwise the next round would find the old marker and signal its child too early.
    std::filesystem::remove(ready);
  }
}

// At start, folders left by processes that no longer exist go; a running
// process's folder, links, plain files and other names stay, and nothing
// behind a link is touched.
TEST(ProjectFileFiles, StaleExtractFoldersOfEndedProcessesAreRemoved) {
  vxtest::TempDir root;
  const std::string dead = "99999999";  // above any pid the system hands out
  const std::string alive = std::to_string(getpid());
  namespace fs = std::filesystem;
  // The only entry that meets every condition: a real folder, a numeric id of no running process,
  // and a six-character ending. Its nested content requires recursive removal.
  fs::create_directories(root.File("velvix-" + dead + "-a1B2c3/sub"));
  vxtest::WriteAll(root.File("velvix-" + dead + "-a1B2c3/sub/x.png"), "x");
  vxtest::WriteAll(root.File("velvix-" + dead + "-a1B2c3/y.png"), "y");
  fs::create_directories(root.File("velvix-" + alive + "-zzzzzz"));
  fs::create_directories(root.File("target"));
  vxtest::WriteAll(root.File("target/keep.png"), "k");
  fs::create_directory_symlink(root.File("target"), root.File("velvix-" + dead + "-link00"));
  vxtest::WriteAll(root.File("velvix-" + dead + "-file00"), "f");
  // The ending has seven characters instead of six, and the next name has letters where the
  // process id belongs, so neither counts as an extraction folder.
  fs::create_directories(root.File("velvix-" + dead + "-toolong"));
  fs::create_directories(root.File("velvix-AB-cdefgh"));
  EXPECT_EQ(vx::RemoveStaleExtractFolders(root.Path()), 1);
  // Listed in sort order: a running process's id sorts before 99999999, and the letter A after all
  // digits.
  EXPECT_EQ(ExtractFolders(root.Path()),
            (std::vector<std::string>{"velvix-" + alive + "-zzzzzz", "velvix-" + dead + "-file00",
                                      "velvix-" + dead + "-link00", "velvix-" + dead + "-toolong",
                                      "velvix-AB-cdefgh"}));
  EXPECT_EQ(vxtest::ReadAll(root.File("target/keep.png")), "k");
}
