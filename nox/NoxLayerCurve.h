// Curve layers: an open outline through user points, one contour per
// cluster, drawn as straight segments or smoothed, and painted with a
// stroke straight into the layer's buffer (no warp).  In the point-editing
// mode (ldm_Polygon) each point can be dragged, a cubic Bezier anchor takes
// its two control points along, and the whole curve can be moved; every
// point move is undoable.
//
// Points are kept as 16.16 fixed values in the units of the layer's Client;
// moving or resizing the layer stretches them onto the new client.
#pragma once

#include "nox/NoxLayer.h"

namespace nox {

enum TNoxLayerCurveMode : int {
  lcm_Flat = 0,
  lcm_CubicBezier = 1,
  lcm_CubicSpline = 2,
  lcm_QuadraticBezier = 3,
  lcm_QuadraticSpline = 4
};

class TNoxLayerCurve : public TNoxLayer {
  NOX_CLASS(TNoxLayerCurve, TNoxLayer)

 public:
  vx::TPolygon32& Polygon() { return mPolygon; }
  const vx::TPolygon32& Polygon() const { return mPolygon; }
  TNoxLayerCurveMode Mode() const { return mMode; }
  void SetMode(TNoxLayerCurveMode v);
  TNoxStrokePolygon* Fill() const { return mFill; }

  TNoxLayerDragMode SingleDragMode() const override { return ldm_Polygon; }

  // Moves one point to Point (client units).  Nothing for cluster or
  // vertex -1 (or out of range) or a point already there.
  void MovePoint(int Cluster, int Vertex, TFloatPoint Point);
  // Moves every point of one cluster, or of all clusters for -1, by Offset.
  void MovePoints(int Cluster, TFloatPoint Offset);

  // The points the curve is drawn through (the smoothed sequence of the
  // mode); the flat mode leaves Polygon as it is.
  virtual void BuildCurve(vx::TPolygon32& Polygon, const TFloatRect& Location, const TFloatRect& Client);

  TCursor HitTest(TFloatPoint Point, TNoxHitTestFlag Flag) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, TFloatPoint Point) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, TFloatPoint Point) override;
  void MouseMove(TShiftState Shift, TFloatPoint Point) override;
  void Paint(vx::TBitmap32& Buffer, TNoxPaintFlag Flag) override;

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void Destruct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  void Change() override;
  void ForceEnd() override;
  void DoSetLocation(const TFloatRect& NewValue, const TFloatRect& OldValue) override;
  // Draws the curve into the buffer; Location and Client local to the
  // location.
  virtual void RenderCurve(const TFloatRect& Location, const TFloatRect& Client);
  virtual void DoSetMode(TNoxLayerCurveMode NewValue, TNoxLayerCurveMode OldValue);

  // The points' bounding box in client units.
  TFloatRect PointsBound() const;
  // Client := the points' bounding box, when there are points.
  void ClientToPoints();

  vx::TPolygon32 mPolygon;
  TNoxLayerCurveMode mMode = lcm_Flat;
  TNoxStrokePolygon* mFill = nullptr;
  int mDragCluster = -1;
  int mDragVertex = -1;
  TFloatRect mTempBound{0, 0, 0, 0};
  TFloatPoint mTempPoint;
};

void RegisterNoxLayerCurveClasses();

}  // namespace nox
