// The tone tools and the blur-based effects at 24 megapixels (6000 x 4000):
// the shadow correction's own Gaussian blur on the whole image (both code
// paths; the effect itself blurs a 250-pixel copy, also measured), the blur
// effect through the picture layer's fixed-point blur, the curves and levels
// mappings, the clipped auto levels, film grain, noise, sharpen and high pass.
#include <benchmark/benchmark.h>

#include <random>

#include "effects/GimpLevelsSet.h"
#include "effects/kinds/BlurNoise.h"
#include "effects/kinds/CurvesLevels.h"
#include "effects/kinds/ShadowCorrection.h"
#include "platform/CpuFeatures.h"

namespace {

using namespace vx;

// The image size is also the divisor of the gradients in Photo(), which therefore stay within a
// byte.
constexpr int kW = 6000, kH = 4000;

// Builds one shared photo on first use: gradients with noise on top, the same in every run because
// the seed is fixed. Benchmarks get it as const and work on copies.
const TBitmap32& Photo() {
  static const TBitmap32 photo = [] {
    TBitmap32 b(kW, kH);
    std::mt19937 rng(3);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // The mask leaves noise of 0 to 31 in each of the three colour bytes and none in the alpha
        // byte.
        const uint32_t n = rng() & 0x1F1F1F;
        // The noise is added to the packed pixel as one number, so a byte that overflows carries
        // into the next: 254 + 31 = 285 leaves 29 and adds 1 to the byte above.
        b.Pixel(x, y) = Color32(uint8_t((x * 255) / kW), uint8_t((y * 255) / kH), uint8_t((x + y) & 0xFF)) + n;
        // A carry out of the highest colour byte lands in alpha, so alpha is set back to 255 here.
        b.Pixel(x, y) |= 0xFF000000u;
      }
    return b;
  }();
  return photo;
}

// Hands fn a new copy of the photo on every pass, with the copying outside the timing. The callers
// set up their effect before this call, so construction and parameters are not timed either.
void RunOn(benchmark::State& state, const std::function<void(TBitmap32&)>& fn) {
  TBitmap32 b;
  for (auto _ : state) {
    state.PauseTiming();
    b = Photo();
    state.ResumeTiming();
    fn(b);
    benchmark::DoNotOptimize(b.Bits());
  }
  // Counting pixels as items makes the reported rate pixels per second, comparable between
  // benchmarks whatever their pass count.
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

void BM_ShadowGaussianBlur32(benchmark::State& state) {
  // The argument is named avx2, so 0 asks for the plain kernels and 1 leaves the choice open.
  SetPlainKernelsOnly(state.range(0) == 0);
  RunOn(state, [](TBitmap32& b) { GaussianBlur32(b, 17.01); });
  // The switch outlives this function, so it is put back for the benchmarks that run afterwards.
  SetPlainKernelsOnly(false);
}
BENCHMARK(BM_ShadowGaussianBlur32)->Arg(1)->Arg(0)->ArgName("avx2")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShadowCorrectionEffect(benchmark::State& state) {
  TShadowCorrectionEffect e;
  e.LightenDarkAreas = 50;
  e.ContrastEnhancement = 1;
  RunOn(state, [&](TBitmap32& b) { e.OnPaint32(b, vx::TRenderContext{}); });
}
BENCHMARK(BM_ShadowCorrectionEffect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlurEffect(benchmark::State& state) {
  TBlurEffect e;
  e.SetAmount(int(state.range(0)));
  // The alpha is the same for both amounts, so the two rows differ only in the amount.
  e.SetBlurAlpha(70);
  RunOn(state, [&](TBitmap32& b) { e.OnPaint32(b, vx::TRenderContext{}); });
}
BENCHMARK(BM_BlurEffect)->Arg(10)->Arg(40)->ArgName("amount")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurvesEffect(benchmark::State& state) {
  TCurvesEffect e;
  // An inverting curve (0 becomes 255, 100 becomes 155) maps no value to itself, since 2i = 255
  // has no whole solution.
  for (int i = 0; i < 256; ++i) e.Curves().curve[0][i] = uint8_t(255 - i);
  RunOn(state, [&](TBitmap32& b) { e.OnPaint32(b, vx::TRenderContext{}); });
}
BENCHMARK(BM_CurvesEffect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LevelsEffect(benchmark::State& state) {
  TLevelsEffect e;
  e.ActiveLevels().InputGammaValues[0] = 1.4;
  RunOn(state, [&](TBitmap32& b) { e.OnPaint32(b, vx::TRenderContext{}); });
}
BENCHMARK(BM_LevelsEffect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AutoLevelsClip32(benchmark::State& state) {
  // Calls the function directly, with no effect object around it.
  RunOn(state, [](TBitmap32& b) { AutoLevelsClip32(b); });
}
BENCHMARK(BM_AutoLevelsClip32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilmGrain(benchmark::State& state) {
  TPhotoNoise_Effect e;
  e.PHNType = int32_t(state.range(0));
  RunOn(state, [&](TBitmap32& b) { e.OnPaint32(b, vx::TRenderContext{}); });
}
BENCHMARK(BM_FilmGrain)->Arg(0)->Arg(1)->ArgName("type")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NoiseEffect(benchmark::State& state) {
  TNoiseEffect e;
  e.SetNoiseColor(2);
  RunOn(state, [&](TBitmap32& b) { e.OnPaint32(b, vx::TRenderContext{}); });
}
BENCHMARK(BM_NoiseEffect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SharpenEffect(benchmark::State& state) {
  TSharpen_Effect e;
  e.Param = 3;
  RunOn(state, [&](TBitmap32& b) { e.OnPaint32(b, vx::TRenderContext{}); });
}
BENCHMARK(BM_SharpenEffect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HighPassEffect(benchmark::State& state) {
  THighPass_Effect e;
  e.Param = 2;
  RunOn(state, [&](TBitmap32& b) { e.OnPaint32(b, vx::TRenderContext{}); });
}
BENCHMARK(BM_HighPassEffect)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
