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
  TColor32* p = b.Bits();
  const size_t n = b.PixelCount();
  for (size_t i = 0; i < n; ++i) p[i] |= 0xFF000000u;
}

}  // namespace

// ---- kind 19 ------------------------------------------------------------------

TBlurEffect::TBlurEffect() {
  EFType = eftBlurEffect;
  Name = EffTypeCaption(eftBlurEffect);
  Enabled = true;
}

uint32_t TBlurEffect::CopyMasterAlpha() const {
  return uint32_t(std::clamp(RoundHalfEven(double(FBlurAlpha) * 255.0 / 100.0), 0, 255));
}

void TBlurEffect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const TBlurEffect*>(Effect)) {
    FAmount = s->FAmount;
    FBlurAlpha = s->FBlurAlpha;
  }
}

void TBlurEffect::Init(const TPoint&) {}

void TBlurEffect::OnPaint32(TBitmap32& Bitmap) {
  if (Bitmap.Empty()) return;
  // The copy takes every pixel from the blurred picture (colours and the
  // alpha plane), so it needs only the photo's draw properties.
  TBitmap32 copy;
  copy.AssignDrawProperties(Bitmap);
  copy.DrawMode = TDrawMode::dmBlend;
  Bitmap.DrawMode = TDrawMode::dmBlend;
  {
    TIEBitmap view = Bitmap32ToIEBitmap(Bitmap);
    TImageEnProc(&view).Blur(double(FAmount));
    IEBitmapToBitmap32(&view, &copy);
  }
  copy.MasterAlpha = CopyMasterAlpha();
  Bitmap.Draw(TRect{0, 0, Bitmap.Width(), Bitmap.Height()}, copy.BoundsRect(), copy);
}

void TBlurEffect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  XML.WriteInteger(el, "Amount", FAmount);
  XML.WriteInteger(el, "BlurAlpha", FBlurAlpha);
}

void TBlurEffect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  FAmount = XML.ReadInt32(el, "Amount", 10);
  FBlurAlpha = XML.ReadInt32(el, "BlurAlpha", 255);
}

// ---- kind 20 ------------------------------------------------------------------

TNoiseEffect::TNoiseEffect() {
  EFType = eftNoiseEffect;
  Name = EffTypeCaption(eftNoiseEffect);
  Enabled = true;
}

void TNoiseEffect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const TNoiseEffect*>(Effect)) {
    FNoiseColor = s->FNoiseColor;
    FNoiseAmount = s->FNoiseAmount;
  }
}

void TNoiseEffect::Init(const TPoint&) {}

void TNoiseEffect::OnPaint32(TBitmap32& Bitmap) {
  if (FNoiseColor < 0 || FNoiseColor > 2) return;
  if (FNoiseColor == 2)
    ApplyColorNoise(Bitmap, FNoiseAmount);
  else
    ApplyGrayNoise(Bitmap, FNoiseAmount, FNoiseColor == 0);
  MakeOpaque(Bitmap);
  Bitmap.DrawMode = TDrawMode::dmBlend;
}

void TNoiseEffect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  XML.WriteInteger(el, "NoiseColor", FNoiseColor);
  XML.WriteInteger(el, "NoiseAmount", FNoiseAmount);
}

void TNoiseEffect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  FNoiseColor = XML.ReadInt32(el, "NoiseColor", 0);
  FNoiseAmount = XML.ReadInt32(el, "NoiseAmount", 10);
}

// ---- kind 24 ------------------------------------------------------------------

TPhotoNoise_Effect::TPhotoNoise_Effect() {
  EFType = eftPhotoNoise_Effect;
  Name = EffTypeCaption(eftPhotoNoise_Effect);
  Enabled = true;
}

void TPhotoNoise_Effect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const TPhotoNoise_Effect*>(Effect)) {
    PHNType = s->PHNType;
    NoiseVal = s->NoiseVal;
    MaskImage = s->MaskImage;
  }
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

void TPhotoNoise_Effect::MakeMaskNoise(TBitmap32& Bitmap) {
  TBitmap32 pic;
  std::string error;  // a missing or unreadable picture draws nothing
  LoadEffectPicture(pic, MaskImage, error);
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

void TPhotoNoise_Effect::OnPaint32(TBitmap32& Bitmap) {
  if (Bitmap.Empty()) return;
  switch (PHNType) {
    case phnFast1: MakeFastNoise1(Bitmap); break;
    case phnFast2: MakeFastNoise2(Bitmap); break;
    case phnMask: MakeMaskNoise(Bitmap); break;
    default: break;
  }
}

void TPhotoNoise_Effect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  XML.WriteInteger(el, "PHNType", PHNType);
  XML.WriteInteger(el, "NoiseVal", NoiseVal);
  XML.WriteFile(el, "MaskImage", MaskImage);
}

void TPhotoNoise_Effect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  PHNType = XML.ReadInt32(el, "PHNType", 0);
  NoiseVal = XML.ReadInt32(el, "NoiseVal", 75);
  // An embedded picture is extracted into the container's private folder.
  MaskImage = XML.ReadFile(el, "MaskImage", "");
}

// ---- kind 25 ------------------------------------------------------------------

TSharpen_Effect::TSharpen_Effect() {
  EFType = eftSharpen_Effect;
  Name = EffTypeCaption(eftSharpen_Effect);
  Enabled = true;
}

void TSharpen_Effect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const TSharpen_Effect*>(Effect)) Param = s->Param;
}

void TSharpen_Effect::Init(const TPoint&) {}

void TSharpen_Effect::OnPaint32(TBitmap32& Bitmap) {
  TIEBitmap pic = Bitmap32ToIEBitmap(Bitmap);
  pic.RemoveAlphaChannel();
  SharpenBitmap24(pic, double(Param));  // its errors pass to the caller
  IEBitmapToBitmap32(&pic, &Bitmap);
  Bitmap.DrawMode = TDrawMode::dmBlend;
}

void TSharpen_Effect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  XML.WriteInteger(el, "Param", Param);
}

void TSharpen_Effect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  Param = XML.ReadInt32(el, "Param", 2);
}

// ---- kind 28 ------------------------------------------------------------------

THighPass_Effect::THighPass_Effect() {
  EFType = eftHighPass_Effect;
  Name = EffTypeCaption(eftHighPass_Effect);
  Enabled = true;
}

void THighPass_Effect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const THighPass_Effect*>(Effect)) Param = s->Param;
}

void THighPass_Effect::Init(const TPoint&) {}

void THighPass_Effect::OnPaint32(TBitmap32& Bitmap) {
  const int amount = ScalePixelLength(Param, Bitmap.Width());
  SharpenHighPass32(&Bitmap, &Bitmap, 0, float(amount));
}

void THighPass_Effect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  XML.WriteInteger(el, "Param", Param);
}

void THighPass_Effect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  Param = XML.ReadInt32(el, "Param", 0);
}

}  // namespace vx
