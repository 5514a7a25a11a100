// Renders compared in tests: whether two are the same to the byte, where the
// ink is, and how far two renders' alpha planes lie apart.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/Bitmap32.h"

namespace vx::test {

// Whether two bitmaps have one size and the same pixels, byte for byte.
inline bool SamePixels(const TBitmap32& a, const TBitmap32& b) {
  return a.SameSize(b) && std::equal(a.Bits(), a.Bits() + a.PixelCount(), b.Bits());
}

// Bounding box of the pixels whose alpha is at least minAlpha (empty when
// there are none).
inline TRect Ink(const TBitmap32& b, uint8_t minAlpha = 1) {
  TRect r{b.Width(), b.Height(), 0, 0};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (AlphaComponent(b.Pixel(x, y)) >= minAlpha) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

// Largest and mean difference of the alpha bytes of two bitmaps of one size.
inline std::pair<int, double> AlphaDiff(const TBitmap32& a, const TBitmap32& b) {
  int worst = 0;
  double sum = 0;
  for (size_t i = 0; i < a.PixelCount(); ++i) {
    const int d = std::abs(int(AlphaComponent(a.Bits()[i])) - int(AlphaComponent(b.Bits()[i])));
    worst = std::max(worst, d);
    sum += d;
  }
  return {worst, a.PixelCount() ? sum / double(a.PixelCount()) : 0.0};
}

}  // namespace vx::test
