// Every effect kind end to end: a preset written by the engine, rendered by
// the command-line tool from a program folder of its own (masks, textures and
// the colour-correction library made or copied by the test), gives exactly
// the picture the engine renders in process from the same preset.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "effects/AppUtils.h"
#include "effects/EffectFactory.h"
#include "effects/EffectsManager.h"
#include "effects/kinds/BasicEffects.h"
#include "effects/kinds/BlurNoise.h"
#include "effects/kinds/ColorCorrection.h"
#include "effects/kinds/Colorize.h"
#include "effects/kinds/CurvesLevels.h"
#include "effects/kinds/MaskLight.h"
#include "effects/kinds/ShadowCorrection.h"
#include "platform/ImageHelpers.h"
#include "platform/Numeric.h"
#include "support/EngineFakes.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A picture with smooth ramps and a bright and a dark corner, so that masks,
// textures and tone changes all show.
TBitmap32 Ramp(int w, int h, int seed) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Pixel(x, y) = Color32(uint8_t((x * 255 / std::max(1, w - 1) + seed) & 0xFF),
                              uint8_t((y * 255 / std::max(1, h - 1) + 2 * seed) & 0xFF),
                              uint8_t(((x + y) * 97 + 3 * seed) & 0xFF), 255);
  return b;
}

