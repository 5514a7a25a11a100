// TIEBitmap: the picture form of the image-file and processing layer.
//
// Pixels are either 24-bit (bytes B, G, R per pixel) or 8-bit grey, rows
// without gaps, with an optional separate 8-bit alpha plane of the same
// size.  A picture without an alpha plane counts as fully opaque.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx {

enum class TIEPixelFormat { ie24RGB, ie8g };

class TIEBitmap {
 public:
  TIEBitmap() = default;
  TIEBitmap(int w, int h, TIEPixelFormat f = TIEPixelFormat::ie24RGB) { Allocate(w, h, f); }

  // New content is 0; the alpha plane is dropped.
  void Allocate(int w, int h, TIEPixelFormat f = TIEPixelFormat::ie24RGB) {
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    width_ = w;
    height_ = h;
    format_ = f;
    pixels_.assign(size_t(w) * size_t(h) * size_t(BytesPerPixel()), 0);
    alpha_.clear();
    hasAlpha_ = false;
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  TIEPixelFormat PixelFormat() const { return format_; }
  int BytesPerPixel() const { return format_ == TIEPixelFormat::ie24RGB ? 3 : 1; }
  size_t RowBytes() const { return size_t(width_) * size_t(BytesPerPixel()); }

  uint8_t* ScanLine(int y) { return pixels_.data() + size_t(y) * RowBytes(); }
  const uint8_t* ScanLine(int y) const { return pixels_.data() + size_t(y) * RowBytes(); }

  // The alpha plane.  EnsureAlpha creates it (filled with 255) when missing.
  bool HasAlphaChannel() const { return hasAlpha_; }
  void EnsureAlpha() {
    if (!hasAlpha_) {
      alpha_.assign(size_t(width_) * size_t(height_), 255);
      hasAlpha_ = true;
    }
  }
  void RemoveAlphaChannel() {
    alpha_.clear();
    hasAlpha_ = false;
  }
  uint8_t* AlphaLine(int y) { return alpha_.data() + size_t(y) * size_t(width_); }
  const uint8_t* AlphaLine(int y) const { return alpha_.data() + size_t(y) * size_t(width_); }
  uint8_t AlphaAt(int x, int y) const { return hasAlpha_ ? alpha_[size_t(y) * size_t(width_) + size_t(x)] : 255; }

  // Resolution in dots per inch (0 when unknown).
  int DpiX = 0, DpiY = 0;

 private:
  int width_ = 0, height_ = 0;
  TIEPixelFormat format_ = TIEPixelFormat::ie24RGB;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> alpha_;
  bool hasAlpha_ = false;
};

}  // namespace vx
