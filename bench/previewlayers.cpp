// Dragging a clipart layer over a 1600-pixel preview holding a frame, three
// clipart layers and two text layers: one repaint of the layers per mouse
// step (goal: under 8 ms); rebuilding a text layer after a change; and the
// text page writing all its controls into a layer.
#include <benchmark/benchmark.h>

#include "shell/PreviewLayers.h"
#include "shell/TextPageRules.h"

namespace vx {
namespace {

TBitmap32 Disc(int side, TColor32 c) {
  TBitmap32 b(side, side);
  const double r = side / 2.0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double dx = x + 0.5 - r, dy = y + 0.5 - r;
      b.Pixel(x, y) = dx * dx + dy * dy < r * r ? c : 0u;
    }
  b.DrawMode = TDrawMode::dmBlend;
  return b;
}

struct Preview {
  TLayerCollection layers;
  TBitmap32 photo{1600, 1067};
  TBitmap32 buffer{1600, 1067};
  TPicturesLayer* dragged = nullptr;
  TRubberbandLayerEx* band = nullptr;

  Preview() {
    photo.Clear(0xFF406080);
    auto* frame = layers.Add<TPicturesLayer>();
    frame->Bitmap.SetSize(1600, 1067);
    frame->Bitmap.Clear(0);
    frame->Bitmap.FillRect({0, 0, 1600, 60}, 0xFF302010);
    frame->Bitmap.FillRect({0, 1007, 1600, 1067}, 0xFF302010);
    frame->SetLocation({0, 0, 1600, 1067});
    for (int i = 0; i < 3; ++i) {
      auto* clip = layers.Add<TPicturesLayer>();
      clip->Bitmap = Disc(256, 0xFFF0C020u - uint32_t(i) * 0x200000u);
      clip->SetLocation({200.0 + i * 400, 300, 520.0 + i * 400, 620});
      dragged = clip;
    }
    for (int i = 0; i < 2; ++i) {
      auto* text = layers.Add<TTextLayer>();
      text->OriginalText = i ? "С днём рождения!" : "Лето\n2026";
      text->SetLocation({100.0 + i * 600, 100.0 + i * 700, 100.0 + i * 600, 100.0 + i * 700});
      text->RepaintText();
    }
    band = layers.Add<TRubberbandLayerEx>();
    band->SetChildLayer(dragged);
    band->SetMarkerBitmap(Disc(11, 0xFFFFFFFF));
  }
};

void BM_DragRepaint(benchmark::State& state) {
  Preview p;
  TLayerMouseEvent e;
  e.X = 1200;
  e.Y = 460;
  e.Button = e.Buttons = lmbLeft;
  p.layers.MouseDown(e);
  int step = 0;
  for (auto _ : state) {
    e.X = 1200 + (step++ % 64) - 32;
    p.layers.MouseMove(e);
    p.buffer.Draw(0, 0, p.photo);
    p.layers.PaintTo(p.buffer);
    benchmark::DoNotOptimize(p.buffer.Bits());
  }
}
BENCHMARK(BM_DragRepaint)->Unit(benchmark::kMillisecond);

void BM_TextRebuild(benchmark::State& state) {
  TLayerCollection layers;
  auto* text = layers.Add<TTextLayer>();
  text->OriginalText = "С днём\nрождения!";
  text->Text.SetContureEnable(true);
  int k = 0;
  for (auto _ : state) {
    text->Text.SetFillSolid((k++ & 1) ? 0xFFFF0000 : 0xFF00FF00);
    text->RepaintText();
    benchmark::DoNotOptimize(text->Bitmap.Bits());
  }
}
BENCHMARK(BM_TextRebuild)->Unit(benchmark::kMillisecond);

// The text page's timer: every control written into the selected layer
// (gradient fill, outline, a changed turn kept about the picture's centre)
// and the layer repainted.
void BM_TextPageWrite(benchmark::State& state) {
  TLayerCollection layers;
  auto* text = layers.Add<TTextLayer>();
  text->SetLocation({400, 300, 400, 300});
  TTextControls c;
  c.Text = "С днём\nрождения!";
  c.SizeText = "72";
  c.Fill = TGR32_TextFillMode::tfmGradient;
  c.GradientColor1 = 0x00D4FF;
  c.GradientColor2 = 0x2020C0;
  c.GradientStyle = 10;
  c.ContureSize = 3;
  const TTextFiles files;
  int k = 0;
  for (auto _ : state) {
    c.Angle = (k++ & 1) ? 15 : -15;
    WriteTextControls(c, *text, files);
    benchmark::DoNotOptimize(text->Bitmap.Bits());
  }
}
BENCHMARK(BM_TextPageWrite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vx
