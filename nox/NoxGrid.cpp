/*
 * Snaps points, dragged rectangle edges and angles to grid multiples, and draws the rectangular
 * grid on a bitmap. Cell size and magnet are stored in document units; snapping reads them through
 * Size() and Magnet() in design units, and painting maps lengths to the screen. The grid's offset
 * is a cached result of the centre flag, the cell size and the owner's client area: setters,
 * copying and loading refresh it through UpdateOffset, while Align and Paint take it as stored.
 * The setters here limit a value and compare it with the stored one before a virtual DoSet method
 * runs.
 */
#include "nox/NoxGrid.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "nox/NoxGraphicEx.h"
#include "nox/NoxUtils.h"
#include "nox/NoxXml.h"
#include "platform/Rounding.h"
#include "platform/StippleLines.h"

namespace nox {

namespace {

// A NaN or infinity gives Def, so an infinite input ends at the default and not at the limit
// ClampF alone would give.
inline float Finite(double v, float Def) { return std::isfinite(v) ? float(v) : Def; }
inline float ClampF(float v, float Lo, float Hi) { return std::min(Hi, std::max(Lo, v)); }

// Edges of a rectangle by the handle that drags them.
enum TEdge { eLeft, eTop, eRight, eBottom };

// Returns a reference, so the snapping code can both read an edge and move it.
double& EdgeOf(TFloatRect& R, TEdge e) {
  switch (e) {
    case eLeft: return R.Left;
    case eTop: return R.Top;
    case eRight: return R.Right;
    default: return R.Bottom;
  }
}

TEdge Opposite(TEdge e) {
  switch (e) {
    case eLeft: return eRight;
    case eTop: return eBottom;
    case eRight: return eLeft;
    default: return eTop;
  }
}

bool Horizontal(TEdge e) { return e == eLeft || e == eRight; }

// Lines of a grid along one axis: positions floor(Start + i * Step) for i
// from 0 to Count, only those inside [Lo, Hi) walked; each screen column
// (or row) is drawn at most once.
template <class Draw>
void WalkGridLines(double Start, double Step, long long Count, int Lo, int Hi, Draw draw) {
  // The negated test also turns away a NaN step, which would otherwise reach the integer casts
  // below.
  if (!(Step > 0) || Count < 0 || Hi <= Lo) return;
  // Both ends get one index of slack against rounding, and the tests in the loop discard the
  // surplus. With Start 5, Step 20, a large Count and the range 50 to 100, first is 2 and last is
  // 5: 45 is skipped, 65 and 85 are drawn, and 105 ends the loop.
  long long first = std::max<long long>(0, (long long)std::ceil((double(Lo) - Start) / Step) - 1);
  long long last = std::min<long long>(Count, (long long)std::floor((double(Hi) - Start) / Step) + 1);
  int prev = Lo - 1;
  for (long long i = first; i <= last; ++i) {
    double p = std::floor(Start + double(i) * Step);
    if (p < Lo) continue;
    if (p >= Hi) break;
    int x = int(p);
    // prev starts at Lo - 1, so the first column is never taken for a repeat. With Lo 0, Start 0
    // and Step 0.5, index 0 draws column 0 and index 1 lands on it again. Steps below 1 leave no
    // column out, so the rest can be filled without walking the indices.
    if (x == prev) {
      // Lines closer than a pixel: the rest of the range is covered column
      // by column.
      if (Step < 1) {
        int end = int(std::min<double>(Hi - 1, std::floor(Start + double(last) * Step)));
        for (int c = x + 1; c <= end; ++c) draw(c);
        return;
      }
      continue;
    }
    draw(x);
    prev = x;
  }
}

}  // namespace

// -------------------------------------------------------------- TNoxGridRect

void TNoxGridRect::Construct() {
  inherited::Construct();
  mCenter = true;
  mSize = {100, 100};
  mOffset = {0, 0};
  mMagnet = 10;
  mTransparent = 0.6f;
}

void TNoxGridRect::AfterCreate() {
  inherited::AfterCreate();
  // A new grid is off and hidden; neither is a user step.
  TNoxHistoryOff off(History);
  SetEnable(false);
  SetVisible(false);
}

void TNoxGridRect::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  // The grid's own fields are copied when there is no Target or when Target reaches this class
  // level. The offset is recomputed, not copied, since this grid may have an owner with another
  // client area.
  if (auto* g = NoxCast<TNoxGridRect>(From); g && (!Target || Target->InheritsFrom(StaticClass()))) {
    mCenter = g->mCenter;
    mSize = g->mSize;
    mMagnet = g->mMagnet;
    mTransparent = g->mTransparent;
    UpdateOffset();
  }
}

