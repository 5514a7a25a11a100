// The final image at 24 megapixels (6000 x 4000): a five-effect preset with
// a frame, two text layers and three clipart pictures re-created at full
// size and painted into the picture, beside the same preset alone, run in
// turn in the same iterations (ratio: with layers / alone; goal below 1.2).
// A second benchmark adds the write of the result as a JPEG file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "PeerRatio.h"
#include "effects/EffectsManager.h"
#include "platform/ImageHelpers.h"
#include "shell/FinalImage.h"
#include "shell/PreviewLayers.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 6000, kH = 4000;
constexpr int kPreviewW = 1600, kPreviewH = 1067;

struct TBenchScene {
  fs::path Folder;
  TBitmap32 Photo;
  TBitmap32 NoCrop{kPreviewW, kPreviewH};
  TEffectsManager Effects;
  TLayerCollection Layers;
  std::string Frame;

  TBenchScene() {
    Folder = fs::temp_directory_path() / ("velvix-bench-final-" + std::to_string(getpid()));
    fs::create_directories(Folder);
    Photo.SetSize(kW, kH);
    for (int y = 0; y < kH; ++y) {
      TColor32* row = Photo.ScanLine(y);
      for (int x = 0; x < kW; ++x) row[x] = Color32(uint8_t(x / 24), uint8_t(y / 16), uint8_t((x + y) / 40));
    }
    for (TEffTypes k : {eftBlurEffect, eftNoiseEffect, eftGrayScaleEffect, eftSharpen_Effect, eftNegativeEffect})
      Effects.CreateEffByType(k)->Enabled = true;
    TBitmap32 frame(1500, 1000);
    frame.Clear(Color32(30, 30, 40));
    frame.FillRect(TRect{80, 80, 1420, 920}, 0);
    Frame = (Folder / "frame.png").string();
    SaveBitmap32ToFile(&frame, Frame).ThrowIfFailed();
    TBitmap32 clip(512, 512);
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) clip.Pixel(x, y) = Color32(uint8_t(x / 2), 90, uint8_t(y / 2), uint8_t((x ^ y) / 2));
    const std::string clipart = (Folder / "clip.png").string();
    SaveBitmap32ToFile(&clip, clipart).ThrowIfFailed();
    for (int i = 0; i < 2; ++i) {
      auto* t = Layers.Add<TTextLayer>();
      t->OriginalText = i ? "Озеро на закате" : "Лето\n2026";
      t->Text.SetFontHeight(64);
      t->Text.SetContureEnable(true);
      t->SetLocation({100.0 + 700 * i, 120.0 + 500 * i, 0, 0});
      t->RepaintText();
    }
    for (int i = 0; i < 3; ++i) {
      auto* p = Layers.Add<TPicturesLayer>();
      p->Image = clipart;
      p->SetLocation({200.0 + 400 * i, 300, 200.0 + 400 * i + 256, 556});
      p->RebuildBitmap().ThrowIfFailed();
    }
  }
  ~TBenchScene() { fs::remove_all(Folder); }

  TFinalImageSource Source(bool layers) const {
    TFinalImageSource s;
    s.OriginalBitmap = &Photo;
    s.OriginalNoCropBitmap = &NoCrop;
    s.PreviewWidth = kPreviewW;
    s.PreviewHeight = kPreviewH;
    s.PreviewLayers = layers ? &Layers : nullptr;
    return s;
  }
};

TBenchScene& Scene() {
  static TBenchScene scene;
  return scene;
}

// The final picture as printing makes it: render, layers, painted together.
void MakeFinal(TBenchScene& s, bool withLayers) {
  s.Effects.BorderImagePath = withLayers ? s.Frame : std::string();
  TFinalImage image;
  SaveFinalBitmap(s.Effects, s.Source(withLayers), std::string(), image);
  image.FlattenLayers();
  benchmark::DoNotOptimize(image.Bitmap.Bits());
}

void BM_FinalImageLayersBesidePresetAlone(benchmark::State& state) {
  TBenchScene& s = Scene();
  vxbench::RunBesidePeer(
      state, [] {}, [&] { MakeFinal(s, true); }, [&] { MakeFinal(s, false); });
}
BENCHMARK(BM_FinalImageLayersBesidePresetAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_SaveFinalImageJpeg(benchmark::State& state) {
  TBenchScene& s = Scene();
  s.Effects.BorderImagePath = s.Frame;
  const std::string out = (s.Folder / "out.jpg").string();
  for (auto _ : state) {
    TFinalImage image;
    benchmark::DoNotOptimize(SaveFinalBitmap(s.Effects, s.Source(true), out, image).Ok);
  }
}
BENCHMARK(BM_SaveFinalImageJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vx
