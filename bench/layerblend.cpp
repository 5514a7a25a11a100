// The layer merge over a 24-megapixel pair, each operation, opaque upper
// layer (the engine's common case) and an upper layer with varying alpha;
// beside it pixman's nearest equivalents when pixman is available, on one
// thread each, with the ratio of the times.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/PeerRatio.h"
#include "effects/LayerBlend.h"
#include "platform/CpuFeatures.h"
#include "platform/ThreadPool.h"

#include <pixman.h>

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

// The merge of an opaque upper layer (the operation alone) on rows that stay
// in the cache, on one thread: the vector kernels beside the plain ones in
// the same iterations (peer_ms and ratio are the plain kernels').
void BM_MergeInCacheVectorBesidePlain(benchmark::State& state) {
  constexpr int kW = 2048, kH = 4, kPasses = 500;
  const int op = int(state.range(0));
  vx::SetThreadPoolSerial(true);
  vx::TBitmap32 lower(kW, kH), upper(kW, kH);
  std::mt19937 rng(3);
  for (size_t i = 0; i < lower.PixelCount(); ++i) lower.Bits()[i] = rng() | 0xFF000000u;
  for (size_t i = 0; i < upper.PixelCount(); ++i) upper.Bits()[i] = rng() | 0xFF000000u;
  auto run = [&](bool plain) {
    vx::SetPlainKernelsOnly(plain);
    for (int i = 0; i < kPasses; ++i) vx::MergeLayerInto(lower, upper, op);
    vx::SetPlainKernelsOnly(false);
  };
  vxbench::RunBesidePeer(state, [] {}, [&] { run(false); }, [&] { run(true); });
  vx::SetThreadPoolSerial(false);
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH * kPasses);
}
BENCHMARK(BM_MergeInCacheVectorBesidePlain)
    ->ArgsProduct({{vx::ielAdd, vx::ielMul, vx::ielAverage, vx::ielScreen, vx::ielOverlay, vx::ielStamp}})
    ->ArgNames({"op"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Pixman's nearest equivalents beside our merge in the same iterations, both
// on one thread (pixman has no threads of its own); their arithmetic
// differs, so only the speed compares.
void BM_MergeBesidePixman(benchmark::State& state) {
  static const pixman_op_t ops[] = {PIXMAN_OP_MULTIPLY, PIXMAN_OP_SCREEN,  PIXMAN_OP_OVERLAY,
                                    PIXMAN_OP_DARKEN,   PIXMAN_OP_LIGHTEN, PIXMAN_OP_ADD};
  static const int ours[] = {vx::ielMul, vx::ielScreen, vx::ielOverlay, vx::ielMIN, vx::ielMAX, vx::ielAdd};
  static const char* names[] = {"multiply", "screen", "overlay", "darken", "lighten", "add"};
  const size_t i = size_t(state.range(0));
  state.SetLabel(names[i]);
  vx::SetThreadPoolSerial(true);
  const vx::TBitmap32& base = Source(0, false);
  vx::TBitmap32 lower = base, peerLower = base;
  vx::TBitmap32 upper = Source(1, state.range(1) != 0);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, peerLower.Bits(), kW * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, upper.Bits(), kW * 4);
  vxbench::RunBesidePeer(
      state, [] {}, [&] { vx::MergeLayerInto(lower, upper, ours[i]); },
      [&] { pixman_image_composite32(ops[i], src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH); });
  pixman_image_unref(src);
  pixman_image_unref(dst);
  vx::SetThreadPoolSerial(false);
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_MergeBesidePixman)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 5, 1), {0, 1}})
    ->ArgNames({"op", "alpha"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
