/*
 * Checks the shadow correction effect from the bottom up: the blur kernel, the fast blur against
 * the plain line routine, the reduced helper copy, then the effect's keys, rendering, failure
 * handling and presets. Expected pictures are not stored but rebuilt from GaussianBlur32Reference,
 * MakeParams and adjust_sh, so the tests hold the effect to the order of these steps. The switches
 * for plain kernels, the serial thread pool and the adjust_sh hook belong to no object, so a test
 * that sets one has to set it back for those that follow.
 */
#include "effects/kinds/ShadowCorrection.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "effects/EffectFactory.h"
#include "effects/EffectsManager.h"
#include "effects/GimpLevelsSet.h"
#include "platform/CpuFeatures.h"
#include "platform/ThreadPool.h"
#include "support/EngineFakes.h"
#include "platform/support/RenderCompare.h"

namespace vx {
namespace {

using vx::test::SamePixels;

// The standard fixes the output of mt19937 for a given seed, so a failure can be repeated
// anywhere. Alpha is random as well, which lets the blur tests notice a wrong alpha.
TBitmap32 Random(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  TBitmap32 b(w, h);
  for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] = rng();
  return b;
}

// Keeps document order, so comparing the list pins the order of the keys as well as their names.
std::vector<std::string> KeyNames(const TElementDocXML* el) {
  std::vector<std::string> names;
  for (const auto& c : el->Elements()) names.push_back(c->Name);
  return names;
}

// The sign of sigma is ignored (-1.0 and 1.0 both give radius 2) and the radius is capped at 99,
// reached by 50 and 1000 alike. The weights must still add up to 1 after the tails are cut off, or
// a blur would change the brightness.
TEST(ShadowBlurKernel, TrimmedRadii) {
  const std::pair<double, int> cases[] = {{17.01, 58}, {1.0, 2}, {0.01, 1}, {50, 99}, {1000, 99}, {-1.0, 2}};
  for (auto [sigma, r] : cases) {
    const TShadowBlurKernel k = MakeShadowBlurKernel(sigma);
    EXPECT_EQ(k.Radius, r) << sigma;
    double s = 0;
    for (int i = -k.Radius; i <= k.Radius; ++i) s += k.At(i);
    EXPECT_NEAR(s, 1.0, 1e-6) << sigma;
    // Offset 3 lies outside the kernels of radius 1 and 2, so At has to accept offsets beyond
    // Radius.
    EXPECT_EQ(k.At(3), k.At(-3));
  }
  // Zero and NaN cannot give a bell curve; they must give the identity kernel, weight 1 in the
  // centre and 0 beside it, which leaves colours unchanged.
  for (double bad : {0.0, std::nan("")}) {
    const TShadowBlurKernel k = MakeShadowBlurKernel(bad);
    EXPECT_EQ(k.Radius, 1);
    EXPECT_EQ(k.At(0), 1.0f);
    EXPECT_EQ(k.At(1), 0.0f);
  }
}

TEST(ShadowBlur, UniformAreasStayAndAlphaBecomesOpaque) {
  // Exact equality matters here: with truncation, a weight sum just below 1 would turn white 255
  // into 254. The alphas 3 and 200 must both become 255.
  for (TColor32 c : {Color32(255, 255, 255, 3), Color32(0, 0, 0, 200)}) {
    TBitmap32 b(40, 30);
    b.Clear(c);
    GaussianBlur32(b, 17.01);
    for (size_t i = 0; i < b.PixelCount(); ++i) ASSERT_EQ(b.Bits()[i], SetAlpha(c, 255));
  }
  // A single bright pixel spreads symmetrically and is truncated.
  TBitmap32 dot(9, 9);
  dot.Clear(clBlack32);
  dot.Pixel(4, 4) = clWhite32;
  GaussianBlur32(dot, 1.0);
  EXPECT_EQ(dot.Pixel(3, 4), dot.Pixel(5, 4));
  EXPECT_EQ(dot.Pixel(4, 3), dot.Pixel(4, 5));
  EXPECT_EQ(dot.Pixel(0, 0), clBlack32);  // beyond radius 2 in both directions
  EXPECT_LT(RedComponent(dot.Pixel(4, 4)), 255);
}

// The vectorised, row-split and strip-split blur against the plain line
// routine, in both code paths, on sizes around the strip width and radii up
// to 99.
TEST(ShadowBlur, FastEqualsPlainLineRoutine) {
  // Several sizes are smaller than the kernel. For 33 x 5 with sigma 50 the radius is 99, so the
  // window hangs over both edges at every pixel and the edge handling decides the result.
  const struct {
    int w, h;
    double sigma;
  } cases[] = {{1, 1, 17.01}, {1, 37, 3.0}, {37, 1, 3.0}, {15, 17, 1.0}, {16, 16, 0.01},
               {33, 5, 50.0}, {70, 61, 17.01}, {250, 167, 17.01}, {5, 260, 70.0},
               {3, 600, 17.01}, {20, 513, 2.0}, {17, 257, 0.5}};
  for (bool plain : {false, true}) {
    SetPlainKernelsOnly(plain);
    for (const auto& c : cases) {
      // The seed depends on the size alone, so the vectorised and the plain pass blur the same
      // picture.
      TBitmap32 fast = Random(c.w, c.h, uint32_t(c.w * 31 + c.h));
      TBitmap32 ref = fast;
      GaussianBlur32(fast, c.sigma);
      GaussianBlur32Reference(ref, c.sigma);
      ASSERT_TRUE(SamePixels(fast, ref)) << c.w << "x" << c.h << " sigma " << c.sigma << " plain " << plain;
    }
  }
  // Back to the vectorised path, then one more comparison without worker threads: the result must
  // not depend on how the work is split.
  SetPlainKernelsOnly(false);
  SetThreadPoolSerial(true);
  TBitmap32 serial = Random(70, 61, 9);
  TBitmap32 ref = serial;
  GaussianBlur32(serial, 5.0);
  SetThreadPoolSerial(false);
  GaussianBlur32Reference(ref, 5.0);
  EXPECT_TRUE(SamePixels(serial, ref));
}

// The longer side becomes 250 and the other follows in proportion, rounded: 800 * 250 / 1200 =
// 166.7 gives 167. A side that would round to 0 is kept at 1 (375 * 250 / 1000000), but an empty
// picture gives 0 x 0.
TEST(ShadowHelperCopy, ReducedSizes) {
  EXPECT_EQ(ShadowReducedSize(1200, 800), (TPoint{250, 167}));
  EXPECT_EQ(ShadowReducedSize(800, 1200), (TPoint{167, 250}));
  EXPECT_EQ(ShadowReducedSize(500, 500), (TPoint{250, 250}));
  EXPECT_EQ(ShadowReducedSize(1000000, 375), (TPoint{250, 1}));
  EXPECT_EQ(ShadowReducedSize(0, 5), (TPoint{0, 0}));
}

// The shorter side decides: 374 x 380 is blurred at full size although its longer side is above
// 375, while 400 x 376 goes through the reduced copy.
TEST(ShadowHelperCopy, SmallSideBlursAtFullSize) {
  // 374 wide: blurred at its own size, equal to the plain blur.
  const TBitmap32 src = Random(374, 380, 2);
  TBitmap32 target;
  BlurredHelperCopy(src, target, 4.0);
  TBitmap32 ref = src;
  GaussianBlur32Reference(ref, 4.0);
  EXPECT_TRUE(SamePixels(target, ref));
  // 400 x 376: through a 250 x 235 copy, enlarged again; a flat area stays flat.
  TBitmap32 flat(400, 376);
  flat.Clear(Color32(90, 120, 150, 10));
  // target still has the size of the first picture, so the call must also resize a bitmap that is
  // already in use.
  BlurredHelperCopy(flat, target, 17.01);
  ASSERT_TRUE(target.SameSize(flat));
  for (size_t i = 0; i < target.PixelCount(); ++i) ASSERT_EQ(target.Bits()[i], Color32(90, 120, 150, 255));
}

TEST(ShadowCorrectionEffect, KeysDefaultsAndRoundTrip) {
  TShadowCorrectionEffect e;
  EXPECT_EQ(e.Name, "Коррекция теней");
  EXPECT_TRUE(e.Enabled);
  EXPECT_TRUE(e.IsDefault());
  EXPECT_TRUE(EffectKindRegistered(eftShadowCorrectionEffect));
  EXPECT_NE(dynamic_cast<TShadowCorrectionEffect*>(CreateEffect(eftShadowCorrectionEffect).get()), nullptr);

  TProjectFile x;
  TElementDocXML* root = x.AddElementXML("El0", nullptr);
  // Seven different values, so that two keys swapped in saving, loading or MakeParams show up.
  e.LightenDarkAreas = 1;
  e.DimmingLightAreas = 2;
  e.Detail = 3;
  e.Saturation = 4;
  e.Realism = 5;
  e.DepthOfProcessing = 6;
  e.ContrastEnhancement = 7;
  e.MasterAlpha = 100;
  e.SaveToXML(x, root);
  TElementDocXML* el = root->FindElement("TShadowCorrectionEffect");
  ASSERT_NE(el, nullptr);
  EXPECT_EQ(KeyNames(el), (std::vector<std::string>{"E", "MasterAlpha", "BlendingMode", "LightenDarkAreas",
                                                     "DimmingLightAreas", "Detail", "Saturation", "Realism",
                                                     "DepthOfProcessing", "ContrastEnhancement"}));
  TShadowCorrectionEffect back;
  back.LoadFromXML(x, root);
  EXPECT_EQ(back.LightenDarkAreas, 1);
  EXPECT_EQ(back.DimmingLightAreas, 2);
  EXPECT_EQ(back.Detail, 3);
  EXPECT_EQ(back.Saturation, 4);
  EXPECT_EQ(back.Realism, 5);
  EXPECT_EQ(back.DepthOfProcessing, 6);
  EXPECT_EQ(back.ContrastEnhancement, 7);
  EXPECT_EQ(back.MasterAlpha, 100);
  TShadowCorrectionEffect copy;
  copy.CopyFrom(&back);
  EXPECT_EQ(copy.Realism, 5);
  EXPECT_EQ(copy.ContrastEnhancement, 7);

  // Without its element every key takes its default.
  TProjectFile y;
  TElementDocXML* empty = y.AddElementXML("El0", nullptr);
  // back still holds the values 1 to 7, so this passes only if loading resets each field instead
  // of skipping missing keys.
  back.LoadFromXML(y, empty);
  EXPECT_TRUE(back.IsDefault());
  EXPECT_TRUE(back.Enabled);
  EXPECT_EQ(back.MasterAlpha, 255);

  // e still holds 1 to 7. Saturation feeds both colour parameters, Realism arrives as
  // caller_extra, and the gain limit runs against DepthOfProcessing: 100 - 6 = 94.
  const AdjustShParams p = e.MakeParams();
  EXPECT_EQ(p.highlight_dimming, 2);
  EXPECT_EQ(p.shadow_lightening, 1);
  EXPECT_EQ(p.local_mean_weight, 3);
  EXPECT_EQ(p.highlight_colour, 4);
  EXPECT_EQ(p.shadow_colour, 4);
  EXPECT_EQ(p.gain_limit, 94);
  EXPECT_EQ(p.caller_extra, 5);
}

TEST(ShadowCorrectionEffect, DefaultsRenderNothing) {
  TShadowCorrectionEffect e;
  TBitmap32 b = vxtest::TestPicture(20, 10);
  b.DrawMode = TDrawMode::dmOpaque;
  const TBitmap32 before = b;
  e.OnPaint32(b, {});
  EXPECT_TRUE(SamePixels(b, before));
  EXPECT_EQ(b.DrawMode, TDrawMode::dmOpaque);
  TBitmap32 empty;
  // One non-default value takes the effect past its early return for defaults, so the empty bitmap
  // itself has to be handled.
  e.ContrastEnhancement = 1;
  e.OnPaint32(empty, {});
  EXPECT_TRUE(empty.Empty());
}

// The render is adjust_sh on the photo against its blurred copy, then (only
// for ContrastEnhancement 1) the contrast stretch; 2 enables the correction
// without the stretch.
TEST(ShadowCorrectionEffect, RenderIsCorrectionAgainstTheBlurredCopy) {
  for (auto [ce, w, h] : {std::tuple{1, 48, 40}, {2, 48, 40}, {2, 60, 700}}) {
    const TBitmap32 photo = vxtest::TestPicture(w, h, 180);
    TShadowCorrectionEffect e;
    e.ContrastEnhancement = ce;
    e.LightenDarkAreas = 60;
    e.Realism = 30;
    TBitmap32 b = photo;
    b.DrawMode = TDrawMode::dmOpaque;
    e.OnPaint32(b, {});
    EXPECT_EQ(b.DrawMode, TDrawMode::dmBlend);

    TBitmap32 expected = photo;  // blurred at full size: one side is below 375
    // Must follow the effect's own formula: Realism 30 gives sigma 3.01. The added 0.01 keeps
    // sigma above zero when Realism is 0.
    GaussianBlur32Reference(expected, 30 / 100.0 * 10 + 0.01);
    const AdjustShParams p = e.MakeParams();
    // The second buffer is both input and output: it goes in as the blurred copy and comes out as
    // the corrected picture, while the photo is only read.
    adjust_sh(photo.Bits(), expected.Bits(), photo.Width(), photo.Height(), &p);
    if (ce == 1) AutoLevelsClip32Reference(expected);
    expected.DrawMode = TDrawMode::dmBlend;
    ASSERT_TRUE(SamePixels(b, expected)) << ce << " " << w << "x" << h;
    EXPECT_EQ(AlphaComponent(b.Pixel(3, 3)), 180);  // the photo's alpha
  }
}

// A failing step leaves the photo as it was (not the half-made blurred
// copy); the error goes no further and the draw mode still becomes blend.
TEST(ShadowCorrectionEffect, FailureLeavesThePhoto) {
  TShadowCorrectionEffect e;
  e.LightenDarkAreas = 70;
  TBitmap32 b = vxtest::TestPicture(16, 12);
  b.DrawMode = TDrawMode::dmOpaque;
  const TBitmap32 before = b;
  // The hook makes adjust_sh throw after the blurred copy has been made. It is removed before the
  // second render, whose changed pixels show that the first one failed because of the hook and not
  // because the settings do nothing.
  SetAdjustShHookForTesting([] { throw std::runtime_error("adjust_sh failed"); });
  EXPECT_NO_THROW(e.OnPaint32(b, {}));
  SetAdjustShHookForTesting(nullptr);
  EXPECT_TRUE(std::equal(b.Bits(), b.Bits() + b.PixelCount(), before.Bits()));
  EXPECT_EQ(b.DrawMode, TDrawMode::dmBlend);
  e.OnPaint32(b, {});
  EXPECT_FALSE(std::equal(b.Bits(), b.Bits() + b.PixelCount(), before.Bits()));
}

TEST(ShadowCorrectionEffect, PresetThroughTheEffectStack) {
  vxtest::TempDir dir;
  TEffectsManager stack;
  // The stack keeps the effect and returns a pointer to it, so values set through e are the ones
  // saved in the preset.
  auto* e = dynamic_cast<TShadowCorrectionEffect*>(stack.CreateEffByType(eftShadowCorrectionEffect));
  ASSERT_NE(e, nullptr);
  e->DimmingLightAreas = 40;
  e->Realism = 20;
  stack.SavePresetToFile(dir.File("s.eff"));
  TEffectsManager loaded;
  loaded.LoadPresetFromFile(dir.File("s.eff"));
  ASSERT_EQ(loaded.EffectsCount(), 1);
  TBitmap32 photo = vxtest::TestPicture(30, 20);
  TBitmap32 direct = photo;
  TShadowCorrectionEffect same;
  same.DimmingLightAreas = 40;
  same.Realism = 20;
  same.OnPaint32(direct, {});
  // A single effect at default alpha and blending must come out of the stack exactly as when it is
  // painted directly.
  loaded.OnPaint(photo, {});
  for (size_t i = 0; i < photo.PixelCount(); ++i) ASSERT_EQ(photo.Bits()[i], direct.Bits()[i]) << i;
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Only survival and an unchanged size are required, not particular pixels. By the sigma formula
// above, Realism -1 would give -0.09 and INT32_MAX about 214748365, so the blur has to cope with
// negative and huge values. ContrastEnhancement stays 1 to run the contrast stretch too.
TEST(ShadowCorrectionHostile, ExtremeParametersRender) {
  const TBitmap32 photo = vxtest::TestPicture(24, 20);
  for (int32_t v : {INT32_MIN, -1, 1000, INT32_MAX}) {
    TShadowCorrectionEffect e;
    e.LightenDarkAreas = v;
    e.DimmingLightAreas = v;
    e.Detail = v;
    e.Saturation = v;
    e.Realism = v;
    e.DepthOfProcessing = v;
    e.ContrastEnhancement = 1;
    TBitmap32 b = photo;
    e.OnPaint32(b, {});
    EXPECT_TRUE(b.SameSize(photo));
  }
}

}  // namespace
}  // namespace vx
