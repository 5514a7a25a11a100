#include "effects/kinds/BlurNoise.h"

#include <algorithm>
#include <array>

#include "effects/PictureCache.h"
#include "platform/ImageHelpers.h"
#include "platform/ImageProc.h"
#include "platform/Numeric.h"
#include "platform/Rounding.h"
#include "platform/ThreadPool.h"

namespace vx {

namespace {

// The result of a pass through a 24-bit picture: no alpha survives it.
void MakeOpaque(TBitmap32& b) {
  const int w = b.Width();
  ForEachRowBand(0, b.Height(), w / 4, [&](int lo, int hi) { SetRowAlpha(b.ScanLine(lo), (hi - lo) * w, 255); });
}

}  // namespace

// ---- kind 19 ------------------------------------------------------------------

TBlurEffect::TBlurEffect() { SetConstructorValues(); }

const TEffectDescriptor& TBlurEffect::Describe() {
  static const TEffectDescriptor d =
      DescribeKind(eftBlurEffect, "TBlurEffect",
                   {Param<&TBlurEffect::FAmount>("Amount", 10, 10, {1, 100}), Param<&TBlurEffect::FBlurAlpha>("BlurAlpha", 100, 255)});
  return d;
}

uint32_t TBlurEffect::CopyMasterAlpha() const {
  return uint32_t(std::clamp(RoundHalfEven(double(FBlurAlpha) * 255.0 / 100.0), 0, 255));
}

void TBlurEffect::Init(const TPoint&) {}

void TBlurEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) {
  if (Bitmap.Empty()) return;
  Bitmap.DrawMode = TDrawMode::dmBlend;
  const uint32_t master = CopyMasterAlpha();
  // The blurred copy keeps the photo's alpha and is drawn over it inside
  // its clip rectangle.  Drawn at full strength over the whole of an
  // opaque photo it gives its own pixels, so the photo is blurred in place;
  // at strength 0 it gives the photo back.
  if (master == 0) return;
  if (master == 255 && Bitmap.ClipRect() == Bitmap.BoundsRect() && IsOpaque(Bitmap)) {
    BlurColours32(Bitmap, double(FAmount));
    return;
  }
  TBitmap32 copy;
  CopyPixelsInto(copy, Bitmap);
  copy.ResetClipRect();
  BlurColours32(copy, double(FAmount));
  copy.DrawMode = TDrawMode::dmBlend;
  copy.MasterAlpha = master;
  Bitmap.Draw(TRect{0, 0, Bitmap.Width(), Bitmap.Height()}, copy.BoundsRect(), copy);
}

int TBlurEffect::StripReach(const TPoint&, const TRenderContext&) const {
  // The blur reads its kernel's radius of rows around each pixel, the image
  // edges repeated, in exact integer sums; the draw of the blurred copy and
  // the shortcut for an opaque photo both give each pixel on its own.
  if (CopyMasterAlpha() == 0 || !(FAmount > 0)) return 0;
  return MakeGaussKernel(double(FAmount)).R;
}

// ---- kind 20 ------------------------------------------------------------------

TNoiseEffect::TNoiseEffect() { SetConstructorValues(); }

// "NoiseColor": 0 brightening grey, 1 centred grey, 2 colour.
const TEffectDescriptor& TNoiseEffect::Describe() {
  static const TEffectDescriptor d =
      DescribeKind(eftNoiseEffect, "TNoiseEffect",
                   {Param<&TNoiseEffect::FNoiseColor>("NoiseColor", 0, 0, {0, 2}),
                    Param<&TNoiseEffect::FNoiseAmount>("NoiseAmount", 10, 10, {1, 255})});
  return d;
}

void TNoiseEffect::Init(const TPoint&) {}

void TNoiseEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) {
  if (FNoiseColor < 0 || FNoiseColor > 2) return;
  if (FNoiseColor == 2)
    ApplyColorNoise(Bitmap, FNoiseAmount);
  else
    ApplyGrayNoise(Bitmap, FNoiseAmount, FNoiseColor == 0);
  MakeOpaque(Bitmap);
  Bitmap.DrawMode = TDrawMode::dmBlend;
}

// ---- kind 24 ------------------------------------------------------------------

TPhotoNoise_Effect::TPhotoNoise_Effect() { SetConstructorValues(); }

const TEffectDescriptor& TPhotoNoise_Effect::Describe() {
  static const TEffectDescriptor d = [] {
    // The grain picture travels inside the preset container: written with
    // its file, read by extracting it into the container's private folder.
    TEffectParam mask = Param<&TPhotoNoise_Effect::MaskImage>("MaskImage", std::string(), std::string());
    mask.Write = [](const TImageEffect& e, TProjectFile& XML, TElementDocXML* el) {
      XML.WriteFile(el, "MaskImage", static_cast<const TPhotoNoise_Effect&>(e).MaskImage);
    };
    mask.Read = [](TImageEffect& e, TProjectFile& XML, TElementDocXML* el) {
      static_cast<TPhotoNoise_Effect&>(e).MaskImage = XML.ReadFile(el, "MaskImage", "");
    };
    return DescribeKind(eftPhotoNoise_Effect, "TPhotoNoise_Effect",
                        {Param<&TPhotoNoise_Effect::PHNType>("PHNType", int32_t(phnFast1), 0, {0, 2}),
                         Param<&TPhotoNoise_Effect::NoiseVal>("NoiseVal", 75, 75, {1, 255}), std::move(mask)});
  }();
  return d;
}

void TPhotoNoise_Effect::Init(const TPoint&) {}

void TPhotoNoise_Effect::NoisePixelCombine(TColor32 F, TColor32& B, uint32_t M) const {
  const TColor32 c = PHNType != phnFast1 ? OverlayPixel(F, B) : SoftLightPixel(F, B);
  B = BlendRegEx(SetAlpha(c, AlphaComponent(F)), B, M);
}

namespace {

// SoftLightChannel for every pair of bytes, made once.
const std::array<uint8_t, 65536>& SoftLightTable() {
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> t{};
    for (int blend = 0; blend < 256; ++blend)
      for (int base = 0; base < 256; ++base) t[size_t(blend * 256 + base)] = SoftLightChannel(uint8_t(blend), uint8_t(base));
    return t;
  }();
  return table;
}

}  // namespace

void TPhotoNoise_Effect::CombineLayer(const TBitmap32& layer, TBitmap32& Bitmap, uint32_t M) const {
  // The combination keeps no state, so rows may run in any order.
  const TRect clip = IntersectRect(Bitmap.ClipRect(), layer.BoundsRect());
  if (clip.IsEmpty()) return;
  const bool soft = PHNType == phnFast1;
  const uint8_t* t = SoftLightTable().data();
  ForEachRowBand(clip.Top, clip.Bottom, int64_t(clip.Width()) * 4, [&](int lo, int hi) {
    for (int y = lo; y < hi; ++y) {
      const TColor32* f = layer.ScanLine(y);
      TColor32* b = Bitmap.ScanLine(y);
      for (int x = clip.Left; x < clip.Right; ++x) {
        if (!soft) {
          NoisePixelCombine(f[x], b[x], M);
          continue;
        }
        // NoisePixelCombine with SoftLightPixel read from the table.
        const TColor32 F = f[x], B = b[x];
        const TColor32 c = Color32(t[RedComponent(F) * 256 + RedComponent(B)], t[GreenComponent(F) * 256 + GreenComponent(B)],
                                   t[BlueComponent(F) * 256 + BlueComponent(B)], AlphaComponent(F));
        b[x] = BlendRegEx(c, B, M);
      }
    }
  });
}

