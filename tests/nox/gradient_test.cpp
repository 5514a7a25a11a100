// Library gradients: the ramp, drawing with styles and angles, colour text,
// history, and gradient files (also files that name each other).
#include <gtest/gtest.h>

#include <filesystem>

#include "nox/NoxGradient.h"
#include "nox/NoxManagerFolder.h"
#include "nox/NoxPacked.h"
#include "nox/NoxXml.h"
#include "nox/support/NoxTestUtil.h"

using namespace nox;
namespace fs = std::filesystem;
using noxtest::Lib;

namespace {

// Colours are written as alpha, red, green, blue from the highest byte down; both are opaque.
constexpr TColor32 kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// Writes a small gradient file, leaving out the FileName attribute when the name is empty. The
// texts are pasted in unescaped, so callers must pass none that contain XML special characters.
void WriteGradientFile(const fs::path& p, const std::string& colors, const std::string& fileName) {
  std::string attr = fileName.empty() ? "" : " FileName=\"" + fileName + "\"";
  noxtest::WriteAll(p, "<?xml version=\"1.0\"?><TNoxGradient" + attr + ">" + colors + "</TNoxGradient>");
}

}  // namespace

TEST(NoxGradient, RampTruncatesAndShiftSpreadsTheColours) {
  TNoxGradientRamp bw = BuildNoxGradientRamp({kBlack, kWhite}, 1);
  // The blend is cut off, not rounded: entry 128 is 128 * 255 / 256 = 127.5, stored as 127, and
  // entry 255 is 254.
  for (int x = 0; x < 256; ++x) ASSERT_EQ(bw[size_t(x)], vx::Color32(uint8_t(x * 255 / 256), uint8_t(x * 255 / 256), uint8_t(x * 255 / 256), 255)) << x;
  EXPECT_NE(bw[255], kWhite);  // the last entry is not yet the last colour

  const TColor32 mid = 0xFF808080u, last = 0xFF0000FFu;
  TNoxGradientRamp two = BuildNoxGradientRamp({kBlack, mid, last}, 2);
  // Shift 2 runs through the colours twice as fast, so the last colour is reached at entry 128 and
  // held to the end.
  for (int i = 128; i < 256; ++i) ASSERT_EQ(two[size_t(i)], last);
  EXPECT_EQ(two[64], mid);  // t = 0.5: the middle colour
  TNoxGradientRamp half = BuildNoxGradientRamp({kBlack, mid, last}, 0.5f);
  // With shift 0.5 the last entry stands at 255 * 0.5 / 256 = 0.498, just short of the middle. Red
  // is then 127.5, cut to 127.
  EXPECT_EQ(vx::RedComponent(half[255]), 127);  // ends near the middle colour
  EXPECT_EQ(vx::BlueComponent(half[255]), 127);
  // Halfway from alpha 0x80 to 0 is 0x40, and red stays full because both colours have it.
  EXPECT_EQ(BuildNoxGradientRamp({0x80FF0000u, 0x00FF0000u}, 1)[128], 0x40FF0000u);  // alpha too
}

TEST(NoxGradient, DrawsStylesAnglesAndNothingWithOneColour) {
  TNoxPtr<TNoxGradientData> g(Create<TNoxGradientData>());
  vx::TBitmap32 buf(256, 4);
  // A known background shows whether drawing touched the buffer; with a single colour it must not.
  buf.Clear(0xFF112233u);
  g->SetColors({kBlack});
  g->Draw(buf);
  EXPECT_EQ(buf.Pixel(10, 1), 0xFF112233u);

  g->SetColors({kBlack, kWhite});
  g->Draw(buf);  // linear, one pattern pixel per buffer column
  for (int x : {0, 1, 100, 255}) EXPECT_EQ(vx::RedComponent(buf.Pixel(x, 2)), x * 255 / 256) << x;

  // A quarter turn: the gradient runs down the buffer.
  g->SetAngle(90);
  vx::TBitmap32 turned(64, 64);
  g->Draw(turned);
  // Two pixels of one row are equal, and the next check finds two rows of one column different,
  // which together show the turn.
  EXPECT_EQ(turned.Pixel(5, 20), turned.Pixel(50, 20));
  EXPECT_NE(vx::RedComponent(turned.Pixel(20, 2)), vx::RedComponent(turned.Pixel(20, 60)));
  EXPECT_EQ(vx::AlphaComponent(turned.Pixel(0, 0)), 255);  // wrapped: no transparent corners

  // Radial centre: the distance truncated, the centre the first colour.
  g->SetAngle(0);
  g->SetStyle(gsRadialC);
  vx::TBitmap32 radial(362, 362);
  g->Draw(radial);
  // Pixels 180 and 181 both count as distance 0 on each axis, so distances are measured from the
  // nearer of the two. For (183, 184) the offsets are 2 and 3, giving 3.6, index 3 and a red of 3
  // * 255 / 256, cut to 2.
  EXPECT_EQ(radial.Pixel(180, 180), kBlack);
  EXPECT_EQ(radial.Pixel(181, 181), kBlack);
  EXPECT_EQ(vx::RedComponent(radial.Pixel(180, 180 - 100)), 99);  // index 100 -> trunc(100 * 255 / 256)
  EXPECT_EQ(vx::RedComponent(radial.Pixel(183, 184)), 2);  // distance 3.6 -> index 3, not 4
  EXPECT_EQ(vx::RedComponent(radial.Pixel(0, 0)), 253);    // 254.6 -> at most index 254
  vx::TBitmap32 empty;
  // Drawing to a bitmap without pixels must simply return; there is no result to check.
  g->Draw(empty);
}

