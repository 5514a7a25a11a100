// The text renderer: defaults and store operations, font fallback, text
// splitting, the size relations, the texture tile rule, Draw's clear colour
// and fills, the shadow's offset and radius, the bounds on heights and layer
// bitmaps, and renders compared by geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "effects/TextRenderer.h"
#include "platform/ImageHelpers.h"
#include "platform/support/RenderCompare.h"

namespace vx {
namespace {

const std::string kTestFont = std::string(VELVIX_SOURCE_DIR) + "/tests/data/fonts/OpenSans-Regular.ttf";

class TextRenderer : public ::testing::Test {
 protected:
  // The family is registered under this name once for the whole suite. The tests that set or
  // measure "Test Sans" rely on it, so a failure here invalidates their sizes and pixels.
  static void SetUpTestSuite() { ASSERT_TRUE(RegisterFontFile("Test Sans", kTestFont)); }
  // Creating a folder that already exists is not an error, so this can be called as often as a
  // test needs a path.
  static std::string TempDir() {
    const std::string d = std::string(VELVIX_TEST_TMP) + "/textrenderer";
    std::filesystem::create_directories(d);
    return d;
  }
};

// A renderer on the test font.
void UseTestFont(TGR32_Text& t, double height) {
  t.SetFontName("Test Sans");
  t.SetFontHeight(height);
}

using test::AlphaDiff;
using test::Ink;

// Counts how often a setter gets through to its protected store step. Each override still calls
// the base, so values are stored as usual and only the four properties overridden here are
// counted.
class CountingText : public TGR32_Text {
 public:
  int stores = 0;

