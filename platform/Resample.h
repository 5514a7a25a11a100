// Stretching a rectangle of a TBitmap32 to another size.
//
// Coordinates: source pixel j covers [j, j + 1); target pixel i of a target
// of n pixels over a source span of m pixels starting at s0 is centred on
// the source position x = s0 + (i + 0.5) * m / n.  Each axis is resampled
// separately (first along rows, then along columns) and every channel,
// alpha included, is filtered on its own (no premultiplication).  Each axis
// chooses its own case below: a stretch that enlarges across and reduces
// down filters the rows as enlarging and the columns as reducing.  Taps that
// would fall outside the source rectangle repeat its edge pixels, so a
// constant image stays constant under every kind at any size.
//
// The kinds:
//   rkNearest  the source pixel under the centre: s0 + floor((2i + 1) * m / (2n)).
//   rkDraft    enlarging (or equal): as nearest.  Reducing: the plain mean of
//              the whole source pixels s0 + floor(i * m / n) ..
//              s0 + floor((i + 1) * m / n) - 1.
//   rkLinear   enlarging: bilinear between the two source pixels around the
//              centre (weights 1 - f and f for the centre's fraction f after
//              the half-pixel shift).  Reducing: area weighting, each source
//              pixel weighted by the length of its overlap with the target
//              pixel's footprint [s0 + i * m / n, s0 + (i + 1) * m / n).
//   rkKernel   the cubic convolution kernel with a = -0.5 (Keys); enlarging
//              it spans the 4 nearest pixels, reducing it is widened by m / n.
//
// Fixed point: each target pixel's weights are normalised to sum 1 and
// turned into integers of sum exactly 16384 (each rounded half to even, the
// remainder added to the largest weight).  The row pass keeps 6 fraction
// bits, rounding with (sum + 128) >> 8; the column pass gives
// (sum + 2^19) >> 20, clamped to 0..255 (arithmetic shifts).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Bitmap32.h"

namespace vx {

// One axis of a resampling: for target index i, taps Index[Start[i] ..
// Start[i + 1]) with weights Weight[...] (sum 16384).
struct TResampleAxis {
  std::vector<int> Start;
  std::vector<int> Index;
  std::vector<int32_t> Weight;
  int MaxTaps = 0;
};

// Weights for the target pixels first .. first + count - 1 of a target of n
// pixels that covers the source span [s0, s0 + m).  n, m >= 1.
TResampleAxis BuildResampleAxis(TResamplerKind kind, int s0, int m, int n, int first, int count);

// Stretches srcRect of src (already inside src's bounds, not empty) to a
// dstW x dstH image and delivers the part `visible` (in the coordinates of
// that image, inside 0..dstW x 0..dstH) row by row: sink(y, row) with y the
// row of the stretched image and row[0 .. visible.Width()) its pixels from
// column visible.Left.  With `parallel` the rows are produced on the
// thread pool and sink must be safe to call for different rows at the same
// time; without it sink is called on the calling thread, top to bottom.
using TResampleSink = std::function<void(int y, const TColor32* row)>;
void ResampleRows(const TBitmap32& src, const TRect& srcRect, int dstW, int dstH, const TRect& visible,
                  TResamplerKind kind, const TResampleSink& sink, bool parallel = true);

// Whole src stretched over whole dst (dst keeps its size), pixels replaced.
void ResampleBitmap(const TBitmap32& src, TBitmap32& dst, TResamplerKind kind);

}  // namespace vx
