// Kinds 19 (blur), 20 (noise), 24 (film grain), 25 (sharpen) and 28 (high
// pass).
//
// Blur: the fixed-point Gaussian blur of the picture layer (platform/
// ImageProc.h) with radius Amount, drawn over the photo with opacity
// BlurAlpha percent; the resulting master alpha is held to 0..255 (presets
// without the key read 255 %).  Noise and sharpen work as on a 24-bit
// picture: the result is opaque.  Film grain lays a grain layer (generated,
// or a picture named by MaskImage) over the photo by soft light or overlay.
// The high-pass amount is a pixel length of the preview.
#pragma once

#include <string>

#include "effects/ImageEffect.h"

namespace vx {

class TBlurEffect : public TImageEffect {
 public:
  TBlurEffect();

  int32_t Amount() const { return FAmount; }
  void SetAmount(int32_t v) { FAmount = v; }
  int32_t BlurAlpha() const { return FBlurAlpha; }
  void SetBlurAlpha(int32_t v) { FBlurAlpha = v; }
  // round(BlurAlpha * 255 / 100), halves to even, held to 0..255.
  uint32_t CopyMasterAlpha() const;

  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  // The Gaussian kernel's radius (0 when nothing is blurred).
  int StripReach(const TPoint& ImageSize, const TRenderContext& Context) const override;

 private:
  int32_t FAmount{};
  int32_t FBlurAlpha{};
};

class TNoiseEffect : public TImageEffect {
 public:
  TNoiseEffect();

  int32_t NoiseColor() const { return FNoiseColor; }
  void SetNoiseColor(int32_t v) { FNoiseColor = v; }
  int32_t NoiseAmount() const { return FNoiseAmount; }
  void SetNoiseAmount(int32_t v) { FNoiseAmount = v; }

  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;

 private:
  int32_t FNoiseColor{};  // 0 brightening grey, 1 centred grey, 2 colour
  int32_t FNoiseAmount{};
};

enum TPhotoNoise : int32_t { phnFast1 = 0, phnFast2 = 1, phnMask = 2 };

class TPhotoNoise_Effect : public TImageEffect {
 public:
  TPhotoNoise_Effect();
  ~TPhotoNoise_Effect() override = default;

  int32_t PHNType{};  // a value read outside 0..2 renders nothing
  int32_t NoiseVal{};
  std::string MaskImage;       // grain picture (phnMask)

  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;

  // The grain pixel F combined into the photo pixel B: soft light (phnFast1)
  // or overlay of F over B, with F's alpha, blended over B with master
  // alpha M.
  void NoisePixelCombine(TColor32 F, TColor32& B, uint32_t M) const;

 private:
  void MakeFastNoise1(TBitmap32& Bitmap);
  void MakeFastNoise2(TBitmap32& Bitmap);
  void MakeMaskNoise(TBitmap32& Bitmap, const TRenderContext& Context);
  // layer (the bitmap's size) combined into the bitmap's clip rectangle.
  void CombineLayer(const TBitmap32& layer, TBitmap32& Bitmap, uint32_t M) const;
};

class TSharpen_Effect : public TImageEffect {
 public:
  TSharpen_Effect();
  ~TSharpen_Effect() override = default;

  int32_t Param{};  // 2..5; others are refused with the sharpen routine's reason

  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  // A strength outside 2..5 or a bitmap smaller than 3 x 3 leaves the bitmap
  // unchanged and reports the sharpen routine's reason.
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  // The 3 x 3 kernel reads a row either side; a bitmap of fewer than three
  // rows is refused, so the margins are two rows.
  int StripReach(const TPoint&, const TRenderContext&) const override { return 2; }
};

class THighPass_Effect : public TImageEffect {
 public:
  THighPass_Effect();
  ~THighPass_Effect() override = default;

  int32_t Param{};  // amount in preview pixels

  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  int StripReach(const TPoint&, const TRenderContext&) const override { return 1; }
};

}  // namespace vx
