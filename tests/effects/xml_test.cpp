#include <gtest/gtest.h>

#include <string>

#include "effects/Xml.h"
#include "support/EngineFakes.h"

using vx::TElementDocXML;
using vx::TSimploXML;

namespace {

const std::string kProlog = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

// The tree as "name=text{children}" for compact expectations.
std::string Dump(const TElementDocXML* e) {
  std::string s = e->Name + "=" + e->Text;
  if (e->Count() > 0) {
    s += "{";
    for (int i = 0; i < e->Count(); ++i) {
      if (i) s += ",";
      s += Dump(e->Element(i));
    }
    s += "}";
  }
  return s;
}

std::string Parse(const std::string& text) {
  TSimploXML x;
  EXPECT_TRUE(x.LoadFromString(text)) << text;
  return x.Root() ? Dump(x.Root()) : std::string("<empty>");
}

}  // namespace

TEST(XmlWrite, ExactTextForm) {
  TSimploXML x;
  EXPECT_EQ(x.AsString(), "");
  TElementDocXML* root = x.CreateRoot("Settings");
  root->AddElement("ElCount")->Text = "0";
  EXPECT_EQ(x.AsString(), kProlog + "<Settings><ElCount>0</ElCount></Settings>");
  EXPECT_EQ(kProlog.size(), 39u);

  // Nesting, empty elements, Cyrillic text and unescaped "&" and quotes.
  TElementDocXML* a = root->AddElement("A");
  a->AddElement("Empty");
  a->AddElement("T")->Text = "Размытие & \"q\"";
  EXPECT_EQ(x.AsString(), kProlog +
                              "<Settings><ElCount>0</ElCount><A><Empty></Empty><T>Размытие & \"q\"</T></A></Settings>");
}

TEST(XmlWrite, AngleBracketsEscapedAndRestored) {
  TSimploXML x;
  TElementDocXML* root = x.CreateRoot("r<1>");
  root->Text = "a<b>c";
  root->AddElement("k")->Text = "x &lt; y";  // a literal entity is not protected
  const std::string s = x.AsString();
  EXPECT_EQ(s, kProlog + "<r&lt;1&gt;>a&lt;b&gt;c<k>x &lt; y</k></r&lt;1&gt;>");
  TSimploXML y;
  ASSERT_TRUE(y.LoadFromString(s));
  EXPECT_EQ(y.Root()->Name, "r<1>");
  EXPECT_EQ(y.Root()->Text, "a<b>c");
  EXPECT_EQ(y.Root()->Element(0)->Text, "x < y");
}

TEST(XmlWrite, OnlyFirstTopLevelElementIsWritten) {
  TSimploXML x;
  x.CreateRoot("one");
  x.Doc().AddElement("two");
  EXPECT_EQ(x.AsString(), kProlog + "<one></one>");
}

