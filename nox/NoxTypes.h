// Small value types of the vector library.
#pragma once

#include "platform/Geometry.h"

namespace nox {

using vx::TFloatRect;
using vx::TPoint;
using vx::TRect;

// A point in document units.  Coordinates hold single-precision values
// wherever they are stored or persisted.
struct TFloatPoint {
  double X = 0, Y = 0;
  friend bool operator==(const TFloatPoint&, const TFloatPoint&) = default;
};

}  // namespace nox
