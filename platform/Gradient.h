// Two-colour gradient patterns.
//
// A gradient is a 256-entry colour ramp (two colours, shift, rotation,
// reverse) rendered into a small pattern bitmap of fixed size in one of 23
// geometric styles; the pattern is then stretched over whatever it fills, so
// its size only sets the resolution.  The toning effect, the text fill and
// the vector library's gradient share these renderers.
//
// Colours are Windows colour values ($00BBGGRR, red in the low byte).  A
// value with the high byte $80 names a system colour (index in the low
// byte); there is no desktop to ask, so system colours have the fixed
// values of SysColorValue below.
//
// Pattern pixels carry alpha 255 (the ramp's reserved byte has no meaning).
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/Bitmap32.h"

namespace vx {

enum TGradientStyle : int {
  gsCustom = 0,
  gsRadialC, gsRadialT, gsRadialB, gsRadialL, gsRadialR,
  gsRadialTL, gsRadialTR, gsRadialBL, gsRadialBR,
  gsLinearH, gsLinearV, gsReflectedH, gsReflectedV,
  gsDiagonalLF, gsDiagonalLB, gsDiagonalRF, gsDiagonalRB,
  gsArrowL, gsArrowR, gsArrowU, gsArrowD,
  gsDiamond, gsButterfly,
};
constexpr int kGradientStyleCount = 24;  // gsCustom included

// One ramp entry (the layout of the desktop's RGBQUAD).
struct TRGBQuad {
  uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};
using TGradientColors = std::array<TRGBQuad, 256>;

// Windows colour values used as defaults.
constexpr uint32_t clWhite = 0x00FFFFFF;
constexpr uint32_t clBlack = 0x00000000;
constexpr uint32_t clBtnFace = 0x8000000F;        // system colour 15
constexpr uint32_t clActiveBorder = 0x8000000A;   // system colour 10
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;

// Fixed values of the desktop's system colours (the classic theme's
// defaults of a current desktop): active caption $D1B499 (RGB 153, 180,
// 209), gradient end of the active caption $EAD1B9 (185, 209, 234), button
// face $F0F0F0, active border $B4B4B4, window $FFFFFF, window text 0,
// highlight $FF9933 (51, 153, 255), highlight text $FFFFFF, caption text 0,
// inactive caption $DBCDBF, gradient end of the inactive caption $F2E4D7;
// any other index gives 0 (black).
uint32_t SysColorValue(int index);
// A colour value with system colours resolved: plain $00BBGGRR.
uint32_t ColorToRGB(uint32_t color);

// The ramp: from = begin, to = end (swapped by `reverse`), shifted by
// `shift` and bent by `rotation` (both clamped to -100..100), exact with
// MulDiv and truncating divisions.
TGradientColors BuildGradientRamp(uint32_t colorBegin, uint32_t colorEnd, int shift, int rotation, bool reverse);

struct TPatternSize {
  int Width = 0, Height = 0;
  friend bool operator==(const TPatternSize&, const TPatternSize&) = default;
};
// Pattern size of a style (0 x 0 for gsCustom and values out of range).
TPatternSize GradientPatternSize(TGradientStyle style);

// How the radial styles turn a distance into a ramp index: rounded (the
// toning gradient and the text fill) or truncated and at most 254 (the
// vector library's gradients).
enum class TRadialDistance { Rounded, Truncated };

// Ramp index of pattern pixel (x, y) of a style (x, y inside its pattern).
int GradientPatternIndex(TGradientStyle style, int x, int y, TRadialDistance radial = TRadialDistance::Rounded);

// Resizes `pattern` to the style's size and fills every pixel from the
// ramp.  False (pattern untouched) for gsCustom or a value out of range.
bool RenderGradientPattern(TGradientStyle style, const TGradientColors& ramp, TBitmap32& pattern);

// The gradient as an object: properties with the rebuild rules, the update
// counter and the pattern.  The visible control of the preset editor is
// built on it.
class TGradient {
 public:
  using TCustomGradientEvent = std::function<void(TGradient& sender, const TGradientColors& colors, TBitmap32& pattern)>;
  using TNotifyEvent = std::function<void(TGradient& sender)>;

  TGradient();

  uint32_t ColorBegin() const { return colorBegin_; }
  uint32_t ColorEnd() const { return colorEnd_; }
  bool UseSysColors() const { return useSysColors_; }
  TGradientStyle Style() const { return style_; }
  int Shift() const { return shift_; }
  int Rotation() const { return rotation_; }
  bool Reverse() const { return reverse_; }
  uint32_t BorderColor() const { return borderColor_; }
  int BorderWidth() const { return borderWidth_; }

  void SetColorBegin(uint32_t c);
  void SetColorEnd(uint32_t c);
  void SetUseSysColors(bool v);
  void SetStyle(TGradientStyle s);
  void SetShift(int v);
  void SetRotation(int v);
  void SetReverse(bool v);
  void SetBorderColor(uint32_t c);
  void SetBorderWidth(int w);  // negative counts as 0

  // Stored in a form file unless system colours are used or the value is
  // the default.
  bool StoreColorBegin() const { return !useSysColors_ && colorBegin_ != clWhite; }
  bool StoreColorEnd() const { return !useSysColors_ && colorEnd_ != clBtnFace; }

  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  // The form finished loading: rebuild.
  void SetLoading(bool loading);
  void Loaded();
  // Rebuild now (or mark pending while updates are held back).
  void InvalidatePattern();
  // The desktop's colours changed: take them again when system colours are used.
  void SysColorsChanged();

  // A copy of the pattern; false while a rebuild runs, while the update
  // counter is above 0, or for a null target.
  bool CopyPatternTo(TBitmap32* bitmap) const;
  const TBitmap32& Pattern() const { return pattern_; }
  const TGradientColors& Colors() const { return ramp_; }

  // Paints the gradient into `rect` of `canvas`: the border (a frame of
  // BorderWidth in BorderColor) and the pattern stretched into the rest.
  // Nothing while a rebuild runs.
  void PaintTo(TBitmap32& canvas, const TRect& rect) const;

  // The pointer entered or left the control (the shell calls these).
  void MouseEnter() {
    if (OnMouseEnter) OnMouseEnter(*this);
  }
  void MouseLeave() {
    if (OnMouseLeave) OnMouseLeave(*this);
  }

  TCustomGradientEvent OnCustom;
  TNotifyEvent OnMouseEnter, OnMouseLeave;
  // Called after every rebuild (the control repaints itself).
  TNotifyEvent OnInvalidate;

 private:
  void UpdatePattern();
  void TakeSysColors();

  uint32_t colorBegin_ = clWhite, colorEnd_ = clBtnFace;
  bool useSysColors_ = false;
  TGradientStyle style_ = gsRadialC;
  int shift_ = 0, rotation_ = 0;
  bool reverse_ = false;
  TBitmap32 pattern_;
  TGradientColors ramp_{};
  uint32_t borderColor_ = clActiveBorder;
  int borderWidth_ = 0;
  int updateCount_ = 0;
  bool loading_ = false;
  bool updatePended_ = false;
  bool dirty_ = false;  // a rebuild is running
};

}  // namespace vx
