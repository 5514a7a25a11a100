#include "effects/kinds/ShadowCorrection.h"

#include <exception>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/GimpLevelsSet.h"
#include "platform/CpuFeatures.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

// The vector helpers below are inlined into this unit's loops and never
// cross an interface, so GCC's note on passing 32-byte vectors without AVX
// does not apply.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace vx {

// ---------------------------------------------------------------------------
// The blur

TShadowBlurKernel MakeShadowBlurKernel(double sigma) {
  TShadowBlurKernel k;
  if (!(std::fabs(sigma) > 0.0) || std::isnan(sigma)) {
    k.Radius = 1;
    k.Weights.fill(0.0f);
    k.Weights[100] = 1.0f;
    return k;
  }
  for (int i = -100; i <= 100; ++i) {
    const double u = i / sigma;
    k.Weights[size_t(i + 100)] = float(std::exp(-(u * u) / 2));
  }
  double s = 0;
  for (float w : k.Weights) s += w;
  for (float& w : k.Weights) w = float(w / s);
  int r = 100;
  double dropped = 0;
  while (dropped < 1.0 / 2040 && r > 1) {
    dropped += 2.0 * k.At(r);
    --r;
  }
  s = 0;
  for (int i = -r; i <= r; ++i) s += k.At(i);
  for (int i = -r; i <= r; ++i) k.Weights[size_t(i + 100)] = float(k.At(i) / s);
  k.Radius = r;
  return k;
}

namespace {

inline uint32_t ChannelOf(double s) {
  if (s >= 255) return 255;
  if (s < 0) return 0;
  return uint32_t(s);  // truncation toward zero
}

inline TColor32 PixelOf(double b, double g, double r) {
  return 0xFF000000u | (ChannelOf(r) << 16) | (ChannelOf(g) << 8) | ChannelOf(b);
}

}  // namespace

void BlurLine32(TColor32* line, int last, const TShadowBlurKernel& kernel, TColor32* scratch) {
  if (!line || !scratch || last < 0) return;
  const int r = kernel.Radius;
  for (int i = 0; i <= last; ++i) {
    double sb = 0, sg = 0, sr = 0;
    for (int k = -r; k <= r; ++k) {
      const TColor32 p = line[std::clamp(i - k, 0, last)];
      const double w = double(kernel.At(k));
      sb += double(BlueComponent(p)) * w;
      sg += double(GreenComponent(p)) * w;
      sr += double(RedComponent(p)) * w;
    }
    scratch[i] = PixelOf(sb, sg, sr);
  }
  std::memcpy(line, scratch, size_t(last + 1) * sizeof(TColor32));
}

void GaussianBlur32Reference(TBitmap32& bitmap, double sigma) {
  if (bitmap.Empty()) return;
  const TShadowBlurKernel k = MakeShadowBlurKernel(sigma);
  const int w = bitmap.Width(), h = bitmap.Height();
  std::vector<TColor32> scratch(size_t(std::max(w, h)));
  for (int y = 0; y < h; ++y) BlurLine32(bitmap.ScanLine(y), w - 1, k, scratch.data());
  std::vector<TColor32> column(static_cast<size_t>(h));
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) column[size_t(y)] = bitmap.Pixel(x, y);
    BlurLine32(column.data(), h - 1, k, scratch.data());
    for (int y = 0; y < h; ++y) bitmap.Pixel(x, y) = column[size_t(y)];
  }
}

