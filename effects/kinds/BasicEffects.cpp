#include "effects/kinds/BasicEffects.h"

#include <algorithm>
#include <cstdlib>

#include "effects/AppUtils.h"
#include "effects/PictureCache.h"
#include "platform/ImageHelpers.h"
#include "platform/Mosaic.h"
#include "platform/Numeric.h"
#include "platform/PixelFilters.h"
#include "platform/Rounding.h"

namespace vx {

// ---------------------------------------------------------------- kinds without parameters

void TAutoLevelsEffect::OnPaint32(TBitmap32& Bitmap) { AutoLevels32(Bitmap, 0.4f); }
void TGrayScaleEffect::OnPaint32(TBitmap32& Bitmap) { Grayscale32(Bitmap); }
void TNegativeEffect::OnPaint32(TBitmap32& Bitmap) { Negative32(Bitmap); }
void TEmbossEffect::OnPaint32(TBitmap32& Bitmap) { Emboss32(Bitmap, 20, 30, 45); }
void TMonochromeEffect::OnPaint32(TBitmap32& Bitmap) { Threshold32(Bitmap, 127, 0xFFFFFFFFu, false, 0xFF000000u); }
void TFlipHEffect::OnPaint32(TBitmap32& Bitmap) { Flip32(Bitmap, true, false); }
void TFlipVEffect::OnPaint32(TBitmap32& Bitmap) { Flip32(Bitmap, false, true); }
void TLightnessEffect::OnPaint32(TBitmap32& Bitmap) { Lighten32(Bitmap, 81); }
void TDarknessEffect::OnPaint32(TBitmap32& Bitmap) { Darken32(Bitmap, 81); }
void TRotateChannelEffect::OnPaint32(TBitmap32& Bitmap) { RotateChannels32(Bitmap, false); }

// ---------------------------------------------------------------- kind 1

TBCSEffect::TBCSEffect() {
  EFType = eftBCSEffect;
  Name = EffTypeCaption(eftBCSEffect);
}

void TBCSEffect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const TBCSEffect*>(Effect)) SetValues(s->FValues);
}

void TBCSEffect::OnPaint32(TBitmap32& Bitmap) {
  if (FValues.Brightness != 0 || FValues.Contrast != 0 || FValues.Saturation != 0)
    AdjustBCS32(&Bitmap, FValues.Brightness, FValues.Contrast, FValues.Saturation);
}

void TBCSEffect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  XML.WriteInteger(el, "B", FValues.Brightness);
  XML.WriteInteger(el, "C", FValues.Contrast);
  XML.WriteInteger(el, "S", FValues.Saturation);
}

void TBCSEffect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  FValues.Brightness = XML.ReadInt32(el, "B", 0);
  FValues.Contrast = XML.ReadInt32(el, "C", 0);
  FValues.Saturation = XML.ReadInt32(el, "S", 0);
}

// ---------------------------------------------------------------- kind 2

THSLEffect::THSLEffect() {
  EFType = eftHSLEffect;
  Name = EffTypeCaption(eftHSLEffect);
}

void THSLEffect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const THSLEffect*>(Effect)) {
    Hue = s->Hue;
    Saturation = s->Saturation;
    Lightness = s->Lightness;
  }
}

void THSLEffect::OnPaint32(TBitmap32& Bitmap) { AdjustHSL32(Bitmap, Hue, Saturation, Lightness); }

void THSLEffect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  XML.WriteInteger(el, "H", Hue);
  XML.WriteInteger(el, "S", Saturation);
  XML.WriteInteger(el, "L", Lightness);
}

void THSLEffect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  Hue = XML.ReadInt32(el, "H", 0);
  Saturation = XML.ReadInt32(el, "S", 0);
  Lightness = XML.ReadInt32(el, "L", 0);
}

// ---------------------------------------------------------------- kind 3

TMosaicEffect::TMosaicEffect() {
  EFType = eftMosaicEffect;
  Name = EffTypeCaption(eftMosaicEffect);
}

void TMosaicEffect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const TMosaicEffect*>(Effect)) {
    TypeCell = s->TypeCell;
    LineWidth = s->LineWidth;
    CountElements = s->CountElements;
  }
}

