// The gradient that fills text: two colours, one of 23 styles, shift,
// rotation and reverse, drawn into its own pattern bitmap by the gradient
// core (platform/Gradient.h).  Style k here is style k + 1 of TGradientStyle
// (there is no custom style).  Setting a property does not redraw; Draw does.
#pragma once

#include "platform/Bitmap32.h"

namespace vx {

enum class TGR32_GradientStyle : int {
  gsRadialC, gsRadialT, gsRadialB, gsRadialL, gsRadialR, gsRadialTL, gsRadialTR, gsRadialBL, gsRadialBR,
  gsLinearH, gsLinearV, gsReflectedH, gsReflectedV, gsDiagonalLF, gsDiagonalLB, gsDiagonalRF, gsDiagonalRB,
  gsArrowL, gsArrowR, gsArrowU, gsArrowD, gsDiamond, gsButterfly,
};
constexpr int kGR32GradientStyleCount = 23;

class TGR32_Gradient {
 public:
  TGR32_Gradient() = default;
  virtual ~TGR32_Gradient() = default;
  TGR32_Gradient(const TGR32_Gradient&) = delete;
  TGR32_Gradient& operator=(const TGR32_Gradient&) = delete;

  // The six properties of another gradient, through the setters.
  virtual void Assign(const TGR32_Gradient& source);

  TColor32 Color1() const { return FColor1; }
  TColor32 Color2() const { return FColor2; }
  TGR32_GradientStyle Style() const { return FStyle; }
  int Shift() const { return FShift; }
  int Rotation() const { return FRotation; }
  bool Reverse() const { return FReverse; }
  const TBitmap32& Bitmap() const { return FBitmap; }

  // Each calls its store operation only when the value changes; shift and
  // rotation are clamped to -100..100 first.  A style out of range counts as
  // gsRadialC.
  void SetColor1(TColor32 v);
  void SetColor2(TColor32 v);
  void SetStyle(TGR32_GradientStyle v);
  void SetShift(int v);
  void SetRotation(int v);
  void SetReverse(bool v);

  // Builds the ramp (red, green and blue of the colours; alpha 255) and
  // renders the style's pattern into Bitmap.
  void Draw();
  // Draw, then Dest takes the rectangle's size (moved to the origin) and the
  // pattern stretched over it with the pattern's resampler.
  void Draw(TBitmap32& dest, TRect rect);

 protected:
  // Store operations: they only store.
  virtual void DoSetColor1(TColor32 v) { FColor1 = v; }
  virtual void DoSetColor2(TColor32 v) { FColor2 = v; }
  virtual void DoSetStyle(TGR32_GradientStyle v) { FStyle = v; }
  virtual void DoSetShift(int v) { FShift = v; }
  virtual void DoSetRotation(int v) { FRotation = v; }
  virtual void DoSetReverse(bool v) { FReverse = v; }

 private:
  TColor32 FColor1 = 0xFFFFFAAAu;
  TColor32 FColor2 = 0xFFAAFAFFu;
  TGR32_GradientStyle FStyle = TGR32_GradientStyle::gsLinearV;
  int FShift = 0, FRotation = 0;
  bool FReverse = false;
  TBitmap32 FBitmap;
};

}  // namespace vx
