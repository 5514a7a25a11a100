// Typed attributes, real-number text, and object persistence as XML.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "nox/NoxObjectEx.h"
#include "nox/NoxPacked.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "nox/support/NoxTestUtil.h"

using namespace nox;

namespace {

// Pins the decimal separator for one test and restores ".".
struct Separator {
  // The separator is a global setting. The destructor puts back '.' and not the earlier value, and
  // it also runs when a failed ASSERT leaves the test early.
  explicit Separator(char c) { SetNoxDecimalSeparator(c); }
  ~Separator() { SetNoxDecimalSeparator('.'); }
};

// Joins the attributes in document order as "name=value;", so one string comparison checks names,
// values, order and the absence of anything else.
std::string Attrs(const TNoxXmlNote& n) {
  std::string s;
  for (pugi::xml_attribute a = n.Node().first_attribute(); a; a = a.next_attribute())
    s += std::string(a.name()) + "=" + a.value() + ";";
  return s;
}

// A persistent object with three attributes of its own. Each default appears in both the load and
// the save method and must be the same in both: a value equal to the save default is not written,
// so loading has to supply it again.
class TItem : public TNoxObject5 {
  NOX_CLASS(TItem, TNoxObject5)
 public:
  std::string Title;
  TFloatRect Location{0, 0, 100, 100};
  TColor32 Color = 0;

  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override {
    // The base class reads its own attributes, such as Visible, from the same element.
    inherited::LoadNoteProp(Note, Pack);
    Title = Note.GetProperty("Title", "");
    // Every field is assigned on each load, so a missing attribute resets the field to its default
    // instead of keeping the old value.
    Location = Note.GetProperty("Location", TFloatRect{0, 0, 100, 100});
    Color = Note.GetColor("Color", 0);
  }
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override {
    // Calling the base first puts its attributes ahead of Title; the round-trip test compares that
    // order.
    inherited::SaveNoteProp(Note, Pack);
    Note.SetProperty("Title", Title, std::string());
    Note.SetProperty("Location", Location, TFloatRect{0, 0, 100, 100});
    Note.SetColor("Color", Color, 0);
  }
};

// Adds no behaviour to the list; its own class name is what the element is called in the document.
class TItemList : public TNoxObjectList2 {
  NOX_CLASS(TItemList, TNoxObjectList2)
};

}  // namespace

// The text has at most 15 significant digits. A number of 15 whole digits stays plain, while one
// of 16 is rounded and gets an exponent. 0.7f shows its single-precision error because it is
// widened to double first.
TEST(NoxFloatText, GeneralFormatWith15Digits) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0.5, "0.5"},
      {double(0.7f), "0.699999988079071"},
      {100, "100"},
      {-2.25, "-2.25"},
      {0, "0"},
      {1e20, "1E20"},
      {1.5e-7, "1.5E-7"},
      {0.0001, "0.0001"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {double(1.1f), "1.10000002384186"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToText(c.v), c.text) << c.v;
  // From here on the comma replaces the point in both the plain and the exponent form.
  Separator comma(',');
  EXPECT_EQ(FloatToText(0.5), "0,5");
  EXPECT_EQ(FloatToText(1.5e-7), "1,5E-7");
}

// The second argument is the fallback, returned when the text as a whole is not a usable number.
// -1 is none of the values that parse here, so a fallback cannot pass for a result.
TEST(NoxFloatText, ParsingTakesEitherSeparatorInEitherSetting) {
  for (char sep : {'.', ','}) {
    Separator pin(sep);
    EXPECT_EQ(ParseFloat("2,5", -1), 2.5f);
    EXPECT_EQ(ParseFloat("2.5", -1), 2.5f);
    // Blanks around the number are ignored.
    EXPECT_EQ(ParseFloat(" -1.5E3 ", -1), -1500.0f);
    EXPECT_EQ(ParseFloat("abc", -1), -1.0f);
    EXPECT_EQ(ParseFloat("1,000.5", -1), -1.0f);  // no thousands separators
    EXPECT_EQ(ParseFloat("inf", -1), -1.0f);
    EXPECT_EQ(ParseFloat("nan", -1), -1.0f);
    EXPECT_EQ(ParseFloat("1e40", -1), -1.0f);  // beyond single precision
    EXPECT_EQ(ParseFloat("", -1), -1.0f);
    // Too small for single precision gives zero and not the fallback, unlike a value that is too
    // large.
    EXPECT_EQ(ParseFloat("1e-60", -1), 0.0f);
  }
}

