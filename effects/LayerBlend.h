// Layer blending: the 43 blend operations and the merge of two layers.
//
// The operation ordinals are stored in preset files (the effect key
// "BlendingMode" and the layer key "RenderOperaton"), so their numbering and
// their arithmetic are part of the file format and must never change.
//
// Two levels of interface:
//  - MergeLayerInto: the engine's common case, two TBitmap32 of the same size
//    at the same position, the upper one drawn with an opacity and an
//    operation.  The lower bitmap receives the result (colour and alpha).
//  - TIELayerView: a small off-screen layer view over TIEBitmap pictures
//    (24-bit with an optional alpha plane) with positions, displayed sizes,
//    transparency, operation and mask layers; LayersMerge / LayersMergeTo.
//
// Merge rule per result pixel, a layer's alpha being 255 where it has none:
//   a0 = min(lower alpha, lower Transparency) / 255
//   a1 = min(upper alpha, upper Transparency, mask value) / 255
//   x  = (1 - a1) * a0,  a = a1 + x
//   C  = operation(lower, upper)
//   channel = a != 0 ? round((C * a1 + lower * x) / a) : C   (clamped)
//   alpha   = round(a * 255)
// with rounding to nearest, ties to even.  A pixel covered by one layer only
// keeps its colour with alpha min(alpha, Transparency) (the upper one further
// limited by its mask); one covered by neither gets the view's background
// colour with alpha 0.  When every result alpha is 255 the alpha plane is
// dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/IEBitmap.h"

namespace vx {

enum TIERenderOperation : int {
  ielNormal = 0,
  ielAdd = 1,
  ielSub = 2,
  ielDiv = 3,
  ielMul = 4,
  ielOR = 5,
  ielAND = 6,
  ielXOR = 7,
  ielMAX = 8,
  ielMIN = 9,
  ielAverage = 10,
  ielScreen = 11,
  ielNegation = 12,
  ielExclusion = 13,
  ielOverlay = 14,
  ielHardLight = 15,
  ielSoftLight = 16,
  ielXFader = 17,
  ielColorEdge = 18,
  ielColorBurn = 19,
  ielInverseColorDodge = 20,
  ielInverseColorBurn = 21,
  ielSoftDodge = 22,
  ielSoftBurn = 23,
  ielReflect = 24,
  ielGlow = 25,
  ielFreeze = 26,
  ielEat = 27,
  ielSubtractive = 28,
  ielInterpolation = 29,
  ielStamp = 30,
  ielRed = 31,
  ielGreen = 32,
  ielBlue = 33,
  ielHue = 34,
  ielSaturation = 35,
  ielColor = 36,
  ielLuminosity = 37,
  ielStereoBW = 38,
  ielStereoColor = 39,
  ielStereoColorDubois = 40,
  ielStereoEven = 41,
  ielStereoOdd = 42,
};

constexpr int kRenderOperationCount = 43;

// A stored ordinal as an operation; anything outside 0..42 is ielNormal.
constexpr TIERenderOperation RenderOperationFromInt(int v) {
  return (v >= 0 && v < kRenderOperationCount) ? static_cast<TIERenderOperation>(v) : ielNormal;
}

// Operations 0..30 work on each colour channel alone with one formula.
constexpr bool IsPerChannelOperation(TIERenderOperation op) { return op >= ielNormal && op <= ielStamp; }

// The operation's result for one channel (operations 0..30; others give u).
uint8_t BlendChannel(TIERenderOperation op, uint8_t l, uint8_t u);

// The operation's colour C for one pixel.  lower/upper/out are B, G, R bytes
// (out may alias lower); `row` is the result row (operations 41 and 42).
void BlendPixelBGR(TIERenderOperation op, const uint8_t* lower, const uint8_t* upper, int row, uint8_t* out);

// The engine's common case: `upper` laid over `lower` (both at 0,0) with the
// given opacity and operation; lower's colour and alpha become the merged
// result.  `operation` outside 0..42 counts as ielNormal.  When the sizes
// differ the result covers both rectangles from (0, 0) (lower is resized;
// pixels covered by neither are transparent black).
void MergeLayerInto(TBitmap32& lower, const TBitmap32& upper, int operation, uint8_t upperTransparency = 255);

// The same merge at full opacity for two bitmaps of the same size, the
// result written into `upper` instead (lower unchanged): what MergeLayerInto
// would leave in a copy of lower.  The size of upper is not checked against
// lower's; callers give two of the same size.
void MergeLayerOnto(const TBitmap32& lower, TBitmap32& upper, int operation);

// One row of MergeLayerOnto, for callers that walk the rows themselves:
// `up` (w pixels) becomes the merge of itself over `low`, the row counted as
// image row `row` (for the operations that depend on it), merged in place.
// `scratch` holds w pixels.
void MergeLayerRowOnto(int operation, const TColor32* low, TColor32* up, int w, int row, TColor32* scratch);

// The same with an upper layer of one colour (its alpha included) covering
// the whole lower bitmap: no layer image is made.
void MergeSolidInto(TBitmap32& lower, TColor32 color, int operation, uint8_t upperTransparency = 255);

// The same merge written pixel by pixel with no tables or fast paths; the
// reference the fast merge is tested against.
void MergeLayerIntoReference(TBitmap32& lower, const TBitmap32& upper, int operation,
                             uint8_t upperTransparency = 255);

// ---------------------------------------------------------------------------
// Layer view

struct TIELayer {
  TIEBitmap Bitmap;
  int PosX = 0, PosY = 0;
  int ResizedWidth = 0, ResizedHeight = 0;  // 0: the image's own size
  uint8_t Transparency = 255;
  TIERenderOperation Operation = ielNormal;
  bool Visible = true, VisibleBox = true, Selectable = true, Locked = false;
  bool IsMask = false;  // this layer is the mask of the layer below it
  TResamplerKind ResampleFilter = TResamplerKind::rkNearest;
  bool UseResampleFilter = false;

