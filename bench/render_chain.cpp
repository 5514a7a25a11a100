// The whole road of velvix-render on a 24-megapixel photo: read the JPEG,
// render the shipped soft-focus preset ("06 Romance/Rom_Soft_Focus": a
// Gaussian blur of sigma 10 averaged with the photo, then a lightening at
// strength 40), write the JPEG.  Beside it, where libvips is installed, the
// equivalent libvips chain (load, Gaussian blur, average with the photo,
// linear colour, save) with the same number of threads, and the ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench/PeakMemory.h"
#include "bench/PeerRatio.h"
#include "effects/EffectsManager.h"
#include "platform/ImageHelpers.h"
#include "platform/ThreadPool.h"

#ifdef VELVIX_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace {

namespace fs = std::filesystem;

struct TChain {
  std::string Photo, Preset, Out, PeerOut;
  TChain() {
    const fs::path dir = fs::temp_directory_path() / ("velvix-bench-chain-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    vx::TBitmap32 b(6000, 4000);
    std::mt19937 rng(7);
    for (int y = 0; y < b.Height(); ++y) {
      vx::TColor32* row = b.ScanLine(y);
      for (int x = 0; x < b.Width(); ++x) {
        const uint32_t n = rng();
        row[x] = vx::Color32(uint8_t(x / 24 + (n & 15)), uint8_t(y / 16 + (n >> 8 & 15)), uint8_t((x + y) / 40), 255);
      }
    }
    Photo = (dir / "photo.jpg").string();
    vx::SaveBitmap32ToFile(&b, Photo).ThrowIfFailed();
    Preset = std::string(VELVIX_BIN_DIR) + "/Data/Presets/06 Romance/Rom_Soft_Focus.eff";
    Out = (dir / "ours.jpg").string();
    PeerOut = (dir / "peer.jpg").string();
  }
  ~TChain() { fs::remove_all(fs::path(Photo).parent_path()); }
};

const TChain& Chain() {
  static TChain c;
  return c;
}

bool RenderOurs(const TChain& c) {
  vx::TBitmap32 photo;
  if (!vx::LoadPictureToBitmap32(&photo, c.Photo, 0, 0)) return false;
  // As velvix-render renders: the photo's width is the preview width, and
  // the one render is made in the photo and not kept.
  vx::TRenderContext context;
  context.PreviewWidth = photo.Width();
  context.KeepRender = false;
  vx::TEffectsManager effects;
  effects.LoadPresetFromFile(c.Preset);
  effects.OnPaint(photo, context);
  return effects.EffectsCount() > 0 && vx::SaveBitmap32ToFile(&photo, c.Out);
}

void BM_RenderSoftFocus(benchmark::State& state) {
  const TChain& c = Chain();
  const vxbench::PeakMemory peak;
  for (auto _ : state)
    if (!RenderOurs(c)) state.SkipWithError("the render failed");
  state.counters["threads"] = vx::ThreadPoolSize();
  state.counters["peak_MiB"] = peak.AddedMiB();
}
BENCHMARK(BM_RenderSoftFocus)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

#ifdef VELVIX_HAVE_VIPS
bool RenderVips(const TChain& c) {
  VipsImage* in = vips_image_new_from_file(c.Photo.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
  if (!in) return false;
  VipsImage *blur = nullptr, *sum = nullptr, *mixed = nullptr, *light = nullptr, *out = nullptr;
  bool ok = vips_gaussblur(in, &blur, 10.0, nullptr) == 0 && vips_add(in, blur, &sum, nullptr) == 0 &&
            vips_linear1(sum, &mixed, 0.5, 0.0, nullptr) == 0 &&
            vips_linear1(mixed, &light, 1.0 - 40.0 / 255.0 * 0.3, 255.0 * 40.0 / 255.0 * 0.3, nullptr) == 0 &&
            vips_cast_uchar(light, &out, nullptr) == 0 && vips_image_write_to_file(out, c.PeerOut.c_str(), nullptr) == 0;
  for (VipsImage* i : {in, blur, sum, mixed, light, out})
    if (i) g_object_unref(i);
  return ok;
}

void BM_RenderSoftFocusBesideVips(benchmark::State& state) {
  static const bool started = VIPS_INIT("bench_render_chain") == 0;
  if (!started) {
    state.SkipWithError("libvips did not start");
    return;
  }
  vips_concurrency_set(vx::ThreadPoolSize());
  vips_cache_set_max(0);
  const TChain& c = Chain();
  bool ok = true;
  vxbench::RunBesidePeer(
      state, [] {}, [&] { ok = ok && RenderOurs(c); }, [&] { ok = ok && RenderVips(c); });
  // The peak memory of one more render on each side, apart.
  vxbench::PeakMemory peak;
  ok = ok && RenderOurs(c);
  const double oursPeak = peak.AddedMiB();
  peak.Restart();
  ok = ok && RenderVips(c);
  const double peerPeak = peak.AddedMiB();
  if (!ok) state.SkipWithError("a render failed");
  state.counters["threads"] = vx::ThreadPoolSize();
  state.counters["peak_MiB"] = oursPeak;
  state.counters["peer_peak_MiB"] = peerPeak;
  if (peerPeak > 0) state.counters["peak_ratio"] = oursPeak / peerPeak;
}
BENCHMARK(BM_RenderSoftFocusBesideVips)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
#endif

}  // namespace
