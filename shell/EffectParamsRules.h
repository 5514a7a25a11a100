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

namespace vx {

// --- tables ------------------------------------------------------------------------------------

inline constexpr int kBlendOperationCount = 43;
// Display names by blend operation number (list position = number).
extern const std::array<const char*, kBlendOperationCount> kBlendOperationNames;

struct TColorPreset {
  const char* Name;
  int32_t Color;  // Windows colour value ($00BBGGRR)
};
inline constexpr int kColorPresetCount = 20;
extern const std::array<TColorPreset, kColorPresetCount> kColorPresets;
// The 21st entry of the colour list: a colour of the user's choice.
inline constexpr const char* kCustomColorName = "Прочее";
inline constexpr int kCustomColorIndex = kColorPresetCount;

// Toning gradient styles; entry index + 1 is the effect's GradientType.
inline constexpr int kGradientStyleCount = 23;
extern const std::array<const char*, kGradientStyleCount> kGradientStyleNames;

// The eight colour ranges of the colour-correction page.
extern const std::array<const char*, 8> kColorRangeNames;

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
namespace sliders {
inline constexpr TSliderRange kCurrentAlpha{0, 255, 255};
inline constexpr TSliderRange kBrightness{-100, 100, 0}, kContrast{-100, 100, 0}, kSaturation{-100, 100, 0};
inline constexpr TSliderRange kHue{-180, 180, 0}, kLightness{-255, 255, 0};
inline constexpr TSliderRange kMosaicCount{20, 4000, 30}, kMosaicLine{0, 7, 0};
inline constexpr TSliderRange kVignetteOpacity{0, 255, 55}, kVignetteScale{80, 120, 80};
inline constexpr TSliderRange kPixelSize{2, 100, 10};
inline constexpr TSliderRange kLightenDark{2, 200, 20}, kDimmingLight{0, 200, 0}, kDetail{0, 100, 85};
inline constexpr TSliderRange kShadowSaturation{2, 200, 50}, kRealism{0, 200, 170}, kDepth{0, 100, 50};
inline constexpr TSliderRange kBlurAmount{1, 100, 10}, kBlurAlpha{1, 100, 10};
inline constexpr TSliderRange kNoiseAmount{1, 255, 10};
inline constexpr TSliderRange kColorCorrection{-100, 100, 0};
inline constexpr TSliderRange kGrain{1, 255, 75};
inline constexpr TSliderRange kSharpen{2, 5, 2};
inline constexpr TSliderRange kLightZoom{100, 170, 100}, kLightSaturation{-100, 0, 0};
inline constexpr TSliderRange kSecureSize{0, 100, 50}, kSecureX{0, 100, 50}, kSecureY{0, 100, 50};
inline constexpr TSliderRange kHighPass{0, 8, 1};
inline constexpr TSliderRange kTextureSize{1, 20, 5}, kTextureSaturation{-100, 0, 0};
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

  int Brightness = 0, Contrast = 0, Saturation = 0;   // page 1
  int Hue = 0, Lightness = 0;                         // page 2
  int MosaicCount = 30, MosaicLine = 0, MosaicCell = 2;  // page 3 (ButtonMosaic1..3)
  int VignetteOpacity = 55, VignetteScale = 80, VignetteMask = 0;  // page 4
  int OldPhotoMask = 0;                               // page 5
  int PixelSize = 10;                                 // page 6
  bool PixelAuto = false;
  int LightenDark = 20, DimmingLight = 0, Detail = 85, ShadowSaturation = 50, Realism = 170, Depth = 50;  // page 7
  bool ContrastEnhancement = false;
  std::string MaskImage;                              // page 8 (EffImageS)
  int MaskEffectIndex = 0;
  bool MaskFill = true;
  int MaskAlignH = 0, MaskAlignV = 0;
  int BlurAmount = 10, BlurAlpha = 10;                // page 9
  int NoiseAmount = 10, NoiseColor = 0;               // page 10
  std::array<int, 8> CcHue{}, CcSaturation{}, CcLightness{}, CcBW{};  // page 12
  bool CcBWChecked = false;
  int GrainType = 0, GrainValue = 75;                 // page 13
  std::string GrainImage;                             // EffImagePhotoNoise
  int SharpenValue = 2;                               // page 14
  std::string LightImage;                             // page 15 (EffImageLightEff)
  bool LightFill = true;
  int LightAlignH = 0, LightAlignV = 0;
  bool FlipV = false, FlipH = false;
  bool UseSecure = false;
  int SecureSize = 50, SecureX = 50, SecureY = 50, LightZoom = 100, LightSaturation = 0;
  int ColorizeIndex = 0, ColorizeBlendIndex = 0;      // page 16
  bool CustomColorShown = false;                      // ShapeEditColor visible
  int32_t CustomColor = 0xFFFFFF;
  int HighPassValue = 1;                              // page 17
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
