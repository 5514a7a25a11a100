// The effect stack's render pipeline on a five-effect preset, at preview size
// and at 24 megapixels: a full render (OnPaint) and a strength-only redraw
// (DrawEffects).  The effects are simple ones of this file, so the numbers
// measure the pipeline itself (copies, blends, draws, the frame-less final
// draw), not the effect kinds.  The counter "buffers" is the peak memory the
// renders add to the photo and the image rendered, in full-size bitmaps
// (what the stack keeps between renders included).  Beside the 24-MP
// render, the memory floor: seven full-image passes of memcpy, on one
// thread beside the render on one thread, and split over the pool beside
// the render with the pool; "floor_ratio" is render time / floor time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/PeakMemory.h"
#include "bench/PeerRatio.h"

#include "effects/EffectsManager.h"
#include "effects/LayerBlend.h"
#include "platform/ThreadPool.h"

namespace {

using namespace vx;

class BenchEffect : public TImageEffect {
 public:
  explicit BenchEffect(int op) : op_(op) { EFType = eftNegativeEffect; }
  const TEffectDescriptor& Descriptor() const override {
    static const TEffectDescriptor d = DescribeKind(eftNegativeEffect, "BenchEffect");
    return d;
  }
  void Init(const TPoint&) override {}
  int StripReach(const TPoint&, const TRenderContext&) const override { return 0; }
  void OnPaint32(TBitmap32& b, const TRenderContext&) override {
    TColor32* p = b.Bits();
    const size_t n = b.PixelCount();
    switch (op_) {
      case 0:
        for (size_t i = 0; i < n; ++i) p[i] ^= 0x00FFFFFFu;
        break;
      case 1:
        for (size_t i = 0; i < n; ++i) p[i] = (p[i] & 0xFF000000u) | ((p[i] >> 1) & 0x007F7F7Fu);
        break;
      default:
        for (size_t i = 0; i < n; ++i) p[i] = (p[i] & 0xFF00FF00u) | ((p[i] & 0xFF) << 16) | ((p[i] >> 16) & 0xFF);
        break;
    }
  }

 private:
  int op_;
};

TBitmap32 Photo(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y) {
    TColor32* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x) row[x] = Color32(uint8_t(x * 7 + y), uint8_t(x ^ y), uint8_t(y * 3), 255);
  }
  return b;
}

// Five effects: full strength, partial strength, blended, blended partial, full.
void FivePreset(TEffectsManager& m) {
  const struct {
    int op, strength, blend;
  } list[] = {{0, 255, 0}, {1, 128, 0}, {2, 255, ielScreen}, {0, 90, ielMul}, {1, 255, 0}};
  for (const auto& e : list) {
    auto fx = std::make_unique<BenchEffect>(e.op);
    fx->MasterAlpha = e.strength;
    fx->BlendingMode = e.blend;
    m.AppendEffect(std::move(fx));
  }
}

void BM_OnPaint(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const TBitmap32 photo = Photo(w, h);
  TEffectsManager m;
  FivePreset(m);
  m.SetAlpha(80);
  TBitmap32 img = photo;
  const vxbench::PeakMemory peak;
  for (auto _ : state) {
    img = photo;
    m.OnPaint(img, vx::TRenderContext{});
    benchmark::DoNotOptimize(img.Bits());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
  const double bitmapMiB = double(w) * h * 4 / (1024.0 * 1024.0);
  state.counters["peak_MiB"] = peak.AddedMiB();
  state.counters["buffers"] = peak.AddedMiB() / bitmapMiB;
}

void BM_StrengthRedraw(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const TBitmap32 photo = Photo(w, h);
  TEffectsManager m;
  FivePreset(m);
  TBitmap32 img = photo;
  m.OnPaint(img, vx::TRenderContext{});
  int percent = 0;
  for (auto _ : state) {
    img = photo;
    m.SetAlpha(percent = (percent + 7) % 101);
    m.DrawEffects(img, vx::TRenderContext{});
    benchmark::DoNotOptimize(img.Bits());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

// Seven full-image copies between two bitmaps of the photo's size: the
// least a render that reads and writes the image seven times can take.
void MemcpyFloor(TBitmap32& a, TBitmap32& b, bool pooled) {
  const int w = a.Width();
  for (int pass = 0; pass < 7; ++pass) {
    TBitmap32& from = pass % 2 ? b : a;
    TBitmap32& to = pass % 2 ? a : b;
    if (!pooled) {
      std::memcpy(to.Bits(), from.Bits(), from.PixelCount() * sizeof(TColor32));
      continue;
    }
    ForEachRowBand(0, a.Height(), w, [&](int lo, int hi) {
      std::memcpy(to.ScanLine(lo), from.ScanLine(lo), size_t(hi - lo) * size_t(w) * sizeof(TColor32));
    });
  }
  benchmark::DoNotOptimize(b.Bits());
}

// range(0): 0 one thread, 1 the pool.
void BM_OnPaintBesideMemcpyFloor(benchmark::State& state) {
  const bool pooled = state.range(0) != 0;
  SetThreadPoolSerial(!pooled);
  const int w = 6000, h = 4000;
  const TBitmap32 photo = Photo(w, h);
  TEffectsManager m;
  FivePreset(m);
  m.SetAlpha(80);
  TBitmap32 img = photo, a = photo, b = photo;
  m.OnPaint(img, vx::TRenderContext{});  // the working bitmaps made once, as for every later render
  vxbench::RunBesidePeer(
      state, [&] { CopyPixelsInto(img, photo); }, [&] { m.OnPaint(img, vx::TRenderContext{}); },
      [&] { MemcpyFloor(a, b, pooled); });
  if (state.counters.count("ratio")) {
    state.counters["floor_ms"] = state.counters["peer_ms"];
    state.counters["floor_ratio"] = state.counters["ratio"];
    state.counters.erase("peer_ms");
    state.counters.erase("ratio");
  }
  state.counters["threads"] = pooled ? ThreadPoolSize() : 1;
  SetThreadPoolSerial(false);
}

}  // namespace

BENCHMARK(BM_OnPaintBesideMemcpyFloor)->Arg(0)->Arg(1)->ArgNames({"pool"})->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_OnPaint)->Args({1600, 1067})->Args({6000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StrengthRedraw)->Args({1600, 1067})->Args({6000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();