TEST(NoxGradient, ColourTextAndAttributes) {
  TNoxPtr<TNoxGradientData> g(Create<TNoxGradientData>());
  g->SetColors({kBlack, kWhite});
  g->SetReverse(true);
  g->SetStyle(gsDiamond);
  TNoxXml xml;
  ASSERT_TRUE(g->Save(xml));
  // Each colour is written as a dollar sign and eight hex digits, and the last one is closed by a
  // semicolon too.
  EXPECT_EQ(xml.Root().Text(), "$FF000000;$FFFFFFFF;");
  EXPECT_EQ(xml.Root().Attribute("Style"), "21");
  TNoxPtr<TNoxGradientData> h(Create<TNoxGradientData>());
  ASSERT_TRUE(h->Load(xml));
  EXPECT_EQ(h->Colors(), (TArrayOfColor32{kBlack, kWhite}));
  EXPECT_TRUE(h->Reverse());
  EXPECT_EQ(h->Style(), gsDiamond);

  TArrayOfColor32 c;
  // Decimal, "$" and "0x" numbers may be mixed, and blanks around an entry are ignored. The empty
  // piece after the last semicolon adds no colour.
  EXPECT_TRUE(GradientColorsFromText("16;$10; 0x20 ;", c));
  EXPECT_EQ(c, (TArrayOfColor32{16, 16, 32}));
  EXPECT_FALSE(GradientColorsFromText("$FF;abc;", c));
  TNoxXml bad;
  ASSERT_TRUE(bad.LoadFromString("<TNoxGradientData Style=\"99\">$FF;nope;</TNoxGradientData>"));
  EXPECT_FALSE(h->Load(bad));  // a colour that is no number fails the load
  ASSERT_TRUE(bad.LoadFromString("<TNoxGradientData Style=\"99\"/>"));
  // h held two colours and the diamond style. A load without text empties the colours, and a style
  // number out of range falls back to gsLinearH.
  ASSERT_TRUE(h->Load(bad));
  EXPECT_EQ(h->Style(), gsLinearH);
  EXPECT_TRUE(h->Colors().empty());
}

TEST(NoxGradient, ListEditingAndHistory) {
  TNoxHistory history;
  history.SetEnable(true);
  TNoxPtr<TNoxObjectList2> list(Create<TNoxObjectList2>());
  list->History = &history;
  auto* g = Create<TNoxGradientData>(list.get());
  history.Clear();
  EXPECT_EQ(g->AddColor(), 0);
  EXPECT_EQ(g->AddColor(1, 2, 3), 1);
  EXPECT_EQ(g->AddColor(4, 5, 6), 2);
  EXPECT_EQ(g->Colors()[1], vx::Color32(1, 2, 3));
  // Indexes out of range go to the nearest end. -5 removes entry 0, then 99 removes the last of
  // the remaining two, leaving the middle colour.
  g->RemoveColor(-5);  // the first
  g->RemoveColor(99);  // the last
  EXPECT_EQ(g->Colors(), (TArrayOfColor32{vx::Color32(1, 2, 3)}));
  g->SetShift(2);
  g->SetAngle(45);
  // Cleared here so that the single Undo below has to restore colours and shift together, and
  // nothing is left to undo after it.
  history.Clear();
  g->Empty();  // one change
  EXPECT_TRUE(g->Colors().empty());
  EXPECT_FLOAT_EQ(g->Shift(), 1);
  history.Undo();
  EXPECT_EQ(g->Colors(), (TArrayOfColor32{vx::Color32(1, 2, 3)}));
  EXPECT_FLOAT_EQ(g->Shift(), 2);
  EXPECT_FLOAT_EQ(g->Angle(), 45);
  EXPECT_FALSE(history.UndoEnable());
}

