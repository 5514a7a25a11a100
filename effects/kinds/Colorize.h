// Kinds 27 (colorize), 29 (toning) and 30 (texturize): a second layer of the
// photo's size (one colour, a two-colour gradient, or a texture picture,
// tiled or placed once) laid over the photo with one of the 43 blend
// operations (RenderOperaton, its low byte) and the effect's MasterAlpha as
// the layer's opacity.  The effect stack draws the result with MasterAlpha
// once more, so the strength acts twice on these kinds; presets are tuned
// to that.
//
// A layer that stays unfilled (no picture named, a picture that loads empty,
// a tiled texture that scales to nothing, an unknown EffType) leaves the
// photo unchanged.  Colours are Windows colour values ($00BBGGRR).
#pragma once

#include <string>

#include "effects/ImageEffect.h"

namespace vx {

class TColorize_Effect : public TImageEffect {
 public:
  TColorize_Effect();

  int32_t Colorize{};  // preset colour (a Windows colour value)
  bool UseCustomColor{};
  int32_t Color{};  // custom colour
  int32_t RenderOperaton{};  // blend operation (low byte)

  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  // Pixel by pixel, but for the two operations that go by the parity of
  // the row within the bitmap.
  int StripReach(const TPoint&, const TRenderContext&) const override;

  void MakeToning(TBitmap32& Bitmap, const TRenderContext& Context);
  // Fills `layer` (w x h); false when the layer stays unfilled.
  bool MakeAddToningLayer(int w, int h, TBitmap32& layer, const TRenderContext& Context);
  int MakeRenderLayer() const { return RenderOperaton & 0xFF; }
};

class TToning_Effect : public TImageEffect {
 public:
  TToning_Effect();
  ~TToning_Effect() override = default;

  int32_t EffType{};  // 0 colour, 1 gradient, 2 texture picture
  int32_t Color{};  // one colour
  int32_t ColorGR1{};  // gradient start
  int32_t ColorGR2{};  // gradient end
  int32_t GradientType{};  // TGradientStyle ordinal; outside 0..23 the checker of gsCustom
  std::string EffImage;         // under Data/Textures/Toning
  int32_t RenderOperaton{};  // blend operation (low byte)

  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;
  // The colour toning as the colorize kind's; the gradient and the picture
  // are laid over the whole image.
  int StripReach(const TPoint&, const TRenderContext&) const override;

  void MakeToning(TBitmap32& Bitmap, const TRenderContext& Context);
  bool MakeAddToningLayer(int w, int h, TBitmap32& layer, const TRenderContext& Context);
  int MakeRenderLayer() const { return RenderOperaton & 0xFF; }
  // The generator's pattern at its own size, alpha 255.
  void DrawGradient(TBitmap32& Img) const;

 private:
  std::string rejected_;
};

class TTexturize_Effect : public TImageEffect {
 public:
  TTexturize_Effect();
  ~TTexturize_Effect() override = default;

  int32_t EffType{};  // 0 tiled texture, 1 single picture
  std::string EffImage;         // under Data/Textures
  double Size{};  // tile scale, for the preview
  int32_t FillMode{};  // single picture: 0 stretched, other fitted and centred
  int32_t RenderOperaton{};  // blend operation (low byte)
  int32_t MaskSaturation{};  // saturation added to the tiled texture

  // Longest side of a scaled tile; a preset Size beyond it is held to it.
  // Only the part of a scaled tile that the photo shows is made, so a tile
  // larger than the photo costs no more than the photo.
  static constexpr int kMaxTileSide = 32768;

  static const TEffectDescriptor& Describe();
  const TEffectDescriptor& Descriptor() const override { return Describe(); }
  void Init(const TPoint& ImageSize) override;
  void OnPaint32(TBitmap32& Bitmap, const TRenderContext& Context) override;

  void MakeTexturize(TBitmap32& Bitmap, const TRenderContext& Context);
  bool MakeAddToningLayer(int w, int h, TBitmap32& layer, const TRenderContext& Context);
  int MakeRenderLayer() const { return RenderOperaton & 0xFF; }

 private:
  std::string rejected_;
};

// The tiled layer: `layer` (its own size, opaque white) receives `tile`
// repeated from the top left corner, blended by the tile's alpha: the fast,
// row-split form of drawing the tile at every (tile width * i, tile height
// * j).  Nothing happens for an empty tile.
void TileOverWhite(TBitmap32& layer, const TBitmap32& tile);

}  // namespace vx
