// The preset editor's parameter pages without widgets: the values of every
// page's controls as one plain record, the two conversions between that
// record and an effect, the effect of a kind with default parameters, and
// the editor's tables (blend operations, colour presets, gradient styles,
// the page and height of each kind).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "effects/ImageEffect.h"
#include "effects/UiText.h"

namespace vx {

// --- tables ------------------------------------------------------------------------------------

// Display names by blend operation number (list position = number).
inline constexpr const auto& kBlendOperationNames = uitext::editor::kBlendOperations;
inline constexpr int kBlendOperationCount = int(kBlendOperationNames.size());

struct TColorPreset {
  const char* Name;
  int32_t Color;  // Windows colour value ($00BBGGRR)
};
inline constexpr int kColorPresetCount = int(uitext::editor::kColorPresets.size());
extern const std::array<TColorPreset, kColorPresetCount> kColorPresets;
// The 21st entry of the colour list: a colour of the user's choice.
inline constexpr int kCustomColorIndex = kColorPresetCount;

// Toning gradient styles; entry index + 1 is the effect's GradientType.
inline constexpr const auto& kGradientStyleNames = uitext::editor::kGradientStyles;
inline constexpr int kGradientStyleCount = int(kGradientStyleNames.size());

// The eight colour ranges of the colour-correction page.
inline constexpr const auto& kColorRangeNames = uitext::editor::kColorRanges;

// The page of each kind (0 "Нет параметров") and the height it is given;
// 0 as height: the room available.
struct TEffectPage {
  int Page = 0;
  int Height = 0;
};
TEffectPage EffectPageOf(TEffTypes kind);

// The shipped mask pictures of the vignette (three) and old-photo (six)
// pages: the full path of mask n.
std::string VignetteMaskPath(int n);
std::string OldPhotoMaskPath(int n);

// --- the record of the controls ----------------------------------------------------------------

// Slider ranges and initial positions.
struct TSliderRange {
  int Min, Max, Initial;
  int Clamp(int v) const { return v < Min ? Min : (v > Max ? Max : v); }
};
// The slider of an integer parameter that a page shows as it is stored: the
// range of the kind's descriptor row for that key, starting at the row's
// constructor value.  A key without such a row is a fault of the tables
// (std::logic_error).
TSliderRange ParamSlider(TEffTypes kind, const char* key);
namespace sliders {
// Parameters shown as stored: range and start come from the descriptor rows.
inline const TSliderRange kBrightness = ParamSlider(eftBCSEffect, "B");
inline const TSliderRange kContrast = ParamSlider(eftBCSEffect, "C");
inline const TSliderRange kSaturation = ParamSlider(eftBCSEffect, "S");
inline const TSliderRange kHue = ParamSlider(eftHSLEffect, "H");
inline const TSliderRange kLightness = ParamSlider(eftHSLEffect, "L");
inline const TSliderRange kVignetteScale = ParamSlider(eftVignetteEffect, "Sc");
inline const TSliderRange kLightenDark = ParamSlider(eftShadowCorrectionEffect, "LightenDarkAreas");
inline const TSliderRange kDimmingLight = ParamSlider(eftShadowCorrectionEffect, "DimmingLightAreas");
inline const TSliderRange kDetail = ParamSlider(eftShadowCorrectionEffect, "Detail");
inline const TSliderRange kShadowSaturation = ParamSlider(eftShadowCorrectionEffect, "Saturation");
inline const TSliderRange kRealism = ParamSlider(eftShadowCorrectionEffect, "Realism");
inline const TSliderRange kDepth = ParamSlider(eftShadowCorrectionEffect, "DepthOfProcessing");
inline const TSliderRange kBlurAmount = ParamSlider(eftBlurEffect, "Amount");
inline const TSliderRange kNoiseAmount = ParamSlider(eftNoiseEffect, "NoiseAmount");
inline const TSliderRange kGrain = ParamSlider(eftPhotoNoise_Effect, "NoiseVal");
inline const TSliderRange kSharpen = ParamSlider(eftSharpen_Effect, "Param");
inline const TSliderRange kLightZoom = ParamSlider(eftNewCoolLight_Effect, "MaskZoom");
inline const TSliderRange kSecureSize = ParamSlider(eftNewCoolLight_Effect, "SecureSize");
inline const TSliderRange kSecureX = ParamSlider(eftNewCoolLight_Effect, "SecureX");
inline const TSliderRange kSecureY = ParamSlider(eftNewCoolLight_Effect, "SecureY");
inline const TSliderRange kHighPass = ParamSlider(eftHighPass_Effect, "Param");
// Controls that show something else than the stored value (the strength,
// an inverted, scaled or converted value) or start elsewhere than the
// constructor value: their own ranges.
inline constexpr TSliderRange kCurrentAlpha{0, 255, 255};
inline constexpr TSliderRange kMosaicCount{20, 4000, 30}, kMosaicLine{0, 7, 0};
inline constexpr TSliderRange kVignetteOpacity{0, 255, 55};  // 255 - Opacity
inline constexpr TSliderRange kPixelSize{2, 100, 10};
inline constexpr TSliderRange kBlurAlpha{1, 100, 10};
inline constexpr TSliderRange kColorCorrection{-100, 100, 0};
inline constexpr TSliderRange kLightSaturation{-100, 0, 0};
inline constexpr TSliderRange kTextureSize{1, 20, 5}, kTextureSaturation{-100, 0, 0};  // size * 10
}  // namespace sliders

// Alignment radio groups: 0 left / top, 1 right / bottom, 2 centre (-1 none
// checked, read as centre).
int AlignmentToRadio(int32_t fitType);  // 2 -> 1, 3 -> 2, other -> 0
int32_t RadioToAlignment(int radio);    // 0 -> 0, 1 -> 2, other -> 3

// Every control of every page, by the control it stands for.  Radio groups
// and lists hold the index of the checked or selected entry, -1 for none.
struct TEffectFormValues {
  int CurrentAlpha = sliders::kCurrentAlpha.Initial;  // TrackBarCurrentAlpha
  int BlendIndex = 0;                                 // ComboBoxBlendingMode

