// Multi-colour gradients as persistent, undoable objects.  TNoxGradientData
// holds a colour list, a style, a shift, an angle and a reverse flag and
// draws itself into a bitmap through the shared gradient pattern renderers;
// TNoxGradient adds a file the gradient is loaded from.
//
// The ramp: 256 entries, entry i at position t = i / 256 * Shift of the list
// (t >= 1 the last colour, t <= 0 the first; otherwise p = t * (count - 1),
// k = Trunc(p), f = p - k and each of A, R, G, B is
// Trunc((1 - f) c[k] + f c[k + 1])).  So Shift 1 spreads the colours over
// the whole ramp, 2 over its first half (the rest holds the last colour),
// 0.5 uses the first half of the list.  Radial styles truncate the distance
// (0..254) where the toning gradient rounds it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "nox/NoxGraphic.h"
#include "nox/NoxObjectEx.h"
#include "platform/Bitmap32.h"

namespace nox {

using vx::TColor32;

enum TNoxGradientStyle : int {
  gsRadialC = 0, gsRadialT, gsRadialB, gsRadialL, gsRadialR, gsRadialTL, gsRadialTR, gsRadialBL, gsRadialBR,
  gsLinearH = 9, gsLinearV, gsReflectedH, gsReflectedV, gsDiagonalLF, gsDiagonalLB, gsDiagonalRF, gsDiagonalRB,
  gsArrowL, gsArrowR, gsArrowU, gsArrowD, gsDiamond, gsButterfly = 22,
};
constexpr int kNoxGradientStyleCount = 23;

using TArrayOfColor32 = std::vector<TColor32>;
using TNoxGradientRamp = std::array<TColor32, 256>;

// The ramp of a colour list (see the head of this file).
TNoxGradientRamp BuildNoxGradientRamp(const TArrayOfColor32& Colors, float Shift);
// Fills Pattern (sized to the style) from the ramp; false for a style out
// of range.
bool RenderNoxGradientPattern(TNoxGradientStyle Style, const TNoxGradientRamp& Ramp, vx::TBitmap32& Pattern);
// The colour list's text form: "$AARRGGBB;" for each colour.
std::string GradientColorsToText(const TArrayOfColor32& Colors);
// Reads that form (parts split at ";", empty parts skipped, each an integer,
// "$" hexadecimal).  False for a part that is no number or more than
// kMaxGradientColors parts.
constexpr size_t kMaxGradientColors = 65536;
bool GradientColorsFromText(const std::string& Text, TArrayOfColor32& Colors);

class TNoxGradientData : public TNoxObject6 {
  NOX_CLASS(TNoxGradientData, TNoxObject6)

 public:
  const TArrayOfColor32& Colors() const { return mColors; }
  // Always recorded and applied (no comparison).
  void SetColors(const TArrayOfColor32& v) { DoSetColors(v, mColors); }
  TNoxGradientStyle Style() const { return mStyle; }
  void SetStyle(TNoxGradientStyle v) {
    if (v != mStyle) DoSetStyle(v, mStyle);
  }
  float Shift() const { return mShift; }
  void SetShift(float v) {
    if (v != mShift) DoSetShift(v, mShift);
  }
  float Angle() const { return mAngle; }
  void SetAngle(float v) {
    if (v != mAngle) DoSetAngle(v, mAngle);
  }
  bool Reverse() const { return mReverse; }
  void SetReverse(bool v) {
    if (v != mReverse) DoSetReverse(v, mReverse);
  }

  // Back to no colours, gsLinearH, shift 1, angle 0, no reverse: one history
  // change and one update.  Never raises.
  void Empty();
  // Appends transparent black / an opaque colour; answers its index.
  int AddColor();
  int AddColor(uint8_t R, uint8_t G, uint8_t B);
  // Removes entry Id (below 0 the first, at or past the end the last).
  void RemoveColor(int Id);

  // Draws the gradient over the whole Buffer; nothing for an empty Buffer or
  // fewer than two colours.  Never raises.
  void Draw(vx::TBitmap32& Buffer) { DrawCovering(Buffer); }
  // The same, answering true when every pixel of Buffer was replaced (the
  // pattern is drawn opaque over the whole buffer).
  bool DrawCovering(vx::TBitmap32& Buffer);

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void AfterChange() override;
  virtual void DoSetColors(const TArrayOfColor32& NewValue, const TArrayOfColor32& OldValue);
  virtual void DoSetStyle(TNoxGradientStyle NewValue, TNoxGradientStyle OldValue);
  virtual void DoSetShift(float NewValue, float OldValue);
  virtual void DoSetAngle(float NewValue, float OldValue);
  virtual void DoSetReverse(bool NewValue, bool OldValue);

  TArrayOfColor32 mColors;
  TNoxGradientStyle mStyle = gsLinearH;
  float mShift = 1;
  float mAngle = 0;
  bool mReverse = false;
};

class TNoxGradient : public TNoxGradientData {
  NOX_CLASS(TNoxGradient, TNoxGradientData)

 public:
  // How deep gradient files may name further gradient files while loading.
  static constexpr int kMaxFileDepth = 8;

  const std::string& FileName() const { return mFileName; }
  // A name without a file title counts as empty; a new name is recorded and
  // the gradient loaded from it (history off meanwhile).
  void SetFileName(const std::string& v);

  // From / to a gradient file; an empty FileName means the stored one.  A
  // failed load empties the gradient.
  bool Load(const std::string& FileName = std::string(), TNoxPacked* Pack = nullptr);
  bool Save(const std::string& FileName = std::string(), TNoxPacked* Pack = nullptr);
  using TNoxGradientData::Load;
  using TNoxGradientData::Save;

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetFileName(const std::string& NewValue, const std::string& OldValue);

 private:
  std::string mFileName;
  // Read from a document but outside the folder manager's roots: kept for
  // saving, never opened.
  bool mFileRefused = false;
};

void RegisterNoxGradientClasses();

}  // namespace nox
