// The vector layer at photo size: an antialiased fill of glyph outlines
// covering a 24-megapixel bitmap, beside cairo filling the same path on the
// same buffer (when cairo is installed), and a three-line text layer at
// height 600 with outline, gradient fill and shadow.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "effects/TextRenderer.h"
#include "platform/OutlineText.h"
#include "platform/Vector.h"

#ifdef VELVIX_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr int kW = 6000, kH = 4000;
// Built before main starts, and the benchmarks that read it run only from main, so the path is
// ready when they need it.
const std::string kFont = std::string(VELVIX_SOURCE_DIR) + "/tests/data/fonts/OpenSans-Regular.ttf";

// Eight lines of text at height 480 spread over the whole 6000 x 4000 area.
const std::vector<vx::TArrayOfFloatPoint>& GlyphContours() {
  // Built once and shared by both glyph fills, so the two sides fill exactly the same outlines.
  static const std::vector<vx::TArrayOfFloatPoint> contours = [] {
    // The family name must be registered before the font below is made from it.
    vx::RegisterFontFile("Bench Sans", kFont);
    const vx::TOutlineFont font("Bench Sans", 480);
    vx::TText32 t;
    t.ScaleX = 1.1;
    std::vector<vx::TArrayOfFloatPoint> all;
    for (int line = 0; line < 8; ++line) {
      // The y positions run from 420 to 420 + 7 * 490 = 3850, which spreads the eight lines down
      // the 4000 rows.
      auto c = t.LineContours(font, "Quick brown fox W", 20, 420 + line * 490);
      all.insert(all.end(), c.begin(), c.end());
    }
    return all;
  }();
  return contours;
}

// Mean seconds of one pass, left here for main to compare. A value stays 0 when its benchmark did
// not run, for instance because of a filter.
double g_velvixSeconds = 0, g_cairoSeconds = 0;

void BM_FillGlyphs24MP_Velvix(benchmark::State& st) {
  // Fetched before the loop, so loading the font and building the outlines are not in the time.
  const auto& contours = GlyphContours();
  vx::TBitmap32 b(kW, kH);
  b.Clear(0xFF204060);
  double total = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    // The bitmap is not cleared between passes, here or on the cairo side, so neither time
    // includes a clear.
    vx::FillContours(b, contours, vx::TPolyFillMode::pfWinding, true, vx::TSolidFiller(0xFFF0C020));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(b.Bits());
  }
  // The library may call this function several times with growing pass counts. Each call
  // overwrites the value, so the last one stands.
  g_velvixSeconds = total / double(st.iterations());
  st.SetItemsProcessed(int64_t(st.iterations()) * kW * kH);
}
BENCHMARK(BM_FillGlyphs24MP_Velvix)->Unit(benchmark::kMillisecond);

#ifdef VELVIX_HAVE_CAIRO
void BM_FillGlyphs24MP_Cairo(benchmark::State& st) {
  const auto& contours = GlyphContours();
  vx::TBitmap32 b(kW, kH);
  b.Clear(0xFF204060);
  // The surface draws straight into the bitmap's memory, with rows of 6000 * 4 = 24,000 bytes. The
  // bitmap must therefore outlive the surface, which is destroyed below before the bitmap goes out
  // of scope.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(b.Bits()),
                                                                 CAIRO_FORMAT_ARGB32, kW, kH, kW * 4);
  cairo_t* cr = cairo_create(surface);
  double total = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    // cairo_fill consumes the path, so it is rebuilt on every pass and its building counts in
    // cairo's time.
    cairo_new_path(cr);
    for (const auto& c : contours) {
      cairo_move_to(cr, c[0].X, c[0].Y);
      for (size_t i = 1; i < c.size(); ++i) cairo_line_to(cr, c[i].X, c[i].Y);
      cairo_close_path(cr);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // The same colour as 0xFFF0C020 on the other side, given as fractions of 255.
    cairo_set_source_rgba(cr, 0xF0 / 255.0, 0xC0 / 255.0, 0x20 / 255.0, 1.0);
    cairo_fill(cr);
    // Completes any pending drawing to the bitmap's memory before the clock is read.
    cairo_surface_flush(surface);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(b.Bits());
  }
  g_cairoSeconds = total / double(st.iterations());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  st.SetItemsProcessed(int64_t(st.iterations()) * kW * kH);
}
BENCHMARK(BM_FillGlyphs24MP_Cairo)->Unit(benchmark::kMillisecond);
#endif

// Returns one shared text layer, set up on the first call only. It registers the font itself,
// because the glyph benchmarks may have been filtered out. Callers can change the layer, and such
// changes last into later calls.
vx::TGR32_Text& TextLayer600() {
  static vx::TGR32_Text t;
  static bool made = false;
  if (!made) {
    vx::RegisterFontFile("Bench Sans", kFont);
    t.SetFontName("Bench Sans");
    t.SetFontHeight(600);
    t.SetText("Summer\nby the sea\n2026");
    t.LineSpacing = 0.3;
    t.SetFillMode(vx::TGR32_TextFillMode::tfmGradient);
    t.FillGradient().SetColor1(0xFFFFD040);
    t.FillGradient().SetColor2(0xFFC02000);
    t.SetContureEnable(true);
    t.SetShadowEnable(true);
    made = true;
  }
  return t;
}

// The layer bitmap sized to the full size and drawn, as a text layer repaints.
void BM_TextLayer600(benchmark::State& st) {
  vx::TGR32_Text& t = TextLayer600();
  const bool shadow = st.range(0) != 0;
  // Set on every run, because the shared layer still holds the choice of the run before.
  t.SetShadowEnable(shadow);
  vx::TBitmap32 layer;
  for (auto _ : st) {
    double W, H, w, h;
    // Both sizes are worked out inside the timing, as part of a repaint: the full size sets the
    // bitmap, the other the rectangle the text is drawn in.
    t.FullSize(W, H, true);
    t.CallSize(w, h, true);
    vx::SizeTextBitmap(layer, W, H);
    t.Draw(layer, vx::TFloatRect{0, 0, w, h});
    benchmark::DoNotOptimize(layer.Bits());
  }
  // Widened to double before multiplying; a layer of 3000 x 2000 would show as 6.
  st.counters["layer_MP"] = double(layer.Width()) * layer.Height() / 1e6;
}
// Argument: with the shadow (1) or without (0).
BENCHMARK(BM_TextLayer600)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

// A main of its own, so that the comparison can be printed after all benchmarks have finished.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Printed only when both sides ran, which also keeps the division away from zero. With 20 ms
  // against 40 ms the ratio is 0.50, so below 1 means velvix was faster.
  if (g_velvixSeconds > 0 && g_cairoSeconds > 0)
    std::printf("Glyph fill of 24 MP: velvix %.1f ms, cairo %.1f ms, velvix / cairo = %.2f\n",
                g_velvixSeconds * 1e3, g_cairoSeconds * 1e3, g_velvixSeconds / g_cairoSeconds);
  return 0;
}
