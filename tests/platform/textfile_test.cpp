/*
 * Checks how text files are decoded, split into lines, looked up by name and written back. Pure
 * conversions are tested on byte strings in memory, while the file tests use a fixture that gives
 * each of them an empty folder and raw byte access, so that expected bytes never pass through the
 * code under test. Lines are held as UTF-8 throughout; the encoding and the byte order mark travel
 * beside them in TTextLines, which is what lets a file be read, changed and written in its old
 * form.
 */
#include "platform/TextFile.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Utf.h"

namespace {

namespace fs = std::filesystem;
using vx::TTextEncoding;
using Lines = std::vector<std::string>;

class TextFileTest : public testing::Test {
 protected:
  // The folder carries the test's name, so tests of this fixture do not share files. It is removed
  // first because a run that was cut short never reached TearDown.
  void SetUp() override {
    dir_ = std::string(VELVIX_TEST_TMP) + "/textfile_" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the caller goes on. Binary mode keeps line breaks as given.
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A file that cannot be opened yields an empty string, not an error.
  static std::string Get(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Counts everything in the folder, so a temporary file left behind by a write shows up as an
  // extra entry.
  size_t EntryCount() const { return size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }
  std::string dir_;
};

// Our table against the C library's own converter, byte by byte.
TEST(Cp1251, AgreesWithTheSystemConverter) {
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  ASSERT_NE(cd, iconv_t(-1));
  for (int b = 0; b < 256; ++b) {
    if (b == 0x98) continue;  // unassigned in the code page
    char in = char(b);
    char out[8] = {};
    char* ip = &in;
    // iconv moves both pointers and lowers both counts as it converts, so all four are set up
    // afresh for each byte. The distance op has moved is the length of the output.
    char* op = out;
    size_t il = 1, ol = sizeof out;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), size_t(-1)) << b;
    EXPECT_EQ(vx::Cp1251ToUtf8(std::string(1, in)), std::string(out, size_t(op - out))) << "byte " << b;
  }
  iconv_close(cd);
}

// Byte 0x98 takes part in the round trip although the code page leaves it unassigned: it maps to
// U+0098 and back. Missing characters give one question mark each, not one per UTF-8 byte, so the
// four-byte emoji becomes a single '?'.
TEST(Cp1251, EveryByteRoundTripsAndMissingCharactersBecomeQuestionMarks) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += char(b);
  EXPECT_EQ(vx::Utf8ToCp1251(vx::Cp1251ToUtf8(all)), all);
  EXPECT_EQ(vx::Cp1251ToUnicode(0x98), char32_t(0x98));
  EXPECT_EQ(vx::Utf8ToCp1251("Ёж ä 日 \xF0\x9F\x98\x80"), "\xA8\xE6 ? ? ?");
}

