// The texture and colour-layer effects over a 24-megapixel photo: mask,
// colour correction, light, colorize, toning (colour, gradient, picture) and
// texturize (tiled, single picture), with textures written by the benchmark
// itself into a program folder of its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "effects/AppUtils.h"
#include "effects/LayerBlend.h"
#include "effects/kinds/ColorCorrection.h"
#include "effects/kinds/Colorize.h"
#include "effects/kinds/MaskLight.h"
#include "platform/ImageHelpers.h"

namespace {

// 6000 x 4000 makes 24,000,000 pixels a pass, a product that still fits an int.
constexpr int kW = 6000, kH = 4000;

const vx::TBitmap32& Photo() {
  static vx::TBitmap32 b;
  // The static bitmap starts empty, so only the first call fills it; the fixed seed gives every
  // run of the program the same pixels.
  if (b.Empty()) {
    b.SetSize(kW, kH);
    std::mt19937 rng(1);
    // The OR sets the alpha byte to 255 and keeps the random colour: 0x12345678 becomes
    // 0xFF345678.
    for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] = rng() | 0xFF000000u;
  }
  return b;
}

// A program folder with the textures, made once.
const std::string& Folder() {
  // The lambda runs on the first call only. The path ends with '/', because callers append
  // relative names straight to it.
  static std::string dir = [] {
    // mkdtemp writes the unique name over the X's, so this has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/velvix-bench-XXXXXX";
    std::string d = std::string(mkdtemp(tmpl)) + "/";
    for (const char* sub : {"Data/Textures/NewMask", "Data/Textures/Sunlight", "Data/Textures/Toning", "Data/Textures/All"})
      std::filesystem::create_directories(d + sub);
    std::mt19937 rng(2);
    // With alpha true the random alpha byte stays, which gives a texture of mixed transparency;
    // otherwise every pixel is made opaque.
    auto make = [&](const std::string& rel, int w, int h, bool alpha) {
      vx::TBitmap32 t(w, h);
      for (size_t i = 0; i < t.PixelCount(); ++i) t.Bits()[i] = alpha ? rng() : (rng() | 0xFF000000u);
      vx::SaveBitmap32ToFile(&t, d + rel).ThrowIfFailed();
    };
    make("Data/Textures/NewMask/mask.png", 1500, 1000, true);
    make("Data/Textures/Sunlight/light.png", 1200, 800, false);
    make("Data/Textures/Toning/toning.png", 900, 600, false);
    make("Data/Textures/All/tile.png", 256, 256, true);
    make("Data/Textures/All/single.png", 1600, 1200, false);
    make("Data/Mask.png", 256, 256, true);
    return d;
  }();
  return dir;
}

// Times OnPaint32 alone. It paints into the bitmap it is given, so each pass gets a new copy of
// the photo, made while the clock is paused; otherwise a pass would start from the result of the
// one before.
template <class Effect>
void Run(benchmark::State& state, Effect& e) {
  vx::TBitmap32 b;
  for (auto _ : state) {
    state.PauseTiming();
    b = Photo();
    state.ResumeTiming();
    e.OnPaint32(b, vx::TRenderContext{});
    benchmark::DoNotOptimize(b.Bits());
  }
  // The cast comes first so that the whole product is 64-bit: 90 passes make 2,160,000,000 pixels,
  // more than an int holds.
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

void BM_Mask(benchmark::State& state) {
  vx::SetProgramDirForTesting(Folder());
  vx::TNewCoolMaskEffect e;
  e.EffImage = Folder() + "Data/Textures/NewMask/mask.png";
  e.InsideMaskEffectIndex = int(state.range(0));
  Run(state, e);
}
// Real time is used because the CPU time measured by default is that of the main thread, which
// leaves out work done on other threads.
BENCHMARK(BM_Mask)->Arg(0)->Arg(1)->Arg(2)->Arg(11)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColorCorrection(benchmark::State& state) {
  // The program folder is process-wide and an earlier benchmark may have left it at the texture
  // folder, so each benchmark that depends on it sets it first.
  vx::SetProgramDirForTesting("");  // the library beside the benchmark
  vx::TDLLCorrectionR_Effect e;
  e.hue[0] = 30;
  e.saturation[3] = -40;
  e.BW = state.range(0) != 0;
  Run(state, e);
  // The timed passes use a default context whose status nobody reads. One more paint of a 2 x 2
  // bitmap, with a status attached, shows whether the effect could work at all; if not, the
  // timings are marked as an error.
  vx::TRenderStatus status;
  vx::TRenderContext context;
  context.Status = &status;
  vx::TBitmap32 probe(2, 2);
  e.OnPaint32(probe, context);
  if (!status.Ok()) state.SkipWithError("libSaturation.so not found beside the benchmark");
}
BENCHMARK(BM_ColorCorrection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Light(benchmark::State& state) {
  vx::SetProgramDirForTesting(Folder());
  vx::TNewCoolLight_Effect e;
  e.EffImage = Folder() + "Data/Textures/Sunlight/light.png";
  e.MaskZoom = 150;
  e.UseSecure = state.range(0) != 0;
  Run(state, e);
}
BENCHMARK(BM_Light)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sets no program folder and no image, so it runs with whatever folder the benchmark before it
// left.
void BM_Colorize(benchmark::State& state) {
  vx::TColorize_Effect e;
  e.RenderOperaton = int(state.range(0));
  Run(state, e);
}
BENCHMARK(BM_Colorize)->Arg(vx::ielAverage)->Arg(vx::ielColor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Toning(benchmark::State& state) {
  vx::SetProgramDirForTesting(Folder());
  vx::TToning_Effect e;
  e.EffType = int(state.range(0));
  e.EffImage = Folder() + "Data/Textures/Toning/toning.png";
  Run(state, e);
}
BENCHMARK(BM_Toning)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Texturize(benchmark::State& state) {
  vx::SetProgramDirForTesting(Folder());
  vx::TTexturize_Effect e;
  e.EffType = int(state.range(0));
  // Type 0 takes the 256 x 256 tile with random alpha, type 1 the opaque 1600 x 1200 picture, so
  // the two rows differ in texture as well as in mode.
  e.EffImage = Folder() + (e.EffType == 0 ? "Data/Textures/All/tile.png" : "Data/Textures/All/single.png");
  Run(state, e);
}
BENCHMARK(BM_Texturize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