// Each call passes the value and then the default. Points and rectangles are compared by
// component: Location differs from its default only in Y1 and Y2, so X1 and X2 are left out.
TEST(NoxXmlNote, WritesOnlyWhatDiffersFromTheDefault) {
  TNoxXml x;
  TNoxXmlNote n = x.Root().CreateNote("E");
  n.SetProperty("B1", true, true);
  n.SetProperty("B2", false, true);
  // True is written as -1 and false as 0.
  n.SetProperty("B3", true, false);
  n.SetProperty("I1", -42, 0);
  n.SetProperty("I2", 7, 7);
  n.SetColor("C1", 0x80FF0000u, 0);
  n.SetColor("C2", 0xFF00FF00u, 0);
  n.SetProperty("F1", 0.5f, 0.0f);
  n.SetProperty("F2", 1.0f, 1.0f);
  // The comparison of strings is case-sensitive, so "Abc" is written although the default is
  // "abc".
  n.SetProperty("S1", std::string("Abc"), std::string("abc"));
  n.SetProperty("S2", std::string("x"), std::string("x"));
  n.SetProperty("P", TFloatPoint{0, 7}, TFloatPoint{0, 0});
  n.SetProperty("Location", TFloatRect{0, 20, 100, 70}, TFloatRect{0, 0, 100, 100});
  n.SetProperty("R", TRect{1, 2, 3, 4}, TRect{});
  n.SetProperty("Q", TPoint{-1, 0}, TPoint{});
  EXPECT_EQ(Attrs(n),
            "B2=0;B3=-1;I1=-42;C1=$80FF0000;C2=$FF00FF00;F1=0.5;S1=Abc;P.Y=7;Location.Y1=20;Location.Y2=70;"
            "R.X1=1;R.Y1=2;R.X2=3;R.Y2=4;Q.X=-1;");
}

TEST(NoxXmlNote, ReadsEveryAcceptedForm) {
  TNoxXml x;
  ASSERT_TRUE(x.LoadFromString(
      "<E b1='True' b2='-1' b3='1' b4='0' b5='FALSE' b6='maybe' i1='$1F' i2='0x10' i3='-12' i4='1.5' "
      "i5='3000000000' i6='$FFFFFFFF' c1='$80ff0000' c2='4294967295' c3='red' c4='$1FF000000' "
      "f1='1.5' f2='1,5' f3='x' p.Y='3' r.X2='9'/>"));
  TNoxXmlNote n = x.Root();
  EXPECT_TRUE(n.GetProperty("b1", false));
  EXPECT_TRUE(n.GetProperty("b2", false));
  EXPECT_TRUE(n.GetProperty("b3", false));
  EXPECT_FALSE(n.GetProperty("b4", true));
  EXPECT_FALSE(n.GetProperty("b5", true));
  // An unknown word gives the default, which is why the defaults here are the opposite of the
  // expected value except for this one and the missing attribute.
  EXPECT_TRUE(n.GetProperty("b6", true));
  EXPECT_FALSE(n.GetProperty("missing", false));
  EXPECT_EQ(n.GetProperty("i1", 0), 31);
  EXPECT_EQ(n.GetProperty("i2", 0), 16);
  EXPECT_EQ(n.GetProperty("i3", 0), -12);
  // A fraction is not cut to 1; the text is refused and the default returned.
  EXPECT_EQ(n.GetProperty("i4", 5), 5);
  // 3000000000 is above 2147483647, the largest 32-bit signed value, so the default is returned.
  EXPECT_EQ(n.GetProperty("i5", 5), 5);
  // Hexadecimal text is taken as a 32-bit pattern, so $FFFFFFFF is -1 and not out of range.
  EXPECT_EQ(n.GetProperty("i6", 5), -1);
  EXPECT_EQ(n.GetColor("c1", 1), 0x80FF0000u);
  EXPECT_EQ(n.GetColor("c2", 1), 0xFFFFFFFFu);
  EXPECT_EQ(n.GetColor("c3", 1), 1u);
  EXPECT_EQ(n.GetColor("c4", 1), 0xFF000000u);  // low 32 bits of the 64-bit value
  for (char sep : {'.', ','}) {
    Separator pin(sep);
    EXPECT_EQ(n.GetProperty("f1", 0.0f), 1.5f);
    EXPECT_EQ(n.GetProperty("f2", 0.0f), 1.5f);
    EXPECT_EQ(n.GetProperty("f3", 2.0f), 2.0f);
  }
  // Only p.Y is present, so X comes from the default point. The rectangle below likewise takes
  // just X2 from the document.
  EXPECT_EQ(n.GetProperty("p", TFloatPoint{1, 1}), (TFloatPoint{1, 3}));
  EXPECT_EQ(n.GetProperty("r", TRect{1, 1, 1, 1}), (TRect{1, 1, 9, 1}));
}

