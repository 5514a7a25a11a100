// The vector layer: polygons in 16.16 fixed point, antialiased polygon
// fills, thick lines with joins and ends, dashes and curve flattening.
//
// A polygon is a list of contours; each contour is a list of points in
// 16.16 fixed point (65536 = one pixel).  Coordinates are continuous: pixel
// (i, j) covers [i, i + 1) x [j, j + 1), so the unit square at (2, 3) covers
// exactly that one pixel.
//
// Filling (TPolygon32::DrawFill) rasterises all contours together with the
// polygon's fill rule (even-odd "alternate" or non-zero "winding").  With
// antialiasing each pixel's coverage is the exact fraction of its area that
// the shape covers, to 1/256 (Anti-Grain Geometry's cell rasteriser; finer
// than any supersampling count, so every TAntialiasMode gives the same
// result); without it a pixel is either covered (when the shape covers at
// least half of it) or not.  Each
// covered pixel takes the filler's colour blended in with the coverage as
// master alpha: BlendRegEx(colour, dst, coverage), or MergeRegEx when the
// target's CombineMode is cmMerge (platform/Bitmap32.h holds both rules).
// Only the target's ClipRect is written.
//
// Thick lines (TLine32) are offset outlines built by Anti-Grain Geometry's
// stroker: the full width is centred on the line, joins are mitered (the
// point cut off at MiterLimit times half the width), bevelled or rounded,
// ends butt, squared (extended by half the width), rounded, or closed (the
// last point joins the first).  A closed line has an outer and an inner edge
// (two contours of opposite orientation, the band between them is the line);
// an open line has one edge that runs around it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap32.h"

namespace vx {

// ---- Fixed point -------------------------------------------------------------

using TFixed = int32_t;
constexpr TFixed FixedOne = 0x10000;

// v x 65536 rounded to the nearest integer (halves to even), saturating.
TFixed FloatToFixed(double v);
constexpr double FixedToFloat(TFixed v) { return v / 65536.0; }

struct TFixedPoint {
  TFixed X = 0, Y = 0;
  friend bool operator==(const TFixedPoint&, const TFixedPoint&) = default;
};
inline TFixedPoint FixedPoint(double x, double y) { return TFixedPoint{FloatToFixed(x), FloatToFixed(y)}; }
inline TFloatPoint FloatPoint(const TFixedPoint& p) { return TFloatPoint{FixedToFloat(p.X), FixedToFloat(p.Y)}; }

struct TFixedRect {
  TFixed Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TFixedRect&, const TFixedRect&) = default;
};
inline TFloatRect FloatRect(const TFixedRect& r) {
  return TFloatRect{FixedToFloat(r.Left), FixedToFloat(r.Top), FixedToFloat(r.Right), FixedToFloat(r.Bottom)};
}

using TArrayOfFixedPoint = std::vector<TFixedPoint>;
using TArrayOfArrayOfFixedPoint = std::vector<TArrayOfFixedPoint>;
using TArrayOfFloatPoint = std::vector<TFloatPoint>;

// The affine rotation of the system: by `degrees` about (cx, cy), positive
// turning counter-clockwise on screen; relative to the centre
// x' = x cos a + y sin a, y' = -x sin a + y cos a.
TFloatPoint RotatePoint(TFloatPoint p, double cx, double cy, double degrees);

// ---- Fillers -----------------------------------------------------------------

// The colours a polygon fill paints: FillLine writes `count` colours for the
// pixels (x .. x + count - 1, y).  Coverage is applied afterwards.
class TPolygonFiller {
 public:
  virtual ~TPolygonFiller() = default;
  virtual void FillLine(TColor32* colors, int x, int y, int count) const = 0;
  // True when every colour is the same opaque colour (lets the fill store
  // fully covered runs directly).
  virtual bool OpaqueSolid(TColor32& color) const {
    (void)color;
    return false;
  }
  // True when nothing would be painted (an empty pattern).
  virtual bool PaintsNothing() const { return false; }
};

class TSolidFiller final : public TPolygonFiller {
 public:
  explicit TSolidFiller(TColor32 c = clBlack32) : Color(c) {}
  void FillLine(TColor32* colors, int x, int y, int count) const override;
  bool OpaqueSolid(TColor32& color) const override;
  TColor32 Color;
};

// A pattern bitmap tiled over the target from (OffsetX, OffsetY): pixel
// (x, y) takes Pattern((x - OffsetX) mod W, (y - OffsetY) mod H).  The
// pattern's alpha is used as it stands; with dmBlend the pattern's master
// alpha scales it too.  No pattern, or an empty one, paints nothing.
class TBitmapPolygonFiller final : public TPolygonFiller {
 public:
  TBitmapPolygonFiller() = default;
  explicit TBitmapPolygonFiller(const TBitmap32* pattern) : Pattern(pattern) {}
  void FillLine(TColor32* colors, int x, int y, int count) const override;
  bool PaintsNothing() const override { return !Pattern || Pattern->Empty(); }
  const TBitmap32* Pattern = nullptr;
  int OffsetX = 0, OffsetY = 0;
};

// ---- Polygons ----------------------------------------------------------------

enum class TPolyFillMode { pfAlternate, pfWinding };
// Kept for callers that name a sample count; coverage is exact in every mode.
enum class TAntialiasMode { am32times, am16times, am8times, am4times, am2times, amNone };

