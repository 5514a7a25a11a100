// The outline of polygon and curve layers.  TNoxStrokePolygon is a fill
// whose paint runs along a polygon's contours as a thick line, solid or
// split into dashes; the dash style gives the dashes' caps and the join of
// every stroke.
#pragma once

#include "nox/NoxFill.h"
#include "platform/Vector.h"

namespace nox {

enum TNoxStrokeStyle : int { ss_Solid = 0, ss_Dash = 1 };
enum TNoxStrokeDashStyle : int { sds_Butt = 0, sds_Squared = 1, sds_Rounded = 2 };

// The join and end of the line that strokes a polygon: a solid line ends
// closed on a closed polygon and butt on an open one; a dashed line ends
// each dash with the dash style's cap.  The join follows the dash style
// (butt: mitered, squared: bevelled, rounded: rounded).
struct TNoxStrokeLineStyle {
  vx::TJoinStyle Join;
  vx::TEndStyle End;
};
TNoxStrokeLineStyle StrokeLineStyle(bool Closed, TNoxStrokeStyle Style, TNoxStrokeDashStyle DashStyle);

class TNoxStrokePolygon : public TNoxFill {
  NOX_CLASS(TNoxStrokePolygon, TNoxFill)

 public:
  // Design units; clamped into 1..10000.
  float Width() const { return OrigToDesign(mWidth); }
  void SetWidth(float v);
  TNoxStrokeStyle Style() const { return mStyle; }
  void SetStyle(TNoxStrokeStyle v) {
    if (v != mStyle) DoSetStyle(v, mStyle);
  }
  TNoxStrokeDashStyle DashStyle() const { return mDashStyle; }
  void SetDashStyle(TNoxStrokeDashStyle v) {
    if (v != mDashStyle) DoSetDashStyle(v, mDashStyle);
  }
  // Dash (X) and gap (Y) in multiples of the width, each clamped into
  // 0.1..5.
  TFloatPoint DashLength() const { return mDashLength; }
  void SetDashLength(TFloatPoint v);

  // Strokes every contour of Polygon (buffer pixels) with the fill's paint;
  // nothing when disabled.  Polygon is left as it is.  Never raises.
  void DrawPolygon(vx::TBitmap32& Buffer, vx::TPolygon32& Polygon) override;

  void HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) override;
  void LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;
  void SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) override;

 protected:
  // Its plain fields as property rows (NoxProps.h).
  static const auto& Props();
  void Construct() override;
  void AssignData(TNoxObject* From, TNoxClass Target) override;
  virtual void DoSetWidth(float NewValue, float OldValue) { SetProp("Width", mWidth, NewValue, OldValue); }
  virtual void DoSetStyle(TNoxStrokeStyle NewValue, TNoxStrokeStyle OldValue);
  virtual void DoSetDashStyle(TNoxStrokeDashStyle NewValue, TNoxStrokeDashStyle OldValue);
  virtual void DoSetDashLength(TFloatPoint NewValue, TFloatPoint OldValue);

  float mWidth = 1;
  TNoxStrokeStyle mStyle = ss_Solid;
  TNoxStrokeDashStyle mDashStyle = sds_Rounded;
  TFloatPoint mDashLength{4, 1.5};
};

void RegisterNoxStrokeClasses();

}  // namespace nox