TEST(NoxXmlNote, SingleRoundTripsAcrossSeparators) {
  std::string text;
  {
    // The comma holds only inside this block. The text is read back under '.', as when a document
    // moves between machines with different settings.
    Separator comma(',');
    TNoxXml x;
    x.Root().SetProperty("F", 0.5f, 0.0f);
    // 0.7f has no exact decimal form, so the equality at the end holds only if enough digits are
    // written to give the same single.
    x.Root().SetProperty("G", 0.7f, 0.0f);
    text = x.SaveToString();
    EXPECT_NE(text.find("F=\"0,5\""), std::string::npos);
  }
  TNoxXml y;
  ASSERT_TRUE(y.LoadFromString(text));
  EXPECT_EQ(y.Root().GetProperty("F", 0.0f), 0.5f);
  EXPECT_EQ(y.Root().GetProperty("G", 0.0f), 0.7f);
}

TEST(NoxXml, SavedTextNamesUtf8AndEntitiesStayText) {
  TNoxXml x;
  x.Root().SetName("Doc");
  x.Root().SetProperty("T", std::string("Привет & <ok>"), std::string());
  std::string text = x.SaveToString();
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
  TNoxXml y;
  ASSERT_TRUE(y.LoadFromString(text));
  EXPECT_EQ(y.Root().GetProperty("T", ""), "Привет & <ok>");
  // A declared entity is not expanded.
  ASSERT_TRUE(y.LoadFromString("<!DOCTYPE d [<!ENTITY big 'BOOM'>]><d a='&big;'/>"));
  EXPECT_EQ(y.Root().Attribute("a").find("BOOM"), std::string::npos);
  // Broken and empty text are both reported by the return value.
  EXPECT_FALSE(y.LoadFromString("<unclosed"));
  EXPECT_FALSE(y.LoadFromString(""));
}

TEST(NoxXml, StreamsReadFromTheirPositionAndDetectTheEncoding) {
  TNoxXml x;
  x.Root().SetName("Doc");
  x.Root().SetProperty("T", std::string("Я"), std::string());
  std::stringstream out;
  out << "head";  // the document goes where the stream stands
  ASSERT_TRUE(x.SaveToStream(out));
  EXPECT_EQ(out.str(), "head" + x.SaveToString());

  std::istringstream in(out.str());
  // Skips the four bytes of "head", so the document starts at the read position and not at the
  // start of the stream.
  in.seekg(4);
  TNoxXml y;
  ASSERT_TRUE(y.LoadFromStream(in));
  EXPECT_EQ(y.Root().Name(), "Doc");
  EXPECT_EQ(y.Root().GetProperty("T", ""), "Я");

  // UTF-16LE with a byte-order mark: <d t="Я"/>
  std::string utf16("\xFF\xFE", 2);
  for (char16_t c : std::u16string(u"<d t=\"\u042F\"/>")) {
    // The low byte goes first: U+042F becomes 2F 04.
    utf16 += char(c & 0xFF);
    utf16 += char(c >> 8);
  }
  std::istringstream in16(utf16);
  ASSERT_TRUE(y.LoadFromStream(in16));
  EXPECT_EQ(y.Root().Name(), "d");
  EXPECT_EQ(y.Root().GetProperty("t", ""), "Я");

  std::istringstream broken("<d");
  EXPECT_FALSE(y.LoadFromStream(broken));
}

