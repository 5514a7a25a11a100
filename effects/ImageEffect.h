// The effect model: TImageEffect, the base of all 31 effect kinds, the kind
// enumeration with its type tags, class names and captions, the common XML
// keys, the scaling of pixel lengths from the preview to the rendered bitmap,
// and the pixel routines several effect classes share.
//
// Each kind describes itself once (effects/EffectDescriptor.h): tag, class
// name, caption, flags and its parameters as rows in file order.  Copying,
// saving and loading walk the rows; a class provides its descriptor, Init
// and OnPaint32, and overrides the rest only for state the rows do not hold.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "effects/EffectDescriptor.h"
#include "effects/ProjectFile.h"
#include "platform/Bitmap32.h"
#include "platform/Geometry.h"
#include "platform/Status.h"
#include "platform/IEBitmap.h"
#include "effects/RenderContext.h"

namespace vx {

enum TEffTypes : uint8_t {
  eftAutoLevelsEffect = 0,
  eftBCSEffect = 1,
  eftHSLEffect = 2,
  eftMosaicEffect = 3,
  eftVignetteEffect = 4,
  eftOldPhotoEffect = 5,
  eftGrayScaleEffect = 6,
  eftNegativeEffect = 7,
  eftEmbossEffect = 8,
  eftMonochromeEffect = 9,
  eftFlipHEffect = 10,
  eftFlipVEfftct = 11,
  eftPixelizedEffect = 12,
  eftLightnessEffect = 13,
  eftDarknessEffect = 14,
  eftJitterEffect = 15,
  eftRotateChannelEffect = 16,
  eftShadowCorrectionEffect = 17,
  eftNewCoolMaskEffect = 18,
  eftBlurEffect = 19,
  eftNoiseEffect = 20,
  eftCurvesEffect = 21,
  eftLevelsEffect = 22,
  eftDLLCorrectionR_Effect = 23,
  eftPhotoNoise_Effect = 24,
  eftSharpen_Effect = 25,
  eftNewCoolLight_Effect = 26,
  eftColorize_Effect = 27,
  eftHighPass_Effect = 28,
  eftToning_Effect = 29,
  eftTexturize_Effect = 30,
};
inline constexpr int kEffTypeCount = 31;

// A set of kinds (bit k for kind k).
using TActiveEffects = uint32_t;

// The kind whose type tag equals the text exactly; anything else gives kind 0.
TEffTypes StrToEffType(const std::string& text);
// The type tag ("eftBlurEffect"; kind 11 is "eftFlipVEfftct").  A value
// outside 0..30 gives the tag of kind 0.
std::string EffTypeToStr(TEffTypes kind);
// The caption shown in the editor and put into Name ("Размытие").
std::string EffTypeCaption(TEffTypes kind);
// The class name, which is also the name of the effect's XML element ("TBlurEffect").
std::string EffTypeClassName(TEffTypes kind);
// Read default of the key "E": false for kinds 0 and 2..16, true otherwise.
bool EffTypeDefaultEnabled(TEffTypes kind);

class TImageEffect {
 public:
  TImageEffect() = default;
  virtual ~TImageEffect() = default;
  TImageEffect(const TImageEffect&) = delete;
  TImageEffect& operator=(const TImageEffect&) = delete;

  std::string Name = "Unkown";
  bool Enabled = true;
  TEffTypes EFType = eftAutoLevelsEffect;
  int32_t MasterAlpha = 255;   // 0 (off) .. 255 (full)
  int32_t BlendingMode = 0;    // 0: no blend; 1..42: TIERenderOperation ordinal
  bool ShowBlendMode = true;

  // The kind's descriptor (one object per class).
  virtual const TEffectDescriptor& Descriptor() const = 0;

  // nullptr: only disables.  Otherwise copies the six common fields and,
  // from an effect of the same class, every parameter row.
  virtual void CopyFrom(const TImageEffect* Effect);
  // A new effect of this one's class with its parameters (CopyFrom).  The
  // kinds' classes are the factory's; a class made elsewhere (a tool's or a
  // test's) gives its own copy.
  virtual std::unique_ptr<TImageEffect> Clone() const;
  virtual void Init(const TPoint& ImageSize) = 0;
  virtual void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) = 0;
  // How many rows above and below a pixel the effect reads to make it: 0
  // for an effect that makes each row from that row alone, -1 (the
  // default) for one that needs the whole image.  An effect with a reach r >= 0 makes the
  // same bytes when OnPaint32 is given a full-width band of the image's rows
  // instead of the whole: every row of the band with r rows of the band
  // above and below it (or the image's own top or bottom edge nearer) comes
  // out as it would from the whole image.  It keeps the band's size and
  // leaves no custom draw mode on it, and the reach depends on the
  // parameters, the context and the image's size, not on its pixels.  An
  // effect of reach 0 may be given several bands at once on other threads.
  // The stack renders such effects band by band through small buffers.
  virtual int StripReach(const TPoint& ImageSize, const TRenderContext& Context) const;
  // The class-named element with the common keys, then every row's keys.
  virtual void SaveToXML(TProjectFile& XML, TElementDocXML* RootElement);
  // The common keys and every row's keys from the class-named element.
  virtual void LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement);

  // round(ValPersent / 100 * 255) up to 100, 255 above.
  void SetMasterAlphaPersent(double ValPersent);

  // The element name of this effect's kind ("TBlurEffect").
  std::string ClassName() const { return EffTypeClassName(EFType); }

 protected:
  // For the constructors of the kinds: EFType, Name (the caption),
  // ShowBlendMode and MasterAlpha from the descriptor, every row's field at
  // its constructor value.
  void SetConstructorValues();
  // Appends the class-named child under RootElement with "E", "MasterAlpha"
  // and "BlendingMode" and returns it for the kind's own keys.
  TElementDocXML* SaveCommonKeys(TProjectFile& XML, TElementDocXML* RootElement);
  // Finds the class-named child (exact name) under RootElement (nullptr
  // when RootElement is nullptr or the child is missing) and reads the three
  // common keys from it with their defaults.  Returns the child, which the
  // kind then passes to its own readers (nullptr makes them search the root).
  TElementDocXML* LoadCommonKeys(TProjectFile& XML, TElementDocXML* RootElement);
};

// The stand-in for a kind whose class is not registered: it keeps every key
// it was read with (they write back unchanged, in their order, after the
// common keys) and renders nothing.
class TPlainEffect : public TImageEffect {
 public:
  explicit TPlainEffect(TEffTypes kind);
  // The kind's tag, names and flags without parameter rows.
  const TEffectDescriptor& Descriptor() const override;
  void CopyFrom(const TImageEffect* Effect) override;
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  void SaveToXML(TProjectFile& XML, TElementDocXML* RootElement) override;
  void LoadFromXML(TProjectFile& XML, TElementDocXML* RootElement) override;

  // The kept keys (children of the class-named element other than the common keys).
  const TElementDocXML& KeptKeys() const { return kept_; }

 private:
  TElementDocXML kept_;
};

// Pixel lengths of effect parameters are given for the preview.  On a bitmap
// of another width than the preview's they become
// RoundHalfEven(bitmapWidth / previewWidth * L); with equal widths or a
// preview width of 0 they stay L.  Effects scale through their render
// context (TRenderContext::ScaleLength).
int ScalePixelLength(int L, int bitmapWidth, int previewWidth);
// The factor bitmapWidth / previewWidth (1 when not scaled).
double PixelLengthFactor(int bitmapWidth, int previewWidth);

// Shared pixel routines.
// c = blend/255, d = base/255; c >= 0.5: sqrt(d)(2c-1) + 2d(1-c), else
// d^2(1-2c) + 2cd; result * 255 truncated.
uint8_t SoftLightChannel(uint8_t blend, uint8_t base);
// SoftLightChannel with the colour's R, G, B as blend and the pixel's as base; alpha kept.
TColor32 SoftLightPixel(TColor32 color, TColor32 pixel);
// Per channel, base b (pixel) and blend k (colour): b >= 128 gives
// 255 - ((255-k)(255-b) >> 7), else (b*k) >> 7; alpha kept.
TColor32 OverlayPixel(TColor32 color, TColor32 pixel);
// Sharpens a 24-bit picture in place (see the effect kind 25); needs at least
// 3 x 3 pixels and 1 < Alpha < 6.  Refuses with its reason, leaving the
// picture as it was ("Bitmap must be at least 3x3" / "Alpha must be >1 and
// <6").
TStatus SharpenBitmap24(TIEBitmap& Bitmap, double Alpha);
// The same sharpen on the colour bytes of a 32-bit bitmap in place, its
// alpha set to 255 (as a 24-bit picture without alpha comes back): the bytes
// of sharpening its 24-bit picture, without making one.  Refuses as
// SharpenBitmap24 does, the bitmap then left as it was.
TStatus SharpenBitmap32(TBitmap32& Bitmap, double Alpha);

}  // namespace vx
