// The whole road of velvix-render on a 24-megapixel photo: read the JPEG,
// render the shipped soft-focus preset ("06 Romance/Rom_Soft_Focus": a
// Gaussian blur of sigma 10 averaged with the photo, then a lightening at
// strength 40), write the JPEG.  Beside it, where libvips is installed, the
// equivalent libvips chain (load, Gaussian blur, average with the photo,
// linear colour, save) with the same number of threads, and the ratio.
//
// Peak memory, two ways.  peak_MiB / peer_peak_MiB: what one more render of
// each side adds to this process's resident memory after the timed runs;
// what a side keeps resident between renders (libvips's per-thread buffers)
// is not counted there.  process_peak_MiB / peer_process_peak_MiB: the peak
// resident memory of a fresh process of this program that runs one render
// of one side and nothing else (the same program, so the same libraries,
// started again for it), and process_base_MiB that of one that renders
// nothing: everything a render needs is counted on both sides alike.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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
  bool Owner = true;  // made the files (and removes them)
  TChain(std::string photo, std::string preset, std::string out)
      : Photo(std::move(photo)), Preset(std::move(preset)), Out(out), PeerOut(std::move(out)), Owner(false) {}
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
  ~TChain() {
    if (Owner) fs::remove_all(fs::path(Photo).parent_path());
  }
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

// ---- one side alone in a fresh process

constexpr const char* kSideVar = "VELVIX_CHAIN_SIDE";

// This program started again with kSideVar set ("ours", "vips" or
// "nothing", the files in VELVIX_CHAIN_PHOTO, _PRESET and _OUT) makes that
// one render and ends with its result (main below); the parent reads the
// child's peak resident memory.  Nothing of the child's is torn down.
int RunChildSide(const char* side) {
  const auto var = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  const TChain c(var("VELVIX_CHAIN_PHOTO"), var("VELVIX_CHAIN_PRESET"), var("VELVIX_CHAIN_OUT"));
  bool ok = true;
  if (std::strcmp(side, "ours") == 0) {
    ok = RenderOurs(c);
  } else if (std::strcmp(side, "vips") == 0) {
#ifdef VELVIX_HAVE_VIPS
    ok = VIPS_INIT("bench_render_chain") == 0;
    if (ok) {
      vips_concurrency_set(vx::ThreadPoolSize());
      vips_cache_set_max(0);
      ok = RenderVips(c);
    }
#else
    ok = false;
#endif
  }
  // The peak as this process's own: what the kernel reports to the parent
  // would also hold the parent's memory at the start.
  if (ok) std::ofstream(var("VELVIX_CHAIN_REPORT")) << vxbench::PeakMemory::ProcessPeakMiB() << "\n";
  std::_Exit(ok ? 0 : 1);
}

// The peak resident memory (MiB) of a child that renders `side`, or -1.
double ChildPeakMiB(const TChain& c, const std::string& side) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VELVIX_CHAIN_", 13) != 0) env.emplace_back(*e);
  env.push_back(std::string(kSideVar) + "=" + side);
  env.push_back("VELVIX_CHAIN_PHOTO=" + c.Photo);
  env.push_back("VELVIX_CHAIN_PRESET=" + c.Preset);
  env.push_back("VELVIX_CHAIN_OUT=" + (side == "vips" ? c.PeerOut : c.Out));
  const std::string report = c.Out + ".peak";
  env.push_back("VELVIX_CHAIN_REPORT=" + report);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  double peak = -1;
  std::ifstream(report) >> peak;
  return peak;
}

void BM_RenderSoftFocusProcessPeak(benchmark::State& state) {
  const TChain& c = Chain();
  double base = 0, ours = 0, peer = 0;
  for (auto _ : state) {
    base = ChildPeakMiB(c, "nothing");
    ours = ChildPeakMiB(c, "ours");
#ifdef VELVIX_HAVE_VIPS
    peer = ChildPeakMiB(c, "vips");
#endif
  }
  if (base < 0 || ours < 0 || peer < 0) state.SkipWithError("a child render failed");
  state.counters["threads"] = vx::ThreadPoolSize();
  state.counters["process_base_MiB"] = base;
  state.counters["process_peak_MiB"] = ours;
  if (peer > 0) {
    state.counters["peer_process_peak_MiB"] = peer;
    state.counters["process_peak_ratio"] = ours / peer;
  }
}
BENCHMARK(BM_RenderSoftFocusProcessPeak)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

// The benchmark's own main, for the child runs above.
int main(int argc, char** argv) {
  if (const char* side = std::getenv(kSideVar)) return RunChildSide(side);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
