// The projective warp of a layer: its unwarped bitmap drawn onto the four
// turned corner points of its position.
//
// The map takes the source rectangle (0, 0, W, H) to the quadrilateral
// Quad[0] (top-left), Quad[1] (top-right), Quad[2] (bottom-right),
// Quad[3] (bottom-left).  Each target pixel takes the source at the inverse
// image of its centre, sampled and drawn with the rules of the platform's
// affine Transform (src's resampler, draw mode, master alpha and combine
// mode; samples beyond the source read its outer colour; target pixels no
// tap of which falls inside the source are left alone).  Only the target's
// clip rectangle is written.  A quadrilateral that is not convex (or has
// no area) draws nothing.
#pragma once

#include <array>

#include "nox/NoxTypes.h"
#include "platform/Bitmap32.h"

namespace nox {

using TNoxQuad = std::array<TFloatPoint, 4>;

// A plane projective map, (x, y) -> ((M00 x + M01 y + M02) / w,
// (M10 x + M11 y + M12) / w) with w = M20 x + M21 y + M22.
struct TNoxProjective {
  double M[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  // The map of (0, 0, W, H) onto Quad; false for a source without area or
  // a quadrilateral the map cannot reach (three corners on a line).
  bool Build(double W, double H, const TNoxQuad& Quad);
  bool Invert(TNoxProjective& Inverse) const;
  // False where w is 0 (the point goes to infinity).
  bool Transform(double X, double Y, double& OutX, double& OutY) const;
};

// True when the four points in order bound a strictly convex region.
bool QuadIsConvex(const TNoxQuad& Quad);

// The fast warp: rows split over the shared thread pool, each row only
// over the span the quadrilateral can reach.
void ProjectiveWarp(vx::TBitmap32& Dst, const vx::TBitmap32& Src, const TNoxQuad& Quad);
// The same result pixel by pixel over the whole clip rectangle: the plain
// form the fast one is proven equal to.
void ProjectiveWarpPlain(vx::TBitmap32& Dst, const vx::TBitmap32& Src, const TNoxQuad& Quad);

}  // namespace nox
