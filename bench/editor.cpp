// The preset editor: one slider change of a five-effect stack to the
// repainted 1600-pixel preview (the store and the render the editor's timer
// would run, without its pause), and the store of the controls into the
// stack for each kind.  Runs on the offscreen platform unless another one is
// chosen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>
#include <cstdlib>
#include <memory>

#include "bench/ShellBench.h"
#include "effects/EffectsManager.h"
#include "shell/Application.h"
#include "shell/EditPreset.h"
#include "shell/EffectParamsRules.h"
#include "shell/PreviewView.h"

namespace {

using namespace vx;

QApplication& App() { return vxbench::OffscreenApp(); }

TBitmap32 Photo(int w, int h) { return vxbench::GradientPhoto(w, h); }

// render: 1 with the render and repaint, 0 the editor's own part alone.
void BM_SliderToRepaintedPreview(benchmark::State& state) {
  App();
  const TBitmap32 source = Photo(1600, 1067);
  TEffectsManager effects;
  for (TEffTypes k : {eftBCSEffect, eftHSLEffect, eftVignetteEffect, eftNoiseEffect, eftToning_Effect})
    effects.CreateEffByType(k)->Enabled = true;
  TImage32View view;
  view.resize(1600, 1067);
  view.show();
  TEditPresetHost h;
  h.Effects = &effects;
  h.HasPhoto = [] { return true; };
  const bool render = state.range(0) != 0;
  h.DoPreview = [&] {
    if (!render) return;
    TBitmap32 shown = source;
    effects.OnPaint(shown, vx::TRenderContext{});
    view.SetBitmap(std::move(shown));
    view.repaint();
  };
  h.SettingsPanelHeight = [] { return 900; };
  TFormEditPreset editor(std::move(h));
  editor.OpenEditor();
  QSlider* brightness = editor.Control<QSlider>("TrackBarBrightness");
  int v = 0;
  for (auto _ : state) {
    v = v >= 60 ? -60 : v + 7;
    brightness->setValue(v);
    editor.TimerApplyEff().Flush();
  }
}
BENCHMARK(BM_SliderToRepaintedPreview)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same stack rendered and repainted without the editor: what of the
// slider's time is the render itself.
void BM_FiveEffectRenderAlone(benchmark::State& state) {
  App();
  const TBitmap32 source = Photo(1600, 1067);
  TEffectsManager effects;
  for (TEffTypes k : {eftBCSEffect, eftHSLEffect, eftVignetteEffect, eftNoiseEffect, eftToning_Effect})
    effects.CreateEffByType(k)->Enabled = true;
  TImage32View view;
  view.resize(1600, 1067);
  view.show();
  for (auto _ : state) {
    TBitmap32 shown = source;
    effects.OnPaint(shown, vx::TRenderContext{});
    view.SetBitmap(std::move(shown));
    view.repaint();
  }
}
BENCHMARK(BM_FiveEffectRenderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreEachKind(benchmark::State& state) {
  const TEffTypes kind = TEffTypes(state.range(0));
  TEffectsManager effects;
  effects.CreateEffByType(kind);
  TEffectFormValues v;
  EffectParamsToForm(*effects.GetEffect(0), v);
  for (auto _ : state) {
    TImageEffect* target = effects.GetEffect(0);
    std::unique_ptr<TImageEffect> built = EffectParamsFromForm(kind, v, true, target);
    effects.UpdEffect(0, built.get());
    benchmark::DoNotOptimize(built.get());
  }
  state.SetLabel(EffTypeToStr(kind));
}
BENCHMARK(BM_StoreEachKind)->DenseRange(0, 30)->Unit(benchmark::kMicrosecond);

}  // namespace
