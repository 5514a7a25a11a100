// TGimpLevels: the storable levels set of the levels effect (four channels
// of input range, output range and gamma, and the channel last edited), its
// exchange with the levels tool and its application to a bitmap; and the
// automatic contrast stretch with clipping used by the shadow correction.
#pragma once

#include <array>
#include <cstdint>

#include "effects/GimpLevels.h"
#include "platform/Bitmap32.h"

namespace vx {

using TGimpIntValues = std::array<int32_t, 4>;
using TGimpFloatValues = std::array<double, 4>;

class TGimpLevels {
 public:
  TGimpLevels() { Clear(); }

  int32_t ActiveChannel = 0;
  TGimpIntValues InputMinValues{};
  TGimpIntValues InputMaxValues{};
  TGimpIntValues OutputMinValues{};
  TGimpIntValues OutputMaxValues{};
  TGimpFloatValues InputGammaValues{};

  void Clear();
  void Assign(const TGimpLevels& Levels);
  // From the tool: its channel and channels 0..3 of its levels.
  void Assign(const TGimpLevelsTool32& Levels);
  // Into the tool: its channel and channels 0..3 (channel 4 kept).
  void PasteTo(TGimpLevelsTool32& Levels) const;
  // Any channel 0..3 away from the defaults (0, 255, 0, 255, 1.0).
  bool IsActive() const;
  // Nothing for a null bitmap or an inactive set; otherwise red, green and
  // blue go through the tool's tables, alpha kept.
  void ApplyToBitmap(TBitmap32* Bitmap32) const;

  friend bool operator==(const TGimpLevels&, const TGimpLevels&) = default;
};

// Automatic stretch in place: the intensity (61 R + 174 G + 21 B) >> 8 of
// every pixel is counted, half a percent of the pixels is clipped at each
// end and red, green and blue are stretched linearly from the darkest to the
// brightest remaining level (halves to even).  An image whose remaining
// range is empty is left unchanged.
void AutoLevelsClip32(TBitmap32& Bitmap);
// The plain loop the fast one is checked against.
void AutoLevelsClip32Reference(TBitmap32& Bitmap);

}  // namespace vx
