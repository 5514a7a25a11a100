// Kind 23, the colour-correction effect: hue, saturation and lightness
// shifts in eight colour ranges and an optional black-and-white conversion
// with eight range weights, done by the outside library Saturation.
//
// At every render the library is loaded from the program folder by its
// absolute path (ProgramDir() + kSaturationLibraryName), its export
// "colorCorrection" is called once on the whole image and the library is
// released again.  When the library or the export is missing the image is
// left unchanged and the failure goes to the render's status, never shown
// from here (renders run on worker threads too): the shell shows it on the
// GUI thread in the message box (information icon, OK button, default
// caption).  The reason is the message box text: the error's message,
// CR LF, its class name, CR LF, the error code, CR LF.
#pragma once

#include <array>
#include <string>

#include "effects/ImageEffect.h"

namespace vx {

inline constexpr const char* kSaturationLibraryName = "libSaturation.so";
inline constexpr const char* kColorCorrectionExport = "colorCorrection";

class TDLLCorrectionR_Effect : public TImageEffect {
 public:
  TDLLCorrectionR_Effect();
  ~TDLLCorrectionR_Effect() override = default;

  // Entries 0..7: red, orange, yellow, green, aqua, blue, purple, magenta.
  std::array<int32_t, 8> hue{};
  std::array<int32_t, 8> saturation{};
  std::array<int32_t, 8> lightness{};
  std::array<int32_t, 8> bwColors{};
  bool BW{};

  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
};

}  // namespace vx