class TPolygon32 {
 public:
  bool Antialiased = true;
  TAntialiasMode AntialiasMode = TAntialiasMode::am16times;
  bool Closed = true;  // an open polygon's contours are still filled as closed
  TPolyFillMode FillMode = TPolyFillMode::pfAlternate;
  TArrayOfArrayOfFixedPoint Points;

  // Appends to the last contour (starting one when there is none).
  void Add(TFixedPoint p);
  void Add(double x, double y) { Add(FixedPoint(x, y)); }
  void AddPoints(const TArrayOfFixedPoint& pts);
  // Starts a new contour (an empty last contour is reused).
  void NewLine();
  // Appends a whole contour.
  void AddContour(TArrayOfFixedPoint contour);
  void Clear() { Points.clear(); }
  bool Empty() const;
  size_t PointCount() const;
  // Antialiasing, its mode, the closed flag and the fill mode of another
  // polygon (not its points).
  void CopyPropertiesOf(const TPolygon32& other);

  void Offset(TFixed dx, TFixed dy);
  void Offset(double dx, double dy) { Offset(FloatToFixed(dx), FloatToFixed(dy)); }
  void Transform(const TAffineTransformation& t);
  // The bounding box of all points (all zero when there are none).
  TFixedRect GetBoundsRectFixed() const;
  TFloatRect GetBoundsRect() const { return FloatRect(GetBoundsRectFixed()); }

  void DrawFill(TBitmap32& dst, TColor32 color) const;
  void DrawFill(TBitmap32& dst, const TPolygonFiller& filler) const;
  // Each contour's edge as a one-pixel antialiased line (closed contours
  // when Closed).
  void DrawEdge(TBitmap32& dst, TColor32 color) const;
};

// Fills contours given in real pixel coordinates (the form the stroker and
// the text outlines produce before they are stored in fixed point).
void FillContours(TBitmap32& dst, const std::vector<TArrayOfFloatPoint>& contours, TPolyFillMode mode,
                  bool antialiased, const TPolygonFiller& filler);

// ---- Thick lines -------------------------------------------------------------

enum class TJoinStyle { jsMitered, jsBevelled, jsRounded };
enum class TEndStyle { esButt, esSquared, esRounded, esClosed };

class TLine32 {
 public:
  TJoinStyle JoinStyle = TJoinStyle::jsMitered;
  TEndStyle EndStyle = TEndStyle::esButt;
  double MiterLimit = 4;

  void SetPoints(const TArrayOfFixedPoint& pts);
  void SetPoints(const TArrayOfFloatPoint& pts) { points_ = pts; }
  const TArrayOfFloatPoint& Points() const { return points_; }

  // Every contour of the outline at the full width `width` (an open line:
  // one; a closed line: the outer, then the inner edge).  Empty for fewer
  // than two distinct points or a width not above 0.
  std::vector<TArrayOfFloatPoint> GetOutline(double width) const;
  // The outer edge; for an open line the whole outline.
  TArrayOfFixedPoint GetOuterEdge(double width) const;
  // The inner edge of a closed line; empty for an open line.
  TArrayOfFixedPoint GetInnerEdge(double width) const;
  // Both edges as one polygon (winding fill).
  TPolygon32 GetOutlinePolygon(double width) const;

  // Fills the outline (non-zero winding, antialiased).
  void Draw(TBitmap32& dst, double width, TColor32 color) const;
  void Draw(TBitmap32& dst, double width, const TPolygonFiller& filler) const;

 private:
  TArrayOfFloatPoint points_;
};

// ---- Dashes ------------------------------------------------------------------

// Splits one contour into dashes of length `dash` separated by gaps of length
// `gap` (pixels), the pattern flowing on around corners; a closed contour
// also runs along its closing segment.  Each dash is a list of points in
// 16.16 fixed point.  Empty for an empty contour or a length not above 0.
// When a boundary falls exactly on a segment's end the dash ends (or
// starts) at that end.
TArrayOfArrayOfFixedPoint SplitDashes(const TArrayOfFixedPoint& contour, double dash, double gap, bool closed);

// ---- Curves ------------------------------------------------------------------

// Flattened Bezier curves: the points after the start point up to and
// including the end point, close enough for drawing at one pixel per unit
// (Anti-Grain Geometry's subdivision).
void FlattenQuadratic(TFloatPoint p0, TFloatPoint c, TFloatPoint p1, TArrayOfFloatPoint& out);
void FlattenCubic(TFloatPoint p0, TFloatPoint c0, TFloatPoint c1, TFloatPoint p1, TArrayOfFloatPoint& out);

// Smooth point sequences from a contour of control points:
// cubic Bezier: points 0, 3, 6, ... are anchors and the two points between
// consecutive anchors their control points (a short tail is joined by
// straight segments); quadratic Bezier: points 0, 2, 4, ... are anchors and
// the point between two anchors their control point; cubic spline: a
// uniform Catmull-Rom spline through every point; quadratic spline: from the
// first to the last point through the midpoints of the inner points, each
// inner point the control point of one quadratic arc.
TArrayOfFixedPoint CubicBezierPoints(const TArrayOfFixedPoint& pts);
TArrayOfFixedPoint QuadraticBezierPoints(const TArrayOfFixedPoint& pts);
TArrayOfFixedPoint CubicSplinePoints(const TArrayOfFixedPoint& pts);
TArrayOfFixedPoint QuadraticSplinePoints(const TArrayOfFixedPoint& pts);

}  // namespace vx
