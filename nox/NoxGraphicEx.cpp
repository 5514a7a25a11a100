/*
 * Gives graphic objects their geometry in three layers: a stored location, an outer frame and
 * inner client area derived from it by border and margin, and a rotation with ten handle points.
 * Setters take design units, convert them to object units and clamp what they store. Changes of
 * position, client area or location meet in StoreLocation, which passes real changes to
 * DoSetLocation for history, update batch and the write itself. The rotating layer extends that
 * last step: it recomputes the handles and may shift the object so that an anchored handle stays
 * in place.
 */
#include "nox/NoxGraphicEx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "platform/Rounding.h"

namespace nox {

namespace {

// Infinities become 0 just like NaN, instead of ending up at the nearer clamp bound.
inline float Finite(double v) { return std::isfinite(v) ? float(v) : 0.0f; }

// Every coordinate clamped into Min..Max; NaN counts as 0.
TFloatRect Clamped(const TFloatRect& R, float Min, float Max) {
  return ClampFloatRect(TFloatRect{Finite(R.Left), Finite(R.Top), Finite(R.Right), Finite(R.Bottom)}, Min, Max);
}

// Compares bits, not values: 0.0 and -0.0 count as different, so replacing one by the other is
// treated as a change.
inline bool SameBytes(const TFloatRect& a, const TFloatRect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// By holds four widths, one for each side, not a rectangle in space. (10, 10, 110, 60) grown by 5
// on each side gives (5, 5, 115, 65), and Shrunk with the same widths leads back.
inline TFloatRect Grown(const TFloatRect& R, const TFloatRect& By) {
  return {R.Left - By.Left, R.Top - By.Top, R.Right + By.Right, R.Bottom + By.Bottom};
}
inline TFloatRect Shrunk(const TFloatRect& R, const TFloatRect& By) {
  return {R.Left + By.Left, R.Top + By.Top, R.Right - By.Right, R.Bottom - By.Bottom};
}
inline TFloatRect Moved(const TFloatRect& R, double dx, double dy) {
  return {R.Left + dx, R.Top + dy, R.Right + dx, R.Bottom + dy};
}

inline vx::TRect Rounded(const TFloatRect& R) {
  return {vx::RoundHalfEven(R.Left), vx::RoundHalfEven(R.Top), vx::RoundHalfEven(R.Right),
          vx::RoundHalfEven(R.Bottom)};
}

TFloatRect BoundOf(const TNoxGraphicCorner& C) {
  TFloatRect r{C[0].X, C[0].Y, C[0].X, C[0].Y};
  // Stops before index 9, the handle that stands off above the top edge; including it would
  // stretch the bound beyond the object.
  for (size_t i = 1; i < 9; ++i) {
    r.Left = std::min(r.Left, C[i].X);
    r.Top = std::min(r.Top, C[i].Y);
    r.Right = std::max(r.Right, C[i].X);
    r.Bottom = std::max(r.Bottom, C[i].Y);
  }
  return r;
}

}  // namespace

// Gives width to height and height to width: 200 x 100 yields (2, 0.5). A ratio that would divide
// by zero is 1 instead, so 200 x 0 yields (1, 0).
TFloatPoint RectProp(const TFloatRect& R) {
  float w = float(R.Width()), h = float(R.Height());
  return {h == 0 ? 1.0f : w / h, w == 0 ? 1.0f : h / w};
}

void LocalPosition(TFloatRect& Position) { Position = Moved(Position, -Position.Left, -Position.Top); }

void LocalPosition(TFloatRect& Position, TFloatRect& Client) {
  // Client has to move before Position, whose left and top are the offset and become 0 in the next
  // call. Position (10, 20, 110, 70) with Client (15, 25, 105, 65) ends as (0, 0, 100, 50) and (5,
  // 5, 95, 45).
  Client = Moved(Client, -Position.Left, -Position.Top);
  LocalPosition(Position);
}

void LocalPosition(TFloatRect& Position, TFloatRect& Location, TFloatRect& Client) {
  Client = Moved(Client, -Position.Left, -Position.Top);
  Location = Moved(Location, -Position.Left, -Position.Top);
  LocalPosition(Position);
}

void LocalLocation(TFloatRect& Location) { LocalPosition(Location); }
void LocalLocation(TFloatRect& Location, TFloatRect& Client) { LocalPosition(Location, Client); }

// --------------------------------------------------------------- TNoxGraphic1

void TNoxGraphic1::Construct() {
  inherited::Construct();
  // LoadNoteProp and SaveNoteProp repeat this rectangle as their default, so the three have to
  // change together.
  mLocation = {0, 0, 100, 100};
}

// Takes object units. A value that equals the stored one after clamping ends here, without a
// history record or an update.
void TNoxGraphic1::StoreLocation(const TFloatRect& Orig) {
  TFloatRect v = Clamped(Orig, -kMaxCoord, kMaxCoord);
  if (!SameBytes(v, mLocation)) DoSetLocation(v, mLocation);
}

void TNoxGraphic1::SetLocation(const TFloatRect& Value) { StoreLocation(DesignToOrig(Value)); }

void TNoxGraphic1::SetLocationSize(TFloatPoint Value) {
  TFloatRect l = Location();
  SetLocation({l.Left, l.Top, float(l.Left) + float(Value.X), float(l.Top) + float(Value.Y)});
}

void TNoxGraphic1::SetLocationWidth(float Value) {
  TFloatRect l = Location();
  SetLocation({l.Left, l.Top, float(l.Left) + Value, l.Bottom});
}

void TNoxGraphic1::SetLocationHeight(float Value) {
  TFloatRect l = Location();
  SetLocation({l.Left, l.Top, l.Right, float(l.Top) + Value});
}

void TNoxGraphic1::DoSetLocation(const TFloatRect& NewValue, const TFloatRect& OldValue) {
  // Copies: the arguments may be the field itself.
  const TFloatRect nv = NewValue, ov = OldValue;
  Record("Location", nv, ov);
  // Sizes are compared on rounded edges, so changes below a pixel do not force a rebuild: 0..10.2
  // to 0..10.4 is 10 wide both times and gets level 0, while 0..10.2 to 0..10.6 goes from 10 to 11
  // and gets level 2.
  vx::TRect a = Rounded(nv), b = Rounded(ov);
  // A pure move notifies without asking for a rebuild; a resize asks.
  int level = (a.Width() == b.Width() && a.Height() == b.Height()) ? 0 : 2;
  TNoxUpdateBatch batch(this, level);
  mLocation = nv;
}

void TNoxGraphic1::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  // Written straight to the field, so copying adds no Location record and skips the alignment in
  // DoSetLocation.
  if (auto* g = NoxCast<TNoxGraphic1>(From)) mLocation = g->mLocation;
}

void TNoxGraphic1::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  inherited::HistoryAction(Action, Note);
  RestoreProp(Note, Action, "Location", mLocation);
}

