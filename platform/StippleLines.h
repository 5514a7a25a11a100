// Stippled lines: a repeating list of colours walked one entry per pixel
// along horizontal, vertical and free lines, each pixel blended over the
// target (BlendReg).  The walk carries on across calls, so a frame drawn as
// four lines keeps its rhythm.  Pixels outside the target's ClipRect are
// skipped but still advance the walk.
#pragma once

#include <vector>

#include "platform/Bitmap32.h"

namespace vx {

class TStipple {
 public:
  TStipple() = default;
  explicit TStipple(std::vector<TColor32> Colors) : mColors(std::move(Colors)) {}

  const std::vector<TColor32>& Colors() const { return mColors; }
  void SetColors(std::vector<TColor32> Colors) {
    mColors = std::move(Colors);
    mCounter = 0;
  }
  size_t Counter() const { return mCounter; }
  void SetCounter(size_t v) { mCounter = v; }
  // The next colour of the walk (transparent without colours).
  TColor32 Next() {
    if (mColors.empty()) return 0;
    TColor32 c = mColors[mCounter % mColors.size()];
    mCounter = (mCounter + 1) % mColors.size();
    return c;
  }
  // Skips Count entries of the walk.
  void Skip(long long Count) {
    if (mColors.empty() || Count <= 0) return;
    mCounter = size_t((mCounter + size_t(Count % (long long)mColors.size())) % mColors.size());
  }

 private:
  std::vector<TColor32> mColors;
  size_t mCounter = 0;
};

// Row Y from X1 to X2 (both included, either order).
void HorzLineS(TBitmap32& Bitmap, int X1, int Y, int X2, TStipple& Stipple);
// Column X from Y1 to Y2 (both included, either order).
void VertLineS(TBitmap32& Bitmap, int X, int Y1, int Y2, TStipple& Stipple);
// The outline of R (right and bottom exclusive): top, right, bottom, left.
void FrameRectS(TBitmap32& Bitmap, const TRect& R, TStipple& Stipple);
// A line from (X1, Y1) to (X2, Y2), one pixel per step of the longer axis,
// the end point included.  Lines longer than the target's diagonal are
// clipped to the target first, so the walk stays bounded.
void LineS(TBitmap32& Bitmap, double X1, double Y1, double X2, double Y2, TStipple& Stipple);

}  // namespace vx
