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
//
// ---------------------------------------------------------------------------
// Blend arithmetic (one rule for the whole system, exact in integers)
//
// A foreground pixel F with alpha Fa drawn with master alpha M over a
// background pixel B uses the weight
//     a = round(Fa * M / 255)
// and, in the blend combine mode (cmBlend, BlendRegEx), each of R, G, B is
//     c = round((F * a + B * (255 - a)) / 255)
// while the alpha becomes the "over" coverage
//     A = round((255 * a + Ba * (255 - a)) / 255)
// so an opaque background stays opaque.  A master alpha above 255 counts as
// 255.  Both quotients have the odd divisor 255 and an integer numerator,
// so they never fall on a half and "round" needs no tie rule:
// round(n / 255) = (n + 127) / 255.
// Consequences the system relies on: a = 255 gives F's colour exactly, a = 0
// gives B exactly (all four bytes).
//
// The merge combine mode (cmMerge, MergeRegEx) composes two translucent
// pixels: with the same a, the background's share is wB = Ba * (255 - a) and
// the foreground's wF = 255 * a (both on the scale 255 * 255);
//     A = round((wF + wB) / 255)
//     c = round((F * wF + B * wB) / (wF + wB))   (halves to even)
// a = 255 gives F exactly; a = 0 gives B exactly (which also covers the
// only case wF + wB = 0).
//
// CombineReg(X, Y, W) mixes all four bytes: round((X * W + Y * (255 - W)) / 255).
// ---------------------------------------------------------------------------
//
// Drawing (Draw / DrawTo) takes the source's DrawMode, MasterAlpha,
// CombineMode, Resampler and OnPixelCombine:
//   dmOpaque       the source pixels replace the target's (all four bytes);
//                  master alpha is not used.
//   dmBlend        blend or merge as above, by the source's per-pixel alpha
//                  times its master alpha.
//   dmTransparent  like dmOpaque, but source pixels equal to the source's
//                  OuterColor are skipped (colour key).
//   dmCustom       OnPixelCombine(src, dst, MasterAlpha) for every covered
//                  target pixel, on the calling thread, rows top to bottom
//                  and each row left to right (the callback may keep
//                  state); without a callback nothing is drawn.
// The source rectangle is first cut to the source's bounds (the target
// rectangle shrinks in the same proportion); the target rectangle may lie
// partly or wholly outside the target, which is written only inside its
// ClipRect.  When the two rectangles have the same size the pixels are
// moved one to one; otherwise the source is stretched with its resampler
// (platform/Resample.h says what each kind does).
#pragma once

#include <cmath>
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
// Resampler kinds (see platform/Resample.h): nearest neighbour; draft
// (nearest up, whole-pixel box average down); linear (bilinear up,
// area-weighted down); kernel (cubic, widened when reducing).
enum class TResamplerKind { rkNearest, rkDraft, rkLinear, rkKernel };

// ---- Blend helpers (rule above) -------------------------------------------

// round(n / 255) for 0 <= n <= 255 * 255 * 2 (exact; the quotient never
// lies on a half).
constexpr uint32_t Div255Round(uint32_t n) { return (n + 127u) / 255u; }

// F over B with weight round(Fa * M / 255).
TColor32 BlendRegEx(TColor32 F, TColor32 B, uint32_t M);
inline TColor32 BlendReg(TColor32 F, TColor32 B) { return BlendRegEx(F, B, 255); }
// Two translucent pixels composed (merge rule above).
TColor32 MergeRegEx(TColor32 F, TColor32 B, uint32_t M);
inline TColor32 MergeReg(TColor32 F, TColor32 B) { return MergeRegEx(F, B, 255); }
// All four bytes mixed with weight W (0..255) for X.
TColor32 CombineReg(TColor32 X, TColor32 Y, uint32_t W);
// Byte-wise saturating arithmetic on all four bytes.
TColor32 ColorAdd(TColor32 C1, TColor32 C2);  // min(C1 + C2, 255)
TColor32 ColorSub(TColor32 C1, TColor32 C2);  // max(C1 - C2, 0)
TColor32 ColorMax(TColor32 C1, TColor32 C2);  // the lighter of each byte
TColor32 ColorMin(TColor32 C1, TColor32 C2);  // the darker of each byte