void TNoxGraphic1::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  // A document can hold any numbers, so they pass the same clamp as values from the setters.
  mLocation = Clamped(Note.GetProperty("Location", TFloatRect{0, 0, 100, 100}), -kMaxCoord, kMaxCoord);
}

void TNoxGraphic1::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("Location", mLocation, TFloatRect{0, 0, 100, 100});
}

// --------------------------------------------------------------- TNoxGraphic2

void TNoxGraphic2::Construct() {
  inherited::Construct();
  mBorder = {};
  mBorderEnable = true;
  mMargin = {};
  mMarginEnable = true;
}

void TNoxGraphic2::SetBorder(const TFloatRect& Value) {
  // Converted first, so the limits apply to the stored object units: 10 at design scale 2 is
  // stored as 5. The lower bound 0 keeps a border from reaching into the location.
  TFloatRect v = Clamped(DesignToOrig(Value), 0, kMaxCoord);
  if (!SameBytes(v, mBorder)) DoSetBorder(v, mBorder);
}

void TNoxGraphic2::SetMargin(const TFloatRect& Value) {
  TFloatRect v = Clamped(DesignToOrig(Value), 0, kMaxCoord);
  if (!SameBytes(v, mMargin)) DoSetMargin(v, mMargin);
}

// Border and margin are derived values their owners recompute: no history.
void TNoxGraphic2::DoSetBorder(const TFloatRect& NewValue, const TFloatRect&) {
  TNoxUpdateBatch batch(this, 2);
  mBorder = NewValue;
}

