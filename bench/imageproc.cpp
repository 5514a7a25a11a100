// Picture processing hot paths: the Gaussian blur at 12 megapixels and the
// brightness/contrast/saturation pass at 24 megapixels.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/PeerRatio.h"
#include "platform/ImageProc.h"
#include "platform/ThreadPool.h"

namespace {

vx::TIEBitmap Noise(int w, int h) {
  vx::TIEBitmap b(w, h);
  std::mt19937 rng(1);
  for (int y = 0; y < h; ++y)
    for (size_t i = 0; i < b.RowBytes(); ++i) b.ScanLine(y)[i] = uint8_t(rng());
  return b;
}

void BM_Blur12MP(benchmark::State& st) {
  const vx::TIEBitmap base = Noise(4000, 3000);
  const double radius = double(st.range(0));
  vx::SetThreadPoolSerial(st.range(1) != 0);
  for (auto _ : st) {
    st.PauseTiming();
    vx::TIEBitmap pic = base;
    st.ResumeTiming();
    vx::TImageEnProc(&pic).Blur(radius);
    benchmark::DoNotOptimize(pic.ScanLine(0));
  }
  vx::SetThreadPoolSerial(false);
  st.SetItemsProcessed(int64_t(st.iterations()) * 4000 * 3000);
}
// Arguments: radius, one thread (1) or the pool (0).
BENCHMARK(BM_Blur12MP)->Args({30, 0})->Args({3, 0})->Args({30, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BCS24MP(benchmark::State& st) {
  vx::TIEBitmap pic = Noise(6000, 4000);
  for (auto _ : st) {
    vx::TImageEnProc(&pic).AdjustBrightnessContrastSaturation(10, 20, 30);
    benchmark::DoNotOptimize(pic.ScanLine(0));
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * 6000 * 4000);
}
BENCHMARK(BM_BCS24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoftShadow(benchmark::State& st) {
  vx::TIEBitmap base = Noise(1000, 1000);
  base.EnsureAlpha();
  for (int y = 0; y < 1000; ++y)
    for (int x = 0; x < 1000; ++x) base.AlphaLine(y)[x] = (x > 200 && x < 800 && y > 200 && y < 800) ? 255 : 0;
  for (auto _ : st) {
    st.PauseTiming();
    vx::TIEBitmap pic = base;
    st.ResumeTiming();
    vx::TImageEnProc(&pic).AddSoftShadow(5, 5, 80, 0, true, 8.0);
    benchmark::DoNotOptimize(pic.ScanLine(0));
  }
}
BENCHMARK(BM_SoftShadow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#if defined(VELVIX_HAVE_OPENCV)
// OpenCV's headers trip C++20 deprecation warnings of their own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop

namespace {

// OpenCV's Gaussian blur over the same support (201 taps at sigma 30), out
// of place, beside ours in the same iterations with the same number of
// threads (one, or the pool's size); their arithmetic differs, so only the
// speed compares.
void BM_Blur12MPBesideOpenCV(benchmark::State& st) {
  const bool single = st.range(0) != 0;
  vx::SetThreadPoolSerial(single);
  cv::setNumThreads(single ? 1 : vx::ThreadPoolSize());
  const vx::TIEBitmap base = Noise(4000, 3000);
  vx::TIEBitmap pic = base;
  const cv::Mat m(3000, 4000, CV_8UC3, const_cast<uint8_t*>(base.ScanLine(0)));
  cv::Mat out(3000, 4000, CV_8UC3);
  vxbench::RunBesidePeer(
      st, [&] { pic = base; }, [&] { vx::TImageEnProc(&pic).Blur(30.0); },
      [&] { cv::GaussianBlur(m, out, cv::Size(201, 201), 30.0, 30.0, cv::BORDER_REPLICATE); });
  st.counters["threads"] = single ? 1 : vx::ThreadPoolSize();
  vx::SetThreadPoolSerial(false);
}
// Argument: one thread (1) or the pool (0).
BENCHMARK(BM_Blur12MPBesideOpenCV)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
#endif