class KindsThroughTheTool : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new vxtest::TempDir();
    const std::string d = dir_->Path();
    for (const char* sub : {"Resources/Vignette", "Resources/OldPhoto", "Data/Textures/NewMask",
                            "Data/Textures/Sunlight/Horizontal", "Data/Textures/Toning", "Data/Textures/All"})
      fs::create_directories(d + sub);
    // The tool takes its program folder from where it lies: a copy of it
    // here reads the test's own data (the libraries it links it finds
    // through its run path; the colour-correction library lies beside it).
    const std::string bin = std::string(VELVIX_BIN_DIR) + "/";
    fs::copy_file(bin + "velvix-render", d + "velvix-render", fs::copy_options::overwrite_existing);
    fs::copy_file(bin + kSaturationLibraryName, d + kSaturationLibraryName, fs::copy_options::overwrite_existing);
    auto save = [&](const std::string& rel, const TBitmap32& b) {
      ASSERT_TRUE(SaveBitmap32ToFile(&b, d + rel)) << rel;
    };
    save("Resources/Vignette/0.jpg", Ramp(30, 20, 5));
    save("Resources/OldPhoto/0.jpg", Ramp(20, 30, 60));
    save("Data/Textures/NewMask/m.png", Ramp(16, 12, 90));
    save("Data/Textures/Sunlight/Horizontal/32.jpg", Ramp(40, 24, 17));
    save("Data/Mask.png", Ramp(8, 8, 200));
    save("Data/Textures/Toning/t.png", Ramp(9, 7, 33));
    save("Data/Textures/All/tex.png", Ramp(5, 4, 71));
    // Outside the program folder: the preset embeds it.
    outside_ = new vxtest::TempDir();
    const TBitmap32 grain = Ramp(13, 17, 121);
    ASSERT_TRUE(SaveBitmap32ToFile(&grain, outside_->File("grain.png")));
    // At least 51 pixels a side, so that the jitter radius (1 % of the
    // shorter side) is not 0.
    // Channels held to 40..167, so that the automatic levels stretch them.
    photo_ = new TBitmap32(vxtest::TestPicture(64, 52));
    for (size_t i = 0; i < photo_->PixelCount(); ++i) {
      const TColor32 p = photo_->Bits()[i];
      photo_->Bits()[i] = Color32(uint8_t(40 + RedComponent(p) / 2), uint8_t(40 + GreenComponent(p) / 2),
                                  uint8_t(40 + BlueComponent(p) / 2), 255);
    }
    save("photo.png", *photo_);
  }
  static void TearDownTestSuite() {
    delete photo_;
    delete dir_;
    delete outside_;
    outside_ = nullptr;
    photo_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override { SetProgramDirForTesting(dir_->Path()); }
  void TearDown() override { SetProgramDirForTesting(""); }

  // Parameters that make each kind change the test picture, pictures from
  // the program folder where the kind takes one.
  static void Configure(TImageEffect& e) {
    const std::string d = dir_->Path();
    switch (e.EFType) {
      case eftBCSEffect: dynamic_cast<TBCSEffect&>(e).SetValues({20, 15, -40}); break;
      case eftHSLEffect: {
        auto& h = dynamic_cast<THSLEffect&>(e);
        h.Hue = 40;
        h.Saturation = 30;
        h.Lightness = -10;
        break;
      }
      case eftMosaicEffect: dynamic_cast<TMosaicEffect&>(e).CountElements = 40; break;
      case eftShadowCorrectionEffect: dynamic_cast<TShadowCorrectionEffect&>(e).LightenDarkAreas = 60; break;
      case eftNewCoolMaskEffect: dynamic_cast<TNewCoolMaskEffect&>(e).EffImage = d + "Data/Textures/NewMask/m.png"; break;
      case eftBlurEffect: dynamic_cast<TBlurEffect&>(e).SetAmount(2); break;
      case eftCurvesEffect: {
        auto& c = dynamic_cast<TCurvesEffect&>(e);
        for (int i = 0; i < 256; ++i) c.Curves().curve[1][i] = uint8_t(255 - i);
        break;
      }
      case eftLevelsEffect: dynamic_cast<TLevelsEffect&>(e).ActiveLevels().OutputMinValues[3] = 100; break;
      case eftDLLCorrectionR_Effect: {
        auto& c = dynamic_cast<TDLLCorrectionR_Effect&>(e);
        c.hue = {30, 0, 0, 20, 0, -40, 0, 0};
        c.saturation = {0, 10, 0, 0, 30, 0, 0, 0};
        break;
      }
      case eftPhotoNoise_Effect: {
        auto& p = dynamic_cast<TPhotoNoise_Effect&>(e);
        p.PHNType = phnMask;
        p.MaskImage = outside_->File("grain.png");  // stored inside the preset
        break;
      }
      case eftSharpen_Effect: dynamic_cast<TSharpen_Effect&>(e).Param = 3; break;
      case eftNewCoolLight_Effect: dynamic_cast<TNewCoolLight_Effect&>(e).UseSecure = true; break;
      case eftHighPass_Effect: dynamic_cast<THighPass_Effect&>(e).Param = 1; break;
      case eftToning_Effect: {
        auto& t = dynamic_cast<TToning_Effect&>(e);
        t.EffType = 2;
        t.EffImage = d + "Data/Textures/Toning/t.png";
        break;
      }
      case eftTexturize_Effect: dynamic_cast<TTexturize_Effect&>(e).EffImage = d + "Data/Textures/All/tex.png"; break;
      default: break;
    }
  }

  static int RunTool(const std::string& args, std::string& output) {
    const std::string cmd = Quote(dir_->Path() + "velvix-render") + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    const int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

  // Writes the kind's preset, renders it in process and through the tool
  // (preview width 0: the photo's own) and compares.
  static void Check(TEffTypes kind, int previewWidth, TBitmap32* rendered = nullptr);

  static vxtest::TempDir* dir_;
  static vxtest::TempDir* outside_;
  static TBitmap32* photo_;
};

vxtest::TempDir* KindsThroughTheTool::dir_ = nullptr;
vxtest::TempDir* KindsThroughTheTool::outside_ = nullptr;
TBitmap32* KindsThroughTheTool::photo_ = nullptr;

TEST_P(KindsThroughTheTool, PresetRendersAsInTheEngine) { Check(TEffTypes(GetParam()), 0); }

// Lengths given for the preview (pixelize cell, jitter radius, high-pass
// amount, texture size) are scaled by the tool's preview width as by the
// main window's.
class KindsScaledByThePreview : public KindsThroughTheTool {};

TEST_P(KindsScaledByThePreview, PreviewWidthScalesAsInTheEngine) {
  TBitmap32 own, scaled;
  Check(TEffTypes(GetParam()), 0, &own);
  Check(TEffTypes(GetParam()), 25, &scaled);
  ASSERT_FALSE(own.Empty());
  EXPECT_FALSE(std::equal(own.Bits(), own.Bits() + own.PixelCount(), scaled.Bits())) << "the preview width changed nothing";
}

void KindsThroughTheTool::Check(TEffTypes kind, int previewWidth, TBitmap32* rendered) {
  const std::string d = dir_->Path();
  const std::string preset = d + "kind" + std::to_string(int(kind)) + ".eff";
  const std::string out = d + "out" + std::to_string(int(kind)) + "_" + std::to_string(previewWidth) + ".png";
  {
    TEffectsManager m;
    TImageEffect* e = m.CreateEffByType(kind);
    ASSERT_NE(e, nullptr);
    Configure(*e);
    m.SavePresetToFile(preset);
  }
  // The grain picture travels inside the preset: the tool must not need it.
  const bool grain = kind == eftPhotoNoise_Effect;
  const std::string grainPath = outside_->File("grain.png");
  if (grain) fs::rename(grainPath, grainPath + ".away");

  TBitmap32 expected = *photo_;
  {
    vxtest::TestRender mw;
    mw.Preview = previewWidth > 0 ? previewWidth : photo_->Width();
    mw.Photo = *photo_;
    TEffectsManager in;
    in.LoadPresetFromFile(preset);
    ASSERT_EQ(in.EffectsCount(), 1);
    // The tool starts with both generators as the program loads them.
    SetNoiseRandSeed(0);
    ResetRandomState();
    in.OnPaint(expected, mw.Context());
  }
  std::string output;
  const std::string preview = previewWidth > 0 ? "--preview-width " + std::to_string(previewWidth) + " " : "";
  const int status = RunTool(preview + Quote(d + "photo.png") + " " + Quote(preset) + " " + Quote(out), output);
  if (grain) fs::rename(grainPath + ".away", grainPath);
  ASSERT_EQ(status, 0) << output;

  bool changed = false;
  for (size_t i = 0; i < expected.PixelCount(); ++i)
    changed |= (expected.Bits()[i] & 0x00FFFFFFu) != (photo_->Bits()[i] & 0x00FFFFFFu);
  EXPECT_TRUE(changed) << EffTypeClassName(kind) << ": the preset should change the picture";

  TBitmap32 got;
  std::string error;
  error = LoadPictureToBitmap32(&got, out, 0, 0).Reason();
  ASSERT_EQ(error, "");
  ASSERT_TRUE(got.SameSize(expected));
  for (size_t i = 0; i < got.PixelCount(); ++i)
    ASSERT_EQ(got.Bits()[i] & 0x00FFFFFFu, expected.Bits()[i] & 0x00FFFFFFu)
        << EffTypeClassName(kind) << " pixel " << i % size_t(got.Width()) << "," << i / size_t(got.Width());
  if (rendered) *rendered = expected;
}

INSTANTIATE_TEST_SUITE_P(AllKinds, KindsThroughTheTool, ::testing::Range(0, kEffTypeCount),
                         [](const auto& info) { return EffTypeClassName(TEffTypes(info.param)); });
INSTANTIATE_TEST_SUITE_P(ScaledKinds, KindsScaledByThePreview,
                         ::testing::Values(int(eftPixelizedEffect), int(eftJitterEffect), int(eftHighPass_Effect),
                                           int(eftTexturize_Effect)),
                         [](const auto& info) { return EffTypeClassName(TEffTypes(info.param)); });

}  // namespace
}  // namespace vx
