// The main window's preview on its own thread, at 1600 x 1067 with a
// five-effect stack (curves among them): the time the GUI thread is blocked
// per request before (the render itself, as the window ran it) and after
// (the copies a request makes: the stack and the source), the latency from
// request to delivered result, the strength redraw from the kept render the
// window keeps synchronous, and the copy of a stack alone.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/ShellBench.h"
#include "effects/EffectsManager.h"
#include "shell/PreviewRenderer.h"

namespace {

using namespace vx;

QApplication& App() { return vxbench::OffscreenApp(); }

TBitmap32 Photo(int w, int h) { return vxbench::GradientPhoto(w, h); }

void FiveEffects(TEffectsManager& m) {
  for (TEffTypes k : {eftBCSEffect, eftHSLEffect, eftCurvesEffect, eftNoiseEffect, eftToning_Effect})
    m.CreateEffByType(k)->Enabled = true;
}

// Before: the window rendered on the GUI thread, blocked for the whole render.
void BM_GuiBlockedSynchronousRender(benchmark::State& state) {
  const TBitmap32 source = Photo(1600, 1067);
  TEffectsManager m;
  FiveEffects(m);
  TRenderContext context;
  context.PreviewWidth = source.Width();
  for (auto _ : state) {
    TBitmap32 shown = source;
    m.OnPaint(shown, context);
    benchmark::DoNotOptimize(shown.Bits());
  }
}
BENCHMARK(BM_GuiBlockedSynchronousRender)->Unit(benchmark::kMillisecond)->UseRealTime();

// After: what Request costs the GUI thread (the source copy and the stack
// copy; the render runs on the preview thread).
void BM_GuiBlockedPerRequest(benchmark::State& state) {
  App();
  const TBitmap32 source = Photo(1600, 1067);
  TEffectsManager m;
  FiveEffects(m);
  TPreviewRenderer r;
  for (auto _ : state) {
    r.Request(source, m, source.Width());
    state.PauseTiming();
    r.WaitIdle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GuiBlockedPerRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

// Request to delivered result (the render on the preview thread included).
void BM_RequestToDelivered(benchmark::State& state) {
  App();
  const TBitmap32 source = Photo(1600, 1067);
  TEffectsManager m;
  FiveEffects(m);
  TPreviewRenderer r;
  int delivered = 0;
  r.OnResult = [&](TPreviewResult&) { ++delivered; };
  for (auto _ : state) {
    const int before = delivered;
    r.Request(source, m, source.Width());
    while (delivered == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
}
BENCHMARK(BM_RequestToDelivered)->Unit(benchmark::kMillisecond)->UseRealTime();

// The strength redraw the window runs on the GUI thread: the kept render
// drawn over the restored source.
void BM_StrengthRedraw(benchmark::State& state) {
  const TBitmap32 source = Photo(1600, 1067);
  TEffectsManager m;
  FiveEffects(m);
  TBitmap32 shown = source;
  m.OnPaint(shown, {});
  int alpha = 0;
  for (auto _ : state) {
    m.SetAlpha(alpha = (alpha + 7) % 101);
    shown = source;
    m.DrawEffects(shown, {});
    benchmark::DoNotOptimize(shown.Bits());
  }
}
BENCHMARK(BM_StrengthRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyStack(benchmark::State& state) {
  TEffectsManager m, copy;
  FiveEffects(m);
  for (auto _ : state) copy.CopyStackFrom(m);
}
BENCHMARK(BM_CopyStack)->Unit(benchmark::kMicrosecond);

}  // namespace
