/*
 * Keeps an open outline of fixed-point contours and paints it as a stroke: Change sizes the
 * buffer, RenderCurve shifts a copy of the points into it, BuildCurve smooths that copy and mFill
 * draws it. The stored points stay unsmoothed, so editing, loading and saving work on the user's
 * own points. Points and client rectangle follow each other: point edits end in ClientToPoints,
 * and a new client stretches the points in DoSetLocation. During a drag mDrag and the force state
 * hold back the refit until MouseUp. Point moves note their own values, which HistoryAction
 * replays through the same methods.
 */
#include "nox/NoxLayerCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

#include "nox/NoxProps.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "platform/Rounding.h"
#include "platform/Vector.h"

namespace nox {

namespace {

// A number outside 0 to 4 falls back to the flat mode, so 7 becomes lcm_Flat and the switch in
// BuildCurve meets a known mode.
TNoxLayerCurveMode ModeOf(int v) { return v >= 0 && v <= 4 ? TNoxLayerCurveMode(v) : lcm_Flat; }

TFloatPoint PointOf(const vx::TFixedPoint& p) { return {vx::FixedToFloat(p.X), vx::FixedToFloat(p.Y)}; }

// Runs Step with the history switched off (the history's own records of
// the step are left out), switching it back on afterwards.
template <class F>
void WithoutHistory(TNoxHistory* History, F Step) {
  // With no history, or one already off, was is false and neither switch happens, so a nested call
  // cannot turn the history back on too early.
  const bool was = History && History->Enable();
  if (was) History->SetEnable(false);
  TNoxFinally back([&] {
    if (was) History->SetEnable(true);
  });
  Step();
}

// Fixed coordinates moved in 64 bits and held within the fixed range, so
// points from a document at the edge of the range cannot wrap around.
vx::TFixed MovedFixed(vx::TFixed v, int64_t d) {
  // For example, INT32_MAX plus 65536 (1.0 in 16.16) is 2147549183 in 64 bits and is held at
  // 2147483647; in 32 bits it would have turned negative.
  const int64_t r = int64_t(v) + d;
  return vx::TFixed(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

void MoveContour(vx::TArrayOfFixedPoint& Contour, int64_t dx, int64_t dy) {
  for (vx::TFixedPoint& p : Contour) p = {MovedFixed(p.X, dx), MovedFixed(p.Y, dy)};
}

void MovePolygon(vx::TPolygon32& Polygon, int64_t dx, int64_t dy) {
  for (vx::TArrayOfFixedPoint& c : Polygon.Points) MoveContour(c, dx, dy);
}

}  // namespace

void TNoxLayerCurve::Construct() {
  inherited::Construct();
  mPolygon = vx::TPolygon32();
  mPolygon.Antialiased = true;
  mPolygon.AntialiasMode = vx::TAntialiasMode::am32times;
  mPolygon.FillMode = vx::TPolyFillMode::pfWinding;
  mPolygon.Closed = false;
  mMode = lcm_Flat;
  mFill = Create<TNoxStrokePolygon>(this);
  mFill->SetEnable(true);
  mFill->SetSolid(0xFF7F7F00u);
  // -1 means no point is grabbed; MouseMove reads a negative mDragCluster as a drag of the whole
  // curve.
  mDragCluster = -1;
  mDragVertex = -1;
  mTempBound = {0, 0, 0, 0};
  mTempPoint = {0, 0};
}

void TNoxLayerCurve::Destruct() {
  if (mFill) mFill->Free();
  mFill = nullptr;
  inherited::Destruct();
}

// The points have their own keys (one "Cluster" element per contour).
const auto& TNoxLayerCurve::Props() {
  // Built on the first call and shared by all curve layers. The same rows drive assignment, undo,
  // loading and saving, so a plain field listed here takes part in all four.
  static const auto rows = NoxProps(
      NoxProp("Mode", &TNoxLayerCurve::mMode, lcm_Flat, [](const TNoxLayerCurve&, TNoxLayerCurveMode m) { return ModeOf(int(m)); }));
  return rows;
}

// A source that is not a curve layer gives only its inherited data. The fill is copied before the
// level test, the points and the mode only after it has passed.
void TNoxLayerCurve::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  auto* src = NoxCast<TNoxLayerCurve>(From);
  if (!src) return;
  mFill->Assign(src->mFill);
  if (!AssignLevel(From, Target, StaticClass())) return;
  mPolygon = src->mPolygon;
  Props().Assign(*this, *src);
}

void TNoxLayerCurve::SetMode(TNoxLayerCurveMode v) {
  // Brought into range before the comparison, so an unknown value set on a layer that is already
  // flat changes nothing.
  v = ModeOf(int(v));
  if (v != mMode) DoSetMode(v, mMode);
}

void TNoxLayerCurve::DoSetMode(TNoxLayerCurveMode NewValue, TNoxLayerCurveMode OldValue) {
  SetProp("Mode", mMode, NewValue, OldValue);
}

TFloatRect TNoxLayerCurve::PointsBound() const { return mPolygon.GetBoundsRect(); }

void TNoxLayerCurve::ClientToPoints() {
  // Without points the client keeps its rectangle. With points, the client takes their exact box;
  // when the two agree, the mapping in DoSetLocation leaves the points in place and the curve is
  // not distorted.
  if (mPolygon.PointCount() == 0) return;
  SetClient(PointsBound());
}

void TNoxLayerCurve::MovePoint(int Cluster, int Vertex, TFloatPoint Point) {
  if (Cluster < 0 || Vertex < 0 || size_t(Cluster) >= mPolygon.Points.size()) return;
  vx::TArrayOfFixedPoint& contour = mPolygon.Points[size_t(Cluster)];
  if (size_t(Vertex) >= contour.size()) return;
  const TFloatPoint old = PointOf(contour[size_t(Vertex)]);
  // Compared in single precision, so a difference lost in that rounding opens no undo step.
  if (float(old.X) == float(Point.X) && float(old.Y) == float(Point.Y)) return;

  TNoxUpdateBatch batch(this, 2);
  const TNoxHistoryStep step(History, this);
  const bool recording = step.Opened();
  if (recording) {
    TNoxHistoryNote* n = History->ActiveNote();
    // "MovePoint" is only a marker whose presence HistoryAction tests. Cluster and vertex carry
    // the same value for undo and redo, because both address the same point; only the coordinate
    // has a distinct new and old value.
    n->SetValue(this, "MovePoint", TNoxVariant(int32_t(0)), TNoxVariant(int32_t(0)), false);
    n->SetValue(this, "MovePointCluster", TNoxVariant(int32_t(Cluster)), TNoxVariant(int32_t(Cluster)), false);
    n->SetValue(this, "MovePointVertex", TNoxVariant(int32_t(Vertex)), TNoxVariant(int32_t(Vertex)), false);
    n->SetValue(this, "MovePointCoord", Point, old);
  }
  // The refit of the client below is left out of the history, since replaying the move refits it
  // again. Without a step of its own, the call passes null and leaves the history switch alone.
  WithoutHistory(recording ? History : nullptr, [&] {
    // Read before the point is overwritten, as the control points need the distance the anchor
    // travelled.
    const vx::TFixedPoint was = contour[size_t(Vertex)];
    const vx::TFixedPoint now{vx::FloatToFixed(Point.X), vx::FloatToFixed(Point.Y)};
    contour[size_t(Vertex)] = now;
    if (mMode == lcm_CubicBezier && Vertex % 3 == 0) {
      // An anchor takes its control points along.
      const int64_t dx = int64_t(now.X) - was.X, dy = int64_t(now.Y) - was.Y;
      // Moving vertex 3 by 10 also moves vertices 2 and 4 by 10. The first anchor has no point
      // before it and a last one none after it, hence the two checks. A replay makes them follow
      // again, so the note holds only the anchor.
      auto follow = [&](size_t i) { contour[i] = {MovedFixed(contour[i].X, dx), MovedFixed(contour[i].Y, dy)}; };
      if (Vertex >= 3) follow(size_t(Vertex - 1));
      if (size_t(Vertex) + 1 < contour.size()) follow(size_t(Vertex + 1));
    }
    if (!mDrag) ClientToPoints();
  });
}

void TNoxLayerCurve::MovePoints(int Cluster, TFloatPoint Offset) {
  if (Offset.X == 0 && Offset.Y == 0) return;
  // -1 is the one negative cluster accepted. The check comes before the step is opened, so a
  // refused call leaves no undo step behind.
  if (Cluster < -1 || (Cluster >= 0 && size_t(Cluster) >= mPolygon.Points.size())) return;
  TNoxUpdateBatch batch(this, 2);
  const TNoxHistoryStep step(History, this);
  const bool recording = step.Opened();
  if (recording) {
    TNoxHistoryNote* n = History->ActiveNote();
    n->SetValue(this, "MovePoints", TNoxVariant(int32_t(0)), TNoxVariant(int32_t(0)), false);
    n->SetValue(this, "MovePointsCluster", TNoxVariant(int32_t(Cluster)), TNoxVariant(int32_t(Cluster)), false);
    // The old value is the negated offset, so undo is simply another move: an offset of (5, -2) is
    // undone by MovePoints with (-5, 2).
    n->SetValue(this, "MovePointsOffset", Offset, TFloatPoint{-Offset.X, -Offset.Y}, true);
  }
  WithoutHistory(recording ? History : nullptr, [&] {
    // Every cluster, or the one named, moves by the same signed offset, so
    // the undo (the negated offset) always takes the points back.
    const int64_t dx = vx::FloatToFixed(Offset.X), dy = vx::FloatToFixed(Offset.Y);
    if (Cluster == -1)
      MovePolygon(mPolygon, dx, dy);
    else
      MoveContour(mPolygon.Points[size_t(Cluster)], dx, dy);
    if (!mDrag) ClientToPoints();
  });
}

// Replays a noted edit by calling the edit method again with the value that belongs to Action. A
// point move lacking its cluster, vertex or coordinate is skipped, while a MovePoints note without
// a cluster is taken as -1, all clusters.
void TNoxLayerCurve::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  if (Note && (Action == fha_Undo || Action == fha_Redo)) {
    if (Note->GetValue(this, "MovePoint")) {
      TNoxVariant c, v;
      TFloatPoint p;
      if (Note->GetValue(this, "MovePointCluster", Action, c) && Note->GetValue(this, "MovePointVertex", Action, v) &&
          Note->GetValue(this, "MovePointCoord", Action, p))
        MovePoint(VarToInt(c), VarToInt(v), p);
    }
    if (Note->GetValue(this, "MovePoints")) {
      TNoxVariant c;
      const int cluster = Note->GetValue(this, "MovePointsCluster", Action, c) ? VarToInt(c) : -1;
      TFloatPoint off;
      if (Note->GetValue(this, "MovePointsOffset", Action, off)) MovePoints(cluster, off);
    }
    Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  }
  inherited::HistoryAction(Action, Note);
}

void TNoxLayerCurve::DoSetLocation(const TFloatRect& NewValue, const TFloatRect& OldValue) {
  TNoxUpdateBatch batch(this, 0);
  // Must come first: the mapping below reads Client(), which has to be the new rectangle by then,
  // while the points still lie in their old box.
  inherited::DoSetLocation(NewValue, OldValue);
  if (mPolygon.PointCount() == 0) return;
  // The points follow the client: moved and stretched onto it.
  const TFloatRect box = PointsBound(), c = Client();
  double bw = box.Width(), bh = box.Height();
  // A horizontal or vertical line has a box without height or width. Its points all sit at offset
  // 0 on that axis, so a divisor of 1 avoids the division by zero and the scale has no effect on
  // them.
  if (bw == 0) bw = 1;
  if (bh == 0) bh = 1;
  vx::TAffineTransformation t;
  // The box goes to the origin before scaling, otherwise its distance from the origin would be
  // scaled too. With a box from 10 to 30 and a client from 100 to 140 the scale is 2, so x = 15
  // becomes 5, then 10, then 110.
  t.Translate(-box.Left, -box.Top);
  t.Scale(c.Width() / bw, c.Height() / bh);
  t.Translate(c.Left, c.Top);
  mPolygon.Transform(t);
}

void TNoxLayerCurve::ForceEnd() {
  // Refits only when no force is left, and before the inherited handler runs. This does not look
  // at mDrag, which MouseUp clears only afterwards.
  if (!Force()) ClientToPoints();
  inherited::ForceEnd();
}

void TNoxLayerCurve::Change() {
  const double s = mFill->Enable() ? mFill->Width() : 0;
  // The stroke reaches beyond the points' box and needs room around it: a width of 6 gives 6 / 1.2
  // + 1 = 6 units on each side, a disabled fill gives 1.
  const double m = s / 1.2 + 1;
  SetMargin({m, m, m, m});
  UpdateCorners();
  // While forced, as during a point drag, or at update level 0 or 1, the buffer keeps its last
  // picture; margin and corners are updated all the same.
  if (!Force() && UpdateLevel() > 1) {
    try {
      TFloatRect L = Location(), C = Client();
      LocalLocation(L, C);
      // If the size cannot be set the buffer is deleted, and the Empty test below then skips
      // drawing, filters and effects.
      if (!NoxSetBitmapSize(mBuffer, vx::RoundHalfEven(L.Width()), vx::RoundHalfEven(L.Height()))) mBuffer.Delete();
      mBuffer.Clear(0);
      if (!mBuffer.Empty()) {
        RenderCurve(L, C);
        // The order shapes the picture: effects work on the stroke as the first filters left it,
        // and the last filters also cover what the effects added.
        mFilters->Apply(mBuffer, C, ft_Pre);
        TFloatRect area = C;
        mEffects->Apply(this, mBuffer, area);
        // Position is turned into buffer coordinates by taking off the location's corner: Left 50
        // in a location starting at 40 is column 10.
        const TFloatRect P = Position(), loc = Location();
        mFilters->Apply(mBuffer, {P.Left - loc.Left, P.Top - loc.Top, P.Right - loc.Left, P.Bottom - loc.Top},
                        ft_Post);
      }
    } catch (const std::exception&) {
      // The buffer stays as far as it got; the layer is still shown.
    }
  }
  // Named directly instead of through inherited, so TNoxLayer::Change does not run on top of the
  // buffer built above.
  TNoxUpdateCore::Change();
}

void TNoxLayerCurve::RenderCurve(const TFloatRect& L, const TFloatRect& C) {
  try {
    vx::TPolygon32 curve = mPolygon;
    const vx::TFixedRect box = curve.GetBoundsRectFixed();
    // A plain shift without scaling, on the copy: with C.Left at 6 and the box starting at 100, a
    // point at 120 lands at 26. The difference is taken in 64 bits, so it cannot overflow.
    MovePolygon(curve, int64_t(vx::FloatToFixed(C.Left)) - box.Left, int64_t(vx::FloatToFixed(C.Top)) - box.Top);
    BuildCurve(curve, L, C);
    mFill->BeginCache(&mBuffer, mBuffer.BoundsRect());
    // Set up once BeginCache has succeeded, so the cache is closed exactly when it was opened,
    // also if the drawing throws.
    TNoxFinally end([this] { mFill->EndCache(); });
    mFill->PrepareSurface(mBuffer, mBuffer.BoundsRect());
    mFill->DrawPolygon(mBuffer, curve);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

// The smoothing of each mode (the platform's curve generators):
//  - cubic Bezier: points 0, 3, 6, ... are anchors, the two points between
//    consecutive anchors their control points, each segment flattened by
//    subdivision (a short tail is joined by straight segments);
//  - quadratic Bezier: points 0, 2, 4, ... anchors, the point between two
//    anchors their control point;
//  - cubic spline: a uniform Catmull-Rom spline through every point;
//  - quadratic spline: from the first to the last point through the
//    midpoints of the inner points, each inner point the control point of
//    one quadratic arc.
void TNoxLayerCurve::BuildCurve(vx::TPolygon32& Polygon, const TFloatRect&, const TFloatRect&) {
  if (mMode == lcm_Flat) return;
  vx::TPolygon32 smooth;
  smooth.CopyPropertiesOf(Polygon);
  try {
    for (const vx::TArrayOfFixedPoint& contour : Polygon.Points) {
      switch (mMode) {
        case lcm_CubicBezier: smooth.AddContour(vx::CubicBezierPoints(contour)); break;
        case lcm_CubicSpline: smooth.AddContour(vx::CubicSplinePoints(contour)); break;
        case lcm_QuadraticBezier: smooth.AddContour(vx::QuadraticBezierPoints(contour)); break;
        case lcm_QuadraticSpline: smooth.AddContour(vx::QuadraticSplinePoints(contour)); break;
        default: smooth.AddContour(contour); break;
      }
    }
  } catch (const std::exception&) {
    // The contours smoothed so far are kept; the layer still renders.
  }
  // Only the point lists are replaced; the open outline, fill mode and antialiasing of Polygon
  // stay as they were.
  Polygon.Points = std::move(smooth.Points);
}

TCursor TNoxLayerCurve::HitTest(TFloatPoint Point, TNoxHitTestFlag Flag) {
  const TFloatPoint p = ToView(Point);
  // Includes the test for mView, which lets the corner part below use it without checking again.
  const bool editing = mDragMode == ldm_Polygon && mView;
  TCursor result = crNone;
  if (Flag & htf_Bitmap) {
    bool hit;
    // Without alpha testing the whole bounding rectangle counts, its right and bottom edges
    // excluded; with it, BufferHitTest decides.
    if (!mHitAlpha) {
      const TFloatRect b = BoundPosition();
      hit = p.X >= b.Left && p.Y >= b.Top && p.X < b.Right && p.Y < b.Bottom;
    } else {
      hit = BufferHitTest(p);
    }
    if (hit)
      result = mView ? mView->CornerCursor(mDragMode == ldm_Polygon || mDragMode == ldm_MultyTransform ? 5 : 0)
                     : crDefault;
  }
  // A curve point, corner code 11 throughout this class, wins over the body: it returns at once,
  // whatever the bitmap test has set.
  if ((Flag & htf_Corner) && editing) {
    for (const vx::TArrayOfFixedPoint& contour : mPolygon.Points)
      for (const vx::TFixedPoint& q : contour)
        if (CornerHit(11, Point, PointOf(q)) != crNone) return mView->CornerCursor(11);
    if (result != mView->CornerCursor(11) && mHitAlpha && BufferHitTest(p)) result = mView->CornerCursor(5);
  }
  return result;
}

void TNoxLayerCurve::MouseDown(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  inherited::MouseDown(Button, Shift, Point);
  if (!mView || mDragMode != ldm_Polygon) return;
  mDrag = true;
  mDragMouse = ToView(Point);
  mDragCorner = 11;
  // Reset before the search, which leaves early on a hit. If no point is hit, the -1 stays and the
  // drag moves the whole curve. Where points overlap, the first in cluster and vertex order is
  // taken.
  mDragCluster = -1;
  mDragVertex = -1;
  mTempBound = PointsBound();
  mTempPoint = {0, 0};
  SetForce(true);  // one undo step for the drag
  for (size_t c = 0; c < mPolygon.Points.size(); ++c)
    for (size_t v = 0; v < mPolygon.Points[c].size(); ++v) {
      const TFloatPoint q = PointOf(mPolygon.Points[c][v]);
      if (CornerHit(11, Point, q) == crNone) continue;
      mTempPoint = q;
      mDragCluster = int(c);
      mDragVertex = int(v);
      return;
    }
}

void TNoxLayerCurve::MouseMove(TShiftState Shift, TFloatPoint Point) {
  inherited::MouseMove(Shift, Point);
  if (!mDrag || mDragMode != ldm_Polygon || mDragCorner != 11) return;
  const TFloatPoint p = ToView(Point);
  // Old minus new position, so subtracting it adds the movement: from 100 to 104 gives -4, and a
  // left edge at 10 moves to 14.
  const TFloatPoint d{mDragMouse.X - p.X, mDragMouse.Y - p.Y};
  if (mDragCluster < 0) {
    // The temporaries gather the raw movement and only the value handed on is aligned. If the
    // aligned value were fed back, steps too small to reach the next grid line would be lost each
    // time.
    TFloatRect& b = mTempBound;
    b = {b.Left - d.X, b.Top - d.Y, b.Right - d.X, b.Bottom - d.Y};
    SetClient(mPage ? mPage->AlignGridRect(b, 5, false) : b);
  } else {
    mTempPoint = {mTempPoint.X - d.X, mTempPoint.Y - d.Y};
    MovePoint(mDragCluster, mDragVertex, mPage ? mPage->AlignGridPoint(mTempPoint) : mTempPoint);
  }
  mDragMouse = p;
}

void TNoxLayerCurve::MouseUp(TMouseButton Button, TShiftState Shift, TFloatPoint Point) {
  inherited::MouseUp(Button, Shift, Point);
  if (!mDrag || mDragMode != ldm_Polygon) return;
  // Spans the release of the force, so the refit it brings falls within one batch.
  TNoxUpdateBatch batch(this, 2);
  SetForce(false);  // the client snaps to the points
  mDrag = false;
}

void TNoxLayerCurve::Paint(vx::TBitmap32& Target, TNoxPaintFlag Flag) {
  inherited::Paint(Target, Flag);
  if (!(Flag & pf_Corner) || mDragMode != ldm_Polygon || !mView) return;
  try {
    const vx::TColor32 colour = mView->CornerStrokeColor(11);
    // Guide lines join neighbouring points. In a cubic Bezier with points 0 to 3, j = 1 and j = 3
    // draw anchor to control point, and j = 2 is left out.
    for (const vx::TArrayOfFixedPoint& contour : mPolygon.Points)
      for (size_t j = 1; j < contour.size(); ++j) {
        // Between the two control points of a Bezier segment no line.
        if (mMode == lcm_CubicBezier && (j + 1) % 3 == 0) continue;
        const TFloatPoint a = ToScreen(PointOf(contour[j - 1])), b = ToScreen(PointOf(contour[j]));
        vx::TLine32 line;
        line.SetPoints(vx::TArrayOfFloatPoint{vx::TFloatPoint{a.X, a.Y}, vx::TFloatPoint{b.X, b.Y}});
        line.Draw(Target, 1.0, colour);
      }
    // A second pass, so the point markers lie on top of all guide lines.
    for (const vx::TArrayOfFixedPoint& contour : mPolygon.Points)
      for (const vx::TFixedPoint& q : contour) mView->CornerPaint(11, Target, ToScreen(PointOf(q)), mAngle);
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

void TNoxLayerCurve::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mPolygon.Clear();
  bool first = true;
  size_t total = 0;
  for (pugi::xml_node c = Note.Node().child("Cluster"); c; c = c.next_sibling("Cluster")) {
    if (!first) mPolygon.NewLine();
    first = false;
    vx::TArrayOfFixedPoint pts;
    if (!NoxParsePoints(c.text().get(), pts)) continue;
    // The limit counts points across all clusters. The cluster that would exceed it is dropped
    // whole and reading stops there; earlier clusters stay, and mode and fill are still loaded.
    total += pts.size();
    if (total > kNoxMaxDocumentPoints) break;
    mPolygon.AddPoints(pts);
  }
  Props().Load(*this, Note);
  mFill->LoadNoteChild(Note, Pack);
}

void TNoxLayerCurve::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  // Written in contour order, since the position of a contour is the cluster index that MovePoint
  // and its history notes use.
  for (const vx::TArrayOfFixedPoint& contour : mPolygon.Points)
    Note.CreateNote("Cluster").SetText(NoxPointsText(contour));
  Props().Save(*this, Note);
  mFill->SaveNoteChild(Note, Pack);
}

// The curve layer belongs to the layer unit's classes.
void RegisterNoxLayerCurveClasses() { RegisterNoxLayerClasses(); }

}  // namespace nox
