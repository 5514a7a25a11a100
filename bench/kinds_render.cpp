// Every effect kind over a 24-megapixel photo, two ways: through the effect
// stack from a preset file (the files velvix-render reads), written at
// start-up by the engine into a program folder of the benchmark's own with
// its masks, textures and the colour-correction library; and the effect's
// own OnPaint32 on the photo, without the stack's copies and blending.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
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

namespace {

namespace fs = std::filesystem;
// 6000 by 4000 is 24,000,000 pixels, the number both benchmarks multiply by their iterations to
// report pixels per second.
constexpr int kW = 6000, kH = 4000;

// Built on the first call and kept for the whole process. Callers must copy it before painting, as
// the effects work in place.
const vx::TBitmap32& Photo() {
  static vx::TBitmap32 b;
  if (b.Empty()) {
    b.SetSize(kW, kH);
    std::mt19937 rng(1);
    // Smooth ramps with a little noise: a photo-like spread of values.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // One value from 0 to 31 is added to red, green and blue alike, so the noise changes
        // brightness more than colour. The largest sums are 40 + 149 + 31 = 220 for red, 230 for
        // green and 210 for blue, so the casts to a byte do not wrap.
        const uint32_t n = rng() & 0x1F;
        b.Pixel(x, y) = vx::Color32(uint8_t(40 + (x * 150 / kW) + n), uint8_t(30 + (y * 170 / kH) + n),
                                    uint8_t(60 + ((x + y) * 120 / (kW + kH)) + n), 255);
      }
  }
  return b;
}

// The renders take a preview of 1200 pixels.
vx::TRenderContext BenchContext() {
  vx::TRenderContext c;
  c.PreviewWidth = 1200;
  return c;
}

std::string PresetPath(int kind);

// The program folder, its pictures and one preset per kind, made once.
const std::string& Folder() {
  // The lambda runs on the first call only. The path ends in a slash, and callers append file
  // names to it directly.
  static std::string dir = [] {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/velvix-bench-kinds-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    std::string d = std::string(made) + "/";
    for (const char* sub : {"Resources/Vignette", "Resources/OldPhoto", "Data/Textures/NewMask",
                            "Data/Textures/Sunlight/Horizontal", "Data/Textures/Toning", "Data/Textures/All"})
      fs::create_directories(d + sub);
    // With an error code the copy does not throw when the library cannot be copied, and the rest
    // of the folder is still built.
    std::error_code ec;
    fs::copy_file(std::string(VELVIX_BIN_DIR) + "/" + vx::kSaturationLibraryName, d + vx::kSaturationLibraryName,
                  fs::copy_options::overwrite_existing, ec);
    // The pictures draw from one generator in turn, so adding or reordering the calls below
    // changes the contents of those that follow.
    std::mt19937 rng(2);
    auto make = [&](const std::string& rel, int w, int h, bool alpha) {
      vx::TBitmap32 t(w, h);
      // With alpha the random word is stored whole, so transparency varies. Without it the top
      // byte is forced to FF: 0x12345678 becomes 0xFF345678, an opaque pixel.
      for (size_t i = 0; i < t.PixelCount(); ++i) t.Bits()[i] = alpha ? rng() : (rng() | 0xFF000000u);
      vx::SaveBitmap32ToFile(&t, d + rel).ThrowIfFailed();
    };
    make("Resources/Vignette/0.jpg", 800, 600, false);
    make("Resources/OldPhoto/0.jpg", 800, 600, false);
    make("Data/Textures/NewMask/mask.png", 1500, 1000, true);
    make("Data/Textures/Sunlight/Horizontal/32.jpg", 1200, 800, false);
    // Data itself is not in the list of folders above; it exists as the parent of Data/Textures.
    make("Data/Mask.png", 256, 256, true);
    make("Data/Textures/Toning/toning.png", 900, 600, false);
    make("Data/Textures/All/tile.png", 256, 256, true);
    make("grain.png", 1500, 1000, false);
    return d;
  }();
  return dir;
}

