// Text objects: measuring, layout in a rectangle (alignment, mirrored and
// upside down), clamps, font fitting, the owner fit, documents and history.
#include <gtest/gtest.h>

#include <string>

#include "nox/NoxGraphicEx.h"
#include "nox/NoxHistory.h"
#include "nox/NoxText.h"
#include "nox/NoxXml.h"
#include "platform/OutlineText.h"

using namespace nox;

namespace {

// Exercises the text object through its setters: measured sizes are compared with the outline
// font's own measures, and drawn polygons with the rectangle they were asked to fill. The fixture
// registers the font once under the name that MakeText gives each text, so the measurements depend
// on that registration. Further tests follow a size change into the owner, through a document and
// back, and through undo steps.
const std::string kTestFont = std::string(VELVIX_SOURCE_DIR) + "/tests/data/fonts/OpenSans-Regular.ttf";

class NoxText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(vx::RegisterFontFile("Test Sans", kTestFont)); }
};

// The result is a raw pointer: tests without an owner put it in a TNoxPtr, and the owner test
// frees it itself. The height of 40 is the base of the numbers expected below.
TNoxText* MakeText(const std::string& text, TNoxObject* owner = nullptr) {
  auto* t = Create<TNoxText>(owner);
  t->SetFont("Test Sans");
  t->SetHeight(40);
  t->SetText(text);
  return t;
}

TFloatRect Bounds(const vx::TPolygon32& p) { return p.GetBoundsRect(); }

// An owner that notes its corner alignment whenever it changes.
class TCornerOwner : public TNoxGraphic3 {
  NOX_CLASS(TCornerOwner, TNoxGraphic3)
 public:
  std::vector<int> Aligns;

 protected:
  // Notes the alignment in force at the moment the width changes, so a value set only during a
  // resize is still seen. Calls that leave the width alone add nothing.
  void Change() override {
    if (ClientSize().X != mLastWidth) Aligns.push_back(CornerAlign());
    mLastWidth = ClientSize().X;
    inherited::Change();
  }
  // Differs from a real width, so the first Change is noted too.
  double mLastWidth = -1;
};

}  // namespace

TEST_F(NoxText, EmptyTextMeasuresNothingAndDrawsNothing) {
  TNoxPtr<TNoxText> t(MakeText(""));
  // Start away from zero, so the zeros below show that CallSize wrote both values.
  float w = 5, h = 5;
  t->CallSize(w, h, true);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  vx::TPolygon32 p;
  t->DrawPolygon(p, TFloatRect{0, 0, 100, 100});
  EXPECT_TRUE(p.Empty());
}

TEST_F(NoxText, LinesGrowByLineHeightAndGapAndScaleAppliesWhenAsked) {
  TNoxPtr<TNoxText> t(MakeText("Hello\nWorld"));
  float w1, h1;
  t->CallSize(w1, h1, false);
  vx::TText32 plain;
  // Each line is measured alone in the same font and height; the text's width must be that of the
  // wider line.
  const TFloatRect r = plain.GetTextRect(vx::TOutlineFont("Test Sans", 40), "Hello");
  const TFloatRect r2 = plain.GetTextRect(vx::TOutlineFont("Test Sans", 40), "World");
  EXPECT_NEAR(w1, std::max(r.Right - r.Left, r2.Right - r2.Left), 1e-3);
  EXPECT_NEAR(h1, (r.Bottom - r.Top) + 40 + r2.Bottom, 1e-3);  // offset 0.3: no gap
  t->SetLineOffset(0.8f);
  float w2, h2;
  t->CallSize(w2, h2, false);
  // Two lines have one gap between them, so raising the offset from 0.3 to 0.8 adds (0.8 - 0.3) *
  // 40 = 20.
  EXPECT_NEAR(h2 - h1, 0.5 * 40, 1e-3);
  t->SetScale({2, 3});
  float w3, h3;
  t->CallSize(w3, h3, true);
  EXPECT_NEAR(w3, 2 * w1, 1e-2);
  // With false the scale is left out again, so the width returns to w1 although the scale of 2 is
  // still set.
  t->CallSize(w2, h2, false);
  EXPECT_NEAR(w2, w1, 1e-3);
}

