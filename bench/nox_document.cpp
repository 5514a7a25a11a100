// A document page of 2000 x 2000 with 50 layers: painting the whole view
// into its buffer (the page's background and every layer's rendered
// picture), and the page's own background render (fill, filters, effects).
#include <benchmark/benchmark.h>

#include <cmath>

#include "nox/NoxPage.h"
#include "nox/NoxStartup.h"
#include "nox/NoxView.h"
#include "platform/Vector.h"

using namespace nox;

namespace {

constexpr int kSide = 2000;
constexpr int kLayers = 50;

struct Document {
  TNoxPtr<TNoxView> view{Create<TNoxView>()};
  TNoxPage* page = nullptr;

  Document() {
    startup();
    view->SetViewMode(vm_Custom);
    view->Resize(kSide, kSide);
    view->Format()->SetSize({kSide, kSide});
    page = Create<TNoxPage>(view.get());
    page->SetBorderEnable(false);
    page->Fill()->SetSolid(0xFFE0E0E0u);
    for (int i = 0; i < kLayers; ++i) {
      auto* layer = Create<TNoxLayer>(page);
      const double x = (i % 10) * 180.0, y = (i / 10) * 380.0;
      layer->SetLocation({x, y, x + 400, y + 400});
      // Each layer's rendered picture: a translucent disc.
      vx::TBitmap32& b = layer->Buffer();
      b.SetSize(400, 400);
      b.Clear(0);
      vx::TPolygon32 p;
      for (int k = 0; k < 128; ++k) {
        const double a = k * 2 * M_PI / 128;
        p.Add(200 + 190 * std::cos(a), 200 + 190 * std::sin(a));
      }
      p.DrawFill(b, vx::SetAlpha(0x2040C0u + uint32_t(i) * 0x030201u, 160));
    }
    page->SetVisible(true);
  }
};

void BM_PaintPageWith50Layers(benchmark::State& st) {
  Document doc;
  for (auto _ : st) {
    doc.view->Paint(doc.view->Buffer(), pf_Bitmap);
    benchmark::DoNotOptimize(doc.view->Buffer().Bits());
  }
  st.SetItemsProcessed(st.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_PaintPageWith50Layers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageBackgroundRender(benchmark::State& st) {
  Document doc;
  for (auto _ : st) {
    doc.page->BeginUpdate();
    doc.page->EndUpdate(2);
    benchmark::DoNotOptimize(doc.page->Bitmap().Bits());
  }
}
BENCHMARK(BM_PageBackgroundRender)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
