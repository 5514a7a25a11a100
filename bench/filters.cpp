// The per-pixel filters, the mosaic, the numeric helpers and the basic effect
// kinds 0 to 16 on a 24-megapixel photo (6000 x 4000).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "effects/EffectFactory.h"
#include "effects/kinds/BasicEffects.h"
#include "platform/ImageHelpers.h"
#include "platform/Mosaic.h"
#include "platform/Numeric.h"
#include "platform/PixelFilters.h"

namespace {

using namespace vx;

constexpr int kW = 6000, kH = 4000;

// Built on the first call and shared by the benchmarks as a read-only source; filters that change
// their input must work on a copy.
const TBitmap32& Photo() {
  static const TBitmap32 photo = [] {
    TBitmap32 b(kW, kH);
    uint32_t s = 12345;
    for (int y = 0; y < kH; ++y) {
      TColor32* p = b.ScanLine(y);
      for (int x = 0; x < kW; ++x) {
        // A generator with a fixed seed, wrapping at 32 bits, so each run filters the same pixels.
        // Red and green each take three of its upper bits, a noise of 0 to 7. The mask can wrap a
        // bright value: 254 + 7 = 261 becomes 5.
        s = s * 1664525u + 1013904223u;
        // Smooth gradients with a little noise, like a photo.
        const int r = (x * 255 / kW + int(s >> 29)) & 0xFF, g = (y * 255 / kH + int((s >> 26) & 7)) & 0xFF,
                  bl = ((x + y) * 255 / (kW + kH)) & 0xFF;
        p[x] = Color32(uint8_t(r), uint8_t(g), uint8_t(bl), 255);
      }
    }
    return b;
  }();
  return photo;
}

// Runs fn on a fresh copy of the photo in each iteration, with the clock stopped while copying,
// because the filters overwrite their input. Anything fn builds on first use would be timed, so
// callers prepare such data beforehand.
void RunOnCopy(benchmark::State& state, const std::function<void(TBitmap32&)>& fn) {
  TBitmap32 work;
  for (auto _ : state) {
    state.PauseTiming();
    work = Photo();
    state.ResumeTiming();
    fn(work);
    benchmark::DoNotOptimize(work.Bits());
  }
  // The 64-bit product matters: at 24,000,000 pixels an iteration, an int would overflow from the
  // 90th iteration on.
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

// Defines and registers one benchmark per use. The body becomes a lambda without captures, so it
// can use only b and names of namespace scope. Commas in it must stay inside parentheses, or the
// preprocessor would split the argument.
#define FILTER_BENCH(name, body)                                              \
  void BM_##name(benchmark::State& state) { RunOnCopy(state, [](TBitmap32& b) { body; }); } \
  BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->UseRealTime()

FILTER_BENCH(BlendColor32, BlendColor32(b, Color32(10, 200, 30, 150), 20));
FILTER_BENCH(SepiaTone32, SepiaTone32(b, 40));
FILTER_BENCH(Grayscale32, Grayscale32(b));
FILTER_BENCH(Negative32, Negative32(b));
FILTER_BENCH(Threshold32, Threshold32(b, 127, clWhite32, false, clBlack32));
FILTER_BENCH(FlipH, Flip32(b, true, false));
FILTER_BENCH(FlipV, Flip32(b, false, true));
FILTER_BENCH(Lighten32, Lighten32(b, 81));
FILTER_BENCH(Darken32, Darken32(b, 81));
FILTER_BENCH(AdjustHSL32, AdjustHSL32(b, 35, 120, -20));
FILTER_BENCH(Pixelize32, Pixelize32(b, 20, 20));
// The same bitmap is passed for both picture arguments, as it is for SharpenHighPass32 below.
FILTER_BENCH(Jitter32, Jitter32(b, b, 60));
FILTER_BENCH(RotateChannels32, RotateChannels32(b, false));
FILTER_BENCH(Emboss32, Emboss32(b, 20, 30, 45));
FILTER_BENCH(AutoLevels32, AutoLevels32(b, 0.4f));
FILTER_BENCH(Mosaic32Squares45, Mosaic32(b, 1000, 45, true, 0, 12));
FILTER_BENCH(Mosaic32Hexagons, Mosaic32(b, 1000, 0, true, 1, 12));
// The nine weights add up to 16, the number passed after them.
FILTER_BENCH(Convolve3x3, Convolve3x3({1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0, b));
FILTER_BENCH(SharpenHighPass32, SharpenHighPass32(&b, &b, 0, 1.5f));
FILTER_BENCH(ApplyGrayNoise32, ApplyGrayNoise(b, 40, false));
FILTER_BENCH(ApplyColorNoise32, ApplyColorNoise(b, 40));

// A grey picture that depends on x alone: 255 at the left edge, 0 in the middle column, and 127 at
// x = 4500 (1500 * 255 / 3000).
const TBitmap32& MaskPicture() {
  static const TBitmap32 m = [] {
    TBitmap32 b(kW, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int d = std::abs(x - kW / 2) * 255 / (kW / 2);
        b.Pixel(x, y) = Color32(uint8_t(d), uint8_t(d), uint8_t(d));
      }
    return b;
  }();
  return m;
}

void BM_MaskToAlpha32(benchmark::State& state) {
  MaskPicture();  // built before timing
  RunOnCopy(state, [](TBitmap32& b) { MaskToAlpha32(b, MaskPicture(), true, false); });
}
BENCHMARK(BM_MaskToAlpha32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlendByMask32(benchmark::State& state) {
  // Needed even though the benchmark above does the same: a filter on the command line may run
  // this one alone, and the mask would then be built inside the timed lambda.
  MaskPicture();
  RunOnCopy(state, [](TBitmap32& b) { BlendByMask32(b, MaskPicture(), 0xC8000000u, true); });
}
BENCHMARK(BM_BlendByMask32)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CropToFraction32(benchmark::State& state) {
  // The photo is only read here, so no fresh copy is needed, and one target serves all iterations.
  TBitmap32 target;
  for (auto _ : state) {
    CropToFraction32(target, Photo(), {0.1, 0.1, 0.9, 0.9});
    benchmark::DoNotOptimize(target.Bits());
  }
}
BENCHMARK(BM_CropToFraction32)->Unit(benchmark::kMillisecond)->UseRealTime();

// A mask picture for the vignette and old-photo kinds, written once.
std::string MaskFile() {
  static const std::string path = [] {
    // The process id keeps benchmark processes running at the same time from writing the same
    // file.
    const std::string p = (std::filesystem::temp_directory_path() / ("velvix_bench_mask_" + std::to_string(getpid()) + ".jpg")).string();
    TBitmap32 m(800, 600);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) {
        // Grey by the summed distance from the centre: 0 at (400, 300) and (400 + 300) * 255 / 700
        // = 255 at the corner (0, 0).
        const int d = std::min(255, (std::abs(x - 400) + std::abs(y - 300)) * 255 / 700);
        m.Pixel(x, y) = Color32(uint8_t(d), uint8_t(d), uint8_t(d));
      }
    // If saving throws, the static stays uninitialized and the next call tries again.
    SaveBitmap32ToFile(&m, p).ThrowIfFailed();
    std::atexit([] { std::remove(MaskFile().c_str()); });
    return p;
  }();
  return path;
}

void BM_EffectKind(benchmark::State& state) {
  const TEffTypes kind = TEffTypes(state.range(0));
  auto e = CreateEffect(kind);
  // Each cast yields null unless the effect is of that class, so only the matching settings are
  // applied and other kinds keep what CreateEffect gave them. The mask file is also written here,
  // ahead of the timed loop.
  if (auto* h = dynamic_cast<THSLEffect*>(e.get())) h->Hue = 40, h->Saturation = 60;
  if (auto* b = dynamic_cast<TBCSEffect*>(e.get())) b->SetValues({15, -10, 20});
  if (auto* v = dynamic_cast<TVignetteEffect*>(e.get())) v->MaskFile = MaskFile();
  if (auto* o = dynamic_cast<TOldPhotoEffect*>(e.get())) o->MaskFile = MaskFile();
  if (auto* p = dynamic_cast<TPixelizedEffect*>(e.get())) p->Auto = true;
  state.SetLabel(EffTypeToStr(kind));
  // One effect object paints all the copies, so whatever it keeps between paints carries over to
  // later iterations.
  RunOnCopy(state, [&](TBitmap32& b) { e->OnPaint32(b, vx::TRenderContext{}); });
}
// DenseRange includes both ends, so this registers 17 runs.
BENCHMARK(BM_EffectKind)->DenseRange(0, 16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