void TPhotoNoise_Effect::MakeFastNoise1(TBitmap32& Bitmap) {
  TBitmap32 layer(Bitmap.Width(), Bitmap.Height());
  layer.Clear(0xFF4E4E4Eu);
  for (int i = 0; i < 3; ++i) ApplyGrayNoise(layer, NoiseVal, false);
  CombineLayer(layer, Bitmap, 77);
  MakeOpaque(Bitmap);
}

void TPhotoNoise_Effect::MakeFastNoise2(TBitmap32& Bitmap) {
  TBitmap32 layer(Bitmap.Width(), Bitmap.Height());
  layer.Clear(0xFF4E4E4Eu);
  ApplyGrayNoise(layer, NoiseVal, true);
  ApplyGrayNoise(layer, NoiseVal, false);
  CombineLayer(layer, Bitmap, 50);
  MakeOpaque(Bitmap);
}

void TPhotoNoise_Effect::MakeMaskNoise(TBitmap32& Bitmap, const TRenderContext& Context) {
  TBitmap32 pic;
  // A missing or unreadable picture draws nothing (and is reported); no
  // name names no picture.
  if (!MaskImage.empty()) Context.ReadPicture(Name, MaskImage, pic);
  if (!pic.Empty() && !Bitmap.Empty()) {
    const bool landscape = Bitmap.Height() < Bitmap.Width();
    if ((landscape && pic.Width() < pic.Height()) || (!landscape && pic.Height() < pic.Width())) pic.Rotate90();
    TBitmap32 layer(Bitmap.Width(), Bitmap.Height());
    // The picture stretched with its own resampler, then combined: the
    // same pixels as drawing it in the custom mode.
    TDrawSettings s;
    s.Mode = TDrawMode::dmOpaque;
    s.Kind = pic.Resampler;
    StretchTransfer(layer, layer.BoundsRect(), layer.BoundsRect(), pic, pic.BoundsRect(), s);
    CombineLayer(layer, Bitmap, 70);
  }
  MakeOpaque(Bitmap);
}

void TPhotoNoise_Effect::OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) {
  if (Bitmap.Empty()) return;
  switch (PHNType) {
    case phnFast1: MakeFastNoise1(Bitmap); break;
    case phnFast2: MakeFastNoise2(Bitmap); break;
    case phnMask: MakeMaskNoise(Bitmap, Context); break;
    default: break;
  }
}

// ---- kind 25 ------------------------------------------------------------------

TSharpen_Effect::TSharpen_Effect() { SetConstructorValues(); }

const TEffectDescriptor& TSharpen_Effect::Describe() {
  static const TEffectDescriptor d =
      DescribeKind(eftSharpen_Effect, "TSharpen_Effect", {vx::Param<&TSharpen_Effect::Param>("Param", 2, 2, {2, 5})});
  return d;
}

void TSharpen_Effect::Init(const TPoint&) {}

void TSharpen_Effect::OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) {
  if (const TStatus sharpened = SharpenBitmap32(Bitmap, double(Param)); !sharpened.Ok()) {
    Context.Report(Name, sharpened.Reason());
    return;
  }
  // The 24-bit picture's way back gave a bitmap of the whole size.
  Bitmap.ResetClipRect();
  Bitmap.DrawMode = TDrawMode::dmBlend;
}

// ---- kind 28 ------------------------------------------------------------------

THighPass_Effect::THighPass_Effect() { SetConstructorValues(); }

const TEffectDescriptor& THighPass_Effect::Describe() {
  static const TEffectDescriptor d =
      DescribeKind(eftHighPass_Effect, "THighPass_Effect", {vx::Param<&THighPass_Effect::Param>("Param", 1, 0, {0, 8})});
  return d;
}

void THighPass_Effect::Init(const TPoint&) {}

void THighPass_Effect::OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) {
  const int amount = Context.ScaleLength(Param, Bitmap.Width());
  SharpenHighPass32(&Bitmap, &Bitmap, 0, float(amount));
}

}  // namespace vx
