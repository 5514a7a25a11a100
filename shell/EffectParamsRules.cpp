/*
 * Carries an effect's parameters into the editor's form values and back, choosing the fields by
 * effect kind. EffectParamsToForm limits numbers to the slider ranges and turns stored codes into
 * list positions; EffectParamsFromForm creates a new effect, optionally starting from the edited
 * one, and writes the form over it. Curves and levels do not pass through the form values but
 * through the shared objects of SharedCurves and SharedLevels, so these must hold the wanted data
 * when an effect is stored. A parameter added to one direction needs its counterpart in the other.
 */
#include "shell/EffectParamsRules.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <variant>

#include "effects/AppUtils.h"
#include "effects/EffectDescriptor.h"
#include "effects/EffectFactory.h"
#include "effects/kinds/BasicEffects.h"
#include "effects/kinds/BlurNoise.h"
#include "effects/kinds/ColorCorrection.h"
#include "effects/kinds/Colorize.h"
#include "effects/kinds/CurvesLevels.h"
#include "effects/kinds/MaskLight.h"
#include "effects/kinds/ShadowCorrection.h"
#include "platform/Rounding.h"
#include "shell/CurvesLevelsRules.h"

namespace vx {

// The position in this table is the form's ColorizeIndex, and each colour is paired with the
// caption of the same position, so the order of both tables has to change together.
const std::array<TColorPreset, kColorPresetCount> kColorPresets = {{
    {uitext::editor::kColorPresets[0], 35564},     {uitext::editor::kColorPresets[1], 38650},
    {uitext::editor::kColorPresets[2], 1290731},   {uitext::editor::kColorPresets[3], 16739584},
    {uitext::editor::kColorPresets[4], 16735488},  {uitext::editor::kColorPresets[5], 16758016},
    {uitext::editor::kColorPresets[6], 1710826},   {uitext::editor::kColorPresets[7], 1541363},
    {uitext::editor::kColorPresets[8], 1958905},   {uitext::editor::kColorPresets[9], 1689881},
    {uitext::editor::kColorPresets[10], 15387421}, {uitext::editor::kColorPresets[11], 15349021},
    {uitext::editor::kColorPresets[12], 15343003}, {uitext::editor::kColorPresets[13], 14883043},
    {uitext::editor::kColorPresets[14], 3373740},  {uitext::editor::kColorPresets[15], 255},
    {uitext::editor::kColorPresets[16], 13443584}, {uitext::editor::kColorPresets[17], 36096},
    {uitext::editor::kColorPresets[18], 54783},    {uitext::editor::kColorPresets[19], 11649536},
}};

// Curves and levels share page 11 and differ in the second number. Kinds without a case, such as
// the negative and emboss effects, get {0, 0}.
TEffectPage EffectPageOf(TEffTypes kind) {
  switch (kind) {
    case eftBCSEffect: return {1, 150};
    case eftHSLEffect: return {2, 120};
    case eftMosaicEffect: return {3, 150};
    case eftVignetteEffect: return {4, 170};
    case eftOldPhotoEffect: return {5, 115};
    case eftPixelizedEffect: return {6, 150};
    case eftShadowCorrectionEffect: return {7, 260};
    case eftNewCoolMaskEffect: return {8, 145};
    case eftBlurEffect: return {9, 80};
    case eftNoiseEffect: return {10, 150};
    case eftCurvesEffect: return {11, 470};
    case eftLevelsEffect: return {11, 350};
    case eftDLLCorrectionR_Effect: return {12, 300};
    case eftPhotoNoise_Effect: return {13, 80};
    case eftSharpen_Effect: return {14, 80};
    case eftNewCoolLight_Effect: return {15, 270};
    case eftColorize_Effect: return {16, 150};
    case eftHighPass_Effect: return {17, 80};
    case eftToning_Effect: return {18, 170};
    case eftTexturize_Effect: return {19, 450};
    default: return {0, 0};
  }
}

// The path is both stored in an effect and compared with the stored one to find the mask's number
// again, so both directions have to build it here.
std::string VignetteMaskPath(int n) { return ProgramPath("Resources/Vignette/" + std::to_string(n) + ".jpg"); }
std::string OldPhotoMaskPath(int n) { return ProgramPath("Resources/OldPhoto/" + std::to_string(n) + ".jpg"); }

// The fit types 0, 2 and 3 stand for radio positions 0, 1 and 2. Another fit type shows as
// position 0 and is stored back as 0.
int AlignmentToRadio(int32_t fitType) { return fitType == 2 ? 1 : (fitType == 3 ? 2 : 0); }
int32_t RadioToAlignment(int radio) { return radio == 0 ? 0 : (radio == 1 ? 2 : 3); }

// The slider counts in tens, and storing multiplies by 10 again: a width of 34 shows as 3 and
// comes back as 30.
int MosaicLineToSlider(int32_t lineWidth) { return RoundHalfEven(double(lineWidth) / 10.0); }
// Odd positions go up to the next even size: 7 gives 8, and 8 stays 8.
int PixelSizeFromSlider(int position) { return position % 2 != 0 ? position + 1 : position; }
// Scales slider position 100 to a hue of 180, so 50 gives 90.
int CcHueFromSlider(int position) { return RoundHalfEven(double(position) * 180.0 / 100.0); }
// Scales slider position 100 to 255: 20 gives 51, and 33 gives 84.15, stored as 84.
int CcValueFromSlider(int position) { return RoundHalfEven(double(position) * 255.0 / 100.0); }
int CcHueToSlider(int32_t value) { return RoundHalfEven(double(float(value) / 180.0f * 100.0f)); }
// Undoes CcValueFromSlider: 84 gives about 32.94 and so position 33 again. One slider step is
// worth 2.55 units, so rounding to whole units does not move the slider on reloading.
int CcValueToSlider(int32_t value) { return RoundHalfEven(double(float(value) / 255.0f * 100.0f)); }
// The slider counts tenths: a size of 1.5 is position 15.
int TextureSizeToSlider(double size) { return RoundHalfEven(size * 10.0); }

namespace {
// The index of the entry with operation number `op`, or `none`.
int BlendEntryOf(int32_t op, int none) { return op >= 0 && op < kBlendOperationCount ? int(op) : none; }
// Guards the stores against a list without a selection; an invalid entry leaves the effect's
// operation as it is.
bool ValidBlendEntry(int index) { return index >= 0 && index < kBlendOperationCount; }
template <class T>
T* As(TImageEffect* e) {
  // Gives null when the object's class does not match the kind in EFType, and the callers then
  // skip that kind's fields instead of casting blindly.
  return dynamic_cast<T*>(e);
}
}  // namespace

TSliderRange ParamSlider(TEffTypes kind, const char* key) {
  // The order of the tests matters: the row must exist before its type is read, and it must be an
  // integer row before std::get<int32_t> is used below. A wrong key or kind is a programming error
  // and throws.
  const TEffectParam* row = KindDescriptor(kind).Find(key);
  if (!row || row->Type != TParamType::Integer || !row->Range.Valid())
    throw std::logic_error(std::string("no slider row ") + key + " for " + EffTypeToStr(kind));
  return TSliderRange{int(row->Range.Min), int(row->Range.Max), int(std::get<int32_t>(row->Initial))};
}

// Writes the fields of the effect's own kind plus the common alpha and blend mode; the rest of `v`
// stays as the caller passed it. The effect is not const because an empty texture may be filled
// in.
void EffectParamsToForm(TImageEffect& effect, TEffectFormValues& v, const std::string& firstTexture) {
  using namespace sliders;
  TImageEffect* e = &effect;
  switch (effect.EFType) {
    case eftBCSEffect:
      if (auto* x = As<TBCSEffect>(e)) {
        v.Brightness = kBrightness.Clamp(x->Values().Brightness);
        v.Contrast = kContrast.Clamp(x->Values().Contrast);
        v.Saturation = kSaturation.Clamp(x->Values().Saturation);
      }
      break;
    case eftHSLEffect:
      if (auto* x = As<THSLEffect>(e)) {
        v.Hue = kHue.Clamp(x->Hue);
        v.Lightness = kLightness.Clamp(x->Lightness);
      }
      break;
    case eftMosaicEffect:
      if (auto* x = As<TMosaicEffect>(e)) {
        v.MosaicCount = kMosaicCount.Clamp(x->CountElements);
        v.MosaicLine = kMosaicLine.Clamp(MosaicLineToSlider(x->LineWidth));
        // Cell types other than 1 and 2 show as the first choice.
        v.MosaicCell = x->TypeCell == 1 ? 1 : (x->TypeCell == 2 ? 2 : 0);
      }
      break;
    case eftVignetteEffect:
      if (auto* x = As<TVignetteEffect>(e)) {
        // The slider runs against the stored opacity: 200 shows as 55, and storing gives 255 - 55
        // = 200 again.
        v.VignetteOpacity = kVignetteOpacity.Clamp(255 - x->Opacity);
        v.VignetteScale = kVignetteScale.Clamp(x->Scale);
        // A mask file that is none of the three numbered ones leaves VignetteMask at the value it
        // came in with.
        for (int n = 0; n < 3; ++n)
          if (x->MaskFile == VignetteMaskPath(n)) v.VignetteMask = n;
      }
      break;
    case eftOldPhotoEffect:
      if (auto* x = As<TOldPhotoEffect>(e))
        for (int n = 0; n < 6; ++n)
          if (x->MaskFile == OldPhotoMaskPath(n)) v.OldPhotoMask = n;
      break;
    case eftPixelizedEffect:
      if (auto* x = As<TPixelizedEffect>(e)) {
        // One slider serves both sides, so the width alone is read; storing sets width and height
        // to the same size.
        v.PixelSize = kPixelSize.Clamp(x->PixelW);
        v.PixelAuto = x->Auto;
      }
      break;
    case eftShadowCorrectionEffect:
      if (auto* x = As<TShadowCorrectionEffect>(e)) {
        v.LightenDark = kLightenDark.Clamp(x->LightenDarkAreas);
        v.DimmingLight = kDimmingLight.Clamp(x->DimmingLightAreas);
        v.Detail = kDetail.Clamp(x->Detail);
        v.ShadowSaturation = kShadowSaturation.Clamp(x->Saturation);
        v.Realism = kRealism.Clamp(x->Realism);
        v.Depth = kDepth.Clamp(x->DepthOfProcessing);
        v.ContrastEnhancement = x->ContrastEnhancement == 1;
      }
      break;
    case eftNewCoolMaskEffect:
      if (auto* x = As<TNewCoolMaskEffect>(e)) {
        v.MaskImage = x->EffImage;
        // An unknown index becomes -1, no choice. Storing then skips the field, so the effect
        // keeps its own index.
        v.MaskEffectIndex = x->InsideMaskEffectIndex >= 0 && x->InsideMaskEffectIndex <= 2 ? x->InsideMaskEffectIndex : -1;
        v.MaskFill = x->FillImage;
        v.MaskAlignH = AlignmentToRadio(x->FitImageTypeH);
        v.MaskAlignV = AlignmentToRadio(x->FitImageTypeV);
      }
      break;
    case eftBlurEffect:
      if (auto* x = As<TBlurEffect>(e)) {
        v.BlurAmount = kBlurAmount.Clamp(x->Amount());
        v.BlurAlpha = kBlurAlpha.Clamp(x->BlurAlpha());
      }
      break;
    case eftNoiseEffect:
      if (auto* x = As<TNoiseEffect>(e)) {
        v.NoiseAmount = kNoiseAmount.Clamp(x->NoiseAmount());
        // Here too -1 means no choice, but unlike the mask's index it is stored as 0.
        v.NoiseColor = x->NoiseColor() >= 0 && x->NoiseColor() <= 2 ? x->NoiseColor() : -1;
      }
      break;
    case eftDLLCorrectionR_Effect:
      if (auto* x = As<TDLLCorrectionR_Effect>(e)) {
        // The four arrays run in step: entry i of each belongs to the same one of the eight
        // groups.
        for (size_t i = 0; i < 8; ++i) {
          v.CcHue[i] = kColorCorrection.Clamp(CcHueToSlider(x->hue[i]));
          v.CcSaturation[i] = kColorCorrection.Clamp(CcValueToSlider(x->saturation[i]));
          v.CcLightness[i] = kColorCorrection.Clamp(CcValueToSlider(x->lightness[i]));
          v.CcBW[i] = kColorCorrection.Clamp(CcValueToSlider(x->bwColors[i]));
        }
        v.CcBWChecked = x->BW;
      }
      break;
    case eftPhotoNoise_Effect:
      if (auto* x = As<TPhotoNoise_Effect>(e)) {
        v.GrainType = x->PHNType >= 0 && x->PHNType <= 2 ? x->PHNType : -1;
        v.GrainValue = kGrain.Clamp(x->NoiseVal);
        v.GrainImage = x->MaskImage;
      }
      break;
    case eftSharpen_Effect:
      if (auto* x = As<TSharpen_Effect>(e)) v.SharpenValue = kSharpen.Clamp(x->Param);
      break;
    case eftNewCoolLight_Effect:
      if (auto* x = As<TNewCoolLight_Effect>(e)) {
        v.LightImage = x->EffImage;
        v.LightFill = x->FillImage;
        v.LightAlignH = AlignmentToRadio(x->FitImageTypeH);
        v.LightAlignV = AlignmentToRadio(x->FitImageTypeV);
        v.FlipV = x->FlipV;
        v.FlipH = x->FlipH;
        v.UseSecure = x->UseSecure;
        v.SecureSize = kSecureSize.Clamp(x->SecureSize);
        v.SecureX = kSecureX.Clamp(x->SecureX);
        v.SecureY = kSecureY.Clamp(x->SecureY);
        v.LightZoom = kLightZoom.Clamp(x->MaskZoom);
        v.LightSaturation = kLightSaturation.Clamp(x->MaskSaturation);
      }
      break;
    case eftColorize_Effect:
      if (auto* x = As<TColorize_Effect>(e)) {
        // A custom colour selects "Прочее", so the next store keeps it.
        if (x->UseCustomColor) {
          v.ColorizeIndex = kCustomColorIndex;
        } else {
          // Looks the colour up in the preset table: 255 gives position 15. A colour that is not
          // in the table leaves the index as it came in.
          for (int i = 0; i < kColorPresetCount; ++i)
            if (kColorPresets[size_t(i)].Color == x->Colorize) {
              v.ColorizeIndex = i;
              break;
            }
        }
        // Has to follow the choice of the index above, since storing copies this flag into
        // UseCustomColor.
        v.CustomColorShown = v.ColorizeIndex == kCustomColorIndex;
        v.CustomColor = x->Color;
        // An unknown operation keeps the entry already in the form, whereas toning and texture
        // fall back to entry 0.
        v.ColorizeBlendIndex = BlendEntryOf(x->RenderOperaton, v.ColorizeBlendIndex);
      }
      break;
    case eftHighPass_Effect:
      if (auto* x = As<THighPass_Effect>(e)) v.HighPassValue = kHighPass.Clamp(x->Param);
      break;
    case eftToning_Effect:
      if (auto* x = As<TToning_Effect>(e)) {
        v.ToningBlendIndex = BlendEntryOf(x->RenderOperaton, 0);
        v.ToningType = x->EffType == 1 ? 1 : (x->EffType == 2 ? 2 : 0);
        v.ToningColor = x->Color;
        v.ToningGrad1 = x->ColorGR1;
        v.ToningGrad2 = x->ColorGR2;
        // Gradient types count from 1 and list entries from 0, so type 1 is entry 0. A type out of
        // range leaves the entry alone.
        if (x->GradientType >= 1 && x->GradientType <= kGradientStyleCount) v.ToningStyleIndex = x->GradientType - 1;
        v.ToningImage = x->EffImage;
      }
      break;
    case eftCurvesEffect:
      // The curves go into the shared object, replacing whatever was loaded there before; `v` gets
      // nothing of them.
      if (auto* x = As<TCurvesEffect>(e)) CopyCurvesData(x->Curves(), SharedCurves());
      break;
    case eftLevelsEffect:
      if (auto* x = As<TLevelsEffect>(e)) SharedLevels().Assign(x->ActiveLevels());
      break;
    case eftTexturize_Effect:
      if (auto* x = As<TTexturize_Effect>(e)) {
        v.TextureBlendIndex = BlendEntryOf(x->RenderOperaton, 0);
        // The first texture is written into the effect itself, and before the form field is read
        // from it, so effect and form name the same file.
        if (x->EffImage.empty() && !firstTexture.empty()) x->EffImage = firstTexture;
        v.TextureImage = x->EffImage;
        v.TextureSize = kTextureSize.Clamp(TextureSizeToSlider(x->Size));
        v.TextureSaturation = kTextureSaturation.Clamp(x->MaskSaturation);
      }
      break;
    default:
      break;
  }
  v.CurrentAlpha = kCurrentAlpha.Clamp(effect.MasterAlpha);
  // Effects that do not show a blend mode leave BlendIndex as it was.
  if (effect.ShowBlendMode) v.BlendIndex = BlendEntryOf(effect.BlendingMode, 0);
}

// Returns a new effect owned by the caller, or null when `kind` is out of range. `edited` is read
// but not changed, so the caller decides when to replace it.
std::unique_ptr<TImageEffect> EffectParamsFromForm(TEffTypes kind, const TEffectFormValues& v, bool alphaFromForm,
                                                   const TImageEffect* edited) {
  std::unique_ptr<TImageEffect> out = CreateDefEffByType(int(kind));
  if (!out) return out;
  // The copy comes first so that parameters the form does not carry survive, and the form's values
  // then overwrite the rest. An effect of another kind is ignored. Enabled is set again because
  // the copy may bring in a switched-off state.
  if (edited && edited->EFType == kind) {
    out->CopyFrom(edited);
    out->Enabled = true;
  }
  TImageEffect* e = out.get();
  switch (kind) {
    case eftBCSEffect:
      if (auto* x = As<TBCSEffect>(e)) x->SetValues(TBCSValues{v.Brightness, v.Contrast, v.Saturation});
      break;
    case eftHSLEffect:
      if (auto* x = As<THSLEffect>(e)) {
        x->Hue = v.Hue;
        x->Lightness = v.Lightness;
      }
      break;
    case eftMosaicEffect:
      if (auto* x = As<TMosaicEffect>(e)) {
        x->CountElements = v.MosaicCount;
        x->LineWidth = 10 * v.MosaicLine;
        if (v.MosaicCell >= 0 && v.MosaicCell <= 2) x->TypeCell = v.MosaicCell;
      }
      break;
    case eftVignetteEffect:
      if (auto* x = As<TVignetteEffect>(e)) {
        x->Scale = v.VignetteScale;
        x->Opacity = 255 - v.VignetteOpacity;
        // With no valid number the mask file stays as created or copied, so a path from outside
        // the numbered set is kept.
        if (v.VignetteMask >= 0 && v.VignetteMask < 3) x->MaskFile = VignetteMaskPath(v.VignetteMask);
      }
      break;
    case eftOldPhotoEffect:
      if (auto* x = As<TOldPhotoEffect>(e))
        if (v.OldPhotoMask >= 0 && v.OldPhotoMask < 6) x->MaskFile = OldPhotoMaskPath(v.OldPhotoMask);
      break;
    case eftPixelizedEffect:
      if (auto* x = As<TPixelizedEffect>(e)) {
        // Rounded up to an even size here, not in the form, so the slider itself may stand on an
        // odd position.
        x->PixelW = x->PixelH = PixelSizeFromSlider(v.PixelSize);
        x->Auto = v.PixelAuto;
      }
      break;
    case eftShadowCorrectionEffect:
      if (auto* x = As<TShadowCorrectionEffect>(e)) {
        x->LightenDarkAreas = v.LightenDark;
        x->DimmingLightAreas = v.DimmingLight;
        x->Detail = v.Detail;
        x->Saturation = v.ShadowSaturation;
        x->Realism = v.Realism;
        x->DepthOfProcessing = v.Depth;
        x->ContrastEnhancement = v.ContrastEnhancement ? 1 : 0;
      }
      break;
    case eftNewCoolMaskEffect:
      if (auto* x = As<TNewCoolMaskEffect>(e)) {
        x->EffImage = v.MaskImage;
        // -1 means that the form shows no choice, so the index already in the effect stays.
        if (v.MaskEffectIndex >= 0) x->InsideMaskEffectIndex = v.MaskEffectIndex;
        x->FillImage = v.MaskFill;
        x->FitImageTypeH = RadioToAlignment(v.MaskAlignH);
        x->FitImageTypeV = RadioToAlignment(v.MaskAlignV);
      }
      break;
    case eftBlurEffect:
      if (auto* x = As<TBlurEffect>(e)) {
        x->SetAmount(v.BlurAmount);
        x->SetBlurAlpha(v.BlurAlpha);
      }
      break;
    case eftNoiseEffect:
      if (auto* x = As<TNoiseEffect>(e)) {
        x->SetNoiseAmount(v.NoiseAmount);
        x->SetNoiseColor(v.NoiseColor >= 0 ? v.NoiseColor : 0);
      }
      break;
    case eftDLLCorrectionR_Effect:
      if (auto* x = As<TDLLCorrectionR_Effect>(e)) {
        // Converts percent back to the stored units: a hue position of 50 becomes 90, a saturation
        // position of 20 becomes 51.
        for (size_t i = 0; i < 8; ++i) {
          x->hue[i] = CcHueFromSlider(v.CcHue[i]);
          x->saturation[i] = CcValueFromSlider(v.CcSaturation[i]);
          x->lightness[i] = CcValueFromSlider(v.CcLightness[i]);
          x->bwColors[i] = CcValueFromSlider(v.CcBW[i]);
        }
        x->BW = v.CcBWChecked;
      }
      break;
    case eftPhotoNoise_Effect:
      if (auto* x = As<TPhotoNoise_Effect>(e)) {
        x->PHNType = v.GrainType >= 0 ? v.GrainType : 0;
        x->NoiseVal = v.GrainValue;
        x->MaskImage = v.GrainImage;
      }
      break;
    case eftSharpen_Effect:
      if (auto* x = As<TSharpen_Effect>(e)) x->Param = v.SharpenValue;
      break;
    case eftNewCoolLight_Effect:
      if (auto* x = As<TNewCoolLight_Effect>(e)) {
        x->EffImage = v.LightImage;
        x->FillImage = v.LightFill;
        x->FitImageTypeH = RadioToAlignment(v.LightAlignH);
        x->FitImageTypeV = RadioToAlignment(v.LightAlignV);
        x->UseSecure = v.UseSecure;
        x->SecureX = v.SecureX;
        x->SecureY = v.SecureY;
        x->SecureSize = v.SecureSize;
        x->MaskZoom = v.LightZoom;
        x->MaskSaturation = v.LightSaturation;
        x->FlipV = v.FlipV;
        x->FlipH = v.FlipH;
      }
      break;
    case eftColorize_Effect:
      if (auto* x = As<TColorize_Effect>(e)) {
        // An index outside the table leaves the preset colour untouched.
        if (v.ColorizeIndex >= 0 && v.ColorizeIndex < kColorPresetCount)
          x->Colorize = kColorPresets[size_t(v.ColorizeIndex)].Color;
        if (ValidBlendEntry(v.ColorizeBlendIndex)) x->RenderOperaton = v.ColorizeBlendIndex;
        // Stored even when a preset is in use, so the custom colour is still there when the user
        // goes back to it.
        x->Color = v.CustomColor;
        x->UseCustomColor = v.CustomColorShown;
      }
      break;
    case eftHighPass_Effect:
      if (auto* x = As<THighPass_Effect>(e)) x->Param = v.HighPassValue;
      break;
    case eftToning_Effect:
      if (auto* x = As<TToning_Effect>(e)) {
        // Anything but 0 and 1 is stored as 2.
        x->EffType = v.ToningType == 0 ? 0 : (v.ToningType == 1 ? 1 : 2);
        x->Color = v.ToningColor;
        x->ColorGR1 = v.ToningGrad1;
        x->ColorGR2 = v.ToningGrad2;
        if (v.ToningStyleIndex >= 0 && v.ToningStyleIndex < kGradientStyleCount)
          x->GradientType = v.ToningStyleIndex + 1;
        x->EffImage = v.ToningImage;
        if (ValidBlendEntry(v.ToningBlendIndex)) x->RenderOperaton = v.ToningBlendIndex;
      }
      break;
    case eftCurvesEffect:
      if (auto* x = As<TCurvesEffect>(e)) {
        x->SetPreload(true);
        // Takes the curves from the shared object, not from `v`, so it has to hold this effect's
        // curves at the time of the call.
        x->CopyCurvesFrom(SharedCurves());
      }
      break;
    case eftLevelsEffect:
      // As with the curves, the shared levels are the source and `v` plays no part.
      if (auto* x = As<TLevelsEffect>(e)) x->ActiveLevels().Assign(SharedLevels());
      break;
    case eftTexturize_Effect:
      if (auto* x = As<TTexturize_Effect>(e)) {
        x->EffImage = v.TextureImage;
        // The divisor is a floating-point number on purpose of the tenths: 15 gives 1.5, where a
        // whole-number division would give 1.
        x->Size = v.TextureSize / 10.0;
        if (ValidBlendEntry(v.TextureBlendIndex)) x->RenderOperaton = v.TextureBlendIndex;
        x->MaskSaturation = v.TextureSaturation;
      }
      break;
    default:
      break;
  }
  // Without `alphaFromForm` the effect keeps the alpha it was created with or copied from
  // `edited`.
  if (alphaFromForm) out->MasterAlpha = v.CurrentAlpha;
  if (out->ShowBlendMode && ValidBlendEntry(v.BlendIndex)) out->BlendingMode = v.BlendIndex;
  return out;
}

// Sets the pixel size to a 64th of the longer preview side in whole numbers: 1280 x 720 gives the
// larger of 20 and 11, so 20. A preview under 64 pixels gives 0, which Clamp limits to the
// slider's range. A result at or above the slider's maximum leaves the present size unchanged.
void ApplyAutoPixelSize(TEffectFormValues& v, int previewWidth, int previewHeight) {
  if (!v.PixelAuto) return;
  const int s = std::max(previewWidth / 64, previewHeight / 64);
  if (s < sliders::kPixelSize.Max) v.PixelSize = sliders::kPixelSize.Clamp(s);
}

std::unique_ptr<TImageEffect> CreateDefEffByType(int kind) {
  // The range is tested before the number is cast to the enum, so callers may pass an unchecked
  // kind if they handle null.
  if (kind < 0 || kind >= kEffTypeCount) return nullptr;
  std::unique_ptr<TImageEffect> e = CreateEffect(TEffTypes(kind));
  // Set here because the conversions in both directions choose their fields by EFType. The factory
  // has to return an object for every kind in range, as the result is used without a test.
  e->EFType = TEffTypes(kind);
  e->Enabled = true;
  return e;
}

}  // namespace vx
