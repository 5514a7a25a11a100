// TImageEnProc: the processing operations of the picture layer on a
// TIEBitmap (24-bit B, G, R with an optional 8-bit alpha plane, or 8-bit
// grey): the Gaussian blur in 16.16 fixed point, the soft and inner shadows
// built from the blurred alpha plane, and the brightness, contrast and
// saturation pass.  Every operation works on the attached picture and does
// nothing without one (or when it has a pixel format the operation does not
// take).
//
// Gaussian kernel for sigma: w[i] = exp(-(i / sigma)^2 / 2) for
// i = -100 .. 100, k[i] = round(w[i] * 65536 / sum w) (halves to even), then
// trimmed from the ends while both k[r] and k[-r] are 0 (r >= 1).  One line
// of n values: out[x] = (L * first + sum k[i] * p[x + i] + R * last + 32768)
// >> 16 where L and R collect the taps beyond the line's ends.  Blur runs
// every row, then every column.
//
// Shadows: where the image grows (AdaptSize) or a plane is moved, the new
// pixels are alpha 0 with colour 0; an odd growth puts its extra pixel at
// the right and at the bottom.  The real-valued shadow formulas are
// evaluated exactly in integers (their Trunc of an exact quotient).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/IEBitmap.h"

namespace vx {

// Kernel taps k[-r .. r] stored as Taps[i + R].  A sigma that is not above
// 0 (or NaN) gives the identity r = 1, k = 0, 65536, 0.
struct TGaussKernel {
  int R = 0;
  std::vector<int32_t> Taps;
  int32_t At(int i) const { return Taps[size_t(i + R)]; }
};
TGaussKernel MakeGaussKernel(double sigma);

// Blurs an 8-bit plane (rows `stride` bytes apart) in place: every row, then
// every column, over the whole plane.
void BlurPlane8(uint8_t* plane, int w, int h, size_t stride, double radius);
// The region form: the rectangle (x1, y1, x2, y2), corners included, is
// clamped into the plane; its rows are blurred over x1 .. x2, then its
// columns over y1 .. y2, the rectangle's edges being the line ends.
void BlurPlane8Rect(uint8_t* plane, int w, int h, size_t stride, int x1, int y1, int x2, int y2, double radius);

// The blur of TImageEnProc::Blur on the colour bytes of a 32-bit bitmap
// in place, its alpha bytes untouched: the same colours as blurring the
// bitmap's 24-bit picture, without making one.  The whole bitmap; nothing
// for radius <= 0.
void BlurColours32(TBitmap32& bmp, double radius);

// TImageEnProc::AdjustBrightnessContrastSaturation on the colour bytes of a
// 32-bit bitmap in place (the whole bitmap), its alpha bytes untouched: the
// same colours as adjusting its 24-bit picture.
void AdjustBrightnessContrastSaturation32(TBitmap32& bmp, int Brightness, int Contrast, int Saturation);

class TImageEnProc {
 public:
  TImageEnProc() = default;
  explicit TImageEnProc(TIEBitmap* bmp) : bmp_(bmp) {}
  void AttachedIEBitmap(TIEBitmap* bmp) { bmp_ = bmp; }
  TIEBitmap* AttachedIEBitmap() const { return bmp_; }

  // Gaussian blur of the pixels (24-bit or 8-bit; the alpha plane is not
  // touched).  Nothing for radius <= 0.
  void Blur(double radius);
  // Region blur of an 8-bit picture (see BlurPlane8Rect).
  void BlurRect8(int x1, int y1, int x2, int y2, double radius);

  // Soft drop shadow of a 24-bit picture's alpha shape.  ShadowColor is a
  // Windows colour $00BBGGRR.  A picture without an alpha plane gets an
  // opaque one when it grows or the shadow is made.
  void AddSoftShadow(int OffSetX, int OffSetY, int Intensity, uint32_t ShadowColor, bool AdaptSize, double radius);
  // Inner shadow: colours move toward ShadowColor where the blurred, moved
  // alpha is low; the picture's alpha is kept.
  void AddInnerShadow(int OffSetX, int OffSetY, uint32_t ShadowColor, double radius);
  // Brightness, contrast and saturation in percent, each clamped to
  // -100 .. 100; 24-bit pictures only.
  void AdjustBrightnessContrastSaturation(int Brightness, int Contrast, int Saturation);

 private:
  TIEBitmap* bmp_ = nullptr;
};

// The growth of the soft shadow's AdaptSize and of the inner shadow's work
// plane: max(2 * max(|OffSetX|, |OffSetY|) + Trunc(radius * 5), 1), or -1
// when that would exceed the largest picture side the layer accepts.
int64_t ShadowGrowth(int OffSetX, int OffSetY, double radius);

// Largest side (pixels) of a picture the processing operations will create.
constexpr int kMaxProcSide = 1 << 16;

}  // namespace vx
