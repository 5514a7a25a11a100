// TBitmap32 hot paths on a 24-megapixel image (6000 x 4000).
#include <benchmark/benchmark.h>

#include <random>

#include "platform/Bitmap32.h"
#include "platform/Resample.h"
#include "platform/ThreadPool.h"

namespace {

vx::TBitmap32 Noise(int w, int h) {
  vx::TBitmap32 b(w, h);
  std::mt19937 rng(1);
  for (size_t i = 0; i < b.PixelCount(); ++i) b.Bits()[i] = rng();
  return b;
}

const vx::TBitmap32& Big() {
  static vx::TBitmap32 b = Noise(6000, 4000);
  return b;
}

void BM_DrawMasterAlpha(benchmark::State& st) {
  vx::TBitmap32 src = Big();
  src.DrawMode = vx::TDrawMode::dmBlend;
  src.MasterAlpha = 128;
  src.CombineMode = st.range(0) ? vx::TCombineMode::cmMerge : vx::TCombineMode::cmBlend;
  vx::TBitmap32 dst = Noise(6000, 4000);
  vx::SetThreadPoolSerial(st.range(1) != 0);
  for (auto _ : st) {
    dst.Draw(0, 0, src);
    benchmark::ClobberMemory();
  }
  vx::SetThreadPoolSerial(false);
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(src.PixelCount()));
}
// Arguments: combine mode (0 blend, 1 merge), one thread (1) or the pool (0).
BENCHMARK(BM_DrawMasterAlpha)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_StretchDown(benchmark::State& st) {
  vx::TBitmap32 src = Big();
  src.Resampler = vx::TResamplerKind(st.range(0));
  vx::TBitmap32 dst(1500, 1000);
  for (auto _ : st) {
    dst.Draw(dst.BoundsRect(), src.BoundsRect(), src);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(src.PixelCount()));
}
BENCHMARK(BM_StretchDown)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StretchUp(benchmark::State& st) {
  vx::TBitmap32 src = Noise(2000, 1333);
  src.Resampler = vx::TResamplerKind(st.range(0));
  vx::TBitmap32 dst(6000, 4000);
  for (auto _ : st) {
    dst.Draw(dst.BoundsRect(), src.BoundsRect(), src);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(dst.PixelCount()));
}
BENCHMARK(BM_StretchUp)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rotate90(benchmark::State& st) {
  const vx::TBitmap32& src = Big();
  vx::TBitmap32 dst;
  for (auto _ : st) {
    src.Rotate90(dst);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(src.PixelCount()));
}
BENCHMARK(BM_Rotate90)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rotate180InPlace(benchmark::State& st) {
  vx::TBitmap32 b = Big();
  for (auto _ : st) {
    b.Rotate180();
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(b.PixelCount()));
}
BENCHMARK(BM_Rotate180InPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
