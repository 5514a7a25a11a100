// The parameter pages' record and its two conversions: every kind round
// trips through the controls (fields no page shows included), the lossy
// conversions the sliders impose, and the tables.
#include <gtest/gtest.h>

#include <functional>

#include "effects/EffectsManager.h"
#include "effects/kinds/BasicEffects.h"
#include "effects/kinds/BlurNoise.h"
#include "effects/kinds/ColorCorrection.h"
#include "effects/kinds/Colorize.h"
#include "effects/kinds/CurvesLevels.h"
#include "effects/kinds/MaskLight.h"
#include "effects/kinds/ShadowCorrection.h"
#include "shell/CurvesLevelsRules.h"
#include "shell/EffectParamsRules.h"

namespace vx {
namespace {

// Turns an effect into the manager's saved text, so two effects can be compared by one string
// instead of field by field. The manager lives only for the call, so no state passes between
// comparisons. Enabled is copied by hand onto the manager's own entry, which makes the text carry
// the flag of e whatever adding and updating did to it.
std::string EffectString(const TImageEffect& e) {
  TEffectsManager m;
  m.AddEffect(&e);
  m.UpdEffect(0, &e);
  m.GetEffect(0)->Enabled = e.Enabled;
  return m.SaveToString();
}

// The cast is to a reference, so an effect of another class throws std::bad_cast and fails the
// test instead of reading foreign memory. The result refers to e itself; writes through it change
// the caller's effect.
template <class T>
T& As(TImageEffect& e) {
  return dynamic_cast<T&>(e);
}

// Values every control can show, in every field of the kind, the fields
// no page shows included.
void SetRepresentable(TImageEffect& e) {
  // The strength passes through its control unscaled, so 180 comes back only when
  // EffectParamsFromForm is called with its third argument true.
  e.MasterAlpha = 180;
  // The mode is an index into the blend box. Kinds without that box are skipped, since the store
  // leaves their operation as it was.
  if (e.ShowBlendMode) e.BlendingMode = 7;
  switch (e.EFType) {
    case eftBCSEffect: As<TBCSEffect>(e).SetValues({30, -40, 50}); break;
    case eftHSLEffect: {
      auto& x = As<THSLEffect>(e);
      x.Hue = 40;
      x.Saturation = 77;  // no control
      x.Lightness = -20;
      break;
    }
    case eftMosaicEffect: {
      auto& x = As<TMosaicEffect>(e);
      x.TypeCell = 1;
      // A multiple of ten, because the slider works in tens: 30 shows as 3 and is stored as 30,
      // whereas 35 would come back as 40.
      x.LineWidth = 30;
      x.CountElements = 500;
      break;
    }
    case eftVignetteEffect: {
      auto& x = As<TVignetteEffect>(e);
      // The radios recognise only the shipped mask files. Any other path would be replaced at the
      // store by the path of the checked radio.
      x.MaskFile = VignetteMaskPath(2);
      x.Opacity = 100;
      x.Scale = 110;
      break;
    }
    case eftOldPhotoEffect: As<TOldPhotoEffect>(e).MaskFile = OldPhotoMaskPath(4); break;
    case eftPixelizedEffect: {
      auto& x = As<TPixelizedEffect>(e);
      // One slider serves both sides, so they must be equal, and the size must be even, since an
      // odd 7 is stored as 8. Auto does not disturb the 12 here: the size changes only through
      // ApplyAutoPixelSize, which the round trip never calls.
      x.PixelW = x.PixelH = 12;
      x.Auto = true;
      break;
    }
    case eftShadowCorrectionEffect: {
      auto& x = As<TShadowCorrectionEffect>(e);
      x.LightenDarkAreas = 30;
      x.DimmingLightAreas = 10;
      x.Detail = 60;
      x.Saturation = 70;
      x.Realism = 150;
      x.DepthOfProcessing = 40;
      x.ContrastEnhancement = 1;
      break;
    }
    case eftNewCoolMaskEffect: {
      auto& x = As<TNewCoolMaskEffect>(e);
      x.EffImage = "/data/mask.png";
      x.InsideMaskEffectIndex = 1;
      x.FillImage = false;
      // The two directions get different alignments, so a mix-up of horizontal and vertical would
      // show in the saved text.
      x.FitImageTypeH = 2;
      x.FitImageTypeV = 3;
      break;
    }
    case eftBlurEffect:
      As<TBlurEffect>(e).SetAmount(20);
      As<TBlurEffect>(e).SetBlurAlpha(50);
      break;
    case eftNoiseEffect:
      As<TNoiseEffect>(e).SetNoiseAmount(30);
      As<TNoiseEffect>(e).SetNoiseColor(2);
      break;
    case eftCurvesEffect: {
      auto& x = As<TCurvesEffect>(e);
      // EffectParamsFromForm is expected to hand back a curves effect with Preload on, so the flag
      // is set here as well to keep the two saved texts equal.
      x.SetPreload(true);
      x.Curves().points[0][8][0] = 128;
      x.Curves().points[0][8][1] = 190;
      // The curve table is derived from the points, so it has to be recalculated after the point
      // of channel 0 is moved. Otherwise points and table would disagree.
      curves_calculate_curve(x.Curves(), 0);
      break;
    }
    case eftLevelsEffect: {
      TGimpLevels& l = As<TLevelsEffect>(e).ActiveLevels();
      // Each value sits in a different channel, so a conversion that mixed up channels would be
      // noticed.
      l.InputMinValues[1] = 20;
      l.InputGammaValues[2] = 1.4;
      l.OutputMaxValues[3] = 200;
      break;
    }
    case eftDLLCorrectionR_Effect: {
      auto& x = As<TDLLCorrectionR_Effect>(e);
      // These values fall on whole slider positions: hue 90 is 50 of 180, saturation 51 is 20 of
      // 255, lightness -102 is -40 and 255 is 100. A value between positions would come back
      // changed.
      x.hue[0] = 90;
      x.saturation[1] = 51;
      x.lightness[2] = -102;
      x.bwColors[3] = 255;
      x.BW = true;
      break;
    }
    case eftPhotoNoise_Effect: {
      auto& x = As<TPhotoNoise_Effect>(e);
      x.PHNType = 2;
      x.NoiseVal = 100;
      x.MaskImage = "/data/grain.jpg";
      break;
    }
    case eftSharpen_Effect: As<TSharpen_Effect>(e).Param = 4; break;
    case eftNewCoolLight_Effect: {
      auto& x = As<TNewCoolLight_Effect>(e);
      x.EffImage = "/data/light.jpg";
      x.FillImage = false;
      x.FitImageTypeH = 0;
      x.FitImageTypeV = 2;
      x.MaskZoom = 150;
      x.SecureX = 30;
      x.SecureY = 40;
      x.SecureSize = 60;
      x.UseSecure = true;
      x.MaskSaturation = -50;
      x.FlipH = true;
      break;
    }
    case eftColorize_Effect: {
      auto& x = As<TColorize_Effect>(e);
      // The box finds its entry by colour, so this has to be the colour of a preset; an unknown
      // one would leave the selection where it was.
      x.Colorize = kColorPresets[5].Color;
      x.Color = 0x123456;
      x.RenderOperaton = 16;
      break;
    }
    case eftHighPass_Effect: As<THighPass_Effect>(e).Param = 5; break;
    case eftToning_Effect: {
      auto& x = As<TToning_Effect>(e);
      x.EffType = 2;
      x.Color = 0x102030;
      x.ColorGR1 = 0x405060;
      x.ColorGR2 = 0x708090;
      x.GradientType = 5;
      x.EffImage = "/data/toning.jpg";
      x.RenderOperaton = 3;
      break;
    }
    case eftTexturize_Effect: {
      auto& x = As<TTexturize_Effect>(e);
      x.EffType = 1;   // no control
      x.FillMode = 1;  // no control
      x.EffImage = "/data/texture.jpg";
      // The slider holds tenths, so 1.2 shows as 12 and returns exactly.
      x.Size = 1.2;
      x.RenderOperaton = 20;
      x.MaskSaturation = -30;
      break;
    }
    default: break;
  }
}

TEST(EffectParams, EveryKindRoundTripsThroughTheControls) {
  for (int k = 0; k < kEffTypeCount; ++k) {
    const TEffTypes kind = TEffTypes(k);
    std::unique_ptr<TImageEffect> stored = CreateDefEffByType(k);
    ASSERT_NE(stored, nullptr) << k;
    EXPECT_EQ(stored->EFType, kind);
    EXPECT_TRUE(stored->Enabled);
    const std::string defaults = EffectString(*stored);
    SetRepresentable(*stored);
    // Taken before the form is filled, because EffectParamsToForm may write into the effect it
    // reads, as it does for a missing texture.
    const std::string want = EffectString(*stored);
    // Guards against comparing defaults with defaults: for a kind with a page, the values set
    // above must reach the saved text.
    if (EffectPageOf(kind).Page != 0) {
      EXPECT_NE(want, defaults) << k;  // the values were visible
    }

    TEffectFormValues v;
    // For curves and levels this also loads the shared records, which the build then reads. The
    // fill must therefore come before EffectParamsFromForm, with no other curves or levels effect
    // filled in between.
    EffectParamsToForm(*stored, v);
    // Built from the record alone, with the edited effect for the fields no page shows.
    std::unique_ptr<TImageEffect> built = EffectParamsFromForm(kind, v, true, stored.get());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->EFType, kind);
    EXPECT_EQ(EffectString(*built), want) << "kind " << k;
    // Filling again from the built effect gives the same controls.
    TEffectFormValues again;
    EffectParamsToForm(*built, again);
    EXPECT_EQ(again, v) << k;
  }
  EXPECT_EQ(CreateDefEffByType(-1), nullptr);
  EXPECT_EQ(CreateDefEffByType(31), nullptr);
}

TEST(EffectParams, TheSlidersConversions) {
  // One lossy conversion: set puts a raw value into a default effect, shown reads the control
  // after the fill, and stored reads the effect rebuilt from that control.
  struct Row {
    const char* what;
    std::function<void(TImageEffect&)> set;
    TEffTypes kind;
    std::function<int(const TEffectFormValues&)> shown;
    int wantShown;
    std::function<double(TImageEffect&)> stored;
    double wantStored;
  };
  // Line width is divided by ten with halves going to the even number: 45 gives 4.5, shown as 4
  // and stored as 40, while 35 gives 3.5, also shown as 4 and stored as 40. The row for pixel size
  // 7 sets only the width and reads the height, so it also checks that one slider writes both
  // sides.
  const Row rows[] = {
      {"line width 45", [](TImageEffect& e) { As<TMosaicEffect>(e).LineWidth = 45; }, eftMosaicEffect,
       [](const TEffectFormValues& v) { return v.MosaicLine; }, 4,
       [](TImageEffect& e) { return As<TMosaicEffect>(e).LineWidth; }, 40},
      {"line width 35", [](TImageEffect& e) { As<TMosaicEffect>(e).LineWidth = 35; }, eftMosaicEffect,
       [](const TEffectFormValues& v) { return v.MosaicLine; }, 4,
       [](TImageEffect& e) { return As<TMosaicEffect>(e).LineWidth; }, 40},
      {"pixel size 7", [](TImageEffect& e) { As<TPixelizedEffect>(e).PixelW = 7; }, eftPixelizedEffect,
       [](const TEffectFormValues& v) { return v.PixelSize; }, 7,
       [](TImageEffect& e) { return As<TPixelizedEffect>(e).PixelH; }, 8},
      {"pixel size 8", [](TImageEffect& e) { As<TPixelizedEffect>(e).PixelW = 8; }, eftPixelizedEffect,
       [](const TEffectFormValues& v) { return v.PixelSize; }, 8,
       [](TImageEffect& e) { return As<TPixelizedEffect>(e).PixelW; }, 8},
      {"texture size 1.5", [](TImageEffect& e) { As<TTexturize_Effect>(e).Size = 1.5; }, eftTexturize_Effect,
       [](const TEffectFormValues& v) { return v.TextureSize; }, 15,
       [](TImageEffect& e) { return As<TTexturize_Effect>(e).Size; }, 1.5},
      {"cc hue 90", [](TImageEffect& e) { As<TDLLCorrectionR_Effect>(e).hue[4] = 90; }, eftDLLCorrectionR_Effect,
       [](const TEffectFormValues& v) { return v.CcHue[4]; }, 50,
       [](TImageEffect& e) { return As<TDLLCorrectionR_Effect>(e).hue[4]; }, 90},
      {"cc saturation 100 (kept lossy)", [](TImageEffect& e) { As<TDLLCorrectionR_Effect>(e).saturation[0] = 100; },
       eftDLLCorrectionR_Effect, [](const TEffectFormValues& v) { return v.CcSaturation[0]; }, 39,
       [](TImageEffect& e) { return As<TDLLCorrectionR_Effect>(e).saturation[0]; }, 99},
      {"brightness 150 held", [](TImageEffect& e) { As<TBCSEffect>(e).SetValues({150, 0, 0}); }, eftBCSEffect,
       [](const TEffectFormValues& v) { return v.Brightness; }, 100,
       [](TImageEffect& e) { return As<TBCSEffect>(e).Values().Brightness; }, 100},
      {"vignette opacity", [](TImageEffect& e) { As<TVignetteEffect>(e).Opacity = 200; }, eftVignetteEffect,
       [](const TEffectFormValues& v) { return v.VignetteOpacity; }, 55,
       [](TImageEffect& e) { return As<TVignetteEffect>(e).Opacity; }, 200},
  };
  // A new effect and form per row keep rows independent. For colour-correction saturation 100 the
  // path is 100 * 100 / 255 = 39.2, shown as 39, then 39 * 255 / 100 = 99.45, stored as 99.
  // Vignette opacity is shown reversed: 200 appears as 255 - 200 = 55 and returns as 200.
  for (const Row& r : rows) {
    std::unique_ptr<TImageEffect> e = CreateDefEffByType(r.kind);
    r.set(*e);
    TEffectFormValues v;
    EffectParamsToForm(*e, v);
    EXPECT_EQ(r.shown(v), r.wantShown) << r.what;
    std::unique_ptr<TImageEffect> built = EffectParamsFromForm(r.kind, v, true, e.get());
    EXPECT_DOUBLE_EQ(r.stored(*built), r.wantStored) << r.what;
  }
  // Colour-correction sliders store position * 180 / 100 and * 255 / 100, halves to even.
  struct Cc {
    int position, hue, value;
  };
  // Position 50 gives hue 90 and value 127.5, rounded to 128; position 90 gives 229.5, rounded to
  // 230. Position 3 gives 5.4 and 7.65, so 5 and 8. The last row holds the negative end of both
  // ranges.
  for (const Cc& c : {Cc{50, 90, 128}, Cc{1, 2, 3}, Cc{3, 5, 8}, Cc{90, 162, 230}, Cc{-100, -180, -255}}) {
    EXPECT_EQ(CcHueFromSlider(c.position), c.hue) << c.position;
    EXPECT_EQ(CcValueFromSlider(c.position), c.value) << c.position;
  }
  // 2.5 and 1.5 both go to 2, which plain rounding up of halves would not give.
  EXPECT_EQ(MosaicLineToSlider(25), 2);
  EXPECT_EQ(MosaicLineToSlider(15), 2);
}

TEST(EffectParams, FieldsNoPageShowsKeepTheEditedEffectsValues) {
  std::unique_ptr<TImageEffect> hsl = CreateDefEffByType(eftHSLEffect);
  As<THSLEffect>(*hsl).Saturation = 60;
  TEffectFormValues v;
  EffectParamsToForm(*hsl, v);
  // Changes a shown field after the fill, so the build has to take Hue from the form and
  // Saturation from the edited effect.
  v.Hue = 10;
  std::unique_ptr<TImageEffect> built = EffectParamsFromForm(eftHSLEffect, v, true, hsl.get());
  EXPECT_EQ(As<THSLEffect>(*built).Saturation, 60);
  EXPECT_EQ(As<THSLEffect>(*built).Hue, 10);
  // Without an edited effect of the kind, the defaults.
  EXPECT_EQ(As<THSLEffect>(*EffectParamsFromForm(eftHSLEffect, v, true, nullptr)).Saturation, 0);
  std::unique_ptr<TImageEffect> blur = CreateDefEffByType(eftBlurEffect);
  // An edited effect of another kind is ignored just like a null one, so Saturation is the default
  // 0.
  EXPECT_EQ(As<THSLEffect>(*EffectParamsFromForm(eftHSLEffect, v, true, blur.get())).Saturation, 0);
  // The enabled flag is the caller's: the built effect is enabled.
  hsl->Enabled = false;
  EXPECT_TRUE(EffectParamsFromForm(eftHSLEffect, v, true, hsl.get())->Enabled);
}

TEST(EffectParams, BlendBoxAndStrength) {
  std::unique_ptr<TImageEffect> bcs = CreateDefEffByType(eftBCSEffect);
  bcs->BlendingMode = 42;
  bcs->MasterAlpha = 90;
  TEffectFormValues v;
  EffectParamsToForm(*bcs, v);
  EXPECT_EQ(v.BlendIndex, 42);
  EXPECT_STREQ(kBlendOperationNames[size_t(v.BlendIndex)], "Стерео - случайное");
  EXPECT_EQ(v.CurrentAlpha, 90);
  bcs->BlendingMode = 77;  // no such entry: the first
  EffectParamsToForm(*bcs, v);
  EXPECT_EQ(v.BlendIndex, 0);
  // Strength only when asked for.
  v.CurrentAlpha = 10;
  // The form says 10 in both calls. With false the strength of the edited effect, 90, survives;
  // with true the form's 10 replaces it.
  EXPECT_EQ(EffectParamsFromForm(eftBCSEffect, v, false, bcs.get())->MasterAlpha, 90);
  EXPECT_EQ(EffectParamsFromForm(eftBCSEffect, v, true, bcs.get())->MasterAlpha, 10);
  // A kind without the blend choice never takes the box's operation.
  std::unique_ptr<TImageEffect> mask = CreateDefEffByType(eftNewCoolMaskEffect);
  ASSERT_FALSE(mask->ShowBlendMode);
  v.BlendIndex = 12;
  EXPECT_EQ(EffectParamsFromForm(eftNewCoolMaskEffect, v, true, mask.get())->BlendingMode, mask->BlendingMode);
  // Boxes without a selection index nothing and change nothing.
  v.BlendIndex = -1;
  bcs->BlendingMode = 5;
  EXPECT_EQ(EffectParamsFromForm(eftBCSEffect, v, true, bcs.get())->BlendingMode, 5);
  std::unique_ptr<TImageEffect> col = CreateDefEffByType(eftColorize_Effect);
  // The defaults are remembered before the build, so that an index of -1 can be shown to leave
  // both fields alone.
  const int32_t colour = As<TColorize_Effect>(*col).Colorize, op = As<TColorize_Effect>(*col).RenderOperaton;
  v.ColorizeIndex = -1;
  v.ColorizeBlendIndex = -1;
  std::unique_ptr<TImageEffect> c2 = EffectParamsFromForm(eftColorize_Effect, v, true, col.get());
  EXPECT_EQ(As<TColorize_Effect>(*c2).Colorize, colour);
  EXPECT_EQ(As<TColorize_Effect>(*c2).RenderOperaton, op);
}

TEST(EffectParams, PageBehaviours) {
  // Automatic pixel size: the store takes the size the slider shows.
  TEffectFormValues v;
  v.PixelAuto = true;
  v.PixelSize = 7;
  // The size follows 1300 / 64 = 20.3, giving 20. That is already even, so the store does not
  // round it further.
  ApplyAutoPixelSize(v, 1300, 700);
  EXPECT_EQ(v.PixelSize, 20);
  EXPECT_EQ(As<TPixelizedEffect>(*EffectParamsFromForm(eftPixelizedEffect, v, true)).PixelW, 20);
  // 9600 / 64 is exactly 150, so this call sits right on the limit.
  ApplyAutoPixelSize(v, 64 * 150, 10);  // at or beyond the maximum: the slider stays
  EXPECT_EQ(v.PixelSize, 20);
  v.PixelAuto = false;
  // With automatic size on, 640 / 64 would give 10; the unchanged 20 shows that the flag is
  // respected.
  ApplyAutoPixelSize(v, 640, 640);
  EXPECT_EQ(v.PixelSize, 20);

  // A custom colour selects "Прочее" and is kept by the next store.
  std::unique_ptr<TImageEffect> col = CreateDefEffByType(eftColorize_Effect);
  As<TColorize_Effect>(*col).UseCustomColor = true;
  As<TColorize_Effect>(*col).Color = 0x00AA55;
  TEffectFormValues c;
  EffectParamsToForm(*col, c);
  EXPECT_EQ(c.ColorizeIndex, kCustomColorIndex);
  EXPECT_TRUE(c.CustomColorShown);
  std::unique_ptr<TImageEffect> c2 = EffectParamsFromForm(eftColorize_Effect, c, true, col.get());
  EXPECT_TRUE(As<TColorize_Effect>(*c2).UseCustomColor);
  EXPECT_EQ(As<TColorize_Effect>(*c2).Color, 0x00AA55);
  // A preset colour selects its entry; an unknown one leaves the selection.
  As<TColorize_Effect>(*col).UseCustomColor = false;
  As<TColorize_Effect>(*col).Colorize = kColorPresets[14].Color;
  EffectParamsToForm(*col, c);
  EXPECT_EQ(c.ColorizeIndex, 14);
  EXPECT_FALSE(c.CustomColorShown);
  As<TColorize_Effect>(*col).Colorize = 0x010203;
  // The form is reused on purpose: 14 is left over from the previous fill, and an unknown colour
  // must not touch it.
  EffectParamsToForm(*col, c);
  EXPECT_EQ(c.ColorizeIndex, 14);

  // A vignette mask that is no shipped file leaves the radios; the store writes the checked one.
  std::unique_ptr<TImageEffect> vig = CreateDefEffByType(eftVignetteEffect);
  As<TVignetteEffect>(*vig).MaskFile = "/elsewhere/own.jpg";
  TEffectFormValues g;
  // The radio is set before the fill, since the fill is expected to leave it alone. The store then
  // writes the path for radio 1 over the effect's own file.
  g.VignetteMask = 1;
  EffectParamsToForm(*vig, g);
  EXPECT_EQ(g.VignetteMask, 1);
  EXPECT_EQ(As<TVignetteEffect>(*EffectParamsFromForm(eftVignetteEffect, g, true, vig.get())).MaskFile,
            VignetteMaskPath(1));

  // A texturize effect without a texture takes the first thumbnail, into the effect too.
  std::unique_ptr<TImageEffect> tex = CreateDefEffByType(eftTexturize_Effect);
  TEffectFormValues t;
  // The third argument is the fallback texture. It is written to the form and to the effect passed
  // in, so the caller's effect changes during a fill.
  EffectParamsToForm(*tex, t, "/data/Small/350.jpg");
  EXPECT_EQ(t.TextureImage, "/data/Small/350.jpg");
  EXPECT_EQ(As<TTexturize_Effect>(*tex).EffImage, "/data/Small/350.jpg");

  // Curves and levels travel through the shared records.
  std::unique_ptr<TImageEffect> cur = CreateDefEffByType(eftCurvesEffect);
  As<TCurvesEffect>(*cur).Curves().curve[1][10] = 99;
  TEffectFormValues cv;
  EffectParamsToForm(*cur, cv);
  EXPECT_EQ(SharedCurves().curve[1][10], 99);
  // Edits the shared record between fill and store without touching the form. The 77 can reach the
  // built effect only through SharedCurves().
  SharedCurves().curve[1][11] = 77;
  std::unique_ptr<TImageEffect> cur2 = EffectParamsFromForm(eftCurvesEffect, cv, true, cur.get());
  EXPECT_TRUE(As<TCurvesEffect>(*cur2).Preload());
  EXPECT_EQ(As<TCurvesEffect>(*cur2).Curves().curve[1][11], 77);
}

TEST(EffectParams, Tables) {
  EXPECT_STREQ(kBlendOperationNames[0], "Обычное");
  EXPECT_STREQ(kBlendOperationNames[29], "Интерполяция");
  // Red is the low byte: 35564 is red 236, green 138, blue 0, and 11649536 is red 0, green 194,
  // blue 177.
  EXPECT_EQ(kColorPresets[0].Color, 35564);
  EXPECT_EQ(kColorPresets[19].Color, 11649536);
  // Every preset colour is its red, green and blue in Windows order.
  EXPECT_EQ(kColorPresets[2].Color, 235 | (177 << 8) | (19 << 16));
  EXPECT_STREQ(kGradientStyleNames[22], "В форме бабочки");
  struct Page {
    TEffTypes kind;
    int page, height;
  };
  // Curves and levels share page 11 but need different heights, so the height depends on the kind
  // and not on the page alone. Page 0 with height 0 marks a kind that has no parameter page.
  for (const Page& p : {Page{eftBCSEffect, 1, 150}, Page{eftHSLEffect, 2, 120}, Page{eftCurvesEffect, 11, 470},
                        Page{eftLevelsEffect, 11, 350}, Page{eftTexturize_Effect, 19, 450},
                        Page{eftJitterEffect, 0, 0}, Page{eftGrayScaleEffect, 0, 0}}) {
    EXPECT_EQ(EffectPageOf(p.kind).Page, p.page) << int(p.kind);
    EXPECT_EQ(EffectPageOf(p.kind).Height, p.height) << int(p.kind);
  }
  EXPECT_EQ(AlignmentToRadio(2), 1);
  EXPECT_EQ(AlignmentToRadio(3), 2);
  EXPECT_EQ(AlignmentToRadio(1), 0);
  // With no radio checked, the store falls back to alignment 3, the one shown by radio 2.
  EXPECT_EQ(RadioToAlignment(-1), 3);
}

}  // namespace
}  // namespace vx
