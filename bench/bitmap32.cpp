// TBitmap32 hot paths on a 24-megapixel image (6000 x 4000).
#include <benchmark/benchmark.h>

#include <random>

#include "platform/Bitmap32.h"
#include "platform/IEBitmap.h"
#include "platform/ImageHelpers.h"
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
    ->Args({1, 1})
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

// The conversion into the 24-bit picture with its alpha plane, into a
// picture that already has the size (as the layer merge reuses its images).
void BM_ToIEBitmap(benchmark::State& st) {
  const vx::TBitmap32& src = Big();
  vx::TIEBitmap dst;
  vx::Bitmap32ToIEBitmap(&src, &dst);
  for (auto _ : st) {
    vx::Bitmap32ToIEBitmap(&src, &dst);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(src.PixelCount()));
}
BENCHMARK(BM_ToIEBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// ---- Reference points from other libraries (same sizes; their arithmetic
// differs from ours, so only the speed is comparable).
#include <pixman.h>

namespace {

void BM_PixmanOverMasterAlpha(benchmark::State& st) {
  vx::TBitmap32 src = Big(), dst = Noise(6000, 4000);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 6000, 4000, src.Bits(), 6000 * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, 6000, 4000, dst.Bits(), 6000 * 4);
  pixman_color_t c{0, 0, 0, 0x8080};
  pixman_image_t* m = pixman_image_create_solid_fill(&c);
  for (auto _ : st) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, 6000, 4000);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(m);
  pixman_image_unref(s);
  pixman_image_unref(d);
  st.SetItemsProcessed(int64_t(st.iterations()) * 6000 * 4000);
}
BENCHMARK(BM_PixmanOverMasterAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#if defined(VELVIX_HAVE_OPENCV)
// OpenCV's headers trip C++20 deprecation warnings of their own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop

namespace {

void BM_OpenCVResize(benchmark::State& st) {
  const bool up = st.range(0) != 0;
  const int interp = int(st.range(1));
  vx::TBitmap32 src = up ? Noise(2000, 1333) : Big();
  cv::Mat s(src.Height(), src.Width(), CV_8UC4, src.Bits());
  cv::Mat d;
  const cv::Size size = up ? cv::Size(6000, 4000) : cv::Size(1500, 1000);
  for (auto _ : st) {
    cv::resize(s, d, size, 0, 0, interp);
    benchmark::ClobberMemory();
  }
}
// Arguments: enlarge (1) or reduce (0); cv::INTER_LINEAR 1, INTER_CUBIC 2, INTER_AREA 3.
BENCHMARK(BM_OpenCVResize)
    ->Args({0, 3})
    ->Args({0, 2})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OpenCVRotate90(benchmark::State& st) {
  vx::TBitmap32 src = Big();
  cv::Mat s(src.Height(), src.Width(), CV_8UC4, src.Bits());
  cv::Mat d;
  for (auto _ : st) {
    cv::rotate(s, d, cv::ROTATE_90_CLOCKWISE);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OpenCVRotate90)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
#endif
