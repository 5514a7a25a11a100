// Kind 18, the mask effect (a picture of Data/Textures/NewMask combined
// over the photo through its own per-pixel combination, weighted by the
// picture's alpha and the effect's strength), and kind 26, the light effect
// (a light texture of Data/Textures/Sunlight, zoomed, optionally mirrored,
// saturated and with a protected spot, laid over the photo with the screen
// blend operation).
//
// Also the texture-file helpers that the texture effects share.
#pragma once

#include <string>

#include "effects/ImageEffect.h"

namespace vx {

// ---- texture files of effects ----------------------------------------------

// Reads a texture key of a preset: the stored text moved into this program's
// folder by RebuildTexturePath (effects/AppUtils.h) for `marker`.  A stored
// path that the rebuild refuses (it leaves the folder, names nothing, ...)
// is kept as stored, so it writes back unchanged, and is also returned in
// `rejected`: RequireTextureFile then reports it as a missing file.
std::string ReadTexturePath(const TProjectFile& XML, TElementDocXML* el, const std::string& key,
                            const std::string& defaultValue, const std::string& marker, std::string& rejected);

// True when `path` names an existing file and is not the refused path;
// otherwise reports "Не найден используемый файл: " + path for `effect` in
// the render's status (the effect then leaves the photo as it is).
bool RequireTextureFile(const std::string& path, const std::string& rejected, const TRenderContext& context,
                        const std::string& effect);

// The row of the texture key "EffImage" (constructed and read as "") of a
// kind whose Path member holds the texture and whose Rejected member the
// refused stored path: read through ReadTexturePath for Marker, written as
// text, copied with the refused path.
template <auto Path, auto Rejected, const char* Marker>
TEffectParam TexturePathParam() {
  using T = typename detail::TMemberOf<decltype(Path)>::Class;
  TEffectParam p = Param<Path>("EffImage", std::string(), std::string());
  p.Read = [](TImageEffect& e, TProjectFile& XML, TElementDocXML* el) {
    T& t = static_cast<T&>(e);
    t.*Path = ReadTexturePath(XML, el, "EffImage", "", Marker, t.*Rejected);
  };
  p.Copy = [](TImageEffect& target, const TImageEffect& source) {
    static_cast<T&>(target).*Path = static_cast<const T&>(source).*Path;
    static_cast<T&>(target).*Rejected = static_cast<const T&>(source).*Rejected;
  };
  return p;
}

// ---- kind 18 ------------------------------------------------------------------

class TNewCoolMaskEffect : public TImageEffect {
 public:
  TNewCoolMaskEffect();

  std::string EffImage;            // full path of the mask picture
  int32_t InsideMaskEffectIndex{};  // 0 add, 1 soft light, 2 screen, other white
  bool FillImage{};  // cover the photo (else fit inside, aligned)
  int32_t FitImageTypeH{};  // 0 left, 1 right, other centre
  int32_t FitImageTypeV{};  // 0 top, 1 bottom, other centre

  void Clear() {}
  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;

  // The combination of one mask pixel F over one photo pixel B with master
  // alpha M (B in and out): colour c by InsideMaskEffectIndex, then c with
  // F's alpha blended over B (BlendRegEx).
  void PixelCombileEx(TColor32 F, TColor32& B, uint32_t M) const;

  // The target rectangle of a picture of pw x ph over a photo of w x h.
  TRect TargetRect(int w, int h, int pw, int ph) const;

 private:
  std::string rejected_;
};

// Combines `mask` (already at the size of `target` and covering `area`)
// into `photo` with the mask combination `index` and master alpha `m`: the
// fast row-split form of drawing the mask with PixelCombileEx.
void CombineMaskPixels(TBitmap32& photo, const TBitmap32& mask, const TRect& area, int index, uint32_t m);

// ---- kind 26 ------------------------------------------------------------------

class TNewCoolLight_Effect : public TImageEffect {
 public:
  TNewCoolLight_Effect();

  std::string EffImage;
  bool FillImage{};
  int32_t FitImageTypeH{};
  int32_t FitImageTypeV{};
  int32_t MaskZoom{};  // frame size, percent of the photo
  int32_t SecureX{};  // protected spot centre, percent of the texture
  int32_t SecureY{};
  int32_t SecureSize{};  // side, percent of the texture's shorter side
  bool UseSecure{};
  int32_t MaskSaturation{};  // saturation added to the texture
  bool FlipH = false;           // not stored in presets
  bool FlipV = false;

  // The zoom used for rendering is at least 1 percent and at most the
  // largest zoom whose frame holds kMaxFramePixels, so a preset value cannot
  // make the texture absurdly large; below that bound any zoom is rendered
  // as given, also one that takes a small photo's frame to the texture's own
  // size.
  static constexpr int64_t kMaxFramePixels = int64_t(1) << 27;
  // The zoom OnPaint32 renders a W x H photo with (W, H above 0).
  int FrameZoom(int W, int H) const;

  // Every row at its constructor value, no picture, not mirrored.
  void Clear();
  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  // The rows, and the two mirror switches that presets do not store.
  void CopyFrom(const TImageEffect* Effect) override;
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;

 private:
  std::string rejected_;
};

}  // namespace vx
