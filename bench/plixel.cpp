// Plixel on a 6000 x 4000 photo-sized image: blur32 at three radii and
// adjust_sh; beside them OpenCV's 8-bit Gaussian blur (one thread, edges
// repeated) where it is installed.

#include "plixel/plixel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#ifdef VELVIX_HAVE_OPENCV
// OpenCV's headers mix enumeration types in arithmetic, which C++20 warns of.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop
#endif

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const std::vector<uint32_t>& Photo() {
  static const std::vector<uint32_t> img = [] {
    std::vector<uint32_t> v(size_t(kWidth) * kHeight);
    std::mt19937 rng(2024);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t n = rng();
        const uint32_t r = (uint32_t(x) * 255 / kWidth + (n & 15)) & 255;
        const uint32_t g = (uint32_t(y) * 255 / kHeight + ((n >> 4) & 15)) & 255;
        const uint32_t b = (((x / 40 + y / 40) & 1) ? 220 : 30) + ((n >> 8) & 15);
        v[size_t(y) * kWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
      }
    return v;
  }();
  return img;
}

void BM_Blur32(benchmark::State& state) {
  const double sigma = double(state.range(0));
  std::vector<uint32_t> img = Photo();
  for (auto _ : state) {
    state.PauseTiming();
    img = Photo();
    state.ResumeTiming();
    blur32(img.data(), kWidth, kHeight, sigma);
    benchmark::DoNotOptimize(img.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_Blur32)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_AdjustSh(benchmark::State& state) {
  const std::vector<uint32_t>& src = Photo();
  static const std::vector<uint32_t> blurred = [&src] {
    std::vector<uint32_t> b = src;
    blur32(b.data(), kWidth, kHeight, 20.0);
    return b;
  }();
  const AdjustShParams params{30, 50, 70, 40, 40, 50, 0};
  std::vector<uint32_t> dst = blurred;
  for (auto _ : state) {
    state.PauseTiming();
    dst = blurred;
    state.ResumeTiming();
    adjust_sh(src.data(), dst.data(), kWidth, kHeight, &params);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_AdjustSh)->Unit(benchmark::kMillisecond);

#ifdef VELVIX_HAVE_OPENCV
void BM_OpenCvGaussianBlur(benchmark::State& state) {
  cv::setNumThreads(1);
  const double sigma = double(state.range(0));
  std::vector<uint32_t> img = Photo();
  cv::Mat mat(kHeight, kWidth, CV_8UC4, img.data());
  for (auto _ : state) {
    state.PauseTiming();
    img = Photo();
    state.ResumeTiming();
    cv::GaussianBlur(mat, mat, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(img.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_OpenCvGaussianBlur)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
