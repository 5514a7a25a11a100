/*
 * Holds the settings of a two-colour gradient and renders them on demand. Each setter passes a
 * changed value to a virtual store operation, Assign included, so an override hears of real
 * changes only. Drawing reads the stored fields, fills the object's own bitmap and can stretch it
 * into another.
 */
#include "effects/TextGradient.h"

#include <algorithm>

#include "platform/Gradient.h"

namespace vx {

void TGR32_Gradient::Assign(const TGR32_Gradient& source) {
  if (&source == this) return;
  SetColor1(source.Color1());
  SetColor2(source.Color2());
  SetStyle(source.Style());
  SetShift(source.Shift());
  SetRotation(source.Rotation());
  SetReverse(source.Reverse());
}

void TGR32_Gradient::SetColor1(TColor32 v) {
  if (v != FColor1) DoSetColor1(v);
}
void TGR32_Gradient::SetColor2(TColor32 v) {
  if (v != FColor2) DoSetColor2(v);
}
void TGR32_Gradient::SetStyle(TGR32_GradientStyle v) {
  // Draw passes the ordinal plus one to the gradient core, so the stored style must stay within
  // 0..22.
  if (int(v) < 0 || int(v) >= kGR32GradientStyleCount) v = TGR32_GradientStyle::gsRadialC;
  if (v != FStyle) DoSetStyle(v);
}
void TGR32_Gradient::SetShift(int v) {
  v = std::clamp(v, -100, 100);
  if (v != FShift) DoSetShift(v);
}
void TGR32_Gradient::SetRotation(int v) {
  v = std::clamp(v, -100, 100);
  if (v != FRotation) DoSetRotation(v);
}
void TGR32_Gradient::SetReverse(bool v) {
  if (v != FReverse) DoSetReverse(v);
}

void TGR32_Gradient::Draw() {
  const TGradientColors ramp =
      BuildGradientRamp(Color32ToWinColor(FColor1), Color32ToWinColor(FColor2), FShift, FRotation, FReverse);
  RenderGradientPattern(TGradientStyle(int(FStyle) + 1), ramp, FBitmap);
}

void TGR32_Gradient::Draw(TBitmap32& dest, TRect rect) {
  Draw();
  // Reduces the copy to its size: 10, 20, 110, 70 becomes 0, 0, 100, 50.
  rect.Right -= rect.Left;
  rect.Left = 0;
  rect.Bottom -= rect.Top;
  rect.Top = 0;
  dest.SetSize(rect.Right, rect.Bottom);
  if (dest.Empty() || FBitmap.Empty()) return;
  dest.Draw(rect, FBitmap.BoundsRect(), FBitmap);
}

}  // namespace vx