// Only the flag changes; the widths stay in mBorder and apply again when the border is switched
// back on.
void TNoxGraphic2::DoSetBorderEnable(bool NewValue, bool) {
  TNoxUpdateBatch batch(this, 2);
  mBorderEnable = NewValue;
}

void TNoxGraphic2::DoSetMargin(const TFloatRect& NewValue, const TFloatRect&) {
  TNoxUpdateBatch batch(this, 2);
  mMargin = NewValue;
}

void TNoxGraphic2::DoSetMarginEnable(bool NewValue, bool) {
  TNoxUpdateBatch batch(this, 2);
  mMarginEnable = NewValue;
}

// The border is added in object units and the sum is scaled. Location (10, 10, 110, 60) with
// border 5 at scale 2 gives (10, 10, 230, 130).
TFloatRect TNoxGraphic2::Position() const {
  return OrigToDesign(mBorderEnable ? Grown(mLocation, mBorder) : mLocation);
}

void TNoxGraphic2::SetPosition(const TFloatRect& Value) {
  TFloatRect v = DesignToOrig(Value);
  // Undoes the two steps of Position in reverse order. mBorder is in object units, so it can be
  // taken off only after the conversion.
  if (mBorderEnable) v = Shrunk(v, mBorder);
  StoreLocation(v);
}

// The size includes the border: at scale 1 with 5 on either side, a width of 100 leaves the
// location 90 wide.
void TNoxGraphic2::SetPositionSize(TFloatPoint Value) {
  TFloatRect p = Position();
  SetPosition({p.Left, p.Top, float(p.Left) + float(Value.X), float(p.Top) + float(Value.Y)});
}

void TNoxGraphic2::SetPositionWidth(float Value) {
  TFloatRect p = Position();
  SetPosition({p.Left, p.Top, float(p.Left) + Value, p.Bottom});
}

void TNoxGraphic2::SetPositionHeight(float Value) {
  TFloatRect p = Position();
  SetPosition({p.Left, p.Top, p.Right, float(p.Top) + Value});
}

TFloatRect TNoxGraphic2::Client() const {
  return OrigToDesign(mMarginEnable ? Shrunk(mLocation, mMargin) : mLocation);
}

void TNoxGraphic2::SetClient(const TFloatRect& Value) {
  TFloatRect v = DesignToOrig(Value);
  // The margins keep their widths and the location grows around the requested client area.
  if (mMarginEnable) v = Grown(v, mMargin);
  StoreLocation(v);
}

void TNoxGraphic2::SetClientSize(TFloatPoint Value) {
  TFloatRect c = Client();
  SetClient({c.Left, c.Top, float(c.Left) + float(Value.X), float(c.Top) + float(Value.Y)});
}

void TNoxGraphic2::SetClientWidth(float Value) {
  TFloatRect c = Client();
  SetClient({c.Left, c.Top, float(c.Left) + Value, c.Bottom});
}

void TNoxGraphic2::SetClientHeight(float Value) {
  TFloatRect c = Client();
  SetClient({c.Left, c.Top, c.Right, float(c.Top) + Value});
}

void TNoxGraphic2::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (auto* g = NoxCast<TNoxGraphic2>(From)) {
    mBorder = g->mBorder;
    mBorderEnable = g->mBorderEnable;
    mMargin = g->mMargin;
    mMarginEnable = g->mMarginEnable;
  }
}