namespace {

// One pixel's four channels (B, G, R, A in memory order) as four doubles.
typedef double V4d __attribute__((vector_size(32)));

inline __attribute__((always_inline)) V4d Load4(const double* p) {
  V4d v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline __attribute__((always_inline)) TColor32 Pack(const V4d& s) { return PixelOf(s[0], s[1], s[2]); }

// n outputs of one line.  pad holds the line's pixels as four doubles each,
// `stride` doubles apart, with the r repeated edge pixels before and after;
// output i is sum over t = 0 .. 2r of wd[t] * pad[i + 2r - t] (that is, the
// taps k = -r .. r in order), so every lane adds its terms in the order of
// the plain loop.  Outputs go to out[i * outStep].
inline __attribute__((always_inline)) void RunImpl(const double* pad, int n, ptrdiff_t stride, const double* wd,
                                                   int r, TColor32* out, ptrdiff_t outStep) {
  const int taps = 2 * r + 1;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    V4d a0 = {0, 0, 0, 0}, a1 = a0, a2 = a0, a3 = a0;
    const double* base = pad + ptrdiff_t(i + 2 * r) * stride;
    for (int t = 0; t < taps; ++t) {
      const V4d wv = {wd[t], wd[t], wd[t], wd[t]};
      const double* p = base - ptrdiff_t(t) * stride;
      a0 = a0 + wv * Load4(p);
      a1 = a1 + wv * Load4(p + stride);
      a2 = a2 + wv * Load4(p + 2 * stride);
      a3 = a3 + wv * Load4(p + 3 * stride);
    }
    out[ptrdiff_t(i) * outStep] = Pack(a0);
    out[ptrdiff_t(i + 1) * outStep] = Pack(a1);
    out[ptrdiff_t(i + 2) * outStep] = Pack(a2);
    out[ptrdiff_t(i + 3) * outStep] = Pack(a3);
  }
  for (; i < n; ++i) {
    V4d a = {0, 0, 0, 0};
    const double* base = pad + ptrdiff_t(i + 2 * r) * stride;
    for (int t = 0; t < taps; ++t) {
      const V4d wv = {wd[t], wd[t], wd[t], wd[t]};
      a = a + wv * Load4(base - ptrdiff_t(t) * stride);
    }
    out[ptrdiff_t(i) * outStep] = Pack(a);
  }
}

void RunPlain(const double* pad, int n, ptrdiff_t stride, const double* wd, int r, TColor32* out, ptrdiff_t outStep) {
  RunImpl(pad, n, stride, wd, r, out, outStep);
}

__attribute__((target("avx2"))) void RunAvx2(const double* pad, int n, ptrdiff_t stride, const double* wd, int r,
                                             TColor32* out, ptrdiff_t outStep) {
  RunImpl(pad, n, stride, wd, r, out, outStep);
}

using TRunFn = void (*)(const double*, int, ptrdiff_t, const double*, int, TColor32*, ptrdiff_t);
TRunFn PickRun() { return UseAvx2() ? RunAvx2 : RunPlain; }

inline void Expand(TColor32 c, double* d) {
  d[0] = double(c & 0xFF);
  d[1] = double((c >> 8) & 0xFF);
  d[2] = double((c >> 16) & 0xFF);
  d[3] = double(c >> 24);
}

constexpr int kStrip = 16;  // pixels per column strip (one cache line of a row)
constexpr int kBand = 256;  // output rows per band of a strip

}  // namespace

void GaussianBlur32(TBitmap32& bitmap, double sigma) {
  if (bitmap.Empty()) return;
  const TShadowBlurKernel k = MakeShadowBlurKernel(sigma);
  const int r = k.Radius;
  double wd[201];
  for (int t = 0; t <= 2 * r; ++t) wd[t] = double(k.At(t - r));
  const int w = bitmap.Width(), h = bitmap.Height();
  const TRunFn run = PickRun();

  // Rows: each row is expanded into its own padded buffer first, so the
  // results can go straight back into it.
  ForEachRowBand(0, h, int64_t(w) * 8, [&](int lo, int hi) {
    std::vector<double> pad(size_t(w + 2 * r) * 4);
    for (int y = lo; y < hi; ++y) {
      TColor32* row = bitmap.ScanLine(y);
      for (int j = 0; j < w + 2 * r; ++j) Expand(row[std::clamp(j - r, 0, w - 1)], &pad[size_t(j) * 4]);
      run(pad.data(), w, 4, wd, r, row, 1);
    }
  });

  // Columns, in strips of kStrip pixels, each strip in bands of kBand output
  // rows: a band's input rows are expanded before any of them is written,
  // and the 2r rows a band shares with the next one are carried over from
  // its buffer (the image holds results there by then).  So the buffer stays
  // small however tall the image is.
  const int strips = (w + kStrip - 1) / kStrip;
  const size_t rowDoubles = size_t(kStrip) * 4;
  ParallelFor(0, strips, RowBandRows(int64_t(h) * kStrip * 8), [&](int lo, int hi) {
    std::vector<double> pad(size_t(std::min(h, kBand) + 2 * r) * rowDoubles);
    for (int s = lo; s < hi; ++s) {
      const int x0 = s * kStrip, n = std::min(kStrip, w - x0);
      auto fill = [&](int padRow, int imageRow) {
        const TColor32* src = bitmap.ScanLine(std::clamp(imageRow, 0, h - 1)) + x0;
        double* d = &pad[size_t(padRow) * rowDoubles];
        for (int c = 0; c < n; ++c) Expand(src[c], d + c * 4);
      };
      for (int y0 = 0; y0 < h; y0 += kBand) {
        const int rows = std::min(kBand, h - y0);
        if (y0 == 0) {
          for (int j = 0; j < rows + 2 * r; ++j) fill(j, j - r);
        } else {
          std::memmove(pad.data(), pad.data() + size_t(kBand) * rowDoubles, size_t(2 * r) * rowDoubles * sizeof(double));
          for (int j = 2 * r; j < rows + 2 * r; ++j) fill(j, y0 + j - r);
        }
        for (int c = 0; c < n; ++c)
          run(pad.data() + c * 4, rows, ptrdiff_t(rowDoubles), wd, r, bitmap.ScanLine(y0) + x0 + c, w);
      }
    }
  });
}

// ---------------------------------------------------------------------------
// The blurred copy and the correction

TPoint ShadowReducedSize(int w, int h) {
  if (w <= 0 || h <= 0) return {0, 0};
  const double a = double(w) / double(h);
  if (a >= 1) return {250, std::max(1, RoundHalfEven(250.0 / a))};
  return {std::max(1, RoundHalfEven(250.0 * a)), 250};
}

