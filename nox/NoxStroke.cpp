/*
 * Paints polygon outlines as thick lines, whole or cut into dashes, with the paint of the
 * underlying fill. DrawPolygon takes join and caps from StrokeLineStyle, opens the fill's cache
 * over the buffer and draws each contour through a filler that reads that cache. Setters clamp the
 * numeric values and pass changes on to the DoSet methods, while copying, undo, loading and saving
 * walk the rows of Props().
 */
#include "nox/NoxStroke.h"

#include <cmath>
#include <exception>

#include "nox/NoxProps.h"
#include "nox/NoxXml.h"
#include "platform/Numeric.h"

namespace nox {

// The join follows the dash style even for a solid line; the cap does so just for dashes. A closed
// solid polygon with sds_Squared gets jsBevelled and keeps esClosed, while the same polygon dashed
// gets esSquared. A dash style outside the enum takes the rounded case.
TNoxStrokeLineStyle StrokeLineStyle(bool Closed, TNoxStrokeStyle Style, TNoxStrokeDashStyle DashStyle) {
  TNoxStrokeLineStyle s{vx::TJoinStyle::jsRounded, Closed ? vx::TEndStyle::esClosed : vx::TEndStyle::esButt};
  const bool dashed = Style == ss_Dash;
  switch (DashStyle) {
    case sds_Butt:
      s.Join = vx::TJoinStyle::jsMitered;
      if (dashed) s.End = vx::TEndStyle::esButt;
      break;
    case sds_Squared:
      s.Join = vx::TJoinStyle::jsBevelled;
      if (dashed) s.End = vx::TEndStyle::esSquared;
      break;
    default:
      s.Join = vx::TJoinStyle::jsRounded;
      if (dashed) s.End = vx::TEndStyle::esRounded;
      break;
  }
  return s;
}

namespace {

TNoxStrokeStyle StyleOf(int v) { return v == 1 ? ss_Dash : ss_Solid; }
TNoxStrokeDashStyle DashStyleOf(int v) { return v >= 0 && v <= 2 ? TNoxStrokeDashStyle(v) : sds_Rounded; }
// NaN is replaced by the lower bound before clamping; 12 becomes 5.
float DashClamp(float v) { return vx::ClampFloat(0.1f, std::isnan(v) ? 0.1f : v, 5); }

}  // namespace

void TNoxStrokePolygon::Construct() {
  inherited::Construct();
  SetEnable(false);  // a stroke is off until enabled
  mWidth = 1;
  mStyle = ss_Solid;
  mDashStyle = sds_Rounded;
  mDashLength = TFloatPoint{4, 1.5};
}

// The limits apply to the design value; the comparison comes after the conversion, in the units
// mWidth is kept in.
void TNoxStrokePolygon::SetWidth(float v) {
  float c = DesignToOrig(vx::ClampFloat(1, std::isnan(v) ? 1.0f : v, 10000));
  if (c != mWidth) DoSetWidth(c, mWidth);
}

void TNoxStrokePolygon::SetDashLength(TFloatPoint v) {
  TFloatPoint c{DashClamp(float(v.X)), DashClamp(float(v.Y))};
  if (c.X != mDashLength.X || c.Y != mDashLength.Y) DoSetDashLength(c, mDashLength);
}

void TNoxStrokePolygon::DoSetStyle(TNoxStrokeStyle NewValue, TNoxStrokeStyle OldValue) {
  SetProp("Style", mStyle, NewValue, OldValue);
}

void TNoxStrokePolygon::DoSetDashStyle(TNoxStrokeDashStyle NewValue, TNoxStrokeDashStyle OldValue) {
  SetProp("DashStyle", mDashStyle, NewValue, OldValue);
}

void TNoxStrokePolygon::DoSetDashLength(TFloatPoint NewValue, TFloatPoint OldValue) {
  SetProp("DashLength", mDashLength, NewValue, OldValue);
}

void TNoxStrokePolygon::DrawPolygon(vx::TBitmap32& Buffer, vx::TPolygon32& Polygon) {
  if (!Enable()) return;
  try {
    const TNoxStrokeLineStyle ls = StrokeLineStyle(Polygon.Closed, mStyle, mDashStyle);
    vx::TLine32 line;
    line.JoinStyle = ls.Join;
    line.EndStyle = ls.End;
    // Dashes grow with the line: width 2 with the default {4, 1.5} gives dashes of 8 and gaps of
    // 3.
    const double dash = double(mWidth) * mDashLength.X, gap = double(mWidth) * mDashLength.Y;
    BeginCache(&Buffer, Buffer.BoundsRect());
    // Declared before the filler, so the filler, which points into mCache, is gone when EndCache()
    // runs. It also covers the early return and an exception while drawing.
    TNoxFinally end([this] { EndCache(); });
    if (!mCache) return;
    const vx::TBitmapPolygonFiller filler(mCache.get());
    for (const vx::TArrayOfFixedPoint& contour : Polygon.Points) {
      if (mStyle == ss_Solid) {
        line.SetPoints(contour);
        line.Draw(Buffer, mWidth, filler);
        continue;
      }
      for (const vx::TArrayOfFixedPoint& d : vx::SplitDashes(contour, dash, gap, Polygon.Closed)) {
        if (d.empty()) continue;
        line.SetPoints(d);
        line.Draw(Buffer, mWidth, filler);
      }
    }
  } catch (const std::exception&) {
    // Drawing never raises: the buffer stays as far as it got.
  }
}

// The return type is deduced, so this definition has to stand above the methods that call it. The
// rows are built once, on the first call, and shared by all strokes.
const auto& TNoxStrokePolygon::Props() {
  using S = TNoxStrokePolygon;
  static const auto rows = NoxProps(
      NoxProp("Width", &S::mWidth, 1.0f, [](const S&, float w) { return vx::ClampFloat(1, std::isnan(w) ? 1.0f : w, 10000); }),
      NoxProp("Style", &S::mStyle, ss_Solid, [](const S&, TNoxStrokeStyle v) { return StyleOf(int(v)); }),
      NoxProp("DashStyle", &S::mDashStyle, sds_Rounded, [](const S&, TNoxStrokeDashStyle v) { return DashStyleOf(int(v)); }),
      NoxProp("DashLength", &S::mDashLength, TFloatPoint{4, 1.5},
              [](const S&, TFloatPoint d) { return TFloatPoint{DashClamp(float(d.X)), DashClamp(float(d.Y))}; }));
  return rows;
}

void TNoxStrokePolygon::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (!AssignLevel(From, Target, StaticClass())) return;
  Props().Assign(*this, *static_cast<TNoxStrokePolygon*>(From));
}

void TNoxStrokePolygon::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  // Enum rows hand the lambda an int and then pass through their reader; Width and DashLength are
  // restored straight into the field, without the clamping that Load applies.
  Props().Restore(*this, [&](const char* Key, auto& Field) { return RestoreProp(Note, Action, Key, Field); });
  inherited::HistoryAction(Action, Note);
}

void TNoxStrokePolygon::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  Props().Load(*this, Note);
}

void TNoxStrokePolygon::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Props().Save(*this, Note);
}

void RegisterNoxStrokeClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The stroke derives from TNoxFill, so the fill classes are registered ahead of it, whoever
  // calls this.
  RegisterNoxFillClasses();
  RegisterNoxClass(TNoxStrokePolygon::StaticClass());
}

}  // namespace nox