int TMosaicEffect::LinePixels(int w, int h) const {
  return RoundHalfEven((double(w) + double(h)) / 2.0 * double(LineWidth) / 4000.0);
}

void TMosaicEffect::OnPaint32(TBitmap32& Bitmap) {
  if (CountElements < 21) return;
  const int width = LinePixels(Bitmap.Width(), Bitmap.Height());
  switch (TypeCell) {
    case 0:
      Mosaic32(Bitmap, CountElements, 45, true, 0, width);
      break;
    case 1:
      Mosaic32(Bitmap, CountElements, 0, true, 0, width);
      break;
    case 2:
      Mosaic32(Bitmap, CountElements, 0, true, 1, width);
      break;
    default:
      break;
  }
}

void TMosaicEffect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  XML.WriteInteger(el, "C", CountElements);
  XML.WriteInteger(el, "L", LineWidth);
  XML.WriteInteger(el, "T", TypeCell);
}

void TMosaicEffect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  CountElements = XML.ReadInt32(el, "C", 1000);
  LineWidth = XML.ReadInt32(el, "L", 10);
  TypeCell = XML.ReadInt32(el, "T", 0);
}

// ---------------------------------------------------------------- masks

namespace {

size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string MaskFolderFile(const std::string& folder, const std::string& name) {
  return ProgramPath("Resources/" + folder + "/" + name + ".jpg");
}

// Loads a picture at its own size, whatever the size of the photo it will
// cover (a decode reduced to the photo would make a thumbnail's mask differ
// from the full-size render's); empty when it cannot be read.
TBitmap32 LoadMaskPicture(const std::string& file) {
  TBitmap32 pic;
  std::string error;
  // Only a full path names a picture (the constructor's "0", or a long name
  // read from a preset, names none).
  if (file.empty() || file.front() != '/') return pic;
  LoadEffectPicture(pic, file, error);
  if (!error.empty()) pic.Delete();
  return pic;
}

}  // namespace

std::string ReadMaskFileKey(const TProjectFile& XML, TElementDocXML* el, const std::string& folder) {
  const std::string stored = XML.ReadString(el, "F", MaskFolderFile(folder, "0"));
  const std::string name = FileNameWithoutExt(stored);
  if (Utf8Length(name) == 1) return MaskFolderFile(folder, name);
  return name;
}

// ---------------------------------------------------------------- kind 4

TVignetteEffect::TVignetteEffect() {
  EFType = eftVignetteEffect;
  Name = EffTypeCaption(eftVignetteEffect);
}

void TVignetteEffect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const TVignetteEffect*>(Effect)) {
    MaskFile = s->MaskFile;
    Opacity = s->Opacity;
    Scale = s->Scale;
  }
}

int TVignetteEffect::Enlargement(int w, int h) const {
  const int64_t e = RoundHalfEven64((double(Scale) - 100.0) / 100.0 * (double(w) + double(h)) / 2.0);
  // A scale read from a preset can be anything: the enlargement is bounded
  // so that the target rectangle stays within integer range.
  constexpr int64_t kMax = int64_t(1) << 24;
  const int64_t a = e < 0 ? -e : e;
  return int(a > kMax ? kMax : a);
}

void TVignetteEffect::Init(const TPoint& ImageSize) {
  TBitmap32 pic = LoadMaskPicture(MaskFile);
  if (pic.Empty()) return;
  pic.Resampler = TResamplerKind::rkLinear;
  Mask.SetSize(ImageSize.X, ImageSize.Y);
  Mask.Clear(0);
  if (Mask.Empty()) return;
  const int e = Enlargement(ImageSize.X, ImageSize.Y);
  const TRect dst{-e, -e, ImageSize.X + e, ImageSize.Y + e};
  Mask.Draw(dst, pic.BoundsRect(), pic);
}

void TVignetteEffect::OnPaint32(TBitmap32& Bitmap) {
  Init(TPoint{Bitmap.Width(), Bitmap.Height()});
  const TColor32 black = TColor32(ClampInt(0, Opacity, 255)) << 24;
  BlendByMask32(Bitmap, Mask, black, true);
}

void TVignetteEffect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  XML.WriteInteger(el, "Op", Opacity);
  XML.WriteInteger(el, "Sc", Scale);
  XML.WriteString(el, "F", MaskFile);
}