// Row forms: dst[i] = BlendRegEx / MergeRegEx(src[i], dst[i], M).
void BlendLineEx(const TColor32* src, TColor32* dst, int count, uint32_t M);
void MergeLineEx(const TColor32* src, TColor32* dst, int count, uint32_t M);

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
  // rectangle becomes the whole image.  A negative size counts as 0.  When
  // memory runs out std::bad_alloc passes to the caller.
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
  // Only the draw properties (draw mode, master alpha, combine mode, outer
  // colour, resampler, custom combination) of another bitmap.
  void AssignDrawProperties(const TBitmap32& src);

  // ---- Drawing this bitmap receives (src drawn onto *this) -------------
  // Whole source at (dstX, dstY), one to one.
  void Draw(int dstX, int dstY, const TBitmap32& src);
  // Part of the source at (dstX, dstY), one to one.
  void Draw(int dstX, int dstY, const TRect& srcRect, const TBitmap32& src);
  // Source rectangle stretched over the target rectangle.
  void Draw(const TRect& dstRect, const TRect& srcRect, const TBitmap32& src);

  // ---- Drawing this bitmap onto another ---------------------------------
  void DrawTo(TBitmap32& dst) const { dst.Draw(0, 0, *this); }
  void DrawTo(TBitmap32& dst, int dstX, int dstY) const { dst.Draw(dstX, dstY, *this); }
  void DrawTo(TBitmap32& dst, int dstX, int dstY, const TRect& srcRect) const { dst.Draw(dstX, dstY, srcRect, *this); }
  // Whole bitmap stretched over dstRect.
  void DrawTo(TBitmap32& dst, const TRect& dstRect) const { dst.Draw(dstRect, BoundsRect(), *this); }
  void DrawTo(TBitmap32& dst, const TRect& dstRect, const TRect& srcRect) const { dst.Draw(dstRect, srcRect, *this); }

  // ---- Turns and mirrors of the whole bitmap ------------------------------
  // In place, or into dst (which takes the turned size, pixels and this
  // bitmap's draw properties; dst == *this turns in place).  Turns are
  // clockwise.  A quarter turn (or any result in dst) has its whole area as
  // clip rectangle; the half turn and the mirrors in place keep the clip.
  void Rotate90();
  void Rotate180();
  void Rotate270();
  void FlipHorz();  // left to right
  void FlipVert();  // top to bottom
  void Rotate90(TBitmap32& dst) const;
  void Rotate180(TBitmap32& dst) const;
  void Rotate270(TBitmap32& dst) const;
  void FlipHorz(TBitmap32& dst) const;
  void FlipVert(TBitmap32& dst) const;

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

// The transfer under Draw, with every setting explicit: srcRect of src goes
// to dstRect of dst, written only inside dstClip (itself cut to dst's
// bounds), stretched with `kind` when the sizes differ and combined by
// `mode` (master alpha, combine mode and callback as for the source's
// properties; the colour key of dmTransparent is `outerColor`).  src and
// dst may be the same bitmap only when the rectangles do not overlap or are
// equal with no stretching.
struct TDrawSettings {
  TDrawMode Mode = TDrawMode::dmOpaque;
  uint32_t MasterAlpha = 255;
  TCombineMode Combine = TCombineMode::cmBlend;
  TColor32 OuterColor = 0;
  TResamplerKind Kind = TResamplerKind::rkNearest;
  const TPixelCombine* OnPixelCombine = nullptr;
};
TDrawSettings DrawSettingsOf(const TBitmap32& src);
// One row of the one-to-one transfer: n source pixels combined into n
// target pixels as `s` says (a custom combination is called in pixel order).
void CombineRow(const TColor32* src, TColor32* dst, int n, const TDrawSettings& s);
// The alpha of n pixels becomes a; the row form of ResetAlpha.
void SetRowAlpha(TColor32* p, int n, uint8_t a);
// Whether every one of the n pixels has alpha 255 (none: true).
bool RowOpaque(const TColor32* p, size_t n);
// Whether every pixel has alpha 255 (an empty bitmap is opaque).
bool IsOpaque(const TBitmap32& b);
// dst becomes a copy of src (size, pixels, draw properties, clip rectangle),
// as dst = src, but reusing dst's buffer when the sizes agree and copying
// the rows over the thread pool.
void CopyPixelsInto(TBitmap32& dst, const TBitmap32& src);
void StretchTransfer(TBitmap32& dst, const TRect& dstRect, const TRect& dstClip, const TBitmap32& src,
                     const TRect& srcRect, const TDrawSettings& s);

// ---- Affine transformations ------------------------------------------------
//
// A point (x, y) of the source goes to
//   (M[0][0] x + M[0][1] y + M[0][2], M[1][0] x + M[1][1] y + M[1][2]).
// Coordinates are continuous: pixel (i, j) covers [i, i + 1) x [j, j + 1).
// Each operation is applied after those before it.  Rotate(cx, cy, a)
// turns about (cx, cy) by a degrees, counter-clockwise on screen for a > 0:
// relative to the centre x' = x cos a + y sin a, y' = -x sin a + y cos a.
struct TFloatPoint {
  double X = 0, Y = 0;
};

class TAffineTransformation {
 public:
  TAffineTransformation() { Clear(); }
  void Clear();
  void Translate(double dx, double dy);
  void Scale(double sx, double sy);
  void Rotate(double cx, double cy, double degrees);
  TFloatPoint Transform(TFloatPoint p) const;
  // The bounding box of a transformed rectangle.
  TFloatRect GetTransformedBounds(const TFloatRect& r) const;
  // False when the matrix cannot be inverted.
  bool Invert(TAffineTransformation& inverse) const;
  double M[2][3];
};

