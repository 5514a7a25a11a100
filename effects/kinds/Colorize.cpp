#include "effects/kinds/Colorize.h"

#include <algorithm>
#include <cmath>

#include "effects/LayerBlend.h"
#include "effects/kinds/MaskLight.h"
#include "platform/Gradient.h"
#include "platform/ImageHelpers.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

namespace {

inline TColor32 WinColor(int32_t c) { return WinColorToColor32(ColorToRGB(uint32_t(c))); }

inline uint8_t Opacity(int32_t masterAlpha) { return uint8_t(std::clamp(masterAlpha, 0, 255)); }

// The picture stretched over w x h as a layer of that displayed size shows
// it: bilinear, all four bytes.
void StretchOver(const TBitmap32& pic, int w, int h, TBitmap32& layer) {
  layer.SetSize(w, h);
  TDrawSettings s;
  s.Mode = TDrawMode::dmOpaque;
  s.Kind = TResamplerKind::rkLinear;
  StretchTransfer(layer, layer.BoundsRect(), layer.BoundsRect(), pic, pic.BoundsRect(), s);
}

// The common render: layer 1 over a copy of the photo, merged back.  A
// layer of one colour is merged without making its image.
template <class Effect>
void RenderWithLayer(Effect& e, TBitmap32& bmp, const TRenderContext& ctx, const TColor32* solid = nullptr) {
  const int w = bmp.Width(), h = bmp.Height();
  if (w <= 0 || h <= 0) return;
  if (solid) {
    MergeSolidInto(bmp, *solid, e.MakeRenderLayer(), Opacity(e.MasterAlpha));
    return;
  }
  TBitmap32 layer;
  if (!e.MakeAddToningLayer(w, h, layer, ctx)) return;  // unfilled: the photo stays
  MergeLayerInto(bmp, layer, e.MakeRenderLayer(), Opacity(e.MasterAlpha));
}

// The tile that ResizeBitmap32(pic, tw, th, keep aspect) would give, but
// only its top-left part of at most w x h pixels: the tiles start at the
// photo's corner, so a tile larger than the photo is never seen beyond it.
// Each target pixel is resampled from the picture exactly as in the whole
// tile.
TBitmap32 ScaledTileWindow(const TBitmap32& pic, int tw, int th, int w, int h) {
  const TRect fit = FitRectToAspect(TRect{0, 0, tw, th}, pic.Width(), pic.Height(), kAlignCenter, kAlignCenter);
  const TRect tile{0, 0, fit.Width(), fit.Height()};
  TBitmap32 window(std::min(w, tile.Right), std::min(h, tile.Bottom));
  if (window.Empty()) return window;
  TDrawSettings s = DrawSettingsOf(pic);
  s.Kind = TResamplerKind::rkLinear;
  StretchTransfer(window, tile, window.BoundsRect(), pic, pic.BoundsRect(), s);
  return window;
}

}  // namespace

// ---- kind 27 ------------------------------------------------------------------

TColorize_Effect::TColorize_Effect() { SetConstructorValues(); }

namespace {
constexpr char kToningMarker[] = "Data\\Textures\\Toning\\";
constexpr char kTexturesMarker[] = "Data\\Textures\\";
// The blend operations a layer can use (RenderOperaton, its low byte).
constexpr TParamRange kRenderOperations{0, 42};
}  // namespace

const TEffectDescriptor& TColorize_Effect::Describe() {
  using T = TColorize_Effect;
  static const TEffectDescriptor d = [] {
    // A stored 0 reads as white (presets rely on it).
    TEffectParam color = Param<&T::Color>("Color", 0xFFFFFF, 0);
    color.Read = [](TImageEffect& e, TProjectFile& XML, TElementDocXML* el) {
      T& t = static_cast<T&>(e);
      t.Color = XML.ReadInt32(el, "Color", 0);
      if (t.Color == 0) t.Color = 0xFFFFFF;
    };
    // A missing key keeps the switch as it is.
    TEffectParam custom = Param<&T::UseCustomColor>("UseCustomColor", false, false);
    custom.ReadKeepsValue = true;
    TEffectDescriptor k = DescribeKind(eftColorize_Effect, "TColorize_Effect",
                                       {Param<&T::Colorize>("Colorize", 35564, 0), std::move(color),
                                        Param<&T::RenderOperaton>("RenderOperaton", 10, 0, kRenderOperations),
                                        std::move(custom)});
    k.MasterAlpha = 76;
    k.ShowBlendMode = false;
    return k;
  }();
  return d;
}

