// Plixel on a 6000 x 4000 photo-sized image: blur32 at three radii, on one
// thread and split over the thread pool, and adjust_sh; beside blur32
// OpenCV's 8-bit Gaussian blur (out of place, edges repeated, the same
// number of threads) where it is installed, with the ratio of the times.

#include "plixel/plixel.h"

#include <benchmark/benchmark.h>

#include "bench/PeerRatio.h"
#include "platform/ThreadPool.h"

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

// blur32's two passes split over the shared thread pool: rows in bands,
// then columns in bands of whole 32-column groups.
void PooledBlur32(uint32_t* img, double sigma) {
  vx::ForEachRowBand(0, kHeight, 8 * kWidth, [&](int lo, int hi) {
    blur32_rows(img, kWidth, kHeight, sigma, uint32_t(lo), uint32_t(hi));
  });
  constexpr int kGroups = (kWidth + 31) / 32;
  vx::ForEachRowBand(0, kGroups, 8 * 32 * kHeight, [&](int lo, int hi) {
    blur32_columns(img, kWidth, kHeight, sigma, uint32_t(lo * 32), uint32_t(hi * 32));
  });
}

void BM_Blur32Pooled(benchmark::State& state) {
  const double sigma = double(state.range(0));
  std::vector<uint32_t> img = Photo();
  for (auto _ : state) {
    state.PauseTiming();
    img = Photo();
    state.ResumeTiming();
    PooledBlur32(img.data(), sigma);
    benchmark::DoNotOptimize(img.data());
  }
  state.counters["threads"] = vx::ThreadPoolSize();
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_Blur32Pooled)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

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
// Beside OpenCV's 8-bit Gaussian blur, out of place into a buffer made once,
// edges repeated, with the same number of threads: one (argument 1), or the
// pool's size against ours split over the pool (argument 0).
void BM_Blur32BesideOpenCV(benchmark::State& state) {
  const double sigma = double(state.range(0));
  const bool single = state.range(1) != 0;
  const int threads = single ? 1 : vx::ThreadPoolSize();
  cv::setNumThreads(threads);
  std::vector<uint32_t> img = Photo();
  const cv::Mat src(kHeight, kWidth, CV_8UC4, const_cast<uint32_t*>(Photo().data()));
  cv::Mat dst(kHeight, kWidth, CV_8UC4);
  cv::GaussianBlur(src, dst, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);  // warm
  vxbench::RunBesidePeer(
      state, [&] { img = Photo(); },
      [&] {
        if (single)
          blur32(img.data(), kWidth, kHeight, sigma);
        else
          PooledBlur32(img.data(), sigma);
      },
      [&] { cv::GaussianBlur(src, dst, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE); });
  state.counters["threads"] = threads;
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_Blur32BesideOpenCV)
    ->ArgsProduct({{1, 5, 20}, {1, 0}})
    ->ArgNames({"sigma", "single"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
#endif

}  // namespace
