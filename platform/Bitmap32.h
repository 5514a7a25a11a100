// TBitmap32: the system's working image.
//
// Pixels are 32-bit words $AARRGGBB (TColor32); in memory each pixel is the
// bytes B, G, R, A, rows follow each other without gaps, so Bits() can be
// handed to the native library or wrapped by other libraries without a copy.
//
// Draw properties (DrawMode, MasterAlpha, CombineMode, OuterColor, resampler)
// travel with the bitmap and are copied by Assign; they say how this bitmap
// is drawn onto another one.  Every pixel routine of the system honours
// ClipRect, which SetSize resets to the whole image.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/Geometry.h"

namespace vx {

using TColor32 = uint32_t;

constexpr TColor32 Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}
constexpr uint8_t AlphaComponent(TColor32 c) { return uint8_t(c >> 24); }
constexpr uint8_t RedComponent(TColor32 c) { return uint8_t(c >> 16); }
constexpr uint8_t GreenComponent(TColor32 c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueComponent(TColor32 c) { return uint8_t(c); }
constexpr TColor32 SetAlpha(TColor32 c, uint8_t a) { return (c & 0x00FFFFFFu) | (TColor32(a) << 24); }

// A Windows colour value $00BBGGRR turned into TColor32 gets alpha 255.
constexpr TColor32 WinColorToColor32(uint32_t win) {
  return Color32(uint8_t(win), uint8_t(win >> 8), uint8_t(win >> 16), 255);
}
constexpr uint32_t Color32ToWinColor(TColor32 c) {
  return uint32_t(RedComponent(c)) | (uint32_t(GreenComponent(c)) << 8) | (uint32_t(BlueComponent(c)) << 16);
}

constexpr TColor32 clBlack32 = 0xFF000000u;
constexpr TColor32 clWhite32 = 0xFFFFFFFFu;

enum class TDrawMode { dmOpaque, dmBlend, dmCustom, dmTransparent };
enum class TCombineMode { cmBlend, cmMerge };
enum class TResamplerKind { rkNearest, rkDraft, rkLinear, rkKernel };

class TBitmap32;
// Custom draw mode: combines one source pixel into one target pixel.
using TPixelCombine = std::function<void(TColor32 src, TColor32& dst, uint32_t masterAlpha)>;

class TBitmap32 {
 public:
  TBitmap32() = default;
  TBitmap32(int w, int h) { SetSize(w, h); }
  TBitmap32(const TBitmap32&) = default;
  TBitmap32& operator=(const TBitmap32&) = default;
  TBitmap32(TBitmap32&&) noexcept = default;
  TBitmap32& operator=(TBitmap32&&) noexcept = default;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  TRect BoundsRect() const { return TRect{0, 0, width_, height_}; }

  // Resizes; the new content is cleared to 0 (transparent black) and the clip
  // rectangle becomes the whole image.  A negative size counts as 0.
  void SetSize(int w, int h);
  void Delete() { SetSize(0, 0); }

  TColor32* Bits() { return pixels_.data(); }
  const TColor32* Bits() const { return pixels_.data(); }
  TColor32* ScanLine(int y) { return pixels_.data() + size_t(y) * size_t(width_); }
  const TColor32* ScanLine(int y) const { return pixels_.data() + size_t(y) * size_t(width_); }
  TColor32& Pixel(int x, int y) { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  TColor32 Pixel(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  // Reads outside the image give OuterColor.
  TColor32 PixelS(int x, int y) const {
    return (x >= 0 && y >= 0 && x < width_ && y < height_) ? Pixel(x, y) : OuterColor;
  }
  size_t PixelCount() const { return pixels_.size(); }

  // The clip rectangle, always inside the image.
  const TRect& ClipRect() const { return clip_; }
  void SetClipRect(const TRect& r) { clip_ = IntersectRect(r, BoundsRect()); }
  void ResetClipRect() { clip_ = BoundsRect(); }

  void Clear(TColor32 c = 0);            // whole image
  void FillRect(const TRect& r, TColor32 c);  // clipped to ClipRect
  void ResetAlpha(uint8_t a = 255);      // alpha of every pixel in ClipRect

  // Pixels, size and draw properties of another bitmap.
  void Assign(const TBitmap32& src) { *this = src; }
  bool SameSize(const TBitmap32& o) const { return width_ == o.width_ && height_ == o.height_; }

  // Draw properties.
  TDrawMode DrawMode = TDrawMode::dmOpaque;
  uint32_t MasterAlpha = 255;
  TCombineMode CombineMode = TCombineMode::cmBlend;
  TColor32 OuterColor = 0;
  TResamplerKind Resampler = TResamplerKind::rkNearest;
  TPixelCombine OnPixelCombine;

 private:
  int width_ = 0, height_ = 0;
  TRect clip_{};
  std::vector<TColor32> pixels_;
};

}  // namespace vx