TEST(NoxGradient, FilesLoadThroughTheRootsAndChainsStayBounded) {
  fs::path dir = noxtest::ScratchDir();
  noxtest::RootsScope root(Lib(dir) + "\\", "");
  WriteGradientFile(dir / "a.grd", "$FF000000;$FFFFFFFF;", "b.grd");
  WriteGradientFile(dir / "b.grd", "$FF0000FF;$FF00FF00;", "a.grd");  // a and b name each other
  // A file naming itself is not treated as a chain: it loads with its own colours, unlike the pair
  // above.
  WriteGradientFile(dir / "self.grd", "$FF010203;$FF040506;", "self.grd");
  WriteGradientFile(dir / "c1.grd", "$FF000001;$FF000001;", "c2.grd");
  WriteGradientFile(dir / "c2.grd", "$FF000002;$FF000002;", "");

  TNoxPtr<TNoxGradient> g(Create<TNoxGradient>());
  g->SetFileName(Lib(dir / "a.grd"));  // must end, empty
  EXPECT_TRUE(g->Colors().empty());
  // Load reports the endless chain as a failure, where SetFileName just leaves the colours empty.
  EXPECT_FALSE(g->Load(Lib(dir / "a.grd")));
  EXPECT_TRUE(g->Colors().empty());

  EXPECT_TRUE(g->Load(Lib(dir / "self.grd")));
  EXPECT_EQ(g->Colors()[0], 0xFF010203u);
  EXPECT_TRUE(g->Load(Lib(dir / "c1.grd")));  // a short chain ends at its last file
  EXPECT_EQ(g->Colors()[0], 0xFF000002u);
  // Following the chain also replaces the name, so the object ends up with the colours and the
  // name of the same file.
  EXPECT_EQ(g->FileName(), Lib(dir / "c2.grd"));
  EXPECT_FALSE(g->Load(Lib(dir / "missing.grd")));
  // A failed load does not keep the colours of the earlier one.
  EXPECT_TRUE(g->Colors().empty());

  g->SetFileName("\\some\\folder\\");  // no file title: no name
  EXPECT_EQ(g->FileName(), "");

  // Names outside the roots from a document are kept and never opened.
  WriteGradientFile(dir.parent_path() / "outside.grd", "$FF000009;$FF000009;", "");
  TNoxXml doc;
  ASSERT_TRUE(doc.LoadFromString("<TNoxGradient FileName=\"" + Lib(dir.parent_path() / "outside.grd") +
                                 "\">$FF000001;$FF000001;</TNoxGradient>"));
  ASSERT_TRUE(g->Load(doc));
  // The document's colours end in 1 and those in the outside file in 9, so this value shows which
  // of them was used.
  EXPECT_EQ(g->Colors()[0], 0xFF000001u);
  TNoxPtr<TNoxPacked> pack(Create<TNoxPacked>());
  TNoxXml out;
  ASSERT_TRUE(g->Save(out, pack.get()));
  // The name goes back out in full and its file is not packed, although a container is given. A
  // name set by SetFileName is packed, as the next test shows.
  EXPECT_EQ(out.Root().Attribute("FileName"), Lib(dir.parent_path() / "outside.grd"));
  EXPECT_EQ(pack->Count(), 0);
}

TEST(NoxGradient, StoredNamesWithAndWithoutContainer) {
  fs::path dir = noxtest::ScratchDir();
  // Only "base" is a root here, so "else" beside it counts as outside.
  noxtest::RootsScope root(Lib(dir / "base") + "\\", "");
  WriteGradientFile(dir / "base" / "g" / "in.grd", "$FF000000;$FFFFFFFF;", "");
  WriteGradientFile(dir / "else" / "out.grd", "$FF000000;$FFFFFFFF;", "");
  TNoxPtr<TNoxGradient> g(Create<TNoxGradient>());
  g->SetFileName(Lib(dir / "base" / "g" / "in.grd"));
  TNoxXml a;
  ASSERT_TRUE(g->Save(a));
  EXPECT_EQ(a.Root().Attribute("FileName"), "g\\in.grd");
  TNoxPtr<TNoxGradient> h(Create<TNoxGradient>());
  ASSERT_TRUE(h->Load(a));
  // Loading turns the short stored name back into the full path by way of the root that holds the
  // file.
  EXPECT_EQ(h->FileName(), Lib(dir / "base" / "g" / "in.grd"));

  const std::string outside = Lib(dir / "else" / "out.grd");
  g->SetFileName(outside);
  TNoxPtr<TNoxPacked> pack(Create<TNoxPacked>());
  TNoxXml b;
  ASSERT_TRUE(g->Save(b, pack.get()));
  // With a container, the document stores the packed name, and the container has a block under
  // that same name for the file.
  EXPECT_EQ(b.Root().Attribute("FileName"), PackedFileName(outside));
  EXPECT_TRUE(pack->FindBlockFile(outside, PackedFileName(outside)));
}
