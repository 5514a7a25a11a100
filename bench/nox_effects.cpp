// The library's layer effects on a 2000 x 2000 layer (soft shadow, glow,
// reflection), and a dashed stroke along a 10,000-point polygon beside cairo
// stroking the same path with the same dash, width, caps and joins (when
// cairo is installed).
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/PeerRatio.h"
#include "nox/NoxEffect.h"
#include "nox/NoxStroke.h"

#ifdef VELVIX_HAVE_CAIRO
#include <cairo.h>
#endif

using namespace nox;

namespace {

// Times layer effects applied in place to a 2000 x 2000 bitmap, and a dashed stroke along a dense
// closed ring. Each effect benchmark creates and sets up its effect, then hands it to one shared
// runner, which restores the picture off the clock and applies the effect. The stroke benchmark
// keeps one bitmap for all its passes. When cairo is available, it strokes the same points into
// that same memory, and a helper runs the two side by side.
constexpr int kSide = 2000;

// A layer with an opaque disc in its middle and room around it.
vx::TBitmap32 Layer() {
  vx::TBitmap32 b(kSide, kSide);
  b.Clear(0);
  vx::TPolygon32 p;
  for (int i = 0; i < 256; ++i) {
    const double a = i * 2 * M_PI / 256;
    p.Add(1000 + 700 * std::cos(a), 1000 + 700 * std::sin(a));
  }
  p.DrawFill(b, 0xFF3060C0u);
  return b;
}

// Takes ownership of e through owned, so a caller must not use or free it afterwards.
void RunEffect(benchmark::State& st, TNoxEffect* e) {
  TNoxPtr<TNoxEffect> owned(e);
  e->SetEnable(true);
  const vx::TBitmap32 source = Layer();
  vx::TBitmap32 b;
  for (auto _ : st) {
    st.PauseTiming();
    // Apply changes b in place; without a fresh copy each pass would run on the previous pass's
    // output.
    b = source;
    st.ResumeTiming();
    // The disc's bounding box: centre 1000 minus and plus radius 700 gives 300 to 1700 on both
    // axes.
    TFloatRect r{300, 300, 1700, 1700};
    e->Apply(nullptr, b, r);
    benchmark::DoNotOptimize(b.Bits());
  }
}

void BM_SoftShadow(benchmark::State& st) {
  auto* e = Create<TNoxEffectShadow>();
  e->SetSmooth(20);
  e->SetOffset({30, 30});
  RunEffect(st, e);
}
BENCHMARK(BM_SoftShadow)->Unit(benchmark::kMillisecond);

void BM_Glow(benchmark::State& st) {
  auto* e = Create<TNoxEffectGlow>();
  e->SetSmooth(20);
  RunEffect(st, e);
}
BENCHMARK(BM_Glow)->Unit(benchmark::kMillisecond);

void BM_Reflection(benchmark::State& st) {
  auto* e = Create<TNoxEffectReflect>();
  e->SetOffset(10);
  e->SetDepth(280);
  RunEffect(st, e);
}
BENCHMARK(BM_Reflection)->Unit(benchmark::kMillisecond);

// A closed wavy ring of 10,000 points.
vx::TPolygon32 Ring() {
  vx::TPolygon32 p;
  for (int i = 0; i < 10000; ++i) {
    const double a = i * 2 * M_PI / 10000;
    // The radius swings between 740 and 860 in 40 waves of 250 points, so neighbouring points lie
    // at most about 1.6 pixels apart.
    const double r = 800 + 60 * std::sin(a * 40);
    p.Add(1000 + r * std::cos(a), 1000 + r * std::sin(a));
  }
  return p;
}

void BM_DashedStroke10kPoints(benchmark::State& st) {
  const vx::TPolygon32 ring = Ring();
  TNoxPtr<TNoxStrokePolygon> s(Create<TNoxStrokePolygon>());
  s->SetEnable(true);
  s->SetSolid(0xFF000000u);
  s->SetWidth(4);
  s->SetStyle(ss_Dash);
  s->SetDashStyle(sds_Butt);  // butt caps, mitered joins
  vx::TBitmap32 b(kSide, kSide);
#ifdef VELVIX_HAVE_CAIRO
  // The surface has no pixels of its own: it draws into b, which must keep its buffer until the
  // surface is destroyed.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(b.Bits()),
                                                                 CAIRO_FORMAT_ARGB32, kSide, kSide, kSide * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_width(cr, 4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, 4);
  // In multiples of the width 4: 16 pixels drawn, then 6 skipped.
  const double dashes[] = {4 * 4.0, 4 * 1.5};
  cairo_set_dash(cr, dashes, 2, 0);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  vxbench::RunBesidePeer(
      st, [&] { b.Clear(0xFFFFFFFFu); },
      [&] {
        vx::TPolygon32 p = ring;
        s->DrawPolygon(b, p);
      },
      [&] {
        cairo_new_path(cr);
        const auto& c = ring.Points[0];
        cairo_move_to(cr, vx::FixedToFloat(c[0].X), vx::FixedToFloat(c[0].Y));
        for (size_t i = 1; i < c.size(); ++i) cairo_line_to(cr, vx::FixedToFloat(c[i].X), vx::FixedToFloat(c[i].Y));
        cairo_close_path(cr);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
      });
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
#else
  for (auto _ : st) {
    b.Clear(0xFFFFFFFFu);
    // Without a peer the ordinary clock runs, so the clear and this copy are part of the measured
    // time.
    vx::TPolygon32 p = ring;
    s->DrawPolygon(b, p);
  }
#endif
}
#ifdef VELVIX_HAVE_CAIRO
// Manual time needs an iteration time reported from inside the run, which the plain loop of the
// other branch never does.
BENCHMARK(BM_DashedStroke10kPoints)->UseManualTime()->Unit(benchmark::kMillisecond);
#else
BENCHMARK(BM_DashedStroke10kPoints)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