void TVignetteEffect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  Opacity = XML.ReadInt32(el, "Op", 255);
  Scale = XML.ReadInt32(el, "Sc", 100);
  MaskFile = ReadMaskFileKey(XML, el, "Vignette");
}

// ---------------------------------------------------------------- kind 5

TOldPhotoEffect::TOldPhotoEffect() {
  EFType = eftOldPhotoEffect;
  Name = EffTypeCaption(eftOldPhotoEffect);
}

void TOldPhotoEffect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const TOldPhotoEffect*>(Effect)) MaskFile = s->MaskFile;
}

void TOldPhotoEffect::Init(const TPoint& ImageSize) {
  TBitmap32 pic = LoadMaskPicture(MaskFile);
  if (!pic.Empty()) Mask = std::move(pic);
  if (!Mask.Empty()) ResizeBitmap32(&Mask, ImageSize.X, ImageSize.Y, false);
}

void TOldPhotoEffect::OnPaint32(TBitmap32& Bitmap) {
  Init(TPoint{Bitmap.Width(), Bitmap.Height()});
  BlendByMask32(Bitmap, Mask, 0xFF000000u, false);
  SepiaTone32(Bitmap, 0);
}

void TOldPhotoEffect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  XML.WriteString(el, "F", MaskFile);
}

void TOldPhotoEffect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  MaskFile = ReadMaskFileKey(XML, el, "OldPhoto");
}

// ---------------------------------------------------------------- kind 12

TPixelizedEffect::TPixelizedEffect() {
  EFType = eftPixelizedEffect;
  Name = EffTypeCaption(eftPixelizedEffect);
}

void TPixelizedEffect::CopyFrom(const TImageEffect* Effect) {
  TImageEffect::CopyFrom(Effect);
  if (auto* s = dynamic_cast<const TPixelizedEffect*>(Effect)) {
    PixelW = s->PixelW;
    PixelH = s->PixelH;
    Auto = s->Auto;
  }
}

void TPixelizedEffect::Init(const TPoint& ImageSize) {
  const int cell = std::max(ImageSize.Y / 64, ImageSize.X / 64);
  PixelW = cell;
  PixelH = cell;
}

void TPixelizedEffect::OnPaint32(TBitmap32& Bitmap) {
  int cw, ch;
  if (Auto) {
    Init(TPoint{Bitmap.Width(), Bitmap.Height()});
    cw = PixelW;
    ch = PixelH;
  } else {
    cw = ScalePixelLength(PixelW, Bitmap.Width());
    ch = ScalePixelLength(PixelH, Bitmap.Width());
  }
  Pixelize32(Bitmap, cw, ch);
}

void TPixelizedEffect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = SaveCommonKeys(XML, RootElement);
  XML.WriteInteger(el, "Px", PixelW);
  XML.WriteInteger(el, "Py", PixelH);
  XML.WriteBoolean(el, "Auto", Auto);
}

void TPixelizedEffect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) {
  TElementDocXML* el = LoadCommonKeys(XML, RootElement);
  PixelW = XML.ReadInt32(el, "Px", 10);
  PixelH = XML.ReadInt32(el, "Py", 10);
  Auto = XML.ReadBoolean(el, "Auto", true);
}

// ---------------------------------------------------------------- kind 15

TJitterEffect::TJitterEffect() {
  EFType = eftJitterEffect;
  Name = EffTypeCaption(eftJitterEffect);
}

void TJitterEffect::CopyFrom(const TImageEffect* Effect) { TImageEffect::CopyFrom(Effect); }

void TJitterEffect::Init(const TPoint& ImageSize) {
  Radius = RoundHalfEven(double(std::min(ImageSize.X, ImageSize.Y)) * 0.01);
}

void TJitterEffect::OnPaint32(TBitmap32& Bitmap) {
  Init(TPoint{Bitmap.Width(), Bitmap.Height()});
  Jitter32(Bitmap, Bitmap, ScalePixelLength(Radius, Bitmap.Width()));
}

void TJitterEffect::SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) { SaveCommonKeys(XML, RootElement); }

void TJitterEffect::LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) { LoadCommonKeys(XML, RootElement); }

}  // namespace vx