void TColorize_Effect::Init(const TPoint&) {}

void TColorize_Effect::OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) { MakeToning(Bitmap, Context); }

namespace {
// The solid colour merged pixel by pixel: each row on its own, but for the
// operations that go by the parity of the row within the bitmap.
int SolidLayerReach(int operation) {
  const TIERenderOperation op = RenderOperationFromInt(operation);
  return op == ielStereoEven || op == ielStereoOdd ? -1 : 0;
}
}  // namespace

int TColorize_Effect::StripReach(const TPoint&, const TRenderContext&) const { return SolidLayerReach(MakeRenderLayer()); }

void TColorize_Effect::MakeToning(TBitmap32& Bitmap, const TRenderContext& Context) {
  const TColor32 c = WinColor(UseCustomColor ? Color : Colorize);
  RenderWithLayer(*this, Bitmap, Context, &c);
}

bool TColorize_Effect::MakeAddToningLayer(int w, int h, TBitmap32& layer, const TRenderContext&) {
  layer.SetSize(w, h);
  layer.Clear(WinColor(UseCustomColor ? Color : Colorize));
  return true;
}

// ---- kind 29 ------------------------------------------------------------------

TToning_Effect::TToning_Effect() { SetConstructorValues(); }

// "EffType": 0 colour, 1 gradient, 2 texture picture.
const TEffectDescriptor& TToning_Effect::Describe() {
  using T = TToning_Effect;
  static const TEffectDescriptor d = [] {
    TEffectDescriptor k = DescribeKind(
        eftToning_Effect, "TToning_Effect",
        {Param<&T::EffType>("EffType", 1, 0, {0, 2}), Param<&T::Color>("Color", 0xFF8000, 0),
         Param<&T::ColorGR1>("ColorGR1", 47871, 0), Param<&T::ColorGR2>("ColorGR2", 0xFF0000, 0),
         Param<&T::GradientType>("GradientType", 1, 1, {0, 23}),
         TexturePathParam<&T::EffImage, &T::rejected_, kToningMarker>(),
         Param<&T::RenderOperaton>("RenderOperaton", 14, 0, kRenderOperations)});
    k.MasterAlpha = 178;
    k.ShowBlendMode = false;
    return k;
  }();
  return d;
}

void TToning_Effect::Init(const TPoint&) {}

void TToning_Effect::OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) { MakeToning(Bitmap, Context); }

int TToning_Effect::StripReach(const TPoint&, const TRenderContext&) const {
  return EffType == 0 ? SolidLayerReach(MakeRenderLayer()) : -1;
}

void TToning_Effect::MakeToning(TBitmap32& Bitmap, const TRenderContext& Context) {
  const TColor32 c = WinColor(Color);
  RenderWithLayer(*this, Bitmap, Context, EffType == 0 ? &c : nullptr);
}

void TToning_Effect::DrawGradient(TBitmap32& Img) const {
  TGradient g;
  g.BeginUpdate();
  const bool known = GradientType >= 0 && GradientType < kGradientStyleCount;
  g.SetStyle(known ? TGradientStyle(GradientType) : gsCustom);
  g.SetShift(0);
  g.SetRotation(0);
  g.SetColorBegin(uint32_t(ColorGR1));
  g.SetColorEnd(uint32_t(ColorGR2));
  g.EndUpdate();
  g.CopyPatternTo(&Img);
  Img.ResetClipRect();
  Img.ResetAlpha(255);
}

bool TToning_Effect::MakeAddToningLayer(int w, int h, TBitmap32& layer, const TRenderContext& Context) {
  switch (EffType) {
    case 0:
      layer.SetSize(w, h);
      layer.Clear(WinColor(Color));
      return true;
    case 1: {
      TBitmap32 pattern;
      DrawGradient(pattern);
      if (pattern.Empty()) return false;
      StretchOver(pattern, w, h, layer);
      return true;
    }
    case 2: {
      if (EffImage.empty()) return false;
      if (!RequireTextureFile(EffImage, rejected_, Context, Name)) return false;
      TBitmap32 pic;
      Context.ReadPicture(Name, EffImage, pic);
      if (pic.Empty()) return false;
      StretchOver(pic, w, h, layer);
      return true;
    }
    default:
      return false;
  }
}

// ---- kind 30 ------------------------------------------------------------------