TEST_F(NoxText, AlignmentMirroringAndInversionPlaceTheOutlines) {
  TNoxPtr<TNoxText> t(MakeText("Hi"));
  const TFloatRect rect{20, 10, 300, 110};
  vx::TPolygon32 left;
  t->DrawPolygon(left, rect);
  const TFloatRect lb = Bounds(left);
  EXPECT_GE(lb.Left, 20);
  // The slack of 10 leaves room for the glyph's own side space; the outline need not start exactly
  // at the edge.
  EXPECT_LT(lb.Left, 30);
  EXPECT_GE(lb.Top, 10);
  EXPECT_LT(lb.Bottom, 70);

  t->SetHAlign(tah_Right);
  t->SetVAlign(tav_Bottom);
  vx::TPolygon32 right;
  t->DrawPolygon(right, rect);
  const TFloatRect rb = Bounds(right);
  EXPECT_LE(rb.Right, 300);
  EXPECT_GT(rb.Right, 290);
  EXPECT_LE(rb.Bottom, 110.01);
  EXPECT_GT(rb.Top, 50);

  t->SetHAlign(tah_Center);
  t->SetVAlign(tav_Center);
  vx::TPolygon32 centre;
  t->DrawPolygon(centre, rect);
  const TFloatRect cb = Bounds(centre);
  // The rectangle's centre is (20 + 300) / 2 = 160. The tolerance is needed because the inked
  // outline need not be symmetric within the text's width.
  EXPECT_NEAR((cb.Left + cb.Right) / 2, 160, 3);

  // Mirrored: the same extent, flipped about the centre.
  vx::TPolygon32 mirrored;
  // Left greater than Right asks for mirroring. A flip about 160 maps x to 320 - x, so the right
  // edge of the centred text becomes the left edge here.
  t->DrawPolygon(mirrored, TFloatRect{300, 10, 20, 110});
  const TFloatRect mb = Bounds(mirrored);
  EXPECT_NEAR(mb.Left, 320 - cb.Right, 0.5);
  EXPECT_NEAR(mb.Right, 320 - cb.Left, 0.5);

  // Upside down with the lines in reverse order: the wide last line on top.
  TNoxPtr<TNoxText> two(MakeText("i\nWWWWWW"));
  vx::TPolygon32 up, down;
  two->DrawPolygon(up, TFloatRect{0, 0, 400, 200});
  two->DrawPolygon(down, TFloatRect{0, 200, 400, 0});
  // Gives the horizontal extent of the contours that start above mid. Y grows downwards, so a
  // contour's top is its smallest Y, and a contour that starts above mid counts with its full
  // width.
  auto widthOfTopHalf = [](const vx::TPolygon32& p, double mid) {
    double l = 1e9, r = -1e9;
    for (const auto& c : p.Points) {
      double top = 1e9;
      for (const auto& q : c) top = std::min(top, vx::FixedToFloat(q.Y));
      if (top >= mid) continue;
      for (const auto& q : c) {
        l = std::min(l, vx::FixedToFloat(q.X));
        r = std::max(r, vx::FixedToFloat(q.X));
      }
    }
    return r - l;
  };
  // The middle is taken from the drawn outlines and not from the rectangle, because the text fills
  // only part of the 200 units of height.
  const double upMid = (Bounds(up).Top + Bounds(up).Bottom) / 2;
  const double downMid = (Bounds(down).Top + Bounds(down).Bottom) / 2;
  // Upright, the top half holds the narrow "i"; upside down, it holds the six wide letters.
  EXPECT_LT(widthOfTopHalf(up, upMid), 30);
  EXPECT_GT(widthOfTopHalf(down, downMid), 100);
}

TEST_F(NoxText, ClampsAndAngles) {
  TNoxPtr<TNoxText> t(MakeText("x"));
  struct {
    float in, out;
  } angles[] = {{370, 10}, {-30, 330}, {360, 0}, {90, 90}};
  // Angles wrap around instead of stopping at a limit: 370 - 360 = 10, -30 + 360 = 330, and a full
  // turn becomes 0.
  for (const auto& a : angles) {
    t->SetAngle(a.in);
    EXPECT_FLOAT_EQ(t->Angle(), a.out) << a.in;
  }
  t->SetHeight(20000);
  EXPECT_FLOAT_EQ(t->Height(), 10000);
  // The components are clamped separately: -1 rises to 0 and 200 drops to 100.
  t->SetScale({-1, 200});
  EXPECT_EQ(t->Scale(), (TFloatPoint{0, 100}));
  t->SetSkew({2, -1});
  EXPECT_EQ(t->Skew(), (TFloatPoint{1, 0}));
  t->SetLineOffset(5);
  EXPECT_FLOAT_EQ(t->LineOffset(), 1);
}

TEST_F(NoxText, FontFitsEndAtOneAndCountRealLines) {
  TNoxPtr<TNoxText> t(MakeText("Hello"));
  t->AdaptiveFontWidth(0, 10000);  // never fits: ends at 1, in few steps
  EXPECT_FLOAT_EQ(t->Height(), 1);
  // The width is no limit here, so the second argument, the largest height allowed, decides.
  t->AdaptiveFontWidth(1e6, 50);
  EXPECT_FLOAT_EQ(t->Height(), 50);
  t->AdaptiveFontWidth(100, 80);
  float w, h;
  t->CallSize(w, h, false);
  EXPECT_LE(w, 100);
  const float fitted = t->Height();
  t->SetHeight(fitted + 1);
  t->CallSize(w, h, false);
  EXPECT_GT(w, 100);  // the largest height that fits

  TNoxPtr<TNoxText> three(MakeText("a\nb\nc"));
  // Three lines share 90, which gives 30 each.
  three->AdaptiveFontHeight(100, 90);
  EXPECT_FLOAT_EQ(three->Height(), 30);
}