  int Brightness = sliders::kBrightness.Initial;      // page 1
  int Contrast = sliders::kContrast.Initial;
  int Saturation = sliders::kSaturation.Initial;
  int Hue = sliders::kHue.Initial;                    // page 2
  int Lightness = sliders::kLightness.Initial;
  int MosaicCount = 30, MosaicLine = 0, MosaicCell = 2;  // page 3 (ButtonMosaic1..3)
  int VignetteOpacity = sliders::kVignetteOpacity.Initial;  // page 4
  int VignetteScale = sliders::kVignetteScale.Initial, VignetteMask = 0;
  int OldPhotoMask = 0;                               // page 5
  int PixelSize = 10;                                 // page 6
  bool PixelAuto = false;
  int LightenDark = sliders::kLightenDark.Initial;    // page 7
  int DimmingLight = sliders::kDimmingLight.Initial, Detail = sliders::kDetail.Initial;
  int ShadowSaturation = sliders::kShadowSaturation.Initial, Realism = sliders::kRealism.Initial;
  int Depth = sliders::kDepth.Initial;
  bool ContrastEnhancement = false;
  std::string MaskImage;                              // page 8 (EffImageS)
  int MaskEffectIndex = 0;
  bool MaskFill = true;
  int MaskAlignH = 0, MaskAlignV = 0;
  int BlurAmount = sliders::kBlurAmount.Initial;      // page 9
  int BlurAlpha = sliders::kBlurAlpha.Initial;
  int NoiseAmount = sliders::kNoiseAmount.Initial, NoiseColor = 0;  // page 10
  std::array<int, 8> CcHue{}, CcSaturation{}, CcLightness{}, CcBW{};  // page 12
  bool CcBWChecked = false;
  int GrainType = 0, GrainValue = sliders::kGrain.Initial;  // page 13
  std::string GrainImage;                             // EffImagePhotoNoise
  int SharpenValue = sliders::kSharpen.Initial;       // page 14
  std::string LightImage;                             // page 15 (EffImageLightEff)
  bool LightFill = true;
  int LightAlignH = 0, LightAlignV = 0;
  bool FlipV = false, FlipH = false;
  bool UseSecure = false;
  int SecureSize = sliders::kSecureSize.Initial, SecureX = sliders::kSecureX.Initial;
  int SecureY = sliders::kSecureY.Initial, LightZoom = sliders::kLightZoom.Initial;
  int LightSaturation = sliders::kLightSaturation.Initial;
  int ColorizeIndex = 0, ColorizeBlendIndex = 0;      // page 16
  bool CustomColorShown = false;                      // ShapeEditColor visible
  int32_t CustomColor = 0xFFFFFF;
  int HighPassValue = sliders::kHighPass.Initial;     // page 17
  int ToningType = 0;                                 // page 18 (RadioButtonToning1..3)
  int32_t ToningColor = 0xFF8000, ToningGrad1 = 47871, ToningGrad2 = 0xFF0000;
  int ToningStyleIndex = 0, ToningBlendIndex = 0;
  std::string ToningImage;                            // EffImageToning
  std::string TextureImage;                           // page 19 (EffImageTexturize)
  int TextureSize = 5, TextureBlendIndex = 0, TextureSaturation = 0;

  friend bool operator==(const TEffectFormValues&, const TEffectFormValues&) = default;
};

// Fills the controls of the effect's page from the effect (other pages'
// controls keep their values), then the strength and, when the effect
// shows a blend choice, the blend box (entry 0 when no entry matches).
// Sliders take the stored values brought into their ranges.  The curves
// and levels of kinds 21 and 22 go to the shared records, not here.
// `firstTexture`: the texturize page's first thumbnail, taken for an
// effect without a texture (and written into that effect).
void EffectParamsToForm(TImageEffect& effect, TEffectFormValues& v, const std::string& firstTexture = {});

// A new effect of `kind` built from the controls.  It starts from the
// kind's defaults, takes every parameter of `edited` (the effect being
// edited, when of that kind) so that fields no page shows keep their
// values, then the page's controls; enabled; MasterAlpha from the strength
// slider when alphaFromForm; BlendingMode from the blend box when the kind
// shows one.  A box without a selection changes nothing.
std::unique_ptr<TImageEffect> EffectParamsFromForm(TEffTypes kind, const TEffectFormValues& v, bool alphaFromForm,
                                                   const TImageEffect* edited = nullptr);

// With the automatic pixel size on: the slider moves to max(previewWidth
// div 64, previewHeight div 64) when that is below its maximum.  Called
// before the store, so the store takes the size the slider shows.
void ApplyAutoPixelSize(TEffectFormValues& v, int previewWidth, int previewHeight);

// A new effect of the kind with default parameters, enabled; nullptr for a
// value outside 0..30.
std::unique_ptr<TImageEffect> CreateDefEffByType(int kind);

// The conversions of single controls.
int MosaicLineToSlider(int32_t lineWidth);   // round(field / 10), halves to even
int PixelSizeFromSlider(int position);       // plus 1 when odd
int CcHueFromSlider(int position);           // round(position * 180 / 100)
int CcValueFromSlider(int position);         // round(position * 255 / 100)
int CcHueToSlider(int32_t value);            // round(value / 180 * 100), single precision
int CcValueToSlider(int32_t value);          // round(value / 255 * 100), single precision
int TextureSizeToSlider(double size);        // round(size * 10)

}  // namespace vx
