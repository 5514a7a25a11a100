#include "platform/Bitmap32.h"

#include <algorithm>

namespace vx {

void TBitmap32::SetSize(int w, int h) {
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  width_ = w;
  height_ = h;
  pixels_.assign(size_t(w) * size_t(h), 0u);
  clip_ = BoundsRect();
}

void TBitmap32::Clear(TColor32 c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void TBitmap32::FillRect(const TRect& r, TColor32 c) {
  TRect q = IntersectRect(r, clip_);
  for (int y = q.Top; y < q.Bottom; ++y) std::fill(ScanLine(y) + q.Left, ScanLine(y) + q.Right, c);
}

void TBitmap32::ResetAlpha(uint8_t a) {
  for (int y = clip_.Top; y < clip_.Bottom; ++y) {
    TColor32* p = ScanLine(y);
    for (int x = clip_.Left; x < clip_.Right; ++x) p[x] = SetAlpha(p[x], a);
  }
}

}  // namespace vx