void TNoxGridRect::SetSize(TFloatPoint v) {
  // The limits apply in design units, before the conversion to document units. The comparison
  // below is made in float, so a difference too small for that precision is no change.
  TFloatPoint c{ClampF(Finite(v.X, kMinSize), kMinSize, kMaxSize), ClampF(Finite(v.Y, kMinSize), kMinSize, kMaxSize)};
  c = DesignToOrig(c);
  if (float(c.X) != float(mSize.X) || float(c.Y) != float(mSize.Y))
    DoSetSize({float(c.X), float(c.Y)}, mSize);
}

void TNoxGridRect::SetMagnet(float v) {
  float c = DesignToOrig(ClampF(Finite(v, kMinSize), kMinSize, kMaxSize));
  if (c != mMagnet) DoSetMagnet(c, mMagnet);
}

void TNoxGridRect::SetTransparent(float v) {
  float c = ClampF(Finite(v, 0.6f), 0.2f, 0.8f);
  if (c != mTransparent) DoSetTransparent(c, mTransparent);
}

void TNoxGridRect::DoSetCenter(bool NewValue, bool) {
  {
    TNoxUpdateBatch batch(this, 0);
    mCenter = NewValue;
  }
  // Has to follow the assignment, because UpdateOffset reads the new mCenter.
  UpdateOffset();
}

void TNoxGridRect::DoSetSize(TFloatPoint NewValue, TFloatPoint) {
  {
    TNoxUpdateBatch batch(this, 0);
    mSize = NewValue;
  }
  UpdateOffset();
}

void TNoxGridRect::DoSetMagnet(float NewValue, float) {
  TNoxUpdateBatch batch(this, 0);
  mMagnet = NewValue;
}

void TNoxGridRect::DoSetTransparent(float NewValue, float) {
  TNoxUpdateBatch batch(this, 0);
  mTransparent = NewValue;
}

void TNoxGridRect::DoSetVisible(bool NewValue, bool OldValue) {
  inherited::DoSetVisible(NewValue, OldValue);
  UpdateOffset();
}

void TNoxGridRect::DoSetEnable(bool NewValue, bool OldValue) {
  inherited::DoSetEnable(NewValue, OldValue);
  UpdateOffset();
}

void TNoxGridRect::UpdateOffset() {
  // Reset first, so each early return below leaves the offset at zero.
  mOffset = {0, 0};
  auto* owner = NoxCast<TNoxGraphic2>(Owner());
  if (!mCenter || !owner) return;
  double cw = std::floor(owner->ClientWidth()), ch = std::floor(owner->ClientHeight());
  TFloatPoint s = Size();
  double sx = std::floor(s.X), sy = std::floor(s.Y);
  if (!(sx >= 1) || !(sy >= 1) || !std::isfinite(cw) || !std::isfinite(ch)) return;
  // What whole cells leave over is split between both sides: a client of 850 by 620 with cells of
  // 100 holds 8 by 6 of them, and the offset is 25, 10. A client narrower than one cell holds
  // none, and its offset is half its width.
  double nx = std::floor(cw / sx), ny = std::floor(ch / sy);
  mOffset = {float((cw - std::floor(sx * nx)) / 2), float((ch - std::floor(sy * ny)) / 2)};
}

double TNoxGridRect::GridValue(double V, double Step, double Shift) {
  // Halves go to the even multiple: with Step 100 and Shift 0, 50 gives 0 and 150 gives 200. Step
  // must not be 0; both Align methods return before this call when it is.
  return Step * double(vx::RoundHalfEven64((V - Shift) / Step)) + Shift;
}