TEST(NoxXml, LoadingDetectsTheEncoding) {
  TNoxXml x;
  struct Case {
    const char* what;
    std::string bytes;
  };
  // <d t="Яa"/> in each encoding a document may come in.
  std::string utf16be("\xFE\xFF", 2);
  for (char16_t c : std::u16string(u"<d t=\"\u042Fa\"/>")) {
    // The high byte goes first here: U+042F becomes 04 2F.
    utf16be += char(c >> 8);
    utf16be += char(c & 0xFF);
  }
  // The literals are split before the "a" because a hexadecimal escape takes in every hex digit
  // that follows, and a is one.
  const Case cases[] = {
      {"utf-8 declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?><d t=\"\xD0\xAF" "a\"/>"},
      {"utf-8 with a mark", "\xEF\xBB\xBF<d t=\"\xD0\xAF" "a\"/>"},
      {"utf-16be with a mark", utf16be},
      {"windows-1251", "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><d t=\"\xDF" "a\"/>"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(x.LoadFromString(c.bytes)) << c.what;
    EXPECT_EQ(x.Root().Name(), "d") << c.what;
    // Whatever the source encoding, the value comes out as UTF-8, where U+042F is D0 AF.
    EXPECT_EQ(x.Root().GetProperty("t", ""), "\xD0\xAF" "a") << c.what;
  }
}

TEST(NoxPersist, ObjectRoundTripKeepsAttributeOrderAndDefaults) {
  TNoxPtr<TItem> a(Create<TItem>());
  a->SetVisible(false);
  a->Title = "T";
  a->Location = {0, 20, 100, 70};
  a->Color = 0x80FF0000u;
  TNoxXml x;
  ASSERT_TRUE(a->Save(x));
  EXPECT_EQ(x.Root().Name(), "TItem");  // the root element is renamed
  EXPECT_EQ(Attrs(x.Root()), "Visible=0;Title=T;Location.Y1=20;Location.Y2=70;Color=$80FF0000;");

  TNoxPtr<TItem> b(Create<TItem>());
  ASSERT_TRUE(b->Load(x));
  EXPECT_FALSE(b->Visible());
  // Enable was true and so was not written; the load has to fill it in.
  EXPECT_TRUE(b->Enable());
  EXPECT_EQ(b->Location, a->Location);
  EXPECT_EQ(b->Color, a->Color);

  // Visible and Enable true are not written; an element of another class is refused.
  TNoxPtr<TNoxObject5> c(Create<TNoxObject5>());
  TNoxXml y;
  ASSERT_TRUE(c->Save(y));
  EXPECT_EQ(y.Root().AttributeCount(), 0);
  // The root was saved by a TNoxObject5, so its name does not match TItem. The refusal must come
  // before any field is touched, which the kept Title shows.
  EXPECT_FALSE(b->Load(y));
  EXPECT_EQ(b->Title, "T");
}

// The object starts with values other than the defaults, so the test fails if loading skips
// attributes that are missing.
TEST(NoxPersist, ElementWithoutAttributesGivesDefaults) {
  TNoxPtr<TItem> a(Create<TItem>());
  a->SetVisible(false);
  a->Title = "old";
  TNoxXml x;
  ASSERT_TRUE(x.LoadFromString("<TItem/>"));
  ASSERT_TRUE(a->Load(x));
  EXPECT_TRUE(a->Visible());
  EXPECT_EQ(a->Title, "");
  EXPECT_EQ(a->Location, (TFloatRect{0, 0, 100, 100}));
}

TEST(NoxPersist, ListCreatesRegisteredClassesAndSkipsUnknownNames) {
  // The list creates its items from element names, which works only for registered classes.
  RegisterNoxClass(TItem::StaticClass());
  TNoxPtr<TItemList> list(Create<TItemList>());
  // Creating the item with the list as its owner puts it into the list; a load that only appended
  // would end with three items.
  Create<TItem>(list.get());  // replaced by the load
  TNoxXml x;
  // The unknown element, the bare text and the nested TItemList, which this test does not
  // register, add no items, so two remain.
  ASSERT_TRUE(x.LoadFromString(
      "<TItemList><TItem Title='a'/><TNoSuchClass/>text<TItem Title='b' Visible='0'/><TItemList/></TItemList>"));
  ASSERT_TRUE(list->Load(x));
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(static_cast<TItem*>(list->Item(0))->Title, "a");
  EXPECT_FALSE(static_cast<TItem*>(list->Item(1))->Visible());

  // Saving writes the items as children in order; a child lookup finds the list.
  TNoxXml y;
  y.Root().SetName("Holder");
  // The list becomes a child element under its class name, and LoadNoteChild below finds it again
  // in the same parent.
  ASSERT_TRUE(list->SaveNoteChild(y.Root(), nullptr));
  TNoxXmlNote child = y.Root().FindNote("TItemList");
  ASSERT_TRUE(bool(child));
  ASSERT_EQ(child.NoteCount(), 2);
  EXPECT_EQ(child.Note(1).Attribute("Title"), "b");
  TNoxPtr<TItemList> copy(Create<TItemList>());
  ASSERT_TRUE(copy->LoadNoteChild(y.Root(), nullptr));
  EXPECT_EQ(copy->Count(), 2);
}

TEST(NoxPersist, FilesAndTheContainerBlockOfTheDocument) {
  auto dir = noxtest::ScratchDir();
  std::string file = noxtest::Lib(dir / "sub" / "doc.xml");
  TNoxPtr<TItem> a(Create<TItem>());
  a->Title = "file";
  TNoxPtr<TNoxPacked> pack(Create<TNoxPacked>());
  ASSERT_TRUE(a->Save(file, pack.get()));
  // The second save goes to the same path and must not add a second block to the container.
  ASSERT_TRUE(a->Save(file, pack.get()));
  ASSERT_EQ(pack->Count(), 1);  // added once
  auto* block = static_cast<TNoxPackedBlockFile*>(pack->Item(0));
  EXPECT_EQ(block->SrcName(), file);
  // The source name is the full path, while the name inside the container is the file name alone.
  EXPECT_EQ(block->DstName(), "doc.xml");
  TNoxPtr<TItem> b(Create<TItem>());
  ASSERT_TRUE(b->Load(file));
  EXPECT_EQ(b->Title, "file");
  EXPECT_FALSE(b->Load(noxtest::Lib(dir / "missing.xml")));
  noxtest::WriteAll(dir / "bad.xml", "<TItem");
  EXPECT_FALSE(b->Load(noxtest::Lib(dir / "bad.xml")));
}

TEST(NoxXml, DeeplyNestedDocumentsLoadAndSaveWithoutRecursion) {
  // With a call per level, this depth could exhaust the stack.
  const int depth = 100000;
  std::string text = "<TItemList>";
  for (int i = 0; i < depth; ++i) text += "<TItem>";
  for (int i = 0; i < depth; ++i) text += "</TItem>";
  text += "</TItemList>";
  TNoxXml x;
  ASSERT_TRUE(x.LoadFromString(text));
  std::string saved = x.SaveToString();
  // A level takes 7 + 8 = 15 bytes for its two tags, so 20 leaves room for little more. Indenting
  // by even one character per level would add billions of bytes in all.
  EXPECT_LT(saved.size(), size_t(20) * depth);  // no indentation growing with the depth
  TNoxXml y;
  ASSERT_TRUE(y.LoadFromString(saved));
  RegisterNoxClass(TItem::StaticClass());
  TNoxPtr<TItemList> list(Create<TItemList>());
  ASSERT_TRUE(list->Load(y));
  EXPECT_EQ(list->Count(), 1);  // only the outer item is a list entry
}