void BlurredHelperCopy(const TBitmap32& source, TBitmap32& target, double sigma) {
  // Both have the image's size where the effect calls this; the source's
  // size decides, so a fresh target works as well.
  if (source.Width() < 375 || source.Height() < 375) {
    target = source;
    GaussianBlur32(target, sigma);
    return;
  }
  const TPoint rs = ShadowReducedSize(source.Width(), source.Height());
  TBitmap32 reduced(rs.X, rs.Y);
  reduced.Resampler = TResamplerKind::rkKernel;
  TDrawSettings down;
  down.Mode = TDrawMode::dmOpaque;
  down.Kind = source.Resampler;
  StretchTransfer(reduced, reduced.BoundsRect(), reduced.BoundsRect(), source, source.BoundsRect(), down);
  GaussianBlur32(reduced, sigma);
  target.SetSize(source.Width(), source.Height());
  TDrawSettings up;
  up.Mode = TDrawMode::dmOpaque;
  up.Kind = reduced.Resampler;
  StretchTransfer(target, target.BoundsRect(), target.BoundsRect(), reduced, reduced.BoundsRect(), up);
}

namespace {
std::function<void()> gAdjustShHook;
}  // namespace

void SetAdjustShHookForTesting(std::function<void()> hook) { gAdjustShHook = std::move(hook); }

void AdjustShadowsHighlights(const TBitmap32& source, TBitmap32& target, const AdjustShParams& params) {
  const double sigma = double(params.caller_extra) / 100.0 * 10.0 + 0.01;
  BlurredHelperCopy(source, target, sigma);
  if (gAdjustShHook) gAdjustShHook();
  if (!target.SameSize(source) || source.Empty()) return;
  // adjust_sh works pixel by pixel, so bands of rows give the bytes of one
  // call over the whole image.
  const int w = source.Width();
  ForEachRowBand(0, source.Height(), int64_t(w) * 4, [&](int lo, int hi) {
    adjust_sh(source.ScanLine(lo), target.ScanLine(lo), w, hi - lo, &params);
  });
}

// ---------------------------------------------------------------------------
// TShadowCorrectionEffect

TShadowCorrectionEffect::TShadowCorrectionEffect() { SetConstructorValues(); }

const TEffectDescriptor& TShadowCorrectionEffect::Describe() {
  using T = TShadowCorrectionEffect;
  static const TEffectDescriptor d =
      DescribeKind(eftShadowCorrectionEffect, "TShadowCorrectionEffect",
                   {Param<&T::LightenDarkAreas>("LightenDarkAreas", 20, 20, {2, 200}),
                    Param<&T::DimmingLightAreas>("DimmingLightAreas", 0, 0, {0, 200}),
                    Param<&T::Detail>(kDetailKey, 85, 85, {0, 100}), Param<&T::Saturation>("Saturation", 50, 50, {2, 200}),
                    Param<&T::Realism>("Realism", 170, 170, {0, 200}),
                    Param<&T::DepthOfProcessing>("DepthOfProcessing", 50, 50, {0, 100}),
                    Param<&T::ContrastEnhancement>("ContrastEnhancement", 0, 0, {0, 1})});
  return d;
}

void TShadowCorrectionEffect::Clear() {
  for (const TEffectParam& p : Describe().Params) p.SetInitial(*this);
}

bool TShadowCorrectionEffect::IsDefault() const {
  return LightenDarkAreas == 20 && DimmingLightAreas == 0 && Detail == 85 && Saturation == 50 &&
         Realism == 170 && DepthOfProcessing == 50 && ContrastEnhancement == 0;
}

AdjustShParams TShadowCorrectionEffect::MakeParams() const {
  AdjustShParams p;
  p.highlight_dimming = DimmingLightAreas;
  p.shadow_lightening = LightenDarkAreas;
  p.local_mean_weight = Detail;
  p.highlight_colour = Saturation;
  p.shadow_colour = Saturation;
  p.gain_limit = int32_t(std::clamp<int64_t>(100 - int64_t(DepthOfProcessing), INT32_MIN, INT32_MAX));
  p.caller_extra = Realism;
  return p;
}

void TShadowCorrectionEffect::Init(const TPoint&) {}

void TShadowCorrectionEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) {
  if (Bitmap.Empty() || IsDefault()) return;
  try {
    // The correction is made into a working image with the photo itself as
    // the unchanged source: the photo only takes the finished result, so a
    // failure anywhere leaves it as it was.
    TBitmap32 work;
    AdjustShadowsHighlights(Bitmap, work, MakeParams());
    if (work.SameSize(Bitmap)) {
      const TRect clip = Bitmap.ClipRect();
      work.AssignDrawProperties(Bitmap);
      Bitmap = std::move(work);
      Bitmap.SetClipRect(clip);
      if (ContrastEnhancement == 1) AutoLevelsClip32(Bitmap);
    }
  } catch (const std::exception&) {
    // The correction failed (no memory for the working image, the library
    // refused): the photo stays as it was.
  }
  Bitmap.DrawMode = TDrawMode::dmBlend;
}

}  // namespace vx
