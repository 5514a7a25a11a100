// The projective warp of a 2000 x 2000 layer onto a turned, foreshortened
// quadrilateral, beside OpenCV's warpPerspective of the same image onto the
// same quadrilateral (bilinear, pixels outside the quadrilateral left
// alone), with the same number of threads.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "PeerRatio.h"
#include "nox/NoxWarp.h"
#include "platform/Bitmap32.h"
#include "platform/ThreadPool.h"

#if defined(VELVIX_HAVE_OPENCV)
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 2000;

vx::TBitmap32 Layer() {
  vx::TBitmap32 b(kSide, kSide);
  uint32_t s = 7;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      s = s * 1664525u + 1013904223u;
      b.Pixel(x, y) = 0xFF000000u | (s >> 8);
    }
  b.Resampler = vx::TResamplerKind::rkLinear;
  b.DrawMode = vx::TDrawMode::dmOpaque;
  return b;
}

// A layer turned by about 20 degrees and seen slightly from one side,
// inside a 2000 x 2000 buffer.
const nox::TNoxQuad kQuad{{{300, 80}, {1900, 420}, {1650, 1930}, {60, 1600}}};

}  // namespace

static void BM_ProjectiveWarp2000(benchmark::State& state) {
  const vx::TBitmap32 src = Layer();
  vx::TBitmap32 dst(kSide, kSide);
#if defined(VELVIX_HAVE_OPENCV)
  cv::setNumThreads(vx::ThreadPoolSize());
  const cv::Mat in(kSide, kSide, CV_8UC4, const_cast<vx::TColor32*>(src.Bits()));
  cv::Mat out(kSide, kSide, CV_8UC4, dst.Bits());
  const cv::Point2f from[4] = {{0, 0}, {float(kSide), 0}, {float(kSide), float(kSide)}, {0, float(kSide)}};
  cv::Point2f to[4];
  for (int i = 0; i < 4; ++i) to[i] = {float(kQuad[size_t(i)].X), float(kQuad[size_t(i)].Y)};
  const cv::Mat m = cv::getPerspectiveTransform(from, to);
  vxbench::RunBesidePeer(
      state, [&] { dst.Clear(0); }, [&] { nox::ProjectiveWarp(dst, src, kQuad); },
      [&] { cv::warpPerspective(in, out, m, out.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT); });
#else
  for (auto _ : state) {
    dst.Clear(0);
    nox::ProjectiveWarp(dst, src, kQuad);
    benchmark::ClobberMemory();
  }
#endif
  state.counters["threads"] = vx::ThreadPoolSize();
}
BENCHMARK(BM_ProjectiveWarp2000)->Unit(benchmark::kMillisecond)->UseManualTime();

// The plain per-pixel form on one thread, for scale.
static void BM_ProjectiveWarpPlain2000(benchmark::State& state) {
  const vx::TBitmap32 src = Layer();
  vx::TBitmap32 dst(kSide, kSide);
  for (auto _ : state) {
    dst.Clear(0);
    nox::ProjectiveWarpPlain(dst, src, kQuad);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProjectiveWarpPlain2000)->Unit(benchmark::kMillisecond)->UseRealTime();
