// Ini files as object trees and the language-string store.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "nox/NoxIni.h"
#include "nox/support/NoxTestUtil.h"

using namespace nox;
namespace fs = std::filesystem;

namespace {

// Loads, edits and saves ini and language files in a scratch directory, then compares the object
// tree or the exact bytes on disk. Dump flattens a tree into one line, with sections and keys in
// collection order, so a single string comparison covers names, values and order. One tree may
// take several loads in a row, and each load replaces what the tree held before.
std::string Dump(const TNoxIni& ini) {
  std::string s;
  for (TNoxObject* so : ini.Sections()->Items()) {
    auto* sec = static_cast<TNoxIniSection*>(so);
    s += "[" + sec->Name() + "]";
    for (TNoxObject* ko : sec->Keys()->Items()) {
      auto* k = static_cast<TNoxIniKey*>(ko);
      s += k->Name() + "=" + k->Value() + ";";
    }
  }
  return s;
}

}  // namespace

TEST(NoxIni, LoadKeepsFileOrderAndSaveReloadsTheSameTree) {
  auto dir = noxtest::ScratchDir();
  // The input opens with a UTF-8 byte order mark, mixes CRLF with bare LF and has spaces around a
  // value; none of these reach the tree. The last section repeats Title, where the first value
  // stays, and adds Extra, which joins the first [Main].
  noxtest::WriteAll(dir / "a.ini",
                    "\xEF\xBB\xBF; comment\r\n[Main]\r\nTitle = Привет \r\nCount=2\r\n\r\n[main]\nx=1\ny=\n"
                    "[Main]\nTitle=second\nExtra=3\n");
  TNoxPtr<TNoxIni> ini(Create<TNoxIni>());
  ASSERT_TRUE(ini->Load(noxtest::Lib(dir / "a.ini")));
  // Names differing in case are different; a repeated section continues the first.
  EXPECT_EQ(Dump(*ini), "[Main]Title=Привет;Count=2;Extra=3;[main]x=1;y=;");
  EXPECT_EQ(ini->Find("MAIN"), nullptr);
  ASSERT_NE(ini->Find("Main"), nullptr);
  EXPECT_EQ(ini->Find("Main")->Find("count"), nullptr);
  ASSERT_TRUE(ini->Save(noxtest::Lib(dir / "b.ini")));
  TNoxPtr<TNoxIni> again(Create<TNoxIni>());
  ASSERT_TRUE(again->Load(noxtest::Lib(dir / "b.ini")));
  EXPECT_EQ(Dump(*again), Dump(*ini));
  // The comment and the byte order mark are gone, line ends are CRLF, and one blank line parts the
  // sections. A key with an empty value is still written, as "y=".
  EXPECT_EQ(noxtest::ReadAll(dir / "b.ini"), "[Main]\r\nTitle=Привет\r\nCount=2\r\nExtra=3\r\n\r\n[main]\r\nx=1\r\ny=\r\n");
}

TEST(NoxIni, MissingFileGivesAnEmptyTreeAndEmptySectionsAreNotWritten) {
  auto dir = noxtest::ScratchDir();
  TNoxPtr<TNoxIni> ini(Create<TNoxIni>());
  noxtest::WriteAll(dir / "a.ini", "[S]\nk=v\n");
  ASSERT_TRUE(ini->Load(noxtest::Lib(dir / "a.ini")));
  EXPECT_TRUE(ini->Load(noxtest::Lib(dir / "missing.ini")));  // an empty file, as it were
  EXPECT_EQ(ini->Sections()->Count(), 0);
  // Refills the tree, so that the zero count after the failing load proves that a failure drops
  // the old sections too.
  ASSERT_TRUE(ini->Load(noxtest::Lib(dir / "a.ini")));
  fs::create_directories(dir / "folder.ini");
  EXPECT_FALSE(ini->Load(noxtest::Lib(dir / "folder.ini")));  // there, but no file
  EXPECT_EQ(ini->Sections()->Count(), 0);
  // A section with a name but no keys counts as nothing to write, though the tree itself is not
  // empty.
  auto* s = Create<TNoxIniSection>(ini->Sections());
  s->SetName("Empty");
  ASSERT_TRUE(ini->Save(noxtest::Lib(dir / "a.ini")));
  EXPECT_FALSE(fs::exists(dir / "a.ini"));  // nothing to write: the old file is gone
}

TEST(NoxLang, ValuesBySectionAndKey) {
  auto dir = noxtest::ScratchDir();
  noxtest::WriteAll(dir / "ru.lng", "[Form]\nCaption=Окно\nBlank=   \nHint=\t x \t\n");
  TNoxPtr<TNoxLang> lang(Create<TNoxLang>());
  EXPECT_EQ(lang->StringList(), (std::vector<std::string>{"Caption", "Hint"}));
  EXPECT_EQ(lang->IntegerList(), std::vector<std::string>{"ItemIndex"});
  EXPECT_TRUE(lang->ExtendedList().empty());
  EXPECT_EQ(lang->Ini()->Owner(), lang.get());
  lang->SetFileName(noxtest::Lib(dir / "ru.lng"));
  ASSERT_TRUE(lang->Load());
  std::string v = "unchanged";
  EXPECT_TRUE(lang->GetValue("Form", "Caption", v));
  EXPECT_EQ(v, "Окно");
  EXPECT_TRUE(lang->GetValue("Form", "Hint", v));
  EXPECT_EQ(v, "x");
  // Reset so the failed lookups can be seen to leave the output alone. A value of spaces only
  // counts as missing, and the section name must match in case.
  v = "unchanged";
  EXPECT_FALSE(lang->GetValue("Form", "Blank", v));
  EXPECT_FALSE(lang->GetValue("Form", "None", v));
  EXPECT_FALSE(lang->GetValue("form", "Caption", v));
  EXPECT_EQ(v, "unchanged");
  // SetValue changes existing entries only: neither the unknown key nor the unknown section is
  // added, as the saved text below confirms.
  EXPECT_FALSE(lang->SetValue("Form", "New", "x"));
  EXPECT_FALSE(lang->SetValue("Other", "Caption", "x"));
  EXPECT_TRUE(lang->SetValue("Form", "Caption", "Главное"));
  ASSERT_TRUE(lang->Save(noxtest::Lib(dir / "out.lng")));
  EXPECT_EQ(noxtest::ReadAll(dir / "out.lng"), "[Form]\r\nCaption=Главное\r\nBlank=\r\nHint=x\r\n");
}

TEST(NoxIni, LargeFilesLoadInLinearTime) {
  // 100 000 keys in one section: a quadratic lookup would take minutes.
  auto dir = noxtest::ScratchDir();
  std::string text = "[S]\n";
  for (int i = 0; i < 100000; ++i) {
    text += 'k';
    text += std::to_string(i);
    text += "=v\n";
  }
  // Repeats a key from near the start: the count stays 100000, not 100001, and k7 keeps its first
  // value.
  text += "k7=again\n";
  noxtest::WriteAll(dir / "big.ini", text);
  TNoxPtr<TNoxIni> ini(Create<TNoxIni>());
  ASSERT_TRUE(ini->Load(noxtest::Lib(dir / "big.ini")));
  ASSERT_EQ(ini->Sections()->Count(), 1);
  EXPECT_EQ(ini->Find("S")->Keys()->Count(), 100000);
  EXPECT_EQ(ini->Find("S")->Find("k7")->Value(), "v");
}