void TileOverWhite(TBitmap32& layer, const TBitmap32& tile) {
  const int w = layer.Width(), h = layer.Height();
  const int tw = tile.Width(), th = tile.Height();
  if (tile.Empty() || w <= 0 || h <= 0) return;
  ForEachRowBand(0, h, int64_t(w) * 4, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const TColor32* t = tile.ScanLine(y % th);
      TColor32* d = layer.ScanLine(y);
      int tx = 0;
      for (int x = 0; x < w; ++x) {
        // A tile pixel with weight a over white (opaque): BlendRegEx.
        const TColor32 F = t[tx];
        const uint32_t a = AlphaComponent(F);  // master alpha 255: round(a * 255 / 255) = a
        if (a != 0) {
          const uint32_t ia = 255 - a, white = 255 * ia;
          const uint32_t r = Div255Round(RedComponent(F) * a + white);
          const uint32_t g = Div255Round(GreenComponent(F) * a + white);
          const uint32_t b = Div255Round(BlueComponent(F) * a + white);
          d[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        } else {
          d[x] = 0xFFFFFFFFu;
        }
        if (++tx == tw) tx = 0;
      }
    }
  });
}

TTexturize_Effect::TTexturize_Effect() { SetConstructorValues(); }

// "EffType": 0 tiled texture, 1 single picture; "FillMode": 0 stretched,
// other fitted and centred.
const TEffectDescriptor& TTexturize_Effect::Describe() {
  using T = TTexturize_Effect;
  static const TEffectDescriptor d = [] {
    TEffectDescriptor k =
        DescribeKind(eftTexturize_Effect, "TTexturize_Effect",
                     {Param<&T::EffType>("EffType", 0, 0, {0, 1}),
                      TexturePathParam<&T::EffImage, &T::rejected_, kTexturesMarker>(),
                      Param<&T::FillMode>("FillMode", 0, 0), Param<&T::Size>("Size", 1.0, 1.0),
                      Param<&T::RenderOperaton>("RenderOperaton", 15, 0, kRenderOperations),
                      Param<&T::MaskSaturation>("MaskSaturation", 50, 50)});
    k.MasterAlpha = 178;
    return k;
  }();
  return d;
}

void TTexturize_Effect::Init(const TPoint&) {}

void TTexturize_Effect::OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) {
  MakeTexturize(Bitmap, Context);
}

void TTexturize_Effect::MakeTexturize(TBitmap32& Bitmap, const TRenderContext& Context) {
  RenderWithLayer(*this, Bitmap, Context);
}

bool TTexturize_Effect::MakeAddToningLayer(int w, int h, TBitmap32& layer, const TRenderContext& Context) {
  if (EffType != 0 && EffType != 1) return false;
  if (EffImage.empty()) return false;
  if (!RequireTextureFile(EffImage, rejected_, Context, Name)) return false;
  TBitmap32 pic;
  Context.ReadPicture(Name, EffImage, pic);
  if (pic.Empty()) return false;  // unreadable: nothing to lay over the photo

  if (EffType == 0) {
    AdjustBCS32(&pic, 0, 0, MaskSaturation);
    double k = Size * Context.LengthFactor(w);
    const int pw = pic.Width(), ph = pic.Height();
    int tw = RoundHalfEven(pw * k), th = RoundHalfEven(k * ph);
    if (tw <= 0 || th <= 0) return false;  // scales to nothing: no tiles
    // An absurd scale is held to the largest tile of the same aspect that
    // has sides up to kMaxTileSide; no preset scale comes near it.
    const double f = std::min({1.0, double(kMaxTileSide) / tw, double(kMaxTileSide) / th});
    if (f < 1.0) {
      tw = std::max(1, int(tw * f));
      th = std::max(1, int(th * f));
    }
    if (pw != tw || ph != th) pic = ScaledTileWindow(pic, tw, th, w, h);
    if (pic.Empty()) return false;
    layer.SetSize(w, h);
    layer.Clear(clWhite32);
    layer.DrawMode = TDrawMode::dmBlend;
    TileOverWhite(layer, pic);
    return true;
  }
  // A single picture, turned a quarter for a portrait photo.
  if (w < h) pic.Rotate90();
  layer.SetSize(w, h);
  layer.Clear(clBlack32);
  pic.DrawMode = TDrawMode::dmBlend;
  const TRect all{0, 0, w, h};
  const TRect dest = FillMode == 0 ? all : FitRectToAspect(all, pic.Width(), pic.Height());
  layer.Draw(dest, pic.BoundsRect(), pic);
  return true;
}

}  // namespace vx
