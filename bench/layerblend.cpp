// The layer merge over a 24-megapixel pair, each operation, opaque upper
// layer (the engine's common case) and an upper layer with varying alpha;
// beside it pixman's nearest equivalents when pixman is available.
#include <benchmark/benchmark.h>

#include <random>

#include "effects/LayerBlend.h"

#ifdef VELVIX_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int kW = 6000, kH = 4000;

const vx::TBitmap32& Source(int which, bool alpha) {
  static vx::TBitmap32 images[4];
  vx::TBitmap32& b = images[which * 2 + (alpha ? 1 : 0)];
  if (b.Empty()) {
    b.SetSize(kW, kH);
    std::mt19937 rng(uint32_t(which * 7 + 1));
    for (size_t i = 0; i < b.PixelCount(); ++i) {
      uint32_t v = rng();
      b.Bits()[i] = alpha ? v : (v | 0xFF000000u);
    }
  }
  return b;
}

void BM_Merge(benchmark::State& state) {
  const int op = int(state.range(0));
  const bool alpha = state.range(1) != 0;
  vx::TBitmap32 lower = Source(0, false);
  const vx::TBitmap32& upper = Source(1, alpha);
  for (auto _ : state) {
    vx::MergeLayerInto(lower, upper, op);
    benchmark::DoNotOptimize(lower.Bits());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_Merge)
    ->ArgsProduct({benchmark::CreateDenseRange(0, vx::kRenderOperationCount - 1, 1), {0, 1}})
    ->ArgNames({"op", "alpha"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef VELVIX_HAVE_PIXMAN
void BM_Pixman(benchmark::State& state) {
  static const pixman_op_t ops[] = {PIXMAN_OP_MULTIPLY, PIXMAN_OP_SCREEN, PIXMAN_OP_OVERLAY, PIXMAN_OP_DARKEN,
                                    PIXMAN_OP_LIGHTEN,  PIXMAN_OP_DIFFERENCE, PIXMAN_OP_ADD};
  static const char* names[] = {"multiply", "screen", "overlay", "darken", "lighten", "difference", "add"};
  const pixman_op_t op = ops[state.range(0)];
  state.SetLabel(names[state.range(0)]);
  vx::TBitmap32 lower = Source(0, false);
  vx::TBitmap32 upper = Source(1, state.range(1) != 0);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, lower.Bits(), kW * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, upper.Bits(), kW * 4);
  for (auto _ : state) {
    pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::DoNotOptimize(lower.Bits());
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_Pixman)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 6, 1), {0, 1}})
    ->ArgNames({"op", "alpha"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace
