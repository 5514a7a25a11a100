// Kind 17: shadow and highlight correction against a strongly blurred copy
// of the photo (the native adjust_sh of libplixel), optionally followed by
// the automatic contrast stretch.
//
// The blurred copy comes from this unit's own separable Gaussian blur (not
// plixel's blur32 and not the picture layer's fixed-point Blur): single-
// precision weights trimmed to radius 1..99, sums in double, each channel
// truncated, alpha 255.  Photos of 375 pixels or more on both sides are
// blurred on a copy whose longer side is 250 pixels and enlarged again.
//
// Rendering never fails: any error leaves the photo as it was (the photo is
// only replaced once the correction has been made), and the draw mode
// becomes blend once the work has started.
#pragma once

#include <array>
#include <functional>

#include "effects/ImageEffect.h"
#include "plixel/plixel.h"

namespace vx {

class TShadowCorrectionEffect : public TImageEffect {
 public:
  // The preset files' key for the Detail field.
  static constexpr const char* kDetailKey = "Detail";

  TShadowCorrectionEffect();

  int32_t LightenDarkAreas{};
  int32_t DimmingLightAreas{};
  // How far the local mean replaces the pixel mean, percent ("Детализация"
  // in the editor).  Stored in preset files under the key kDetailKey.
  int32_t Detail{};
  int32_t Saturation{};
  int32_t Realism{};
  int32_t DepthOfProcessing{};
  int32_t ContrastEnhancement{};  // 1: contrast stretch afterwards

  void Clear();
  // All seven fields at their Clear values (the effect then renders nothing).
  bool IsDefault() const;
  // The record handed to adjust_sh.
  AdjustShParams MakeParams() const;

  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
};

// Blur kernel: radius 1..99 and weights indexed -100..100 (Weights[i + 100]).
struct TShadowBlurKernel {
  int Radius = 1;
  std::array<float, 201> Weights{};
  float At(int i) const { return Weights[size_t(i + 100)]; }
};
// Gaussian weights for sigma, normalised, trimmed while the dropped tails
// stay below 1/2040, normalised again.  A sigma of 0 or not a number gives
// the identity kernel of radius 1.
TShadowBlurKernel MakeShadowBlurKernel(double sigma);

// One run of pixels line[0..last] convolved in place (samples beyond the
// ends repeat the end pixels); scratch holds at least last + 1 pixels.
// The plain form that the fast blur is checked against.
void BlurLine32(TColor32* line, int last, const TShadowBlurKernel& kernel, TColor32* scratch);
// In place: every row, then every column.  Rows and column strips run over
// the thread pool, vectorised; the bytes equal the plain form's.
void GaussianBlur32(TBitmap32& bitmap, double sigma);
// The same through BlurLine32 row by row and column by column.
void GaussianBlur32Reference(TBitmap32& bitmap, double sigma);

// Size of the reduced copy of a w x h photo: longer side 250, aspect kept
// (halves to even, at least 1).
TPoint ShadowReducedSize(int w, int h);
// target becomes a blurred copy of source at source's size (through the
// reduced copy when source is 375 pixels or more on both sides).
void BlurredHelperCopy(const TBitmap32& source, TBitmap32& target, double sigma);
// target holds the image on entry (source is an unchanged copy of the same
// size) and the corrected image on exit.
void AdjustShadowsHighlights(const TBitmap32& source, TBitmap32& target, const AdjustShParams& params);
// For tests: called between the blurred copy and adjust_sh (a throwing hook
// stands for a failing step); empty restores the normal run.
void SetAdjustShHookForTesting(std::function<void()> hook);

}  // namespace vx