  int DisplayedWidth() const { return ResizedWidth > 0 ? ResizedWidth : Bitmap.Width(); }
  int DisplayedHeight() const { return ResizedHeight > 0 ? ResizedHeight : Bitmap.Height(); }
};

class TIELayerView {
 public:
  TIELayerView();  // one layer: the background, layer 0

  int LayersCount() const { return int(layers_.size()); }
  TIELayer& Layer(int i) { return layers_.at(size_t(i)); }
  const TIELayer& Layer(int i) const { return layers_.at(size_t(i)); }

  // Appends a layer with the defaults and returns its index (it becomes current).
  int LayersAdd();
  // Appends a layer with the given image.
  int LayersAdd(const TIEBitmap& bitmap);
  void LayersRemove(int i);

  int LayersCurrent() const { return current_; }
  void SetLayersCurrent(int i);
  TIEBitmap& IEBitmap() { return layers_[size_t(current_)].Bitmap; }

  // The pipeline's blend layer: appended with layer 0's displayed size and
  // position, bilinear resampling, opaque and visible; layer 0 becomes
  // current again.  Returns the new layer's index.
  int AddBlendLayer();

  // Merges layers layer0 and layer1 (either order) into one that takes the
  // place of the lower one.  Returns false for invalid indexes and for
  // layers placed or sized absurdly (beyond 2^20 pixels a side, 2^28 in all).
  bool LayersMerge(int layer0, int layer1, bool removeUpperLayer = true);
  // The same composition written into `destination`; the layers stay.
  bool LayersMergeTo(int layer0, int layer1, TIEBitmap& destination) const;

  // Colour of result pixels covered by neither layer (alpha 0 there).
  TColor32 Background = clBlack32;
  // Filter used to show layers at another size than their image's.
  TResamplerKind ZoomFilter = TResamplerKind::rkLinear;

 private:
  std::vector<TIELayer> layers_;
  int current_ = 0;
};

}  // namespace vx