// A break ends a line and does not open another, so "a\nb\n" is two lines and "\n\n" two empty
// ones. CR LF counts as one break, but LF CR as two, which puts an empty line between a and b.
// JoinLines ends every line, including the last, with CR LF.
TEST(TextLines, SplitsAtEveryKindOfLineBreak) {
  struct {
    const char* text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"x\r", {"x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(vx::SplitLines(c.text), c.lines) << testing::PrintToString(c.text);
  EXPECT_EQ(vx::JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(vx::JoinLines({}), "");
}

// Without a mark, Detect falls back to the code page, even for empty input. Strings with zero
// bytes are given an explicit length, as they would otherwise end at the first zero. When UTF-8 is
// asked for, each stray byte becomes its own U+FFFD: FF FE k gives two of them and then k.
TEST(TextLines, DetectsTheEncodingFromTheByteOrderMark) {
  const std::string privet = "Привет";
  struct {
    std::string bytes;
    TTextEncoding asked;
    TTextEncoding encoding;
    bool bom;
    Lines lines;
  } cases[] = {
      {"\xEF\xBB\xBFПривет\r\nмир", TTextEncoding::Detect, TTextEncoding::Utf8, true, {privet, "мир"}},
      {std::string("\xFF\xFE\x1F\x04\x40\x04\r\0\n\0a\0", 12), TTextEncoding::Detect, TTextEncoding::Utf16LE, true,
       {"Пр", "a"}},
      {std::string("\xFE\xFF\x04\x1F\0\n\0b", 8), TTextEncoding::Detect, TTextEncoding::Utf16BE, true, {"П", "b"}},
      {"\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xA8", TTextEncoding::Detect, TTextEncoding::Ansi, false, {privet, "Ё"}},
      {"", TTextEncoding::Detect, TTextEncoding::Ansi, false, {}},
      {"\xEF\xBB", TTextEncoding::Detect, TTextEncoding::Ansi, false, {"п»"}},  // half a mark is text
      // A named encoding skips its own mark and takes any other bytes as text.
      {"\xEF\xBB\xBFkey=v", TTextEncoding::Utf8, TTextEncoding::Utf8, true, {"key=v"}},
      {"key=v", TTextEncoding::Utf8, TTextEncoding::Utf8, false, {"key=v"}},
      {"\xFF\xFEk", TTextEncoding::Utf8, TTextEncoding::Utf8, false, {"\xEF\xBF\xBD\xEF\xBF\xBDk"}},
      {std::string("A\0=\0" "1\0", 6), TTextEncoding::Utf16LE, TTextEncoding::Utf16LE, false, {"A=1"}},
      {"\xD0", TTextEncoding::Utf8, TTextEncoding::Utf8, false, {"\xEF\xBF\xBD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const vx::TTextLines t = vx::DecodeTextLines(c.bytes, c.asked);
    EXPECT_EQ(t.Encoding, c.encoding);
    EXPECT_EQ(t.Bom, c.bom);
    EXPECT_EQ(t.Lines, c.lines);
    // Whatever the input bytes were, the decoded lines have to be valid UTF-8.
    for (const auto& l : t.Lines) EXPECT_TRUE(vx::IsValidUtf8(l));
  }
}

// The two UTF-16 forms differ in byte order only: Д is U+0414, written 14 04 in one and 04 14 in
// the other. The mark and the line breaks are swapped the same way.
TEST(TextLines, EncodesEachFormExactly) {
  const Lines lines = {"Да", "x"};
  EXPECT_EQ(vx::EncodeTextLines(lines, TTextEncoding::Utf16LE, true),
            std::string("\xFF\xFE\x14\x04\x30\x04\r\0\n\0x\0\r\0\n\0", 16));
  EXPECT_EQ(vx::EncodeTextLines(lines, TTextEncoding::Utf16BE, true),
            std::string("\xFE\xFF\x04\x14\x04\x30\0\r\0\n\0x\0\r\0\n", 16));
  EXPECT_EQ(vx::EncodeTextLines(lines, TTextEncoding::Utf8, true), "\xEF\xBB\xBFДа\r\nx\r\n");
  EXPECT_EQ(vx::EncodeTextLines(lines, TTextEncoding::Utf8, false), "Да\r\nx\r\n");
  EXPECT_EQ(vx::EncodeTextLines(lines, TTextEncoding::Ansi, true), "\xC4\xE0\r\nx\r\n") << "no mark in the code page";
}

// Identical bytes can be expected because the inputs already end each line with CR LF, which is
// the break the encoder writes.
TEST_F(TextFileTest, WritesBackInTheEncodingItWasRead) {
  const struct {
    std::string bytes;
    TTextEncoding encoding;
  } files[] = {
      {"\xCF\xF0\xE8\r\nkey=\xE7\xED\xE0\xF7\r\n", TTextEncoding::Ansi},
      {"\xEF\xBB\xBF" "Привет\r\nkey=значение\r\n", TTextEncoding::Utf8},
      {vx::EncodeTextLines({"Привет", "key=значение"}, TTextEncoding::Utf16LE, true), TTextEncoding::Utf16LE},
      {vx::EncodeTextLines({"Привет", "key=значение"}, TTextEncoding::Utf16BE, true), TTextEncoding::Utf16BE},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(int(f.encoding));
    const std::string path = Path("Keywords.dat");
    Put(path, f.bytes);
    vx::TTextLines t = vx::ReadTextFile(path);
    EXPECT_EQ(t.Encoding, f.encoding);
    vx::WriteTextFile(path, t);
    EXPECT_EQ(Get(path), f.bytes) << "unchanged lines give the same bytes";
    // Both letters exist in the code page, so the Ansi file can stay Ansi after this line is
    // added.
    t.Lines.push_back("ёж");
    vx::WriteTextFile(path, t);
    const vx::TTextLines again = vx::ReadTextFile(path);
    EXPECT_EQ(again.Encoding, f.encoding);
    EXPECT_EQ(again.Lines, t.Lines);
  }
}

TEST_F(TextFileTest, CodePageListsKeepCharactersTheCodePageLacks) {
  const std::string path = Path("Keywords.dat");
  Put(path, "\\a.eff=\xEB\xE5\xF2\xEE\r\n");  // лето
  vx::TTextLines t = vx::ReadTextFile(path);
  ASSERT_EQ(t.Encoding, TTextEncoding::Ansi);
  t.Lines.push_back("\\b.eff=日本 \xF0\x9F\x99\x82");
  vx::WriteTextFile(path, t);
  // One character outside the code page turns the whole file into UTF-8, including the line that
  // was stored as single bytes. The mark is essential: without it the next detecting read would
  // take the file for code page text.
  EXPECT_EQ(Get(path), "\xEF\xBB\xBF\\a.eff=лето\r\n\\b.eff=日本 \xF0\x9F\x99\x82\r\n");
  const vx::TTextLines again = vx::ReadTextFile(path);
  EXPECT_EQ(again.Lines, t.Lines);
  EXPECT_TRUE(vx::Cp1251CanEncode("Ёж №5 «»"));
  EXPECT_FALSE(vx::Cp1251CanEncode("ä"));
}

// These readers fix the encoding in advance, so a file without a mark is still read correctly,
// where detection would choose the code page. The writers add the mark and CR LF in any case.
TEST_F(TextFileTest, FixedFormsOfTheDataFiles) {
  const std::string names = Path("Names.dat");
  vx::WriteUtf8Lines(names, {"Preset_1=Мягкий свет"});
  EXPECT_EQ(Get(names), "\xEF\xBB\xBFPreset_1=Мягкий свет\r\n");
  EXPECT_EQ(vx::ReadUtf8Lines(names), Lines{"Preset_1=Мягкий свет"});
  Put(names, "a=b\nc=d");  // no mark, LF only
  EXPECT_EQ(vx::ReadUtf8Lines(names), (Lines{"a=b", "c=d"}));

  const std::string news = Path("news.dat");
  Put(news, std::string("A\0c\0t\0i\0v\0e\0=\0" "1\0", 16));  // no mark
  EXPECT_EQ(vx::ReadUtf16LELines(news), Lines{"Active=1"});
  vx::WriteUtf16LELines(news, {"4.15"});
  // The literal is split because a hex escape would swallow the digit 4 after FE, and \0 followed
  // by 1 or 5 would be read as one octal escape.
  EXPECT_EQ(Get(news), std::string("\xFF\xFE" "4\0.\0" "1\0" "5\0\r\0\n\0", 14));
}

TEST_F(TextFileTest, ReportsFilesThatCannotBeRead) {
  const vx::TResult<vx::TTextLines> missing = vx::TryReadTextFile(Path("missing.dat"));
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.Reason().find("Cannot open file \"" + Path("missing.dat") + "\""), std::string::npos)
      << missing.Reason();
  EXPECT_THROW(vx::ReadTextFile(Path("missing.dat")), vx::TTextFileError);

  EXPECT_FALSE(vx::TryReadTextFile(dir_)) << "a folder";

  // Opening a pipe for reading normally blocks until a writer appears, and here none ever does.
  const std::string fifo = Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(vx::TryReadTextFile(fifo)) << "a pipe must not hang the reader";

  Put(Path("big.dat"), std::string(100, 'x'));
  // The limit is inclusive: 100 bytes are refused at 99 and accepted at 100. A failed result still
  // holds a value, which is empty.
  const vx::TResult<std::string> tooLarge = vx::TryReadFileBytes(Path("big.dat"), 99);
  EXPECT_FALSE(tooLarge);
  EXPECT_NE(tooLarge.Reason().find("too large"), std::string::npos);
  EXPECT_TRUE(tooLarge->empty());
  const vx::TResult<std::string> whole = vx::TryReadFileBytes(Path("big.dat"), 100);
  EXPECT_TRUE(whole) << whole.Reason();
  EXPECT_EQ(whole->size(), 100u);
  // As a C string this path would end at "a" and name a different file, so it has to be refused.
  EXPECT_FALSE(vx::TryReadFileBytes(std::string("a\0b", 3)));
}

TEST_F(TextFileTest, WritingReplacesTheFileWholeAndLeavesNoTemporaries) {
  const std::string path = Path("Favorites.dat");
  Put(path, "old\r\n");
  ::chmod(path.c_str(), 0640);
  vx::WriteTextFile(path, {"\\01 Favorites\\a.eff"}, TTextEncoding::Ansi, false);
  EXPECT_EQ(Get(path), "\\01 Favorites\\a.eff\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";
  // Only Favorites.dat itself may be left, with no helper file beside it.
  EXPECT_EQ(EntryCount(), 1u);

  // Missing parent folders are reported as NoFolder, not created.
  const vx::TStatus written = vx::TryWriteTextFile(Path("no/such/folder/x.dat"), vx::TTextLines{});
  EXPECT_FALSE(written);
  EXPECT_NE(written.Reason().find("Cannot create file"), std::string::npos) << written.Reason();
  EXPECT_EQ(written.Write().Kind, vx::TWriteError::NoFolder);
  EXPECT_THROW(vx::WriteFileBytes(dir_, "x"), vx::TTextFileError) << "a folder is not replaced";
  EXPECT_EQ(EntryCount(), 1u);
}

// Renaming a new file over link.dat would replace the link itself, so the write has to reach the
// file it points to.
TEST_F(TextFileTest, WritingThroughALinkKeepsTheLink) {
  const std::string target = Path("real.dat"), link = Path("link.dat");
  Put(target, "a\r\n");
  fs::create_symlink(target, link);
  vx::WriteFileBytes(link, "b\r\n");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Get(target), "b\r\n");
}

TEST(NameValue, LooksUpNamesLikeTheDesktopList) {
  const Lines list = {"no separator", "Title=Новости", "title=second", "=empty name", "Key=a=b",
                      "Ёлка=1",       "ёлка=2",        "Active=1"};
  struct {
    const char* name;
    vx::TNameCase nameCase;
    int index;
    const char* value;
  } cases[] = {
      {"Title", vx::TNameCase::Sensitive, 1, "Новости"},
      {"title", vx::TNameCase::Sensitive, 2, "second"},
      {"TITLE", vx::TNameCase::Insensitive, 1, "Новости"},  // the first line wins
      {"TITLE", vx::TNameCase::Sensitive, -1, ""},
      {"key", vx::TNameCase::Insensitive, 4, "a=b"},        // split at the first '='
      {"", vx::TNameCase::Sensitive, 3, "empty name"},
      {"no separator", vx::TNameCase::Insensitive, -1, ""},  // a line without '=' has no name
      {"ЁЛКА", vx::TNameCase::Insensitive, 5, "1"},
      {"ёлка", vx::TNameCase::Sensitive, 6, "2"},
      {"Missing", vx::TNameCase::Insensitive, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vx::IndexOfName(list, c.name, c.nameCase), c.index);
    EXPECT_EQ(vx::ValueOfName(list, c.name, c.nameCase), c.value);
  }
  const vx::TNameValue nv = vx::SplitNameValue("a;b;c", ';');
  EXPECT_EQ(nv.Name, "a");
  EXPECT_EQ(nv.Value, "b;c");
  EXPECT_TRUE(nv.HasSeparator);
}

TEST(NameValue, SetterReplacesAppendsAndDeletes) {
  Lines list = {"a=1", "B=2", "c=3"};
  // The default ignores case, so "b" finds "B=2"; the line keeps its place but takes the new
  // spelling of the name.
  vx::SetValueOfName(list, "b", "20");
  EXPECT_EQ(list, (Lines{"a=1", "b=20", "c=3"})) << "replaced in place";
  vx::SetValueOfName(list, "d", "4", vx::TNameCase::Sensitive);
  EXPECT_EQ(list, (Lines{"a=1", "b=20", "c=3", "d=4"}));
  vx::SetValueOfName(list, "A", "");
  EXPECT_EQ(list, (Lines{"b=20", "c=3", "d=4"})) << "an empty value deletes";
  // An empty value for a name that is not in the list changes nothing and does not append "zzz=".
  vx::SetValueOfName(list, "zzz", "");
  EXPECT_EQ(list.size(), 3u);
}

}  // namespace
