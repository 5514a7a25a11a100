/*
 * Checks what image effects share: the table of kinds with its tags, class names and captions, the
 * common fields, their XML form, the factory and the pixel helpers. The kind ties these together:
 * a tag maps to a kind, the factory turns the kind into an effect, and the effect stores its keys
 * in an element named after its class. Loops up to kEffTypeCount walk the whole table, so a kind
 * added to it is tested at once. The pixel and length tests pin exact rounding, where a change of
 * one step counts as a failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "effects/EffectFactory.h"
#include "effects/ImageEffect.h"
#include "effects/UiText.h"
#include "platform/ThreadPool.h"
#include <cstring>
#include "support/EngineFakes.h"

using namespace vx;

TEST(EffectKinds, TagsClassNamesAndCaptions) {
  for (int k = 0; k < kEffTypeCount; ++k) {
    const TEffTypes kind = TEffTypes(k);
    EXPECT_EQ(StrToEffType(EffTypeToStr(kind)), kind) << k;
    EXPECT_EQ(EffTypeCaption(kind), uitext::effects::kNames[size_t(k)]) << k;
    // Every tag is "eft" + class name without "T", except the one misspelt tag.
    if (kind != eftFlipVEfftct) {
      EXPECT_EQ(EffTypeToStr(kind), "eft" + EffTypeClassName(kind).substr(1)) << k;
    }
  }
  EXPECT_EQ(EffTypeToStr(eftFlipVEfftct), "eftFlipVEfftct");
  EXPECT_EQ(EffTypeClassName(eftFlipVEfftct), "TFlipVEffect");
  EXPECT_EQ(EffTypeToStr(eftTexturize_Effect), "eftTexturize_Effect");
  EXPECT_EQ(EffTypeClassName(eftDLLCorrectionR_Effect), "TDLLCorrectionR_Effect");
  EXPECT_EQ(EffTypeCaption(eftBlurEffect), "Размытие");

  // A tag must match to the letter: another case, a trailing space, the regular spelling of the
  // misspelt tag and an empty text all fall back to eftAutoLevelsEffect, with no error to tell
  // them from a real match.
  struct Case {
    const char* tag;
    TEffTypes kind;
  } cases[] = {{"eftFlipVEfftct", eftFlipVEfftct}, {"eftFlipVEffect", eftAutoLevelsEffect},
               {"", eftAutoLevelsEffect},          {"eftblureffect", eftAutoLevelsEffect},
               {"eftBlurEffect ", eftAutoLevelsEffect}, {"eftBlurEffect", eftBlurEffect}};
  for (const auto& c : cases) EXPECT_EQ(StrToEffType(c.tag), c.kind) << c.tag;
}

TEST(EffectKinds, EnabledDefaultByKind) {
  for (int k = 0; k < kEffTypeCount; ++k) {
    // Kind 1 and the kinds from 17 up start enabled, 2 to 16 and 0 do not. The rule goes by
    // number, so reordering the enumeration would change the defaults.
    const bool expected = k == 1 || k >= 17;
    EXPECT_EQ(EffTypeDefaultEnabled(TEffTypes(k)), expected) << k;
  }
}

TEST(EffectBase, CommonFieldsAndCopy) {
  vxtest::TestEffect a(eftBlurEffect);
  EXPECT_EQ(a.MasterAlpha, 255);
  EXPECT_EQ(a.BlendingMode, 0);
  EXPECT_TRUE(a.Enabled);
  EXPECT_TRUE(a.ShowBlendMode);

  a.Name = "n";
  a.MasterAlpha = 77;
  a.BlendingMode = 5;
  a.ShowBlendMode = false;
  a.Param = 9;
  vxtest::TestEffect b(eftNoiseEffect);
  // The copy takes over the kind as well: b was made as eftNoiseEffect and ends as eftBlurEffect.
  b.CopyFrom(&a);
  EXPECT_EQ(b.Name, "n");
  EXPECT_EQ(b.EFType, eftBlurEffect);
  EXPECT_EQ(b.MasterAlpha, 77);
  EXPECT_EQ(b.BlendingMode, 5);
  EXPECT_FALSE(b.ShowBlendMode);
  EXPECT_EQ(b.Param, 9);

  b.CopyFrom(nullptr);  // only disables
  EXPECT_FALSE(b.Enabled);
  EXPECT_EQ(b.MasterAlpha, 77);
  EXPECT_EQ(b.Name, "n");
}

// Init, OnPaint32 and the descriptor are what every kind must provide: the
// base class cannot be made on its own.
static_assert(std::is_abstract_v<TImageEffect>);

TEST(EffectBase, NameBeforeTheKindSetsIt) {
  // Passes no kind to the base class, so the name it starts with can be seen. The text is compared
  // exactly as spelt.
  struct Unnamed : TImageEffect {
    const TEffectDescriptor& Descriptor() const override { return KindDescriptor(eftNegativeEffect); }
    void Init(const TPoint&) override {}
    void OnPaint32(TBitmap32&, const TRenderContext&) override {}
  } e;
  EXPECT_EQ(e.Name, "Unkown");
}

TEST(EffectBase, StrengthFromPercent) {
  // 255 * percent / 100, capped at 255, with halves going to the even neighbour: 50 gives 127.5
  // and so 128, 30 gives 76.5 and so 76, 10 gives 25.5 and so 26.
  struct Case {
    double percent;
    int alpha;
  } cases[] = {{50, 128}, {30, 76}, {100, 255}, {0, 0}, {150, 255}, {10, 26}};
  for (const auto& c : cases) {
    vxtest::TestEffect e;
    e.SetMasterAlphaPersent(c.percent);
    EXPECT_EQ(e.MasterAlpha, c.alpha) << c.percent;
  }
}

TEST(EffectXml, CommonKeysAndDefaults) {
  TProjectFile x;
  TElementDocXML* el = x.AddElementXML("El0", nullptr);
  vxtest::TestEffect a(eftBlurEffect);
  a.Enabled = false;
  a.MasterAlpha = 100;
  a.BlendingMode = 14;
  a.Param = 3;
  a.SaveToXML(x, el);
  x.XML.Root()->Name = "El0";
  EXPECT_EQ(x.XML.AsString(),
            "<?xml version=\"1.0\" encoding=\"UTF-16\"?><El0><TBlurEffect><E>0</E><MasterAlpha>100</MasterAlpha>"
            "<BlendingMode>14</BlendingMode><Param>3</Param></TBlurEffect></El0>");
  vxtest::TestEffect b(eftBlurEffect);
  b.LoadFromXML(x, el);
  EXPECT_FALSE(b.Enabled);
  EXPECT_EQ(b.MasterAlpha, 100);
  EXPECT_EQ(b.BlendingMode, 14);
  EXPECT_EQ(b.Param, 3);

  // The class-named element is looked up by its exact name; without it every
  // key takes its default, "E" by kind.
  struct Case {
    TEffTypes kind;
    bool enabled;
  } cases[] = {{eftBCSEffect, true}, {eftGrayScaleEffect, false}, {eftAutoLevelsEffect, false},
               {eftShadowCorrectionEffect, true}, {eftRotateChannelEffect, false}};
  for (const auto& c : cases) {
    TProjectFile y;
    TElementDocXML* root = y.AddElementXML("El0", nullptr);
    y.WriteString(root->AddElement("tblureffect"), "E", "-1");  // wrong case: not found
    std::unique_ptr<TImageEffect> e = CreateEffect(c.kind);
    // Set to a value that is not the default, so that the 255 below proves that loading resets a
    // field whose key is absent and does not just leave it alone.
    e->MasterAlpha = 3;
    e->LoadFromXML(y, root);
    EXPECT_EQ(e->Enabled, c.enabled) << int(c.kind);
    EXPECT_EQ(e->MasterAlpha, 255);
    EXPECT_EQ(e->BlendingMode, 0);
  }
}

TEST(EffectXml, UnregisteredKindKeepsItsKeys) {
  // Keys, nested ones included, come back in their order after the common keys.
  TProjectFile x;
  TElementDocXML* el = x.AddElementXML("El0", nullptr);
  TElementDocXML* cls = el->AddElement("TToning_Effect");
  x.WriteString(cls, "Colour", "$FF00FF");
  x.WriteString(cls, "E", "0");
  x.WriteString(cls, "MasterAlpha", "90");
  TElementDocXML* pts = cls->AddElement("Points");
  x.WriteString(pts, "P0", "1,2");
  x.WriteString(cls, "E", "-1");  // a second "E" is not the one read: kept

  TPlainEffect e(eftToning_Effect);
  EXPECT_EQ(e.Name, EffTypeCaption(eftToning_Effect));
  e.LoadFromXML(x, el);
  EXPECT_FALSE(e.Enabled);
  EXPECT_EQ(e.MasterAlpha, 90);

  TPlainEffect copy(eftToning_Effect);
  // Copying has to carry the unknown keys along with the common fields, or the document saved from
  // the copy would lose Colour, Points and the second E.
  copy.CopyFrom(&e);
  TProjectFile out;
  copy.SaveToXML(out, out.AddElementXML("El0", nullptr));
  EXPECT_EQ(out.XML.AsString(),
            "<?xml version=\"1.0\" encoding=\"UTF-16\"?><El0><TToning_Effect><E>0</E><MasterAlpha>90</MasterAlpha>"
            "<BlendingMode>0</BlendingMode><Colour>$FF00FF</Colour><Points><P0>1,2</P0></Points><E>-1</E>"
            "</TToning_Effect></El0>");

  TBitmap32 pic = vxtest::TestPicture(4, 3);
  TBitmap32 before = pic;
  // A plain effect keeps its parameters but draws nothing, so the picture must come out pixel for
  // pixel as it went in.
  e.OnPaint32(pic, {});
  EXPECT_TRUE(std::equal(pic.Bits(), pic.Bits() + pic.PixelCount(), before.Bits()));
}

TEST(EffectFactory, CreatesEveryKindStamped) {
  for (int k = 0; k < kEffTypeCount; ++k) {
    std::unique_ptr<TImageEffect> e = CreateEffect(TEffTypes(k));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EFType, TEffTypes(k));
    EXPECT_EQ(e->Name, EffTypeCaption(TEffTypes(k))) << k;
    // Kinds without their own class: the blend choice is hidden only for kind 18.
    if (!EffectKindRegistered(TEffTypes(k))) {
      EXPECT_EQ(e->ShowBlendMode, k != eftNewCoolMaskEffect) << k;
    }
    EXPECT_EQ(e->ClassName(), EffTypeClassName(TEffTypes(k)));
  }
  // A number outside the table still yields an effect, of the same fallback kind as an unknown
  // tag, so callers get no null here.
  EXPECT_EQ(CreateEffect(TEffTypes(200))->EFType, eftAutoLevelsEffect);
}

TEST(PixelLengths, ScaledByRenderedWidth) {
  // The length is multiplied by bitmapWidth / previewWidth, so 10 at 2400 over 800 becomes 30. A
  // preview width of zero or less means no scaling, which also avoids the division.
  struct Case {
    int length, bitmapWidth, previewWidth, expected;
  } cases[] = {
      {10, 2400, 800, 30}, {10, 800, 800, 10}, {10, 400, 0, 10}, {10, 400, -1, 10},
      {1, 3, 2, 2},    // 1.5 -> 2
      {5, 1, 2, 2},    // 2.5 -> 2 (ties to even)
      {7, 100, 200, 4},  // 3.5 -> 4
      {0, 5000, 100, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScalePixelLength(c.length, c.bitmapWidth, c.previewWidth), c.expected)
        << c.length << " " << c.bitmapWidth << "/" << c.previewWidth;

  TRenderContext context;
  EXPECT_EQ(context.ScaleLength(10, 2400), 10);  // no preview width: no scaling
  context.PreviewWidth = 800;
  EXPECT_EQ(context.ScaleLength(10, 2400), 30);
  EXPECT_EQ(context.ScaleLength(10, 800), 10);
  EXPECT_DOUBLE_EQ(context.LengthFactor(2400), 3.0);
  EXPECT_DOUBLE_EQ(PixelLengthFactor(2400, 800), 3.0);
}

TEST(SharedPixels, SoftLightAndOverlay) {
  // The expected values fit the square-root form of soft light with the fraction dropped: blend
  // 200 over base 50 comes to about 85.8 and is listed as 85. Rounding to nearest would fail here.
  struct Ch {
    int blend, base, expected;
  } soft[] = {{255, 0, 0}, {0, 255, 255}, {128, 128, 128}, {127, 128, 127}, {200, 50, 85},
              {10, 240, 226}, {255, 255, 255}, {0, 0, 0}};
  for (const auto& c : soft)
    EXPECT_EQ(SoftLightChannel(uint8_t(c.blend), uint8_t(c.base)), c.expected) << c.blend << "," << c.base;
  // The first colour is the blend and the second the base. Alpha comes from the base, here 99, and
  // the blend's own alpha of 7 is ignored.
  EXPECT_EQ(SoftLightPixel(Color32(200, 10, 255, 7), Color32(50, 240, 255, 99)), Color32(85, 226, 255, 99));

  // Overlay: colour channel k, pixel channel b.
  EXPECT_EQ(OverlayPixel(Color32(200, 200, 0, 1), Color32(100, 128, 255, 42)), Color32(156, 201, 255, 42));
  // Base 127 is still on the multiplying side: 2 * 127 * 90 / 255 = 89.6, kept as 89. From base
  // 128 up the inverted form applies.
  EXPECT_EQ(OverlayPixel(Color32(255, 90, 0, 0), Color32(0, 127, 0, 255)), Color32(0, 89, 0, 255));
}

TEST(SharedPixels, SharpenBitmap24) {
  TIEBitmap b(3, 3);
  auto set = [&](int x, int y, uint8_t v) {
    uint8_t* p = b.ScanLine(y) + 3 * x;
    p[0] = p[1] = p[2] = v;
  };
  // Only the centre has all its neighbours, so only it may change. Its mean with the four direct
  // neighbours is (100 + 10 + 30 + 250 + 20) / 5 = 82, and 2.5 * 100 - 1.5 * 82 = 127. The corners
  // differ from the rest, so counting them in would show.
  const uint8_t values[3][3] = {{1, 10, 2}, {30, 100, 250}, {3, 20, 4}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) set(x, y, values[y][x]);
  ASSERT_TRUE(SharpenBitmap24(b, 2.5).Ok());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c) {
        const int expected = (x == 1 && y == 1) ? 127 : values[y][x];
        EXPECT_EQ(b.ScanLine(y)[3 * x + c], expected) << x << "," << y;
      }

  // Clamping at both ends.
  TIEBitmap hi(3, 3), lo(3, 3);
  hi.ScanLine(1)[3] = 255;
  // A black centre byte among white ones: the mean is 4 * 255 / 5 = 204 and the raw result -4.9 *
  // 204, far below zero. Without the clamp the byte would wrap.
  for (int y = 0; y < 3; ++y) std::memset(lo.ScanLine(y), 255, lo.RowBytes());
  lo.ScanLine(1)[3] = 0;
  ASSERT_TRUE(SharpenBitmap24(hi, 5.9).Ok());
  ASSERT_TRUE(SharpenBitmap24(lo, 5.9).Ok());
  EXPECT_EQ(hi.ScanLine(1)[3], 255);
  EXPECT_EQ(lo.ScanLine(1)[3], 0);

  TIEBitmap small(2, 5);
  EXPECT_EQ(SharpenBitmap24(small, 2).Reason(), "Bitmap must be at least 3x3");
  // Both limits are themselves refused, so 1.0 and 6.0 fail just as 0.5 and 7.0 do.
  for (double bad : {1.0, 6.0, 0.5, 7.0}) EXPECT_EQ(SharpenBitmap24(b, bad).Reason(), "Alpha must be >1 and <6") << bad;
}

TEST(SharedPixels, SharpenSplitOverThreadsMatchesSerial) {
  TIEBitmap a(97, 61);
  // Bytes vary along the row and from row to row, so a strip that read a neighbouring row already
  // sharpened by another strip would give a different result.
  for (int y = 0; y < a.Height(); ++y)
    for (size_t i = 0; i < a.RowBytes(); ++i) a.ScanLine(y)[i] = uint8_t(i * 31 + size_t(y) * 17 + (i * y) % 7);
  // Sharpening works in place, so the copy has to be taken before the first run.
  TIEBitmap b = a;
  ASSERT_TRUE(SharpenBitmap24(a, 3.3).Ok());
  // The switch applies to the shared pool and not to one call, so it is turned back off for the
  // tests that follow.
  SetThreadPoolSerial(true);
  ASSERT_TRUE(SharpenBitmap24(b, 3.3).Ok());
  SetThreadPoolSerial(false);
  for (int y = 0; y < a.Height(); ++y) ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowBytes()), 0) << y;
}
