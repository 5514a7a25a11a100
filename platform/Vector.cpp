/*
 * Turns polygons, thick lines, dashes and curves into point lists, and paints filled shapes
 * through the AGG rasteriser. A fill first checks that there is something to paint, then sets up
 * clipping and the fill rule, adds every contour to one rasteriser and blends the resulting
 * coverage spans into the bitmap. A thick line is first stroked into outline contours, which then
 * take that same path as a winding fill. Dash and curve functions draw nothing; they return points
 * for the caller to use. Fixed-point coordinates are converted to floating point for the geometry
 * and rounded back where a result is stored as fixed.
 */
#include "platform/Vector.h"

#include <agg_conv_stroke.h>
#include <agg_curves.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Rounding.h"

namespace vx {

// 1.5 becomes 98304. Values outside the range of TFixed stop at its limits instead of wrapping in
// the final cast.
TFixed FloatToFixed(double v) {
  const int64_t r = RoundHalfEven64(v * 65536.0);
  if (r > std::numeric_limits<TFixed>::max()) return std::numeric_limits<TFixed>::max();
  if (r < std::numeric_limits<TFixed>::min()) return std::numeric_limits<TFixed>::min();
  return TFixed(r);
}

// With y growing downwards a positive angle turns anticlockwise on screen: (1, 0) about the origin
// by 90 degrees lands on (0, -1).
TFloatPoint RotatePoint(TFloatPoint p, double cx, double cy, double degrees) {
  const double a = degrees * M_PI / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const double x = p.X - cx, y = p.Y - cy;
  return TFloatPoint{cx + x * c + y * s, cy - x * s + y * c};
}

// ---- Fillers -----------------------------------------------------------------

void TSolidFiller::FillLine(TColor32* colors, int, int, int count) const { std::fill(colors, colors + count, Color); }

// The colour is stored even when the answer is false. A true result lets RenderScanlines skip
// FillLine and write the colour directly.
bool TSolidFiller::OpaqueSolid(TColor32& color) const {
  color = Color;
  return AlphaComponent(Color) == 255;
}

// Repeats the pattern in both directions from its offset. Pattern must have a non-zero width and
// height, because both are divisors here.
void TBitmapPolygonFiller::FillLine(TColor32* colors, int x, int y, int count) const {
  const int w = Pattern->Width(), h = Pattern->Height();
  int py = (y - OffsetY) % h;
  // The remainder keeps the sign of the dividend, so pixels left of or above the offset need one
  // period added: -3 in a period of 8 becomes 5.
  if (py < 0) py += h;
  int px = (x - OffsetX) % w;
  if (px < 0) px += w;
  const TColor32* row = Pattern->ScanLine(py);
  const bool scale = Pattern->DrawMode == TDrawMode::dmBlend && Pattern->MasterAlpha < 255;
  while (count > 0) {
    // Copies up to the pattern's right edge and then restarts at column 0. With w = 8, px = 5 and
    // count = 12 the runs are 3, 8 and 1 pixels.
    const int run = std::min(count, w - px);
    std::copy(row + px, row + px + run, colors);
    // Scales the copied colours, so the pattern bitmap itself stays unchanged.
    if (scale) {
      for (int i = 0; i < run; ++i)
        colors[i] = SetAlpha(colors[i], uint8_t(Div255Round(AlphaComponent(colors[i]) * Pattern->MasterAlpha)));
    }
    colors += run;
    count -= run;
    px = 0;
  }
}

// ---- Rasterising -------------------------------------------------------------

namespace {

// Clipped in real coordinates before they become the rasteriser's 24.8
// integers, so a shape far outside the target (a huge text, a wild
// transform) is cut exactly instead of overflowing.
using TRasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;

// Sweeps the rasteriser's scanlines into dst with the filler's colours.
void RenderScanlines(TRasterizer& ras, TBitmap32& dst, const TPolygonFiller& filler) {
  // False means that no shape left any coverage; the horizontal bounds used next are meaningful
  // only after this call has succeeded.
  if (!ras.rewind_scanlines()) return;
  agg::scanline_u8 sl;
  sl.reset(ras.min_x(), ras.max_x());
  TColor32 solid = 0;
  const bool opaqueSolid = filler.OpaqueSolid(solid);
  const bool merge = dst.CombineMode == TCombineMode::cmMerge;
  std::vector<TColor32> colors;
  while (ras.sweep_scanline(sl)) {
    const int y = sl.y();
    // Spans are written without a further bounds check, relying on the clip box that
    // PrepareRasterizer set from the target's clip rectangle.
    TColor32* row = dst.ScanLine(y);
    auto span = sl.begin();
    // This scanline type stores one coverage value per pixel, so len is positive and covers can be
    // indexed along the span.
    for (unsigned n = sl.num_spans(); n; --n, ++span) {
      const int x = span->x;
      const int len = span->len;
      const uint8_t* covers = span->covers;
      TColor32* d = row + x;
      if (opaqueSolid) {
        for (int i = 0; i < len; ++i) {
          const uint32_t c = covers[i];
          if (c == 255)
            d[i] = solid;
          else if (c)
            d[i] = merge ? MergeRegEx(solid, d[i], c) : BlendRegEx(solid, d[i], c);
        }
        continue;
      }
      // The buffer only grows and is reused from span to span, so a fill allocates rarely.
      if (colors.size() < size_t(len)) colors.resize(size_t(len));
      filler.FillLine(colors.data(), x, y, len);
      for (int i = 0; i < len; ++i) {
        const uint32_t c = covers[i];
        if (!c) continue;
        const TColor32 f = colors[i];
        // Full coverage alone is not enough to overwrite: a translucent filler colour still has to
        // be mixed with the pixel below.
        if (c == 255 && AlphaComponent(f) == 255)
          d[i] = f;
        else
          d[i] = merge ? MergeRegEx(f, d[i], c) : BlendRegEx(f, d[i], c);
      }
    }
  }
}

// Has to run before contours are added, since lines are clipped as they enter the rasteriser.
// Without antialiasing the threshold turns coverage into all or nothing, so a pixel is painted
// fully once it is at least half covered.
void PrepareRasterizer(TRasterizer& ras, const TBitmap32& dst, TPolyFillMode mode, bool antialiased) {
  const TRect clip = dst.ClipRect();
  ras.clip_box(clip.Left, clip.Top, clip.Right, clip.Bottom);
  ras.filling_rule(mode == TPolyFillMode::pfWinding ? agg::fill_non_zero : agg::fill_even_odd);
  if (!antialiased) ras.gamma(agg::gamma_threshold(0.5));
}

// Checked before any rasterising, so an empty target is never asked for a scanline and an idle
// filler is never called.
bool NothingToPaint(const TBitmap32& dst, const TPolygonFiller& filler) {
  return dst.Empty() || dst.ClipRect().IsEmpty() || filler.PaintsNothing();
}

// Coordinates beyond this many pixels are dropped with their contour (no
// target comes near; the clipper's arithmetic stays exact below it).
constexpr double kMaxCoordinate = 1e12;

template <class Points, class ToFloat>
void AddToRasterizer(TRasterizer& ras, const Points& pts, ToFloat toFloat) {
  if (pts.size() < 2) return;
  // The whole contour is tested before its first point is added, so a bad point drops the contour
  // entirely rather than leaving part of it behind.
  for (const auto& q : pts) {
    const TFloatPoint p = toFloat(q);
    if (!(std::fabs(p.X) <= kMaxCoordinate && std::fabs(p.Y) <= kMaxCoordinate)) return;  // NaN too
  }
  const TFloatPoint p0 = toFloat(pts[0]);
  ras.move_to_d(p0.X, p0.Y);
  for (size_t i = 1; i < pts.size(); ++i) {
    const TFloatPoint p = toFloat(pts[i]);
    ras.line_to_d(p.X, p.Y);
  }
  // Joins the last point back to the first, so callers need not repeat the starting point.
  ras.close_polygon();
}

}  // namespace

// All contours share one rasteriser, which lets them cut holes in each other: by overlap under the
// even-odd rule, or by opposite direction under the winding rule.
void FillContours(TBitmap32& dst, const std::vector<TArrayOfFloatPoint>& contours, TPolyFillMode mode,
                  bool antialiased, const TPolygonFiller& filler) {
  if (NothingToPaint(dst, filler)) return;
  TRasterizer ras;
  PrepareRasterizer(ras, dst, mode, antialiased);
  for (const auto& c : contours) AddToRasterizer(ras, c, [](const TFloatPoint& p) { return p; });
  RenderScanlines(ras, dst, filler);
}

// ---- Polygons ----------------------------------------------------------------

void TPolygon32::Add(TFixedPoint p) {
  // The first point opens a contour by itself, so NewLine is needed only between contours.
  if (Points.empty()) Points.emplace_back();
  Points.back().push_back(p);
}

// Extends the current contour; AddContour is the call that starts a separate one.
void TPolygon32::AddPoints(const TArrayOfFixedPoint& pts) {
  if (Points.empty()) Points.emplace_back();
  Points.back().insert(Points.back().end(), pts.begin(), pts.end());
}

void TPolygon32::NewLine() {
  // Repeated calls leave a single empty contour at the end, not several.
  if (Points.empty() || !Points.back().empty()) Points.emplace_back();
}

void TPolygon32::AddContour(TArrayOfFixedPoint contour) {
  // Reuses the empty contour that NewLine leaves. Points added later with Add continue this
  // contour.
  if (!Points.empty() && Points.back().empty())
    Points.back() = std::move(contour);
  else
    Points.push_back(std::move(contour));
}

// Counts points rather than contours, so a polygon holding only empty contours is empty too.
bool TPolygon32::Empty() const { return PointCount() == 0; }

size_t TPolygon32::PointCount() const {
  size_t n = 0;
  for (const auto& c : Points) n += c.size();
  return n;
}

// Copies the drawing settings only; the points stay as they are.
void TPolygon32::CopyPropertiesOf(const TPolygon32& other) {
  Antialiased = other.Antialiased;
  AntialiasMode = other.AntialiasMode;
  Closed = other.Closed;
  FillMode = other.FillMode;
}

void TPolygon32::Offset(TFixed dx, TFixed dy) {
  for (auto& c : Points)
    for (auto& p : c) {
      // Added as unsigned because overflow of signed integers is undefined in C++; unsigned
      // addition wraps.
      p.X = TFixed(uint32_t(p.X) + uint32_t(dx));
      p.Y = TFixed(uint32_t(p.Y) + uint32_t(dy));
    }
}

// The result is stored in fixed point again, so rounding adds up over successive transforms.
void TPolygon32::Transform(const TAffineTransformation& t) {
  for (auto& c : Points)
    for (auto& p : c) {
      const TFloatPoint q = t.Transform(FloatPoint(p));
      p = FixedPoint(q.X, q.Y);
    }
}

TFixedRect TPolygon32::GetBoundsRectFixed() const {
  TFixedRect r;
  bool first = true;
  for (const auto& c : Points)
    for (const auto& p : c) {
      // Seeds the box from the first point, so the rectangle's default values never stretch it.
      // Without points the default rectangle is returned.
      if (first) {
        r = TFixedRect{p.X, p.Y, p.X, p.Y};
        first = false;
        continue;
      }
      r.Left = std::min(r.Left, p.X);
      r.Top = std::min(r.Top, p.Y);
      r.Right = std::max(r.Right, p.X);
      r.Bottom = std::max(r.Bottom, p.Y);
    }
  return r;
}

void TPolygon32::DrawFill(TBitmap32& dst, TColor32 color) const { DrawFill(dst, TSolidFiller(color)); }

void TPolygon32::DrawFill(TBitmap32& dst, const TPolygonFiller& filler) const {
  if (NothingToPaint(dst, filler)) return;
  TRasterizer ras;
  PrepareRasterizer(ras, dst, FillMode, Antialiased);
  // Converts points as they are added, which avoids building a floating-point copy of each
  // contour.
  for (const auto& c : Points) AddToRasterizer(ras, c, [](const TFixedPoint& p) { return FloatPoint(p); });
  RenderScanlines(ras, dst, filler);
}

// Strokes each contour one pixel wide, whatever FillMode and Antialiased say, because the line has
// its own fixed settings. Contours are drawn one after another, so a translucent colour is blended
// twice where two of them cross.
void TPolygon32::DrawEdge(TBitmap32& dst, TColor32 color) const {
  TLine32 line;
  line.EndStyle = Closed ? TEndStyle::esClosed : TEndStyle::esButt;
  for (const auto& c : Points) {
    line.SetPoints(c);
    line.Draw(dst, 1.0, color);
  }
}

// ---- Thick lines -------------------------------------------------------------

namespace {

// Shoelace formula; the sign tells the direction of travel, so callers that want the size take the
// absolute value. The square (0,0), (2,0), (2,2), (0,2) sums to 8 and gives 4.
double ContourArea(const TArrayOfFloatPoint& c) {
  double a = 0;
  for (size_t i = 0, n = c.size(); i < n; ++i) {
    const TFloatPoint& p = c[i];
    const TFloatPoint& q = c[(i + 1) % n];
    a += p.X * q.Y - q.X * p.Y;
  }
  return a / 2;
}

}  // namespace

void TLine32::SetPoints(const TArrayOfFixedPoint& pts) {
  points_.clear();
  points_.reserve(pts.size());
  for (const auto& p : pts) points_.push_back(FloatPoint(p));
}

std::vector<TArrayOfFloatPoint> TLine32::GetOutline(double width) const {
  std::vector<TArrayOfFloatPoint> out;
  // Written as a negation so that a NaN width is refused along with zero and negative ones.
  if (!(width > 0) || !std::isfinite(width) || points_.size() < 2) return out;
  agg::path_storage path;
  path.move_to(points_[0].X, points_[0].Y);
  for (size_t i = 1; i < points_.size(); ++i) path.line_to(points_[i].X, points_[i].Y);
  const bool closed = EndStyle == TEndStyle::esClosed;
  // Closing the path makes the stroker emit two contours, one for each side of the line, instead
  // of one that runs around both ends. No caps are drawn then.
  if (closed) path.close_polygon();
  agg::conv_stroke<agg::path_storage> stroke(path);
  stroke.width(width);
  stroke.miter_limit(MiterLimit);
  switch (JoinStyle) {
    case TJoinStyle::jsMitered: stroke.line_join(agg::miter_join); break;
    case TJoinStyle::jsBevelled: stroke.line_join(agg::bevel_join); break;
    case TJoinStyle::jsRounded: stroke.line_join(agg::round_join); break;
  }
  switch (EndStyle) {
    case TEndStyle::esButt:
    case TEndStyle::esClosed: stroke.line_cap(agg::butt_cap); break;
    case TEndStyle::esSquared: stroke.line_cap(agg::square_cap); break;
    case TEndStyle::esRounded: stroke.line_cap(agg::round_cap); break;
  }
  // Round joins and caps are flattened to 1/16 pixel up to a width
  // of 2000; wider lines keep the same number of points per arc (so a huge
  // width cannot ask for millions of them).
  stroke.approximation_scale(std::min(2.0, 4000.0 / width));
  stroke.rewind(0);
  double x = 0, y = 0;
  unsigned cmd;
  // A move-to opens a new contour. End-of-polygon commands match neither branch and are skipped,
  // since the filler closes contours itself.
  while (!agg::is_stop(cmd = stroke.vertex(&x, &y))) {
    if (agg::is_move_to(cmd)) {
      out.emplace_back();
      out.back().push_back(TFloatPoint{x, y});
    } else if (agg::is_vertex(cmd)) {
      if (out.empty()) out.emplace_back();
      out.back().push_back(TFloatPoint{x, y});
    }
  }
  // Fewer than three points enclose no area.
  std::erase_if(out, [](const TArrayOfFloatPoint& c) { return c.size() < 3; });
  // Puts the larger contour first; GetOuterEdge and GetInnerEdge pick their result by this order.
  if (closed && out.size() == 2 && std::fabs(ContourArea(out[0])) < std::fabs(ContourArea(out[1])))
    std::swap(out[0], out[1]);
  return out;
}

namespace {
TArrayOfFixedPoint ToFixed(const TArrayOfFloatPoint& c) {
  TArrayOfFixedPoint r;
  r.reserve(c.size());
  for (const auto& p : c) r.push_back(FixedPoint(p.X, p.Y));
  return r;
}
}  // namespace

// For an open line this is the complete outline, with both sides and the caps.
TArrayOfFixedPoint TLine32::GetOuterEdge(double width) const {
  auto o = GetOutline(width);
  return o.empty() ? TArrayOfFixedPoint{} : ToFixed(o[0]);
}

// Empty for open lines, and for closed ones whose stroke did not leave a second contour.
TArrayOfFixedPoint TLine32::GetInnerEdge(double width) const {
  if (EndStyle != TEndStyle::esClosed) return {};
  auto o = GetOutline(width);
  return o.size() < 2 ? TArrayOfFixedPoint{} : ToFixed(o[1]);
}

TPolygon32 TLine32::GetOutlinePolygon(double width) const {
  TPolygon32 p;
  // With the winding rule, places where the outline overlaps itself stay filled; even-odd would
  // turn them into holes.
  p.FillMode = TPolyFillMode::pfWinding;
  for (const auto& c : GetOutline(width)) p.Points.push_back(ToFixed(c));
  return p;
}

void TLine32::Draw(TBitmap32& dst, double width, TColor32 color) const { Draw(dst, width, TSolidFiller(color)); }

void TLine32::Draw(TBitmap32& dst, double width, const TPolygonFiller& filler) const {
  // The outline stays in floating point here, which avoids the rounding and range limit of fixed
  // coordinates.
  FillContours(dst, GetOutline(width), TPolyFillMode::pfWinding, true, filler);
}

// ---- Dashes ------------------------------------------------------------------

TArrayOfArrayOfFixedPoint SplitDashes(const TArrayOfFixedPoint& contour, double dash, double gap, bool closed) {
  TArrayOfArrayOfFixedPoint result;
  // Both lengths must be positive, as the loop below ends only by subtracting them from run. A gap
  // of zero therefore gives no dashes rather than a solid line.
  if (contour.empty() || !(dash > 0) || !(gap > 0)) return result;
  result.push_back({contour[0]});
  bool inDash = true;
  // Distance covered since the current dash or gap began. It carries over from one segment to the
  // next, so the pattern continues around corners.
  double run = 0;
  auto append = [&](TFloatPoint p) {
    const TFixedPoint f = FixedPoint(p.X, p.Y);
    auto& cur = result.back();
    // Skips a point equal to the previous one, as happens when a dash ends exactly on a corner or
    // two points round to the same fixed position.
    if (cur.empty() || !(cur.back() == f)) cur.push_back(f);
  };
  auto segment = [&](TFixedPoint a, TFixedPoint b) {
    TFloatPoint start = FloatPoint(a);
    const TFloatPoint end = FloatPoint(b);
    double len = std::hypot(end.X - start.X, end.Y - start.Y);
    // Coinciding points have no direction, and the division below needs a non-zero length.
    if (len <= 0) return;
    const double dx = (end.X - start.X) / len, dy = (end.Y - start.Y) / len;
    run += len;
    for (;;) {
      const double limit = inDash ? dash : gap;
      if (run < limit) {
        // A dash that goes on past the corner keeps the corner as a point and bends there.
        if (inDash) append(end);
        return;
      }
      // run already includes the whole rest of the segment, so run - limit is the overshoot and
      // move the distance to the switch. From 0 to 10 with dash 4 and gap 2, the moves are 4, 2
      // and 4, giving dashes 0 to 4 and 6 to 10.
      const double move = len - (run - limit);
      start = TFloatPoint{start.X + dx * move, start.Y + dy * move};
      len -= move;
      run -= limit;
      if (inDash) {
        append(start);
        result.emplace_back();
        inDash = false;
      } else {
        append(start);
        inDash = true;
      }
    }
  };
  for (size_t k = 1; k < contour.size(); ++k) segment(contour[k - 1], contour[k]);
  // The closing segment continues the same pattern; a dash that reaches the start is not merged
  // with the first one.
  if (closed && contour.size() > 1) segment(contour.back(), contour[0]);
  // Removes the empty list opened by a gap at the end, and dashes of a single point.
  std::erase_if(result, [](const TArrayOfFixedPoint& d) { return d.size() < 2; });
  return result;
}

// ---- Curves ------------------------------------------------------------------

namespace {
template <class Curve>
void TakeCurve(Curve& c, TArrayOfFloatPoint& out) {
  c.rewind(0);
  double x = 0, y = 0;
  unsigned cmd;
  bool first = true;
  while (!agg::is_stop(cmd = c.vertex(&x, &y))) {
    // Leaves out the start point because the caller's list already ends with it; chained curves
    // then share their joints without duplicates.
    if (first) {  // the start point
      first = false;
      continue;
    }
    out.push_back(TFloatPoint{x, y});
  }
}
}  // namespace

// Appends the points after p0 up to the end of the curve, so the caller must have stored p0 first.
void FlattenQuadratic(TFloatPoint p0, TFloatPoint c, TFloatPoint p1, TArrayOfFloatPoint& out) {
  agg::curve3_div curve(p0.X, p0.Y, c.X, c.Y, p1.X, p1.Y);
  TakeCurve(curve, out);
}

void FlattenCubic(TFloatPoint p0, TFloatPoint c0, TFloatPoint c1, TFloatPoint p1, TArrayOfFloatPoint& out) {
  agg::curve4_div curve(p0.X, p0.Y, c0.X, c0.Y, c1.X, c1.Y, p1.X, p1.Y);
  TakeCurve(curve, out);
}

namespace {
TArrayOfFixedPoint Fixed(const TArrayOfFloatPoint& pts) { return ToFixed(pts); }
TFloatPoint Mid(TFloatPoint a, TFloatPoint b) { return TFloatPoint{(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }
}  // namespace

TArrayOfFixedPoint CubicBezierPoints(const TArrayOfFixedPoint& pts) {
  if (pts.size() < 2) return pts;
  TArrayOfFloatPoint out{FloatPoint(pts[0])};
  size_t i = 0;
  // Each curve starts at the end point of the one before. Nine points make two curves from points
  // 0 to 6, and points 7 and 8 follow as straight lines.
  for (; i + 3 < pts.size(); i += 3)
    FlattenCubic(FloatPoint(pts[i]), FloatPoint(pts[i + 1]), FloatPoint(pts[i + 2]), FloatPoint(pts[i + 3]), out);
  // i stands on the last point already stored, hence the step before copying the rest.
  for (++i; i < pts.size(); ++i) out.push_back(FloatPoint(pts[i]));
  return Fixed(out);
}

TArrayOfFixedPoint QuadraticBezierPoints(const TArrayOfFixedPoint& pts) {
  if (pts.size() < 2) return pts;
  TArrayOfFloatPoint out{FloatPoint(pts[0])};
  size_t i = 0;
  // Same scheme with one control point per curve: six points make two curves and one straight line
  // to point 5.
  for (; i + 2 < pts.size(); i += 2)
    FlattenQuadratic(FloatPoint(pts[i]), FloatPoint(pts[i + 1]), FloatPoint(pts[i + 2]), out);
  for (++i; i < pts.size(); ++i) out.push_back(FloatPoint(pts[i]));
  return Fixed(out);
}

// The curve passes through every given point. Fewer than three points are returned unchanged.
TArrayOfFixedPoint CubicSplinePoints(const TArrayOfFixedPoint& pts) {
  if (pts.size() < 3) return pts;
  const size_t n = pts.size();
  // Indices outside the list repeat the first or last point, which gives the end segments the
  // neighbours they lack. The index is signed because the first segment asks for -1.
  auto at = [&](ptrdiff_t k) { return FloatPoint(pts[size_t(std::clamp<ptrdiff_t>(k, 0, ptrdiff_t(n) - 1))]); };
  TArrayOfFloatPoint out{at(0)};
  for (size_t i = 0; i + 1 < n; ++i) {
    const TFloatPoint p0 = at(ptrdiff_t(i) - 1), p1 = at(ptrdiff_t(i)), p2 = at(ptrdiff_t(i) + 1),
                      p3 = at(ptrdiff_t(i) + 2);
    // The slope at a point is half the distance between its neighbours, and a Bezier handle is a
    // third of that, hence the 6. For x values 0, 6, 12 the first segment gets handles at 1 and 4.
    const TFloatPoint c0{p1.X + (p2.X - p0.X) / 6, p1.Y + (p2.Y - p0.Y) / 6};
    const TFloatPoint c1{p2.X - (p3.X - p1.X) / 6, p2.Y - (p3.Y - p1.Y) / 6};
    FlattenCubic(p1, c0, c1, p2, out);
  }
  return Fixed(out);
}

// Only the first and last points are sure to lie on the curve; the ones between act as control
// points.
TArrayOfFixedPoint QuadraticSplinePoints(const TArrayOfFixedPoint& pts) {
  if (pts.size() < 3) return pts;
  const size_t n = pts.size();
  TArrayOfFloatPoint out{FloatPoint(pts[0])};
  TFloatPoint from = FloatPoint(pts[0]);
  for (size_t i = 1; i + 1 < n; ++i) {
    const TFloatPoint c = FloatPoint(pts[i]);
    // Pieces meet halfway between two control points, where both have the same direction, so the
    // joint is smooth. The last piece ends on the final point: four points give two pieces, joined
    // midway between points 1 and 2.
    const TFloatPoint to = (i + 2 == n) ? FloatPoint(pts[n - 1]) : Mid(c, FloatPoint(pts[i + 1]));
    FlattenQuadratic(from, c, to, out);
    from = to;
  }
  return Fixed(out);
}

}  // namespace vx
