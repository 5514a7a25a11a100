/*
 * Describes and renders the simple picture effects, which hand the bitmap to a pixel filter, the
 * mosaic or a mask blend. A static descriptor, built on first use, ties preset keys to fields,
 * with one value for a new effect and another for a key missing on reading; OnPaint32 then works
 * from those fields. Vignette and old photo first rebuild a mask from the picture named by
 * MaskFile. Jitter, and pixelize in automatic mode, derive their sizes from the bitmap being
 * rendered and store them in their own fields.
 */
#include "effects/kinds/BasicEffects.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "effects/AppUtils.h"
#include "effects/PictureCache.h"
#include "platform/ImageHelpers.h"
#include "platform/Mosaic.h"
#include "platform/Numeric.h"
#include "platform/PixelFilters.h"
#include "platform/Rounding.h"

namespace vx {

// ---------------------------------------------------------------- kinds without parameters

const TEffectDescriptor& SimpleKindDescriptor(TEffTypes kind) {
  static const std::vector<TEffectDescriptor> table = [] {
    // The order of this list counts: index 6 below must stay the vertical flip, so new kinds go at
    // the end.
    std::vector<TEffectDescriptor> t;
    for (auto [k, cls] : {std::pair{eftAutoLevelsEffect, "TAutoLevelsEffect"}, {eftGrayScaleEffect, "TGrayScaleEffect"},
                          {eftNegativeEffect, "TNegativeEffect"}, {eftEmbossEffect, "TEmbossEffect"},
                          {eftMonochromeEffect, "TMonochromeEffect"}, {eftFlipHEffect, "TFlipHEffect"},
                          {eftFlipVEfftct, "TFlipVEffect"}, {eftLightnessEffect, "TLightnessEffect"},
                          {eftDarknessEffect, "TDarknessEffect"}, {eftRotateChannelEffect, "TRotateChannelEffect"}})
      t.push_back(DescribeKind(k, cls));
    // The one tag that files spell otherwise.
    t[6].Tag = "eftFlipVEfftct";
    return t;
  }();
  for (const auto& d : table)
    if (d.Kind == kind) return d;
  // A kind outside the table gets the auto-levels descriptor rather than an error.
  return table.front();
}

void TAutoLevelsEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) { AutoLevels32(Bitmap, 0.4f); }
void TGrayScaleEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) { Grayscale32(Bitmap); }
void TNegativeEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) { Negative32(Bitmap); }
void TEmbossEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) { Emboss32(Bitmap, 20, 30, 45); }
void TMonochromeEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) { Threshold32(Bitmap, 127, 0xFFFFFFFFu, false, 0xFF000000u); }
void TFlipHEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) { Flip32(Bitmap, true, false); }
void TFlipVEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) { Flip32(Bitmap, false, true); }
void TLightnessEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) { Lighten32(Bitmap, 81); }
void TDarknessEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) { Darken32(Bitmap, 81); }
void TRotateChannelEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) { RotateChannels32(Bitmap, false); }

// ---------------------------------------------------------------- kind 1

TBCSEffect::TBCSEffect() { SetConstructorValues(); }

const TEffectDescriptor& TBCSEffect::Describe() {
  // The three values sit inside the FValues struct, out of reach of a plain member pointer, so
  // each key gets a function that returns the field's address; its cast is valid only for a
  // TBCSEffect.
  static const TEffectDescriptor d = DescribeKind(
      eftBCSEffect, "TBCSEffect",
      {ParamAt<int32_t>("B", [](TImageEffect& e) -> void* { return &static_cast<TBCSEffect&>(e).FValues.Brightness; },
                        0, 0, {-100, 100}),
       ParamAt<int32_t>("C", [](TImageEffect& e) -> void* { return &static_cast<TBCSEffect&>(e).FValues.Contrast; },
                        0, 0, {-100, 100}),
       ParamAt<int32_t>("S", [](TImageEffect& e) -> void* { return &static_cast<TBCSEffect&>(e).FValues.Saturation; },
                        0, 0, {-100, 100})});
  return d;
}

void TBCSEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) {
  if (FValues.Brightness != 0 || FValues.Contrast != 0 || FValues.Saturation != 0)
    AdjustBCS32(&Bitmap, FValues.Brightness, FValues.Contrast, FValues.Saturation);
}

// ---------------------------------------------------------------- kind 2

THSLEffect::THSLEffect() { SetConstructorValues(); }

const TEffectDescriptor& THSLEffect::Describe() {
  static const TEffectDescriptor d =
      DescribeKind(eftHSLEffect, "THSLEffect",
                   {Param<&THSLEffect::Hue>("H", 0, 0, {-180, 180}), Param<&THSLEffect::Saturation>("S", 0, 0),
                    Param<&THSLEffect::Lightness>("L", 0, 0, {-255, 255})});
  return d;
}

void THSLEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) { AdjustHSL32(Bitmap, Hue, Saturation, Lightness); }

// ---------------------------------------------------------------- kind 3