TFloatPoint TNoxGridRect::Align(TFloatPoint Point) const {
  if (!Enable()) return Point;
  TFloatPoint s = Size();
  double m = Magnet();
  if (!(s.X > 0) || !(s.Y > 0) || !std::isfinite(Point.X) || !std::isfinite(Point.Y)) return Point;
  // With cells of 100, an offset of 25 and a magnet of 10, an X of 118 is 7 away from the line at
  // 125 and snaps to it; 140 is 15 away and stays. One axis may snap without the other.
  double gx = GridValue(Point.X, s.X, mOffset.X), gy = GridValue(Point.Y, s.Y, mOffset.Y);
  TFloatPoint r = Point;
  if (std::fabs(Point.X - gx) <= m) r.X = float(gx);
  if (std::fabs(Point.Y - gy) <= m) r.Y = float(gy);
  return r;
}

TFloatRect TNoxGridRect::Align(const TFloatRect& Rect, int Corner, bool Prop) const {
  if (!Enable() || Corner < 1 || Corner > 9) return Rect;
  TFloatPoint s = Size();
  if (!(s.X > 0) || !(s.Y > 0)) return Rect;
  const double m = Magnet();
  TFloatRect r = Rect;
  const double w0 = Rect.Width(), h0 = Rect.Height();
  // Both ratios come from the rectangle as passed in, so a second snap still works with the
  // original proportions. A 200 by 100 rectangle gives hk 2 and lk 0.5.
  const double hk = h0 == 0 ? 1 : w0 / h0;  // width per height
  const double lk = w0 == 0 ? 1 : h0 / w0;  // height per width

  // The grid value of an edge when it lies within the magnet.
  auto snapped = [&](TEdge e, double& g) {
    double v = EdgeOf(r, e);
    if (!std::isfinite(v)) return false;
    g = Horizontal(e) ? GridValue(v, s.X, mOffset.X) : GridValue(v, s.Y, mOffset.Y);
    return std::fabs(v - g) <= m;
  };
  // Snaps a dragged edge, keeping it more than 10 away from its opposite.
  auto snapEdge = [&](TEdge e) {
    double g;
    // The result tells the caller whether the edge was snapped, which decides whether the
    // proportions have to be restored.
    if (!snapped(e, g) || !(std::fabs(g - EdgeOf(r, Opposite(e))) > 10)) return false;
    EdgeOf(r, e) = g;
    return true;
  };
  // Prop: the free edge of a corner follows the other axis's new length.
  auto follow = [&](TEdge freeEdge, double length) {
    double& f = EdgeOf(r, freeEdge);
    double anchor = EdgeOf(r, Opposite(freeEdge));
    // The free edge stays on its own side of the anchor: with left at 0, right at 200 and a length
    // of 210, left goes to -10.
    f = f <= anchor ? anchor - length : anchor + length;
  };
  auto recentreX = [&] {
    // A middle handle moves one edge only, so the other axis grows evenly about its centre: a 200
    // by 100 rectangle with Left 0 that snaps to a height of 110 then spans -10 to 210.
    double c = (r.Left + r.Right) / 2, half = std::fabs(r.Height()) * hk / 2;
    r.Left = c - half;
    r.Right = c + half;
  };
  auto recentreY = [&] {
    double c = (r.Top + r.Bottom) / 2, half = std::fabs(r.Width()) * lk / 2;
    r.Top = c - half;
    r.Bottom = c + half;
  };
  // A corner handle: the vertical edge, then the horizontal one.
  auto corner = [&](TEdge vertical, TEdge horizontal) {
    // The second snap looks at an edge the first may have moved, and with Prop its result
    // overrides the first. Take a 190 by 96 rectangle at 0, 0, handle 9, cells of 100 and a magnet
    // of 10: bottom goes to 100, right follows to about 197.9 and snaps to 200, and bottom ends at
    // about 101.05.
    if (snapEdge(vertical) && Prop) follow(horizontal, std::fabs(r.Height()) * hk);
    if (snapEdge(horizontal) && Prop) follow(vertical, std::fabs(r.Width()) * lk);
  };

  switch (Corner) {
    case 1: corner(eTop, eLeft); break;
    case 3: corner(eTop, eRight); break;
    case 7: corner(eBottom, eLeft); break;
    case 9: corner(eBottom, eRight); break;
    case 2:
    case 8:
      if (snapEdge(Corner == 2 ? eTop : eBottom) && Prop) recentreX();
      break;
    case 4:
    case 6:
      if (snapEdge(Corner == 4 ? eLeft : eRight) && Prop) recentreY();
      break;
    case 5: {
      // A move: each edge may pull the rectangle, later snaps win.
      double g;
      // Left is tried after right and top after bottom, each on the rectangle as already shifted.
      // With cells of 100 and a magnet of 10, 104 to 297 becomes 107 to 300 and then 100 to 293,
      // still 193 wide.
      if (snapped(eRight, g)) r.Right = g, r.Left = g - w0;
      if (snapped(eLeft, g)) r.Left = g, r.Right = g + w0;
      if (snapped(eBottom, g)) r.Bottom = g, r.Top = g - h0;
      if (snapped(eTop, g)) r.Top = g, r.Bottom = g + h0;
      break;
    }
  }
  return r;
}