TEST(XmlRead, TreeShapes) {
  struct Case {
    const char* input;
    const char* tree;
  } cases[] = {
      {"<a><b>1</b><c></c></a>", "a={b=1,c=}"},
      // whitespace-only text is dropped, text with content keeps its blanks
      {"<a>  \r\n <b> x </b>\t</a>", "a={b= x }"},
      // a second top-level element and anything after the root is ignored
      {"<a>1</a><b>2</b>", "a=1"},
      {"junk<a>1</a>tail", "a=1"},
      // unclosed document: the elements read so far (trailing text is dropped)
      {"<a><b>1<c>2", "a={b=1{c=}}"},
      // closing tag of another element becomes a child whose name starts with
      // "/", and the closing tags after it nest below it in turn
      {"<a><b></c></b></a>", "a={b={/c={/b={/a=}}}}"},
      // names compare case-sensitively for closing
      {"<a><B></b></B></a>", "a={B={/b={/B={/a=}}}}"},
      {"<a><B></B></a>", "a={B=}"},
      // mixed content: the last text wins
      {"<a>x<b></b>y</a>", "a=y{b=}"},
      // attributes, comments and self-closing tags are part of the name
      {"<a k=\"v\"><!-- c --><e/></a k=\"v\">", "a k=\"v\"={!-- c --={e/={/a k=\"v\"=}}}"},
      // CDATA in either case, entities inside it are replaced too
      {"<a><![CDATA[x<y]]></a>", "a=x<y"},
      {"<a>p<![cdata[&lt;q]]>r</a>", "a=p<qr"},
      // an unterminated CDATA opener: only "<!" is skipped
      {"<a><![CDATA[x</a>", "a=[CDATA[x"},
      // the prolog and an unterminated trailing tag are dropped
      {"<?xml version=\"1.0\"?><a>1</a><b", "a=1"},
      // a ">" inside text is ordinary text, a "<" inside a tag is part of it
      {"<a>1>2</a>", "a=1>2"},
      {"<a<b>1</a<b>", "a<b=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.input), c.tree) << c.input;
}

TEST(XmlRead, EmptyAndTaglessInput) {
  TSimploXML x;
  int errors = 0;
  x.OnXMLError = [&](TSimploXML&) { ++errors; };
  x.CreateRoot("old");
  EXPECT_FALSE(x.LoadFromString(""));
  EXPECT_EQ(x.Root(), nullptr);
  EXPECT_EQ(errors, 1);
  // Text without any tag loads as an empty document.
  EXPECT_TRUE(x.LoadFromString("just text"));
  EXPECT_EQ(x.Root(), nullptr);
  EXPECT_EQ(errors, 1);
}

TEST(XmlRead, TokenBoundFailsCleanly) {
  std::string big;
  for (size_t i = 0; i < TSimploXML::kMaxTokens / 2 + 1; ++i) big += "<a>1";
  big += "<a>";  // one over the bound
  TSimploXML x;
  int errors = 0;
  x.OnXMLError = [&](TSimploXML&) { ++errors; };
  x.CreateRoot("old");
  EXPECT_FALSE(x.LoadFromString(big));
  EXPECT_EQ(x.Root(), nullptr);
  EXPECT_EQ(errors, 1);

  // Exactly at the bound still loads.
  std::vector<vx::TXmlToken> tokens;
  EXPECT_TRUE(vx::TokenizeXML("<a>1<b>", tokens, 3));
  EXPECT_FALSE(vx::TokenizeXML("<a>1<b>2<c>", tokens, 3));
}

TEST(XmlRead, DeepNestingNeitherRecursesNorCrashes) {
  // 150000 open elements: writing and freeing must not use the call stack.
  std::string deep;
  for (int i = 0; i < 150000; ++i) deep += "<e>";
  TSimploXML x;
  ASSERT_TRUE(x.LoadFromString(deep));
  const std::string s = x.AsString();
  EXPECT_EQ(s.size(), kProlog.size() + 150000 * 7);
  TSimploXML y;
  ASSERT_TRUE(y.LoadFromString(s));
  EXPECT_EQ(y.AsString(), s);
}

TEST(XmlElements, EditingOperations) {
  TSimploXML x;
  TElementDocXML* r = x.CreateRoot("r");
  r->AddElement("k")->Text = "1";
  r->AddElement("K")->Text = "2";
  r->AddElement("k")->Text = "3";
  ASSERT_EQ(r->ElementsByName("k").size(), 2u);
  EXPECT_EQ(r->ElementsByName("k")[1]->Text, "3");
  EXPECT_EQ(r->FindElement("K")->Text, "2");
  EXPECT_EQ(r->FindElement("missing"), nullptr);

  EXPECT_FALSE(r->Delete(-1));
  EXPECT_FALSE(r->Delete(3));
  EXPECT_TRUE(r->Delete(0));
  EXPECT_EQ(Dump(r), "r={K=2,k=3}");
  EXPECT_EQ(r->Element(0)->Parent(), r);

  TElementDocXML copy;
  copy.AddCopy(*r);
  EXPECT_EQ(Dump(copy.Element(0)), "r={K=2,k=3}");

  r->Clear();
  EXPECT_EQ(r->Count(), 0);
  EXPECT_EQ(r->FirstChild(), nullptr);
  x.CreateRoot("other");
  EXPECT_EQ(x.Doc().Count(), 1);
}

TEST(XmlFile, SaveAndLoadFile) {
  vxtest::TempDir dir;
  TSimploXML x;
  x.CreateRoot("Settings")->AddElement("Имя")->Text = "Значение";
  ASSERT_TRUE(x.SaveAsFile(dir.File("a.xml")));
  TSimploXML y;
  ASSERT_TRUE(y.LoadFromFile(dir.File("a.xml")));
  EXPECT_EQ(y.AsString(), x.AsString());

  int errors = 0;
  y.OnXMLError = [&](TSimploXML&) { ++errors; };
  EXPECT_FALSE(y.LoadFromFile(dir.File("missing.xml")));
  EXPECT_EQ(y.Root(), nullptr);
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(x.SaveAsFile(dir.File("no/such/folder/a.xml")));
}