TMosaicEffect::TMosaicEffect() { SetConstructorValues(); }

// "T": 0 squares at 45 degrees, 1 squares, 2 hexagons.
const TEffectDescriptor& TMosaicEffect::Describe() {
  // A new mosaic starts with hexagons (2), but a preset without "T" is read as 0, squares at 45
  // degrees.
  static const TEffectDescriptor d =
      DescribeKind(eftMosaicEffect, "TMosaicEffect",
                   {Param<&TMosaicEffect::CountElements>("C", 1000, 1000), Param<&TMosaicEffect::LineWidth>("L", 10, 10),
                    Param<&TMosaicEffect::TypeCell>("T", 2, 0, {0, 2})});
  return d;
}

// The line width follows the mean side of the picture, so a thumbnail and the full picture show
// about the same proportion. At 2400 by 1600 with LineWidth 10 it is 2000 * 10 / 4000 = 5 pixels.
int TMosaicEffect::LinePixels(int w, int h) const {
  return RoundHalfEven((double(w) + double(h)) / 2.0 * double(LineWidth) / 4000.0);
}

void TMosaicEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext&) {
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

// ---------------------------------------------------------------- masks

namespace {

// Counts characters, not bytes, by passing over UTF-8 continuation bytes (10xxxxxx), so a single
// Cyrillic letter has length 1 although it takes two bytes.
size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string MaskFolderFile(const std::string& folder, const std::string& name) {
  return ProgramPath("Resources/" + folder + "/" + name + ".jpg");
}

// Loads a mask picture at its own size, whatever the size of the photo it
// will cover (a decode reduced to the photo would make a thumbnail's mask
// differ from the full-size render's); empty when the name names none or it
// cannot be read (then the failure is reported for the effect).
TBitmap32 LoadMaskPicture(const std::string& file, const TRenderContext& ctx, const std::string& effect) {
  TBitmap32 pic;
  // Only a full path names a picture (the constructor's "0", or a long name
  // read from a preset, names none).
  if (file.empty() || file.front() != '/') return pic;
  if (!ctx.ReadPicture(effect, file, pic)) pic.Delete();
  return pic;
}

}  // namespace

std::string ReadMaskFileKey(const TProjectFile& XML, TElementDocXML* el, const std::string& folder) {
  const std::string stored = XML.ReadString(el, "F", MaskFolderFile(folder, "0"));
  const std::string name = FileNameWithoutExt(stored);
  if (Utf8Length(name) == 1) return MaskFolderFile(folder, name);
  return name;
}

namespace {

// The mask key "F" of an effect whose MaskFile names a picture of
// Resources/<Folder>; constructed as "0".
template <class T, const char* Folder>
TEffectParam MaskFileParam() {
  TEffectParam p = Param<&T::MaskFile>("F", std::string("0"), std::string("0"));
  // Replaces just the reading step. The lambda needs no capture, as Folder is a template argument
  // and so known at compile time.
  p.Read = [](TImageEffect& e, TProjectFile& XML, TElementDocXML* el) {
    static_cast<T&>(e).MaskFile = ReadMaskFileKey(XML, el, Folder);
  };
  return p;
}

// Named arrays, because a string literal cannot be a template argument.
constexpr char kVignetteFolder[] = "Vignette";
constexpr char kOldPhotoFolder[] = "OldPhoto";

}  // namespace

// ---------------------------------------------------------------- kind 4

TVignetteEffect::TVignetteEffect() { SetConstructorValues(); }

const TEffectDescriptor& TVignetteEffect::Describe() {
  // A new effect starts at opacity 200 and scale 80, while a preset without these keys is read as
  // 255 and 100, which means no enlargement.
  static const TEffectDescriptor d = DescribeKind(eftVignetteEffect, "TVignetteEffect",
                                                  {Param<&TVignetteEffect::Opacity>("Op", 200, 255, {0, 255}),
                                                   Param<&TVignetteEffect::Scale>("Sc", 80, 100, {80, 120}),
                                                   MaskFileParam<TVignetteEffect, kVignetteFolder>()});
  return d;
}

// The sign is dropped, so scales 80 and 120 enlarge alike. For Scale 80 on 1000 by 500, -0.2 *
// 1500 / 2 = -150 gives 150 pixels on each side.
int TVignetteEffect::Enlargement(int w, int h) const {
  const int64_t e = RoundHalfEven64((double(Scale) - 100.0) / 100.0 * (double(w) + double(h)) / 2.0);
  // A scale read from a preset can be anything: the enlargement is bounded
  // so that the target rectangle stays within integer range.
  constexpr int64_t kMax = int64_t(1) << 24;
  const int64_t a = e < 0 ? -e : e;
  return int(a > kMax ? kMax : a);
}

void TVignetteEffect::Init(const TPoint& ImageSize) { BuildMask(ImageSize, TRenderContext{}); }

void TVignetteEffect::BuildMask(const TPoint& ImageSize, const TRenderContext& Context) {
  TBitmap32 pic = LoadMaskPicture(MaskFile, Context, Name);
  if (pic.Empty()) return;
  pic.Resampler = TResamplerKind::rkLinear;
  Mask.SetSize(ImageSize.X, ImageSize.Y);
  Mask.Clear(0);
  if (Mask.Empty()) return;
  const int e = Enlargement(ImageSize.X, ImageSize.Y);
  // The target reaches e pixels past the mask on each side, so the picture's rim falls outside it.
  // With e = 150 on 1000 by 500, the picture is stretched over 1300 by 800 and its middle 1000 by
  // 500 remains.
  const TRect dst{-e, -e, ImageSize.X + e, ImageSize.Y + e};
  Mask.Draw(dst, pic.BoundsRect(), pic);
}

void TVignetteEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) {
  BuildMask(TPoint{Bitmap.Width(), Bitmap.Height()}, Context);
  // Opacity becomes the alpha byte of black: 200 gives 0xC8000000. The cast comes before the
  // shift, as 200 shifted by 24 bits does not fit a signed 32-bit int.
  const TColor32 black = TColor32(ClampInt(0, Opacity, 255)) << 24;
  BlendByMask32(Bitmap, Mask, black, true);
}