void TNoxGridRect::Paint(vx::TBitmap32& Buffer, TNoxPaintFlag Flag) {
  try {
    if (!(Flag & pf_Corner) || !Visible() || Buffer.Empty()) return;
    auto* owner = NoxCast<TNoxGraphic2>(Owner());
    if (!owner) return;
    TFloatRect position = owner->Position(), client = owner->Client();
    // Makes the client relative to the owner's top-left corner before it is mapped to the screen.
    LocalPosition(position, client);
    client = ViewToScreen(client, false);
    // Lengths on the screen take the viewport's scale alone, not its shift.
    TFloatPoint zero = ViewToScreen(TFloatPoint{0, 0}, true);
    // Subtracting the mapped origin leaves a pure length: if 0 maps to 12 and a cell of 100 maps
    // to 62, the step is 50 pixels.
    TFloatPoint s = ViewToScreen(Size(), true);
    TFloatPoint step{s.X - zero.X, s.Y - zero.Y};
    TFloatPoint shift{0, 0};
    if (mCenter) {
      TFloatPoint o = ViewToScreen(mOffset, true);
      shift = {o.X - zero.X, o.Y - zero.Y};
    }
    // Alpha falls as transparency rises: 0.6 gives 255 - 153 = 102.
    int alpha = std::clamp(255 - vx::RoundHalfEven(double(mTransparent) * 255), 0, 255);
    TColor32 dark = vx::SetAlpha(0x3F3F3F, uint8_t(alpha)), light = vx::SetAlpha(0xBFBFBF, uint8_t(alpha));
    vx::TStipple stipple({dark, dark, dark, light, light, light});
    const vx::TRect& clip = Buffer.ClipRect();
    auto floorInt = [](double v) {
      // Limited before the cast, because converting a double outside the range of int is
      // undefined.
      return int(std::clamp(std::floor(v), -1e9, 1e9));
    };
    if (step.X > 0) {
      long long count = (long long)std::min(1e12, std::floor(client.Width() / step.X));
      int y1 = floorInt(client.Top), y2 = floorInt(client.Bottom);
      y1 = std::max(y1, clip.Top);
      y2 = std::min(y2, clip.Bottom - 1);
      if (y1 <= y2)
        WalkGridLines(client.Left + shift.X, step.X, count, clip.Left, clip.Right,
                      [&](int x) { vx::VertLineS(Buffer, x, y1, y2, stipple); });
    }
    if (step.Y > 0) {
      long long count = (long long)std::min(1e12, std::floor(client.Height() / step.Y));
      int x1 = floorInt(client.Left), x2 = floorInt(client.Right);
      x1 = std::max(x1, clip.Left);
      x2 = std::min(x2, clip.Right - 1);
      if (x1 <= x2)
        WalkGridLines(client.Top + shift.Y, step.Y, count, clip.Top, clip.Bottom,
                      [&](int y) { vx::HorzLineS(Buffer, x1, y, x2, stipple); });
    }
  } catch (const std::exception&) {
    // Drawing never raises.
  }
}

