// One undo step on a 1600-pixel preview holding 50 layers (25 texts, 25
// clipart pictures read from PNG files) and a five-effect stack: rebuilding
// the stack, the gallery position and every layer from the snapshot, and
// writing the snapshot, beside one preview render of the same stack (goal:
// the step costs less than the render).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "effects/EffectsManager.h"
#include "effects/ImageEffect.h"
#include "effects/RenderContext.h"
#include "platform/ImageHelpers.h"
#include "shell/History.h"
#include "shell/PreviewLayers.h"

namespace vx {
namespace {

// Shared by both sides of the comparison: the host reports this as the bitmap size and the render
// benchmark allocates its photo with it, so a change here moves the undo step and the render
// together.
constexpr int kW = 1600, kH = 1067;

// Keeps real effects and layers but leaves the window callbacks empty, so a timed undo pays for
// rebuilding state and not for widgets. The benchmarks declare it before the THistory that holds
// its address, so it is destroyed after it.
class TBenchHost : public IHistoryHost {
 public:
  TEffectsManager Effects;
  TLayerCollection Layers;

  TEffectsManager& HistoryEffects() override { return Effects; }
  TLayerCollection& HistoryLayers() override { return Layers; }
  TPoint HistoryBitmapSize() const override { return {kW, kH}; }
  // The gallery position is fixed: category 3 of 16, preset 2.
  int HistoryCategoryCount() const override { return 16; }
  int HistoryCategoryIndex() const override { return 3; }
  int HistoryPresetIndex() const override { return 2; }
  void HistorySelectCategory(int) override {}
  void HistoryShowSelectedCategory() override {}
  void HistorySelectPreset(int) override {}
  // The render is measured on its own below.
  void HistoryDoPreview() override {}
  void HistoryResetAllToDefault() override {}
  void HistoryClearSelection() override {}
  TCustomLayer* HistorySelectedLayer() const override { return nullptr; }
  void HistoryLayerRestored(TPositionedLayer&) override {}
  // Unlike the empty callbacks this one does real work, so restoring a picture layer includes
  // rebuilding its bitmap, and a failure goes back to the history as the status.
  TStatus HistoryLoadClipart(TPicturesLayer& layer) override { return layer.RebuildBitmap(); }
  void HistoryInvalidatePreview() override {}
  int HistoryActivePage() const override { return kPageEffects; }
  void HistoryApplyButtons(const THistoryButtons&) override {}
  void HistoryReportError(const std::string&) override {}
};

// Called for both the undo and the render benchmark, which is what makes their stacks the same.
void FiveEffects(TEffectsManager& m) {
  for (TEffTypes k : {eftBlurEffect, eftNoiseEffect, eftGrayScaleEffect, eftSharpen_Effect, eftNegativeEffect})
    m.CreateEffByType(k)->Enabled = true;
}

std::string ClipartFile() {
  static const std::string path = [] {
    // The process id keeps two runs at the same time from writing one file.
    const std::string p = (std::filesystem::temp_directory_path() / ("velvix-bench-history-" + std::to_string(getpid()) + ".png")).string();
    TBitmap32 b(256, 256);
    // Alpha is (x + y) / 2, from 0 in the top left corner to 255 in the bottom right, so the
    // picture holds the full range of transparency.
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) b.Pixel(x, y) = Color32(uint8_t(x), uint8_t(y), 128, uint8_t((x + y) / 2));
    SaveBitmap32ToFile(&b, p).ThrowIfFailed();
    return p;
  }();
  return path;
}

void BM_UndoStep50Layers(benchmark::State& state) {
  TBenchHost host;
  THistory h(&host);
  h.ClearHistory();
  FiveEffects(host.Effects);
  const std::string clip = ClipartFile();
  // A pass adds one text and one picture, so 25 passes give the 50 layers.
  for (int i = 0; i < 25; ++i) {
    auto* t = host.Layers.Add<TTextLayer>();
    t->OriginalText = "Подпись " + std::to_string(i);
    t->Text.SetText(t->OriginalText);
    t->Text.SetFontHeight(24);
    t->SetLocation({40.0 * i, 30.0 * i, 0, 0});
    // Repainting comes after the text, font height and location are set, so it works from the
    // final values.
    t->RepaintText();
    auto* p = host.Layers.Add<TPicturesLayer>();
    p->Image = clip;
    // A square of 200 pixels that moves with i: for i = 2 it runs from (120, 80) to (320, 280).
    p->SetLocation({60.0 * i, 40.0 * i, 60.0 * i + 200, 40.0 * i + 200});
    p->RebuildBitmap().ThrowIfFailed();
  }
  h.Add(host.Effects.SaveToString());
  h.Add(host.Effects.SaveToString());  // a second step to go back from
  for (auto _ : state) {
    h.Undo();
    // The untimed redo returns to the newer step. Without it the next pass would have no step left
    // to undo.
    state.PauseTiming();
    h.Redo();
    state.ResumeTiming();
  }
  std::filesystem::remove(clip);
}
BENCHMARK(BM_UndoStep50Layers)->Unit(benchmark::kMillisecond);

void BM_RecordStep50Layers(benchmark::State& state) {
  TBenchHost host;
  THistory h(&host);
  FiveEffects(host.Effects);
  for (int i = 0; i < 50; ++i) {
    auto* t = host.Layers.Add<TTextLayer>();
    t->OriginalText = "Подпись " + std::to_string(i);
    t->SetLocation({10.0 * i, 10.0 * i, 10.0 * i + 100, 10.0 * i + 30});
  }
  // Turned into text once, outside the loop, so the timing covers recording and not the
  // serialising of the effects.
  const std::string effects = host.Effects.SaveToString();
  for (auto _ : state) {
    // Clearing is timed too, but it keeps the history from growing with the number of iterations.
    h.ClearHistory();
    h.Add(effects);
  }
}
BENCHMARK(BM_RecordStep50Layers)->Unit(benchmark::kMillisecond);

// The yardstick: one preview render of the same stack.
void BM_PreviewRenderFiveEffects(benchmark::State& state) {
  TEffectsManager m;
  FiveEffects(m);
  TBitmap32 photo(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) photo.Pixel(x, y) = Color32(uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255);
  TRenderContext context;
  context.PreviewWidth = kW;
  for (auto _ : state) {
    // OnPaint changes the bitmap it is given, so it gets a fresh copy of the photo. The copy is
    // part of the measured time.
    TBitmap32 preview = photo;
    m.OnPaint(preview, context);
    benchmark::DoNotOptimize(preview.Bits());
  }
}
BENCHMARK(BM_PreviewRenderFiveEffects)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vx