// ---------------------------------------------------------------- kind 5

TOldPhotoEffect::TOldPhotoEffect() { SetConstructorValues(); }

const TEffectDescriptor& TOldPhotoEffect::Describe() {
  static const TEffectDescriptor d =
      DescribeKind(eftOldPhotoEffect, "TOldPhotoEffect", {MaskFileParam<TOldPhotoEffect, kOldPhotoFolder>()});
  return d;
}

void TOldPhotoEffect::Init(const TPoint& ImageSize) { BuildMask(ImageSize, TRenderContext{}); }

// Unlike the vignette, a failed load still goes on to the resize, so a mask kept from an earlier
// load is fitted to the present image size.
void TOldPhotoEffect::BuildMask(const TPoint& ImageSize, const TRenderContext& Context) {
  TBitmap32 pic = LoadMaskPicture(MaskFile, Context, Name);
  if (!pic.Empty()) Mask = std::move(pic);
  if (!Mask.Empty()) ResizeBitmap32(&Mask, ImageSize.X, ImageSize.Y, false);
}

void TOldPhotoEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) {
  BuildMask(TPoint{Bitmap.Width(), Bitmap.Height()}, Context);
  BlendByMask32(Bitmap, Mask, 0xFF000000u, false);
  SepiaTone32(Bitmap, 0);
}

// ---------------------------------------------------------------- kind 12

TPixelizedEffect::TPixelizedEffect() { SetConstructorValues(); }

const TEffectDescriptor& TPixelizedEffect::Describe() {
  // "Auto" is off in a new effect but on for a preset without the key, so such a preset has its
  // "Px" and "Py" overridden at render.
  static const TEffectDescriptor d =
      DescribeKind(eftPixelizedEffect, "TPixelizedEffect",
                   {Param<&TPixelizedEffect::PixelW>("Px", 20, 10), Param<&TPixelizedEffect::PixelH>("Py", 20, 10),
                    Param<&TPixelizedEffect::Auto>("Auto", false, true)});
  return d;
}

void TPixelizedEffect::Init(const TPoint& ImageSize) {
  // Integer division: 1920 by 1080 gives max(16, 30) = 30, and a picture under 64 pixels on both
  // sides gives 0.
  const int cell = std::max(ImageSize.Y / 64, ImageSize.X / 64);
  PixelW = cell;
  PixelH = cell;
}

void TPixelizedEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) {
  int cw, ch;
  if (Auto) {
    // Overwrites PixelW and PixelH with the cell for this bitmap; it is already in rendered pixels
    // and so is not scaled.
    Init(TPoint{Bitmap.Width(), Bitmap.Height()});
    cw = PixelW;
    ch = PixelH;
  } else {
    cw = Context.ScaleLength(PixelW, Bitmap.Width());
    ch = Context.ScaleLength(PixelH, Bitmap.Width());
  }
  Pixelize32(Bitmap, cw, ch);
}

// ---------------------------------------------------------------- kind 15

TJitterEffect::TJitterEffect() { SetConstructorValues(); }

const TEffectDescriptor& TJitterEffect::Describe() {
  static const TEffectDescriptor d = DescribeKind(eftJitterEffect, "TJitterEffect");
  return d;
}

void TJitterEffect::Init(const TPoint& ImageSize) {
  // One percent of the shorter side: 1200 by 800 gives 8, and a side under 50 pixels rounds to 0.
  Radius = RoundHalfEven(double(std::min(ImageSize.X, ImageSize.Y)) * 0.01);
}

void TJitterEffect::OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) {
  Init(TPoint{Bitmap.Width(), Bitmap.Height()});
  Jitter32(Bitmap, Bitmap, Context.ScaleLength(Radius, Bitmap.Width()));
}

}  // namespace vx