void TNoxGridRect::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  // The fields are set directly, without the setters. UpdateOffset comes last because it needs the
  // loaded centre flag and size; it replaces the offset read here.
  mCenter = Note.GetProperty("Center", true);
  TFloatPoint s = Note.GetProperty("Size", TFloatPoint{100, 100});
  mSize = {ClampF(Finite(s.X, 100), kMinSize, kMaxSize), ClampF(Finite(s.Y, 100), kMinSize, kMaxSize)};
  mOffset = Note.GetProperty("Offset", TFloatPoint{0, 0});
  mMagnet = ClampF(Finite(Note.GetProperty("Magnet", 10.0f), 10), kMinSize, kMaxSize);
  mTransparent = ClampF(Finite(Note.GetProperty("Transparent", 0.6f), 0.6f), 0.2f, 0.8f);
  UpdateOffset();
}

void TNoxGridRect::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  // The last argument of each call is the default LoadNoteProp uses for the same name, so the two
  // lists have to change together.
  Note.SetProperty("Center", mCenter, true);
  Note.SetProperty("Size", mSize, TFloatPoint{100, 100});
  Note.SetProperty("Offset", mOffset, TFloatPoint{0, 0});
  Note.SetProperty("Magnet", mMagnet, 10.0f);
  Note.SetProperty("Transparent", mTransparent, 0.6f);
}

// ------------------------------------------------------------- TNoxGridAngle

void TNoxGridAngle::Construct() {
  inherited::Construct();
  mStep = 90;
  mNoise = 5;
}

void TNoxGridAngle::AssignData(TNoxObject* From, TNoxClass Target) {
  inherited::AssignData(From, Target);
  if (auto* g = NoxCast<TNoxGridAngle>(From); g && (!Target || Target->InheritsFrom(StaticClass()))) {
    mStep = g->mStep;
    mNoise = g->mNoise;
  }
}

void TNoxGridAngle::DoSetStep(float NewValue, float) {
  TNoxUpdateBatch batch(this, 0);
  mStep = NewValue;
}

void TNoxGridAngle::DoSetNoise(float NewValue, float) {
  TNoxUpdateBatch batch(this, 0);
  mNoise = NewValue;
}

float TNoxGridAngle::Align(float Value) const {
  // A step of 0 or below tries no multiple.
  if (!(mStep > 0) || !std::isfinite(mStep) || !std::isfinite(Value)) return Value;
  double step = double(mStep);
  long long n = (long long)std::floor(360.0 / step);
  // With a step of 90 and a noise of 5, 87 gives 90, while 85 stays because the limits are
  // exclusive. The multiple at 360 is tried too, so 357 gives 360 and not 0. If several multiples
  // fit, the lowest wins.
  double hi = double(Value) + mNoise;
  // Only multiples near Value can fit: start there instead of at 0.
  long long k0 = std::max<long long>(0, (long long)std::floor((double(Value) - std::fabs(mNoise)) / step) - 1);
  for (long long k = k0; k <= n; ++k) {
    double a = double(k) * step;
    if (a - mNoise < Value && Value < a + mNoise) return float(a);
    if (a > hi + step) break;
  }
  return Value;
}

void TNoxGridAngle::LoadNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::LoadNoteProp(Note, Pack);
  // Only non-finite values are replaced; a step of 0 or below is kept and makes Align return its
  // input.
  mStep = Finite(Note.GetProperty("Step", 90.0f), 90);
  mNoise = Finite(Note.GetProperty("Noise", 5.0f), 5);
}

void TNoxGridAngle::SaveNoteProp(TNoxXmlNote Note, TNoxPacked* Pack) {
  inherited::SaveNoteProp(Note, Pack);
  Note.SetProperty("Step", mStep, 90.0f);
  Note.SetProperty("Noise", mNoise, 5.0f);
}

void RegisterNoxGridClasses() {
  static bool done = false;
  // Repeated calls register nothing twice.
  if (done) return;
  done = true;
  RegisterNoxClass(TNoxGridRect::StaticClass());
  RegisterNoxClass(TNoxGridAngle::StaticClass());
}

}  // namespace nox
