// The vector library's graphics base at photo sizes: the soft shadow of a
// 4-megapixel layer (beside OpenCV's Gaussian blur of its alpha plane over
// the same support, when OpenCV is present) and gradient and texture fills of
// a 24-megapixel buffer (beside a memcpy of the buffer).  The ratios are
// printed after the table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "nox/NoxFill.h"
#include "nox/NoxFlatEffect.h"
#include "nox/NoxUtils.h"
#include "platform/ImageProc.h"
#include "platform/PictureFile.h"

#if defined(VELVIX_HAVE_OPENCV)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop
#endif

namespace {

// Measures a soft shadow on a 4-megapixel layer and gradient and texture fills of a 24-megapixel
// buffer, next to simple yardsticks: a memcpy of the same buffer size and, with OpenCV, a Gaussian
// blur. The benchmarks share no data; they meet only in the reporter, which stores each time under
// the benchmark's full name while still printing the usual table. After all runs, main looks those
// names up and prints the ratios, so renaming a benchmark or changing its arguments means changing
// the strings in main too.
constexpr int kLayerW = 2000, kLayerH = 2000;  // 4 MP
constexpr int kBufW = 6000, kBufH = 4000;      // 24 MP
constexpr double kShadowRadius = 20;

// A layer with a soft-edged disc: transparent around it.
vx::TBitmap32 Layer() {
  vx::TBitmap32 b(kLayerW, kLayerH);
  const double cx = kLayerW / 2.0, cy = kLayerH / 2.0, r = kLayerW * 0.35;
  for (int y = 0; y < kLayerH; ++y)
    for (int x = 0; x < kLayerW; ++x) {
      // Distance beyond the edge of the 700-pixel disc; negative inside it.
      double d = std::hypot(x - cx, y - cy) - r;
      // Alpha falls by 32 per pixel outside the edge: d = 4 gives 127. The cut at 8 matters, since
      // 255 - 32 * 9 is negative and would wrap to a large alpha in the uint8_t cast.
      int a = d < 0 ? 255 : (d < 8 ? int(255 - d * 32) : 0);
      b.Pixel(x, y) = vx::Color32(uint8_t(x), uint8_t(y), 90, uint8_t(a));
    }
  return b;
}

void BM_FlatSoftShadow4MP(benchmark::State& st) {
  const vx::TBitmap32 base = Layer();
  for (auto _ : st) {
    st.PauseTiming();
    // The shadow is drawn into the layer itself, so every pass needs an untouched copy, made while
    // the clock is stopped.
    vx::TBitmap32 b = base;
    st.ResumeTiming();
    nox::FlatSoftShadow(b, 0xFF000000u, nox::TFloatPoint{6, 6}, false, 0.3f, float(kShadowRadius));
    benchmark::DoNotOptimize(b.Bits());
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * kLayerW * kLayerH);
}
BENCHMARK(BM_FlatSoftShadow4MP)->Unit(benchmark::kMillisecond)->UseRealTime();

#if defined(VELVIX_HAVE_OPENCV)
// The blur of the alpha plane alone, over the taps our kernel keeps.
void BM_OpenCVBlurAlpha4MP(benchmark::State& st) {
  const vx::TBitmap32 base = Layer();
  cv::Mat alpha(kLayerH, kLayerW, CV_8UC1);
  for (int y = 0; y < kLayerH; ++y)
    for (int x = 0; x < kLayerW; ++x) alpha.at<uint8_t>(y, x) = vx::AlphaComponent(base.Pixel(x, y));
  // R is the kernel's reach to one side, so 2R + 1 counts both sides and the centre. The result is
  // odd, as GaussianBlur requires, and gives both blurs the same support.
  const int taps = 2 * vx::MakeGaussKernel(kShadowRadius).R + 1;
  // Allocated by the first blur and reused by later ones, as size and type stay the same.
  cv::Mat out;
  for (auto _ : st) {
    cv::GaussianBlur(alpha, out, cv::Size(taps, taps), kShadowRadius, kShadowRadius, cv::BORDER_REPLICATE);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * kLayerW * kLayerH);
}
BENCHMARK(BM_OpenCVBlurAlpha4MP)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_Memcpy24MP(benchmark::State& st) {
  vx::TBitmap32 src(kBufW, kBufH), dst(kBufW, kBufH);
  src.Clear(0xFF123456u);
  for (auto _ : st) {
    std::memcpy(dst.Bits(), src.Bits(), src.PixelCount() * sizeof(vx::TColor32));
    benchmark::ClobberMemory();
  }
  // Counted in pixels. The product has to be 64-bit: at 24,000,000 per pass, 90 passes already
  // exceed a 32-bit int.
  st.SetItemsProcessed(int64_t(st.iterations()) * kBufW * kBufH);
}
BENCHMARK(BM_Memcpy24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GradientFill24MP(benchmark::State& st) {
  nox::TNoxPtr<nox::TNoxFill> fill(nox::Create<nox::TNoxFill>());
  fill->SetMode(nox::fm_Gradient);
  fill->Gradient()->SetColors({0xFF000000u, 0xFF3080C0u, 0xFFFFFFFFu});
  fill->Gradient()->SetStyle(nox::TNoxGradientStyle(st.range(0)));
  vx::TBitmap32 buf(kBufW, kBufH);
  for (auto _ : st) {
    fill->Draw(buf);
    benchmark::DoNotOptimize(buf.Bits());
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * kBufW * kBufH);
}
// The style's numeric value becomes part of the benchmark's name. main expects 9 for the linear
// style and 0 for the radial one, so renumbering the enumeration would make those ratios vanish or
// mix up.
BENCHMARK(BM_GradientFill24MP)->Arg(nox::gsLinearH)->Arg(nox::gsRadialC)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextureFill24MP(benchmark::State& st) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "velvix-bench-texture.png";
  vx::TIEBitmap tex(512, 512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512 * 3; ++x) tex.ScanLine(y)[x] = uint8_t(x ^ y);
  // The fill takes its texture by file name, so the pattern has to reach the disk first; a failed
  // write throws before anything is timed.
  vx::WritePictureFile(tex, file).ThrowIfFailed();
  nox::TNoxPtr<nox::TNoxFill> fill(nox::Create<nox::TNoxFill>());
  fill->SetMode(nox::fm_Texture);
  fill->Texture()->SetFileName(nox::LibraryPath(file.string()));
  vx::TBitmap32 buf(kBufW, kBufH);
  for (auto _ : st) {
    fill->Draw(buf);
    benchmark::DoNotOptimize(buf.Bits());
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * kBufW * kBufH);
  // Removed only after the last Draw, so the file is there whenever the fill reads it.
  std::filesystem::remove(file);
}
BENCHMARK(BM_TextureFill24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's real time per iteration for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keyed by run name without any aggregate suffix. Values are in each benchmark's own unit; all
  // of them use milliseconds, which is what lets main divide one by another.
  std::map<std::string, double> Times;
  // A later entry replaces an earlier one of the same name, so with repetitions the median,
  // reported after the single runs, is what remains.
  void ReportRuns(const std::vector<Run>& runs) override {
    // Plain runs, or the median when repetitions are asked for.
    for (const Run& r : runs)
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name == "median")
        Times[r.run_name.str()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Prints a over b, so 30 ms against 12 ms shows 2.50x. A line is left out when either benchmark
  // did not run, for instance because of a filter or a build without OpenCV, or when b's time is
  // zero.
  auto ratio = [&](const char* what, const std::string& a, const std::string& b) {
    auto ia = reporter.Times.find(a), ib = reporter.Times.find(b);
    if (ia != reporter.Times.end() && ib != reporter.Times.end() && ib->second > 0)
      std::printf("%-44s %.2fx\n", what, ia->second / ib->second);
  };
  std::printf("\nRatios (lower is faster):\n");
  ratio("soft shadow / OpenCV blur of the alpha", "BM_FlatSoftShadow4MP/real_time", "BM_OpenCVBlurAlpha4MP/real_time");
  ratio("linear gradient fill / memcpy", "BM_GradientFill24MP/9/real_time", "BM_Memcpy24MP/real_time");
  ratio("radial gradient fill / memcpy", "BM_GradientFill24MP/0/real_time", "BM_Memcpy24MP/real_time");
  ratio("texture fill / memcpy", "BM_TextureFill24MP/real_time", "BM_Memcpy24MP/real_time");
  benchmark::Shutdown();
  return 0;
}
