// Lookup tables of the tone tools: one 256-entry byte table per channel,
// built by the curves and levels tools and applied to red, green and blue of
// a 32-bit image with alpha kept.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Bitmap32.h"

namespace vx {

struct TGimpLut {
  std::vector<std::array<uint8_t, 256>> luts;
  int nchannels = 0;
};

// Empties the tables.
void GimpLutClear(TGimpLut& lut);
// Gives the record n identity tables (n clamped to 0..5).
void GimpLutSetup(TGimpLut& lut, int n);

// The table entry of a mapped value v in 0..1: v * 255 + 0.5 truncated
// toward zero and clamped to 0..255 (not a number gives 0), so that the
// identity mapping j / 255 gives back j for every level.
uint8_t GimpLutEntry(double v);

// dest takes the source's size; every pixel keeps its alpha, red, green and
// blue become luts[0][R], luts[1][G], luts[2][B].  Fewer than three tables
// copy the source unchanged.  dest may be the source.  Rows run over the
// thread pool.
void GimpLutApply32(const TGimpLut& lut, const TBitmap32& source, TBitmap32& dest);
// The plain loop the fast one is checked against.
void GimpLutApply32Reference(const TGimpLut& lut, const TBitmap32& source, TBitmap32& dest);

}  // namespace vx