// Parameters that give each kind real work.
void Configure(vx::TImageEffect& e, const std::string& d) {
  using namespace vx;
  // The casts are to references, so an effect whose class does not match its kind throws
  // std::bad_cast. Kinds without a case keep the parameters they were created with.
  switch (e.EFType) {
    case eftBCSEffect: dynamic_cast<TBCSEffect&>(e).SetValues({20, 15, -40}); break;
    case eftHSLEffect: {
      auto& h = dynamic_cast<THSLEffect&>(e);
      h.Hue = 40;
      h.Saturation = 30;
      h.Lightness = -10;
      break;
    }
    case eftShadowCorrectionEffect: dynamic_cast<TShadowCorrectionEffect&>(e).LightenDarkAreas = 60; break;
    case eftNewCoolMaskEffect: dynamic_cast<TNewCoolMaskEffect&>(e).EffImage = d + "Data/Textures/NewMask/mask.png"; break;
    case eftBlurEffect: dynamic_cast<TBlurEffect&>(e).SetAmount(10); break;
    case eftCurvesEffect: {
      auto& c = dynamic_cast<TCurvesEffect&>(e);
      // Inverts the curve at index 1: 0 becomes 255, 100 becomes 155 and 255 becomes 0.
      for (int i = 0; i < 256; ++i) c.Curves().curve[1][i] = uint8_t(255 - i);
      break;
    }
    case eftLevelsEffect: dynamic_cast<TLevelsEffect&>(e).ActiveLevels().OutputMinValues[3] = 100; break;
    case eftDLLCorrectionR_Effect: {
      auto& c = dynamic_cast<TDLLCorrectionR_Effect&>(e);
      // Hue is shifted at indices 0, 3 and 5 and saturation at 1 and 4, so no index carries both.
      c.hue = {30, 0, 0, 20, 0, -40, 0, 0};
      c.saturation = {0, 10, 0, 0, 30, 0, 0, 0};
      break;
    }
    case eftPhotoNoise_Effect: {
      auto& p = dynamic_cast<TPhotoNoise_Effect&>(e);
      // The mask type and its picture are set together; grain.png is the opaque noise that
      // Folder() wrote.
      p.PHNType = phnMask;
      p.MaskImage = d + "grain.png";
      break;
    }
    case eftSharpen_Effect: dynamic_cast<TSharpen_Effect&>(e).Param = 3; break;
    case eftNewCoolLight_Effect: dynamic_cast<TNewCoolLight_Effect&>(e).UseSecure = true; break;
    case eftHighPass_Effect: dynamic_cast<THighPass_Effect&>(e).Param = 2; break;
    case eftToning_Effect: {
      auto& t = dynamic_cast<TToning_Effect&>(e);
      t.EffType = 2;
      t.EffImage = d + "Data/Textures/Toning/toning.png";
      break;
    }
    case eftTexturize_Effect: dynamic_cast<TTexturize_Effect&>(e).EffImage = d + "Data/Textures/All/tile.png"; break;
    default: break;
  }
}

// Writes the preset the first time a kind is asked for, for example kind7.eff, and afterwards
// returns the existing file. The folder is new for this process, so a file found there comes from
// this run.
std::string PresetPath(int kind) {
  const std::string p = Folder() + "kind" + std::to_string(kind) + ".eff";
  if (!fs::exists(p)) {
    // Set before the effect is created, configured and saved, so that all of it happens with the
    // benchmark's own program folder in force.
    vx::SetProgramDirForTesting(Folder());
    vx::TEffectsManager m;
    Configure(*m.CreateEffByType(vx::TEffTypes(kind)), Folder());
    m.SavePresetToFile(p);
  }
  return p;
}

// The manager must be empty on entry if the preset's effect is to be the one at index 0, where
// BM_Direct looks for it.
void SetUpKind(int kind, vx::TEffectsManager& m) {
  const std::string preset = PresetPath(kind);
  // PresetPath sets the program folder only when it has to write the file, so it is set here as
  // well for a preset that already exists.
  vx::SetProgramDirForTesting(Folder());
  m.LoadPresetFromFile(preset);
}

void BM_Preset(benchmark::State& state) {
  const int kind = int(state.range(0));
  vx::TEffectsManager m;
  SetUpKind(kind, m);
  vx::TBitmap32 b;
  for (auto _ : state) {
    state.PauseTiming();
    // Copied with the clock stopped. Without a fresh copy the effect would run on its own previous
    // output.
    b = Photo();
    state.ResumeTiming();
    m.OnPaint(b, BenchContext());
    benchmark::DoNotOptimize(b.Bits());
  }
  state.SetLabel(vx::EffTypeClassName(vx::TEffTypes(kind)));
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
// DenseRange includes both ends, hence the - 1. Real time is wall-clock time, which also covers
// work done on other threads.
BENCHMARK(BM_Preset)->DenseRange(0, vx::kEffTypeCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Direct(benchmark::State& state) {
  const int kind = int(state.range(0));
  vx::TEffectsManager m;
  SetUpKind(kind, m);
  vx::TImageEffect* e = m.GetEffect(0);
  // The preset was saved with a single effect, so a null here means it did not load. The run is
  // then reported as an error and left before the loop.
  if (!e) {
    state.SkipWithError("preset without its effect");
    return;
  }
  vx::TBitmap32 b;
  for (auto _ : state) {
    state.PauseTiming();
    b = Photo();
    state.ResumeTiming();
    // Bypasses the manager, so the difference from BM_Preset for the same kind is what the stack
    // adds.
    e->OnPaint32(b, BenchContext());
    benchmark::DoNotOptimize(b.Bits());
  }
  state.SetLabel(vx::EffTypeClassName(vx::TEffTypes(kind)));
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_Direct)->DenseRange(0, vx::kEffTypeCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