TEST_F(NoxText, OwnerFitsAboutTheAlignedCorner) {
  TNoxPtr<TCornerOwner> owner(Create<TCornerOwner>());
  auto* t = MakeText("Hello", owner.get());
  t->SetHAlign(tah_Right);
  t->SetVAlign(tav_Bottom);
  // Drops what creation and the alignment setters noted, leaving only the entries of the height
  // change.
  owner->Aligns.clear();
  t->SetHeight(60);  // a size change, made about the bottom-right corner
  ASSERT_FALSE(owner->Aligns.empty());
  for (int a : owner->Aligns) EXPECT_EQ(a, 8);
  // The corner was lent for the resize only; the owner's unset value is back afterwards.
  EXPECT_EQ(owner->CornerAlign(), -1);
  float w, h;
  t->CallSize(w, h, true);
  EXPECT_NEAR(owner->ClientSize().X, w, 1e-3);
  EXPECT_NEAR(owner->ClientSize().Y, h, 1e-3);

  owner->SetCornerAlign(2);  // already set: kept
  owner->Aligns.clear();
  t->SetHeight(30);
  for (int a : owner->Aligns) EXPECT_EQ(a, 2);
  EXPECT_EQ(owner->CornerAlign(), 2);

  // One undo takes back the change and the owner's new size (the owner's
  // corner stays anchored).
  TNoxHistory history;
  history.SetEnable(true);
  // Both objects record into the same history, so the text's height and the owner's size can land
  // in one step.
  owner->History = &history;
  t->History = &history;
  history.Clear();
  const double before = owner->ClientSize().X;
  t->SetHeight(80);
  EXPECT_GT(owner->ClientSize().X, before);
  history.Undo();
  EXPECT_FLOAT_EQ(t->Height(), 30);
  EXPECT_NEAR(owner->ClientSize().X, before, 1e-3);
  // The history is declared after the owner and so is destroyed first; both pointers must be
  // cleared before that.
  t->History = nullptr;
  owner->History = nullptr;
  t->Free();
}

TEST_F(NoxText, DocumentsAndHistory) {
  TNoxPtr<TNoxText> t(MakeText("One"));
  t->SetStyle(fsItalic | fsUnderline);
  TNoxXml xml;
  ASSERT_TRUE(t->Save(xml));
  EXPECT_EQ(xml.Root().Attribute("HAlign"), "0");  // left differs from the centred default
  TNoxPtr<TNoxText> g(Create<TNoxText>());
  ASSERT_TRUE(g->Load(xml));
  EXPECT_EQ(g->Text(), "One");
  EXPECT_EQ(g->Font(), "Test Sans");
  EXPECT_EQ(g->Style(), fsItalic);  // underline is not stored
  EXPECT_EQ(g->HAlign(), tah_Left);
  EXPECT_FLOAT_EQ(g->LineOffset(), 0.3f);
  TNoxXml bare;
  ASSERT_TRUE(bare.LoadFromString("<TNoxText>a\nb</TNoxText>"));
  // Attributes missing from a document load as its defaults, centred and 0, and replace what g
  // held. A new text starts with left and 0.3, so Save has to write those.
  ASSERT_TRUE(g->Load(bare));
  EXPECT_EQ(g->HAlign(), tah_Center);
  EXPECT_EQ(g->VAlign(), tav_Center);
  EXPECT_FLOAT_EQ(g->LineOffset(), 0);
  EXPECT_EQ(g->Strings().size(), 2u);

  TNoxHistory history;
  history.SetEnable(true);
  t->History = &history;
  history.Clear();
  // Two setters make two steps: the first Undo takes back the text, the second the bold style.
  t->SetStyle(fsItalic | fsBold);
  t->SetText("One\nTwo");
  ASSERT_EQ(t->Strings().size(), 2u);
  history.Undo();
  EXPECT_EQ(t->Text(), "One");
  EXPECT_EQ(t->Strings().size(), 1u);
  history.Undo();
  EXPECT_EQ(t->Style() & (fsBold | fsItalic), fsItalic);
  history.Redo();
  EXPECT_EQ(t->Style() & (fsBold | fsItalic), fsBold | fsItalic);

  TNoxPtr<TNoxText> k(Create<TNoxText>());
  k->Assign(t.get());
  EXPECT_EQ(k->Strings(), t->Strings());
  EXPECT_EQ(k->Font(), "Test Sans");
}