void TNoxGraphic2::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mBorder = Clamped(Note.GetProperty("Border", TFloatRect{}), 0, kMaxCoord);
  mBorderEnable = Note.GetProperty("BorderEnable", true);
  mMargin = Clamped(Note.GetProperty("Margin", TFloatRect{}), 0, kMaxCoord);
  mMarginEnable = Note.GetProperty("MarginEnable", true);
}

void TNoxGraphic2::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("Border", mBorder, TFloatRect{});
  Note.SetProperty("BorderEnable", mBorderEnable, true);
  Note.SetProperty("Margin", mMargin, TFloatRect{});
  Note.SetProperty("MarginEnable", mMarginEnable, true);
}

// --------------------------------------------------------------- TNoxGraphic3

void TNoxGraphic3::Construct() {
  inherited::Construct();
  mAngle = 0;
  mCornerAligned = {0, 0};
  // No anchor yet, so the call below only computes the handles. It needs the geometry that the
  // inherited Construct has set.
  mCornerAlign = -1;
  AlignCorner();
}

void TNoxGraphic3::SetAngle(float Value) {
  float v = NormalizeAngle(Value);
  // Compared after normalizing, so another spelling of the current angle changes nothing and
  // leaves no history.
  if (v != mAngle) DoSetAngle(v, mAngle);
}

void TNoxGraphic3::DoSetAngle(float NewValue, float OldValue) {
  // A rotation asks for a repaint, not a rebuild.
  TNoxUpdateBatch batch(this, 1);
  Record("Angle", ToVariant(NewValue), ToVariant(OldValue));
  mAngle = NewValue;
  // Follows the write because the handles are computed from mAngle, and stays inside the batch so
  // that a move made to hold the anchor belongs to the same update.
  AlignCorner();
}

void TNoxGraphic3::SetCornerAlign(int Value) {
  // -1 releases the anchor and 0 to 9 name a handle; other values leave the present anchor
  // untouched.
  if (Value < -1 || Value > 9) return;
  mCornerAlign = Value;
  if (Value != -1) mCornerAligned = mCornerPosition[size_t(Value)];
}

TFloatRect TNoxGraphic3::BoundLocation() const { return BoundOf(mCornerLocation); }
TFloatRect TNoxGraphic3::BoundPosition() const { return BoundOf(mCornerPosition); }

void TNoxGraphic3::UpdateCorners() {
  TFloatRect P = Position(), L = Location();
  double pw = P.Width(), ph = P.Height(), lw = L.Width(), lh = L.Height();
  vx::TAffineTransformation t;
  // The points start from a zero origin, so the pivot is given in local coordinates and the move
  // to the frame's place must come after the turn.
  t.Rotate(pw / 2, ph / 2, mAngle);
  t.Translate(P.Left, P.Top);
  TFloatPoint shift, scale;
  GetViewport(shift, scale);
  double k = std::min(scale.X, scale.Y);
  // Dividing by the scale keeps the distance the same on screen at any zoom: at scale 2 it is
  // 17.5, and a scale of 0 counts as 1.
  double d = 35.0 / (k == 0 ? 1.0 : k);  // 35 screen pixels in document units
  auto fill = [&](TNoxGraphicCorner& c, double w, double h) {
    // Indexes 0 to 8 run row by row from the top left to the bottom right, with 4 in the centre; 9
    // lies d above the top middle, at (50, -35) for a width of 100 and scale 1. BoundOf and the
    // anchor index depend on this order.
    const double pts[10][2] = {{0, 0},     {w / 2, 0},     {w, 0}, {0, h / 2}, {w / 2, h / 2},
                               {w, h / 2}, {0, h},         {w / 2, h}, {w, h}, {w / 2, -d}};
    for (size_t i = 0; i < 10; ++i) {
      vx::TFloatPoint q = t.Transform(vx::TFloatPoint{pts[i][0], pts[i][1]});
      c[i] = {float(q.X), float(q.Y)};
    }
  };
  fill(mCornerLocation, lw, lh);
  fill(mCornerPosition, pw, ph);
}

