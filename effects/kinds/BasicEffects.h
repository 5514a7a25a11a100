// The thin effects, kinds 0 to 16: each hands the bitmap to one per-pixel
// filter (platform/PixelFilters.h), the mosaic, or the brightness / contrast /
// saturation adjustment, with fixed or stored arguments, and reads and
// writes a handful of keys in its preset element.
//
// Pixel lengths given for the preview (the pixelize cell when not automatic,
// the jitter radius) are scaled to the rendered bitmap by ScalePixelLength.
// The masks of the vignette and old-photo effects are caches rebuilt at every
// render from pictures of Resources/Vignette and Resources/OldPhoto beside the
// program; a picture that cannot be loaded leaves the mask as it was (empty
// until the first successful load), which blends nothing.
#pragma once

#include <string>

#include "effects/ImageEffect.h"

namespace vx {

// Brightness, contrast, saturation (percent).
struct TBCSValues {
  int Brightness = 0;
  int Contrast = 0;
  int Saturation = 0;
  friend bool operator==(const TBCSValues&, const TBCSValues&) = default;
};

// The descriptor of a kind without parameters of its own (kinds 0, 6 to 11,
// 13, 14 and 16).
const TEffectDescriptor& SimpleKindDescriptor(TEffTypes kind);

// Kinds without parameters of their own.
template <TEffTypes Kind>
class TSimpleEffect : public TImageEffect {
 public:
  TSimpleEffect() { SetConstructorValues(); }
  static const TEffectDescriptor& Describe() { return SimpleKindDescriptor(Kind); }
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint&) override {}
};

class TAutoLevelsEffect : public TSimpleEffect<eftAutoLevelsEffect> {
 public:
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;  // AutoLevels32(0.4)
};
class TGrayScaleEffect : public TSimpleEffect<eftGrayScaleEffect> {
 public:
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  int StripReach(const TPoint&, const TRenderContext&) const override { return 0; }
};
class TNegativeEffect : public TSimpleEffect<eftNegativeEffect> {
 public:
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  int StripReach(const TPoint&, const TRenderContext&) const override { return 0; }
};
class TEmbossEffect : public TSimpleEffect<eftEmbossEffect> {
 public:
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;  // depth 20, azimuth 30, elevation 45
  // The relief reads a row either side, and the bitmap's first and last
  // rows are then taken from the rows next to them.
  int StripReach(const TPoint&, const TRenderContext&) const override { return 2; }
};
class TMonochromeEffect : public TSimpleEffect<eftMonochromeEffect> {
 public:
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;  // threshold 127, white above, black below
  int StripReach(const TPoint&, const TRenderContext&) const override { return 0; }
};
class TFlipHEffect : public TSimpleEffect<eftFlipHEffect> {
 public:
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  int StripReach(const TPoint&, const TRenderContext&) const override { return 0; }  // each row in itself
};
class TFlipVEffect : public TSimpleEffect<eftFlipVEfftct> {
 public:
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
};
class TLightnessEffect : public TSimpleEffect<eftLightnessEffect> {
 public:
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;  // Lighten32(81)
  int StripReach(const TPoint&, const TRenderContext&) const override { return 0; }
};
class TDarknessEffect : public TSimpleEffect<eftDarknessEffect> {
 public:
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;  // Darken32(81)
  int StripReach(const TPoint&, const TRenderContext&) const override { return 0; }
};
class TRotateChannelEffect : public TSimpleEffect<eftRotateChannelEffect> {
 public:
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;  // RotateChannels32(backward)
  int StripReach(const TPoint&, const TRenderContext&) const override { return 0; }
};

// Kind 1: keys "B", "C", "S" (0); renders only when a value is not 0.
class TBCSEffect : public TImageEffect {
 public:
  TBCSEffect();
  const TBCSValues& Values() const { return FValues; }
  void SetValues(const TBCSValues& v) {
    FValues.Brightness = v.Brightness;
    FValues.Contrast = v.Contrast;
    FValues.Saturation = v.Saturation;
  }
  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint&) override {}
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  int StripReach(const TPoint&, const TRenderContext&) const override { return 0; }

 private:
  TBCSValues FValues;
};

// Kind 2: keys "H", "S", "L" (0).
class THSLEffect : public TImageEffect {
 public:
  THSLEffect();
  int32_t Hue{}, Saturation{}, Lightness{};  // FH, FS, FL
  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint&) override {}
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  int StripReach(const TPoint&, const TRenderContext&) const override { return 0; }
};

// Kind 3: keys "C" (cell count, 1000), "L" (line width, 10), "T" (cell type, read
// default 0): 0 squares at 45 degrees, 1 squares, 2 hexagons, other nothing.
class TMosaicEffect : public TImageEffect {
 public:
  TMosaicEffect();
  int32_t TypeCell{}, LineWidth{}, CountElements{};
  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint&) override {}
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  // round((w + h) / 2 * LineWidth / 4000)
  int LinePixels(int w, int h) const;
};

// Reads the mask key "F": the file name without folder and extension; a
// one-character name becomes <program folder>/Resources/<folder>/<name>.jpg,
// a longer one is kept as it is.
std::string ReadMaskFileKey(const TProjectFile& XML, TElementDocXML* el, const std::string& folder);

// Kind 4: keys "Op" (opacity, read default 255), "Sc" (scale, 100), "F" (mask).
class TVignetteEffect : public TImageEffect {
 public:
  TVignetteEffect();
  std::string MaskFile;
  TBitmap32 Mask;  // cache, rebuilt by Init
  int32_t Opacity{}, Scale{};
  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  // |round((Scale - 100) / 100 * (w + h) / 2)|
  int Enlargement(int w, int h) const;

 private:
  // Init's work, reading the mask through the render's loader (a mask that
  // cannot be read is reported and leaves the cache as it was).
  void BuildMask(const TPoint& ImageSize, const TRenderContext& Context);
};

// Kind 5: key "F" (mask); blends towards black through the mask, then sepia.
class TOldPhotoEffect : public TImageEffect {
 public:
  TOldPhotoEffect();
  std::string MaskFile;
  TBitmap32 Mask;  // cache, rebuilt by Init
  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;

 private:
  void BuildMask(const TPoint& ImageSize, const TRenderContext& Context);
};

// Kind 12: keys "Px", "Py" (read default 10), "Auto" (true).  Automatic cells
// are max(h div 64, w div 64) of the rendered bitmap; otherwise Px, Py are
// preview lengths.
class TPixelizedEffect : public TImageEffect {
 public:
  TPixelizedEffect();
  int32_t PixelW{}, PixelH{};  // Px, Py
  bool Auto{};
  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
};

// Kind 15: no keys; Radius = round(min(w, h) * 0.01) of the rendered bitmap,
// then scaled as a preview length once more (the look presets rely on).
class TJitterEffect : public TImageEffect {
 public:
  TJitterEffect();
  int32_t Radius = 0;
  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
};

}  // namespace vx
