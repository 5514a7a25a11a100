/*
 * Builds byte tables and runs the colours of an image through them. Setup leaves identity tables,
 * which a caller overwrites before applying them; the apply step reads the first three and passes
 * the image through unchanged when there are fewer.
 */
#include "effects/GimpLut.h"

#include <algorithm>
#include <cmath>

#include "platform/ThreadPool.h"

namespace vx {

void GimpLutClear(TGimpLut& lut) {
  lut.luts.clear();
  lut.nchannels = 0;
}

void GimpLutSetup(TGimpLut& lut, int n) {
  n = std::clamp(n, 0, 5);
  lut.luts.assign(size_t(n), {});
  for (auto& t : lut.luts)
    for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i);
  lut.nchannels = n;
}

uint8_t GimpLutEntry(double v) {
  // Level 100 comes in as 100 / 255, becomes 100.5 and is cut to 100. The range tests precede the
  // cast because converting a double outside the byte's range is undefined.
  const double x = v * 255.0 + 0.5;
  if (!(x > 0.0)) return 0;  // also not a number
  if (x >= 255.0) return 255;
  return uint8_t(x);  // truncation toward zero
}

namespace {

// Both members are public and can be changed separately, so the count alone does not prove that
// the tables exist.
bool HasRgbTables(const TGimpLut& lut) { return lut.nchannels >= 3 && lut.luts.size() >= 3; }

inline void MapRow(const TColor32* src, TColor32* dst, int n, const uint8_t* r, const uint8_t* g, const uint8_t* b) {
  for (int x = 0; x < n; ++x) {
    const TColor32 c = src[x];
    dst[x] = (c & 0xFF000000u) | (TColor32(r[(c >> 16) & 0xFF]) << 16) | (TColor32(g[(c >> 8) & 0xFF]) << 8) |
             TColor32(b[c & 0xFF]);
  }
}

void PrepareDest(const TBitmap32& source, TBitmap32& dest) {
  // Resizing must not touch the source when both are the same bitmap.
  if (&dest != &source && !dest.SameSize(source)) dest.SetSize(source.Width(), source.Height());
}

}  // namespace

void GimpLutApply32(const TGimpLut& lut, const TBitmap32& source, TBitmap32& dest) {
  PrepareDest(source, dest);
  if (source.Empty()) return;
  const int w = source.Width();
  if (!HasRgbTables(lut)) {
    if (&dest != &source) std::copy(source.Bits(), source.Bits() + source.PixelCount(), dest.Bits());
    return;
  }
  const uint8_t* r = lut.luts[0].data();
  const uint8_t* g = lut.luts[1].data();
  const uint8_t* b = lut.luts[2].data();
  ForEachRowBand(0, source.Height(), w, [&](int lo, int hi) {
    // Each pixel is read before the same position is written, and rows do not depend on each
    // other, so mapping in place works in parallel.
    for (int y = lo; y < hi; ++y) MapRow(source.ScanLine(y), dest.ScanLine(y), w, r, g, b);
  });
}

void GimpLutApply32Reference(const TGimpLut& lut, const TBitmap32& source, TBitmap32& dest) {
  PrepareDest(source, dest);
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) {
      const TColor32 c = source.Pixel(x, y);
      if (!HasRgbTables(lut)) {
        dest.Pixel(x, y) = c;
        continue;
      }
      dest.Pixel(x, y) = Color32(lut.luts[0][RedComponent(c)], lut.luts[1][GreenComponent(c)],
                                 lut.luts[2][BlueComponent(c)], AlphaComponent(c));
    }
}

}  // namespace vx