void TNoxGraphic3::AlignCorner() {
  UpdateCorners();
  if (mCornerAlign < 0 || mCornerAlign > 9) return;
  TFloatPoint c = mCornerLocation[size_t(mCornerAlign)];
  TFloatRect l = Location();
  // The distance the anchored handle has drifted. If it went from x = 100 to 120, dx is -20 and
  // both vertical sides move back by 20, leaving the size alone.
  float dx = float(mCornerAligned.X) - float(c.X), dy = float(mCornerAligned.Y) - float(c.Y);
  int saved = mCornerAlign;
  // SetLocation comes back here through DoSetLocation. With the anchor off, that inner call
  // refreshes the handles and returns instead of aligning again; the anchor is restored even if
  // something throws.
  mCornerAlign = -1;
  TNoxFinally restore([&] { mCornerAlign = saved; });
  SetLocation({float(l.Left) + dx, float(l.Top) + dy, float(l.Right) + dx, float(l.Bottom) + dy});
}

void TNoxGraphic3::DoSetLocation(const TFloatRect& NewValue, const TFloatRect& OldValue) {
  // Copied because StoreLocation passes mLocation itself as the old value, and the write below
  // would overwrite it.
  const TFloatRect ov = OldValue;
  // One history step whose undo value is the location before the change:
  // recorded first, so the nested move of the anchored corner only updates
  // its redo value.
  const TNoxHistoryStep step(History, this);
  const bool change = step.Opened();
  if (change) Record("Location", NewValue, ov);
  TNoxUpdateBatch batch(this, 0);
  mLocation = NewValue;
  AlignCorner();
  // mLocation is read again since AlignCorner may have moved the object; passing NewValue would
  // undo that move. The old value is still the one from before the whole change, so the base
  // compares sizes against the true start.
  TNoxGraphic1::DoSetLocation(TFloatRect(mLocation), ov);
}

// Border and margin changes keep the anchored handle in place.
void TNoxGraphic3::DoSetBorder(const TFloatRect& NewValue, const TFloatRect& OldValue) {
  Aligned([&] { TNoxGraphic2::DoSetBorder(NewValue, OldValue); });
}
void TNoxGraphic3::DoSetBorderEnable(bool NewValue, bool OldValue) {
  Aligned([&] { TNoxGraphic2::DoSetBorderEnable(NewValue, OldValue); });
}
void TNoxGraphic3::DoSetMargin(const TFloatRect& NewValue, const TFloatRect& OldValue) {
  Aligned([&] { TNoxGraphic2::DoSetMargin(NewValue, OldValue); });
}
void TNoxGraphic3::DoSetMarginEnable(bool NewValue, bool OldValue) {
  Aligned([&] { TNoxGraphic2::DoSetMarginEnable(NewValue, OldValue); });
}

void TNoxGraphic3::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  // Only the angle is taken over; the anchor index and its point remain those of this object.
  if (auto* g = NoxCast<TNoxGraphic3>(From)) mAngle = g->mAngle;
}

void TNoxGraphic3::HistoryAction(TNoxHistoryAction Action, TNoxHistoryNote* Note) {
  inherited::HistoryAction(Action, Note);
  bool restored = RestoreProp(Note, Action, "Angle", mAngle);
  // The inherited call has already restored the location but reports nothing back, so the note
  // itself is asked whether it held one.
  restored |= Note && (Action == fha_Undo || Action == fha_Redo) && Note->GetValue(this, "Location");
  // The handles follow the restored geometry.
  if (restored) UpdateCorners();
}

void TNoxGraphic3::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  mAngle = NormalizeAngle(Note.GetProperty("Angle", 0.0f));
  // Comes last, when location, border and angle are all loaded, since the handles depend on each
  // of them.
  UpdateCorners();
}

void TNoxGraphic3::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("Angle", mAngle, 0.0f);
}

void RegisterNoxGraphicExClasses() {
  static bool done = false;
  // Repeated calls return here, so the classes are registered a single time.
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxGraphic1::StaticClass());
  RegisterNoxClass(TNoxGraphic2::StaticClass());
  RegisterNoxClass(TNoxGraphic3::StaticClass());
}

}  // namespace nox
