// TBitmap32 hot paths on a 24-megapixel image (6000 x 4000).
#include <benchmark/benchmark.h>

#include <random>

#include "bench/PeerRatio.h"
#include "platform/Bitmap32.h"
#include "platform/CpuFeatures.h"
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

// The row blend of a master alpha on rows that stay in the cache: the
// arithmetic alone, the vector form beside the plain one in the same
// iterations (peer_ms and ratio are the plain form's).  Argument: an
// opaque foreground (1, as the render's strength draw has it) or one of
// random alphas (0).
void BM_BlendRowVectorBesidePlain(benchmark::State& st) {
  constexpr int kRow = 2048, kPasses = 2000;
  vx::TBitmap32 src = Noise(kRow, 1), dst = Noise(kRow, 2);
  if (st.range(0) != 0) vx::SetRowAlpha(src.Bits(), kRow, 255);
  auto run = [&](bool plain) {
    vx::SetPlainKernelsOnly(plain);
    for (int i = 0; i < kPasses; ++i) vx::BlendLineEx(src.Bits(), dst.ScanLine(i & 1), kRow, 90);
    vx::SetPlainKernelsOnly(false);
  };
  vxbench::RunBesidePeer(st, [] {}, [&] { run(false); }, [&] { run(true); });
  st.SetItemsProcessed(int64_t(st.iterations()) * kRow * kPasses);
}
BENCHMARK(BM_BlendRowVectorBesidePlain)->Arg(1)->Arg(0)->ArgNames({"opaque"})->Unit(benchmark::kMillisecond)->UseManualTime();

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

// ---- Beside other libraries: ours and the peer in the same iterations, with
// the same number of threads (one, or the pool's size where the peer has
// threads), printing the peer's time and the ratio ours / peer.  Their
// arithmetic differs from ours, so only the speed compares.
#include <pixman.h>

namespace {

// pixman has no threads: ours on one thread beside it.
void BM_DrawMasterAlphaBesidePixman(benchmark::State& st) {
  vx::TBitmap32 src = Big(), dst = Noise(6000, 4000), peerDst = dst;
  src.DrawMode = vx::TDrawMode::dmBlend;
  src.MasterAlpha = 128;
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 6000, 4000, src.Bits(), 6000 * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, 6000, 4000, peerDst.Bits(), 6000 * 4);
  pixman_color_t c{0, 0, 0, 0x8080};
  pixman_image_t* m = pixman_image_create_solid_fill(&c);
  vx::SetThreadPoolSerial(true);
  vxbench::RunBesidePeer(
      st, [] {}, [&] { dst.Draw(0, 0, src); },
      [&] { pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, 6000, 4000); });
  vx::SetThreadPoolSerial(false);
  pixman_image_unref(m);
  pixman_image_unref(s);
  pixman_image_unref(d);
  st.counters["threads"] = 1;
  st.SetItemsProcessed(int64_t(st.iterations()) * 6000 * 4000);
}
BENCHMARK(BM_DrawMasterAlphaBesidePixman)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

#if defined(VELVIX_HAVE_OPENCV)
// OpenCV's headers trip C++20 deprecation warnings of their own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop

namespace {

int PeerThreads(bool single) {
  vx::SetThreadPoolSerial(single);
  cv::setNumThreads(single ? 1 : vx::ThreadPoolSize());
  return single ? 1 : vx::ThreadPoolSize();
}

// Ours stretched with a resampler beside cv::resize with the matching
// interpolation, out of place into buffers made once.
// Arguments: enlarge (1) or reduce (0); our resampler (1 linear, 2 kernel;
// OpenCV INTER_LINEAR and INTER_CUBIC); one thread (1) or the pool (0).
void BM_ResizeBesideOpenCV(benchmark::State& st) {
  const bool up = st.range(0) != 0;
  const bool linear = st.range(1) == 1;
  const int threads = PeerThreads(st.range(2) != 0);
  vx::TBitmap32 src = up ? Noise(2000, 1333) : Big();
  src.Resampler = linear ? vx::TResamplerKind::rkLinear : vx::TResamplerKind::rkKernel;
  vx::TBitmap32 dst = up ? vx::TBitmap32(6000, 4000) : vx::TBitmap32(1500, 1000);
  cv::Mat s(src.Height(), src.Width(), CV_8UC4, src.Bits());
  cv::Mat d(dst.Height(), dst.Width(), CV_8UC4);
  vxbench::RunBesidePeer(
      st, [] {}, [&] { dst.Draw(dst.BoundsRect(), src.BoundsRect(), src); },
      [&] { cv::resize(s, d, d.size(), 0, 0, linear ? cv::INTER_LINEAR : cv::INTER_CUBIC); });
  vx::SetThreadPoolSerial(false);
  st.counters["threads"] = threads;
}
BENCHMARK(BM_ResizeBesideOpenCV)
    ->ArgsProduct({{0, 1}, {1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Argument: one thread (1) or the pool (0).
void BM_Rotate90BesideOpenCV(benchmark::State& st) {
  const int threads = PeerThreads(st.range(0) != 0);
  const vx::TBitmap32& src = Big();
  vx::TBitmap32 dst;
  src.Rotate90(dst);
  cv::Mat s(src.Height(), src.Width(), CV_8UC4, const_cast<vx::TColor32*>(src.Bits()));
  cv::Mat d(src.Width(), src.Height(), CV_8UC4);
  vxbench::RunBesidePeer(
      st, [] {}, [&] { src.Rotate90(dst); }, [&] { cv::rotate(s, d, cv::ROTATE_90_CLOCKWISE); });
  vx::SetThreadPoolSerial(false);
  st.counters["threads"] = threads;
}
BENCHMARK(BM_Rotate90BesideOpenCV)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
#endif