// Draws src transformed by t onto dst, inside dst's clip rectangle, with
// src's draw mode, master alpha and combine mode.  Each target pixel takes
// the source at the inverse image of its centre, sampled by src's
// resampler: rkNearest and rkDraft the pixel under that point, rkLinear and
// rkKernel bilinear with 8-bit fractions (rounded half to even from the
// real position), c = (c00 (256 - fx) (256 - fy) + c10 fx (256 - fy) +
// c01 (256 - fx) fy + c11 fx fy + 32768) >> 16.  Beyond the source the
// samples are src.OuterColor (transparent black by default), so the edges
// fade out; target pixels none of whose weighted taps falls inside the
// source are left alone.
void Transform(TBitmap32& dst, const TBitmap32& src, const TAffineTransformation& t);

// The sampling and drawing rules of Transform, for every routine that draws
// a source through a mapping of its own (the vector library's projective
// warp): SampleSource reads src at the pixel-centre position (sx, sy) with
// the nearest or bilinear rule above and answers false where no tap of
// non-zero weight falls inside the source; CombineSample writes one sample
// over d with the draw settings s of src.
inline TColor32 BilinearMix(TColor32 c00, TColor32 c10, TColor32 c01, TColor32 c11, uint32_t fx, uint32_t fy) {
  const uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
  TColor32 out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    const uint32_t v = ((c00 >> sh) & 0xFF) * w00 + ((c10 >> sh) & 0xFF) * w10 + ((c01 >> sh) & 0xFF) * w01 +
                       ((c11 >> sh) & 0xFF) * w11 + 32768u;
    out |= (v >> 16) << sh;
  }
  return out;
}

// Floor and round-half-even of reals below 2^50 in magnitude, without a
// library call (the build targets plain SSE2): the same values as std::floor
// and std::nearbyint in the default rounding mode.
inline int64_t FloorToInt64(double v) {
  const int64_t t = int64_t(v);
  return double(t) > v ? t - 1 : t;
}
inline double RoundHalfEvenSmall(double v) {
  constexpr double kMagic = 6755399441055744.0;  // 1.5 * 2^52
  return v >= 0 ? (v + kMagic) - kMagic : -((-v + kMagic) - kMagic);
}

inline bool SampleSource(const TBitmap32& src, double sx, double sy, bool linear, TColor32& out) {
  constexpr double limit = double(1 << 30);
  if (!(sx > -limit && sx < limit && sy > -limit && sy < limit)) return false;
  const int W = src.Width(), H = src.Height();
  if (!linear) {
    const int64_t ix = FloorToInt64(sx + 0.5), iy = FloorToInt64(sy + 0.5);
    if (ix < 0 || iy < 0 || ix >= W || iy >= H) return false;
    out = src.Pixel(int(ix), int(iy));
    return true;
  }
  const int64_t qx = int64_t(RoundHalfEvenSmall(sx * 256.0)), qy = int64_t(RoundHalfEvenSmall(sy * 256.0));
  const int64_t ix = qx >> 8, iy = qy >> 8;
  const uint32_t fx = uint32_t(qx & 255), fy = uint32_t(qy & 255);
  // Some tap of non-zero weight must fall inside the source.
  const bool inX = (ix >= 0 && ix < W) || (fx != 0 && ix + 1 >= 0 && ix + 1 < W);
  const bool inY = (iy >= 0 && iy < H) || (fy != 0 && iy + 1 >= 0 && iy + 1 < H);
  if (!inX || !inY) return false;
  if (ix >= 0 && iy >= 0 && ix + 1 < W && iy + 1 < H) {
    const TColor32* r0 = src.ScanLine(int(iy)) + ix;
    const TColor32* r1 = r0 + W;
    out = BilinearMix(r0[0], r0[1], r1[0], r1[1], fx, fy);
    return true;
  }
  auto at = [&](int64_t xx, int64_t yy) {
    return (xx >= 0 && yy >= 0 && xx < W && yy < H) ? src.Pixel(int(xx), int(yy)) : src.OuterColor;
  };
  out = BilinearMix(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), fx, fy);
  return true;
}

inline void CombineSample(TColor32 c, TColor32& d, const TDrawSettings& s, const TBitmap32& src) {
  switch (s.Mode) {
    case TDrawMode::dmOpaque: d = c; break;
    case TDrawMode::dmBlend:
      d = s.Combine == TCombineMode::cmMerge ? MergeRegEx(c, d, s.MasterAlpha) : BlendRegEx(c, d, s.MasterAlpha);
      break;
    case TDrawMode::dmTransparent:
      if (c != s.OuterColor) d = c;
      break;
    case TDrawMode::dmCustom: src.OnPixelCombine(c, d, s.MasterAlpha); break;
  }
}

}  // namespace vx