 protected:
  // The comma operator keeps both steps in one expression: the counter goes up first, then the
  // base stores the value.
  void DoSetText(const std::string& v) override { ++stores, TGR32_Text::DoSetText(v); }
  void DoSetFontScale(TFloatPoint v) override { ++stores, TGR32_Text::DoSetFontScale(v); }
  void DoSetFontHeight(double v) override { ++stores, TGR32_Text::DoSetFontHeight(v); }
  void DoSetFillSolid(TColor32 v) override { ++stores, TGR32_Text::DoSetFillSolid(v); }
};

TEST_F(TextRenderer, DefaultsOfANewRenderer) {
  TGR32_Text t;
  EXPECT_EQ(t.FontName(), "Arial");
  EXPECT_EQ(t.FontHeight(), 96);
  EXPECT_EQ(t.FontStyle(), 0);
  EXPECT_EQ(t.FontScale().X, 1);
  EXPECT_EQ(t.FontScale().Y, 1);
  EXPECT_EQ(t.FontSkew().X, 0);
  EXPECT_EQ(t.CoreAngle(), 0);
  EXPECT_EQ(t.CoreHAlign(), TGR32_TextHAlign::tahCenter);
  EXPECT_EQ(t.CoreVAlign(), TGR32_TextVAlign::tavCenter);
  EXPECT_EQ(t.FillMode(), TGR32_TextFillMode::tfmSolid);
  EXPECT_EQ(t.FillSolid(), 0xFFFFFFFFu);
  EXPECT_EQ(t.FillGradient().Style(), TGR32_GradientStyle::gsLinearV);
  EXPECT_TRUE(t.FillTexture().Empty());
  EXPECT_TRUE(t.FillTextureName().empty());
  EXPECT_TRUE(t.ContureEnable());
  EXPECT_EQ(t.ContureLength(), 3);
  EXPECT_EQ(t.ContureColor(), 0xFF000000u);
  EXPECT_FALSE(t.ShadowEnable());
  EXPECT_EQ(t.Text(), "New Text");
  EXPECT_EQ(t.Lines(), std::vector<std::string>{"New Text"});
  EXPECT_EQ(t.TextureScale, 15);
  EXPECT_EQ(t.LineSpacing, 0);
  // It draws its text without any property being set.
  TBitmap32 b(400, 150);
  t.Draw(b, TFloatRect{0, 0, 400, 150});
  EXPECT_FALSE(Ink(b).IsEmpty());
}

TEST_F(TextRenderer, UninstalledFontsAreReplaced) {
  // An available family keeps the spelling that was asked for, as "test SANS" shows, so the lookup
  // ignores case but does not normalise the name. Two old names have replacements of their own,
  // matched as whole names: "venecia2" gets no special treatment and ends at Arial like an unknown
  // family.
  const struct {
    const char* requested;
    const char* stored;
  } cases[] = {
      {"Test Sans", "Test Sans"},  {"test SANS", "test SANS"},     {"No Such Family", "Arial"},
      {"venecia", "Majestic"},     {"VeNeCiA", "Majestic"},        {"Elzevir", kTextDecorativeFallback},
      {"venecia2", "Arial"},       {"DejaVu Sans", "DejaVu Sans"},
  };
  for (const auto& c : cases) {
    TGR32_Text t;
    t.SetFontName(c.requested);
    EXPECT_EQ(t.FontName(), c.stored) << c.requested;
  }
}

TEST_F(TextRenderer, SettersStoreOnlyChanges) {
  CountingText t;
  // These three values equal the defaults of a new renderer, so no store step may run.
  t.SetText("New Text");
  t.SetFontScale(TFloatPoint{1, 1});
  t.SetFillSolid(0xFFFFFFFF);
  EXPECT_EQ(t.stores, 0);
  t.SetFontScale(TFloatPoint{1, 2});  // one component differs
  // The setter caps 5000 at 2999 and stores that. Setting 2999 afterwards is then no change, which
  // leaves two stores in total: one for the scale and one for the height.
  t.SetFontHeight(5000);
  EXPECT_EQ(t.FontHeight(), 2999);
  t.SetFontHeight(2999);
  EXPECT_EQ(t.stores, 2);
}

TEST_F(TextRenderer, TextSplitsAtEveryKindOfLineBreak) {
  using L = std::vector<std::string>;
  // A break ends a line and does not open a new one, so "a\n" is one line and "\n\n" is two empty
  // ones. "\r\n" counts as a single break, which makes "\r\n\r" two lines as well. Only the empty
  // text is special: it becomes one line holding a blank, so the list is never empty.
  const struct {
    const char* text;
    L lines;
  } cases[] = {
      {"", {" "}},
      {"one", {"one"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\n", {"a"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n\n", {"", ""}},
      {"\r\n\r", {"", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text;
    TGR32_Text t;
    t.SetText(c.text);
    EXPECT_EQ(t.Lines(), c.lines);
  }
}

TEST_F(TextRenderer, CallSizeAndFullSize) {
  TGR32_Text t;
  UseTestFont(t, 72);
  t.SetText("Hello");
  const TOutlineFont font("Test Sans", 72);
  // The reference is measured directly on an unscaled font of the same height, so the renderer's
  // own sizes are compared with a separate call.
  const TFloatRect box = TText32().GetTextRect(font, "Hello");
  double W, H;
  t.CallSize(W, H, true);
  EXPECT_NEAR(W, box.Width(), 1e-4);
  EXPECT_NEAR(H, box.Height(), 1e-4);
  double W2, H2;
  t.FullSize(W2, H2, true);  // outline 72 / 100 x 3 = 2.16, plus 1
  EXPECT_NEAR(W2 - W, 3.16, 1e-9);
  EXPECT_NEAR(H2 - H, 3.16, 1e-9);

  // Scaled: the line height is FontHeight x FontScale.Y.
  t.SetFontScale(TFloatPoint{0.5, 2});
  t.CallSize(W, H, true);
  EXPECT_NEAR(W, box.Width() / 2, 1e-3);
  EXPECT_NEAR(H, box.Height() * 2, 1e-3);
  // The outline follows the scaled line height: 72 x 2 = 144, then 144 / 100 x 3 = 4.32, plus 1
  // gives 5.32.
  t.FullSize(W2, H2, true);
  EXPECT_NEAR(H2 - H, 144 / 100.0 * 3 + 1, 1e-9);
  // With false as the last argument both functions ignore FontScale, so the growth is back at 3.16
  // and the width at that of the plain box although the scale is still set.
  t.FullSize(W2, H2, false);
  t.CallSize(W, H, false);
  EXPECT_NEAR(H2 - H, 3.16, 1e-9);
  EXPECT_NEAR(W, box.Width(), 1e-4);
  // Without the outline only the constant 1 remains of the growth.
  t.SetContureEnable(false);
  t.FullSize(W2, H2, false);
  EXPECT_NEAR(W2 - W, 1, 1e-9);

  // Further lines add the spacing, the line height and their bottom.
  t.SetFontScale(TFloatPoint{1, 1});
  t.SetText("Hello\nHello\nHello");
  t.LineSpacing = 0.3;
  t.CallSize(W, H, true);
  EXPECT_NEAR(W, box.Width(), 1e-4);
  // Each of the two further lines adds 72 x 0.3 = 21.6 of spacing, 72 of line height and the
  // bottom of its box. The width is that of the widest line, here the same for all three.
  EXPECT_NEAR(H, box.Height() + 2 * (72 * 0.3 + 72 + box.Bottom), 1e-3);

  // An empty text measures its blank.
  t.SetText("");
  t.CallSize(W, H, true);
  EXPECT_NEAR(W, TText32().GetTextRect(font, " ").Width(), 1e-4);
  // The blank is as tall as "Hello" in this font, so emptying a text changes its width but not its
  // height.
  EXPECT_NEAR(H, box.Height(), 1e-4);
}

TEST_F(TextRenderer, AssignSkipsScaleSkewTextureScaleAndSpacing) {
  TGR32_Text a;
  a.SetFontName("Test Sans");
  a.SetFontHeight(40);
  a.SetFontStyle(fsBold | fsItalic);
  // Scale, skew, texture scale and spacing are all moved away from their defaults, because
  // otherwise the last checks could not tell a skipped property from a copied one.
  a.SetFontScale(TFloatPoint{2, 3});
  a.SetFontSkew(TFloatPoint{0.1, 0.2});
  a.SetCoreAngle(30);
  a.SetCoreHAlign(TGR32_TextHAlign::tahRight);
  a.SetCoreVAlign(TGR32_TextVAlign::tavBottom);
  a.SetFillMode(TGR32_TextFillMode::tfmGradient);
  a.SetFillSolid(0xFF112233);
  // The gradient is changed through the returned reference and not through a setter, so Assign has
  // to carry over the contents of this nested object too.
  a.FillGradient().SetColor1(0xFF445566);
  a.SetContureEnable(false);
  a.SetContureLength(7);
  a.SetContureColor(0xFF998877);
  a.SetShadowEnable(true);
  a.SetText("x\ny");
  a.TextureScale = 40;
  a.LineSpacing = 0.5;
  // The target is a fresh renderer, so every property that Assign leaves out must still show its
  // default afterwards.
  TGR32_Text b;
  b.Assign(a);
  EXPECT_EQ(b.FontName(), "Test Sans");
  EXPECT_EQ(b.FontHeight(), 40);
  EXPECT_EQ(b.FontStyle(), fsBold | fsItalic);
  EXPECT_EQ(b.CoreAngle(), 30);
  EXPECT_EQ(b.CoreHAlign(), TGR32_TextHAlign::tahRight);
  EXPECT_EQ(b.CoreVAlign(), TGR32_TextVAlign::tavBottom);
  EXPECT_EQ(b.FillMode(), TGR32_TextFillMode::tfmGradient);
  EXPECT_EQ(b.FillSolid(), 0xFF112233u);
  EXPECT_EQ(b.FillGradient().Color1(), 0xFF445566u);
  EXPECT_FALSE(b.ContureEnable());
  EXPECT_EQ(b.ContureLength(), 7);
  EXPECT_EQ(b.ContureColor(), 0xFF998877u);
  EXPECT_TRUE(b.ShadowEnable());
  EXPECT_EQ(b.Text(), "x\ny");
  EXPECT_EQ(b.Lines(), (std::vector<std::string>{"x", "y"}));
  // Not copied.
  EXPECT_EQ(b.FontScale().X, 1);
  EXPECT_EQ(b.FontScale().Y, 1);
  EXPECT_EQ(b.FontSkew().Y, 0);
  EXPECT_EQ(b.TextureScale, 15);
  EXPECT_EQ(b.LineSpacing, 0);
}

TEST_F(TextRenderer, HeightsAndLayerBitmapsAreBounded) {
  TGR32_Text t;
  t.SetFontHeight(2000);
  t.AdaptiveFontHeight(2);
  EXPECT_EQ(t.FontHeight(), 4000);  // no 2999 cap here
  // 4000 x 0.5001 is 2000.4, which is stored as 2000.
  t.AdaptiveFontHeight(0.5001);     // rounded
  EXPECT_EQ(t.FontHeight(), 2000);
  for (int i = 0; i < 20; ++i) t.AdaptiveFontHeight(10);  // repeated growth stops at the bound
  EXPECT_EQ(t.FontHeight(), kMaxTextFontHeight);
  // A negative factor gives a height of 0 and not a negative one.
  t.AdaptiveFontHeight(-1);
  EXPECT_EQ(t.FontHeight(), 0);
  // The full-size copy sets the height it needs beyond the setter's cap.
  t.SetExactFontHeight(4500.5);
  EXPECT_EQ(t.FontHeight(), 4500.5);
  t.SetExactFontHeight(1e9);
  EXPECT_EQ(t.FontHeight(), kMaxTextFontHeight);

  // Sizes are truncated, so 100.5 x 50.5 becomes 100 x 50, while 0.4 becomes 0 and is refused.
  // Both the side and the area are limited: 30001 is too long, and 20000 x 20000 is refused for
  // its 400 million pixels although each side is allowed, while the 240 million of 30000 x 8000
  // pass.
  const struct {
    double w, h;
    bool ok;
    int ew, eh;
  } cases[] = {
      {100.5, 50.5, true, 100, 50}, {3.16, 1, true, 3, 1},     {0.4, 10, false, 0, 0},
      {30001, 10, false, 0, 0},     {20000, 20000, false, 0, 0}, {30000, 8000, true, 30000, 8000},
  };
  for (const auto& c : cases) {
    // The bitmap starts at 5 x 5 so that a refusal is visible: it must come back as 0 x 0 and not
    // keep its old size.
    TBitmap32 b(5, 5);
    EXPECT_EQ(SizeTextBitmap(b, c.w, c.h), c.ok) << c.w << "x" << c.h;
    EXPECT_EQ(b.Width(), c.ew);
    EXPECT_EQ(b.Height(), c.eh);
  }
}

TEST_F(TextRenderer, TextureTileFollowsTheShorterSideAndTheAspect) {
  // The scale is a percentage of the buffer's shorter side and sets the matching side of the tile;
  // the other side follows from the picture's aspect. For 400 x 300 at 15 the height is 300 x 0.15
  // = 45 and the width 45 x 200 / 100 = 90. For 300 x 400 it is the width that becomes 45.
  const struct {
    int bw, bh, pw, ph, scale;
    TTileSize tile;
  } cases[] = {
      {400, 300, 200, 100, 15, {90, 45}},
      {300, 400, 200, 100, 15, {45, 22}},  // 22.5 rounds to the even 22
      {400, 300, 200, 100, 0, {0, 0}},     // a scale of 0 gives no tile
      {400, 300, 200, 100, -5, {0, 0}},
      {400, 300, 0, 0, 15, {0, 0}},
      {400, 300, 1, 100000, 100, {0, 0}},  // a tile beyond the bounds
  };
  for (const auto& c : cases)
    EXPECT_EQ(TextureTileSize(c.bw, c.bh, c.pw, c.ph, c.scale), c.tile) << c.bw << "x" << c.bh << " " << c.scale;
}

TEST_F(TextRenderer, DrawClearsToTheTransparentEdgeColour) {
  // The expected colours have alpha 0 but keep their colour channels. An enabled outline decides
  // them before the fill mode does; without one, the solid fill supplies its own colour and the
  // other two modes have values of their own.
  const struct {
    bool contour;
    TGR32_TextFillMode mode;
    TColor32 clear;
  } cases[] = {
      {true, TGR32_TextFillMode::tfmSolid, 0x00102030},
      {false, TGR32_TextFillMode::tfmSolid, 0x00A0B0C0},
      {false, TGR32_TextFillMode::tfmGradient, 0x00FFFAAA},
      {false, TGR32_TextFillMode::tfmTexture, 0x00FFFFFF},
  };
  for (const auto& c : cases) {
    TGR32_Text t;
    UseTestFont(t, 20);
    t.SetContureColor(0xFF102030);
    t.SetFillSolid(0xFFA0B0C0);
    t.SetContureEnable(c.contour);
    t.SetFillMode(c.mode);
    TBitmap32 b(200, 60);
    // An opaque green ground shows that Draw replaces what was in the bitmap. The small centred
    // text does not reach the two corners that are read.
    b.Clear(0xFF00FF00);
    t.Draw(b, TFloatRect{0, 0, 200, 60});
    EXPECT_EQ(b.Pixel(0, 0), c.clear);
    EXPECT_EQ(b.Pixel(199, 59), c.clear);
  }
}

TEST_F(TextRenderer, FillsPaintTheirPatternInsideTheGlyphs) {
  // Every fully covered pixel (outline off) takes the pattern at its place.
  TGR32_Text t;
  UseTestFont(t, 90);
  t.SetText("HHH");
  t.SetContureEnable(false);
  const int W = 320, H = 120;

  t.SetFillMode(TGR32_TextFillMode::tfmGradient);
  t.FillGradient().SetColor1(0xFF0000FF);
  t.FillGradient().SetColor2(0xFFFF0000);
  TBitmap32 b(W, H);
  t.Draw(b, TFloatRect{0, 0, double(W), double(H)});
  TBitmap32 gradient;
  // The reference gradient is drawn over the whole buffer, so the gradient must span the target
  // and not the box of the glyphs.
  t.FillGradient().Draw(gradient, MakeRect(0, 0, W, H));
  int full = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (AlphaComponent(b.Pixel(x, y)) == 255) {
        ++full;
        ASSERT_EQ(b.Pixel(x, y), gradient.Pixel(x, y)) << x << "," << y;
      }
  // The comparison above skips pixels that are not fully covered, so it would also pass on an
  // empty picture. This count rules that out, here and for the texture.
  EXPECT_GT(full, 2000);

  // A texture of 200 x 100 in a 320 x 120 buffer at 15 %: an 36 x 18 tile.
  TBitmap32 picture(200, 100);
  // The largest values are 199 and 99 x 2 = 198, so both fit a byte and no two pixels of the
  // picture share a colour. A shifted or wrongly scaled tile therefore shows up.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) picture.Pixel(x, y) = Color32(uint8_t(x), uint8_t(y * 2), 90);
  const std::string file = TempDir() + "/texture.png";
  ASSERT_TRUE(SaveBitmap32ToFile(&picture, file));
  t.SetFillMode(TGR32_TextFillMode::tfmTexture);
  t.SetFillTextureName(file);
  EXPECT_EQ(t.FillTexture().Width(), 200);
  t.Draw(b, TFloatRect{0, 0, double(W), double(H)});
  EXPECT_TRUE(t.FillTexture().Empty());  // released after the draw
  // The expected tile is scaled here with the draft resampler. Another resampler would give other
  // colours, and the comparison is exact.
  TBitmap32 tile(36, 18);
  picture.Resampler = TResamplerKind::rkDraft;
  picture.DrawMode = TDrawMode::dmBlend;
  tile.Draw(tile.BoundsRect(), picture.BoundsRect(), picture);
  full = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (AlphaComponent(b.Pixel(x, y)) == 255) {
        ++full;
        // The tiles start at the buffer's corner, not at the text: pixel (40, 20) takes its colour
        // from (4, 2) of the tile.
        ASSERT_EQ(b.Pixel(x, y), tile.Pixel(x % 36, y % 18)) << x << "," << y;
      }
  EXPECT_GT(full, 2000);

  // A texture scale of 0 paints nothing of the texture; the outline stays.
  t.TextureScale = 0;
  t.SetContureEnable(true);
  t.Draw(b, TFloatRect{0, 0, double(W), double(H)});
  // Partly covered pixels are included, so neither a texture colour nor a trace of one at the
  // glyph edges may remain.
  for (size_t i = 0; i < b.PixelCount(); ++i)
    if (AlphaComponent(b.Bits()[i])) {
      ASSERT_EQ(b.Bits()[i] & 0x00FFFFFFu, 0u);  // only black outline
    }
  EXPECT_FALSE(Ink(b).IsEmpty());

  // A missing texture file gives the solid colour.
  t.TextureScale = 15;
  t.SetContureEnable(false);
  t.SetFillSolid(0xFF336699);
  t.SetFillTextureName(TempDir() + "/missing.png");
  t.Draw(b, TFloatRect{0, 0, double(W), double(H)});
  for (size_t i = 0; i < b.PixelCount(); ++i)
    if (AlphaComponent(b.Bits()[i]) == 255) {
      // Only fully covered pixels are compared; those at the edges have a lower alpha and cannot
      // equal the opaque colour.
      ASSERT_EQ(b.Bits()[i], 0xFF336699u);
    }
}

TEST_F(TextRenderer, ShadowOffsetAndRadiusFollowTheLineHeight) {
  // o = round(h / 30), r = round(h / 50).
  const struct {
    double height;
    int offset, radius;
  } cases[] = {{45, 2, 1}, {75, 2, 2}, {96, 3, 2}, {15, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    TGR32_Text t;
    UseTestFont(t, c.height);
    t.SetText("Sh");
    double W, H;
    t.FullSize(W, H, true);
    TBitmap32 plain, shadowed;
    SizeTextBitmap(plain, W, H);
    SizeTextBitmap(shadowed, W, H);
    // FullSize includes an extra 1, which is taken off again for the rectangle to draw in.
    const TFloatRect r{0, 0, W - 1, H - 1};
    t.Draw(plain, r);
    t.SetShadowEnable(true);
    t.Draw(shadowed, r);
    // Drawing with the shadow on must equal a plain draw followed by SoftShadow32. The shadow may
    // enlarge the bitmap, so the sizes have to be compared before the pixels, and with this copy
    // rather than with the plain render.
    TBitmap32 expect = plain;
    SoftShadow32(expect, clBlack32, c.offset, c.radius);
    ASSERT_TRUE(expect.SameSize(shadowed));
    EXPECT_TRUE(std::equal(expect.Bits(), expect.Bits() + expect.PixelCount(), shadowed.Bits()));
    if (c.offset == 0) {
      EXPECT_TRUE(shadowed.SameSize(plain));
    }
  }
}

TEST_F(TextRenderer, SoftShadowGrowsTheBufferAndAddsOneToAlpha) {
  TBitmap32 b(40, 30);
  b.FillRect(MakeRect(10, 10, 20, 20), 0xFFFFFFFF);
  SoftShadow32(b, clBlack32, 3, 2);
  // AdaptSize growth: 2 x 3 + trunc(2 x 5) = 16.
  EXPECT_EQ(b.Width(), 56);
  EXPECT_EQ(b.Height(), 46);
  EXPECT_EQ(AlphaComponent(b.Pixel(0, 0)), 1);  // no shadow there: 0 + 1
  bool opaque = false;
  for (size_t i = 0; i < b.PixelCount(); ++i) opaque |= AlphaComponent(b.Bits()[i]) == 255;
  EXPECT_TRUE(opaque);  // 255 stays 255
  // No offset, or a growth past the bounds (a line height in the hundred
  // thousands): unchanged.
  for (auto [offset, radius] : {std::pair{0, 5}, std::pair{3000, 5000}}) {
    TBitmap32 same(8, 8);
    same.Clear(0x80112233);
    SoftShadow32(same, clBlack32, offset, radius);
    EXPECT_EQ(same.Width(), 8);
    EXPECT_EQ(same.Pixel(3, 3), 0x80112233u);
  }
}

TEST_F(TextRenderer, InkStaysInsideTheFullSizeBox) {
  TGR32_Text t;
  UseTestFont(t, 72);
  t.SetText("Hold\nfast");
  t.LineSpacing = 0.3;
  double W, H, cw, ch;
  t.FullSize(W, H, true);
  t.CallSize(cw, ch, true);
  TBitmap32 b;
  // The bitmap has a margin of 20 around the text, so ink that leaves the box is seen and not
  // clipped at the border.
  ASSERT_TRUE(SizeTextBitmap(b, W + 40, H + 40));
  t.Draw(b, TFloatRect{20, 20, 20 + cw, 20 + ch});
  const TRect ink = Ink(b);
  EXPECT_GE(ink.Left, 19);
  EXPECT_GE(ink.Top, 19);
  EXPECT_LE(ink.Right, int(std::ceil(20 + W)) + 1);
  EXPECT_LE(ink.Bottom, int(std::ceil(20 + H)) + 1);
  // The four limits above would also hold for a tiny spot, so the ink must fill a fair part of the
  // measured size as well.
  EXPECT_GT(ink.Width(), cw * 0.8);
  EXPECT_GT(ink.Height(), ch * 0.6);
}

TEST_F(TextRenderer, MirroredAndUpsideDownEqualTheFlippedPlainRender) {
  TGR32_Text t;
  UseTestFont(t, 48);
  t.SetText("Rag\nWolf");
  t.SetContureEnable(false);
  const int W = 240, H = 160;
  TBitmap32 plain(W, H), mirrored(W, H), inverted(W, H);
  t.Draw(plain, TFloatRect{0, 0, double(W), double(H)});
  // A rectangle whose left exceeds its right mirrors the text, and one whose top exceeds its
  // bottom turns it upside down; the direction is carried by the order of the coordinates.
  t.Draw(mirrored, TFloatRect{double(W), 0, 0, double(H)});
  t.Draw(inverted, TFloatRect{0, double(H), double(W), 0});
  TBitmap32 flipped = plain;
  flipped.FlipHorz();
  auto [worst, mean] = AlphaDiff(mirrored, flipped);
  // Turned outlines need not give exactly the same coverage at the edges as pixels flipped after
  // drawing, so a small difference is allowed.
  EXPECT_LE(worst, 2);
  EXPECT_LT(mean, 0.05);
  flipped = plain;
  flipped.FlipVert();
  std::tie(worst, mean) = AlphaDiff(inverted, flipped);
  EXPECT_LE(worst, 2);
  EXPECT_LT(mean, 0.05);
}

TEST_F(TextRenderer, QuarterTurnEqualsTheTurnedPlainRender) {
  TGR32_Text t;
  UseTestFont(t, 40);
  t.SetText("Turn\nme");
  // A square buffer keeps its size in a quarter turn, so the turned reference can be compared
  // pixel by pixel.
  const int S = 240;
  TBitmap32 plain(S, S), turned(S, S);
  t.Draw(plain, TFloatRect{0, 0, double(S), double(S)});
  t.SetCoreAngle(90);
  t.Draw(turned, TFloatRect{0, 0, double(S), double(S)});
  plain.Rotate270();  // counter-clockwise by 90
  auto [worst, mean] = AlphaDiff(turned, plain);
  EXPECT_LE(worst, 3);
  EXPECT_LT(mean, 0.05);
}

TEST_F(TextRenderer, GlyphOutlinesAreLaidOutOncePerChange) {
  TGR32_Text t;
  UseTestFont(t, 30);
  TBitmap32 b(200, 60);
  t.Draw(b, TFloatRect{0, 0, 200, 60});
  t.Draw(b, TFloatRect{10, 0, 190, 60});
  double w, h;
  t.FullSize(w, h, true);
  // Two draws into different rectangles and a measurement share one layout, so the target
  // rectangle must not cause a new one. Nor do the font setters called before the first draw add
  // any.
  EXPECT_EQ(t.LayoutCount(), 1);
  t.SetText("Other");
  t.Draw(b, TFloatRect{0, 0, 200, 60});
  t.SetCoreAngle(10);
  t.Draw(b, TFloatRect{0, 0, 200, 60});
  // The new text and the new angle each cost one more layout, at the next draw: 1 + 1 + 1 = 3.
  EXPECT_EQ(t.LayoutCount(), 3);
}

TEST_F(TextRenderer, OnlyLineBreaksDrawNothingButKeepTheirSize) {
  TGR32_Text t;
  UseTestFont(t, 30);
  // This splits into two empty lines. Unlike the empty text, they are not replaced by a blank, so
  // the width is 0 while two line heights of 30 still count.
  t.SetText("\n\n");
  double w, h;
  t.CallSize(w, h, true);
  EXPECT_GT(h, 60);
  EXPECT_EQ(w, 0);
  TBitmap32 b(100, 120);
  t.Draw(b, TFloatRect{0, 0, 100, 120});
  EXPECT_TRUE(Ink(b).IsEmpty());
}

}  // namespace
}  // namespace vx
